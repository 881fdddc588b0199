// Loading settings files into the settings object.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/core/AppData.h"
#include "qTools/Source/AppDataQ.h"
#include "platform/core/Error.h"
#include "platform/core/LogDebug.h"
#include "tests/support/TestSupport.h"
#include "qTools/Source/qMiscellaneous.h"
#include "qTools/Source/qToolInit.h"

using kit::Array;
using kit::Value;
using qtools::DATAFROMINI;

namespace {

using testing_support::writeFile;

// The source line of the first occurrence of `needle` in a library file.
int sourceLine(const std::string& file, const std::string& needle) {
  // An unopenable file makes the first getline fail, so -1 is returned and the callers' ASSERT_GT
  // checks stop the test.
  std::ifstream in(std::string(QUOREL_SOURCE_DIR) + "/" + file);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.find(needle) != std::string::npos) return n;
  return -1;
}

// One line of a logged trace: the routine, a dash, the line number right-aligned in ten columns,
// then CRLF. ("X", 42) gives "X-", eight spaces, "42\r\n".
std::string stackLine(const std::string& routine, int line) {
  std::string number = std::to_string(line);
  return routine + "-" + std::string(10 - number.size(), ' ') + number + "\r\n";
}

// The settings object as the application has it, with one operation whose
// name a settings entry can take.
class AppDataWithOperation : public qtools::QAppData {
 public:
  // Reserving DIR_REFRESH makes a Refresh entry in section DIR collide with an operation name,
  // which the trace test relies on.
  AppDataWithOperation() { reserveOperation("DIR_REFRESH"); }
};

class SettingsLoader : public ::testing::Test {
 protected:
  // DATAFROMINI stores into whichever object is installed. TearDown uninstalls it so no pointer to
  // this fixture's member outlives the test.
  void SetUp() override { kit::installAppData(&data); }
  void TearDown() override { kit::installAppData(nullptr); }

  std::string ini(const std::string& bytes) {
    // Every call rewrites the same Quorel.Ini in the scratch folder and returns its path.
    const std::string path = dir.file("Quorel.Ini");
    writeFile(path, bytes);
    return path;
  }

  AppDataWithOperation data;
  testing_support::ScratchDir dir{"settings"};
};

}  // namespace

// Every row of the loader's typing table, read from a real file.
TEST_F(SettingsLoader, TypesEachWrittenValue) {
  // The "0#" prefix forces a number and "0&" forces text. Leading-zero forms stay text ("007",
  // "0.16", "00"), while "0", ".16" and "-3" become numbers. Only ".T." (any case) is true, and
  // every other dotted or bare letter is false. "1-2" reads as 1, "1,000" and "1e3" stay text, and
  // an empty value is empty text.
  const struct {
    const char* written;
    Value stored;
  } rows[] = {
      {"0&1", Value("1")},        {"0#12", Value(12)},      {"007", Value("007")},
      {"0.16", Value("0.16")},    {"05", Value("05")},      {"00", Value("00")},
      {"0", Value(0)},            {".16", Value(0.16)},     {"-3", Value(-3)},
      {"12.5", Value(12.5)},      {"1-2", Value(1)},        {".T.", Value(true)},
      {".t.", Value(true)},       {".F.", Value(false)},    {"T", Value(false)},
      {"F", Value(false)},        {"t", Value(false)},      {"f", Value(false)},
      {".", Value(false)},        {"T.", Value(false)},     {".F", Value(false)},
      {"1,000", Value("1,000")},  {"1e3", Value("1e3")},    {"012", Value("012")},
      {"0#012", Value(12)},       {"0&12", Value("12")},    {"", Value("")},
  };
  // Entries E0, E1, ... go in section T. A stored name joins section and entry with an underscore,
  // and it is found here in lower case because names match in any case.
  std::string text = "[T]\r\n";
  for (std::size_t i = 0; i < std::size(rows); ++i)
    text.append("E").append(std::to_string(i)).append("=").append(rows[i].written).append("\r\n");
  DATAFROMINI(ini(text));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(std::string("written: ") + rows[i].written);
    const Value& got = data.get("t_e" + std::to_string(i));
    // Kinds are compared first. Numbers are then compared as doubles and everything else with
    // exactEquals.
    ASSERT_EQ(got.kind(), rows[i].stored.kind());
    if (got.isNumber())
      EXPECT_DOUBLE_EQ(got.asNumber(), rows[i].stored.asNumber());
    else
      EXPECT_TRUE(kit::exactEquals(got, rows[i].stored));
    // The typing rule on its own agrees with the load.
    EXPECT_EQ(qtools::typeIniValue(rows[i].written).kind(), rows[i].stored.kind());
  }
  // Row 9 is "12.5", read back through an upper-case name.
  EXPECT_EQ(data.get("T_E9").decimals(), 1);  // 12.5 keeps its written decimals
}

