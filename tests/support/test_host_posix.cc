// test_host.h on a POSIX host: the zone is TZ, read again after each change.
#include "tests/support/test_host.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <string>

namespace {

std::string saved_zone;
bool had_zone = false;
bool zone_changed = false;

}  // namespace

bool test_use_zone(std::initializer_list<const char*> zones) {
  if (zones.size() == 0) return false;
  if (!zone_changed) {
    const char* old = getenv("TZ");
    had_zone = old != nullptr;
    saved_zone = old ? old : "";
    zone_changed = true;
  }
  setenv("TZ", *zones.begin(), 1);
  tzset();
  return true;
}

void test_restore_zone() {
  if (!zone_changed) return;
  if (had_zone) {
    setenv("TZ", saved_zone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  zone_changed = false;
}

int64_t test_local_moment(int year, int month, int day, int hour, int minute, int is_dst) {
  struct tm fields {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_isdst = is_dst;
  return static_cast<int64_t>(mktime(&fields));
}

bool test_local_clock(int64_t t, int* hour, int* minute) {
  time_t moment = static_cast<time_t>(t);
  struct tm fields {};
  if (localtime_r(&moment, &fields) == nullptr) return false;
  *hour = fields.tm_hour;
  *minute = fields.tm_min;
  return true;
}

void test_set_env(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

const char kTestPathSeparator = ':';

std::string test_dos_form(const std::string& host) {
  std::string dos = "C:" + host;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

std::string test_program_file(const std::string& name) { return name; }

namespace {

// The shell script that logs "<tag>[ <arguments>]" to run.log, runs |body|
// and ends with |status|, written as the runnable file |file|.
void put_script(const std::string& file, const std::string& tag, const std::string& body, unsigned long status) {
  std::ofstream(file, std::ios::binary) << "#!/bin/sh\nprintf '%s[ %s]\\n' '" << tag << "' \"$*\" >> run.log\n"
                                        << body << "exit " << status << "\n";
  chmod(file.c_str(), 0755);
}

// What a writer ends with when its output cannot be written.
constexpr int kWriteFailed = 98;

}  // namespace

void test_put_program(const std::string& file, const std::string& tag, unsigned long status) {
  put_script(file, tag, "", status);
}

// PATH may lack the system's directories: cat is named by its full path.
void test_put_writer(const std::string& file, const std::string& tag, std::initializer_list<const char*> shown,
                     const std::string& printed, unsigned long status) {
  std::string or_fail = " || exit " + std::to_string(kWriteFailed) + "\n";
  std::string body;
  for (const char* name : shown) body += "printf '[%s]' \"$" + std::string(name) + "\"" + or_fail;
  if (!printed.empty()) body += "/bin/cat '" + printed + "'" + or_fail;
  put_script(file, tag, body, status);
}
