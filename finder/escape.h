// Text made safe for where it goes: a terminal that would act on control
// bytes, and a shell command line that would act on its special bytes.
//
// No process-wide state; nothing is read or written.
#pragma once

#include <string>
#include <string_view>

// TEXT with every control byte shown as a backslash, "x" and two lower-case hex
// digits, for a terminal that would otherwise act on it: C0 (0-31), DEL
// (127) and C1 (128-159). With UTF8 a well-formed UTF-8 character is kept
// whole unless it is one of the C1 controls U+0080-U+009F, whose two bytes
// are both escaped; without it every byte 128-159 is escaped. Other bytes
// are kept.
std::string report_visible(std::string_view text, bool utf8);

// WORD as one word of a shell command line: as it is when it holds only
// bytes no shell treats specially (letters and digits of ASCII and
// "_-./+,:@"), else in single quotes (a quote inside written as '\'').
std::string escape_shell_word(const std::string &word);

// PATH as an operand of another program's command line: "./PATH" when it
// begins with '-' (it would be taken for an option) or '+' (for a line
// number), else PATH.
std::string escape_operand_path(const std::string &path);