TEST_F(SettingsLoader, LoadsTheKioskFileAndReturnsWhatItRead) {
  const std::string path = ini(
      "[DIR]\r\nDatos=\r\nUsuarios=C:\\Quorel\\Usuarios\\\r\n\r\n"
      "[DEFAULT]\r\nINICIO=.T.\r\n\r\n[USERS]\r\nversion3=.F.\r\n");
  // The result has four 1-based items: the last value typed, the section names, the entry names of
  // the last section only, and every value in reading order. Here that is DIR's two, DEFAULT's one
  // and USERS' one.
  const Array result = DATAFROMINI(path);

  // An empty value is stored as text, not Nil.
  EXPECT_TRUE(data.get("DIR_Datos").isText());
  EXPECT_EQ(data.get("DIR_DATOS").asText(), "");
  EXPECT_EQ(data.get("dir_usuarios").asText(), "C:\\Quorel\\Usuarios\\");
  EXPECT_TRUE(data.get("DEFAULT_INICIO").asLogical());
  // The file's entry overrides the member the library declares.
  EXPECT_FALSE(data.get("USERS_Version3").asLogical());

  ASSERT_EQ(result.size(), 4u);
  EXPECT_FALSE(result[1].asLogical());  // the last value read
  const Array& sections = result[2].asArray();
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[1].asText(), "DIR");
  EXPECT_EQ(sections[3].asText(), "USERS");
  ASSERT_EQ(result[3].asArray().size(), 1u);  // entries of the last section
  EXPECT_EQ(result[3].asArray()[1].asText(), "version3");
  const Array& values = result[4].asArray();
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[2].asText(), "C:\\Quorel\\Usuarios\\");
  EXPECT_TRUE(values[3].asLogical());
}

TEST_F(SettingsLoader, OneSectionOneEntryAndReadOnlyLoads) {
  const std::string path = ini("[A]\r\nx=1\r\ny=2\r\n[B]\r\nx=3\r\n");

  // With a section argument only that section is loaded and listed.
  const Array onlyB = DATAFROMINI(path, "B");
  EXPECT_FALSE(data.IsData("A_x"));
  EXPECT_EQ(data.get("B_x").asNumber(), 3);
  EXPECT_EQ(onlyB[2].asArray().size(), 1u);

  // One entry in each section; a section without it reads the empty text.
  const Array entryX = DATAFROMINI(path, Value(), "y");
  EXPECT_EQ(data.get("A_y").asNumber(), 2);
  EXPECT_EQ(data.get("B_y").asText(), "");
  EXPECT_EQ(entryX[4].asArray().size(), 2u);

  // A fresh object shows that the read-only load stores nothing. It still types values for the
  // result, but the values list holds only Nil.
  kit::installAppData(nullptr);
  qtools::QAppData untouched;
  kit::installAppData(&untouched);
  const Array readOnly = DATAFROMINI(path, Value(), Value(), true);
  EXPECT_FALSE(untouched.IsData("A_x"));
  EXPECT_EQ(readOnly[1].asNumber(), 3);  // still the last typed value
  ASSERT_EQ(readOnly[4].asArray().size(), 3u);
  for (const Value& v : readOnly[4].asArray().items()) EXPECT_TRUE(v.isNil());
}

TEST_F(SettingsLoader, ReloadOverwritesAndKeepsValuesNoLongerInTheFile) {
  const std::string path = ini("[DIR]\r\nDatos=C:\\a\\\r\nDrivers=C:\\d\\\r\n");
  DATAFROMINI(path);
  // The second load finds the names already present and assigns them rather than failing.
  DATAFROMINI(path);
  EXPECT_EQ(data.get("DIR_Datos").asText(), "C:\\a\\");
  writeFile(path, "[DIR]\r\nDatos=C:\\b\\\r\n");
  // Loading only sets values, so DIR_Drivers keeps its old value after the file drops it.
  DATAFROMINI(path);
  EXPECT_EQ(data.get("DIR_Datos").asText(), "C:\\b\\");
  EXPECT_EQ(data.get("DIR_Drivers").asText(), "C:\\d\\");
}

TEST_F(SettingsLoader, MissingFileAndArgumentsOfAnotherKindLoadNothingQuietly) {
  kit::DebugLines log;
  // An absent file gives a Nil last value, no sections and no log line.
  const Array none = DATAFROMINI(dir.file("absent.ini"));
  EXPECT_TRUE(none[1].isNil());
  EXPECT_EQ(none[2].asArray().size(), 0u);

  const std::string path = ini("[A]\r\nx=1\r\n");
  // A section argument that is not text (5) loads nothing and gathers no sections. An array as the
  // entry argument still gathers the sections but loads no entry. Neither case logs.
  const Array badSection = DATAFROMINI(path, 5);
  EXPECT_FALSE(data.IsData("A_x"));
  EXPECT_EQ(badSection[2].asArray().size(), 0u);
  const Array badEntry = DATAFROMINI(path, Value(), Array{});
  EXPECT_FALSE(data.IsData("A_x"));
  EXPECT_EQ(badEntry[2].asArray().size(), 1u);  // the sections were gathered
  EXPECT_TRUE(log.lines().empty());
}

