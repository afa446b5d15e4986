// browse's options.
#include "browser/options.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr int MAX_START_LINE = 2000000000;

bool all_digits(const std::string &text) {
  // An empty text is no number, so a bare "+" is refused and a lone "-t" falls back to the default
  // width.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The decimal number TEXT (all digits), capped at CAP.
int number_of(const std::string &text, int cap) {
  long long value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    // Checked after each digit, so a number of any length stops before value can overflow: with a
    // cap of 65, "999" returns 65 at its second digit.
    if (value > cap) return cap;
  }
  return static_cast<int>(value);
}

class parser {
 public:
  explicit parser(browse_options *out) : out_(out) {}

  // Takes the words from WORDS[at]: returns the index of the first word that
  // is not an option (WORDS.size() when all are), or -1 after an error.
  // ALLOW_FILE false: a word that is not an option is an error.
  long take(const std::vector<std::string> &words, bool allow_file, const char *where) {
    // Options that take a value from the next word advance i themselves, so that word is not
    // parsed as an option.
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string &w = words[i];
      if (w == "--") return allow_file ? static_cast<long>(i + 1) : fail(std::string("'--' ") + where);
      if (w == "--help") {
        // Parsing goes on after this, so a later bad option replaces the request, and of --help
        // and --version the last one given wins.
        out_->request = REQUEST_HELP;
        continue;
      }
      if (w == "--version") {
        out_->request = REQUEST_VERSION;
        continue;
      }
      if (w == "-" ) {
        if (!allow_file) return fail(std::string("'-' ") + where);
        out_->from_stdin = true;
        return static_cast<long>(i + 1);
      }
      if (w[0] == '+') {
        std::string n = w.substr(1);
        if (!all_digits(n)) return fail("'" + w + "': a line number is +N, N from 1");
        out_->start_line = std::max(number_of(n, MAX_START_LINE), 1);
        continue;
      }
      // An empty word or a single character ends the options here and is taken as the file name
      // where one is allowed.
      if (w.size() < 2 || w[0] != '-' || w[1] == '-') {
        if (w.size() >= 2 && w[0] == '-' && w[1] == '-') return fail("unknown option '" + w + "'");
        if (!allow_file) return fail("'" + w + "' " + where + " is not an option");
        return static_cast<long>(i);
      }
      // One-letter options, joined or not.
      for (size_t k = 1; k < w.size(); ++k) {
        char c = w[k];
        if (c == 'u') {
          out_->utf8 = true;
        } else if (c == 'a') {
          out_->all_lines = true;
        } else if (c == 't') {
          std::string n = w.substr(k + 1);
          // The next word is taken as the width only when it is all digits: "-t 4 notes" gives
          // width 4, while "-t notes" leaves "notes" as the file.
          if (n.empty() && i + 1 < words.size() && all_digits(words[i + 1])) n = words[++i];
          if (n.empty()) {
            out_->tab_width = BROWSE_DEFAULT_TAB;
          } else {
            // Capping one above the maximum keeps a huge number out of range, and 0 stands for
            // text that is not a number, so "-t8u" is refused as "8u".
            int width = all_digits(n) ? number_of(n, BROWSE_MAX_TAB + 1) : 0;
            if (width < 1 || width > BROWSE_MAX_TAB)
              return fail("'-t " + n + "': tab stops are every 1 to 64 columns");
            out_->tab_width = width;
          }
          // The value used up the rest of the word, so no more letters are read from it.
          break;
        } else if (c == 'p') {
          std::string text = w.substr(k + 1);
          if (text.empty()) {
            if (i + 1 >= words.size()) return fail("-p needs the text to search for");
            // Taken whatever it looks like, even "-u" or "--".
            text = words[++i];
          }
          out_->has_pattern = true;
          out_->pattern = text;
          break;
        } else {
          return fail(std::string("unknown option '-") + c + "'");
        }
      }
    }
    return static_cast<long>(words.size());
  }

 private:
  long fail(const std::string &message) {
    out_->request = REQUEST_BAD_OPTION;
    out_->error = message;
    return -1;
  }
  browse_options *out_;
};

// The words of TEXT, separated by white space.
std::vector<std::string> words_of(const char *text) {
  std::vector<std::string> words;
  for (const char *p = text; *p != '\0';) {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char *start = p;
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    // Trailing white space leaves p at start, which adds no empty word.
    if (p > start) words.emplace_back(start, p);
  }
  return words;
}

}  // namespace

browse_options browse_parse_options(const char *environment, int argc, char **argv,
                                    bool stdin_is_terminal) {
  browse_options out;
  parser p(&out);
  // Both passes fill the same options, so a command-line value replaces the one from the
  // environment.
  if (environment != nullptr && p.take(words_of(environment), false, "in BROWSE") < 0) {
    out.error += " (in the BROWSE variable)";
    return out;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  long file_at = p.take(args, true, "");
  if (file_at < 0) return out;
  if (out.request != REQUEST_BROWSE) return out;
  if (out.from_stdin) return out;
  // Not met when the options use up all the words or "--" comes last; standard input then decides.
  if (static_cast<size_t>(file_at) < args.size()) {
    out.file = args[file_at];
    return out;
  }
  if (stdin_is_terminal)
    out.request = REQUEST_NO_ARGUMENT;
  else
    out.from_stdin = true;
  return out;
}
