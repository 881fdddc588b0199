#include "qTools/Source/qToolsString.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cmath>
#include <list>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/core/Error.h"
#include "qTools/Source/qRoutineArgs.h"
#include "platform/core/Eval.h"
#include "platform/core/LogDebug.h"
#include "platform/core/Picture.h"
#include "qTools/Source/qToolsBase.h"
#include "qTools/Source/qToolsDate.h"

namespace qtools {

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = s.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(s, at, hit - at);
    out += to;
  }
  if (at == 0) return;
  out.append(s, at, std::string::npos);
  s = std::move(out);
}

namespace {

std::size_t clampCount(long n) { return n < 0 ? 0 : static_cast<std::size_t>(n); }

// The text as a list of characters, for rewriting it pass after pass
// without copying it at every pass.
class CharList {
 public:
  static constexpr std::size_t kHead = 0;  // before the first character
  static constexpr std::size_t kTail = 1;  // after the last

  explicit CharList(std::string_view text) {
    ch_.assign(2, '\0');
    next_ = {kTail, kTail};
    prev_ = {kHead, kHead};
    std::size_t last = kHead;
    for (char c : text) last = insertAfter(last, c);
  }
  std::size_t next(std::size_t node) const { return next_[node]; }
  std::size_t prev(std::size_t node) const { return prev_[node]; }
  std::size_t size() const { return ch_.size(); }
  // Whether the characters from `node` on spell `what`.
  bool spells(std::size_t node, std::string_view what) const {
    for (char c : what) {
      if (node == kTail || ch_[node] != c) return false;
      node = next_[node];
    }
    return true;
  }
  std::size_t insertAfter(std::size_t node, char c) {
    const std::size_t id = ch_.size();
    ch_.push_back(c);
    next_.push_back(next_[node]);
    prev_.push_back(node);
    prev_[next_[node]] = id;
    next_[node] = id;
    return id;
  }
  // Removes `count` characters from `node` on; the node after them.
  std::size_t remove(std::size_t node, std::size_t count) {
    const std::size_t before = prev_[node];
    std::size_t after = node;
    for (std::size_t i = 0; i < count; ++i) after = next_[after];
    next_[before] = after;
    prev_[after] = before;
    return after;
  }
  std::string str() const {
    std::string out;
    for (std::size_t n = next_[kHead]; n != kTail; n = next_[n]) out += ch_[n];
    return out;
  }

