// The keys quarry adds beside the look-up: the field's own (Ctrl-U,
// Ctrl-W, Ctrl-A, Ctrl-E), the box of keys (? and F1 in the list, F1 and h
// in a document), the editor (F4 in the list, v in a document) run on a
// stub that records its arguments, and where a hit is: the list's paths
// from the folder of the index's list, the file and line on the preview's
// and the document's borders.
#include "quarry/editor.h"
#include "quarry/legend_row.h"
#include "quarry/paths.h"
#include "quarry_fixture.h"

#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>

namespace {

const std::vector<std::pair<std::string, std::string>> TEXTS = {
    {"harbour.txt",
     "The Harbour Log\nboats came in late\n###\nStorm Warning\nthe harbour wall held\n"
     "harbour and harbour again\n###\nCalm\nnothing here\n"},
    {"orchard.txt", "Orchard Notes\napples and harbour pears\n"},
};

constexpr uint16_t KEY_F4 = QUARRY_KEY_EDIT;

// The environment belongs to the whole test process, so SetUp keeps VISUAL and EDITOR as found and
// TearDown puts them back; otherwise a stub set here would still be named there in later tests.
class keys_screen : public QuarryFixture {
 protected:
  void SetUp() override {
    QuarryFixture::SetUp();
    saved_visual_ = getenv_or_null("VISUAL");
    saved_editor_ = getenv_or_null("EDITOR");
  }
  void TearDown() override {
    restore("VISUAL", saved_visual_);
    restore("EDITOR", saved_editor_);
    QuarryFixture::TearDown();
  }
  // Keeps an unset variable (nullopt) apart from an empty one, and copies the text because a later
  // setenv may overwrite what getenv points to.
  static std::optional<std::string> getenv_or_null(const char *name) {
    const char *v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  // Also serves the_editor_setting to put a case's values in place, where nullopt must unset the
  // variable and not leave the last case's value.
  static void restore(const char *name, const std::optional<std::string> &value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // A stub editor that writes its arguments, one a line, to args.txt and
  // ends with STATUS; VISUAL names it with an argument of its own.
  std::string stub_editor(int status = 0) {
    // The blank in the name is deliberate: VISUAL has to quote the path, and the stub runs just
    // when those quotes are honoured.
    std::string stub = dir + "/stub editor.sh";
    // The '>' empties args.txt on every run, so after several edits the file holds the arguments
    // of the last one.
    write("stub editor.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >'" + dir +
                                "/args.txt'\nexit " + std::to_string(status) + "\n");
    // The file is written as plain data and needs the execute permission before it can be run as a
    // command.
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    setenv("VISUAL", ("'" + stub + "' --stub").c_str(), 1);
    return stub;
  }
  // Gives an empty string when no stub has run, as the file is then missing and nothing is read.
  std::string editor_args() {
    std::ifstream in(dir + "/args.txt");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // Some row of S holds TEXT.
  static bool shows(const screen_shot &s, const std::string &text) {
    // Looks at one row at a time, so a text that runs over the end of a row is not found.
    for (int r = 0; r < KIT_ROWS; r++)
      if (s.text(r, 0, KIT_COLS).find(text) != std::string::npos) return true;
    return false;
  }
  // Reads 69 cells from column 9. Blanks at both ends are trimmed, so the Ctrl-W cases cannot tell
  // "harbour" from "harbour " with its blank left.
  static std::string field(const screen_shot &s) { return trimmed(s.text(1, 9, 69)); }
  static std::string top_border(const screen_shot &s, int row) { return s.text(row, 0, 80); }

  std::optional<std::string> saved_visual_, saved_editor_;
};

TEST_F(keys_screen, the_field_keys) {
  build(TEXTS);
  const struct {
    const char *name;
    // Already in the field when the screen starts, with the cursor at its end: two Lefts in
    // "harbour wall" stand between "wa" and "ll", so Ctrl-W there leaves "harbour ll".
    std::string query;
    std::vector<uint16_t> keys;
    std::string field;
  } cases[] = {
      {"Ctrl-U clears", "harbour wall", {QUARRY_KEY_CTRL_U}, ""},
      {"Ctrl-U from the middle", "harbour wall", {KC_LEFT, KC_LEFT, QUARRY_KEY_CTRL_U}, ""},
      {"Ctrl-W takes the last word", "harbour wall", {QUARRY_KEY_CTRL_W}, "harbour"},
      {"Ctrl-W takes the blanks too", "harbour wall  ", {QUARRY_KEY_CTRL_W}, "harbour"},
      {"Ctrl-W twice", "harbour wall", {QUARRY_KEY_CTRL_W, QUARRY_KEY_CTRL_W}, ""},
      {"Ctrl-W before the cursor only", "harbour wall", {KC_LEFT, KC_LEFT, QUARRY_KEY_CTRL_W},
       "harbour ll"},
      {"Ctrl-W at the start", "harbour", {QUARRY_KEY_CTRL_A, QUARRY_KEY_CTRL_W}, "harbour"},
      {"Ctrl-A to the start", "harbour", {QUARRY_KEY_CTRL_A, key_of('x')}, "xharbour"},
      {"Ctrl-E to the end", "harbour", {QUARRY_KEY_CTRL_A, QUARRY_KEY_CTRL_E, key_of('x')},
       "harbourx"},
      {"Ctrl-U then typing", "storm", {QUARRY_KEY_CTRL_U, key_of('c'), key_of('a')}, "ca"},
      // in a path pattern '?' is a wildcard, not the box of keys
      {"'?' in a path: word", "harbour path:h", {key_of('?'), key_of('r')}, "harbour path:h?r"},
      {"'?' inside a path: word", "path:hr harbour",
       {QUARRY_KEY_CTRL_A, KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_RIGHT, key_of('?')},
       "path:h?r harbour"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh backend drops the screens and keys of the case before, and the tick count starts
    // again with it, so that last() and before_key() count from this case's first key.
    backend = recording_backend();
    kit_attach(&backend);
    next_tick = 0;
    for (uint16_t k : c.keys) keys({k});
    // run() adds an Esc after the case's keys; last() is the screen just before that Esc is read,
    // with the other keys already handled.
    EXPECT_EQ(run(c.query), quarry_end::done);
    EXPECT_EQ(field(last()), c.field);
  }
}

TEST_F(keys_screen, the_list_follows_a_cleared_field) {
  build(TEXTS);
  // "harbour" is a single word, so one Ctrl-W empties the field before "calm" is typed.
  keys({QUARRY_KEY_CTRL_W});
  type("calm");
  run("harbour");
  EXPECT_EQ(listed(before_key(0)), (std::vector<int>{2, 1, 4}));
  EXPECT_EQ(listed(last()), (std::vector<int>{3}));
  EXPECT_EQ(status(last()).substr(0, 19), "1 document, 1 hit, ");
}

TEST_F(keys_screen, the_box_of_keys) {
  build(TEXTS);
  for (uint16_t help : {QUARRY_KEY_HELP, key_of('?')}) {
    SCOPED_TRACE(help);
    backend = recording_backend();
    kit_attach(&backend);
    next_tick = 0;
    keys({help, KC_DOWN});  // the Down closes the box and moves nothing
    run("harbour");
    // Key 0 opens the box and key 1, the Down, closes it. Shot 1 therefore shows the box, and shot
    // 2 must equal shot 0, current row included.
    const screen_shot &box = before_key(1);
    EXPECT_TRUE(shows(box, " Keys in the list "));
    EXPECT_TRUE(shows(box, "F4                 the first hit in $VISUAL, else $EDITOR, else vi"));
    EXPECT_TRUE(before_key(2).same_cells(before_key(0)));
    EXPECT_EQ(field(last()), "harbour");  // '?' is not typed into the field
  }
}

TEST_F(keys_screen, f4_runs_the_editor_at_the_first_hit_and_comes_back) {
  build(TEXTS);
  stub_editor();
  // The Down between the two edits moves from document 2 to document 1. The second run overwrites
  // args.txt, so the check below sees document 1's line.
  keys({KEY_F4, KC_DOWN, KEY_F4});
  run("harbour");
  // Document 2 first: its first hit on line 5; then document 1, line 1.
  EXPECT_EQ(editor_args(), "--stub\n+1\n" + dir + "/harbour.txt\n");
  EXPECT_EQ(backend.suspends(), 2);
  EXPECT_EQ(backend.resumes(), 2);
  EXPECT_TRUE(before_key(1).same_cells(before_key(0)));  // the screen drawn as it was
  EXPECT_EQ(status(before_key(1)).substr(0, 21), "3 documents, 5 hits, ");
}

TEST_F(keys_screen, the_editor_gets_the_line_and_the_file_as_they_are) {
  // Names the shell would take as code or as options reach the editor as
  // they are.
  const char *names[] = {"a;>pwned.txt", "x$(>pwned).txt", "x`>pwned`.txt", "x'\"'>pwned.txt"};
  // If a shell took one of these names as code, its '>' would create pwned or pwned.txt in the
  // current folder; the last two checks look for both.
  for (const char *name : names) {
    SCOPED_TRACE(name);
    // Without this, the arguments from the name before could still be there when the editor is not
    // run.
    std::filesystem::remove(dir + "/args.txt");
    backend = recording_backend();
    kit_attach(&backend);
    next_tick = 0;
    // Wordcat is about to write IDX anew, so the index open from the round before is closed first;
    // open_index then fills the same object again.
    index_close(index);
    write(name, "alpha words\nthe harbour\n");
    write("texts.lst", std::string(name) + "\n");
    write("noise.wds", "");
    std::string cmd = "cd '" + dir + "' && '" + QUARRY_BINARY_DIR +
                      "/wordcat' texts.lst none IDX >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    open_index();
    search.index_dir = "";  // the path as listed, seen from the index's folder
    std::string here = std::filesystem::current_path();
    // The listed name is relative and index_dir is empty, so the file is found just from this
    // folder. The folder is the process's own and is put back before the checks.
    std::filesystem::current_path(dir);
    stub_editor();
    keys({KEY_F4});
    run("harbour");
    std::filesystem::current_path(here);
    EXPECT_EQ(editor_args(), "--stub\n+2\n" + std::string(name) + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
  }
}

TEST_F(keys_screen, an_editor_that_fails_leaves_a_note_until_the_next_key) {
  build(TEXTS);
  // The line and file are added after the setting and a shell runs the whole. The ';' ends the
  // command before them, so "exit 3;" leaves with 3, and "$$" is the shell itself, which kill then
  // ends.
  const struct {
    const char *visual;
    std::string note;
  } cases[] = {
      {"exit 3;", "The editor 'exit 3;' ended with status 3"},
      {"/no/such/editor", "The editor '/no/such/editor' cannot be run"},
      {"kill -TERM $$;", "The editor 'kill -TERM $$;' ended by signal 15"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.visual);
    backend = recording_backend();
    kit_attach(&backend);
    next_tick = 0;
    setenv("VISUAL", c.visual, 1);
    keys({KEY_F4, KC_DOWN});
    run("harbour");
    // Shot 1 follows the F4 and shot 2 the Down. The note takes the left part of the status row,
    // while the mode at its right stays.
    EXPECT_EQ(status(before_key(1)), c.note);
    EXPECT_EQ(mode(before_key(1)), "AND, relevance order");
    EXPECT_EQ(status(before_key(2)).substr(0, 21), "3 documents, 5 hits, ");
  }
}

TEST_F(keys_screen, the_editor_setting) {
  // VISUAL goes before EDITOR and vi comes last; an empty value counts as unset, so {"", "ed"}
  // gives "ed".
  const struct {
    std::optional<std::string> visual, editor;
    std::string command;
  } cases[] = {
      {"nano", "ed", "nano"},
      {std::nullopt, "emacs -nw", "emacs -nw"},
      {"", "ed", "ed"},
      {std::nullopt, std::nullopt, "vi"},
      {"", "", "vi"},
  };
  for (const auto &c : cases) {
    restore("VISUAL", c.visual);
    restore("EDITOR", c.editor);
    EXPECT_EQ(quarry_editor_command(), c.command);
  }
}

TEST_F(keys_screen, in_a_document_v_edits_at_the_current_hit_and_f1_h_show_the_keys) {
  build(TEXTS);
  stub_editor();
  // By number: 0 opens the document, 1 and 2 step to its third hit, 3 edits, 4 and 6 open the box
  // of keys, 5 and 7 close it, 8 goes back to the list, and the Esc from run() ends the screen.
  keys({KC_ENTER, key_of('n'), key_of('n'), key_of('v'), KC_F1, KC_ESC, key_of('h'), KC_ESC,
        KC_ESC});
  run("harbour");
  // Document 2: hits on line 5, then twice on line 6; the third is current.
  EXPECT_EQ(editor_args(), "--stub\n+6\n" + dir + "/harbour.txt\n");
  const screen_shot &open = before_key(1);
  EXPECT_EQ(top_border(open, 0).find(" " + dir + "/harbour.txt, line 5 "), 78 - (dir.size() + 22));
  EXPECT_NE(top_border(before_key(2), 0).find("harbour.txt, line 6 "), std::string::npos);
  EXPECT_TRUE(before_key(4).same_cells(before_key(3)));  // after the editor, as before
  EXPECT_EQ(backend.resumes(), 1);
  for (size_t k : {5u, 7u}) EXPECT_TRUE(shows(before_key(k), " Keys in a document ")) << k;
  EXPECT_TRUE(before_key(6).same_cells(before_key(4)));
}

TEST_F(keys_screen, a_text_the_editor_changed_or_removed) {
  build(TEXTS);
  const struct {
    // The shell function takes the added arguments, so "$2" is the file and "$1" the line.
    const char *visual;  // run with +LINE FILE
    std::string note;    // on the status row afterwards
    bool in_document;    // still in the document view
  } cases[] = {
      {"f() { echo more >>\"$2\"; }; f", QUARRY_TEXT_CHANGED, true},
      {"f() { rm \"$2\"; }; f", "The text file cannot be read", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.visual);
    // The round before has changed the text, so it is written and indexed again; else the second
    // case would start from a file that no longer fits its index.
    build(TEXTS);
    backend = recording_backend();
    kit_attach(&backend);
    next_tick = 0;
    setenv("VISUAL", c.visual, 1);
    keys({KC_ENTER, key_of('v'), KC_ESC});
    run("harbour");
    // The screen after the editor, before the Esc. With the file removed, the list is already back
    // at this point.
    const screen_shot &after = before_key(2);
    EXPECT_EQ(shows(after, "[Esc]=List"), c.in_document);
    if (c.in_document) {
      EXPECT_EQ(trimmed(after.text(24, 1, 64)), c.note);
      EXPECT_TRUE(columns_in(after, 5, QUARRY_MARK_ATTR).empty());  // no marks of the index
    } else {
      EXPECT_EQ(status(after), c.note);
    }
  }
}

TEST_F(keys_screen, the_preview_names_the_file_and_line) {
  build(TEXTS);
  keys({KC_DOWN});
  run("harbour");
  std::string border = top_border(before_key(0), QUARRY_PREVIEW_TOP);
  EXPECT_EQ(border.substr(0, 12), "\xda\xc4 Preview \xc4");
  // The right end of an 80-cell row: 25 cells from column 55, with the label set against the
  // corner. The bytes are the line-drawing characters of code page 437.
  EXPECT_EQ(border.substr(55), "\xc4\xc4 harbour.txt, line 5 \xc4\xbf");
  EXPECT_EQ(top_border(before_key(1), QUARRY_PREVIEW_TOP).substr(55),
            "\xc4\xc4 harbour.txt, line 1 \xc4\xbf");
}

TEST_F(keys_screen, the_list_shows_paths_from_the_lists_folder) {
  std::filesystem::create_directories(dir + "/docs/python3-setuptools-and-more");
  std::filesystem::create_directories(dir + "/docs/zlib");
  write("docs/python3-setuptools-and-more/copyright", "harbour rights\n");
  write("docs/zlib/copyright", "harbour too\n");
  write("texts.lst", dir + "/docs/python3-setuptools-and-more/copyright\n" + dir +
                         "/docs/zlib/copyright\n");
  write("noise.wds", "");
  std::string cmd = "cd '" + dir + "' && '" + QUARRY_BINARY_DIR +
                    "/wordcat' texts.lst none IDX >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  open_index();
  // The checks below need document 1 in row 0 and document 2 in row 1.
  keys({QUARRY_KEY_CTRL_O});
  run("harbour");
  const screen_shot &s = last();
  // From the ellipsis on: "…nd-more/copyright", 18 cells.
  EXPECT_EQ(list_row(s, 0).substr(4, 18), "nd-more/copyright ");
  EXPECT_EQ(list_row(s, 1).substr(0, 17), "2  zlib/copyright");
  // list_row drops the blanks before the number, so the number in column 6 is index 0 and the
  // ellipsis in column 9 is index 3. It is checked by its code here, and the text above is
  // compared from index 4.
  kit_cell cell = s.cells[QUARRY_LIST_TOP + 1][9];
  EXPECT_EQ(kit_cell_code(cell), 0x2026u);
}

TEST_F(keys_screen, the_folder_of_the_list) {
  std::filesystem::create_directories(dir + "/a/b");
  for (const char *f : {"x.txt", "y.txt", "a/x.txt", "a/b/y.txt", "a/b/z.txt"}) write(f, "words\n");
  // The folder is the longest run of whole folders that the listed paths share, with its '/' at
  // the end: a/x.txt and a/b/y.txt give "a/". One file alone gives its own folder, and nothing
  // shared gives "".
  const struct {
    std::vector<std::string> listed;
    std::string folder;
  } cases[] = {
      {{"x.txt", "y.txt"}, ""},
      {{"a/x.txt", "a/b/y.txt"}, "a/"},
      {{"a/b/y.txt", "a/b/z.txt"}, "a/b/"},
      {{"a/b/y.txt"}, "a/b/"},
      {{"a/x.txt", "x.txt"}, ""},
      {{dir + "/a/x.txt", dir + "/a/b/z.txt"}, dir + "/a/"},
      {{dir + "/x.txt", "/etc/hostname"}, ""},  // only the root in common
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.folder);
    index_close(index);
    std::string list;
    for (const std::string &f : c.listed) list += f + "\n";
    write("texts.lst", list);
    write("noise.wds", "");
    std::string cmd = "cd '" + dir + "' && '" + QUARRY_BINARY_DIR +
                      "/wordcat' texts.lst none IDX >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    open_index();
    EXPECT_EQ(quarry_list_folder(index), c.folder);
  }
}

TEST(quarry_paths, fitted_and_relative) {
  const struct {
    std::string path;
    int width;
    std::string shown;
  } cases[] = {
      {"harbour.txt", 18, "harbour.txt"},
      {"exactly-eighteen.x", 18, "exactly-eighteen.x"},
      {"python3-setuptools/copyright", 18, "\x01uptools/copyright"},
      {"zzzzzzz/ab/pythn/copyright", 18, "\x01/pythn/copyright"},  // from a '/' near the cut
      {"abcdefghijklmnopqrstuvwxyz/c", 18, "\x01lmnopqrstuvwxyz/c"},
      {"longname", 1, "e"},
  };
  for (const auto &c : cases) EXPECT_EQ(quarry_fitted_path(c.path, c.width), c.shown) << c.path;
  // A longer mark takes its own length from the width: 10 less 3 leaves the last 7 characters.
  EXPECT_EQ(quarry_fitted_path("0123456789abcdefghij", 10, "..."), "...defghij");
  EXPECT_EQ(quarry_relative_path("/usr/share/doc/zlib/copyright", "/usr/share/doc/"), "zlib/copyright");
  // A path outside the folder comes back unchanged, as does one with an empty folder.
  EXPECT_EQ(quarry_relative_path("other/x", "/usr/share/doc/"), "other/x");
  EXPECT_EQ(quarry_relative_path("x", ""), "x");
}

}  // namespace
