#include "platform/core/ExprParser.h"

#include <algorithm>
#include <iterator>

#include "platform/core/Error.h"
#include "platform/core/ExprLexer.h"

namespace kit {

namespace {

// Deeper expressions than this are refused rather than risk the stack.
constexpr int kMaxDepth = 200;

using Tok = ExprTok;
using Token = ExprToken;

// Unwinds an index-key parse that nests too deep (that grammar never raises).
struct TooDeep {};

ExprNode leaf(ExprKind kind) {
  ExprNode n;
  n.kind = kind;
  return n;
}

ExprNode literal(Value v) {
  ExprNode n = leaf(ExprKind::Literal);
  n.value = std::move(v);
  return n;
}

// A node over its kids, one level above the highest.
ExprNode branch(ExprKind kind, std::vector<ExprNode> kids, ExprOp op = ExprOp::None) {
  ExprNode n = leaf(kind);
  n.op = op;
  for (const ExprNode& k : kids) n.height = std::max(n.height, k.height + 1);
  n.kids = std::move(kids);
  return n;
}

class Parser {
 public:
  Parser(std::string_view src, ExprMode mode)
      : src_(src),
        mode_(mode),
        key_(mode == ExprMode::IndexKey || mode == ExprMode::Condition),
        toks_(lexExpression(src, key_ ? ExprLexMode::Tolerant : ExprLexMode::Strict)) {}

  ExprParse wholeExpression() {
    if (!key_) {
      ExprNode e = expression();
      if (peek().type != Tok::End) syntaxError("unexpected text after the expression");
      return {std::move(e), true};
    }
    try {
      ExprNode e = expression();
      const bool whole = peek().type == Tok::End;
      return {std::move(e), whole};
    } catch (const TooDeep&) {
      ExprNode n = leaf(ExprKind::Unreadable);
      n.lenient = true;
      return {std::move(n), false};
    }
  }

  ExprNode wholeClosure() {
    if (!isPunct("{") || !isPunct("|", 1)) syntaxError("a closure must start with {|");
    ExprNode b = primary();
    if (peek().type != Tok::End) syntaxError("unexpected text after the closure");
    return b;
  }

 private:
  const Token& peek(std::size_t ahead = 0) const { return toks_[std::min(pos_ + ahead, toks_.size() - 1)]; }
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

  [[noreturn]] void syntaxError(const char* what) const {
    raise(Error(std::string("Syntax error: ") + what, std::string(src_), EG_SYNTAX));
  }
  [[noreturn]] void tooDeep(const char* what) const {
    if (key_) throw TooDeep{};
    syntaxError(what);
  }

  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      if (++p.depth_ > kMaxDepth) {
        --p.depth_;
        p.tooDeep("expression too deep");
      }
    }
    ~DepthGuard() { --p.depth_; }
  };

  ExprNode checked(ExprNode n) const {
    if (n.height > kMaxDepth * 4) tooDeep("expression too long");
    return n;
  }

  ExprNode binary(ExprOp op, ExprNode left, ExprNode right) const {
    std::vector<ExprNode> kids;
    kids.reserve(2);
    kids.push_back(std::move(left));
    kids.push_back(std::move(right));
    return checked(branch(ExprKind::Binary, std::move(kids), op));
  }

  ExprNode unary(ExprOp op, ExprNode operand) const {
    const int height = operand.height;
    std::vector<ExprNode> kids;
    kids.push_back(std::move(operand));
    ExprNode n = branch(ExprKind::Unary, std::move(kids), op);
    if (op == ExprOp::Plus) n.height = height;
    return n;
  }

  ExprNode expression() {
    DepthGuard guard(*this);
    ExprNode left = conjunction();
    while (peek().type == Tok::Or) {
      ++pos_;
      ExprNode right = conjunction();
      left = binary(ExprOp::Or, std::move(left), std::move(right));
    }
    return left;
  }

  ExprNode conjunction() {
    ExprNode left = negation();
    while (peek().type == Tok::And) {
      ++pos_;
      ExprNode right = negation();
      left = binary(ExprOp::And, std::move(left), std::move(right));
    }
    return left;
  }

  ExprNode negation() {
    const bool word = mode_ == ExprMode::Condition && pos_ == 0 && peek().type == Tok::Ident && peek().text == "NOT";
    if (peek().type == Tok::Not || word) {
      DepthGuard guard(*this);
      ++pos_;
      return unary(ExprOp::Not, negation());
    }
    return relation();
  }

