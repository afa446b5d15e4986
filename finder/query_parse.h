// The query language of wordfind and quarry, read into a tree.
//
//   a b          both (AND)               a OR b       either
//   -a, NOT a    not                      ( ... )      a group, nested
//   a*           every word beginning with a
//   "a b c"      a phrase: the words in this order, nothing between them
//                but characters that are no word characters
//   a NEAR b     within 10 words of each other, either order;
//   a NEAR/n b   within n words
//
// NOT binds tightest, then NEAR, then AND, then OR. OR, NOT and NEAR are
// operators only in capitals and outside quotes; a '-' makes a NOT only at
// the start of a word and before no second '-' (north-east and --help are
// words). Quotes and parentheses stand
// for themselves wherever they are ("(a b)", "-(a OR b)"); '*' ends a
// prefix. NEAR joins words, phrases and NEAR pairs (its operands are
// positions in a text), never groups or NOTs.
//
// A NOT takes documents away from what the words beside it find: it
// stands in an AND with at least one term that is no NOT.
//
// Errors name what is wrong and where (the 1-based character of the query
// text, counted in bytes). A query still being typed (a quote or a
// parenthesis open at its end, whatever else is wrong before it) is an
// error of its own kind, so that a field can tell it from a mistake.
//
// No state; no files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class query_kind {
  word,    // TEXT as typed (a '*' at its end makes it a prefix)
  phrase,  // WORDS as typed, in order
  all,     // every child (AND)
  any,     // at least one child (OR)
  none,    // not the one child (NOT)
  near,    // the two children within DISTANCE words of each other
};

struct query_node {
  query_kind kind = query_kind::word;
  size_t at = 0;                    // byte offset in the query text where it begins
  std::string text;                 // word: as typed; phrase: between its quotes
  std::vector<std::string> words;   // phrase: its words as typed
  std::vector<query_node> children;
  int distance = 0;                 // near: most words apart
};

// What stops a parse.
enum class query_problem {
  none,
  unfinished,  // a quote or a parenthesis is still open at the end
  wrong,       // anything else: an operator alone, NEAR/0, ...
};

struct query_parse_result {
  query_problem problem = query_problem::none;
  std::string message;  // one line: what is wrong, and where
  query_node tree;      // when no problem
};

// The distance of a NEAR without its "/n", and the most a "/n" may say.
constexpr int QUERY_NEAR_DEFAULT = 10;
constexpr int QUERY_NEAR_MAX = 1000;
// The most words a query may hold, and the deepest its groups and NOTs
// may nest: beyond them it is refused, before anything is looked up.
constexpr size_t QUERY_WORDS_MAX = 1000;
constexpr int QUERY_DEPTH_MAX = 64;

// Reads TEXT (the arguments after the index name joined by blanks, or the
// field). With ANY_TOP (wordfind -o, quarry's OR) the terms of the top
// level are ORed instead of ANDed (its NOT terms still take away from
// them). An empty or blank TEXT is an error.
query_parse_result query_parse(const std::string &text, bool any_top = false);

// The words a tree looks up, in the order they stand (phrases' words one by
// one), for notes.
std::vector<std::string> query_words_of(const query_node &tree);
