// The debug output line and the library's debug log file.
#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/core/AppPaths.h"
#include "platform/core/LogDebug.h"
#include "tests/support/TestSupport.h"
#include "qTools/Source/qFileDebuger.h"

using kit::Array;
using kit::Value;

using testing_support::readFile;
using testing_support::writeFile;

TEST(LogDebug, LinesAsTheLibrarySendsThem) {
  // lines() holds the LOGDEBUG output sent after it is made; six calls give six lines.
  kit::DebugLines log;
  kit::LOGDEBUG("fuera del rango", 7);
  kit::LOGDEBUG(Array{"DataFromIni:", "text\r\nmore"});
  kit::LOGDEBUG(Array{"No se Pudo Abrir Archivo de Datos ", "C:\\d\\", "Articulo"});
  kit::LOGDEBUG(Array{Value::number(2.5, 2)});
  kit::LOGDEBUG(Array{"no mostró mensaje" + std::string("Espere")});
  kit::LOGDEBUG("a", Array{1, Array{2, true}}, Value());
  ASSERT_EQ(log.lines().size(), 6u);
  // Arguments are joined by one space, and an array becomes each element preceded by a space. So a
  // lone array gives a line that starts with a blank, and in the last case the nested array adds a
  // second blank before 2.
  EXPECT_EQ(log.lines()[0], "fuera del rango 7");
  // An embedded CRLF stays inside one line.
  EXPECT_EQ(log.lines()[1], " DataFromIni: text\r\nmore");
  EXPECT_EQ(log.lines()[2], " No se Pudo Abrir Archivo de Datos  C:\\d\\ Articulo");
  // The number keeps its declared two decimals.
  EXPECT_EQ(log.lines()[3], " 2.50");
  EXPECT_EQ(log.lines()[4], " no mostró mensajeEspere");
  EXPECT_EQ(log.lines()[5], "a  1  2 .T. NIL");
}

TEST(FileLogDebug, WholeFileWithOneTrailingEndOfFileByte) {
  testing_support::ScratchDir dir("log");
  const std::string path = dir.file("bitacora.txt");

  // With true the file is emptied to a lone end byte and the path is returned.
  EXPECT_EQ(qtools::QFILELOGDEBUG(path, true), path);
  EXPECT_EQ(readFile(path), "\x1A");

  // No argument writes a dash line.
  qtools::QLOGDEBUG();
  EXPECT_EQ(readFile(path), "-----\r\n\x1A");
  qtools::QLOGDEBUG(Array{1, "abc", true});
  // Unlike the display line, file entries join items with one space and no leading blank, and a
  // nested array ends its line before the next item.
  qtools::QLOGDEBUG(Array{Array{1, 2}, 3});
  qtools::QLOGDEBUG("single");
  EXPECT_EQ(readFile(path), "-----\r\n1 abc .T.\r\n1 2\r\n3\r\nsingle\r\n\x1A");

  // Emptied again, the next line starts the file.
  qtools::QFILELOGDEBUG(path, true);
  qtools::QLOGDEBUG(Array{"x"});
  // After emptying, the next entry is the file's first line.
  EXPECT_EQ(readFile(path), "x\r\n\x1A");
}

TEST(FileLogDebug, AppendsToAFileWrittenElsewhere) {
  testing_support::ScratchDir dir("log");
  const std::string path = dir.file("old.txt");
  writeFile(path, "old line\r\n");  // no end-of-file byte
  qtools::QFILELOGDEBUG(path);
  qtools::QLOGDEBUG(Array{"new"});
  // A file without an end byte is kept whole and appended to.
  EXPECT_EQ(readFile(path), "old line\r\nnew\r\n\x1A");

  // With two trailing end bytes only the last is removed before appending, so one stays mid-file.
  writeFile(path, "a\r\n\x1A\x1A");  // only one is dropped
  qtools::QLOGDEBUG(Array{"b"});
  EXPECT_EQ(readFile(path), "a\r\n\x1A" "b\r\n\x1A");
}

TEST(FileLogDebug, AFileThatCannotBeWrittenIsLeftAlone) {
  testing_support::ScratchDir dir("log");
  const std::string missing = dir.file("no/such/folder/log.txt");
  qtools::QFILELOGDEBUG(missing);
  qtools::QLOGDEBUG(Array{"lost"});
  // The missing folder chain is not created.
  EXPECT_FALSE(std::filesystem::exists(missing));

  // A folder in the log's place is neither read as empty nor replaced.
  const std::string folder = dir.file("folder.txt");
  std::filesystem::create_directory(folder);
  writeFile(folder + "/inside", "kept");
  qtools::QFILELOGDEBUG(folder);
  qtools::QLOGDEBUG(Array{"x"});
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(readFile(folder + "/inside"), "kept");

#ifndef _WIN32
  // Nor is a pipe waited on.
  const std::string pipe = dir.file("pipe.txt");
  // A named pipe with no writer; the call must return and leave the pipe in place.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  qtools::QFILELOGDEBUG(pipe);
  qtools::QLOGDEBUG(Array{"x"});
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
#endif
}

TEST(FileLogDebug, DefaultFileIsBesideTheExecutableAndNotTouched) {
  // The executable directory is expected to end with a separator, since the name is appended
  // directly.
  const std::string expected = kit::executableDir() + "bitacora.txt";
  const bool existed = std::filesystem::exists(expected);
  const std::string before = existed ? readFile(expected) : "";
  // Called bare, it only reports the default path; existence and contents are compared before and
  // after.
  EXPECT_EQ(qtools::QFILELOGDEBUG(), expected);
  EXPECT_EQ(std::filesystem::exists(expected), existed);
  if (existed) {
    EXPECT_EQ(readFile(expected), before);
  }
}
