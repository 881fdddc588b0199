// The kiosk program started under a locale that writes decimals with a
// comma says in its debug output what it says under C.UTF-8: the settings
// and tables it reads mean the same numbers whatever the user's locale.
#include <QProcess>

#include "tests/Quorel/app/AppTestSupport.h"
#include "tests/support/LocaleSupport.h"
#include "tests/support/SampleShop.h"

namespace {

using apptest::KioskSetup;
namespace fs = std::filesystem;

bool dayLogOf(const std::string& users, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(users + "Bitacoras", ec))
    if (e.path().filename().string().rfind(name + "(", 0) == 0) return true;
  return false;
}

std::vector<std::string> linesOf(const QByteArray& bytes) {
  std::vector<std::string> lines;
  for (const QByteArray& line : bytes.split('\n'))
    if (!line.isEmpty()) lines.push_back(line.toStdString());
  return lines;
}

// Runs the kiosk program under `locale` until it holds its session slot (it
// writes its user's log of the day then, after the settings and the tables
// are read), stops it and returns its debug output, line by line.
std::vector<std::string> debugOutputUnder(const std::string& program, const std::string& users,
                                          const char* locale) {
  fs::remove_all(users + "Bitacoras");
  QProcess kiosk;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("LC_ALL", locale);
  kiosk.setProcessEnvironment(env);
  kiosk.start(QString::fromStdString(program), {});
  const bool started = apptest::waitFor([&] { return dayLogOf(users, "Quorel1"); }, 60000);
  kiosk.terminate();
  if (!kiosk.waitForFinished(10000)) {
    kiosk.kill();
    kiosk.waitForFinished(10000);
  }
  EXPECT_TRUE(started) << "the kiosk did not take its slot under " << locale << ":\n"
                       << kiosk.readAllStandardError().toStdString();
  return linesOf(kiosk.readAllStandardError());
}

TEST(KioskUnderAnotherLocale, PrintsTheSameDebugLinesAsUnderC) {
  // Without the locale the kiosk would quietly run under C and prove nothing.
  ASSERT_TRUE(testing_support::ScopedLocale(testing_support::kCommaLocale).ok())
      << testing_support::missingLocaleMessage(testing_support::kCommaLocale);
  KioskSetup setup;
  // The sample shop without ArtSinnm (its absence is logged), settings with
  // decimals, and a scale layout that cannot be used (logged with its numbers).
  const fs::path datos = setup.root.path() / "Datos";
  fs::create_directories(datos);
  sampleshop::copyTables(datos, {"Articulo", "Params"});
  testing_support::ScratchDir promos("promos");
  testing_support::writeFile(promos.file("a_bienvenida.png"), "");
  setup.writeDemoIni(datos.string() + "/",
                     "[Promociones]\r\nCarpeta=" + promos.folder() + "\r\nIntervalo=2.5\r\n"
                     "[Bascula]\r\nPrefijos=2\r\nCodigo=2-7\r\nContenido=Peso\r\nValor=8-14\r\nDecimales=3\r\n");
  setup.addSlot("Quorel1");
  const std::string program = setup.appDir + "quorel";
  fs::copy_file(QUOREL_KIOSK, program);

  const std::vector<std::string> underC = debugOutputUnder(program, setup.users, "C.UTF-8");
  const std::vector<std::string> underComma = debugOutputUnder(program, setup.users, testing_support::kCommaLocale);
  EXPECT_EQ(underComma, underC);
  // What the kiosk had to say.
  const auto said = [&](const std::string& what) {
    for (const std::string& line : underC)
      if (line.find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(said("ArtSinnm")) << testing::PrintToString(underC);
  EXPECT_TRUE(said("scale labels off")) << testing::PrintToString(underC);
  EXPECT_FALSE(said("Intervalo")) << testing::PrintToString(underC);
}

}  // namespace