// A value whose name is an operation of the settings object cannot be made:
// the failure, raised two routine levels down, is logged with its trace and
// the other entries still load.
TEST_F(SettingsLoader, AValueThatCannotBeStoredIsLoggedWithItsTrace) {
  // DIR_Refresh collides with the reserved operation and cannot be stored. Datos comes after it
  // and must still load.
  const std::string path = ini("[DIR]\r\nRefresh=1\r\nDatos=C:\\x\\\r\n");
  kit::DebugLines log;
  DATAFROMINI(path);

  EXPECT_EQ(data.get("DIR_Datos").asText(), "C:\\x\\");
  ASSERT_EQ(log.lines().size(), 1u);
  // The expected line numbers are looked up in the source, so edits to qToolInit.cpp keep the
  // expected trace right. The trace lists the innermost routine first.
  const int addLine = sourceLine("qTools/Source/qToolInit.cpp", "data.AddData(");
  const int callLine = sourceLine("qTools/Source/qToolInit.cpp", "QSETAPPDATA(section");
  ASSERT_GT(addLine, 0);
  ASSERT_GT(callLine, 0);
  EXPECT_EQ(log.lines()[0],
            " DataFromIni: Class member already exists. Data can not be created\r\n"
            "DIR_Refresh\r\n"
            "Error stack trace.\r\n" +
                stackLine("QSETAPPDATA", addLine) + stackLine("DATAFROMINI", callLine));
}

TEST_F(SettingsLoader, StoringDirectlyFailsToTheCaller) {
  qtools::QSETAPPDATA("DIR_Datos", "a");
  // Names match in any case, so this assigns the DIR_Datos just made.
  qtools::QSETAPPDATA("dir_datos", "b");  // assigns the same value
  EXPECT_EQ(data.get("DIR_DATOS").asText(), "b");
  // Called directly, a name that is an operation of the object throws to the caller instead of
  // being logged.
  EXPECT_THROW(qtools::QSETAPPDATA("IsData", 1), kit::Error);

  // Raised at the first routine level: one stack line after the head.
  std::string text;
  // guarded runs the first lambda and hands the raised error to the second. ERRORCATCH turns it
  // into message, name and trace text.
  kit::guarded([] { qtools::QSETAPPDATA("AddData", 1); },
               [&](kit::Error& e) { text = qtools::ERRORCATCH(e); });
  const int addLine = sourceLine("qTools/Source/qToolInit.cpp", "data.AddData(");
  EXPECT_EQ(text,
            "Class member already exists. Data can not be created\r\nAddData\r\n"
            "Error stack trace.\r\n" +
                stackLine("QSETAPPDATA", addLine));
}

// Damaged files load what they can.
TEST_F(SettingsLoader, DamagedFilesLoadWhatTheyCan) {
  // A fixed seed gives the same garbage on every run.
  std::mt19937 rng(7);
  std::string garbage;
  for (int i = 0; i < 300000; ++i) garbage += static_cast<char>(rng() & 0xFF);
  {
    SCOPED_TRACE("binary garbage after good lines");
    DATAFROMINI(ini("[DIR]\r\nDatos=ok\r\n" + garbage));
    EXPECT_EQ(data.get("DIR_Datos").asText(), "ok");
  }
  {
    SCOPED_TRACE("a 10 MB line between entries");
    // The 10 MiB line is dropped, so DIR_Big is not stored, yet the entry after it loads.
    DATAFROMINI(ini("[DIR]\r\nBig=" + std::string(10 * 1024 * 1024, 'x') +
                    "\r\nUsuarios=u\r\n"));
    EXPECT_FALSE(data.IsData("DIR_Big"));
    EXPECT_EQ(data.get("DIR_Usuarios").asText(), "u");
  }
  {
    SCOPED_TRACE("no sections");
    // Brackets are replaced so no garbage byte can open a section. The (text, 24) constructor
    // keeps the three NUL bytes that a C string would cut off: 9 + 12 + 3 = 24.
    qtools::QAppData empty;
    kit::installAppData(&empty);
    std::string noHeadings = garbage.substr(0, 1000);
    std::replace(noHeadings.begin(), noHeadings.end(), '[', '#');
    const Array r =
        DATAFROMINI(ini(std::string("Datos=x\r\nplain text\r\n\0\0\0", 24) + noHeadings));
    EXPECT_EQ(r[2].asArray().size(), 0u);
    // An entry before any section heading is not stored, not even under an empty section name.
    EXPECT_FALSE(empty.IsData("_Datos"));
    // Reinstalls the fixture's object so the local one is not left installed after it goes out of
    // scope.
    kit::installAppData(&data);
  }
}
