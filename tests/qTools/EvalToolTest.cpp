// The library's routines by name: every one is registered, and qtools-eval
// run as a separate process answers one JSON line per expression.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/core/Eval.h"
#include "qTools/Source/qRoutines.h"

namespace {

// Runs a shell command and returns all of its standard output, read in 4096-byte chunks until
// fread gives 0. A failed popen gives the empty text. The exit status from pclose is ignored.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  pclose(pipe);
  return out;
}

// Path to the qtools-eval binary below the build folder named by the QUOREL_BINARY_DIR macro.
const std::string kTool = std::string(QUOREL_BINARY_DIR) + "/tools/qtools-eval/qtools-eval";

}  // namespace

// registerLibraryRoutines must run before the lookups so the names are in the registry. Each name
// is checked on its own, so a failure reports that name.
TEST(Routines, EveryUtilityRoutineIsCallableByName) {
  qtools::registerLibraryRoutines();
  const char* names[] = {
      "QTOKEN", "__STRTOKEN", "QSTRNORIGHT", "QRIGHTCHAR", "QSTRNOBORDERS", "QSTRDIV", "QRSUBDIR", "QSTRDEL",
      "QSTRTRAN", "QAT", "QIN", "QSTRDELIMITED", "QSTRDELDELIMITED", "QSTRTRANDELIMITED", "QUPLOWERSTR",
      "QUPPERPOS", "QTF", "QISCHAR", "QLEN", "QVAL", "QREGEX", "COMPARECHARCRC", "QSTRRANDOM",
      "QSTRDELBLANKLINE", "QDECODEESC2HTML", "STRTOHASHARRAY", "QSTR", "QRZERO", "QTRANSFORM",
      "QPICSCRLLNUM", "QNUM2SRT", "QGETNUMPICTURE", "QNUMDEC", "QDEC", "QCHARISNUMBER", "ISINTEGER",
      "ISREALNUMBER", "QISNUMBER", "QHEX2DEC", "HEXTONUM", "QROUNDBANK", "QNTOSTR", "YMD", "QDTOCH",
      "QSTRYMONTH", "QNMONTH", "QCMONTH", "QNYEAR", "QNTOCDAY", "QSTRDOW", "QSTRMONTH", "QDTOSTR",
      "ISLEAPYEAR", "QDAYSOFMONTH", "LASTDAY", "QDT2D", "QADDDAYS", "QNELAPYEARS", "QCELAPYEARS",
      "QNELAPWEEKS", "QCELAPWEEKS", "QISDATE", "DATETIME", "HOUR", "MINUTE", "TTOS", "STOT", "TTOC", "CTOT",
      "HGETPOS", "HGETKEYS", "HGETVALUES", "HGETPAIRAT", "HDEL", "HCLONE", "HEVAL", "QLIST2ARRAY",
      "QARRAY2LIST", "QLISTNOEMPTY", "QLIST2BLOCKARRAY", "QARRAY2BLOCKARRAY", "QAAPPEND", "QAGET",
      "QADELETE", "QADEL", "QAINSERT", "QAASSIGN", "QARRAYUNIQUE", "QAMAX", "QACOUNT", "QSTACK", "QPUSH",
      "QPOP", "QSTRISUTF8", "QASC2UTF8", "QSTR2UTF8", "QUTF8TOASC", "QUTF8TOSTR", "HB_UTF8TOSTR",
      "JAVA2UTF8", "QSTRISSCAPED", "QSCAPEDTOSTRING", "HB_BASE64ENCODE", "HB_BASE64DECODE", "QSTR2BASE64",
      "QBASE64TOSTR", "QHEX2BASE64", "QSTRTOBIN", "QCHARTOBIN", "QSTR2ASCII", "QHEX2ASCII", "XMLVALID",
      "NEWNODE", "X509TOSTRDATETIME",
  };
  for (const char* name : names) EXPECT_TRUE(kit::isRoutineRegistered(name)) << name;
  // Token 3 of 'a;;c' is 'c', so the empty text between the two separators counts as token 2.
  EXPECT_EQ(kit::evaluate("QTOKEN('a;;c', ';', 3)").asText(), "c");
  EXPECT_EQ(kit::evaluate("QIN(9, {4, 6, 9, 11})").asLogical(), true);
}

TEST(EvalTool, OneJsonLinePerExpression) {
  // Each expression is one single-quoted shell argument, and stderr is discarded. The tool must
  // print one JSON object per argument, in order, with expr, value and type, and inner double
  // quotes escaped. The unfinished 'QSTR(' gets an error field instead of value and type, and it
  // does not stop the output.
  const std::string out = run("'" + kTool + "' 'QNTOSTR(1000000)' 'QADDDAYS(STOD(\"20240131\"), 30)' 'QSTR(' 2>/dev/null");
  EXPECT_EQ(out,
            "{\"expr\": \"QNTOSTR(1000000)\", \"value\": \"( un millón pesos 00/100 m.n. )\", \"type\": \"text\"}\n"
            "{\"expr\": \"QADDDAYS(STOD(\\\"20240131\\\"), 30)\", \"value\": \"2024-02-29\", \"type\": \"date\"}\n"
            "{\"expr\": \"QSTR(\", \"error\": \"Syntax error: unexpected end: QSTR(\"}\n");
}

TEST(EvalTool, ReadsLinesFromStandardInputInUtf8) {
  // The file is written in binary so the first line's CR LF reaches the tool unchanged. The
  // expected output shows several rules. The CR is not part of the expression. The blank line
  // produces no object. A map value is written as JSON, keeping 2.50's two decimals, not as a
  // quoted string. A run-time type error becomes an error object.
  const std::string input = ::testing::TempDir() + "/qtools-eval-input.txt";
  {
    FILE* f = std::fopen(input.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("QUPLOWERSTR(\"ÁRBOL verde\")\r\n"
               "STRTOHASHARRAY('{\"a\": [1, \"x\"], \"b\": {\"ñ\": 2.50}}')\n"
               "\n"
               "QSTRMONTH(.T.)\n",
               f);
    std::fclose(f);
  }
  const std::string out = run("'" + kTool + "' < '" + input + "' 2>/dev/null");
  EXPECT_EQ(out,
            "{\"expr\": \"QUPLOWERSTR(\\\"ÁRBOL verde\\\")\", \"value\": \"Árbol Verde\", \"type\": \"text\"}\n"
            "{\"expr\": \"STRTOHASHARRAY('{\\\"a\\\": [1, \\\"x\\\"], \\\"b\\\": {\\\"ñ\\\": 2.50}}')\", "
            "\"value\": {\"a\": [1, \"x\"], \"b\": {\"ñ\": 2.50}}, \"type\": \"map\"}\n"
            "{\"expr\": \"QSTRMONTH(.T.)\", \"error\": \"Tipo de Dato Inválido: QSTRMONTH\"}\n");
  std::remove(input.c_str());
}
