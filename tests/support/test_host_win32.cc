// test_host.h on Windows: the zone is the one the process started with; wall
// clock readings are converted by the same rules as platform_local_time.
#include "tests/support/test_host.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/win32_zone.h"

bool test_use_zone(std::initializer_list<const char*> zones) {
  const char* started = std::getenv("TZ");
  if (started == nullptr) return false;
  for (const char* zone : zones) {
    if (std::strcmp(zone, started) == 0) return true;
  }
  return false;
}

void test_restore_zone() {}

int64_t test_local_moment(int year, int month, int day, int hour, int minute, int) {
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(month);
  local.wDay = static_cast<WORD>(day);
  local.wHour = static_cast<WORD>(hour);
  local.wMinute = static_cast<WORD>(minute);
  TIME_ZONE_INFORMATION rules = win32_zone_rules(year);
  SYSTEMTIME utc;
  FILETIME time;
  if (!TzSpecificLocalTimeToSystemTime(&rules, &local, &utc) || !SystemTimeToFileTime(&utc, &time)) return -1;
  return win32_filetime_to_seconds(time);
}

bool test_local_clock(int64_t t, int* hour, int* minute) {
  SYSTEMTIME utc;
  SYSTEMTIME local;
  if (!win32_seconds_to_systemtime(t, &utc)) return false;
  TIME_ZONE_INFORMATION rules = win32_zone_rules(utc.wYear);
  if (!SystemTimeToTzSpecificLocalTime(&rules, &utc, &local)) return false;
  *hour = local.wHour;
  *minute = local.wMinute;
  return true;
}

void test_set_env(const char* name, const char* value) { _putenv_s(name, value == nullptr ? "" : value); }

const char kTestPathSeparator = ';';

std::string test_dos_form(const std::string& host) { return host; }

std::string test_program_file(const std::string& name) { return name + ".exe"; }

namespace {

// The directory of the running test program, where the stand-in is built.
std::string own_directory() {
  char own[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, own, sizeof own);
  std::string path(own, length);
  return path.substr(0, path.find_last_of("\\/") + 1);
}

// A copy of the stand-in archiver under the name |file| with the settings
// |settings|, which log the command line to run.log, and with the code.
void put_standin(const std::string& file, const std::string& tag, const std::string& settings,
                 unsigned long status) {
  CopyFileA((own_directory() + "tolvane_standin.exe").c_str(), file.c_str(), FALSE);
  std::ofstream(file + ".cfg", std::ios::binary) << "line run.log\ntag " << tag << "\n"
                                                 << settings << "status " << status << "\n";
}

}  // namespace

void test_put_program(const std::string& file, const std::string& tag, unsigned long status) {
  put_standin(file, tag, "", status);
}

void test_put_writer(const std::string& file, const std::string& tag, std::initializer_list<const char*> shown,
                     const std::string& printed, unsigned long status) {
  std::string settings;
  for (const char* name : shown) settings += std::string("show ") + name + "\n";
  if (!printed.empty()) settings += "print " + printed + "\n";
  put_standin(file, tag, settings, status);
}
