#include "platform/core/Eval.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/core/AppData.h"
#include "platform/core/Error.h"
#include "platform/core/ExprLexer.h"

namespace kit {

// ---------------------------------------------------------------- registry

namespace {

Value builtinArg(const std::vector<Value>& args, std::size_t i) {
  return i < args.size() ? args[i] : Value();
}

[[noreturn]] void argumentError(const char* operation, const std::vector<Value>& args = {}) {
  Error e("Argument error", operation, EG_ARG);
  e.ARGS = Array(args);
  raise(std::move(e));
}

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, Routine> routines;  // upper-cased name

  Registry() {
    // The kit's own functions that expressions commonly use.
    auto textArg = [](const char* name, const std::vector<Value>& a) -> const std::string& {
      if (a.empty() || !a[0].isText()) argumentError(name, a);
      return a[0].asText();
    };
    routines["LEN"] = [](const std::vector<Value>& a) -> Value {
      const Value v = builtinArg(a, 0);
      if (v.isText()) return v.asText().size();
      if (v.isArray()) return v.asArray().size();
      if (v.isMap()) return v.asMap().size();
      argumentError("LEN", a);
    };
    routines["UPPER"] = [textArg](const std::vector<Value>& a) -> Value {
      return upper(textArg("UPPER", a));
    };
    routines["LOWER"] = [textArg](const std::vector<Value>& a) -> Value {
      std::string s = textArg("LOWER", a);
      for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      return s;
    };
    routines["ALLTRIM"] = [textArg](const std::vector<Value>& a) -> Value {
      return trimmed(textArg("ALLTRIM", a));
    };
    routines["EMPTY"] = [](const std::vector<Value>& a) -> Value {
      return builtinArg(a, 0).isEmpty();
    };
    routines["VAL"] = [textArg](const std::vector<Value>& a) -> Value {
      return VAL(textArg("VAL", a));
    };
    routines["TOSTRING"] = [](const std::vector<Value>& a) -> Value {
      return TOSTRING(builtinArg(a, 0));
    };
    routines["ISSTRINGNUMERIC"] = [textArg](const std::vector<Value>& a) -> Value {
      return ISSTRINGNUMERIC(textArg("ISSTRINGNUMERIC", a));
    };
    routines["VALTYPE"] = [](const std::vector<Value>& a) -> Value {
      return std::string(1, builtinArg(a, 0).typeLetter());
    };
    routines["INT"] = [](const std::vector<Value>& a) -> Value {
      const Value v = builtinArg(a, 0);
      if (!v.isNumber()) argumentError("INT", a);
      return Value::number(std::trunc(v.asNumber()), 0);
    };
    routines["ABS"] = [](const std::vector<Value>& a) -> Value {
      const Value v = builtinArg(a, 0);
      if (!v.isNumber()) argumentError("ABS", a);
      return Value::number(std::fabs(v.asNumber()), v.decimals());
    };
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void registerRoutine(std::string_view name, Routine fn) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.routines[upper(name)] = std::move(fn);
}

bool isRoutineRegistered(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.routines.count(upper(name)) != 0;
}

Value callRoutine(std::string_view name, const std::vector<Value>& args) {
  Routine fn;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.routines.find(upper(name));
    if (it != r.routines.end()) fn = it->second;
  }
  if (!fn) raise(Error("Undefined function", upper(name), EG_NOFUNC));
  return fn(args);
}

// ---------------------------------------------------------------- tokens (ExprLexer.h)

namespace {

// Deeper expressions than this are refused rather than risk the stack.
constexpr int kMaxDepth = 200;

using Tok = ExprTok;
using Token = ExprToken;

// ---------------------------------------------------------------- tree

enum class Op {
  Literal, Param, UnknownVar, Named, ArrayLit, MapLit, Block, Index, Call, Iif,
  Neg, Not, And, Or, Add, Sub, Mul, Div, Mod, Pow,
  Equal, ExactEqual, NotEqual, Less, LessEq, Greater, GreaterEq, Contains,
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Node : std::enable_shared_from_this<Node> {
  Op op = Op::Literal;
  Value literal;
  std::string name;      // named value, routine, unknown variable
  int up = 0;            // Param: closure levels to go out
  std::size_t slot = 0;  // Param: position among the closure's parameters
  std::size_t params = 0;  // Block: count of parameters
  std::string source;    // Block: its text
  std::vector<NodePtr> kids;
  int depth = 1;
};

struct Env {
  std::vector<Value> args;
  std::shared_ptr<const Env> outer;
};

std::shared_ptr<Node> make(Op op, std::vector<NodePtr> kids = {}) {
  auto n = std::make_shared<Node>();
  n->op = op;
  for (const NodePtr& k : kids) n->depth = std::max(n->depth, k->depth + 1);
  n->kids = std::move(kids);
  return n;
}

// ---------------------------------------------------------------- parser

class Parser {
 public:
  Parser(std::string_view src, bool literalsOnly = false)
      : src_(src), toks_(lexExpression(src)), literalsOnly_(literalsOnly) {}

