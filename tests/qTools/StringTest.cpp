// The library's text functions, one table per function.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/LogDebug.h"
#include "qTools/Source/qToolsBase.h"
#include "qTools/Source/qToolsString.h"

using namespace qtools;

// Pieces count from 1 and an empty piece between two delimiters still counts, so "a;;c" gives ""
// for piece 2 and "c" for piece 3; piece 0, a negative piece or one past the end gives "". A
// delimiter of several characters is matched whole: "x||y|z" split on "||" gives "y|z" as piece 2,
// and trimming strips the blanks around a piece.
TEST(QToken, PiecesCountEmptyOnesAndOutOfRangeIsEmpty) {
  const struct {
    const char* text;
    const char* delim;
    long piece;
    bool trim;
    const char* want;
  } cases[] = {
      {"a;;c", ";", 2, false, ""},  {"a;;c", ";", 3, false, "c"}, {"a;;c", ";", 4, false, ""},
      {"a;;c", ";", 0, false, ""},  {"a;;c", ";", -1, false, ""}, {"x||y|z", "||", 2, false, "y|z"},
      {"a; b ;c", ";", 2, true, "b"}, {"a; b ;c", ";", 2, false, " b "}, {"", ";", 1, false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QTOKEN(c.text, c.delim, c.piece, c.trim), c.want) << c.text << " " << c.piece;
}

TEST(StrToken, WithoutDelimiterCutsAtRunsOfBlanks) {
  // With no delimiter a run of blanks is one separator and leading blanks make no empty first
  // piece, so "dos" is piece 2.
  EXPECT_EQ(__STRTOKEN("  uno   dos tres ", 2), "dos");
  EXPECT_EQ(__STRTOKEN("  uno   dos tres ", 3), "tres");
  EXPECT_EQ(__STRTOKEN("  uno   dos tres ", 4), "");
}

TEST(QStrNoRight, DropsTheLastCharacters) {
  // The count defaults to 1; a count equal to or above the length leaves nothing.
  EXPECT_EQ(QSTRNORIGHT("abc", 5), "");
  EXPECT_EQ(QSTRNORIGHT("abc", 3), "");
  EXPECT_EQ(QSTRNORIGHT("abc"), "ab");
  EXPECT_EQ(QSTRNORIGHT("abc", 0), "abc");
}

// The offset first drops offset minus one characters from the end, then the count is taken from
// what is left: "abcdef" with offset 2 and count 3 drops "f" and takes "cde". An offset past the
// text gives "".
TEST(QRightChar, DropsOffsetMinusOneThenTakesTheLast) {
  EXPECT_EQ(QRIGHTCHAR("abcdef", 2), "e");
  EXPECT_EQ(QRIGHTCHAR("abcdef"), "f");
  EXPECT_EQ(QRIGHTCHAR("abcdef", 2, 3), "cde");
  EXPECT_EQ(QRIGHTCHAR("abc", 9, 2), "");
}

// The left and right counts default to 1 each; "<<abc>" with 2 and 1 drops two from the front and
// one from the back, and counts larger than the text leave "".
TEST(QStrNoBorders, DropsBothEnds) {
  EXPECT_EQ(QSTRNOBORDERS("[abc]"), "abc");
  EXPECT_EQ(QSTRNOBORDERS("<<abc>", 2, 1), "abc");
  EXPECT_EQ(QSTRNOBORDERS("ab", 5), "");
}

TEST(QStrDiv, CutsIntoWidthPieces) {
  EXPECT_EQ(QSTRDIV("abcdefg", 3, "|"), "abc|def|g");
  EXPECT_EQ(QSTRDIV("abcdef", 3, "|"), "abc|def");
  EXPECT_EQ(QSTRDIV("", 3, "|"), "");
  // A zero width would never advance through the text, so the text comes back whole.
  EXPECT_EQ(QSTRDIV("abcd", 0, "|"), "abcd");  // no width: no endless cutting
}

// The result starts at the backslash before the last component and keeps a trailing backslash; a
// text with no backslash comes back whole.
TEST(QRSubDir, LastComponentWithItsBackslash) {
  EXPECT_EQ(QRSUBDIR("C:\\A\\B\\"), "\\B\\");
  EXPECT_EQ(QRSUBDIR("C:\\A\\B"), "\\B");
  EXPECT_EQ(QRSUBDIR("carpeta"), "carpeta");
}

TEST(QStrDel, DropsAPrefixIgnoringCase) {
  EXPECT_EQ(QSTRDEL("ABCdef", "abc"), "def");
  EXPECT_EQ(QSTRDEL("ABCdef", "abx"), "ABCdef");
  EXPECT_EQ(QSTRDEL("abc", "ABC"), "");
  // A prefix longer than the text, or one that differs beyond case, leaves the text as it was.
  EXPECT_EQ(QSTRDEL("ab", "abc"), "ab");
}

TEST(QStrTran, RepeatsUntilGone) {
  // Four blanks need more than one replacement of two blanks by one, so a single pass is not
  // enough here.
  EXPECT_EQ(QSTRTRAN("a    b", "  ", " "), "a b");
  // A replacement that holds the searched text is applied once, not forever.
  EXPECT_EQ(QSTRTRAN("aXb", "X", "XX"), "aXXb");
  // An empty search text is not searched for: the text comes back unchanged.
  EXPECT_EQ(QSTRTRAN("abc", "", "z"), "abc");
}

// What repeating full passes until nothing changes gives: the rule the
// rewrite that reads only near its last replacements must keep.
std::string byFullPasses(std::string s, const std::string& from, const std::string& to) {
  // The cap of size plus two passes keeps this reference from looping without end whatever it is
  // given; it also stops as soon as the search text is gone.
  for (std::size_t pass = 0, limit = s.size() + 2; pass < limit && s.find(from) != std::string::npos; ++pass)
    qtools::replaceAll(s, from, to);
  return s;
}

TEST(QStrTran, GivesWhatRepeatedFullPassesGive) {
  // Small alphabets make overlaps, and occurrences that replacements make,
  // common: shorter, as long and longer replacements, each held to the
  // passes' answer.
  std::mt19937 random(20261214);
  const std::string letters = "ab ";
  // Builds a word of 0 to most characters drawn from "a", "b" and a blank.
  auto word = [&](std::size_t most) {
    std::string w(random() % (most + 1), ' ');
    for (char& c : w) c = letters[random() % letters.size()];
    return w;
  };
  for (int i = 0; i < 30000; ++i) {
    // The search text is drawn again until it is not empty, a case checked separately above.
    std::string from;
    while (from.empty()) from = word(4);
    // The replacement may be shorter than, as long as, or one character longer than the search
    // text.
    const std::string to = word(from.size() + 1);
    // A replacement holding the search text is applied once by QSTRTRAN, which the repeated passes
    // do not model, so such cases are skipped.
    if (to.find(from) != std::string::npos) continue;
    const std::string text = word(40);
    ASSERT_EQ(QSTRTRAN(text, from, to), byFullPasses(text, from, to))
        << "\"" << text << "\" \"" << from << "\" -> \"" << to << "\"";
  }
}

TEST(QStrTran, TextsThatTookAPassPerReplacementTakeOne) {
  // A full pass at a time would remove one pair from the middle per pass.
  const std::string nested = std::string(65536, '(') + std::string(65536, ')');
  // Here each full pass would remove only the middle "()" pair, 65536 passes in all; the result
  // must still be empty.
  EXPECT_EQ(QSTRTRAN(nested, "()", ""), "");
  EXPECT_EQ(QSTRTRAN(std::string(131072, ' '), "  ", " "), " ");
  const std::string spaced = "<a>" + std::string(100000, ' ') + "<b>";
  // The blank run between the tags goes entirely, not down to one blank.
  EXPECT_EQ(QSTRDELBLANKLINE(spaced), "<a><b>");
}

TEST(QAt, FirstOccurrenceInsideTheRange) {
  // Positions count from 1 and 0 means not found.
  EXPECT_EQ(QAT("b", "abcabc"), 2u);
  // The third argument is where the search starts, so the "b" at 2 is skipped and the one at 5 is
  // found.
  EXPECT_EQ(QAT("b", "abcabc", 3), 5u);
  // The fourth argument closes the range before position 5, so nothing is found.
  EXPECT_EQ(QAT("b", "abcabc", 3, 4), 0u);
  EXPECT_EQ(QAT("z", "abc"), 0u);
}

TEST(QIn, ExactEqualityAndPosition) {
  const kit::Value list = kit::Array{4, 6, 9, 11};
  std::size_t pos = 0;
  EXPECT_FALSE(QIN(30, list, &pos));
  EXPECT_EQ(pos, 0u);
  // The position is 1-based as well: 9 is the third element.
  EXPECT_TRUE(QIN(9, list, &pos));
  EXPECT_EQ(pos, 3u);
  // A second argument that is not an array gives false rather than raising.
  EXPECT_FALSE(QIN(9, kit::Value("no array")));
  EXPECT_THROW(QIN(kit::Value("9"), list), kit::Error);  // unguarded: kinds must match
}

// When the open and close texts differ, nesting is counted: in "((x)) y" the outer pair encloses
// "(x)". When they are the same, the first two occurrences make the region. An opening with no
// close, or no opening, gives "".
TEST(QStrDelimited, NestingAndIncludeFlag) {
  const struct {
    const char* open;
    const char* text;
    const char* close;
    bool include;
    const char* want;
  } cases[] = {
      {"(", "((x)) y", ")", false, "(x)"},  {"(", "(a(b)c) x", ")", false, "a(b)c"},
      {"(", "(a(b)c) x", ")", true, "(a(b)c)"}, {"(", "no region", ")", true, ""},
      {"(", "open (never", ")", true, ""},     {"|", "a|b|c", "|", true, "|b|"},
      {"|", "a|b|c", "|", false, "b"},         {"<<", "x<<y>>z", ">>", true, "<<y>>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QSTRDELIMITED(c.open, c.text, c.close, c.include), c.want) << c.text;
}

TEST(QStrDelDelimited, RemovesTheRegion) {
  // Every region goes, delimiters included, so "a(b)c(b)" loses both.
  EXPECT_EQ(QSTRDELDELIMITED("(", "a(b)c(b)", ")"), "ac");
  EXPECT_EQ(QSTRDELDELIMITED("(", "abc", ")"), "abc");
}

TEST(QStrTranDelimited, ReplacesWithOrWithoutTheDelimiters) {
  // Plain delimiters are replaced along with the region; with a trailing "*" on each, as in the
  // next case, the delimiters stay and only the inside is replaced.
  EXPECT_EQ(QSTRTRANDELIMITED("(", "a(b)c", "X", ")"), "aXc");
  EXPECT_EQ(QSTRTRANDELIMITED("(*", "a(b)c", "X", ")*"), "a(X)c");
  EXPECT_EQ(QSTRTRANDELIMITED("(", "abc", "X", ")"), "abc");
  EXPECT_EQ(QSTRTRANDELIMITED("<b>", "x<b>y</b>z", "Q", "</b>"), "xQz");
}

TEST(QUpLowerStr, CapitalisesWords) {
  // Runs of blanks shrink to one blank, and a given separator becomes a blank as well.
  EXPECT_EQ(QUPLOWERSTR("hELLO   wORLD"), "Hello World");
  EXPECT_EQ(QUPLOWERSTR("uno,dos", ","), "Uno Dos");
  // Case change reaches single bytes above 127 too.
  EXPECT_EQ(QUPLOWERSTR("\xe1rbol"), "\xc1rbol");
}

TEST(SmallTests, CharTfUpperPosLenVal) {
  EXPECT_TRUE(QISCHAR("Za"));
  EXPECT_FALSE(QISCHAR("1"));
  EXPECT_FALSE(QISCHAR(""));
  EXPECT_EQ(QTF(true), "True");
  EXPECT_EQ(QTF(false), "False");
  EXPECT_EQ(QUPPERPOS("abc", 2), "aBc");
  // A number is measured by its text, four digits here; a list by its element count.
  EXPECT_EQ(QLEN(kit::Value(1234)), 4u);
  EXPECT_EQ(QLEN(kit::Value("abc")), 3u);
  EXPECT_EQ(QLEN(kit::Value(kit::Array{1, 2})), 2u);
  // Thousands commas are skipped, leading blanks ignored, and reading stops at the first character
  // that is not part of a number; no number gives 0.
  EXPECT_EQ(QVAL("1,234.50").asNumber(), 1234.5);
  EXPECT_EQ(QVAL("  -12abc").asNumber(), -12);
  EXPECT_EQ(QVAL("abc").asNumber(), 0);
}

// The pattern may match anywhere in the text, the text is trimmed first, and a pattern that fails
// to compile gives false instead of raising.
TEST(QRegex, SearchesAnywhereAndSurvivesBadPatterns) {
  const struct {
    const char* pattern;
    const char* text;
    bool caseSensitive;
    bool want;
  } cases[] = {
      {"b+c", "aabbbcd", true, true}, {"^abc$", "abc   ", true, true},  // the text is trimmed
      {"ABC", "xabcx", true, false},  {"ABC", "xabcx", false, true},
      {"(", "anything", true, false},  // does not compile: false
      {"[z-a]", "z", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QREGEX(c.pattern, c.text, c.caseSensitive), c.want) << c.pattern;
}

TEST(QRegex, AHostilePatternEndsWithoutAMatch) {
  kit::DebugLines lines;
  const std::string text = std::string(40, 'a') + "!";
  // Nested quantifiers on 40 "a" and a final "!" need a vast amount of backtracking; the call must
  // give up, answer false and leave a debug line.
  EXPECT_FALSE(QREGEX("^(a+)+$", text));
  EXPECT_FALSE(lines.lines().empty());
}

TEST(QRegex, ManyDistinctPatternsStayCorrect) {
  // Three hundred distinct patterns, each against a text that holds it, so no result from one
  // pattern can stand in for another's.
  for (int i = 0; i < 300; ++i)
    EXPECT_TRUE(QREGEX("x" + std::to_string(i) + "y", "ax" + std::to_string(i) + "yb")) << i;
}

TEST(CompareCharCrc, WeightedSums) {
  // Surrounding blanks do not count, but order does: "abc" and "cba" differ. A number compares
  // equal to its text.
  EXPECT_TRUE(COMPARECHARCRC(kit::Value("abc"), kit::Value("  abc  ")));
  EXPECT_FALSE(COMPARECHARCRC(kit::Value("abc"), kit::Value("cba")));
  EXPECT_TRUE(COMPARECHARCRC(kit::Value(12), kit::Value("12")));
}

TEST(QStrRandom, LengthAndAlphabet) {
  const std::string s = QSTRRANDOM(200);
  ASSERT_EQ(s.size(), 200u);
  for (char c : s) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
  // The default length is one character.
  EXPECT_EQ(QSTRRANDOM().size(), 1u);
}

TEST(QStrDelBlankLine, JoinsLinesAndTightensTags) {
  // Line breaks and the blanks after them go, and so does the blank between a tag and the text
  // after it.
  EXPECT_EQ(QSTRDELBLANKLINE("<a>\r\n\r\n  <b> x"), "<a><b>x");
  // Given its own break text and true, the text comes back unchanged.
  EXPECT_EQ(QSTRDELBLANKLINE("uno\r\ndos", "\r\n", true), "uno\r\ndos");
  EXPECT_EQ(QSTRDELBLANKLINE("a    b"), "a b");
}

TEST(QDecodeEsc2Html, BreaksAndEscapes) {
  EXPECT_EQ(QDECODEESC2HTML("one\r\ntwo"), "one<br>two");
  // Escaped breaks, written as backslash letters, become "<br>" like real ones.
  EXPECT_EQ(QDECODEESC2HTML("one\\r\\ntwo"), "one<br>two");
  // Known escapes are decoded; an unknown one such as "\q" is kept with its backslash.
  EXPECT_EQ(QDECODEESC2HTML("a\\tb\\\"c\\q"), "a\tb\"c\\q");
  EXPECT_EQ(STRDECODEESCAPE("x\\0y"), std::string("x\0y", 3));
  // A backslash at the very end has nothing to escape and is kept.
  EXPECT_EQ(STRDECODEESCAPE("end\\"), "end\\");
}

TEST(StrToHashArray, ObjectsListsTextsNumbers) {
  // Spaces around colons, nested lists and maps, an empty map and a trailing line break are all
  // accepted.
  const kit::Value v = STRTOHASHARRAY("{\"a\" : 1, \"b\": [1, \"x\", {\"c\": 2.50}], \"d\": {}, \"e\": \"[x]: y\"}\r\n");
  ASSERT_TRUE(v.isMap());
  const kit::Map& m = v.asMap();
  EXPECT_EQ(m.find("a")->asNumber(), 1);
  // Lists count from 1, so element 2 of "b" is "x" and element 3 the inner map.
  const kit::Array& b = m.find("b")->asArray();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[2].asText(), "x");
  EXPECT_EQ(b[3].asMap().find("c")->asNumber(), 2.5);
  EXPECT_TRUE(m.find("d")->isMap());
  EXPECT_EQ(m.find("e")->asText(), "[x]: y");  // a text value is data, not notation
}

TEST(StrToHashArray, OutsideTextNeverRunsCodeAndBadNotationFails) {
  // Names, code blocks, true, null, a missing colon, an unclosed text and empty input all raise,
  // so of the shapes tried only numbers, texts, lists and maps are read.
  const char* bad[] = {
      "{\"a\": QSTRRANDOM(5)}", "{\"a\": AppData:DIR_Datos}", "{\"a\": {|| 1}}", "{\"a\": true}",
      "{\"a\": null}",          "{\"a\" 1}",                   "{\"a\": \"open", "",
  };
  for (const char* text : bad) EXPECT_THROW(STRTOHASHARRAY(text), kit::Error) << text;
}

TEST(QRegex, APatternThatDoesNotCompileIsLogged) {
  kit::DebugLines lines;
  EXPECT_FALSE(QREGEX("a(b", "ab"));
  // Exactly one debug line, and it names the failing pattern.
  ASSERT_EQ(lines.lines().size(), 1u);
  EXPECT_NE(lines.lines()[0].find("a(b"), std::string::npos) << lines.lines()[0];
}
