#include "tools/dbfwriter/KeyExpression.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/Error.h"
#include "platform/core/ExprLexer.h"
#include "platform/table/FieldCodec.h"
#include "platform/table/IndexKey.h"

namespace dbfw {

namespace {

void encodeNumericKey(double value, unsigned char out[8]) { kit::table::encodeSortableDouble(value, out); }

void encodeDateKey(kit::Date date, unsigned char out[8]) {
  kit::table::encodeSortableDouble(static_cast<double>(date.julian), out);
}

// The value of a numeric field's text (blank or unreadable: 0).
double numericFieldValue(const char* text, std::uint32_t length) {
  const double v = kit::table::parseStoredNumber(text, length);
  return std::isfinite(v) ? v : 0.0;
}

}  // namespace

namespace {

// The expression's tokens (the one expression lexer, ExprLexer.h) as the
// texts the parser below compares: names upper-cased, punctuation, ".NOT."
// and "!"; "" at the end. Whatever is no name or known punctuation reaches
// the parser, which refuses it with its own message.
class TokenStream {
 public:
  explicit TokenStream(std::string_view text) : tokens_(kit::lexExpression(text, kit::ExprLexMode::Tolerant)) {}
  std::string next() {
    std::string t = peek();
    if (at_ + 1 < tokens_.size()) ++at_;
    return t;
  }
  std::string peek() const {
    const kit::ExprToken& t = tokens_[at_];
    switch (t.type) {
      case kit::ExprTok::End: return {};
      case kit::ExprTok::Text: return '"' + t.text + '"';
      default: return t.text;
    }
  }

 private:
  std::vector<kit::ExprToken> tokens_;
  std::size_t at_ = 0;
};

struct Term {
  FieldType type;
  int offset;
  int length;
  bool upper;
};

class Parser {
 public:
  Parser(std::string_view text, const std::vector<FieldLayout>& fields) : lex_(text), text_(text), fields_(fields) {}

  std::vector<Term> expression() {
    std::vector<Term> terms = term();
    while (lex_.peek() == "+") {
      lex_.next();
      std::vector<Term> more = term();
      terms.insert(terms.end(), more.begin(), more.end());
    }
    return terms;
  }
  void end() {
    if (!lex_.next().empty()) bad("unexpected text");
  }
  [[noreturn]] void bad(const std::string& why) {
    fail("key expression not supported (" + why + ")", std::string(text_), kit::EG_SYNTAX);
  }

 private:
  std::vector<Term> term() {
    const std::string name = lex_.next();
    if (name.empty() || name == "(" || name == ")" || name == "+" || name == "!") bad("a field name is missing");
    if (lex_.peek() == "(") {
      lex_.next();
      std::vector<Term> inner = expression();
      if (lex_.next() != ")") bad("')' is missing");
      if (name == "UPPER") {
        for (Term& t : inner) {
          if (t.type != FieldType::Character) bad("UPPER() takes character values");
          t.upper = true;
        }
        return inner;
      }
      if (name == "DTOS") {
        if (inner.size() != 1 || inner[0].type != FieldType::Date) bad("DTOS() takes a date field");
        inner[0].type = FieldType::Character;  // the field's own YYYYMMDD bytes
        return inner;
      }
      bad("function " + name + "() is not known");
    }
    const int i = findField(fields_, name);
    if (i < 0) bad("no field " + name);
    const FieldLayout& f = fields_[static_cast<std::size_t>(i)];
    FieldType t = static_cast<FieldType>(f.type);
    if (t == FieldType::Logical) t = FieldType::Character;  // keys "T" / "F"
    if (t != FieldType::Character && t != FieldType::Numeric && t != FieldType::Date)
      bad("field " + name + " cannot be a key");
    return {Term{t, static_cast<int>(f.offset), static_cast<int>(f.length), false}};
  }

  TokenStream lex_;
  std::string_view text_;
  const std::vector<FieldLayout>& fields_;
};

}  // namespace

KeyExpression KeyExpression::compile(std::string_view text, const std::vector<FieldLayout>& fields) {
  Parser p(text, fields);
  const std::vector<Term> terms = p.expression();
  p.end();
  KeyExpression k;
  if (terms.size() == 1 && terms[0].type != FieldType::Character) {
    k.type_ = terms[0].type == FieldType::Numeric ? KeyType::Numeric : KeyType::Date;
    k.length_ = 8;
    k.sourceOffset_ = terms[0].offset;
    k.sourceLength_ = terms[0].length;
    return k;
  }
  for (const Term& t : terms) {
    if (t.type != FieldType::Character) p.bad("only character values can be joined with '+'");
    k.parts_.push_back(Part{t.offset, t.length, t.upper});
    k.length_ += t.length;
  }
  if (k.length_ > 240) p.bad("key longer than 240 bytes");
  return k;
}

void KeyExpression::build(const char* record, unsigned char* out) const {
  switch (type_) {
    case KeyType::Numeric:
      encodeNumericKey(numericFieldValue(record + sourceOffset_, static_cast<std::uint32_t>(sourceLength_)), out);
      return;
    case KeyType::Date: {
      const std::string_view text(record + sourceOffset_, 8);
      encodeDateKey(kit::Date::fromDtos(text), out);
      return;
    }
    case KeyType::Character:
      for (const Part& p : parts_) {
        std::memcpy(out, record + p.offset, static_cast<std::size_t>(p.length));
        if (p.upper)
          for (int i = 0; i < p.length; ++i)
            if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<unsigned char>(out[i] - 'a' + 'A');
        out += p.length;
      }
      return;
  }
}

ForCondition ForCondition::compile(std::string_view text, const std::vector<FieldLayout>& fields) {
  ForCondition c;
  TokenStream lex(text);
  std::string t = lex.next();
  if (t.empty()) return c;
  auto bad = [&](const std::string& why) {
    fail("FOR condition not supported (" + why + ")", std::string(text), kit::EG_SYNTAX);
  };
  if (t == "!" || t == ".NOT." || t == "NOT") {
    c.negate_ = true;
    t = lex.next();
  }
  if (t == "DELETED") {
    if (lex.next() != "(" || lex.next() != ")") bad("DELETED() expected");
    c.test_ = Test::Deleted;
  } else {
    const int i = findField(fields, t);
    if (i < 0 || fields[static_cast<std::size_t>(i)].type != 'L')
      bad("DELETED() or a logical field expected");
    c.test_ = Test::Field;
    c.offset_ = static_cast<int>(fields[static_cast<std::size_t>(i)].offset);
  }
  if (!lex.next().empty()) bad("unexpected text");
  return c;
}

bool ForCondition::matches(const char* record) const {
  bool r = true;
  switch (test_) {
    case Test::All: return true;
    case Test::Deleted: r = record[0] == '*'; break;
    case Test::Field: {
      const char c = record[offset_];
      r = c == 'T' || c == 't' || c == 'Y' || c == 'y';
      break;
    }
  }
  return negate_ ? !r : r;
}

}  // namespace dbfw
