/*
 * Parses JSON text into kit::Value with a recursive-descent parser over a string_view and a byte
 * position. Objects become kit::Map keyed by string values, arrays become kit::Array, null becomes
 * an empty Value, and numbers carry the count of decimals written in the text. Every syntax error
 * raises through fail with the 1-based column reached. Nesting beyond 64 levels is refused before
 * recursion can exhaust the stack. Escapes in strings are decoded into UTF-8, and all other bytes
 * pass through unchanged.
 */
#include "tools/dbfwriter/JsonValue.h"

#include <string>

#include "tools/dbfwriter/DbfTypes.h"
#include "platform/core/CodePage.h"
#include "platform/core/Error.h"
#include "platform/core/NumberText.h"

namespace dbfw {

namespace {

class JsonParser {
 public:
  explicit JsonParser(std::string_view t) : t_(t) {}

  kit::Value document() {
    kit::Value v = value(0);
    space();
    // Only whitespace may follow the top-level value; e.g. "1 2" fails here at column 3.
    if (p_ != t_.size()) bad("text after the value");
    return v;
  }

 private:
  [[noreturn]] void bad(const std::string& why) {
    // The column is the byte offset plus one, so in multi-byte UTF-8 text it counts bytes, not
    // characters.
    fail("malformed JSON: " + why + " at column " + std::to_string(p_ + 1), "JSON", kit::EG_SYNTAX);
  }
  void space() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\r' || t_[p_] == '\n')) ++p_;
  }
  // Skips whitespace before looking; if the character is absent, the position is left just after
  // that whitespace.
  bool take(char c) {
    space();
    if (p_ < t_.size() && t_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // Matches w literally at the current position without skipping whitespace; substr clamps at the
  // end, so a short tail simply fails to match.
  bool word(std::string_view w) {
    if (t_.substr(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  kit::Value value(int depth) {
    if (depth > 64) bad("nested too deeply");
    space();
    if (p_ >= t_.size()) bad("value expected");
    const char c = t_[p_];
    if (c == '{') return object(depth);
    if (c == '[') return array(depth);
    if (c == '"') return kit::Value(string());
    // The words match as prefixes, so "truex" yields true, and the leftover "x" is then rejected
    // by the caller.
    if (word("true")) return kit::Value(true);
    if (word("false")) return kit::Value(false);
    if (word("null")) return kit::Value();
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    bad("value expected");
  }

  kit::Value object(int depth) {
    ++p_;
    kit::Map m;
    if (take('}')) return kit::Value(m);
    do {
      space();
      if (p_ >= t_.size() || t_[p_] != '"') bad("name expected");
      std::string key = string();
      if (!take(':')) bad("':' expected");
      // Names always go through string(), so every key in the map is a string value.
      m.set(kit::Value(key), value(depth + 1));
    } while (take(','));
    if (!take('}')) bad("'}' expected");
    return kit::Value(m);
  }

  kit::Value array(int depth) {
    ++p_;
    kit::Array a;
    if (take(']')) return kit::Value(a);
    // No trailing comma is allowed: after a comma value() must find a value, so "[1,]" fails with
    // "value expected".
    do a.append(value(depth + 1));
    while (take(','));
    if (!take(']')) bad("']' expected");
    return kit::Value(a);
  }

  kit::Value number() {
    const std::size_t start = p_;
    if (t_[p_] == '-') ++p_;
    auto digits = [&] {
      const std::size_t s = p_;
      while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
      return p_ - s;
    };
    // A lone minus or a minus before a point fails here, e.g. "-" or "-.5".
    if (digits() == 0) bad("digits expected");
    int decimals = 0;
    if (p_ < t_.size() && t_[p_] == '.') {
      ++p_;
      // The count of digits after the point becomes the value's decimals, e.g. 12.50 keeps 2.
      decimals = static_cast<int>(digits());
      if (decimals == 0) bad("digits expected after the point");
    }
    if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
      ++p_;
      if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
      if (digits() == 0) bad("exponent expected");
      // An exponent resets the decimals to 0 whatever came before, e.g. 1.25e2 gets no decimals.
      decimals = 0;
    }
    return kit::Value::number(kit::readNumber(t_.substr(start, p_ - start)).value, decimals);
  }

  unsigned hex4() {
    // The length is checked up front, so the loop can read four bytes without bounds tests.
    if (p_ + 4 > t_.size()) bad("four hex digits expected");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = t_[p_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
      else bad("hex digit expected");
    }
    return v;
  }

  std::string string() {
    ++p_;  // the opening quote
    std::string out;
    for (;;) {
      if (p_ >= t_.size()) bad("unterminated string");
      const char c = t_[p_++];
      if (c == '"') return out;
      // Raw bytes below 0x20, tabs and newlines included, must be escaped; bytes of 0x80 and above
      // are copied unchanged.
      if (static_cast<unsigned char>(c) < 0x20) bad("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ >= t_.size()) bad("unterminated string");
      switch (t_[p_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp < 0xDC00) {
            if (!word("\\u")) bad("low surrogate expected");
            const unsigned lo = hex4();
            if (lo < 0xDC00 || lo >= 0xE000) bad("low surrogate expected");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            bad("lone low surrogate");
          }
          kit::appendUtf8(out, cp);
          break;
        }
        default: bad("unknown escape");
      }
    }
  }

  std::string_view t_;
  std::size_t p_ = 0;
};

}  // namespace

// Each call uses a fresh parser, so no position or state carries over between documents.
kit::Value parseJson(std::string_view text) { return JsonParser(text).document(); }

}  // namespace dbfw
