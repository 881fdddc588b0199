// The one expression parser: how its grammars group what they read, and that
// the index-key grammar reads anything another program may have written
// without raising and without running deep.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/ExprParser.h"

using kit::ExprKind;
using kit::ExprMode;
using kit::ExprNode;
using kit::ExprOp;

namespace {

const char* opText(ExprOp op) {
  switch (op) {
    case ExprOp::Neg: return "-";
    case ExprOp::Plus: return "+";
    case ExprOp::Not: return "!";
    case ExprOp::And: return ".AND.";
    case ExprOp::Or: return ".OR.";
    case ExprOp::Add: return "+";
    case ExprOp::Sub: return "-";
    case ExprOp::Mul: return "*";
    case ExprOp::Div: return "/";
    case ExprOp::Mod: return "%";
    case ExprOp::Pow: return "^";
    case ExprOp::Equal: return "=";
    case ExprOp::ExactEqual: return "==";
    case ExprOp::NotEqual: return "<>";
    case ExprOp::Less: return "<";
    case ExprOp::LessEq: return "<=";
    case ExprOp::Greater: return ">";
    case ExprOp::GreaterEq: return ">=";
    case ExprOp::Contains: return "$";
    case ExprOp::None: break;
  }
  return "?";
}

std::string list(const std::vector<ExprNode>& kids, std::size_t from = 0);

// The tree written back with every operator in parentheses: grp(...) for
// parentheses of the text, ~ after a node read past a fault, _ for a missing
// operand, ?x for a skipped token, nil for the NIL literal, n@up.slot for a
// closure's parameter.
std::string show(const ExprNode& n) {
  std::string s;
  switch (n.kind) {
    case ExprKind::Literal:
      s = n.value.isNil()       ? "nil"
          : n.value.isText()    ? "'" + n.value.asText() + "'"
          : n.value.isLogical() ? (n.value.asLogical() ? ".T." : ".F.")
                                : kit::TOSTRING(n.value);
      break;
    case ExprKind::Name: s = n.name; break;
    case ExprKind::AliasField: s = n.alias + "->" + n.name; break;
    case ExprKind::AppValue: s = "AppData:" + n.name; break;
    case ExprKind::Param: s = n.name + "@" + std::to_string(n.up) + "." + std::to_string(n.slot); break;
    case ExprKind::Call:
    case ExprKind::Iif: s = n.name + "(" + list(n.kids) + ")"; break;
    case ExprKind::Unary: s = std::string("(") + opText(n.op) + show(n.kids[0]) + ")"; break;
    case ExprKind::Binary: s = "(" + show(n.kids[0]) + " " + opText(n.op) + " " + show(n.kids[1]) + ")"; break;
    case ExprKind::Array: s = "{" + list(n.kids) + "}"; break;
    case ExprKind::Map:
      s = "{";
      for (std::size_t i = 0; i + 1 < n.kids.size(); i += 2)
        s += (i ? ", " : "") + show(n.kids[i]) + " => " + show(n.kids[i + 1]);
      s += "}";
      break;
    case ExprKind::Closure: {
      s = "{|";
      for (std::size_t i = 0; i < n.params.size(); ++i) s += (i ? "," : "") + n.params[i];
      s += "| " + list(n.kids) + "}";
      break;
    }
    case ExprKind::Index: s = show(n.kids[0]) + "[" + show(n.kids[1]) + "]"; break;
    case ExprKind::Date: s = "{" + n.source + "}"; break;
    case ExprKind::Unreadable: s = "?" + n.name; break;
    case ExprKind::Missing: s = "_"; break;
  }
  if (n.grouped) s = "grp(" + s + ")";
  if (n.lenient) s += "~";
  return s;
}

std::string list(const std::vector<ExprNode>& kids, std::size_t from) {
  std::string s;
  for (std::size_t i = from; i < kids.size(); ++i) s += (i > from ? ", " : "") + show(kids[i]);
  return s;
}

}  // namespace

