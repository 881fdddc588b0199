// The dynamic value that library routines take and return.
//
// Kinds: empty (NIL), logical, number (a double with its count of display
// decimals), date, timestamp, text (bytes in the single-byte code page),
// array (1-based, shared by reference), map (stable pair order), closure and
// object. Copying a Value copies scalars and shares arrays, maps, closures
// and objects, as the xBase values these stand for do.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kit {

enum class Kind { Empty, Logical, Number, Date, Timestamp, Text, Array, Map, Closure, Object };

// A calendar date as a Julian day number; 0 is the empty date.
struct Date {
  std::int32_t julian = 0;

  static Date fromYmd(int year, int month, int day);  // empty date when invalid
  static Date today();
  bool empty() const { return julian == 0; }
  void ymd(int& year, int& month, int& day) const;  // 0/0/0 for the empty date
  std::string dtos() const;                          // "YYYYMMDD", 8 blanks when empty
  static Date fromDtos(std::string_view yyyymmdd);   // empty date when invalid
  friend auto operator<=>(const Date&, const Date&) = default;
};

// A date with the time of day in milliseconds.
struct Timestamp {
  std::int32_t julian = 0;
  std::int32_t millis = 0;

  static Timestamp now();
  Date date() const { return Date{julian}; }
  friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

class Value;
class Object;

// Handle to a shared, growable, 1-based array.
class Array {
 public:
  Array();
  Array(std::initializer_list<Value> items);
  explicit Array(std::vector<Value> items);

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  Value& at(std::size_t pos);  // 1-based; throws kit::Error when out of range
  const Value& at(std::size_t pos) const;
  Value& operator[](std::size_t pos) { return at(pos); }
  const Value& operator[](std::size_t pos) const { return at(pos); }
  void append(Value v);
  void insert(std::size_t pos, Value v);  // before pos (1-based); pos = size()+1 appends
  void erase(std::size_t pos);
  void resize(std::size_t n);
  void clear();

  std::vector<Value>& items() { return *items_; }
  const std::vector<Value>& items() const { return *items_; }

  bool sameAs(const Array& other) const { return items_ == other.items_; }
  Array shallowCopy() const;
  Array deepCopy() const;  // nested arrays copied too

 private:
  std::shared_ptr<std::vector<Value>> items_;
};

// Handle to a shared map of simple keys to values, in insertion order.
class Map {
 public:
  Map();
  std::size_t size() const;
  bool has(const Value& key) const;
  std::size_t position(const Value& key) const;  // 1-based, 0 when absent
  const Value* find(const Value& key) const;
  void set(const Value& key, Value v);
  bool remove(const Value& key);
  const std::pair<Value, Value>& pairAt(std::size_t pos) const;  // 1-based
  const std::vector<std::pair<Value, Value>>& pairs() const;
  bool sameAs(const Map& other) const;

