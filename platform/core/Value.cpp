#include "platform/core/Value.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/core/Error.h"
#include "platform/core/NumberText.h"

namespace kit {

// ---------------------------------------------------------------- dates

Date Date::fromYmd(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return {};
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > last) return {};
  // Julian day number of a Gregorian date.
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  return Date{day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045};
}

void Date::ymd(int& year, int& month, int& day) const {
  if (julian == 0) {
    year = month = day = 0;
    return;
  }
  // 64 bits: a day number read from a damaged file can be any 32-bit one.
  const std::int64_t a = std::int64_t{julian} + 32044;
  const std::int64_t b = (4 * a + 3) / 146097;
  const std::int64_t c = a - 146097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  month = static_cast<int>(m + 3 - 12 * (m / 10));
  year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

static std::tm localNow(std::int32_t* millis) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  if (millis) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    *millis = static_cast<std::int32_t>((tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000 +
                                        ms);
  }
  return tm;
}

Date Date::today() {
  const std::tm tm = localNow(nullptr);
  return fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

Timestamp Timestamp::now() {
  std::int32_t ms = 0;
  const std::tm tm = localNow(&ms);
  return Timestamp{Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).julian, ms};
}

std::string Date::dtos() const {
  if (empty()) return std::string(8, ' ');
  int y, m, d;
  ymd(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

Date Date::fromDtos(std::string_view s) {
  if (s.size() != 8) return {};
  for (char c : s)
    if (c < '0' || c > '9') return {};
  auto num = [&](std::size_t pos, std::size_t len) {
    int n = 0;
    for (std::size_t i = pos; i < pos + len; ++i) n = n * 10 + (s[i] - '0');
    return n;
  };
  return fromYmd(num(0, 4), num(4, 2), num(6, 2));
}

namespace {
std::string& currentDateFormat() {
  static std::string fmt = "dd/mm/yyyy";
  return fmt;
}

bool isFormatLetter(char c) {
  c = static_cast<char>(c | 0x20);
  return c == 'd' || c == 'm' || c == 'y';
}
}  // namespace

std::string formatDigits(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits.substr(digits.size() - width);
}

const std::string& dateFormat() { return currentDateFormat(); }
void setDateFormat(std::string fmt) { currentDateFormat() = std::move(fmt); }

std::string formatDate(Date d, std::string_view fmt) {
  int y = 0, m = 0, day = 0;
  d.ymd(y, m, day);
  std::string out;
  for (std::size_t i = 0; i < fmt.size();) {
    const char c = fmt[i];
    if (!isFormatLetter(c)) {
      out += c;
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < fmt.size() && (fmt[i + run] | 0x20) == (c | 0x20)) ++run;
    int value = 0;
    switch (c | 0x20) {
      case 'd': value = day; break;
      case 'm': value = m; break;
      default: value = run >= 4 ? y : y % 100; break;
    }
    if (d.empty()) {
      out.append(run, ' ');
    } else {
      out += formatDigits(value, run);
    }
    i += run;
  }
  return out;
}

std::string formatDate(Date d) { return formatDate(d, dateFormat()); }

int millisOfDay(std::int64_t millis) {
  constexpr std::int64_t kDay = 24 * 60 * 60 * 1000;
  return static_cast<int>((millis % kDay + kDay) % kDay);
}

std::string formatTime(std::int64_t millis, std::string_view fmt) {
  const int ms = millisOfDay(millis);
  std::string out;
  for (std::size_t i = 0; i < fmt.size();) {
    const char c = static_cast<char>(fmt[i] | 0x20);
    std::size_t run = 1;
    while (i + run < fmt.size() && (fmt[i + run] | 0x20) == c) ++run;
    int value = -1;
    switch (c) {
      case 'h': value = ms / 3600000; break;
      case 'm': value = ms / 60000 % 60; break;
      case 's': value = ms / 1000 % 60; break;
      case 'f': value = ms % 1000; break;
      default: break;
    }
    if (value < 0) {
      out.append(fmt.substr(i, run));
    } else {
      out += formatDigits(value, run);
    }
    i += run;
  }
  return out;
}

Date parseDate(std::string_view text, std::string_view fmt) {
  int y = 0, m = 0, d = 0, yDigits = 0;
  std::size_t t = 0;
  for (std::size_t i = 0; i < fmt.size();) {
    const char c = fmt[i];
    if (!isFormatLetter(c)) {
      ++i;
      ++t;
      continue;
    }
    std::size_t run = 1;
    while (i + run < fmt.size() && (fmt[i + run] | 0x20) == (c | 0x20)) ++run;
    int value = 0;
    for (std::size_t k = 0; k < run; ++k, ++t) {
      if (t >= text.size()) return {};
      const char ch = text[t];
      if (ch == ' ') continue;
      if (ch < '0' || ch > '9') return {};
      value = value * 10 + (ch - '0');
    }
    switch (c | 0x20) {
      case 'd': d = value; break;
      case 'm': m = value; break;
      default:
        y = value;
        yDigits = static_cast<int>(run);
        break;
    }
    i += run;
  }
  if (yDigits > 0 && yDigits < 4) y += y < 50 ? 2000 : 1900;  // epoch 1950
  return Date::fromYmd(y, m, d);
}

Date parseDate(std::string_view text) { return parseDate(text, dateFormat()); }

// ---------------------------------------------------------------- arrays

Array::Array() : items_(std::make_shared<std::vector<Value>>()) {}
Array::Array(std::initializer_list<Value> items)
    : items_(std::make_shared<std::vector<Value>>(items)) {}
Array::Array(std::vector<Value> items)
    : items_(std::make_shared<std::vector<Value>>(std::move(items))) {}

std::size_t Array::size() const { return items_->size(); }

Value& Array::at(std::size_t pos) {
  if (pos < 1 || pos > items_->size())
    raise(Error("Bound error: array access", "array access", EG_BOUND));
  return (*items_)[pos - 1];
}

const Value& Array::at(std::size_t pos) const { return const_cast<Array*>(this)->at(pos); }

void Array::append(Value v) { items_->push_back(std::move(v)); }

void Array::insert(std::size_t pos, Value v) {
  if (pos < 1 || pos > items_->size() + 1)
    raise(Error("Bound error: array insert", "array insert", EG_BOUND));
  items_->insert(items_->begin() + static_cast<std::ptrdiff_t>(pos - 1), std::move(v));
}

void Array::erase(std::size_t pos) {
  if (pos < 1 || pos > items_->size())
    raise(Error("Bound error: array delete", "array delete", EG_BOUND));
  items_->erase(items_->begin() + static_cast<std::ptrdiff_t>(pos - 1));
}

void Array::resize(std::size_t n) { items_->resize(n); }
void Array::clear() { items_->clear(); }

Array Array::shallowCopy() const { return Array(*items_); }

Array Array::deepCopy() const {
  std::vector<Value> copy;
  copy.reserve(items_->size());
  for (const Value& v : *items_) copy.push_back(v.isArray() ? Value(v.asArray().deepCopy()) : v);
  return Array(std::move(copy));
}

// ---------------------------------------------------------------- maps

bool sameValue(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Empty: return true;
    case Kind::Logical: return a.asLogical() == b.asLogical();
    case Kind::Number: return a.asNumber() == b.asNumber();
    case Kind::Date: return a.asDate() == b.asDate();
    case Kind::Timestamp: return a.asTimestamp() == b.asTimestamp();
    case Kind::Text: return a.asText() == b.asText();
    case Kind::Array: return a.asArray().sameAs(b.asArray());
    case Kind::Map: return a.asMap().sameAs(b.asMap());
    case Kind::Closure: return a.asClosure().fn == b.asClosure().fn;
    case Kind::Object: return a.asObject() == b.asObject();
  }
  return false;
}

Map::Map() : pairs_(std::make_shared<std::vector<std::pair<Value, Value>>>()) {}
std::size_t Map::size() const { return pairs_->size(); }
bool Map::sameAs(const Map& other) const { return pairs_.get() == other.pairs_.get(); }

std::size_t Map::position(const Value& key) const {
  for (std::size_t i = 0; i < pairs_->size(); ++i)
    if (sameValue((*pairs_)[i].first, key)) return i + 1;
  return 0;
}

bool Map::has(const Value& key) const { return position(key) != 0; }

const Value* Map::find(const Value& key) const {
  const std::size_t pos = position(key);
  return pos ? &(*pairs_)[pos - 1].second : nullptr;
}

void Map::set(const Value& key, Value v) {
  if (const std::size_t pos = position(key))
    (*pairs_)[pos - 1].second = std::move(v);
  else
    pairs_->emplace_back(key, std::move(v));
}

bool Map::remove(const Value& key) {
  const std::size_t pos = position(key);
  if (!pos) return false;
  pairs_->erase(pairs_->begin() + static_cast<std::ptrdiff_t>(pos - 1));
  return true;
}

const std::pair<Value, Value>& Map::pairAt(std::size_t pos) const {
  if (pos < 1 || pos > pairs_->size()) raise(Error("Bound error: map access", "map access", EG_BOUND));
  return (*pairs_)[pos - 1];
}

const std::vector<std::pair<Value, Value>>& Map::pairs() const { return *pairs_; }

Value Closure::call(const std::vector<Value>& args) const {
  if (!fn || !*fn) raise(Error("Argument error", "EVAL", EG_ARG));
  return (*fn)(args);
}

// ---------------------------------------------------------------- values

Value::Value(double d) : v_(Number{d, std::trunc(d) == d ? 0 : kDefaultDecimals}) {}

Value Value::number(double d, int decimals) {
  Value v;
  v.v_ = Number{d, decimals < 0 ? 0 : decimals};
  return v;
}

[[noreturn]] static void wrongKind(const char* wanted) {
  raise(Error(std::string("Argument error: ") + wanted + " expected", wanted, EG_ARG));
}

bool Value::asLogical() const {
  if (!isLogical()) wrongKind("logical");
  return std::get<bool>(v_);
}
double Value::asNumber() const {
  if (!isNumber()) wrongKind("number");
  return std::get<Number>(v_).value;
}
int Value::decimals() const {
  if (!isNumber()) wrongKind("number");
  return std::get<Number>(v_).decimals;
}
const std::string& Value::asText() const {
  if (!isText()) wrongKind("text");
  return std::get<std::string>(v_);
}
Date Value::asDate() const {
  if (!isDate()) wrongKind("date");
  return std::get<Date>(v_);
}
Timestamp Value::asTimestamp() const {
  if (!isTimestamp()) wrongKind("timestamp");
  return std::get<Timestamp>(v_);
}
Array& Value::asArray() {
  if (!isArray()) wrongKind("array");
  return std::get<Array>(v_);
}
const Array& Value::asArray() const {
  if (!isArray()) wrongKind("array");
  return std::get<Array>(v_);
}
Map& Value::asMap() {
  if (!isMap()) wrongKind("map");
  return std::get<Map>(v_);
}
const Map& Value::asMap() const {
  if (!isMap()) wrongKind("map");
  return std::get<Map>(v_);
}
const Closure& Value::asClosure() const {
  if (!isClosure()) wrongKind("closure");
  return std::get<Closure>(v_);
}
const std::shared_ptr<Object>& Value::asObject() const {
  if (!isObject()) wrongKind("object");
  return std::get<std::shared_ptr<Object>>(v_);
}

bool Value::isEmpty() const {
  switch (kind()) {
    case Kind::Empty: return true;
    case Kind::Logical: return !asLogical();
    case Kind::Number: return asNumber() == 0;
    case Kind::Date: return asDate().empty();
    case Kind::Timestamp: return asTimestamp().julian == 0 && asTimestamp().millis == 0;
    case Kind::Text:
      for (char c : asText())
        if (!isBlank(c)) return false;
      return true;
    case Kind::Array: return asArray().empty();
    case Kind::Map: return asMap().size() == 0;
    case Kind::Closure:
    case Kind::Object: return false;
  }
  return false;
}

const char* Value::kindName(Kind k) {
  static constexpr const char* kNames[] = {"empty", "logical", "number", "date",    "timestamp",
                                           "text",  "array",   "map",    "closure", "object"};
  return kNames[static_cast<int>(k)];
}

char Value::typeLetter() const {
  static constexpr char kLetters[] = {'U', 'L', 'N', 'D', 'T', 'C', 'A', 'H', 'B', 'O'};
  return kLetters[static_cast<int>(kind())];
}

// ---------------------------------------------------------------- texts

std::string trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string rtrimmed(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return std::string(s.substr(0, e));
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// ---------------------------------------------------------------- comparison

[[noreturn]] static void incomparable(const Value& a, const Value& b, const char* op) {
  Error e("Argument error", op, EG_ARG);
  e.ARGS = Array{a, b};
  raise(std::move(e));
}

bool exactEquals(const Value& a, const Value& b) {
  if (a.isNil() || b.isNil()) return a.isNil() && b.isNil();
  if (a.kind() != b.kind()) incomparable(a, b, "==");
  return sameValue(a, b);
}

int compareValues(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) incomparable(a, b, ">");
  auto cmp = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (a.kind()) {
    case Kind::Logical: return cmp(a.asLogical(), b.asLogical());
    case Kind::Number: return cmp(a.asNumber(), b.asNumber());
    case Kind::Date: return cmp(a.asDate(), b.asDate());
    case Kind::Timestamp: return cmp(a.asTimestamp(), b.asTimestamp());
    case Kind::Text: {
      const int c = a.asText().compare(b.asText());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: incomparable(a, b, ">");
  }
}

bool listMatches(const Value& element, const Value& searched) {
  if (element.kind() != searched.kind()) return false;
  if (element.isText()) return element.asText().starts_with(searched.asText());
  switch (element.kind()) {
    case Kind::Logical:
    case Kind::Number:
    case Kind::Date:
    case Kind::Timestamp:
    case Kind::Empty: return sameValue(element, searched);
    default: return false;
  }
}

// ---------------------------------------------------------------- display text

static std::string numberText(double value, int decimals) {
  if (!std::isfinite(value)) return std::string(10, '*');
  char buf[512];
  char* const end = writeFixed(buf, buf + sizeof buf, value, decimals <= 0 ? 0 : 16);
  if (!end) return std::string(10, '*');
  std::string s(buf, end);
  if (decimals > 0) {
    const std::size_t point = s.find('.');
    std::size_t keep = s.size();
    while (keep > point + 1 + static_cast<std::size_t>(decimals) && s[keep - 1] == '0') --keep;
    s.resize(keep);
  }
  if (s.starts_with("-") && s.find_first_not_of("0.", 1) == std::string::npos)
    s.erase(0, 1);  // no negative zero on display
  return s;
}

std::string TOSTRING(const Value& v) {
  switch (v.kind()) {
    case Kind::Empty: return "NIL";
    case Kind::Logical: return v.asLogical() ? ".T." : ".F.";
    case Kind::Number: return numberText(v.asNumber(), v.decimals());
    case Kind::Date: return formatDate(v.asDate());
    case Kind::Timestamp: {
      const Timestamp t = v.asTimestamp();
      return formatDate(t.date()) + formatTime(t.millis, " hh:mm:ss.fff");
    }
    case Kind::Text: return v.asText();
    case Kind::Closure: return "{|| ... }";
    case Kind::Array:
    case Kind::Map:
    case Kind::Object: return "";
  }
  return "";
}

bool ISSTRINGNUMERIC(std::string_view text) {
  for (char c : text)
    if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
  return true;
}

Value VAL(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, any = true;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    const std::size_t point = i++;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, any = true;
    decimals = static_cast<int>(i - point - 1);
  }
  if (!any) return Value::number(0, decimals);
  // A whole part beyond a double's range is infinite, a fraction that small 0.
  return Value::number(readNumber(text.substr(start, i - start)).value, decimals);
}

}  // namespace kit
