// What a build checks before it creates, empties or deletes anything, and
// the clearing of what a killed build left. A refused build leaves the
// working directory as it was: only a numbered report adds its record to
// the error log, as it always has. The checks write no journal entries, so
// the journal of a build that passes them is what it always was.
//
// State: none; the source list is read (once) through load_source_list.
#pragma once

// Refuses the build when INDEX_NAME holds a '/': every file of the index
// is made in the working directory, under the folder lock, and a name with
// a folder in it would put the index files elsewhere (and the table and
// section files, named by the name's first part, here). The console line
// is "\n ERROR -- the index name %s holds a '/' (...): nothing is done",
// and the process ends with status 1.
void refuse_index_name_with_folder(const char *index_name);

// Refuses the build when a name it writes or deletes is not a plain file of
// its own: a symbolic link, a named pipe, a device or a socket, or a regular
// file with more than one link (writing would reach a file of another
// name). The names: the index files and their temporaries, the install
// mark, "log.000", the journal, the error log, and every run list and run
// file ("log.%03d", "%08x.AAA" ...) of the working directory. The console
// line is "\n ERROR -- the output file %s is %s: nothing is done" (a symbolic
// link, a named pipe, a device, a socket, a file with more than one link),
// and the process ends with status 1. Directories are left to
// check_build_inputs (and the journal or error log may be one: the build
// goes on without it, as it always has).
void refuse_unsafe_outputs(const char *index_name);

// The failures a build would meet on its way, found before it starts, in
// the order it would meet them, each with the report or console line and
// status 1 it gives there: a table file, section file or "log.000" that
// cannot be created (reports 1, 2, 3); a source list that cannot be opened
// (report 4: not a regular file or pipe); a listed file that cannot be
// opened or is no regular file (report 5, after the "Testing file number"
// lines of the files before it). When the list names at least one file,
// the console lines of its test and count follow (the count report goes to
// the console only), and then: "noise.wds" missing or no regular file
// ("\n ERROR -- cant open file noise.wds"); a title file, run file, run
// list, merge log, alphabetic or binary index that cannot be created (a
// directory of that name, or a name too long); a list of more files than
// the index can number documents (every file is one at least: the line of
// the document limit, then a line that says to split the list); an index
// name that does not begin with a letter or digit ("\n BAD INDEX FILE
// NAME").
void check_build_inputs(const char *list_name, const char *index_name);