 private:
  std::vector<char> ch_;
  std::vector<std::size_t> next_, prev_;
};

// Replaces while the text still holds `from`, with the answers of full
// passes repeated until nothing changes (each pass replaces the leftmost
// occurrences that do not overlap, in the text as the pass found it), but
// without reading the whole text at every pass: an occurrence the next pass
// can find must touch a replacement this pass made, so only those places
// are searched again. A replacement shorter than what it replaces then
// takes time linear in the text; a longer one no more than the passes did.
void replaceWhile(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  if (to.find(from) != std::string_view::npos) {
    replaceAll(s, from, to);
    return;
  }
  if (s.find(from) == std::string::npos) return;
  const std::size_t n = from.size();
  CharList text(s);
  // Where the last pass replaced: the first character it put in, or for an
  // empty replacement the character after the gap.
  std::vector<std::size_t> places;
  std::vector<std::uint32_t> examined, covered;
  bool firstPass = true;
  for (std::size_t pass = 1, limit = s.size() + 2; pass <= limit; ++pass) {
    examined.resize(text.size(), 0);
    covered.resize(text.size(), 0);
    const auto stamp = static_cast<std::uint32_t>(pass);
    std::vector<std::size_t> matches;  // in text order, not overlapping
    auto consider = [&](std::size_t start) {
      if (examined[start] == stamp) return;
      examined[start] = stamp;
      if (covered[start] == stamp || !text.spells(start, from)) return;
      matches.push_back(start);
      for (std::size_t k = 0, node = start; k < n; ++k, node = text.next(node)) covered[node] = stamp;
    };
    if (firstPass) {
      for (std::size_t node = text.next(CharList::kHead); node != CharList::kTail; node = text.next(node))
        consider(node);
      firstPass = false;
    } else {
      for (std::size_t first : places) {
        std::size_t start = first;
        for (std::size_t k = 0; k + 1 < n && text.prev(start) != CharList::kHead; ++k) start = text.prev(start);
        std::size_t end = first;  // the last start that touches the place
        if (to.empty()) {
          end = text.prev(first);
        } else {
          for (std::size_t k = 1; k < to.size(); ++k) end = text.next(end);
        }
        if (end == CharList::kHead) continue;
        for (std::size_t node = start;; node = text.next(node)) {
          if (node == CharList::kTail) break;
          consider(node);
          if (node == end) break;
        }
      }
    }
    if (matches.empty()) break;
    // Right to left, so that the places recorded stay in the text.
    places.assign(matches.size(), 0);
    for (std::size_t m = matches.size(); m-- > 0;) {
      const std::size_t before = text.prev(matches[m]);
      const std::size_t after = text.remove(matches[m], n);
      std::size_t last = before;
      for (char c : to) last = text.insertAfter(last, c);
      places[m] = to.empty() ? after : text.next(before);
    }
  }
  s = text.str();
}

bool startsAt(std::string_view text, std::size_t i, std::string_view what) {
  return !what.empty() && text.substr(i, what.size()) == what;
}

// ---------------------------------------------------------------- regular expressions

// Compiled patterns, the most recently used first; at most kCacheSize.
constexpr std::size_t kCacheSize = 64;
// Backtracking steps one match may take before it gives up (no match).
constexpr std::uint32_t kMatchLimit = 200000;
constexpr std::uint32_t kDepthLimit = 2000;

struct CompiledPattern {
  std::string key;
  std::shared_ptr<pcre2_code> code;
};

class PatternCache {
 public:
  std::shared_ptr<pcre2_code> get(std::string_view pattern, bool caseSensitive) {
    std::string key(1, caseSensitive ? 'C' : 'i');
    key += pattern;
    std::lock_guard lock(mutex_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->key == key) {
        items_.splice(items_.begin(), items_, it);
        return items_.front().code;
      }
    }
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* raw = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                    caseSensitive ? 0u : static_cast<std::uint32_t>(PCRE2_CASELESS),
                                    &error, &offset, nullptr);
    if (!raw) {
      PCRE2_UCHAR message[160];
      pcre2_get_error_message(error, message, sizeof message);
      kit::LOGDEBUG("QREGEX: el patron no compila:", std::string(pattern),
                    std::string(reinterpret_cast<const char*>(message)),
                    static_cast<long>(offset));
      return nullptr;
    }
    std::shared_ptr<pcre2_code> code(raw, pcre2_code_free);
    items_.push_front({std::move(key), code});
    if (items_.size() > kCacheSize) items_.pop_back();
    return code;
  }

 private:
  std::mutex mutex_;
  std::list<CompiledPattern> items_;
};

PatternCache& patterns() {
  static PatternCache cache;
  return cache;
}

bool searchPattern(std::string_view pattern, std::string_view text, bool caseSensitive) {
  const std::shared_ptr<pcre2_code> code = patterns().get(pattern, caseSensitive);
  if (!code) return false;
  std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)> context(
      pcre2_match_context_create(nullptr), pcre2_match_context_free);
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      pcre2_match_data_create_from_pattern(code.get(), nullptr), pcre2_match_data_free);
  if (!context || !data) return false;
  pcre2_set_match_limit(context.get(), kMatchLimit);
  pcre2_set_depth_limit(context.get(), kDepthLimit);
  const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                             0, data.get(), context.get());
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT)
    kit::LOGDEBUG("QREGEX: busqueda abandonada, limite de pasos:", std::string(pattern));
  return rc >= 0;
}

// ---------------------------------------------------------------- numbers

// The value rounded to `decimals`, right-aligned in `width`; asterisks when
// it does not fit.
std::string numberInWidth(double value, std::size_t width, int decimals) {
  if (!std::isfinite(value)) return std::string(width, '*');
  const std::string digits = kit::roundedDecimal(value, decimals < 0 ? 0 : decimals);
  if (digits.size() > width) return std::string(width, '*');
  return std::string(width - digits.size(), ' ') + digits;
}

