// The query text cut into tokens and read by precedence into a tree.
#include "finder/query_parse.h"

#include <utility>

namespace {

// An AND has no token of its own: two terms side by side mean it. 'any' is OR, 'none' is NOT or a
// leading '-', and 'end' closes each token list so that the parser can look at the next token
// without a bounds check.
enum class token_kind { word, phrase, open, close, any, none, near, end };

// 'at' is a byte offset counted from 0; messages turn it into a 1-based character through
// character().
struct token {
  token_kind kind = token_kind::end;
  size_t at = 0;
  std::string text;  // word: as typed; phrase: between its quotes; operators: as typed
  int distance = 0;  // near
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string character(size_t at) { return "at character " + std::to_string(at + 1); }

// A parse that cannot go on: the problem and its message.
struct stopped {
  query_problem problem;
  std::string message;
};

[[noreturn]] void wrong(const std::string &message) { throw stopped{query_problem::wrong, message}; }

// Yields no empty words: after trailing blanks start equals i and nothing is pushed, so a text of
// blanks gives an empty list, which is how tokens_of recognises an empty phrase.
std::vector<std::string> blank_separated(const std::string &text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) i++;
    size_t start = i;
    while (i < text.size() && !is_blank(text[i])) i++;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The operator a bare word stands for, or token_kind::word.
token operator_of(const std::string &word, size_t at) {
  token t{token_kind::word, at, word, 0};
  if (word == "OR") {
    t.kind = token_kind::any;
  } else if (word == "NOT") {
    t.kind = token_kind::none;
  } else if (word == "NEAR") {
    t.kind = token_kind::near;
    t.distance = QUERY_NEAR_DEFAULT;
  } else if (word.starts_with("NEAR/")) {
    std::string digits = word.substr(5);
    // At most four digits are let through, so std::stoi cannot overflow, and four are enough for
    // QUERY_NEAR_MAX. Everything else ("NEAR/", "NEAR/x", "NEAR/12345") becomes 0 and fails the
    // same range test as "NEAR/0".
    bool number = !digits.empty() && digits.size() <= 4 &&
                  digits.find_first_not_of("0123456789") == std::string::npos;
    int n = number ? std::stoi(digits) : 0;
    if (n < 1 || n > QUERY_NEAR_MAX) {
      wrong("'" + word + "' " + character(at) + ": the distance after NEAR/ must be a whole number from 1 to " +
            std::to_string(QUERY_NEAR_MAX));
    }
    t.kind = token_kind::near;
    t.distance = n;
  }
  return t;
}

// Cuts the text from left to right; each branch moves i past what it took, so the loop ends.
// Operators are recognised only among bare words, which is why a quoted "OR" stays part of a
// phrase.
std::vector<token> tokens_of(const std::string &text) {
  std::vector<token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (is_blank(c)) {
      i++;
    } else if (c == '"') {
      // Everything up to the next quote is taken as it stands; there is no escape for a quote
      // inside a phrase.
      size_t close = text.find('"', i + 1);
      if (close == std::string::npos) {
        throw stopped{query_problem::unfinished, "the '\"' " + character(i) + " is never closed"};
      }
      std::string inside = text.substr(i + 1, close - i - 1);
      if (blank_separated(inside).empty()) wrong("the phrase " + character(i) + " is empty");
      tokens.push_back({token_kind::phrase, i, inside, 0});
      i = close + 1;
    } else if (c == '(') {
      tokens.push_back({token_kind::open, i, "(", 0});
      i++;
    } else if (c == ')') {
      tokens.push_back({token_kind::close, i, ")", 0});
      // The '-' is seen here only where a token begins, since the word loop below swallows one
      // inside a word: "north-east" stays whole. A '-' before a blank, another '-' or the end of
      // the text falls through and becomes part of a word.
      i++;
    } else if (c == '-' && i + 1 < text.size() && !is_blank(text[i + 1]) && text[i + 1] != '-') {
      tokens.push_back({token_kind::none, i, "-", 0});
      i++;
    } else {
      // Quotes and parentheses end a word even without a blank, so NOT(a) gives the operator NOT
      // and then a group, and a"b c" gives a word and then a phrase.
      size_t start = i;
      while (i < text.size() && !is_blank(text[i]) && text[i] != '"' && text[i] != '(' &&
             text[i] != ')') {
        i++;
      }
      tokens.push_back(operator_of(text.substr(start, i - start), start));
    }
  }
  tokens.push_back({token_kind::end, text.size(), "", 0});
  return tokens;
}

std::string named(const token &t) {
  if (t.kind == token_kind::end) return "the end of the query";
  return "'" + t.text + "' " + character(t.at);
}

// Recursive descent with one method for each level of precedence, loosest first: either (OR), both
// (AND), near (NEAR), unary (NOT, groups, words, phrases). unary goes back to either for the
// inside of a group. Parentheses leave no node: a group is returned as the tree of what it holds.
class parser {
 public:
  explicit parser(std::vector<token> tokens) : tokens_(std::move(tokens)) {}

