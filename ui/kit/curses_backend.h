// The terminal backend: shows the kit's cell grid, as large as the terminal,
// through curses (wide-character build) and reads the keyboard.
//
// Colours are explicit for every cell (never the terminal's defaults); every
// cell is drawn rather than erased: all of them at the first present and
// after a resize, then those that changed since the last present. Borders and arrows are drawn as Unicode
// box drawing and arrows in a UTF-8 locale, from the curses line-drawing set
// otherwise. Keys come back as the kit's 16-bit codes (terminal_map.h). The
// terminal's alternate screen holds the whole run, so the user's screen and
// cursor come back as they were when the backend ends. A resize comes back
// as KC_RESIZE, after which the size is the terminal's new one (a terminal
// made smaller than 80x24 shows the top left-hand part of the 80x24 grid)
// and the next present draws every cell. SIGINT and SIGTERM end curses mode before the program ends (curses
// catches them); so does every other signal that ends the process (SIGHUP,
// SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, ...), after which the process dies of
// that signal. Flow control (Ctrl-S, Ctrl-Q) is off while curses mode lasts.
//
// State kept here: one backend at a time (curses has a single screen), with
// its colour-pair table and its read-ahead key; file-scope in
// curses_backend.cpp.
#pragma once

#include "ui/kit/backend.h"

// Exit status for a program that cannot start its terminal.
constexpr int CURSES_EXIT_NO_TERMINAL = 1;

// Starts the terminal and returns the backend (attach it with kit_attach).
// Returns nullptr, after a message on standard error naming PROGRAM and
// before anything is drawn, when standard input or output is not a
// terminal, when the terminal is smaller than 80x24, or when curses cannot
// start on it; the caller then ends with CURSES_EXIT_NO_TERMINAL. Also
// nullptr when a backend is already running.
kit_backend *curses_backend_start(const char *program);

// Leaves curses mode and gives the terminal back; the backend stays
// attached but shows nothing more. Safe before a start and twice. Also
// registered to run at exit.
void curses_backend_end();
