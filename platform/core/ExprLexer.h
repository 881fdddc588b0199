// The one lexer of xBase expressions: the one parser (ExprParser.h) reads
// every expression with it, the evaluator's (Strict) and the index keys and
// FOR conditions other programs and the table writer write (Tolerant).
//
// Tokens: numbers, texts in double or single quotes, names (upper-cased),
// .T. .F. .Y. .N. .AND. .OR. .NOT. (any case; ! is .NOT. too) and
// punctuation (one character, or one of == != <> <= >= => ** := ->).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace kit {

enum class ExprTok { Number, Text, Ident, True, False, And, Or, Not, Punct, End };

struct ExprToken {
  ExprTok type = ExprTok::End;
  std::string text;  // punctuation, name (upper-cased), a text's contents, a number as written
  Value number;      // a number's value, its written decimals kept
  std::size_t pos = 0;
};

enum class ExprLexMode {
  // Expressions of this program: anything unknown is a syntax error
  // (kit::Error, EG_SYNTAX).
  Strict,
  // Index expressions as other programs wrote them: never raises. Texts may
  // also be in [brackets] and may run to the end, a '.' that starts no word
  // and any unknown character are punctuation, a number takes every digit
  // and point that follow.
  Tolerant,
};

// The tokens of the text, ended by one End token.
std::vector<ExprToken> lexExpression(std::string_view text, ExprLexMode mode = ExprLexMode::Strict);

}  // namespace kit
