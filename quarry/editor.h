// The editor key of quarry's two screens: the text of the current hit
// opened in the user's editor at its line, the terminal lent to it.
//
// The editor is $VISUAL, else $EDITOR, else vi (a variable that is unset
// or empty counts as none). The setting may carry arguments of its own
// ("emacs -nw", "code --wait"): it is run by sh -c as a command with the
// line and the file as positional parameters, "+LINE" and FILE, which
// are never pasted into the command text, so no name can run as shell
// code.
//
// State: none.
#pragma once

#include <cstdint>
#include <string>

// The editor setting as described above.
std::string quarry_editor_command();

// Runs the editor on PATH at LINE (from 1) in the foreground: the screen
// is given back to the terminal while it runs and drawn again afterwards
// (kit_suspend, kit_resume); quarry ignores Ctrl-C and Ctrl-\ meanwhile,
// which go to the editor. Returns "" when the editor ended with status 0,
// else a note for the status row that says what went wrong.
std::string quarry_edit(const std::string &path, int64_t line);