  query_node whole() {
    if (peek().kind == token_kind::end) wrong("the query is empty");
    query_node tree = either();
    // either() stops at an OR it has consumed, a ')' or the end, so a token left over here can
    // only be a ')' without its '('.
    if (peek().kind == token_kind::close) wrong("the ')' " + character(peek().at) + " closes no '('");
    return tree;
  }

 private:
  const token &peek() const { return tokens_[next_]; }
  // Callers look at the kind before they take, and none takes the end token, so next_ stays within
  // tokens_. The list is not changed while parsing, so references into it stay good.
  const token &take() { return tokens_[next_++]; }

  // A token that ends an AND: OR, ')' or the end.
  bool ends_terms() const {
    token_kind k = peek().kind;
    return k == token_kind::any || k == token_kind::close || k == token_kind::end;
  }

  // A single alternative is returned without a wrapper; several become children of one flat node,
  // so "a OR b OR c" is one 'any' with three children.
  query_node either() {
    size_t at = peek().at;
    if (peek().kind == token_kind::any) wrong(named(peek()) + " has nothing on its left");
    query_node first = both();
    if (peek().kind != token_kind::any) return first;
    query_node node{query_kind::any, at, "", {}, {}, 0};
    node.children.push_back(std::move(first));
    while (peek().kind == token_kind::any) {
      token op = take();
      if (ends_terms()) wrong(named(op) + " has nothing on its right");
      node.children.push_back(both());
    }
    return node;
  }

  query_node both() {
    // With a stray ')' as the first token, terms stays empty and an AND without children goes
    // back; whole() then refuses the query, so such a node does not reach the caller.
    size_t at = peek().at;
    std::vector<query_node> terms;
    while (!ends_terms()) terms.push_back(near());
    if (terms.size() == 1) return std::move(terms.front());
    return {query_kind::all, at, "", {}, std::move(terms), 0};
  }

  // Groups to the left: "a NEAR/3 b NEAR/5 c" becomes a pair at distance 5 whose left child is the
  // pair (a, b) at distance 3.
  query_node near() {
    query_node left = unary();
    while (peek().kind == token_kind::near) {
      token op = take();
      if (ends_terms() || peek().kind == token_kind::near) wrong(named(op) + " has nothing on its right");
      query_node right = unary();
      // The test goes by the kind of the node, not by parentheses: "(a NEAR b) NEAR c" passes,
      // while "(a OR b) NEAR c" is refused. "-a NEAR b" is refused too, because the '-' binds to a
      // first.
      for (const query_node *side : {&left, &right}) {
        if (side->kind != query_kind::word && side->kind != query_kind::phrase &&
            side->kind != query_kind::near) {
          wrong(named(op) + " joins words and phrases, not a group or a NOT");
        }
      }
      size_t at = left.at;
      query_node node{query_kind::near, at, "", {}, {}, op.distance};
      node.children.push_back(std::move(left));
      node.children.push_back(std::move(right));
      left = std::move(node);
    }
    return left;
  }

  query_node unary() {
    const token &t = peek();
    switch (t.kind) {
      case token_kind::none: {
        token op = take();
        if (ends_terms() || peek().kind == token_kind::near) wrong(named(op) + " has nothing after it");
        // Counted before the recursion, so the limit stops a long run of NOTs or '(' before it can
        // use up the stack. On a throw depth_ is not restored, which does no harm as the parser is
        // dropped with it.
        deeper(op);
        query_node node{query_kind::none, op.at, "", {}, {}, 0};
        node.children.push_back(unary());
        depth_--;
        return node;
      }
      case token_kind::near:
        // wrong() does not return, so control does not fall into the next case.
        wrong(named(t) + " has nothing on its left");
      case token_kind::open: {
        token open = take();
        if (peek().kind == token_kind::close) wrong("the group " + character(open.at) + " is empty");
        if (peek().kind == token_kind::end) {
          throw stopped{query_problem::unfinished, "the '(' " + character(open.at) + " is never closed"};
        }
        deeper(open);
        query_node inside = either();
        depth_--;
        // either() has consumed every OR at this level, so anything but a ')' here is the end of
        // the text.
        if (peek().kind != token_kind::close) {
          throw stopped{query_problem::unfinished, "the '(' " + character(open.at) + " is never closed"};
        }
        take();
        return inside;
      }
      case token_kind::word: {
        token word = take();
        count(1, word);
        return {query_kind::word, word.at, word.text, {}, {}, 0};
      }
      case token_kind::phrase: {
        token phrase = take();
        std::vector<std::string> words = blank_separated(phrase.text);
        count(words.size(), phrase);
        return {query_kind::phrase, phrase.at, phrase.text, std::move(words), {}, 0};
      }
      case token_kind::any:
      case token_kind::close:
      case token_kind::end:
        break;
    }
    wrong(named(t) + " stands where a word is wanted");
  }

  // Groups and NOTs share one count: "-(-(a" stands at depth 4. A depth of exactly QUERY_DEPTH_MAX
  // still passes.
  void deeper(const token &t) {
    if (++depth_ > QUERY_DEPTH_MAX) {
      wrong("groups and NOTs nest more than " + std::to_string(QUERY_DEPTH_MAX) + " deep " +
            character(t.at));
    }
  }
  // The total runs over the whole query, and a phrase adds each of its words: a "b c" counts as 3.
  void count(size_t words, const token &t) {
    words_ += words;
    if (words_ > QUERY_WORDS_MAX) {
      wrong("the query holds more than " + std::to_string(QUERY_WORDS_MAX) + " words (" +
            character(t.at) + ")");
    }
  }