std::string dropTrailingZeros(std::string s) {
  while (!s.empty() && (s.back() == '0' || s.back() == '.')) {
    const bool point = s.back() == '.';
    s.pop_back();
    if (point) break;
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------- case

char upperChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
    return static_cast<char>(c - 32);
  return ch;
}

char lowerChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return static_cast<char>(c + 32);
  return ch;
}

// ---------------------------------------------------------------- pieces and ends

std::string QTOKEN(std::string_view cText, std::string_view cDelim, long nPiece, bool lTrim) {
  std::string piece;
  kit::guarded([&] { piece = __STRTOKEN(cText, nPiece, cDelim); });
  return lTrim ? kit::trimmed(piece) : piece;
}

std::string QSTRNORIGHT(std::string_view cText, long nCount) {
  const std::size_t n = clampCount(nCount);
  return n >= cText.size() ? std::string() : std::string(cText.substr(0, cText.size() - n));
}

std::string QRIGHTCHAR(std::string_view cText, long nOffset, long nLen) {
  const std::string_view left = cText.substr(0, cText.size() - std::min(cText.size(), clampCount(nOffset - 1)));
  const std::size_t n = std::min(left.size(), clampCount(nLen));
  return std::string(left.substr(left.size() - n));
}

std::string QSTRNOBORDERS(std::string_view cText, long nLeft) { return QSTRNOBORDERS(cText, nLeft, nLeft); }

std::string QSTRNOBORDERS(std::string_view cText, long nLeft, long nRight) {
  if (nLeft > 0) cText.remove_prefix(std::min(cText.size(), clampCount(nLeft)));
  if (nRight > 0) cText.remove_suffix(std::min(cText.size(), clampCount(nRight)));
  return std::string(cText);
}

std::string QSTRDIV(std::string_view cText, long nWidth, std::string_view cDivider) {
  if (nWidth <= 0) return std::string(cText);
  const std::size_t w = clampCount(nWidth);
  std::string out;
  for (std::size_t i = 0; i < cText.size(); i += w) {
    if (i) out += cDivider;
    out += cText.substr(i, w);
  }
  return out;
}

std::string QRSUBDIR(std::string_view cPath) {
  std::size_t end = cPath.size();
  if (end > 0 && cPath[end - 1] == '\\') --end;  // a trailing separator belongs to the result
  const std::size_t at = end == 0 ? std::string_view::npos : cPath.rfind('\\', end - 1);
  return at == std::string_view::npos ? std::string(cPath) : std::string(cPath.substr(at));
}

std::string QSTRDEL(std::string_view cText, std::string_view cPrefix, long nStart) {
  const std::size_t from = nStart < 1 ? 0 : static_cast<std::size_t>(nStart - 1);
  for (std::size_t i = from; i < cPrefix.size(); ++i)
    if (i >= cText.size() || upperChar(cText[i]) != upperChar(cPrefix[i])) return std::string(cText);
  return cPrefix.size() >= cText.size() ? std::string() : std::string(cText.substr(cPrefix.size()));
}

std::string QSTRTRAN(std::string_view cText, std::string_view cSearch, std::string_view cReplace) {
  std::string s(cText);
  replaceWhile(s, cSearch, cReplace);
  return s;
}

// ---------------------------------------------------------------- delimited regions

std::string QSTRDELIMITED(std::string_view cOpen, std::string_view cText, std::string_view cClose,
                          bool lInclude) {
  if (cOpen.empty() || cClose.empty()) return {};
  const std::size_t open = cText.find(cOpen);
  if (open == std::string_view::npos) return {};
  const std::size_t start = lInclude ? open : open + cOpen.size();
  if (cOpen == cClose) {
    // The region runs to the next occurrence of the delimiter.
    const std::size_t close = cText.find(cClose, open + cOpen.size());
    if (close == std::string_view::npos) return {};
    return std::string(cText.substr(start, (lInclude ? close + cClose.size() : close) - start));
  }
  int depth = lInclude ? 0 : 1;
  for (std::size_t i = start; i < cText.size(); ++i) {
    if (startsAt(cText, i, cClose))
      --depth;
    else if (startsAt(cText, i, cOpen))
      ++depth;
    if (depth == 0) {
      const std::size_t end = lInclude ? i + cClose.size() : i;
      return std::string(cText.substr(start, end - start));
    }
  }
  return {};  // the opening delimiter is never closed
}

