/*
 * Checks the settings and creates the output and expected directories. It then writes the old
 * list, one difference file per week turning each list into the next, and finally the newest list
 * into the expected directory.
 */
#include "sample/generate.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "sample/calendar.h"
#include "sample/output.h"
#include "sample/settings.h"
#include "sample/week_list.h"
#include "sample/weekly_edit.h"

bool generate_sample(const SampleSettings& settings, std::string* error) {
  if (!check_sample_settings(settings, error)) return false;
  const std::string expected_dir = settings.expected_dir.empty()
                                       ? (std::filesystem::path(settings.out_dir) / "expected").string()
                                       : settings.expected_dir;
  if (!make_directory(settings.out_dir, error) || !make_directory(expected_dir, error)) return false;

  Generator g{&settings, SampleRandom{settings.seed}, {}, 0, 0};
  g.arena.reserve(settings.size + settings.size / 3 + (1 << 16));
  WeekList list;
  // The old list is dated weeks * 7 days before the Friday: 2026-12-11 with 3 weeks gives
  // 2026-11-20, day 324.
  build_first_list(&g, add_days(settings.friday, -7 * settings.weeks), &list);
  list.first_line = first_line_text(settings.network, list.date, body_crc(g, list.body));
  if (!write_list(g, sample_file_path(settings.out_dir, settings.list_stem, list.date), list, error)) {
    return false;
  }
  for (int week = 1; week <= settings.weeks; ++week) {
    WeekList next;
    std::vector<EditCommand> commands;
    edit_week(&g, list, add_days(list.date, 7), &next, &commands);
    const std::string path = sample_file_path(settings.out_dir, settings.diff_stem, next.date);
    // The difference file's header is the first line of the list it applies to.
    if (!write_diff(g, path, list.first_line, next, commands, error)) return false;
    list = std::move(next);
  }
  // After the last week the list's date is the Friday itself, so the expected file is named after
  // it.
  return write_list(g, sample_file_path(expected_dir, settings.list_stem, list.date), list, error);
}
