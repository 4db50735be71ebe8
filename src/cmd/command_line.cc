/*
 * Splits a command line into words and redirections in one pass from left to right.
 * ParseCommandLine looks at the next character to choose between a redirection, a '+' and a name,
 * while Scanner keeps the position they advance. The first word becomes the command and the rest
 * its arguments: "copy a+b >>c" gives copy, the arguments a, + and b, and an append to c.
 */
#include "cmd/command_line.h"

#include "dos/dos_path.h"

namespace diskcat::cmd {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool EndsName(char c) { return IsBlank(c) || c == '>' || c == '<' || c == '+'; }

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    return at_ >= text_.size();
  }
  // Has no bounds check: AtEnd must have returned false first.
  char Peek() const { return text_[at_]; }
  bool Take(char c) {
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  std::string Name() {
    AtEnd();
    const std::size_t start = at_;
    while (at_ < text_.size() && !EndsName(text_[at_])) ++at_;
    return std::string(text_.substr(start, at_ - start));
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::optional<Redirection> TakeRedirection(Scanner& scan) {
  Redirection redirection{Redirection::Kind::kInput, ""};
  if (scan.Take('>')) redirection.kind = scan.Take('>') ? Redirection::Kind::kAppend : Redirection::Kind::kOutput;
  else scan.Take('<');
  redirection.name = scan.Name();
  // A blank between two '>' does not make an append: "dir > >x" finds an empty name at the second
  // one and is refused.
  if (redirection.name.empty()) return std::nullopt;
  return redirection;
}

}  // namespace

bool IsWord(const std::string& word, std::string_view lower_case_word) {
  return dos::EqualIgnoringAsciiCase(word, lower_case_word);
}

std::optional<CommandLine> ParseCommandLine(std::string_view text) {
  CommandLine line;
  Scanner scan(text);
  std::vector<std::string> words;
  while (!scan.AtEnd()) {
    if (scan.Peek() == '>' || scan.Peek() == '<') {
      auto redirection = TakeRedirection(scan);
      if (!redirection) return std::nullopt;
      line.redirections.push_back(*redirection);
    } else if (scan.Take('+')) {
      words.push_back("+");
    } else {
      // Blanks, '>', '<' and '+' are dealt with by now, so the name has at least one character and
      // the loop moves on.
      words.push_back(scan.Name());
    }
  }
  if (!words.empty()) {
    line.word = words.front();
    line.args.assign(words.begin() + 1, words.end());
  }
  return line;
}

}  // namespace diskcat::cmd