  std::vector<token> tokens_;
  size_t next_ = 0;
  int depth_ = 0;
  size_t words_ = 0;
};

bool takes_away(const query_node &node) { return node.kind == query_kind::none; }

// Every NOT stands in an AND beside a term that is no NOT.
void check_nots(const query_node &node, const query_node *parent) {
  if (node.kind == query_kind::none) {
    bool beside_term = false;
    // For "a -b" the sibling a is enough. "a OR -b" fails because the parent is an OR, "-a -b"
    // because no sibling is a plain term, and "b NOT NOT a" because the inner NOT has a NOT as its
    // parent.
    if (parent != nullptr && parent->kind == query_kind::all) {
      for (const query_node &sibling : parent->children) beside_term = beside_term || !takes_away(sibling);
    }
    if (!beside_term) {
      std::string what = parent == nullptr || parent->kind == query_kind::all
                             ? " takes away from nothing: a query of NOT terms alone finds nothing to take them from"
                             : " takes away from nothing: put it in an AND beside a word";
      wrong("the NOT " + character(node.at) + what);
    }
  }
  for (const query_node &child : node.children) check_nots(child, &node);
}

// With -o: the top level's terms ORed, its NOT terms taking away from them.
query_node or_top(query_node tree) {
  // Only an AND at the root is rearranged: a single word, a phrase or an OR goes back as it came.
  if (tree.kind != query_kind::all) return tree;
  query_node positives{query_kind::any, tree.at, "", {}, {}, 0};
  std::vector<query_node> nots;
  for (query_node &child : tree.children) {
    (takes_away(child) ? nots : positives.children).push_back(std::move(child));
  }
  // With NOT terms alone the AND is kept as it was, so that check_nots refuses it with its usual
  // message.
  if (positives.children.empty()) return query_node{query_kind::all, tree.at, "", {}, std::move(nots), 0};
  query_node either = positives.children.size() == 1 ? std::move(positives.children.front())
                                                     : std::move(positives);
  if (nots.empty()) return either;
  // "a b -c" ends as an AND of (a OR b) and NOT c. Were the NOT left inside the OR, check_nots
  // would refuse the query.
  query_node node{query_kind::all, tree.at, "", {}, {}, 0};
  node.children.push_back(std::move(either));
  for (query_node &n : nots) node.children.push_back(std::move(n));
  return node;
}

// Walks the whole tree, so words under a NOT are collected as well, and a word that is repeated
// appears each time.
void words_into(const query_node &node, std::vector<std::string> &words) {
  if (node.kind == query_kind::word) words.push_back(node.text);
  if (node.kind == query_kind::phrase) words.insert(words.end(), node.words.begin(), node.words.end());
  for (const query_node &child : node.children) words_into(child, words);
}

// The quote or parenthesis TEXT leaves open at its end, as the message of
// an unfinished query; "" when none is.
std::string left_open(const std::string &text) {
  // Parentheses inside quotes are skipped, as tokens_of skips them, and a ')' with nothing open is
  // ignored. An open quote is named before an open '(', and of several the innermost: for (a "b
  // the message points at character 4.
  std::vector<size_t> opens;
  size_t quote = std::string::npos;
  for (size_t i = 0; i < text.size(); i++) {
    if (quote != std::string::npos) {
      if (text[i] == '"') quote = std::string::npos;
    } else if (text[i] == '"') {
      quote = i;
    } else if (text[i] == '(') {
      opens.push_back(i);
    } else if (text[i] == ')' && !opens.empty()) {
      opens.pop_back();
    }
  }
  if (quote != std::string::npos) return "the '\"' " + character(quote) + " is never closed";
  if (!opens.empty()) return "the '(' " + character(opens.back()) + " is never closed";
  return "";
}

}  // namespace

// The NOT check must follow or_top, which decides what each top-level NOT stands beside. The tree
// is stored only once all checks have passed; after an error result.tree keeps its default value.
query_parse_result query_parse(const std::string &text, bool any_top) {
  query_parse_result result;
  try {
    parser p(tokens_of(text));
    query_node tree = p.whole();
    if (any_top) tree = or_top(std::move(tree));
    check_nots(tree, nullptr);
    result.tree = std::move(tree);
  } catch (const stopped &s) {
    result.problem = s.problem;
    result.message = s.message;
    // what is wrong inside a group still being typed may be put right
    // before it is closed
    std::string open = left_open(text);
    // For "(a OR" the parser complains that the OR has nothing on its right, but the '(' is still
    // open, so the caller is told the query is unfinished instead.
    if (!open.empty()) {
      result.problem = query_problem::unfinished;
      result.message = open;
    }
  }
  return result;
}

std::vector<std::string> query_words_of(const query_node &tree) {
  std::vector<std::string> words;
  words_into(tree, words);
  return words;
}
