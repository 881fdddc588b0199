#include "qTools/Source/qToolsArray.h"

#include <algorithm>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Eval.h"
#include "qTools/Source/qRoutines.h"

namespace qtools {
namespace {

// Where the delimiter starts in text[from, to); npos when it is not there.
// An empty delimiter is never found.
std::size_t findDelim(std::string_view text, std::size_t from, std::size_t to,
                      std::string_view delim) {
  if (delim.empty() || from >= to) return std::string_view::npos;
  const std::size_t at = text.substr(from, to - from).find(delim);
  return at == std::string_view::npos ? at : from + at;
}

void joinInto(std::string& out, const kit::Array& a, std::string_view sep,
              std::vector<const void*>& open);

// One element's contribution to a joined list.
std::string contribution(const kit::Value& v, std::string_view sep, std::vector<const void*>& open) {
  if (!v.isArray()) return kit::TOSTRING(v);
  const kit::Array& nested = v.asArray();
  const void* id = &nested.items();
  if (std::find(open.begin(), open.end(), id) != open.end())
    kit::raise(kit::Error("Array contains itself", "QARRAY2LIST", kit::EG_ARG));
  std::string out;
  joinInto(out, nested, sep, open);
  return out + "\r\n";
}

void joinInto(std::string& out, const kit::Array& a, std::string_view sep,
              std::vector<const void*>& open) {
  open.push_back(&a.items());
  const std::size_t n = a.size();
  for (std::size_t i = 1; i <= n; ++i) {
    const kit::Value& v = a.at(i);
    std::string piece;
    bool ok = kit::guarded([&] { piece = contribution(v, sep, open); });
    if (!ok) piece.clear();
    out += piece;
    // A nested array ends its own line and takes no separator.
    if (i < n && (!ok || !v.isArray())) out += sep;
  }
  open.pop_back();
}

kit::Closure block(const std::string& body) {
  registerLibraryRoutines();
  return kit::compileBlock("{|| " + body + "}");
}

kit::Array& stack() {
  static kit::Array items;
  return items;
}

}  // namespace

kit::Array QLIST2ARRAY(std::string_view cList, std::string_view cDelim) {
  kit::Array out;
  std::size_t from = 0, to = cList.size();
  for (bool first = true;; first = false) {
    const std::size_t at = findDelim(cList, from, to, cDelim);
    if (at == std::string_view::npos) {
      out.append(std::string(cList.substr(from, to - from)));
      return out;
    }
    out.append(std::string(cList.substr(from, at - from)));
    if (first) {
      // From here on the rest is trimmed: the whole text's trailing spaces
      // go once and for all.
      while (to > 0 && cList[to - 1] == ' ') --to;
    }
    from = at + 1;
    while (from < to && kit::isBlank(cList[from])) ++from;
    if (from > to) from = to;
  }
}

std::string QARRAY2LIST(const kit::Array& aList, std::string_view cSep) {
  std::string out;
  std::vector<const void*> open;
  joinInto(out, aList, cSep, open);
  return out;
}

kit::Array logItems(const kit::Value& entry) {
  if (entry.isNil()) return kit::Array{"-----"};
  if (entry.isArray()) return entry.asArray();
  return kit::Array{entry};
}

std::string QLISTNOEMPTY(std::string_view cList, std::string_view cDelim) {
  std::string out;
  const kit::Array items = QLIST2ARRAY(cList, cDelim);
  for (const kit::Value& item : items.items()) {
    if (item.isEmpty()) continue;
    if (!kit::Value(out).isEmpty()) out += cDelim;
    out += item.asText();
  }
  return out;
}

kit::Array QLIST2BLOCKARRAY(std::string_view cList, std::string_view cDelim) {
  kit::Array out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = findDelim(cList, from, cList.size(), cDelim);
    if (at == std::string_view::npos) {
      out.append(block(std::string(cList.substr(from))));
      return out;
    }
    out.append(block(std::string(cList.substr(from, at - from))));
    from = at + 1;
  }
}

kit::Array QARRAY2BLOCKARRAY(const kit::Array& aList, std::string_view cPrefix,
                             const kit::Value& /*cSuffix*/) {
  kit::Array out;
  for (const kit::Value& element : aList.items()) {
    if (!element.isText()) {
      kit::Error e("Argument error", "+", kit::EG_ARG);
      e.ARGS = kit::Array{std::string(cPrefix), element};
      kit::raise(std::move(e));
    }
    out.append(block(std::string(cPrefix) + element.asText()));
  }
  return out;
}