TEST(ExprParser, GroupsAsEachGrammarReads) {
  const struct {
    ExprMode mode;
    const char* text;
    const char* tree;
    bool whole;
  } cases[] = {
      // Full grammar: precedence, left grouping, closures and lists.
      {ExprMode::Full, "1 + 2 * 3 ^ 2", "(1 + (2 * (3 ^ 2)))", true},
      {ExprMode::Full, "2 ^ 3 ** 2", "((2 ^ 3) ^ 2)", true},
      {ExprMode::Full, "-2 ^ 2", "((-2) ^ 2)", true},
      {ExprMode::Full, "10 - 4 - 3", "((10 - 4) - 3)", true},
      {ExprMode::Full, ".NOT. a = b .AND. c .OR. d", "(((!(A = B)) .AND. C) .OR. D)", true},
      {ExprMode::Full, "a = b = c", "((A = B) = C)", true},
      {ExprMode::Full, "'b' $ x + 'c'", "('b' $ (X + 'c'))", true},
      {ExprMode::Full, "(1 + 2) * 3", "(grp((1 + 2)) * 3)", true},
      {ExprMode::Full, "{|x| {|y| x + y + z}}", "{|X| {|Y| ((X@1.0 + Y@0.0) + Z)}}", true},
      {ExprMode::Full, "{1, , 'a'}[2]", "{1, nil, 'a'}[2]", true},
      {ExprMode::Full, "{'k' => 1}['k']", "{'k' => 1}['k']", true},
      {ExprMode::Full, "IIF(a, 1, F(2,))", "IIF(A, 1, F(2, nil))", true},
      {ExprMode::Full, "AppData:Dir + NIL", "(AppData:DIR + nil)", true},
      {ExprMode::Literals, "-(1.50 + +2)", "(-grp((1.50 + (+2))))", true},
      // Index-key grammar: what other programs write, read without raising.
      {ExprMode::IndexKey, "UPPER(codigo) + DTOS(alta)", "(UPPER(CODIGO) + DTOS(ALTA))", true},
      {ExprMode::IndexKey, "art->codigo + a.nombre", "(ART->CODIGO + A->NOMBRE)", true},
      {ExprMode::IndexKey, "NIL", "NIL", true},
      {ExprMode::IndexKey, "a = b = c", "(A = B)", false},
      {ExprMode::IndexKey, "UPPER(codigo", "UPPER(CODIGO)~", true},
      {ExprMode::IndexKey, "IIF(a, b,)", "IIF(A, B, _)", true},
      {ExprMode::IndexKey, "{^2020-01-01} + 1", "({^2020-01-01} + 1)", true},
      {ExprMode::IndexKey, "codigo + )", "(CODIGO + ?)~)", true},
      {ExprMode::IndexKey, "x-> + 1", "(X~ + 1)", true},
      {ExprMode::IndexKey, "(codigo", "grp(CODIGO)~", true},
      {ExprMode::IndexKey, "activo .and. ", "(ACTIVO .AND. _)", true},
      {ExprMode::IndexKey, "LEN('no end", "LEN('no end')~", true},
      {ExprMode::IndexKey, "x[1]", "X", false},
      {ExprMode::IndexKey, "{|x| x}", "{|x| x}", true},
      {ExprMode::IndexKey, "NOT DELETED()", "NOT", false},
      {ExprMode::IndexKey, "", "_", true},
      // FOR conditions: the word NOT at the start negates.
      {ExprMode::Condition, "NOT DELETED()", "(!DELETED())", true},
      {ExprMode::Condition, "activo .AND. NOT x", "(ACTIVO .AND. NOT)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const kit::ExprParse p = kit::parseExpression(c.text, c.mode);
    EXPECT_EQ(show(p.root), c.tree);
    EXPECT_EQ(p.whole, c.whole);
  }
  EXPECT_EQ(show(kit::parseClosure("{|a, b| a, b}")), "{|A,B| A@0.0, B@0.1}");
}

TEST(ExprParser, FullGrammarRefusesWhatItDoesNotRead) {
  const struct {
    ExprMode mode;
    const char* text;
  } cases[] = {
      {ExprMode::Full, "a->b"},        {ExprMode::Full, "a.b"},       {ExprMode::Full, "(1"},
      {ExprMode::Full, "IIF(a, b)"},   {ExprMode::Full, "1 2"},       {ExprMode::Full, "[x]"},
      {ExprMode::Literals, "a"},       {ExprMode::Literals, "F(1)"},  {ExprMode::Literals, "{|| 1}"},
      {ExprMode::Literals, "AppData:X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      kit::parseExpression(c.text, c.mode);
      ADD_FAILURE() << "parsed";
    } catch (const kit::Error& e) {
      EXPECT_EQ(e.GENCODE, kit::EG_SYNTAX);
    }
  }
}

// Foreign key texts (a damaged index gives any bytes) never raise, and deep
// nesting ends the expression instead of the stack.
TEST(ExprParser, IndexKeyGrammarNeverRaisesAndStaysShallow) {
  std::string longSum = "A";
  for (int i = 0; i < 50000; ++i) longSum += "+A";
  const std::string deep[] = {
      std::string(5000, '(') + "A" + std::string(5000, ')'),
      longSum,
      std::string(5000, '-') + "1",
      std::string(5000, '!') + "A",
      "UPPER(" + std::string(3000, '{') + "A",
  };
  for (const std::string& text : deep) {
    SCOPED_TRACE(text.substr(0, 20));
    for (ExprMode mode : {ExprMode::IndexKey, ExprMode::Condition}) {
      const kit::ExprParse p = kit::parseExpression(text, mode);
      if (text.starts_with("UPPER")) {
        EXPECT_TRUE(p.whole);  // a date constant takes everything up to its brace
      } else {
        EXPECT_FALSE(p.whole);
        EXPECT_EQ(p.root.kind, ExprKind::Unreadable);
      }
    }
  }
  // Nesting as deep as real keys go is read whole.
  const kit::ExprParse nested =
      kit::parseExpression(std::string(40, '(') + "UPPER(A)" + std::string(40, ')'), ExprMode::IndexKey);
  EXPECT_TRUE(nested.whole);
  EXPECT_EQ(nested.root.kind, ExprKind::Call);

  std::mt19937 rng(15);
  const char letters[] = "ABCxyz019_.,;:()[]{}<>=!#$%^*+-/|'\"@?&~\\ \t\r\n\v\f\x7f\x80\xa4\xff";
  std::string alphabet(letters, sizeof letters);  // the closing NUL too
  const char* words[] = {".AND.", ".OR.", ".NOT.", ".T.", "->", "UPPER(", "IIF(", "{|", "=>", "**", ":="};
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    const int length = static_cast<int>(rng() % 40);
    for (int i = 0; i < length; ++i) {
      if (rng() % 6 == 0)
        text += words[rng() % std::size(words)];
      else
        text += alphabet[rng() % alphabet.size()];
    }
    SCOPED_TRACE(text);
    EXPECT_NO_THROW(kit::parseExpression(text, ExprMode::IndexKey));
    EXPECT_NO_THROW(kit::parseExpression(text, ExprMode::Condition));
    try {
      kit::parseExpression(text, ExprMode::Full);
    } catch (const kit::Error& e) {
      EXPECT_EQ(e.GENCODE, kit::EG_SYNTAX);
    }
  }
}
