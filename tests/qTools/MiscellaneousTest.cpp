// The error description and the small general routines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/core/AppPaths.h"
#include "platform/core/Error.h"
#include "tests/support/TestSupport.h"
#include "qTools/Source/qMiscellaneous.h"

using kit::Array;
using kit::Value;

namespace {

// Builds an argument error with description "Argument error", operation "+", ARGS {1, "a"} and the
// given CARGO. ERRORCATCH reads the title and stack levels from CARGO.
kit::Error errorWithCargo(Value cargo) {
  kit::Error e("Argument error", "+", kit::EG_ARG);
  e.ARGS = Array{1, "a"};
  e.CARGO = std::move(cargo);
  return e;
}

// The heading the guarded block puts first into CARGO.
const char* const kTitle = "Error stack trace.";
// The expected start of the ERRORCATCH text is description, operation and title, each ending in CR
// LF.
const std::string kHead = std::string("Argument error\r\n+\r\n") + kTitle + "\r\n";

// Two routines of ours, the inner one failing by a plain C++ exception.
int gThrowLine = 0;
// Each recorded number is __LINE__ + 1, the line holding KIT_LINE, so the expected trace names the
// exact statement.
int gCallLine = 0;
void innerRoutine() {
  KIT_ROUTINE("INNER");
  gThrowLine = __LINE__ + 1;
  KIT_LINE; throw std::runtime_error("disk on fire");
}
void outerRoutine() {
  KIT_ROUTINE("OUTER");
  gCallLine = __LINE__ + 1;
  KIT_LINE; innerRoutine();
}

// A routine of ours that fails inside a kit helper of another file.
int gReadLine = 0;
void readsTextOfNumber() {
  KIT_ROUTINE("READER");
  gReadLine = __LINE__ + 1;
  // asText on a number fails inside the helper. The trace must still give this line in READER.
  KIT_LINE; (void)Value(5).asText();
}

std::string line(const std::string& routine, int n) {
  const std::string digits = std::to_string(n);
  // Formats one trace line: the name, "-", then the number right-aligned in 10 columns. For
  // example, ("A", 3) gives "A-", nine blanks, "3" and CR LF.
  return routine + "-" + std::string(10 - digits.size(), ' ') + digits + "\r\n";
}

}  // namespace

TEST(ErrorCatch, BuildsHeadAndTheFirstTwoLevelsWithLines) {
  const struct {
    const char* what;
    Value cargo;
    std::string text;
  } cases[] = {
      {"no cargo", Value(), ""},
      {"cargo that is no list", Value(kTitle), ""},
      {"empty cargo list", Array{}, ""},
      {"title only", Array{kTitle}, kHead},
      {"built-in levels skipped",
       Array{kTitle, Array{"AADD", 0}, Array{"QSETAPPDATA", 76}, Array{"DATAFROMINI", 57}, Array{"MAIN", 12}},
       kHead + line("QSETAPPDATA", 76) + line("DATAFROMINI", 57)},
      {"first real level is the last", Array{kTitle, Array{"AADD", 0}, Array{"MAIN", 9}},
       kHead + line("MAIN", 9)},
      {"caller with line 0 still named", Array{kTitle, Array{"A", 3}, Array{"(b)B", 0}},
       kHead + line("A", 3) + line("(b)B", 0)},
      {"only built-in levels", Array{kTitle, Array{"AADD", 0}}, kHead},
      {"an entry that is no pair ends the stack", Array{kTitle, "junk", Array{"A", 3}}, kHead},
      {"a caller that is no pair", Array{kTitle, Array{"A", 3}, Array{5}},
       kHead + line("A", 3)},
      {"a long line number", Array{kTitle, Array{"A", 1234567}},
       kHead + "A-   1234567\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qtools::ERRORCATCH(errorWithCargo(c.cargo)), c.text);
  }
}

// A non-text OPERATION, DESCRIPTION or title entry each make the result the empty text.
TEST(ErrorCatch, FieldsThatAreNotTextGiveTheEmptyText) {
  kit::Error e = errorWithCargo(Array{kTitle});
  e.OPERATION = Value();
  EXPECT_EQ(qtools::ERRORCATCH(e), "");
  e.OPERATION = "x";
  e.DESCRIPTION = 5;
  EXPECT_EQ(qtools::ERRORCATCH(e), "");
  e.DESCRIPTION = "d";
  e.CARGO = Array{7};
  EXPECT_EQ(qtools::ERRORCATCH(e), "");
}

// A foreign exception two levels down still gets the trace of the routines it
// left.
TEST(ErrorCatch, TracesAFailureThatIsNoKitError) {
  std::string text;
  // guarded returns false when the body throws. Its handler gets a kit::Error made from the
  // std::runtime_error, whose message becomes the first line.
  EXPECT_FALSE(kit::guarded([] { outerRoutine(); },
                            [&](kit::Error& e) { text = qtools::ERRORCATCH(e); }));
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "disk on fire");
  // The innermost routine comes first: INNER at its throw line, then OUTER at the line of its
  // call.
  EXPECT_NE(text.find(std::string(kTitle) + "\r\n" + line("INNER", gThrowLine) +
                      line("OUTER", gCallLine)),
            std::string::npos)
      << text;
}