  NodePtr wholeExpression() {
    NodePtr e = expression();
    if (peek().type != Tok::End) syntaxError("unexpected text after the expression");
    return e;
  }

  NodePtr wholeBlock() {
    if (!isPunct("{") || !isPunct("|", 1)) syntaxError("a closure must start with {|");
    NodePtr b = primary();
    if (peek().type != Tok::End) syntaxError("unexpected text after the closure");
    return b;
  }

 private:
  const Token& peek(std::size_t ahead = 0) const {
    return toks_[std::min(pos_ + ahead, toks_.size() - 1)];
  }
  bool isPunct(const char* p, std::size_t ahead = 0) const {
    return peek(ahead).type == Tok::Punct && peek(ahead).text == p;
  }
  bool accept(const char* p) {
    if (!isPunct(p)) return false;
    ++pos_;
    return true;
  }
  void expect(const char* p) {
    if (!accept(p)) syntaxError((std::string("'") + p + "' expected").c_str());
  }

  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      if (++p.depth_ > kMaxDepth) p.syntaxError("expression too deep");
    }
    ~DepthGuard() { --p.depth_; }
  };

  NodePtr checked(NodePtr n) {
    if (n->depth > kMaxDepth * 4) syntaxError("expression too long");
    return n;
  }

  NodePtr expression() {
    DepthGuard guard(*this);
    NodePtr left = conjunction();
    while (peek().type == Tok::Or) {
      ++pos_;
      left = checked(make(Op::Or, {left, conjunction()}));
    }
    return left;
  }

  NodePtr conjunction() {
    NodePtr left = negation();
    while (peek().type == Tok::And) {
      ++pos_;
      left = checked(make(Op::And, {left, negation()}));
    }
    return left;
  }

  NodePtr negation() {
    if (peek().type == Tok::Not) {
      DepthGuard guard(*this);
      ++pos_;
      return make(Op::Not, {negation()});
    }
    return relation();
  }

  NodePtr relation() {
    static constexpr struct {
      const char* text;
      Op op;
    } kOps[] = {{"==", Op::ExactEqual}, {"=", Op::Equal},    {"!=", Op::NotEqual},
                {"<>", Op::NotEqual},   {"#", Op::NotEqual}, {"<=", Op::LessEq},
                {">=", Op::GreaterEq},  {"<", Op::Less},     {">", Op::Greater},
                {"$", Op::Contains}};
    NodePtr left = additive();
    for (;;) {
      const auto* found = std::find_if(std::begin(kOps), std::end(kOps),
                                       [&](const auto& o) { return isPunct(o.text); });
      if (found == std::end(kOps)) return left;
      ++pos_;
      left = checked(make(found->op, {left, additive()}));
    }
  }

  NodePtr additive() {
    NodePtr left = multiplicative();
    for (;;) {
      if (accept("+"))
        left = checked(make(Op::Add, {left, multiplicative()}));
      else if (accept("-"))
        left = checked(make(Op::Sub, {left, multiplicative()}));
      else
        return left;
    }
  }

  NodePtr multiplicative() {
    NodePtr left = power();
    for (;;) {
      if (accept("*"))
        left = checked(make(Op::Mul, {left, power()}));
      else if (accept("/"))
        left = checked(make(Op::Div, {left, power()}));
      else if (accept("%"))
        left = checked(make(Op::Mod, {left, power()}));
      else
        return left;
    }
  }