std::string QSTRDELDELIMITED(std::string_view cOpen, std::string_view cText, std::string_view cClose) {
  const std::string region = QSTRDELIMITED(cOpen, cText, cClose, true);
  std::string s(cText);
  if (!region.empty()) replaceAll(s, region, "");
  return s;
}

std::string QSTRTRANDELIMITED(std::string_view cOpen, std::string_view cText,
                              std::string_view cReplace, std::string_view cClose) {
  auto unstar = [](std::string_view d, bool& kept) {
    std::string out;
    for (char c : d)
      if (c != '*') out += c;
    kept = out.size() != d.size();
    return out;
  };
  bool keepOpen = false, keepClose = false;
  const std::string open = unstar(cOpen, keepOpen), close = unstar(cClose, keepClose);
  if (open.empty() || close.empty()) return std::string(cText);
  const std::size_t at = cText.find(open);
  if (at == std::string_view::npos) return std::string(cText);
  const std::size_t start = keepOpen ? at + open.size() : at;
  const std::size_t closeAt = cText.find(close, start);
  if (closeAt == std::string_view::npos) return std::string(cText);
  const std::size_t end = keepClose ? closeAt : closeAt + close.size();
  return std::string(cText.substr(0, start)) + std::string(cReplace) + std::string(cText.substr(end));
}

// ---------------------------------------------------------------- words and tests

std::string QUPLOWERSTR(std::string_view cText, std::string_view cSeparators) {
  std::string out;
  std::size_t i = 0;
  while (i < cText.size()) {
    while (i < cText.size() && cSeparators.find(cText[i]) != std::string_view::npos) ++i;
    const std::size_t from = i;
    while (i < cText.size() && cSeparators.find(cText[i]) == std::string_view::npos) ++i;
    if (i == from) continue;
    if (!out.empty()) out += ' ';
    out += upperChar(cText[from]);
    for (std::size_t k = from + 1; k < i; ++k) out += lowerChar(cText[k]);
  }
  return kit::rtrimmed(out);
}

std::string QUPPERPOS(std::string_view cText, long nPos) {
  std::string s(cText);
  if (nPos >= 1 && static_cast<std::size_t>(nPos) <= s.size())
    s[static_cast<std::size_t>(nPos - 1)] = upperChar(s[static_cast<std::size_t>(nPos - 1)]);
  return s;
}

std::string QTF(bool lValue) { return lValue ? "True" : "False"; }

bool QISCHAR(std::string_view cText) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  return !cText.empty() && kLetters.find(cText) != std::string_view::npos;
}

std::size_t QLEN(const kit::Value& xValue) {
  if (xValue.isNumber()) return QSTR(xValue, {}, {}, true).size();
  if (xValue.isText()) return xValue.asText().size();
  if (xValue.isArray()) return xValue.asArray().size();
  kit::Error e("Argument error", "QLEN", kit::EG_ARG);
  e.ARGS = kit::Array{xValue};
  kit::raise(std::move(e));
}

kit::Value QVAL(std::string_view cText) {
  std::string s;
  for (char c : cText)
    if (c != ',') s += c;
  return kit::VAL(s);
}

bool QREGEX(std::string_view cPattern, std::string_view cText, bool lCaseSensitive) {
  return searchPattern(cPattern, kit::trimmed(cText), lCaseSensitive);
}

bool COMPARECHARCRC(const kit::Value& x1, const kit::Value& x2) {
  auto sum = [](const kit::Value& v) {
    const std::string s = kit::trimmed(kit::TOSTRING(v));
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < s.size(); ++i) total += (i + 1) * static_cast<unsigned char>(s[i]);
    return total;
  };
  return sum(x1) == sum(x2);
}

std::string QSTRRANDOM(long nLen) {
  static constexpr std::string_view kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < clampCount(nLen); ++i) out += kChars[pick(engine)];
  return out;
}

