// The run-time expression evaluator: turns texts such as "{|| AppData:DIR_Datos
// + 'x' }" into closures, and the registry of routines that such expressions
// may call by name.
//
// Expressions (the full grammar of ExprParser.h): numbers (their written
// decimals kept), texts in double or single quotes, .T. .F. NIL, arrays
// {1, 2}, maps {"a" => 1} and { => }, closures {|a, b| a + b}, named values
// AppData:Name, the closure's parameters, x[i] on arrays and maps,
// + - * / % ^ (division by zero gives 0), = == != <> # < <= > >= $, .AND.
// .OR. .NOT. !, IIF(c, a, b), and calls of registered routines. Nothing
// else: no assignment, no commands, no outside code. A syntax error raises
// kit::Error with GENCODE EG_SYNTAX when the text is compiled; other
// failures are raised when the closure runs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace kit {

using Routine = std::function<Value(const std::vector<Value>& args)>;

// Makes a routine callable by name from expressions (names without case).
// A second registration of a name replaces the first.
void registerRoutine(std::string_view name, Routine fn);
bool isRoutineRegistered(std::string_view name);
// Calls a registered routine; raises "Undefined function" when there is none.
Value callRoutine(std::string_view name, const std::vector<Value>& args);

// Compiles a closure text "{|params| expr, ...}".
Closure compileBlock(std::string_view text);
// Evaluates an expression text (which may itself be a closure literal).
Value evaluate(std::string_view text);
// Evaluates text from outside: literals only (numbers, texts, .T. .F. NIL,
// arrays, maps and operators on them); a name, a call or a closure is a
// syntax error, so no routine runs and no setting is read.
Value evaluateLiterals(std::string_view text);

}  // namespace kit