  NodePtr power() {
    NodePtr left = unary();
    while (accept("^") || accept("**")) left = checked(make(Op::Pow, {left, unary()}));
    return left;
  }

  NodePtr unary() {
    if (isPunct("-") || isPunct("+")) {
      DepthGuard guard(*this);
      const bool minus = isPunct("-");
      ++pos_;
      NodePtr operand = unary();
      return minus ? make(Op::Neg, {operand}) : operand;
    }
    return postfix();
  }

  NodePtr postfix() {
    NodePtr n = primary();
    while (accept("[")) {
      do n = checked(make(Op::Index, {n, expression()}));
      while (accept(","));
      expect("]");
    }
    return n;
  }

  // The items of a list up to `close`; an empty position is NIL.
  std::vector<NodePtr> items(const char* close) {
    std::vector<NodePtr> out;
    if (accept(close)) return out;
    for (;;) {
      if (isPunct(",") || isPunct(close))
        out.push_back(literal(Value()));
      else
        out.push_back(expression());
      if (accept(close)) return out;
      expect(",");
    }
  }

  static NodePtr literal(Value v) {
    auto n = std::make_shared<Node>();
    n->op = Op::Literal;
    n->literal = std::move(v);
    return n;
  }

  NodePtr primary() {
    DepthGuard guard(*this);
    const Token& t = peek();
    switch (t.type) {
      case Tok::Number: ++pos_; return literal(t.number);
      case Tok::Text: ++pos_; return literal(t.text);
      case Tok::True: ++pos_; return literal(true);
      case Tok::False: ++pos_; return literal(false);
      case Tok::Ident: return identifier();
      case Tok::Punct:
        if (accept("(")) {
          NodePtr e = expression();
          expect(")");
          return e;
        }
        if (isPunct("{")) return brace();
        break;
      default: break;
    }
    syntaxError(t.type == Tok::End ? "unexpected end" : "unexpected token");
  }

  NodePtr identifier() {
    const std::string name = peek().text;
    ++pos_;
    if (name == "NIL") return literal(Value());
    if (literalsOnly_) syntaxError("only literals are allowed");
    if (name == "APPDATA" && accept(":")) {
      if (peek().type != Tok::Ident) syntaxError("name expected after AppData:");
      auto n = std::make_shared<Node>();
      n->op = Op::Named;
      n->name = peek().text;
      ++pos_;
      return n;
    }
    if (accept("(")) {
      std::vector<NodePtr> args = items(")");
      if (name == "IIF" || name == "IF") {
        if (args.size() != 3) syntaxError("IIF takes three arguments");
        return make(Op::Iif, std::move(args));
      }
      auto n = make(Op::Call, std::move(args));
      n->name = name;
      return n;
    }
    // A parameter of this closure or of one that encloses it.
    for (std::size_t level = scopes_.size(); level-- > 0;) {
      const auto& names = scopes_[level];
      const auto it = std::find(names.begin(), names.end(), name);
      if (it != names.end()) {
        auto n = std::make_shared<Node>();
        n->op = Op::Param;
        n->up = static_cast<int>(scopes_.size() - 1 - level);
        n->slot = static_cast<std::size_t>(it - names.begin());
        return n;
      }
    }
    auto n = std::make_shared<Node>();
    n->op = Op::UnknownVar;
    n->name = name;
    return n;
  }

  NodePtr brace() {
    const std::size_t start = peek().pos;
    expect("{");
    if (literalsOnly_ && isPunct("|")) syntaxError("only literals are allowed");
    if (accept("|")) {
      std::vector<std::string> names;
      if (!accept("|")) {
        for (;;) {
          if (peek().type != Tok::Ident) syntaxError("parameter name expected");
          names.push_back(peek().text);
          ++pos_;
          if (accept("|")) break;
          expect(",");
        }
      }
      scopes_.push_back(names);
      std::vector<NodePtr> body;
      if (!accept("}")) {
        for (;;) {
          body.push_back(expression());
          if (accept("}")) break;
          expect(",");
        }
      }
      scopes_.pop_back();
      auto n = make(Op::Block, std::move(body));
      n->params = names.size();
      const std::size_t end = toks_[pos_ - 1].pos + 1;
      n->source = std::string(src_.substr(start, end - start));
      return n;
    }
    if (accept("=>")) {
      expect("}");
      return make(Op::MapLit);
    }
    if (accept("}")) return make(Op::ArrayLit);
    NodePtr first = expression();
    if (accept("=>")) {
      std::vector<NodePtr> kids{first, expression()};
      while (accept(",")) {
        kids.push_back(expression());
        expect("=>");
        kids.push_back(expression());
      }
      expect("}");
      return checked(make(Op::MapLit, std::move(kids)));
    }
    std::vector<NodePtr> kids{first};
    if (!accept("}")) {
      expect(",");
      for (NodePtr& k : items("}")) kids.push_back(std::move(k));
    }
    return checked(make(Op::ArrayLit, std::move(kids)));
  }