// ---------------------------------------------------------------- markup and escapes

std::string QSTRDELBLANKLINE(std::string_view cText, std::string_view cSeparators, bool lLineBreak) {
  std::vector<std::string_view> tokens;
  for (std::size_t i = 0; i < cText.size();) {
    while (i < cText.size() && cSeparators.find(cText[i]) != std::string_view::npos) ++i;
    const std::size_t from = i;
    while (i < cText.size() && cSeparators.find(cText[i]) == std::string_view::npos) ++i;
    if (i > from) tokens.push_back(cText.substr(from, i - from));
  }
  std::string out;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    out += tokens[t];
    if (t + 1 < tokens.size() && lLineBreak) out += "\r\n";
  }
  replaceWhile(out, "> ", ">");
  replaceWhile(out, " <", "<");
  replaceWhile(out, "  ", " ");
  return out;
}

std::string STRDECODEESCAPE(std::string_view cText) {
  std::string out;
  out.reserve(cText.size());
  for (std::size_t i = 0; i < cText.size(); ++i) {
    if (cText[i] != '\\' || i + 1 == cText.size()) {
      out += cText[i];
      continue;
    }
    switch (cText[i + 1]) {
      case '"': out += '"'; break;
      case '0': out += '\0'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += '\\'; continue;  // copied unchanged; the next character goes on its own
    }
    ++i;
  }
  return out;
}

std::string QDECODEESC2HTML(std::string_view cMessage) {
  std::string s(cMessage);
  replaceAll(s, "\r\n", "<br>");
  replaceAll(s, "\\r\\n", "<br>");
  return STRDECODEESCAPE(s);
}

kit::Value STRTOHASHARRAY(std::string_view cText) {
  // Object notation to the evaluator's map notation. Texts in double quotes
  // are left as they are: a '[' or '":' inside a value is data.
  std::string s;
  s.reserve(cText.size() + 16);
  for (char c : cText)
    if (static_cast<unsigned char>(c) == 0 || static_cast<unsigned char>(c) >= 32) s += c;
  std::string out;
  out.reserve(s.size() + 16);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      const std::size_t close = s.find('"', i + 1);
      if (close == std::string::npos) {
        out.append(s, i, std::string::npos);
        break;
      }
      out.append(s, i, close - i + 1);
      i = close;
      std::size_t k = i + 1;
      while (k < s.size() && s[k] == ' ') ++k;
      if (k < s.size() && s[k] == ':') {
        out += "=>";
        i = k;
      }
      continue;
    }
    if (c == '{' || c == '[') {
      std::size_t k = i + 1;
      while (k < s.size() && kit::isBlank(s[k])) ++k;
      if (c == '{' && k < s.size() && s[k] == '}') {  // an empty object is an empty map
        out += "{=>}";
        i = k;
        continue;
      }
      out += '{';
      continue;
    }
    out += c == ']' ? '}' : c;
  }
  return kit::evaluateLiterals(out);
}

// ---------------------------------------------------------------- numbers to text

std::string QSTR(const kit::Value& xNumber, const kit::Value& nWidth, const kit::Value& nDecimals,
                 bool lTrim, bool lZero) {
  std::string s;
  if (xNumber.isText()) {
    s = xNumber.asText();
  } else if (xNumber.isNumber()) {
    const double v = xNumber.asNumber();
    const bool hasWidth = nWidth.isNumber(), hasDecimals = nDecimals.isNumber();
    if (!hasWidth && !hasDecimals) {
      const int d = xNumber.decimals();
      s = numberInWidth(v, d > 0 ? 11 + static_cast<std::size_t>(d) : 10, d);
    } else if (hasWidth) {
      const double w = nWidth.asNumber();
      const std::size_t width = w < 1 ? 0 : static_cast<std::size_t>(std::min(w, 1024.0));
      const int d = hasDecimals ? static_cast<int>(std::clamp(nDecimals.asNumber(), 0.0, 32.0)) : 0;
      s = numberInWidth(v, width, d);
    }  // decimals without a width: the conversion fails; the failure is swallowed
  } else {
    kit::Error e("Argument error", "QSTR", kit::EG_ARG);
    e.ARGS = kit::Array{xNumber, nWidth, nDecimals};
    kit::raise(std::move(e));
  }
  if (lTrim) s = kit::trimmed(s);
  if (lZero && s.find('.') != std::string::npos) s = dropTrailingZeros(std::move(s));
  return s;
}

