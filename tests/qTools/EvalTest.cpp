// The run-time expression evaluator and its routine registry.
#include <gtest/gtest.h>

#include "platform/core/AppData.h"
#include "qTools/Source/AppDataQ.h"
#include "platform/core/Error.h"
#include "platform/core/Eval.h"

using kit::Array;
using kit::Value;

namespace {

// Compiles a block literal and calls it with no arguments. Compile and run failures both leave as
// exceptions.
Value run(const char* text) { return kit::compileBlock(text).call(); }

// Returns the GENCODE of the kit::Error the block raises, or 0 when it runs without raising.
// Exceptions of other types are not caught here and reach the test itself.
int errorCode(const char* text) {
  try {
    run(text);
  } catch (const kit::Error& e) {
    return e.GENCODE;
  }
  return 0;
}

}  // namespace

// decimals() keeps the count of written fraction digits, so 1.50 prints as "1.50". Each quote kind
// may hold the other. Logical literals ignore case. An empty block yields NIL.
TEST(Eval, Literals) {
  EXPECT_EQ(run("{|| 1.50 }").decimals(), 2);
  EXPECT_EQ(kit::TOSTRING(run("{|| 1.50 }")), "1.50");
  EXPECT_EQ(run("{|| .5 }").asNumber(), 0.5);
  EXPECT_EQ(run("{|| 'it\"s' }").asText(), "it\"s");
  EXPECT_EQ(run("{|| \"a'b\" }").asText(), "a'b");
  EXPECT_TRUE(run("{|| .t. }").asLogical());
  EXPECT_FALSE(run("{|| .F. }").asLogical());
  EXPECT_TRUE(run("{|| NIL }").isNil());
  EXPECT_TRUE(run("{|| }").isNil());

  // The trailing comma adds a NIL fourth element. Indexing starts at 1, so [3] is the nested {2}
  // and its [1] is 2.
  const Value a = run("{|| {1, 'b', {2}, } }");
  ASSERT_EQ(a.asArray().size(), 4u);
  EXPECT_EQ(a.asArray()[3].asArray()[1].asNumber(), 2);
  EXPECT_TRUE(a.asArray()[4].isNil());
  EXPECT_TRUE(run("{|| {} }").asArray().empty());

  // Maps use =>, and { => } is the empty map, unlike {}, the empty array. A subscript list indexes
  // step by step: [2, 1] takes {20, 30}, then 20.
  const Value m = run("{|| {'a' => 1, 2 => 'b'} }");
  ASSERT_EQ(m.asMap().size(), 2u);
  EXPECT_EQ(m.asMap().find(Value("a"))->asNumber(), 1);
  EXPECT_EQ(run("{|| { => } }").asMap().size(), 0u);
  EXPECT_EQ(run("{|| {'k' => 'v'}['k'] }").asText(), "v");
  EXPECT_EQ(run("{|| {10, {20, 30}}[2, 1] }").asNumber(), 20);
}

// Each case compares kinds first, then numbers with a double tolerance and other kinds with
// exactEquals. Division and modulo by zero give 0 instead of raising. Text minus text moves the
// left operand's trailing blanks to the end. Single = matches 'abc' against 'ab' but not the
// reverse, while == needs equal text.
TEST(Eval, ArithmeticAndComparison) {
  const struct {
    const char* text;
    Value result;
  } cases[] = {
      {"{|| 1 + 2 * 3 }", 7},
      {"{|| (1 + 2) * 3 }", 9},
      {"{|| 10 / 4 }", 2.5},
      {"{|| 1 / 0 }", 0},
      {"{|| 7 % 0 }", 0},
      {"{|| 7 % 3 }", 1},
      {"{|| 2 ^ 10 }", 1024},
      {"{|| -2 - -3 }", 1},
      {"{|| 'ab' + 'cd' }", "abcd"},
      {"{|| 'ab  ' - 'cd' }", "abcd  "},
      {"{|| 2 > 1 .AND. 1 >= 1 }", true},
      {"{|| 2 < 1 .OR. .NOT. (1 <= 0) }", true},
      {"{|| !.T. }", false},
      {"{|| 'abc' = 'ab' }", true},
      {"{|| 'ab' = 'abc' }", false},
      {"{|| 'abc' == 'ab' }", false},
      {"{|| 'abc' != 'x' }", true},
      {"{|| 1 <> 1 }", false},
      {"{|| 'b' $ 'abc' }", true},
      {"{|| NIL == NIL }", true},
      {"{|| IIF(1 > 2, 'yes', 'no') }", "no"},
      {"{|| IIF(.T., 1, 1 / 'x') }", 1},  // the other branch is not evaluated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Value got = run(c.text);
    ASSERT_EQ(got.kind(), c.result.kind());
    if (got.isNumber())
      EXPECT_DOUBLE_EQ(got.asNumber(), c.result.asNumber());
    else
      EXPECT_TRUE(kit::exactEquals(got, c.result));
  }
  // Printed digits follow the operands: 1.5 * 1.25 shows three decimals, 1.50 + 1 keeps two, and
  // the whole quotient 10 / 5 shows none.
  EXPECT_EQ(kit::TOSTRING(run("{|| 1.5 * 1.25 }")), "1.875");
  EXPECT_EQ(kit::TOSTRING(run("{|| 1.50 + 1 }")), "2.50");
  EXPECT_EQ(kit::TOSTRING(run("{|| 10 / 5 }")), "2");
}

