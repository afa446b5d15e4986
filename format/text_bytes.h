// Bytes of a text file as every program of the kit reads them: the ASCII
// letters and digits, the byte that ends a text, and where a line ends.
#pragma once

// Ctrl-Z: a text file ends at it, whatever follows.
constexpr char TEXT_END_OF_FILE = '\x1a';

// An ASCII letter or digit (no locale: a byte from 128 up is neither).
constexpr bool is_ascii_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A line break: LF or CR (CR LF is two of them, an empty line between).
// A reader that deals with Ctrl-Z on its own (a title, which is looked for
// only before it) takes this rule.
constexpr bool text_line_break(char c) { return c == '\n' || c == '\r'; }

// Where a line of text ends for a reader that shows lines: a line break or
// the Ctrl-Z that ends the text.
constexpr bool text_line_end(char c) { return text_line_break(c) || c == TEXT_END_OF_FILE; }