std::string QRZERO(std::string_view cText) {
  const std::string s = dropTrailingZeros(std::string(cText));
  return s + std::string(cText.size() - s.size(), ' ');
}

std::size_t QPICSCRLLNUM(std::string_view cPicture, std::string_view cCode) {
  if (cCode.empty()) return 0;
  const std::size_t at = cPicture.find(cCode);
  if (at == std::string_view::npos) return 0;
  std::size_t n = 0;
  for (std::size_t i = at + 2; i < cPicture.size() && cPicture[i] >= '0' && cPicture[i] <= '9'; ++i) ++n;
  return n;
}

kit::Value QTRANSFORM(const kit::Value& xValue, const kit::Value& cPicture) {
  const std::string picture = cPicture.isText() ? cPicture.asText() : std::string();
  if (picture.empty()) return xValue.isDate() ? kit::Value(kit::formatDate(xValue.asDate())) : xValue;
  auto rest = [&](std::size_t at) { return picture.substr(at + 2); };
  if (const std::size_t at = picture.find("@z"); at != std::string::npos) {
    kit::Value v = xValue;
    if (xValue.isNumber()) {
      const std::string left = picture.substr(0, at) + rest(at);
      v = kit::TRANSFORM(xValue, left);
    }
    return QSTR(v, {}, {}, true, true);
  }
  if (const std::size_t at = picture.find("@F"); at != std::string::npos) {
    if (!xValue.isDate() && !xValue.isText()) kit::raise("Argument error", "QTRANSFORM", kit::EG_ARG);
    return QDTOSTR(xValue, rest(at));
  }
  if (const std::size_t at = picture.find("@f"); at != std::string::npos) {
    if (!xValue.isDate() && !xValue.isText()) kit::raise("Argument error", "QTRANSFORM", kit::EG_ARG);
    const std::string ymd = xValue.isDate() ? xValue.asDate().dtos() : xValue.asText();
    return QDTOSTR(ymd, rest(at), false, true);
  }
  std::string pic = picture;
  if (const std::size_t at = pic.find("@s"); at != std::string::npos)
    pic.erase(at, 2 + QPICSCRLLNUM(pic, "@s"));
  return kit::TRANSFORM(xValue, pic);
}

// ---------------------------------------------------------------- base64 and digit texts

