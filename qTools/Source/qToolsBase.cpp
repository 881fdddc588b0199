#include "qTools/Source/qToolsBase.h"


#include "platform/core/Error.h"
#include "platform/core/Eval.h"
#include "platform/core/Value.h"
#include "qTools/Source/qRoutineArgs.h"

namespace qtools {

std::size_t QAT(std::string_view cSearch, std::string_view cText, long nFirst, long nLast) {
  if (cSearch.empty()) return 0;
  const std::size_t first = nFirst > 1 ? static_cast<std::size_t>(nFirst - 1) : 0;
  const std::size_t last = nLast > 0 ? std::min(cText.size(), static_cast<std::size_t>(nLast)) : cText.size();
  if (first >= last) return 0;
  const std::size_t at = cText.substr(first, last - first).find(cSearch);
  return at == std::string_view::npos ? 0 : first + at + 1;
}

bool QIN(const kit::Value& xValue, const kit::Value& aList, std::size_t* nPos) {
  if (!aList.isArray()) return false;
  const kit::Array& a = aList.asArray();
  for (std::size_t i = 1; i <= a.size(); ++i) {
    if (kit::exactEquals(a.at(i), xValue)) {
      if (nPos) *nPos = i;
      return true;
    }
  }
  return false;
}

std::string __STRTOKEN(std::string_view cText, long nPiece, std::string_view cDelim) {
  if (nPiece < 1) return {};
  std::vector<std::string_view> pieces;
  if (cDelim.empty()) {
    std::size_t i = 0;
    while (i < cText.size()) {
      while (i < cText.size() && cText[i] == ' ') ++i;
      const std::size_t from = i;
      while (i < cText.size() && cText[i] != ' ') ++i;
      if (i > from) pieces.push_back(cText.substr(from, i - from));
    }
  } else {
    std::size_t from = 0;
    for (std::size_t at; (at = cText.find(cDelim, from)) != std::string_view::npos; from = at + cDelim.size())
      pieces.push_back(cText.substr(from, at - from));
    pieces.push_back(cText.substr(from));
  }
  const auto n = static_cast<std::size_t>(nPiece);
  return n <= pieces.size() ? std::string(pieces[n - 1]) : std::string();
}

std::uint64_t HEXTONUM(std::string_view cText) {
  std::size_t i = 0;
  while (i < cText.size() && cText[i] == ' ') ++i;
  if (i == cText.size()) return 0;
  std::uint64_t n = 0;
  for (; i < cText.size(); ++i) {
    const char c = cText[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return 0;
    n = (n << 4) | digit;
  }
  return n;
}

// ---------------------------------------------------------------- timestamps

namespace {

constexpr std::string_view kTimeFormat = "hh:mm:ss.fff";

// -1 when the text does not fit the format.
std::int32_t readTime(std::string_view text, std::string_view fmt) {
  long parts[4] = {0, 0, 0, 0};
  std::size_t t = 0;
  for (std::size_t i = 0; i < fmt.size();) {
    const char c = static_cast<char>(fmt[i] | 0x20);
    std::size_t run = 1;
    while (i + run < fmt.size() && (fmt[i + run] | 0x20) == c) ++run;
    const int slot = c == 'h' ? 0 : c == 'm' ? 1 : c == 's' ? 2 : c == 'f' ? 3 : -1;
    if (slot < 0) {
      t += run;
    } else {
      long value = 0;
      for (std::size_t k = 0; k < run; ++k, ++t) {
        if (t >= text.size()) break;
        if (text[t] < '0' || text[t] > '9') return -1;
        value = value * 10 + (text[t] - '0');
      }
      parts[slot] = value;
    }
    i += run;
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59 || parts[3] > 999) return -1;
  return static_cast<std::int32_t>(((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + parts[3]);
}

}  // namespace

kit::Timestamp DATETIME() { return kit::Timestamp::now(); }
// A damaged timestamp field may hold a day or more, or less than nothing: the
// hour is still the one of the time of day it falls on.
int HOUR(kit::Timestamp t) { return kit::millisOfDay(t.millis) / 3600000; }
int MINUTE(kit::Timestamp t) { return kit::millisOfDay(t.millis) / 60000 % 60; }

std::string TTOS(kit::Timestamp t) {
  return t.date().dtos() + kit::formatTime(t.millis, "hhmmssfff");
}

kit::Timestamp STOT(std::string_view cText) {
  const kit::Date d = kit::Date::fromDtos(cText.substr(0, 8));
  if (d.empty()) return {};
  const std::int32_t ms = cText.size() > 8 ? readTime(cText.substr(8), "hhmmssfff") : 0;
  return kit::Timestamp{d.julian, ms < 0 ? 0 : ms};
}

std::string TTOC(kit::Timestamp t, std::string_view cDateFormat, std::string_view cTimeFormat) {
  const std::string dateText =
      cDateFormat.empty() ? kit::formatDate(t.date()) : kit::formatDate(t.date(), cDateFormat);
  return dateText + " " + kit::formatTime(t.millis, cTimeFormat.empty() ? kTimeFormat : cTimeFormat);
}

kit::Timestamp CTOT(std::string_view cText, std::string_view cDateFormat, std::string_view cTimeFormat) {
  const std::string_view dateFmt = cDateFormat.empty() ? std::string_view(kit::dateFormat()) : cDateFormat;
  const kit::Date d = kit::parseDate(cText.substr(0, std::min(cText.size(), dateFmt.size())), dateFmt);
  if (d.empty()) return {};
  std::string_view rest = cText.size() > dateFmt.size() ? cText.substr(dateFmt.size()) : std::string_view();
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const std::int32_t ms = readTime(rest, cTimeFormat.empty() ? kTimeFormat : cTimeFormat);
  if (ms < 0) return {};
  return kit::Timestamp{d.julian, ms};
}

// ---------------------------------------------------------------- maps

std::size_t HGETPOS(const kit::Map& hMap, const kit::Value& xKey) { return hMap.position(xKey); }

kit::Array HGETKEYS(const kit::Map& hMap) {
  kit::Array out;
  for (const auto& p : hMap.pairs()) out.append(p.first);
  return out;
}

kit::Array HGETVALUES(const kit::Map& hMap) {
  kit::Array out;
  for (const auto& p : hMap.pairs()) out.append(p.second);
  return out;
}

kit::Array HGETPAIRAT(const kit::Map& hMap, std::size_t nPos) {
  const auto& p = hMap.pairAt(nPos);
  return kit::Array{p.first, p.second};
}

void HDEL(kit::Map hMap, const kit::Value& xKey) { hMap.remove(xKey); }

kit::Map HCLONE(const kit::Map& hMap) {
  kit::Map out;
  for (const auto& p : hMap.pairs()) out.set(p.first, p.second);
  return out;
}

void HEVAL(const kit::Map& hMap, const kit::Closure& bBlock, std::size_t nFirst, std::size_t nCount) {
  // The pairs as they are when the walk starts: the block may change the map.
  const std::vector<std::pair<kit::Value, kit::Value>> pairs = hMap.pairs();
  const std::size_t first = nFirst < 1 ? 1 : nFirst;
  std::size_t done = 0;
  for (std::size_t i = first; i <= pairs.size() && (nCount == 0 || done < nCount); ++i, ++done)
    bBlock.call({pairs[i - 1].first, pairs[i - 1].second, kit::Value(i)});
}


void registerBaseRoutines() {
  using namespace args;
  using kit::registerRoutine;
  using kit::Value;
  registerRoutine("QAT", [](const Args& a) -> Value {
    return QAT(text(a, 0, "QAT"), text(a, 1, "QAT"), number(a, 2, "QAT", 0), number(a, 3, "QAT", 0));
  });
  registerRoutine("QIN", [](const Args& a) -> Value { return QIN(at(a, 0), at(a, 1)); });
  registerRoutine("__STRTOKEN", [](const Args& a) -> Value {
    std::string t;
    kit::guarded([&] { t = __STRTOKEN(text(a, 0, "__STRTOKEN"), number(a, 1, "__STRTOKEN", 1), text(a, 2, "__STRTOKEN")); });
    return t;
  });
  registerRoutine("HEXTONUM", [](const Args& a) -> Value {
    return static_cast<double>(HEXTONUM(text(a, 0, "HEXTONUM")));
  });
  registerRoutine("DATETIME", [](const Args&) -> Value { return DATETIME(); });
  registerRoutine("HOUR", [](const Args& a) -> Value { return HOUR(timestamp(a, 0, "HOUR")); });
  registerRoutine("MINUTE", [](const Args& a) -> Value { return MINUTE(timestamp(a, 0, "MINUTE")); });
  registerRoutine("TTOS", [](const Args& a) -> Value { return TTOS(timestamp(a, 0, "TTOS")); });
  registerRoutine("STOT", [](const Args& a) -> Value { return STOT(text(a, 0, "STOT")); });
  registerRoutine("TTOC", [](const Args& a) -> Value {
    return TTOC(timestamp(a, 0, "TTOC"), text(a, 1, "TTOC"), text(a, 2, "TTOC"));
  });
  registerRoutine("CTOT", [](const Args& a) -> Value {
    return CTOT(text(a, 0, "CTOT"), text(a, 1, "CTOT"), text(a, 2, "CTOT"));
  });
  registerRoutine("HGETPOS", [](const Args& a) -> Value { return HGETPOS(map(a, 0, "HGETPOS"), at(a, 1)); });
  registerRoutine("HGETKEYS", [](const Args& a) -> Value { return HGETKEYS(map(a, 0, "HGETKEYS")); });
  registerRoutine("HGETVALUES", [](const Args& a) -> Value { return HGETVALUES(map(a, 0, "HGETVALUES")); });
  registerRoutine("HGETPAIRAT", [](const Args& a) -> Value {
    return HGETPAIRAT(map(a, 0, "HGETPAIRAT"), static_cast<std::size_t>(std::max(0L, number(a, 1, "HGETPAIRAT", 0))));
  });
  registerRoutine("HDEL", [](const Args& a) -> Value {
    kit::Map m = map(a, 0, "HDEL");
    HDEL(m, at(a, 1));
    return m;
  });
  registerRoutine("HCLONE", [](const Args& a) -> Value { return HCLONE(map(a, 0, "HCLONE")); });
  registerRoutine("HEVAL", [](const Args& a) -> Value {
    const kit::Map m = map(a, 0, "HEVAL");
    if (!at(a, 1).isClosure()) bad("HEVAL", a);
    HEVAL(m, at(a, 1).asClosure(), static_cast<std::size_t>(std::max(1L, number(a, 2, "HEVAL", 1))),
          static_cast<std::size_t>(std::max(0L, number(a, 3, "HEVAL", 0))));
    return m;
  });
}

}  // namespace qtools
