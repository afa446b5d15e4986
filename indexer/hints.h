// Advice for a refused build: what to do about it, on standard error, after
// the console line (which stays as it is) and before the process ends. Each
// hint is one paragraph beginning with a line feed, "wordcat: " and the
// name of what is wrong.
//
// State: the one hint a failing build prints, held until the process ends
// (printed by a handler registered with atexit, after indexer_fail has
// flushed the console).
#pragma once

#include <string>

// "noise.wds" is missing or no regular file: create an empty one.
void hint_missing_noise_file();

// Listed file NUMBER (1-based, as "Testing file number" counts) of
// LIST_NAME, PATH with DESCRIPTION ("" for none), cannot be opened;
// MAY_BE_A_PATH tells whether the pass would take a path that begins as
// PATH does. When a file whose name is PATH's followed by a blank stands
// in its folder, the path was cut at a blank; when nothing stands at PATH
// and the line gives a description, or cannot begin a path, the line is
// no path. Any other failure (a missing file listed alone) gives no hint.
void hint_unopened_listed_file(const std::string &list_name, int number, const std::string &path,
                               const std::string &description, bool may_be_a_path);

// PATH was refused for its first byte ("bad filename"): "./" and how to
// list paths without it.
void hint_bad_file_name(const std::string &path);