namespace {
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string HB_BASE64ENCODE(std::string_view cText) {
  std::string out;
  out.reserve((cText.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < cText.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, cText.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k)
      v = (v << 8) | (k < n ? static_cast<unsigned char>(cText[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      out += k <= n ? kBase64[(v >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

std::string HB_BASE64DECODE(std::string_view cText) {
  std::string s;
  s.reserve(cText.size());
  for (char c : cText)
    if (c != '\n' && c != '\r' && c != '\t' && c != ' ') s += c;
  if (s.size() % 4 != 0) return {};
  std::string out;
  out.reserve(s.size() / 4 * 3);
  for (std::size_t i = 0; i < s.size(); i += 4) {
    std::uint32_t v = 0;
    int bytes = 3;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = s[i + k];
      std::uint32_t d = 0;
      if (c == '=') {
        --bytes;
      } else {
        const std::size_t at = kBase64.find(c);
        if (at == std::string_view::npos) return {};
        d = static_cast<std::uint32_t>(at);
      }
      v = (v << 6) | d;
    }
    for (int k = 0; k < bytes; ++k) out += static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
  }
  return out;
}

std::string QSTR2BASE64(std::string_view cText) { return HB_BASE64ENCODE(cText); }
std::string QBASE64TOSTR(std::string_view cText) { return HB_BASE64DECODE(cText); }

std::string QSTRTOBIN(std::string_view cText) {
  std::string out;
  out.reserve(cText.size() * 8);
  for (char ch : cText) {
    const auto c = static_cast<unsigned char>(ch);
    for (int bit = 7; bit >= 0; --bit) out += (c >> bit) & 1 ? '1' : '0';
  }
  return out;
}

std::string QCHARTOBIN(std::string_view cText) {
  return cText.empty() ? std::string(8, '0') : QSTRTOBIN(cText.substr(0, 1));
}

std::string QSTR2ASCII(std::string_view cText) {
  std::string out;
  for (char ch : cText) out += std::to_string(static_cast<unsigned char>(ch)) + ",";
  return out;
}


void registerStringRoutines() {
  using namespace args;
  using kit::registerRoutine;
  using kit::Value;
  registerRoutine("QTOKEN", [](const Args& a) -> Value {
    std::string t;
    kit::guarded([&] { t = QTOKEN(text(a, 0, "QTOKEN"), text(a, 1, "QTOKEN", ";"), number(a, 2, "QTOKEN", 1), logical(a, 3, "QTOKEN", false)); });
    return t;
  });
  registerRoutine("QSTRNORIGHT", [](const Args& a) -> Value { return QSTRNORIGHT(text(a, 0, "QSTRNORIGHT"), number(a, 1, "QSTRNORIGHT", 1)); });
  registerRoutine("QRIGHTCHAR", [](const Args& a) -> Value {
    return QRIGHTCHAR(text(a, 0, "QRIGHTCHAR"), number(a, 1, "QRIGHTCHAR", 1), number(a, 2, "QRIGHTCHAR", 1));
  });
  registerRoutine("QSTRNOBORDERS", [](const Args& a) -> Value {
    const long left = number(a, 1, "QSTRNOBORDERS", 1);
    return QSTRNOBORDERS(text(a, 0, "QSTRNOBORDERS"), left, number(a, 2, "QSTRNOBORDERS", left));
  });
  registerRoutine("QSTRDIV", [](const Args& a) -> Value {
    return QSTRDIV(text(a, 0, "QSTRDIV"), number(a, 1, "QSTRDIV", 64), text(a, 2, "QSTRDIV", "\r\n"));
  });
  registerRoutine("QRSUBDIR", [](const Args& a) -> Value { return QRSUBDIR(text(a, 0, "QRSUBDIR")); });
  registerRoutine("QSTRDEL", [](const Args& a) -> Value {
    return QSTRDEL(text(a, 0, "QSTRDEL"), text(a, 1, "QSTRDEL"), number(a, 2, "QSTRDEL", 1));
  });
  registerRoutine("QSTRTRAN", [](const Args& a) -> Value {
    return QSTRTRAN(text(a, 0, "QSTRTRAN"), text(a, 1, "QSTRTRAN"), text(a, 2, "QSTRTRAN"));
  });
  registerRoutine("QSTRDELIMITED", [](const Args& a) -> Value {
    return QSTRDELIMITED(text(a, 0, "QSTRDELIMITED"), text(a, 1, "QSTRDELIMITED"), text(a, 2, "QSTRDELIMITED"),
                         logical(a, 3, "QSTRDELIMITED", true));
  });
  registerRoutine("QSTRDELDELIMITED", [](const Args& a) -> Value {
    return QSTRDELDELIMITED(text(a, 0, "QSTRDELDELIMITED"), text(a, 1, "QSTRDELDELIMITED"), text(a, 2, "QSTRDELDELIMITED"));
  });
  registerRoutine("QSTRTRANDELIMITED", [](const Args& a) -> Value {
    return QSTRTRANDELIMITED(text(a, 0, "QSTRTRANDELIMITED"), text(a, 1, "QSTRTRANDELIMITED"),
                             text(a, 2, "QSTRTRANDELIMITED"), text(a, 3, "QSTRTRANDELIMITED"));
  });
  registerRoutine("QUPLOWERSTR", [](const Args& a) -> Value { return QUPLOWERSTR(text(a, 0, "QUPLOWERSTR"), text(a, 1, "QUPLOWERSTR", " ")); });
  registerRoutine("QUPPERPOS", [](const Args& a) -> Value { return QUPPERPOS(text(a, 0, "QUPPERPOS"), number(a, 1, "QUPPERPOS", 1)); });
  registerRoutine("QTF", [](const Args& a) -> Value {
    if (!at(a, 0).isLogical()) bad("QTF", a);
    return QTF(at(a, 0).asLogical());
  });
  registerRoutine("QISCHAR", [](const Args& a) -> Value { return QISCHAR(text(a, 0, "QISCHAR")); });
  registerRoutine("QLEN", [](const Args& a) -> Value { return QLEN(at(a, 0)); });
  registerRoutine("QVAL", [](const Args& a) -> Value { return QVAL(text(a, 0, "QVAL")); });
  registerRoutine("QREGEX", [](const Args& a) -> Value {
    return QREGEX(text(a, 0, "QREGEX"), text(a, 1, "QREGEX"), logical(a, 2, "QREGEX", true));
  });
  registerRoutine("COMPARECHARCRC", [](const Args& a) -> Value { return COMPARECHARCRC(at(a, 0), at(a, 1)); });
  registerRoutine("QSTRRANDOM", [](const Args& a) -> Value { return QSTRRANDOM(std::min(number(a, 0, "QSTRRANDOM", 1), 1L << 20)); });
  registerRoutine("QSTRDELBLANKLINE", [](const Args& a) -> Value {
    return QSTRDELBLANKLINE(text(a, 0, "QSTRDELBLANKLINE"), text(a, 1, "QSTRDELBLANKLINE", "\r\n"),
                            logical(a, 2, "QSTRDELBLANKLINE", false));
  });
  registerRoutine("STRDECODEESCAPE", [](const Args& a) -> Value { return STRDECODEESCAPE(text(a, 0, "STRDECODEESCAPE")); });
  registerRoutine("QDECODEESC2HTML", [](const Args& a) -> Value { return QDECODEESC2HTML(text(a, 0, "QDECODEESC2HTML")); });
  registerRoutine("STRTOHASHARRAY", [](const Args& a) -> Value { return STRTOHASHARRAY(text(a, 0, "STRTOHASHARRAY")); });
  registerRoutine("QSTR", [](const Args& a) -> Value {
    return QSTR(at(a, 0), at(a, 1), at(a, 2), logical(a, 3, "QSTR", false), logical(a, 4, "QSTR", false));
  });
  registerRoutine("QRZERO", [](const Args& a) -> Value { return QRZERO(text(a, 0, "QRZERO")); });
  registerRoutine("QTRANSFORM", [](const Args& a) -> Value { return QTRANSFORM(at(a, 0), at(a, 1)); });
  registerRoutine("TRANSFORM", [](const Args& a) -> Value { return kit::TRANSFORM(at(a, 0), text(a, 1, "TRANSFORM")); });
  registerRoutine("QPICSCRLLNUM", [](const Args& a) -> Value { return QPICSCRLLNUM(text(a, 0, "QPICSCRLLNUM"), text(a, 1, "QPICSCRLLNUM")); });
  registerRoutine("HB_BASE64ENCODE", [](const Args& a) -> Value { return HB_BASE64ENCODE(text(a, 0, "HB_BASE64ENCODE")); });
  registerRoutine("HB_BASE64DECODE", [](const Args& a) -> Value { return HB_BASE64DECODE(text(a, 0, "HB_BASE64DECODE")); });
  registerRoutine("QSTR2BASE64", [](const Args& a) -> Value { return QSTR2BASE64(text(a, 0, "QSTR2BASE64")); });
  registerRoutine("QBASE64TOSTR", [](const Args& a) -> Value { return QBASE64TOSTR(text(a, 0, "QBASE64TOSTR")); });
  registerRoutine("QSTRTOBIN", [](const Args& a) -> Value { return QSTRTOBIN(text(a, 0, "QSTRTOBIN")); });
  registerRoutine("QCHARTOBIN", [](const Args& a) -> Value { return QCHARTOBIN(text(a, 0, "QCHARTOBIN")); });
  registerRoutine("QSTR2ASCII", [](const Args& a) -> Value { return QSTR2ASCII(text(a, 0, "QSTR2ASCII")); });
}

}  // namespace qtools