  ExprNode relation() {
    static constexpr struct {
      const char* text;
      ExprOp op;
    } kOps[] = {{"==", ExprOp::ExactEqual}, {"=", ExprOp::Equal},    {"!=", ExprOp::NotEqual},
                {"<>", ExprOp::NotEqual},   {"#", ExprOp::NotEqual}, {"<=", ExprOp::LessEq},
                {">=", ExprOp::GreaterEq},  {"<", ExprOp::Less},     {">", ExprOp::Greater},
                {"$", ExprOp::Contains}};
    ExprNode left = additive();
    for (;;) {
      const auto* found =
          std::find_if(std::begin(kOps), std::end(kOps), [&](const auto& o) { return isPunct(o.text); });
      if (found == std::end(kOps)) return left;
      ++pos_;
      ExprNode right = additive();
      left = binary(found->op, std::move(left), std::move(right));
      // Other programs' keys compare once: a second comparison is text
      // after the expression.
      if (key_) return left;
    }
  }

  ExprNode additive() {
    ExprNode left = multiplicative();
    for (;;) {
      ExprOp op;
      if (accept("+"))
        op = ExprOp::Add;
      else if (accept("-"))
        op = ExprOp::Sub;
      else
        return left;
      ExprNode right = multiplicative();
      left = binary(op, std::move(left), std::move(right));
    }
  }

  ExprNode multiplicative() {
    ExprNode left = power();
    for (;;) {
      ExprOp op;
      if (accept("*"))
        op = ExprOp::Mul;
      else if (accept("/"))
        op = ExprOp::Div;
      else if (accept("%"))
        op = ExprOp::Mod;
      else
        return left;
      ExprNode right = power();
      left = binary(op, std::move(left), std::move(right));
    }
  }

  ExprNode power() {
    ExprNode left = signedOperand();
    while (accept("^") || accept("**")) {
      ExprNode right = signedOperand();
      left = binary(ExprOp::Pow, std::move(left), std::move(right));
    }
    return left;
  }

  ExprNode signedOperand() {
    if (isPunct("-") || isPunct("+")) {
      DepthGuard guard(*this);
      const bool minus = isPunct("-");
      ++pos_;
      ExprNode operand = signedOperand();
      return unary(minus ? ExprOp::Neg : ExprOp::Plus, std::move(operand));
    }
    return postfix();
  }

  ExprNode postfix() {
    ExprNode n = primary();
    if (key_) return n;
    while (accept("[")) {
      do {
        std::vector<ExprNode> kids;
        kids.push_back(std::move(n));
        kids.push_back(expression());
        n = checked(branch(ExprKind::Index, std::move(kids)));
      } while (accept(","));
      expect("]");
    }
    return n;
  }