 private:
  std::shared_ptr<std::vector<std::pair<Value, Value>>> pairs_;
};

// A callable built at run time (a code block). `source` is its text form.
struct Closure {
  std::shared_ptr<std::function<Value(const std::vector<Value>&)>> fn;
  std::string source;
  Value call(const std::vector<Value>& args) const;
  Value call() const;  // no default argument: clang cannot take one of an incomplete type
};

// Base of every object a Value can hold.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string className() const = 0;
};

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int n) : v_(Number{static_cast<double>(n), 0}) {}
  Value(long n) : v_(Number{static_cast<double>(n), 0}) {}
  Value(long long n) : v_(Number{static_cast<double>(n), 0}) {}
  Value(unsigned n) : v_(Number{static_cast<double>(n), 0}) {}
  Value(unsigned long n) : v_(Number{static_cast<double>(n), 0}) {}
  Value(unsigned long long n) : v_(Number{static_cast<double>(n), 0}) {}  // size_t on 64-bit Windows
  // A computed number: no decimals when whole, the default decimals otherwise.
  Value(double d);
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Date d) : v_(d) {}
  Value(Timestamp t) : v_(t) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Map m) : v_(std::move(m)) {}
  Value(Closure c) : v_(std::move(c)) {}
  Value(std::shared_ptr<Object> o) : v_(std::move(o)) {}

  // A number shown with `decimals` decimals by default.
  static Value number(double d, int decimals);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNil() const { return kind() == Kind::Empty; }
  bool isLogical() const { return kind() == Kind::Logical; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isDate() const { return kind() == Kind::Date; }
  bool isTimestamp() const { return kind() == Kind::Timestamp; }
  bool isText() const { return kind() == Kind::Text; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isMap() const { return kind() == Kind::Map; }
  bool isClosure() const { return kind() == Kind::Closure; }
  bool isObject() const { return kind() == Kind::Object; }

  // Typed reads; each throws kit::Error (argument error) on another kind.
  bool asLogical() const;
  double asNumber() const;
  int decimals() const;  // of a number
  const std::string& asText() const;
  Date asDate() const;
  Timestamp asTimestamp() const;
  Array& asArray();
  const Array& asArray() const;
  Map& asMap();
  const Map& asMap() const;
  const Closure& asClosure() const;
  const std::shared_ptr<Object>& asObject() const;

  // Typed reads with a fallback for another kind.
  bool logicalOr(bool fallback) const { return isLogical() ? asLogical() : fallback; }
  double numberOr(double fallback) const { return isNumber() ? asNumber() : fallback; }
  std::string textOr(std::string fallback) const { return isText() ? asText() : fallback; }

  // The library's notion of empty: NIL, blanks-only text, zero, false, the
  // empty date and an array without elements.
  bool isEmpty() const;

  static const char* kindName(Kind k);
  // The one-letter type of VALTYPE(): U L N D T C A H B O.
  char typeLetter() const;

 private:
  struct Number {
    double value;
    int decimals;
  };
  std::variant<std::monostate, bool, Number, Date, Timestamp, std::string, Array, Map, Closure,
               std::shared_ptr<Object>>
      v_;
  friend bool sameValue(const Value&, const Value&);
};

inline Value Closure::call() const { return call(std::vector<Value>{}); }

// Count of decimals a computed non-whole number carries (SET DECIMALS).
inline constexpr int kDefaultDecimals = 2;

// Blanks are space, tab, CR and LF.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Removes trailing spaces (space only) and leading blanks (all four).
std::string trimmed(std::string_view s);
// Removes trailing spaces only.
std::string rtrimmed(std::string_view s);
std::string upper(std::string_view s);  // ASCII upper case
bool equalsNoCase(std::string_view a, std::string_view b);

// Exact equality: texts by length and bytes, numbers/dates/logicals by value,
// arrays/maps/objects by identity; NIL equals only NIL and never fails.
// Kinds that cannot be compared raise kit::Error.
bool exactEquals(const Value& a, const Value& b);
// Ordering for the kinds that compare (numbers, texts, dates, timestamps,
// logicals); raises kit::Error for others or mixed kinds. <0, 0, >0.
int compareValues(const Value& a, const Value& b);
// List-search equality: scalars by value; a text element matches when it
// begins with the searched text; other kinds never match and never fail.
bool listMatches(const Value& element, const Value& searched);

// The last `width` digits of a non-negative number, zero-filled on the left:
// one run of a date or time format ("yy" of 2026 is "26", "fff" of 5 "005").
std::string formatDigits(int value, std::size_t width);

// The application's current date format ('dd/mm/yyyy' style).
const std::string& dateFormat();
void setDateFormat(std::string fmt);
std::string formatDate(Date d, std::string_view fmt);
std::string formatDate(Date d);  // in the current format
Date parseDate(std::string_view text, std::string_view fmt);  // empty when invalid
Date parseDate(std::string_view text);

// A time of day, given in milliseconds since midnight, through a format of
// runs of h, m, s and f (hours, minutes, seconds, milliseconds; either case),
// each as many digits as the run is long; other characters are copied. The
// hours run 00 to 23: a count of a day or more, or below zero (a damaged
// timestamp field), shows the time of day it falls on.
std::string formatTime(std::int64_t millis, std::string_view fmt = "hh:mm:ss");
// The same count of milliseconds as a time of day, 0 to 86 399 999.
int millisOfDay(std::int64_t millis);

// The display text of a value (TOSTRING).
std::string TOSTRING(const Value& v);
// True when every character is '+', '-', '.' or a digit (true for "").
bool ISSTRINGNUMERIC(std::string_view text);
// The leading decimal number of a text (sign, digits, point, digits); 0 when
// none. Its decimals are the digits written after the point.
Value VAL(std::string_view text);

}  // namespace kit
