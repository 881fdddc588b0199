// The one parser of xBase expressions, over the one lexer (ExprLexer.h). Its
// users: the run-time evaluator (Eval.cpp, full grammar and literals only),
// the index engine's key types and key check (platform/table IndexKey.cpp)
// and the table writer's key and FOR expressions (tools/dbfwriter
// KeyExpression.cpp), both in the index-key grammar.
//
// Precedence, loosest first: .OR.; .AND.; .NOT. (and !); comparisons
// = == != <> # < <= > >= $; + -; * / %; ^ **; unary - +; x[i] (full grammar
// only). Binary operators group to the left.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace kit {

enum class ExprMode {
  // The evaluator's expressions: numbers, texts, .T. .F. NIL, names,
  // AppData:Name, calls, IIF(c, a, b), arrays, maps, closures and x[i].
  // Strict lexing; the first fault raises kit::Error (EG_SYNTAX).
  Full,
  // Full without names, AppData values, calls or closures (NIL stays).
  Literals,
  // Index expressions as other programs wrote them: names, alias->field and
  // alias.field, calls, literals, {date} constants and operators; no
  // arrays, maps, closures or indexing, NIL is a name like any other, and a
  // comparison is not chained. Tolerant lexing; never raises: a fault is
  // read past (the node is marked `lenient`) or ends the expression (the
  // parse is not `whole`).
  IndexKey,
  // IndexKey where the word NOT at the start negates too, as FOR conditions
  // write it (elsewhere NOT is a name: a field may be so called).
  Condition,
};

enum class ExprKind {
  Literal,     // `value`: number (its written decimals kept), text, logical, NIL
  Name,        // `name`: a field or variable
  AliasField,  // `alias`->`name` (index-key grammar)
  AppValue,    // AppData:`name` (full grammar)
  Param,       // `name`, a parameter of an enclosing closure: `up` levels out, at `slot`
  Call,        // `name`(kids...)
  Iif,         // IIF or IF (`name` as written)(kids...); three arguments in the full grammar
  Unary,       // `op` kids[0]
  Binary,      // kids[0] `op` kids[1]
  Array,       // {kids...}
  Map,         // {kids[0] => kids[1], ...}
  Closure,     // {|`params`| kids...}, `source` its text
  Index,       // kids[0][kids[1]]
  Date,        // {...}, a date constant of another program (index-key grammar); `source` between the braces
  Unreadable,  // a token no operand starts with, skipped (index-key grammar); `name` its text
  Missing,     // an operand the text does not have: it ended, or an empty last argument (index-key grammar)
};

enum class ExprOp {
  None,
  Neg, Plus, Not,  // unary
  And, Or, Add, Sub, Mul, Div, Mod, Pow,
  Equal, ExactEqual, NotEqual, Less, LessEq, Greater, GreaterEq, Contains,
};

struct ExprNode {
  ExprKind kind = ExprKind::Missing;
  ExprOp op = ExprOp::None;
  Value value;
  std::string name;   // upper-cased as the lexer gives names
  std::string alias;
  std::string source;
  std::vector<std::string> params;
  int up = 0;
  std::size_t slot = 0;
  bool grouped = false;  // written in (parentheses)
  bool lenient = false;  // index-key grammar: read past a fault here (a missing ')' or '}', an alias without its field)
  int height = 1;        // the nesting the parser bounds (unary + and parentheses not counted)
  std::vector<ExprNode> kids;
};

struct ExprParse {
  ExprNode root;
  // The expression took the whole text. Always so in the full grammar; in
  // the index-key grammar false when text follows it or it nests too deep
  // (then the root is Unreadable).
  bool whole = true;
};

// Parses an expression in the given grammar (see ExprMode).
ExprParse parseExpression(std::string_view text, ExprMode mode = ExprMode::Full);

// A closure text "{|params| expr, ...}" and nothing else, in the full
// grammar; raises kit::Error (EG_SYNTAX).
ExprNode parseClosure(std::string_view text);

}  // namespace kit
