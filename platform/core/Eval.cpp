#include "platform/core/Eval.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/core/AppData.h"
#include "platform/core/Error.h"
#include "platform/core/ExprParser.h"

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

// ---------------------------------------------------------------- evaluation of the tree (ExprParser.h)

namespace {

using NodePtr = std::shared_ptr<const ExprNode>;  // a node, owning the tree it is part of

struct Env {
  std::vector<Value> args;
  std::shared_ptr<const Env> outer;
};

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

Value arithmetic(ExprOp op, const Value& a, const Value& b) {
  if (!a.isNumber() || !b.isNumber())
    argumentError(op == ExprOp::Mul ? "*" : op == ExprOp::Div ? "/" : op == ExprOp::Mod ? "%" : "^", {a, b});
  const double x = a.asNumber(), y = b.asNumber();
  switch (op) {
    case ExprOp::Mul: return Value::number(x * y, sumDecimals(a.decimals(), b.decimals()));
    case ExprOp::Div: {
      if (y == 0) return Value(0);  // as the guarded block does: the step goes on
      const double r = x / y;
      const bool whole = std::trunc(r) == r && a.decimals() == 0 && b.decimals() == 0;
      return Value::number(r, whole ? 0 : kDefaultDecimals);
    }
    case ExprOp::Mod:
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

// Evaluates node n of the tree `tree` keeps (closures made on the way keep it too).
Value eval(const ExprNode& n, const std::shared_ptr<const Env>& env, const NodePtr& tree);

Value makeClosure(const NodePtr& block, const std::shared_ptr<const Env>& env) {
  Closure c;
  c.source = block->source;
  c.fn = std::make_shared<std::function<Value(const std::vector<Value>&)>>(
      [block, env](const std::vector<Value>& args) {
        auto inner = std::make_shared<Env>();
        inner->args = args;
        if (inner->args.size() < block->params.size()) inner->args.resize(block->params.size());
        inner->outer = env;
        Value result;
        for (const ExprNode& k : block->kids) result = eval(k, inner, block);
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

Value evalUnary(const ExprNode& n, const std::shared_ptr<const Env>& env, const NodePtr& tree) {
  const Value v = eval(n.kids[0], env, tree);
  switch (n.op) {
    case ExprOp::Neg:
      if (!v.isNumber()) argumentError("-", {v, Value()});
      return Value::number(-v.asNumber(), v.decimals());
    case ExprOp::Not: return !logical(v, ".NOT.");
    default: return v;  // unary +
  }
}

Value evalBinary(const ExprNode& n, const std::shared_ptr<const Env>& env, const NodePtr& tree) {
  auto side = [&](std::size_t i) { return eval(n.kids[i], env, tree); };
  switch (n.op) {
    case ExprOp::And: return logical(side(0), ".AND.") && logical(side(1), ".AND.");
    case ExprOp::Or: return logical(side(0), ".OR.") || logical(side(1), ".OR.");
    case ExprOp::Add: return add(side(0), side(1));
    case ExprOp::Sub: return subtract(side(0), side(1));
    case ExprOp::Mul:
    case ExprOp::Div:
    case ExprOp::Mod:
    case ExprOp::Pow: return arithmetic(n.op, side(0), side(1));
    case ExprOp::Equal: return looseEquals(side(0), side(1));
    case ExprOp::ExactEqual: return exactEquals(side(0), side(1));
    case ExprOp::NotEqual: return !looseEquals(side(0), side(1));
    case ExprOp::Less: return compareValues(side(0), side(1)) < 0;
    case ExprOp::LessEq: return compareValues(side(0), side(1)) <= 0;
    case ExprOp::Greater: return compareValues(side(0), side(1)) > 0;
    case ExprOp::GreaterEq: return compareValues(side(0), side(1)) >= 0;
    case ExprOp::Contains: {
      const Value a = side(0), b = side(1);
      if (!a.isText() || !b.isText()) argumentError("$", {a, b});
      return b.asText().find(a.asText()) != std::string::npos;
    }
    default: break;
  }
  raise(Error("Syntax error: unknown operator", "", EG_SYNTAX));
}

Value eval(const ExprNode& n, const std::shared_ptr<const Env>& env, const NodePtr& tree) {
  auto sub = [&](std::size_t i) { return eval(n.kids[i], env, tree); };
  switch (n.kind) {
    case ExprKind::Literal: return n.value;
    case ExprKind::Param: {
      const Env* e = env.get();
      for (int i = 0; i < n.up && e; ++i) e = e->outer.get();
      return e && n.slot < e->args.size() ? e->args[n.slot] : Value();
    }
    case ExprKind::Name: raise(Error("Variable does not exist", n.name, EG_NOVAR));
    case ExprKind::AppValue: return AppData().get(n.name);
    case ExprKind::Array: {
      Array a;
      for (std::size_t i = 0; i < n.kids.size(); ++i) a.append(sub(i));
      return a;
    }
    case ExprKind::Map: {
      Map m;
      for (std::size_t i = 0; i + 1 < n.kids.size(); i += 2) {
        const Value key = sub(i);
        if (key.isArray() || key.isMap() || key.isClosure() || key.isObject() || key.isNil())
          argumentError("=>", {key, Value()});
        m.set(key, sub(i + 1));
      }
      return m;
    }
    case ExprKind::Closure: return makeClosure(NodePtr(tree, &n), env);  // keeps the tree of its body
    case ExprKind::Index: return index(sub(0), sub(1));
    case ExprKind::Call: {
      std::vector<Value> args;
      args.reserve(n.kids.size());
      for (std::size_t i = 0; i < n.kids.size(); ++i) args.push_back(sub(i));
      return callRoutine(n.name, args);
    }
    case ExprKind::Iif: return logical(sub(0), "IIF") ? sub(1) : sub(2);
    case ExprKind::Unary: return evalUnary(n, env, tree);
    case ExprKind::Binary: return evalBinary(n, env, tree);
    case ExprKind::AliasField:
    case ExprKind::Date:
    case ExprKind::Unreadable:
    case ExprKind::Missing: break;  // the index-key grammar's only
  }
  raise(Error("Syntax error: not an expression of the evaluator", n.name, EG_SYNTAX));
}

NodePtr own(ExprNode tree) { return std::make_shared<const ExprNode>(std::move(tree)); }

}  // namespace

Closure compileBlock(std::string_view text) {
  Closure c = makeClosure(own(parseClosure(text)), nullptr).asClosure();
  c.source = std::string(trimmed(text));
  return c;
}

Value evaluate(std::string_view text) {
  const NodePtr tree = own(parseExpression(text, ExprMode::Full).root);
  return eval(*tree, nullptr, tree);
}

Value evaluateLiterals(std::string_view text) {
  const NodePtr tree = own(parseExpression(text, ExprMode::Literals).root);
  return eval(*tree, nullptr, tree);
}

}  // namespace kit
