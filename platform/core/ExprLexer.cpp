#include "platform/core/ExprLexer.h"

#include <cmath>

#include "platform/core/Error.h"
#include "platform/core/NumberText.h"

namespace kit {

namespace {

class Lexer {
 public:
  Lexer(std::string_view src, ExprLexMode mode) : src_(src), tolerant_(mode == ExprLexMode::Tolerant) {}

  std::vector<ExprToken> run() {
    std::vector<ExprToken> out;
    for (;;) {
      while (i_ < src_.size() && (isBlank(src_[i_]) || (tolerant_ && (src_[i_] == '\v' || src_[i_] == '\f')))) ++i_;
      ExprToken t;
      t.pos = i_;
      if (i_ >= src_.size()) {
        out.push_back(t);
        return out;
      }
      const char c = src_[i_];
      if (isDigit(c) || (c == '.' && i_ + 1 < src_.size() && isDigit(src_[i_ + 1]))) {
        number(t);
      } else if (c == '.') {
        dotWord(t);
      } else if (c == '"' || c == '\'' || (tolerant_ && c == '[')) {
        const char close = c == '[' ? ']' : c;
        std::size_t end = src_.find(close, i_ + 1);
        if (end == std::string_view::npos) {
          if (!tolerant_) syntaxError("unterminated text");
          end = src_.size();
        }
        t.type = ExprTok::Text;
        t.text = src_.substr(i_ + 1, end - i_ - 1);
        i_ = end < src_.size() ? end + 1 : end;
      } else if (isIdentStart(c)) {
        const std::size_t from = i_;
        while (i_ < src_.size() && isIdentPart(src_[i_])) ++i_;
        t.type = ExprTok::Ident;
        t.text = upper(src_.substr(from, i_ - from));
      } else {
        punct(t);
      }
      out.push_back(std::move(t));
    }
  }

 private:
  [[noreturn]] void syntaxError(const char* what) const {
    raise(Error(std::string("Syntax error: ") + what, std::string(src_), EG_SYNTAX));
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool isIdentPart(char c) { return isIdentStart(c) || isDigit(c); }

  void number(ExprToken& t) {
    const std::size_t from = i_;
    while (i_ < src_.size() && isDigit(src_[i_])) ++i_;
    int decimals = 0;
    if (i_ + 1 < src_.size() && src_[i_] == '.' && isDigit(src_[i_ + 1])) {
      const std::size_t point = i_++;
      while (i_ < src_.size() && isDigit(src_[i_])) ++i_;
      decimals = static_cast<int>(i_ - point - 1);
    }
    const std::size_t valueEnd = i_;
    if (tolerant_)
      while (i_ < src_.size() && (isDigit(src_[i_]) || src_[i_] == '.')) ++i_;
    const double value = readNumber(src_.substr(from, valueEnd - from)).value;
    if (!std::isfinite(value) && !tolerant_) syntaxError("number out of range");
    t.type = ExprTok::Number;
    t.text = src_.substr(from, i_ - from);
    t.number = Value::number(value, decimals);
  }

  void dotWord(ExprToken& t) {
    static constexpr struct {
      const char* word;
      ExprTok type;
    } kWords[] = {{".T.", ExprTok::True},  {".F.", ExprTok::False}, {".Y.", ExprTok::True},
                  {".N.", ExprTok::False}, {".AND.", ExprTok::And}, {".OR.", ExprTok::Or},
                  {".NOT.", ExprTok::Not}};
    for (const auto& w : kWords) {
      const std::string_view word(w.word);
      if (equalsNoCase(src_.substr(i_, word.size()), word)) {
        t.type = w.type;
        t.text = upper(word);
        i_ += word.size();
        return;
      }
    }
    if (!tolerant_) syntaxError("unexpected '.'");
    t.type = ExprTok::Punct;
    t.text = ".";
    ++i_;
  }

  void punct(ExprToken& t) {
    static constexpr const char* kTwo[] = {"==", "!=", "<>", "<=", ">=", "=>", "**", ":=", "->"};
    for (const char* p : kTwo) {
      if (src_.substr(i_, 2) == p) {
        t.type = ExprTok::Punct;
        t.text = p;
        i_ += 2;
        return;
      }
    }
    static constexpr std::string_view kOne = "+-*/%^=#<>$(){}[],|:!";
    if (kOne.find(src_[i_]) == std::string_view::npos && !tolerant_) syntaxError("unexpected character");
    t.type = src_[i_] == '!' ? ExprTok::Not : ExprTok::Punct;
    t.text = std::string(1, src_[i_]);
    ++i_;
  }

  std::string_view src_;
  bool tolerant_;
  std::size_t i_ = 0;
};

}  // namespace

std::vector<ExprToken> lexExpression(std::string_view text, ExprLexMode mode) { return Lexer(text, mode).run(); }

}  // namespace kit