// A failure inside a kit helper names the routine's own line, not the
// helper's.
TEST(ErrorCatch, AFailureInAHelperNamesTheCallingLine) {
  std::string text;
  kit::guarded([] { readsTextOfNumber(); }, [&](kit::Error& e) { text = qtools::ERRORCATCH(e); });
  EXPECT_NE(text.find(line("READER", gReadLine)), std::string::npos) << text;
}

// QVALEMPTY gives the empty value of the same kind: 0, "", false or an empty date. An array comes
// back as the same array (sameAs), not a new one, and NIL stays NIL.
TEST(Miscellaneous, EmptyValueOfEachKind) {
  EXPECT_EQ(qtools::QVALEMPTY(12.5).asNumber(), 0);
  EXPECT_EQ(qtools::QVALEMPTY("abc").asText(), "");
  EXPECT_FALSE(qtools::QVALEMPTY(true).asLogical());
  EXPECT_TRUE(qtools::QVALEMPTY(kit::Date::fromYmd(2024, 1, 2)).asDate().empty());
  const Value list = Array{1};
  EXPECT_TRUE(qtools::QVALEMPTY(list).asArray().sameAs(list.asArray()));
  EXPECT_TRUE(qtools::QVALEMPTY(Value()).isNil());
}

// Only "S" exactly (not "s" or "Si"), 1 and true give the first code, and other values give the
// next one. With no second argument the codes are 1 and 2, and with 3 they are 3 and 4. NIL
// raises.
TEST(Miscellaneous, LogicCheck) {
  EXPECT_EQ(qtools::QLOGICCHECK("S"), 1);
  EXPECT_EQ(qtools::QLOGICCHECK("Si"), 2);
  EXPECT_EQ(qtools::QLOGICCHECK("s"), 2);
  EXPECT_EQ(qtools::QLOGICCHECK(1, 3), 3);
  EXPECT_EQ(qtools::QLOGICCHECK(2, 3), 4);
  EXPECT_EQ(qtools::QLOGICCHECK(false, 3), 4);
  EXPECT_EQ(qtools::QLOGICCHECK(true), 1);
  EXPECT_THROW(qtools::QLOGICCHECK(Value()), kit::Error);
}

TEST(Miscellaneous, PathOk) {
  const std::string sep(1, kit::kPathSeparator);
  // QPATHOK adds the platform separator only when it is missing, and the empty text becomes the
  // separator alone.
  EXPECT_EQ(qtools::QPATHOK("C:" + sep + "Datos"), "C:" + sep + "Datos" + sep);
  EXPECT_EQ(qtools::QPATHOK("C:" + sep + "Datos" + sep), "C:" + sep + "Datos" + sep);
  EXPECT_EQ(qtools::QPATHOK(""), sep);
}

// Each name gives a value and, with a second argument of 2, a 1-based position. An empty or
// unknown name gives value 0 and position 1. Names ignore case, and short forms such as "AZ" and
// "G" are accepted. A second argument of 1 gives the list of 9 upper-case names.
TEST(Miscellaneous, ColourByName) {
  const struct {
    const char* name;
    int value;
    int position;
  } cases[] = {
      {"rojo", 128, 5},      {"AZ", 8388608, 2},    {"G", 12632256, 8},
      {"", 0, 1},            {"azulado", 0, 1},     {"grisclaro", 12632256, 9},
      {"Cafe", 32896, 7},    {"CYAN", 8421376, 4},  {"magenta", 8388736, 6},
      {"verde", 32768, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qtools::QCOLOR(c.name).asNumber(), c.value);
    EXPECT_EQ(qtools::QCOLOR(c.name, 2).asNumber(), c.position);
  }
  const Value names = qtools::QCOLOR("x", 1);
  ASSERT_EQ(names.asArray().size(), 9u);
  EXPECT_EQ(names.asArray()[9].asText(), "GRISCLARO");
}

