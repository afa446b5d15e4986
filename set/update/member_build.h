// The builds of a set's members: each member's folder (its list, its
// noise words, the link to the folder the set lies in) and the wordcat run
// that builds it there, several at once.
//
// State: none; the children run are waited for before run_member_builds
// returns (each dies with this process: PR_SET_PDEATHSIG).
#pragma once

#include "set/update/update.h"

#include <functional>
#include <string>
#include <vector>

// Makes FOLDER anew (what stood there is removed) with the link
// SET_MEMBER_TOP_LINK, noise.wds holding NOISE and the list member.lst of
// MEMBER_PATHS. False, with PROBLEM, when a write fails.
bool prepare_member_folder(const std::string &folder, const std::vector<std::string> &member_paths,
                           const std::string &noise, std::string &problem);

// The arguments of the wordcat run that builds a member in its folder.
std::vector<std::string> member_build_arguments(const set_update_options &options, int jobs);

// The shell command that runs it in FOLDER (an absolute path), its console
// into member.out.
std::string member_build_command(const set_update_options &options, const std::string &folder,
                                 int jobs);

// Runs the build in each of FOLDERS, at most CONCURRENT at once, each on
// JOBS workers; returns each build's exit status (-1: it could not be
// started or was killed). DONE(count) is called after each build ends.
std::vector<int> run_member_builds(const set_update_options &options,
                                   const std::vector<std::string> &folders, int concurrent,
                                   int jobs, const std::function<void(size_t)> &done);

// The build in FOLDER refused more documents than one index numbers.
bool member_build_had_too_many_documents(const std::string &folder);

// A word of the shell that stands for TEXT.
std::string shell_quoted(const std::string &text);