TEST(Eval, ParametersNamedValuesAndRoutines) {
  qtools::QAppData data;
  // The store is installed globally for AppData:NAME lookups, and removed at the end so later
  // tests see none. Names match without regard to case. An unknown name raises EG_NOMETHOD.
  kit::installAppData(&data);
  data.AddData("DIR_Datos", "C:\\d\\");
  EXPECT_EQ(run("{|| AppData:DIR_Datos + 'Articulo' }").asText(), "C:\\d\\Articulo");
  EXPECT_EQ(run("{|| appdata:dir_datos }").asText(), "C:\\d\\");
  // USERS_Version3 was never added here, yet it reads as true.
  EXPECT_TRUE(run("{|| AppData:USERS_Version3 }").asLogical());
  EXPECT_EQ(errorCode("{|| AppData:NoSuchValue }"), kit::EG_NOMETHOD);
  kit::installAppData(nullptr);

  // Arguments bind by position, and a parameter without an argument is NIL. A bare unknown name
  // raises EG_NOVAR only when the block runs.
  const kit::Closure times = kit::compileBlock("{|a, b| a * b}");
  EXPECT_EQ(times.call({Value(6), Value(7)}).asNumber(), 42);
  EXPECT_TRUE(kit::compileBlock("{|a, b| b}").call({Value(1)}).isNil());
  EXPECT_EQ(errorCode("{|| nosuchvar }"), kit::EG_NOVAR);

  // A closure made by another outlives it and keeps its parameters.
  Value inner;
  {
    // The returned closure keeps n = 10 after maker is destroyed, so calling it with 5 gives 15.
    const kit::Closure maker = kit::compileBlock("{|n| {|m| n + m} }");
    inner = maker.call({Value(10)});
  }
  EXPECT_EQ(inner.asClosure().call({Value(5)}).asNumber(), 15);
  // evaluate() takes either a block, returned as a closure value, or a bare expression, returned
  // as its result.
  EXPECT_EQ(kit::evaluate("{|x| x + 1}").asClosure().call({Value(1)}).asNumber(), 2);
  EXPECT_EQ(kit::evaluate("3 * 3").asNumber(), 9);

  // Routine names ignore case: registered as TestTwice, found as TESTTWICE, called as testtwice.
  // args.at(0) throws when the call has no argument.
  kit::registerRoutine("TestTwice", [](const std::vector<Value>& args) -> Value {
    return args.at(0).asNumber() * 2;
  });
  EXPECT_TRUE(kit::isRoutineRegistered("TESTTWICE"));
  EXPECT_EQ(run("{|| testtwice(21) }").asNumber(), 42);
  EXPECT_EQ(run("{|| LEN(UPPER('abc')) }").asNumber(), 3);
  // Unknown routines fail when run, not when compiled.
  const kit::Closure unknown = kit::compileBlock("{|| NoSuchRoutine(1) }");
  EXPECT_THROW(unknown.call(), kit::Error);
  EXPECT_EQ(errorCode("{|| NoSuchRoutine(1) }"), kit::EG_NOFUNC);
}

// Operands of the wrong kind, including a number under .NOT., raise EG_ARG. Subscripts outside
// 1..size, including 0 and negatives, raise EG_BOUND.
TEST(Eval, RuntimeFailuresRaise) {
  EXPECT_EQ(errorCode("{|| 1 + 'a' }"), kit::EG_ARG);
  EXPECT_EQ(errorCode("{|| .NOT. 1 }"), kit::EG_ARG);
  EXPECT_EQ(errorCode("{|| {1}[2] }"), kit::EG_BOUND);
  EXPECT_EQ(errorCode("{|| {1}[0] }"), kit::EG_BOUND);
  EXPECT_EQ(errorCode("{|| {1}[-1] }"), kit::EG_BOUND);
  EXPECT_EQ(errorCode("{|| 1 < 'a' }"), kit::EG_ARG);
}

// Every text must fail in compileBlock itself with EG_SYNTAX and a description starting "Syntax
// error". The cases include text outside a block, assignment, a second statement and an IIF with
// two arguments. Very deep nesting, a 50001-term sum and 3000 unary minuses must also be rejected
// this way rather than compiled.
TEST(Eval, SyntaxErrorsRaiseAndNeverRunAway) {
  const std::string deepParens = std::string(5000, '(') + "1" + std::string(5000, ')');
  std::string longSum = "1";
  for (int i = 0; i < 50000; ++i) longSum += "+1";
  std::string deepArrays = "{|| " + std::string(3000, '{') + std::string(3000, '}') + "}";
  const std::string cases[] = {
      "{|| 1 + }",
      "{|| 'abc }",
      "{|| x := 1 }",
      "{|| 1 } 2",
      "1 + 1",
      "{| a a| a }",
      "{|| QOUT('x'); RUN('rm') }",
      "{|| @ }",
      "{|| 1..2 }",
      "{|| IIF(.T., 1) }",
      "{|| {1 => } }",
      "{|| " + deepParens + " }",
      "{|| " + longSum + " }",
      deepArrays,
      "{|| " + std::string(3000, '-') + "1 }",
      "",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    try {
      kit::compileBlock(text);
      // Reached only when compileBlock returns instead of throwing.
      ADD_FAILURE() << "compiled";
    } catch (const kit::Error& e) {
      EXPECT_EQ(e.GENCODE, kit::EG_SYNTAX);
      EXPECT_TRUE(e.DESCRIPTION.asText().starts_with("Syntax error"));
    }
  }
}
