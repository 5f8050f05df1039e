// The pieces of the companion's one-line messages that several jobs share.
#ifndef TOLVANE_COMPANION_MESSAGES_H_
#define TOLVANE_COMPANION_MESSAGES_H_

#include <string>

// True for a byte below 32 or DEL, which no DOS name holds and which would
// break a message into lines or reach the terminal.
bool is_control(char c);

// "MEMBER in ARCHIVE" for a message, the member's control characters
// (which an archive may hold in a name) shown as "?" so that the message
// stays one line and sends nothing to the terminal.
std::string member_in(const std::string& member, const char* archive);

// |text| with its control characters shown as "?", for a message.
std::string shown_text(const std::string& text);

// Why |program| did not succeed, by the status platform_finish_reading
// gives: "cannot run PROGRAM" for -1, else "PROGRAM ended with status N".
std::string run_failure(const char* program, int status);

#endif  // TOLVANE_COMPANION_MESSAGES_H_
