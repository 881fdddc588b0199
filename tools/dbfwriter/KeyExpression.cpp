#include "tools/dbfwriter/KeyExpression.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/Error.h"
#include "platform/core/ExprParser.h"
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

struct Term {
  FieldType type;
  int offset;
  int length;
  bool upper;
};

// The terms of a key expression's tree (the index-key grammar), left to
// right, so that the first fault in the text is the one reported.
class Compiler {
 public:
  Compiler(std::string_view text, const std::vector<FieldLayout>& fields) : text_(text), fields_(fields) {}

  std::vector<Term> whole() {
    const kit::ExprParse parsed = kit::parseExpression(text_, kit::ExprMode::IndexKey);
    std::vector<Term> terms = expression(parsed.root);
    if (!parsed.whole) bad("unexpected text");
    return terms;
  }
  [[noreturn]] void bad(const std::string& why) const {
    fail("key expression not supported (" + why + ")", std::string(text_), kit::EG_SYNTAX);
  }

 private:
  // Fields, UPPER() and DTOS() joined by '+'. `after`: what is wrong when
  // text the grammar does not take follows a term (at the top "unexpected
  // text", in a call "')' is missing").
  std::vector<Term> expression(const kit::ExprNode& n, const char* after = "unexpected text") const {
    if (n.grouped) bad("a field name is missing");
    switch (n.kind) {
      case kit::ExprKind::Binary: {
        std::vector<Term> terms = expression(n.kids[0], after);
        if (n.op != kit::ExprOp::Add) bad(after);
        std::vector<Term> more = expression(n.kids[1], after);
        terms.insert(terms.end(), more.begin(), more.end());
        return terms;
      }
      case kit::ExprKind::Call:
      case kit::ExprKind::Iif: return call(n);
      case kit::ExprKind::Name: return field(n.name, n.lenient ? after : nullptr);
      case kit::ExprKind::AliasField: return field(n.alias, after);
      default: bad("a field name is missing");
    }
  }

  std::vector<Term> call(const kit::ExprNode& n) const {
    static constexpr const char* kUnclosed = "')' is missing";
    if (n.kids.empty()) bad("a field name is missing");
    std::vector<Term> inner = expression(n.kids[0], kUnclosed);
    if (n.kids.size() > 1 || n.lenient) bad(kUnclosed);
    if (n.kind == kit::ExprKind::Call && n.name == "UPPER") {
      for (Term& t : inner) {
        if (t.type != FieldType::Character) bad("UPPER() takes character values");
        t.upper = true;
      }
      return inner;
    }
    if (n.kind == kit::ExprKind::Call && n.name == "DTOS") {
      if (inner.size() != 1 || inner[0].type != FieldType::Date) bad("DTOS() takes a date field");
      inner[0].type = FieldType::Character;  // the field's own YYYYMMDD bytes
      return inner;
    }
    bad("function " + n.name + "() is not known");
  }

  // A field as a key term; `after`, when text the grammar does not take
  // follows its name (an alias's arrow): what is wrong.
  std::vector<Term> field(const std::string& name, const char* after) const {
    const int i = findField(fields_, name);
    if (i < 0) bad("no field " + name);
    const FieldLayout& f = fields_[static_cast<std::size_t>(i)];
    FieldType t = static_cast<FieldType>(f.type);
    if (t == FieldType::Logical) t = FieldType::Character;  // keys "T" / "F"
    if (t != FieldType::Character && t != FieldType::Numeric && t != FieldType::Date)
      bad("field " + name + " cannot be a key");
    if (after) bad(after);
    return {Term{t, static_cast<int>(f.offset), static_cast<int>(f.length), false}};
  }

  std::string_view text_;
  const std::vector<FieldLayout>& fields_;
};

}  // namespace

KeyExpression KeyExpression::compile(std::string_view text, const std::vector<FieldLayout>& fields) {
  Compiler c(text, fields);
  const std::vector<Term> terms = c.whole();
  KeyExpression k;
  if (terms.size() == 1 && terms[0].type != FieldType::Character) {
    k.type_ = terms[0].type == FieldType::Numeric ? KeyType::Numeric : KeyType::Date;
    k.length_ = 8;
    k.sourceOffset_ = terms[0].offset;
    k.sourceLength_ = terms[0].length;
    return k;
  }
  for (const Term& t : terms) {
    if (t.type != FieldType::Character) c.bad("only character values can be joined with '+'");
    k.parts_.push_back(Part{t.offset, t.length, t.upper});
    k.length_ += t.length;
  }
  if (k.length_ > 240) c.bad("key longer than 240 bytes");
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
  const kit::ExprParse parsed = kit::parseExpression(text, kit::ExprMode::Condition);
  if (parsed.root.kind == kit::ExprKind::Missing && !parsed.root.grouped) return c;  // no text: every record
  auto bad = [&](const std::string& why) {
    fail("FOR condition not supported (" + why + ")", std::string(text), kit::EG_SYNTAX);
  };
  // The test is the leftmost operand; an operator after it is text the
  // condition does not take.
  bool more = !parsed.whole;
  const kit::ExprNode* n = &parsed.root;
  auto leftmost = [&] {
    while (n->kind == kit::ExprKind::Binary && !n->grouped) {
      n = &n->kids[0];
      more = true;
    }
  };
  leftmost();
  if (n->kind == kit::ExprKind::Unary && n->op == kit::ExprOp::Not && !n->grouped) {
    c.negate_ = true;
    n = &n->kids[0];
    leftmost();
  }
  const bool named = n->kind == kit::ExprKind::Name || n->kind == kit::ExprKind::Call ||
                     n->kind == kit::ExprKind::Iif || n->kind == kit::ExprKind::AliasField;
  const std::string& name = n->kind == kit::ExprKind::AliasField ? n->alias : n->name;
  if (n->grouped || !named) bad("DELETED() or a logical field expected");
  if (name == "DELETED") {
    if (n->kind != kit::ExprKind::Call || !n->kids.empty() || n->lenient) bad("DELETED() expected");
    c.test_ = Test::Deleted;
  } else {
    const int i = findField(fields, name);
    if (i < 0 || fields[static_cast<std::size_t>(i)].type != 'L') bad("DELETED() or a logical field expected");
    c.test_ = Test::Field;
    c.offset_ = static_cast<int>(fields[static_cast<std::size_t>(i)].offset);
    if (n->kind != kit::ExprKind::Name || n->lenient) more = true;
  }
  if (more) bad("unexpected text");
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