  [[noreturn]] void syntaxError(const char* what) const {
    raise(Error(std::string("Syntax error: ") + what, std::string(src_), EG_SYNTAX));
  }

  std::string_view src_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::vector<std::vector<std::string>> scopes_;
  bool literalsOnly_ = false;
};

// ---------------------------------------------------------------- evaluation

int sumDecimals(int a, int b) { return std::min(a + b, 16); }

Value add(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber())
    return Value::number(a.asNumber() + b.asNumber(), std::max(a.decimals(), b.decimals()));
  if (a.isText() && b.isText()) return a.asText() + b.asText();
  if (a.isDate() && b.isNumber())
    return Date{a.asDate().julian + static_cast<std::int32_t>(b.asNumber())};
  if (a.isNumber() && b.isDate())
    return Date{b.asDate().julian + static_cast<std::int32_t>(a.asNumber())};
  argumentError("+", {a, b});
}

Value subtract(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber())
    return Value::number(a.asNumber() - b.asNumber(), std::max(a.decimals(), b.decimals()));
  if (a.isText() && b.isText()) {
    // The left text's trailing spaces move to the end.
    const std::string left = rtrimmed(a.asText());
    return left + b.asText() + std::string(a.asText().size() - left.size(), ' ');
  }
  if (a.isDate() && b.isDate()) return a.asDate().julian - b.asDate().julian;
  if (a.isDate() && b.isNumber())
    return Date{a.asDate().julian - static_cast<std::int32_t>(b.asNumber())};
  argumentError("-", {a, b});
}

Value arithmetic(Op op, const Value& a, const Value& b) {
  if (!a.isNumber() || !b.isNumber())
    argumentError(op == Op::Mul ? "*" : op == Op::Div ? "/" : op == Op::Mod ? "%" : "^", {a, b});
  const double x = a.asNumber(), y = b.asNumber();
  switch (op) {
    case Op::Mul: return Value::number(x * y, sumDecimals(a.decimals(), b.decimals()));
    case Op::Div: {
      if (y == 0) return Value(0);  // as the guarded block does: the step goes on
      const double r = x / y;
      const bool whole = std::trunc(r) == r && a.decimals() == 0 && b.decimals() == 0;
      return Value::number(r, whole ? 0 : kDefaultDecimals);
    }
    case Op::Mod:
      if (y == 0) return Value(0);
      return Value::number(std::fmod(x, y), std::max(a.decimals(), b.decimals()));
    default: return Value(std::pow(x, y));
  }
}

bool looseEquals(const Value& a, const Value& b) {
  // "=" compares texts only as far as the right one goes.
  if (a.isText() && b.isText()) return a.asText().starts_with(b.asText());
  return exactEquals(a, b);
}

bool logical(const Value& v, const char* op) {
  if (!v.isLogical()) argumentError(op, {v, Value()});
  return v.asLogical();
}

Value eval(const Node& n, const std::shared_ptr<const Env>& env);

Value makeClosure(const NodePtr& block, const std::shared_ptr<const Env>& env) {
  Closure c;
  c.source = block->source;
  c.fn = std::make_shared<std::function<Value(const std::vector<Value>&)>>(
      [block, env](const std::vector<Value>& args) {
        auto inner = std::make_shared<Env>();
        inner->args = args;
        if (inner->args.size() < block->params) inner->args.resize(block->params);
        inner->outer = env;
        Value result;
        for (const NodePtr& k : block->kids) result = eval(*k, inner);
        return result;
      });
  return c;
}