TEST(Miscellaneous, FindFile) {
  testing_support::ScratchDir dir("find");
  for (const char* name : {"b.txt", "A.TXT", "c.dbf", ".hidden.txt", "noext"})
    testing_support::writeFile(dir.file(name), "x");
  std::filesystem::create_directory(dir.file("aa.txt"));  // a folder is no match
  const std::string folder = dir.folder();

  // QFINDFILE returns {found, the name as on disk, folder + name}. Matching ignores case and
  // supports * and ?, and folders never match. No match, a missing folder or an empty pattern give
  // {false, "", ""}.
  const Array txt = qtools::QFINDFILE(folder, "*.txt");
  EXPECT_TRUE(txt[1].asLogical());
  EXPECT_EQ(txt[2].asText(), "A.TXT");
  EXPECT_EQ(txt[3].asText(), folder + "A.TXT");
  EXPECT_EQ(qtools::QFINDFILE(folder, "C.DBF")[2].asText(), "c.dbf");
  EXPECT_EQ(qtools::QFINDFILE(folder, "?.dbf")[2].asText(), "c.dbf");
  EXPECT_EQ(qtools::QFINDFILE(folder, "no*.*")[2].asText(), "noext");

  for (const auto& none : {qtools::QFINDFILE(folder, "*.zip"),
                           qtools::QFINDFILE(folder + "missing/", "*.*"),
                           qtools::QFINDFILE(folder, "")}) {
    EXPECT_FALSE(none[1].asLogical());
    EXPECT_EQ(none[2].asText(), "");
    EXPECT_EQ(none[3].asText(), "");
  }
}

// ISLINKED takes names split by commas or blanks, each optionally followed by "()" and surrounded
// by blanks. It is true only when every name is registered. Empty text or a name joined with a
// semicolon gives false.
TEST(Miscellaneous, IsLinkedAsksTheRoutineRegistry) {
  EXPECT_TRUE(qtools::ISLINKED("QLIST2ARRAY"));
  EXPECT_TRUE(qtools::ISLINKED("  qpush()  "));
  EXPECT_TRUE(qtools::ISLINKED("QPUSH ()"));
  EXPECT_TRUE(qtools::ISLINKED("QPUSH, QPOP QADEL()"));
  EXPECT_FALSE(qtools::ISLINKED("QPUSH, NOSUCHROUTINE"));
  EXPECT_FALSE(qtools::ISLINKED("NOSUCHROUTINE"));
  EXPECT_FALSE(qtools::ISLINKED(""));
  EXPECT_FALSE(qtools::ISLINKED("QPUSH;rm"));
}

// The scale is 100 times the smaller of the width and height ratios to 740x530. For 1366x768, 1366
// / 740 gives 184.6 and 768 / 530 gives 144.9, so 144.9057 is used. Zero or negative sizes give
// 100.
TEST(AppPaths, ScaleForCommonScreens) {
  const struct {
    int w, h;
    double scale;
  } cases[] = {
      {640, 480, 86.4865},   {800, 600, 108.1081},  {1024, 768, 138.3784},
      {1366, 768, 144.9057}, {1920, 1080, 203.7736}, {740, 530, 100.0},
      {0, 0, 100.0},         {-5, 768, 100.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_NEAR(kit::scaleFor(c.w, c.h, 740, 530), c.scale, 0.00005);
  }
  EXPECT_EQ(kit::scaleFor(740, 530, 740, 530), 100.0);
  // trunc confirms where the results fall around whole numbers: 86.4865 truncates to 86, and
  // 203.7736 to 203.
  EXPECT_EQ(std::trunc(kit::scaleFor(640, 480, 740, 530)), 86.0);
  EXPECT_EQ(std::trunc(kit::scaleFor(1920, 1080, 740, 530)), 203.0);
}

TEST(AppPaths, ExecutableFolderEndsWithTheSeparator) {
  // executableDir must end in the separator and be the folder holding this test binary.
  const std::string dir = kit::executableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), kit::kPathSeparator);
#ifdef _WIN32
  EXPECT_TRUE(std::filesystem::exists(dir + "test_qtools.exe"));
#else
  EXPECT_TRUE(std::filesystem::exists(dir + "test_qtools"));
#endif
}
