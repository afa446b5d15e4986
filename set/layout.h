// The layout of an index set on disk: the names of its folder, its
// catalogue, its locks and its members, and the rule that turns a listed
// path into the path a member's own list holds.
//
// Set NAME lies in the folder NAME.set/ beside where NAME.ALP of a plain
// index NAME would be:
//   NAME.set/catalogue.db    the catalogue (set/catalogue.h), with SQLite's
//                            own catalogue.db-wal and catalogue.db-shm
//   NAME.set/update.lock     held (flock, exclusive) by the one update
//   NAME.set/readers.lock    shared by readers while they take a snapshot
//                            and open the members' files; exclusive by an
//                            update while it removes replaced members
//   NAME.set/m000012/        member 12: a plain index built by wordcat in
//                            that folder, with its own noise.wds, list
//                            (member.lst), console log (member.out), run
//                            files, journal and error log, and the link
//                            "top" to the folder the set lies in
//
// Floor plan: set/ stands on format/ beside the indexer and the finder,
// which both link it; set/update/ (the writing side) is linked by the
// indexer alone.
#pragma once

#include <cstdint>
#include <string>

constexpr char SET_FOLDER_SUFFIX[] = ".set";
constexpr char SET_CATALOGUE_FILE[] = "catalogue.db";
constexpr char SET_UPDATE_LOCK_FILE[] = "update.lock";
constexpr char SET_READERS_LOCK_FILE[] = "readers.lock";
constexpr char SET_NOISE_FILE[] = "noise.wds";  // in each member's folder
// A member's folder is SET_MEMBER_PREFIX and its number in
// SET_MEMBER_DIGITS digits ("m000012").
constexpr char SET_MEMBER_PREFIX[] = "m";
constexpr int SET_MEMBER_DIGITS = 6;
// The index name every member is built under, its list and its console.
constexpr char SET_MEMBER_INDEX[] = "member";
constexpr char SET_MEMBER_LIST[] = "member.lst";
constexpr char SET_MEMBER_CONSOLE[] = "member.out";

// "DIR/NAME.set" ("NAME.set" when DIR is "" or ".").
std::string set_folder(const std::string &dir, const std::string &name);
// A file of the set folder: set_folder(DIR, NAME) + "/" + FILE.
std::string set_file(const std::string &dir, const std::string &name, const char *file);
// The folder name of member NUMBER ("m000012").
std::string set_member_folder_name(int64_t number);
// The member number a folder name spells, or -1 when it is no member's.
int64_t set_member_number(const std::string &folder_name);

// A member is built in its own folder, two levels below the folder the
// set lies in, and its build opens the listed paths from there. A listed
// path must begin with a letter, a digit or a slash, so a member folder
// holds the link SET_MEMBER_TOP_LINK to "../.." (the folder the set lies
// in): an absolute path is listed as it stands, a relative one (relative
// to the folder the set lies in) with SET_MEMBER_PATH_PREFIX before it.
// That is the path the member's table holds and its readers open from the
// member's folder; set_listed_path gives back the path as the set's list
// named it (what a reader shows).
constexpr char SET_MEMBER_TOP_LINK[] = "top";
constexpr char SET_MEMBER_TOP_TARGET[] = "../..";
constexpr char SET_MEMBER_PATH_PREFIX[] = "top/";
std::string set_member_path(const std::string &listed_path);
std::string set_listed_path(const std::string &member_table_path);
