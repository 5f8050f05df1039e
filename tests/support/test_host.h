// What tests need of the host beyond platform.h: choosing the time zone,
// reading wall-clock times in it, and setting the environment. Only the unit
// tests link this; the build picks test_host_posix.cc or test_host_win32.cc
// (both in tests/support/).
#ifndef TOLVANE_TESTS_SUPPORT_TEST_HOST_H_
#define TOLVANE_TESTS_SUPPORT_TEST_HOST_H_

#include <cstdint>
#include <initializer_list>
#include <string>

// Makes one of |zones| (TZ values that name the same rules for the dates a
// test uses) the zone that platform_local_time follows, until
// test_restore_zone. A POSIX host takes the first and sets TZ. Windows reads
// its zone once, when the process starts, so there the zone is usable only
// when the process was started with one of |zones| in TZ (under wine, which
// reads TZ), and nothing is changed. Returns false when no zone of |zones|
// can be had; the caller then skips.
bool test_use_zone(std::initializer_list<const char*> zones);

// Puts back the zone that was in use before test_use_zone.
void test_restore_zone();

// The moment (seconds since 1970-01-01 00:00 UTC) of the wall-clock reading
// |year|-|month|-|day| |hour|:|minute| in the zone in use. |is_dst| says
// which of two readings an hour that occurs twice means (1 the first, in
// daylight saving). Returns the moment; -1 when the reading cannot be
// converted.
int64_t test_local_moment(int year, int month, int day, int hour, int minute, int is_dst);

// Stores the wall-clock hour and minute of the moment |t| in the zone in use
// into |hour| and |minute|. Returns false when |t| cannot be converted.
bool test_local_clock(int64_t t, int* hour, int* minute);

// Sets the environment variable |name| to |value|, or removes it when
// |value| is null.
void test_set_env(const char* name, const char* value);

// What separates the directories of PATH on this host.
extern const char kTestPathSeparator;

// The DOS form in which the tool would name the absolute host path |host|:
// on POSIX "C:" and the path with backslashes, on Windows the path itself.
std::string test_dos_form(const std::string& host);

// The file name under which the host runs a program called |name|: the
// name itself on POSIX, with ".exe" on Windows.
std::string test_program_file(const std::string& name);

// Puts the program file |file| (as from test_program_file, or a name the
// host runs as it is) that appends "<tag>[<command line after its name>]"
// and a line feed to run.log in its current directory, and ends with exit
// code |status|. With no arguments the command line is one space: "tag[ ]".
// A POSIX program shows its arguments after one space each.
void test_put_program(const std::string& file, const std::string& tag, unsigned long status = 0);

// Puts the program file |file| that appends to run.log as test_put_program
// does, then writes to standard output "[<value>]" for each environment
// variable named in |shown| ("[]" for one that is not set), then the bytes
// of the file |printed| in its current directory (nothing when |printed| is
// empty), and ends with exit code |status|. A program that cannot write all
// of that ends with another code that is not 0.
void test_put_writer(const std::string& file, const std::string& tag, std::initializer_list<const char*> shown,
                     const std::string& printed, unsigned long status = 0);

#endif  // TOLVANE_TESTS_SUPPORT_TEST_HOST_H_