  // The items of a list up to `close`; an empty position is NIL.
  std::vector<ExprNode> items(const char* close) {
    std::vector<ExprNode> out;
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

  ExprNode primary() {
    DepthGuard guard(*this);
    const Token& t = peek();
    switch (t.type) {
      case Tok::Number: ++pos_; return literal(t.number);
      case Tok::Text: ++pos_; return literal(t.text);
      case Tok::True: ++pos_; return literal(true);
      case Tok::False: ++pos_; return literal(false);
      case Tok::Ident: return key_ ? keyIdentifier() : identifier();
      case Tok::Punct:
        if (accept("(")) {
          ExprNode e = expression();
          e.grouped = true;
          if (!accept(")")) {
            if (!key_) syntaxError("')' expected");
            e.lenient = true;
          }
          return e;
        }
        if (isPunct("{")) return key_ ? dateConstant() : brace();
        break;
      default: break;
    }
    if (!key_) syntaxError(t.type == Tok::End ? "unexpected end" : "unexpected token");
    if (t.type == Tok::End) return leaf(ExprKind::Missing);
    ExprNode n = leaf(ExprKind::Unreadable);
    n.name = t.text;
    n.lenient = true;
    ++pos_;
    return n;
  }

  // ------------------------------------------------ index-key grammar

  ExprNode keyIdentifier() {
    std::string name = peek().text;
    ++pos_;
    if (accept("(")) {
      // Arguments as far as they read; a missing ')' is passed over.
      std::vector<ExprNode> args;
      if (!isPunct(")") && peek().type != Tok::End) {
        for (;;) {
          args.push_back(expression());
          if (!accept(",")) break;
          if (isPunct(")") || peek().type == Tok::End) {
            args.push_back(leaf(ExprKind::Missing));
            break;
          }
        }
      }
      const bool closed = accept(")");
      ExprNode n = branch(name == "IIF" || name == "IF" ? ExprKind::Iif : ExprKind::Call, std::move(args));
      n.name = std::move(name);
      n.lenient = !closed;
      return n;
    }
    if (isPunct("->") || isPunct(".")) {
      ++pos_;
      if (peek().type == Tok::Ident) {
        ExprNode n = leaf(ExprKind::AliasField);
        n.alias = std::move(name);
        n.name = peek().text;
        ++pos_;
        return n;
      }
      ExprNode n = leaf(ExprKind::Name);
      n.name = std::move(name);
      n.lenient = true;
      return n;
    }
    ExprNode n = leaf(ExprKind::Name);
    n.name = std::move(name);
    return n;
  }

  // {...}: everything up to the closing brace.
  ExprNode dateConstant() {
    const std::size_t from = peek().pos + 1;
    ++pos_;
    while (peek().type != Tok::End && !isPunct("}")) ++pos_;
    ExprNode n = leaf(ExprKind::Date);
    const std::size_t to = peek().pos;
    n.source = std::string(src_.substr(from, to > from ? to - from : 0));
    n.lenient = !accept("}");
    return n;
  }

  // ------------------------------------------------ full grammar

  ExprNode identifier() {
    std::string name = peek().text;
    ++pos_;
    if (name == "NIL") return literal(Value());
    if (mode_ == ExprMode::Literals) syntaxError("only literals are allowed");
    if (name == "APPDATA" && accept(":")) {
      if (peek().type != Tok::Ident) syntaxError("name expected after AppData:");
      ExprNode n = leaf(ExprKind::AppValue);
      n.name = peek().text;
      ++pos_;
      return n;
    }
    if (accept("(")) {
      std::vector<ExprNode> args = items(")");
      const bool iif = name == "IIF" || name == "IF";
      if (iif && args.size() != 3) syntaxError("IIF takes three arguments");
      ExprNode n = branch(iif ? ExprKind::Iif : ExprKind::Call, std::move(args));
      n.name = std::move(name);
      return n;
    }
    // A parameter of this closure or of one that encloses it.
    for (std::size_t level = scopes_.size(); level-- > 0;) {
      const auto& names = scopes_[level];
      const auto it = std::find(names.begin(), names.end(), name);
      if (it != names.end()) {
        ExprNode n = leaf(ExprKind::Param);
        n.name = std::move(name);
        n.up = static_cast<int>(scopes_.size() - 1 - level);
        n.slot = static_cast<std::size_t>(it - names.begin());
        return n;
      }
    }
    ExprNode n = leaf(ExprKind::Name);
    n.name = std::move(name);
    return n;
  }

  ExprNode brace() {
    const std::size_t start = peek().pos;
    expect("{");
    if (mode_ == ExprMode::Literals && isPunct("|")) syntaxError("only literals are allowed");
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
      std::vector<ExprNode> body;
      if (!accept("}")) {
        for (;;) {
          body.push_back(expression());
          if (accept("}")) break;
          expect(",");
        }
      }
      scopes_.pop_back();
      ExprNode n = branch(ExprKind::Closure, std::move(body));
      n.params = std::move(names);
      const std::size_t end = toks_[pos_ - 1].pos + 1;
      n.source = std::string(src_.substr(start, end - start));
      return n;
    }
    if (accept("=>")) {
      expect("}");
      return leaf(ExprKind::Map);
    }
    if (accept("}")) return leaf(ExprKind::Array);
    ExprNode first = expression();
    if (accept("=>")) {
      std::vector<ExprNode> kids;
      kids.push_back(std::move(first));
      kids.push_back(expression());
      while (accept(",")) {
        kids.push_back(expression());
        expect("=>");
        kids.push_back(expression());
      }
      expect("}");
      return checked(branch(ExprKind::Map, std::move(kids)));
    }
    std::vector<ExprNode> kids;
    kids.push_back(std::move(first));
    if (!accept("}")) {
      expect(",");
      for (ExprNode& k : items("}")) kids.push_back(std::move(k));
    }
    return checked(branch(ExprKind::Array, std::move(kids)));
  }

  std::string_view src_;
  ExprMode mode_;
  bool key_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::vector<std::vector<std::string>> scopes_;
};

}  // namespace

ExprParse parseExpression(std::string_view text, ExprMode mode) { return Parser(text, mode).wholeExpression(); }

ExprNode parseClosure(std::string_view text) { return Parser(text, ExprMode::Full).wholeClosure(); }

}  // namespace kit
