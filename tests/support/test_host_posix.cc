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

void test_put_program(const std::string& file, const std::string& tag, unsigned long status) {
  std::ofstream(file, std::ios::binary) << "#!/bin/sh\nprintf '%s[ %s]\\n' '" << tag << "' \"$*\" >> run.log\nexit "
                                        << status << "\n";
  chmod(file.c_str(), 0755);
}