Value index(const Value& container, const Value& key) {
  if (container.isArray()) {
    if (!key.isNumber() || key.asNumber() < 1 ||
        key.asNumber() > static_cast<double>(container.asArray().size()))
      raise(Error("Bound error: array access", "array access", EG_BOUND));
    return container.asArray().at(static_cast<std::size_t>(key.asNumber()));
  }
  if (container.isMap()) {
    if (const Value* v = container.asMap().find(key)) return *v;
    raise(Error("Bound error: map access", "map access", EG_BOUND));
  }
  argumentError("[]", {container, key});
}

Value eval(const Node& n, const std::shared_ptr<const Env>& env) {
  auto kid = [&](std::size_t i) { return eval(*n.kids[i], env); };
  switch (n.op) {
    case Op::Literal: return n.literal;
    case Op::Param: {
      const Env* e = env.get();
      for (int i = 0; i < n.up && e; ++i) e = e->outer.get();
      return e && n.slot < e->args.size() ? e->args[n.slot] : Value();
    }
    case Op::UnknownVar: raise(Error("Variable does not exist", n.name, EG_NOVAR));
    case Op::Named: return AppData().get(n.name);
    case Op::ArrayLit: {
      Array a;
      for (std::size_t i = 0; i < n.kids.size(); ++i) a.append(kid(i));
      return a;
    }
    case Op::MapLit: {
      Map m;
      for (std::size_t i = 0; i + 1 < n.kids.size(); i += 2) {
        const Value key = kid(i);
        if (key.isArray() || key.isMap() || key.isClosure() || key.isObject() || key.isNil())
          argumentError("=>", {key, Value()});
        m.set(key, kid(i + 1));
      }
      return m;
    }
    case Op::Block: return makeClosure(n.shared_from_this(), env);  // owns its body
    case Op::Index: return index(kid(0), kid(1));
    case Op::Call: {
      std::vector<Value> args;
      args.reserve(n.kids.size());
      for (std::size_t i = 0; i < n.kids.size(); ++i) args.push_back(kid(i));
      return callRoutine(n.name, args);
    }
    case Op::Iif: return logical(kid(0), "IIF") ? kid(1) : kid(2);
    case Op::Neg: {
      const Value v = kid(0);
      if (!v.isNumber()) argumentError("-", {v, Value()});
      return Value::number(-v.asNumber(), v.decimals());
    }
    case Op::Not: return !logical(kid(0), ".NOT.");
    case Op::And: return logical(kid(0), ".AND.") && logical(kid(1), ".AND.");
    case Op::Or: return logical(kid(0), ".OR.") || logical(kid(1), ".OR.");
    case Op::Add: return add(kid(0), kid(1));
    case Op::Sub: return subtract(kid(0), kid(1));
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
    case Op::Pow: return arithmetic(n.op, kid(0), kid(1));
    case Op::Equal: return looseEquals(kid(0), kid(1));
    case Op::ExactEqual: return exactEquals(kid(0), kid(1));
    case Op::NotEqual: return !looseEquals(kid(0), kid(1));
    case Op::Less: return compareValues(kid(0), kid(1)) < 0;
    case Op::LessEq: return compareValues(kid(0), kid(1)) <= 0;
    case Op::Greater: return compareValues(kid(0), kid(1)) > 0;
    case Op::GreaterEq: return compareValues(kid(0), kid(1)) >= 0;
    case Op::Contains: {
      const Value a = kid(0), b = kid(1);
      if (!a.isText() || !b.isText()) argumentError("$", {a, b});
      return b.asText().find(a.asText()) != std::string::npos;
    }
  }
  return Value();
}

}  // namespace

Closure compileBlock(std::string_view text) {
  Parser parser(text);
  const NodePtr block = parser.wholeBlock();
  Closure c = makeClosure(block, nullptr).asClosure();
  c.source = std::string(trimmed(text));
  return c;
}

Value evaluate(std::string_view text) {
  Parser parser(text);
  const NodePtr tree = parser.wholeExpression();
  return eval(*tree, nullptr);
}

Value evaluateLiterals(std::string_view text) {
  Parser parser(text, true);
  const NodePtr tree = parser.wholeExpression();
  return eval(*tree, nullptr);
}

}  // namespace kit