namespace {
std::size_t findMatch(const kit::Array& a, const kit::Value& v) {
  const auto& items = a.items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (kit::listMatches(items[i], v)) return i + 1;
  return 0;
}
}  // namespace

std::size_t QAAPPEND(kit::Array aList, const kit::Value& xValue) {
  if (xValue.isEmpty()) return 0;
  if (const std::size_t pos = findMatch(aList, xValue)) return pos;
  aList.append(xValue);
  return aList.size();
}

kit::Value QAGET(const kit::Array& aList, const kit::Value& xValue) {
  if (xValue.isNil()) return {};
  const std::size_t pos = findMatch(aList, xValue);
  return pos ? aList.at(pos) : kit::Value();
}

kit::Array QADELETE(kit::Array aList, const kit::Value& xValue) {
  if (const std::size_t pos = findMatch(aList, xValue)) QADEL(aList, static_cast<long>(pos));
  return aList;
}

kit::Array QADEL(kit::Array aList, long nPos) {
  if (aList.empty()) return aList;
  if (nPos == 0) nPos = 1;
  if (nPos >= 1 && static_cast<std::size_t>(nPos) <= aList.size())
    aList.erase(static_cast<std::size_t>(nPos));
  else
    aList.resize(aList.size() - 1);
  return aList;
}

kit::Array QAINSERT(kit::Array& aList, const kit::Value& xElement, long nPos) {
  kit::Array fresh;
  if (aList.empty()) {
    fresh.append(xElement);
  } else {
    for (std::size_t i = 1; i <= aList.size(); ++i) {
      if (static_cast<long>(i) == nPos) fresh.append(xElement);
      fresh.append(aList.at(i));
    }
  }
  aList = fresh;
  return fresh.deepCopy();
}

kit::Array QAASSIGN(kit::Array aList, long nPos, const kit::Value& xValue) {
  const kit::Value copy = xValue.isArray() ? kit::Value(xValue.asArray().deepCopy()) : xValue;
  if (nPos >= 1 && static_cast<std::size_t>(nPos) == aList.size() + 1) {
    aList.append(copy);
    return aList;
  }
  if (nPos < 1) kit::raise(kit::Error("Bound error: array assign", "QAASSIGN", kit::EG_BOUND));
  aList.at(static_cast<std::size_t>(nPos)) = copy;
  return aList;
}

kit::Array QARRAYUNIQUE(const kit::Array& aList) {
  kit::Array out;
  for (const kit::Value& element : aList.items()) {
    if (element.isArray()) {
      // Its first element; an empty one has nothing to add.
      if (!element.asArray().empty()) QAAPPEND(out, element.asArray().at(1));
    } else {
      QAAPPEND(out, element);
    }
  }
  return out;
}

kit::Value QAMAX(const kit::Array& aList, std::size_t& nPos) {
  if (aList.empty()) return 0;
  kit::Value max = aList.at(1);
  std::size_t pos = 1;
  kit::guarded([&] {
    for (std::size_t i = 2; i <= aList.size(); ++i) {
      if (kit::compareValues(aList.at(i), max) > 0) {
        max = aList.at(i);
        pos = i;
      }
    }
  });
  nPos = pos;
  return max;
}

kit::Value QAMAX(const kit::Array& aList) {
  std::size_t ignored = 0;
  return QAMAX(aList, ignored);
}

std::size_t QACOUNT(const kit::Array& aList, const kit::Value& xValue, long nStart) {
  std::size_t count = 0;
  const std::size_t start = nStart < 1 ? 1 : static_cast<std::size_t>(nStart);
  kit::guarded([&] {
    for (std::size_t i = start; i <= aList.size(); ++i)
      if (kit::exactEquals(aList.at(i), xValue)) ++count;
  });
  return count;
}

kit::Value QSTACK(int nAction, const kit::Value& xValue) {
  kit::Array& s = stack();
  switch (nAction) {
    case 1: s.append(xValue); return xValue;
    case 2: {
      if (s.empty()) return {};
      kit::Value top = s.at(s.size());
      s.resize(s.size() - 1);
      return top;
    }
    case 3: s.clear(); return xValue;
    case 4: return s.empty();
    default: return "";
  }
}

kit::Value QPUSH(const kit::Value& xValue) { return QSTACK(1, xValue); }
kit::Value QPOP() { return QSTACK(2); }

}  // namespace qtools
