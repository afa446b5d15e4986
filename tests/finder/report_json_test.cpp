// wordfind --json read back with the same JSON library: every line is one
// object, and it carries what the TAB listing carries for the same query
// (number, file, hits, title; with -n each hit's position, line number,
// word and line), in the same order, with the score under -r; a text that
// cannot be read, and bytes that are not UTF-8, still give JSON.
#include "finder_test_support.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using finder_test::fixture_dir;
using finder_test::run_output;
using finder_test::run_wordfind;
using json = nlohmann::json;

std::vector<std::string> split(const std::string &text, char at) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, at)) parts.push_back(part);
  return parts;
}

std::vector<json> parse_lines(const std::string &out) {
  std::vector<json> objects;
  for (const std::string &line : split(out, '\n')) {
    objects.push_back(json::parse(line));  // throws on anything but one whole value
    EXPECT_TRUE(objects.back().is_object()) << line;
  }
  return objects;
}

std::string or_mark(const json &value) {
  return value.is_null() ? "?" : value.is_string() ? value.get<std::string>() : value.dump();
}

// The TAB listing of the JSON objects, as wordfind prints it.
std::string as_listing(const std::vector<json> &objects) {
  std::string text;
  for (const json &o : objects) {
    text += o["number"].dump() + "\t" + or_mark(o["file"]) + "\t" + o["hits"].dump() + "\t" +
            o["title"].get<std::string>() + "\n";
    if (!o.contains("lines")) continue;
    EXPECT_EQ(o["lines"].size(), o["hits"].get<size_t>());
    for (const json &hit : o["lines"]) {
      text += "\t" + hit["position"].dump() + "\t" + or_mark(hit["line"]) + "\t" +
              hit["word"].get<std::string>();
      if (!hit["text"].is_null()) text += "\t" + hit["text"].get<std::string>();
      text += "\n";
    }
  }
  return text;
}

class json_carries_the_listing : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(json_carries_the_listing, same_documents_and_hits) {
  std::vector<std::string> args = {"-d", fixture_dir()};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  run_output tab = run_wordfind(args);
  args.insert(args.begin(), "--json");
  run_output js = run_wordfind(args);
  EXPECT_EQ(js.status, tab.status);
  EXPECT_EQ(js.err, tab.err);
  std::vector<json> objects = parse_lines(js.out);
  EXPECT_EQ(as_listing(objects), tab.out);
  bool ranked = std::find(args.begin(), args.end(), "-r") != args.end();
  for (size_t i = 0; i < objects.size(); i++) {
    EXPECT_EQ(objects[i].contains("score"), ranked);
    if (ranked && i > 0) {
      EXPECT_GE(objects[i - 1]["score"], objects[i]["score"]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    queries, json_carries_the_listing,
    ::testing::Values(std::vector<std::string>{"THREE", "*"},
                      std::vector<std::string>{"-n", "THREE", "*"},
                      std::vector<std::string>{"-n", "-r", "THREE", "*"},
                      std::vector<std::string>{"-n", "-o", "THREE", "part", "the", "zebra"},
                      std::vector<std::string>{"--path", "cat*", "-n", "THREE", "the"},
                      std::vector<std::string>{"THREE", "zebra"}));

class json_of_odd_texts : public finder_test::scratch_test {
 protected:
  void SetUp() override {
    for (const char *name : {"THREE.ALP", "THREE.BIN", "THREE.TIB", "THREE.tbl", "annual.txt",
                             "cat.txt", "empty.txt"}) {
      std::filesystem::copy_file(fixture_dir() + "/" + name, path(name));
    }
  }
};

TEST_F(json_of_odd_texts, unreadable_text_gives_null_lines) {
  std::filesystem::remove(path("cat.txt"));
  run_output r = run_wordfind({"-d", dir_, "--json", "-n", "THREE", "cat"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err, ::testing::HasSubstr("cannot read the text file"));
  std::vector<json> objects = parse_lines(r.out);
  ASSERT_EQ(objects.size(), 1u);
  const json &hit = objects[0]["lines"].at(0);
  EXPECT_TRUE(hit["line"].is_null());
  EXPECT_TRUE(hit["column"].is_null());
  EXPECT_TRUE(hit["text"].is_null());
  EXPECT_EQ(hit["word"], "CAT");
  EXPECT_EQ(hit["position"], 0);
}

TEST_F(json_of_odd_texts, bytes_outside_utf8_become_replacement_characters) {
  // Same length, so the index still places CAT: "Th\xe9 cat sat."
  std::string text = finder_test::read_bytes(path("cat.txt"));
  text[2] = '\xe9';
  finder_test::write_bytes(path("cat.txt"), text);
  run_output r = run_wordfind({"-d", dir_, "--json", "-n", "THREE", "cat"});
  EXPECT_EQ(r.status, 0);
  std::vector<json> objects = parse_lines(r.out);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]["title"], "Th\xef\xbf\xbd cat sat.");
  EXPECT_EQ(objects[0]["lines"].at(0)["text"], "Th\xef\xbf\xbd cat sat.");
  EXPECT_EQ(objects[0]["lines"].at(0)["column"], 5);
}

}  // namespace
