// bench_kiosk [--articles N] [--lookups N]
//
// 1. Start to window shown: from the program's start (the toolkit not yet
//    running) to the kiosk window shown with its slot claimed, on the demo
//    shop (build/demo); then the same for further windows in this process.
// 2. Enter to display: on a shop of a million articles (build/bench-data,
//    written by shopgen once and reused), the codes of its sample are typed
//    with real key events and the time from the Enter key event to its
//    return (labels, photo and timer done) is measured; the lookup core on
//    its own is timed too.
// Runs on Qt's offscreen platform unless another is asked for.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/core/NumberText.h"
#include "platform/gui/Application.h"
#include "platform/gui/Keys.h"
#include "Quorel/Source/ArticleDisplay.h"
#include "Quorel/Source/ProdCotizador.h"
#include "Quorel/Source/Quorel.h"
#include "qTools/Source/qToolInit.h"
#include "qTools/Source/qUsers.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
  double min, median, p90, p99, max, mean;
};

Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))]; };
  return {v.front(), at(0.5), at(0.9), at(0.99), v.back(),
          std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size())};
}

// A number with `places` decimals and a point, whatever the locale Qt set.
std::string decimal(double v, int places = 3) { return kit::fixedText(v, places); }

void print(const char* what, const Stats& s, std::size_t n) {
  std::printf("%-44s n=%-5zu median %s ms  p90 %s  p99 %s  min %s  max %s  mean %s\n", what, n,
              decimal(s.median).c_str(), decimal(s.p90).c_str(), decimal(s.p99).c_str(), decimal(s.min).c_str(),
              decimal(s.max).c_str(), decimal(s.mean).c_str());
}

bool ensureBulkShop(const std::string& dir, unsigned long articles) {
  if (fs::exists(dir + "Articulo.dbf") && fs::exists(dir + "codigos.txt")) return true;
  std::printf("writing %lu articles to %s (once; later runs reuse it)...\n", articles, dir.c_str());
  std::fflush(stdout);
  const std::string command = std::string("'") + SHOPGEN + "' '" + dir + "' --articles " + std::to_string(articles);
  return std::system(command.c_str()) == 0;
}

// Settings of a kiosk on these folders in `app`, and slots Quorel1..n.
void install(const std::string& app, const std::string& datos, const std::string& imagenes, int nSlots) {
  const std::string users = app + "Usuarios/";
  fs::create_directories(users);
  std::ofstream(app + "Quorel.Ini") << "[DIR]\r\nDatos=" << datos << "\r\nUsuarios=" << users
                                    << "\r\nImagenes=" << imagenes << "\r\n";
  quorel::SetAppDirectory(app);
  qtools::QSETAPPDATA("DIR_Usuarios", kit::Value(users));
  for (int i = 1; i <= nSlots; ++i) {
    qtools::QUser user;
    user.lNuevo = true;
    user.Save("Quorel" + std::to_string(i));
    user.Close();
  }
}

// A real kiosk process on the demo shop: from its start to its slot claimed,
// which it does once its window is shown (the user's log of the day appears).
double processStart(const std::string& dir, const std::string& demo, int run) {
  const std::string app = dir + "proc" + std::to_string(run) + "/";
  const std::string users = app + "Usuarios/";
  fs::create_directories(users);
  std::ofstream(app + "Quorel.Ini") << "[DIR]\r\nDatos=" << demo << "Datos/\r\nUsuarios=" << users
                                    << "\r\nImagenes=" << demo << "Imagenes/\r\n[DEFAULT]\r\nINICIO=.T.\r\n";
  fs::copy_file(QUOREL_KIOSK, app + "quorel");
  const std::string program = app + "quorel";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const Clock::time_point t0 = Clock::now();
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  double took = -1;
  while (ms(Clock::now() - t0) < 20000) {
    std::error_code ec;
    bool logged = false;
    for (const auto& e : fs::directory_iterator(users + "Bitacoras", ec))
      if (e.path().filename().string().rfind("Quorel1(", 0) == 0) logged = true;
    if (logged) {
      took = ms(Clock::now() - t0);
      break;
    }
    ::usleep(200);
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return took;
}

void typeCode(kit::WindowHandle w, const std::string& code) {
  for (const char c : code) {
    int vk = static_cast<unsigned char>(c);
    if (vk >= 'a' && vk <= 'z') vk -= 32;
    kit::sendKey(w, vk, c >= 'A' && c <= 'Z');
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point programStart = Clock::now();
  unsigned long articles = 1000000;
  std::size_t maxLookups = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--articles") articles = kit::parseInteger<unsigned long>(argv[i + 1]).value_or(0);
    else if (a == "--lookups") maxLookups = kit::parseInteger<std::size_t>(argv[i + 1]).value_or(0);
  }
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  const std::string build = QUOREL_BUILD_DIR "/";
  const std::string demo = build + "demo/";
  const std::string bulk = build + (articles == 1000000 ? std::string("bench-data/")
                                                        : "bench-data-" + std::to_string(articles) + "/");
  // The shop is written before the clock of the start is read again.
  if (!ensureBulkShop(bulk, articles)) {
    std::fprintf(stderr, "bench_kiosk: shopgen failed\n");
    return 1;
  }
  const Clock::time_point start = Clock::now();
  const Clock::duration shopTime = start - programStart;

  kit::startApplication(argc, argv);
  static quorel::TAppData appData;
  kit::installAppData(&appData);
  QTemporaryDir temp;
  const std::string tmp = temp.path().toStdString() + "/";

  // ---- start to window shown, demo shop
  constexpr int kStarts = 20;
  install(tmp + "demo/", demo + "Datos/", demo + "Imagenes/", kStarts + 1);
  std::vector<double> starts;
  std::vector<std::unique_ptr<quorel::TUnitCotizador>> keep;  // slots stay held anyway
  for (int i = 0; i < kStarts; ++i) {
    const Clock::time_point t0 = i == 0 ? start : Clock::now();
    quorel::SetupApplication(kit::Screen().nWidth(), kit::Screen().nHeight());
    auto kiosk = std::make_unique<quorel::TUnitCotizador>();
    kiosk->Show();
    const Clock::time_point t1 = Clock::now();
    if (!kiosk->lShowing() || !kiosk->Lookup().TablesOpen()) {
      std::fprintf(stderr, "bench_kiosk: the kiosk did not start on the demo shop\n");
      return 1;
    }
    starts.push_back(ms(t1 - t0));
    kiosk->Close();
    keep.push_back(std::move(kiosk));
  }
  keep.clear();

  // ---- the real kiosk program, a first start on the demo shop each time
  std::vector<double> processes;
  for (int i = 0; i < 7; ++i) {
    const double t = processStart(tmp, demo, i);
    if (t < 0) {
      std::fprintf(stderr, "bench_kiosk: the kiosk process did not claim its slot\n");
      return 1;
    }
    processes.push_back(t);
  }

  // ---- Enter to display, a million articles
  install(tmp + "bulk/", bulk, demo + "Imagenes/", 1);
  quorel::SetAppDirectory(tmp + "bulk/");
  std::vector<std::string> codes;
  {
    std::ifstream list(bulk + "codigos.txt");
    for (std::string line; std::getline(list, line);) {
      const auto tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string kind = line.substr(tab + 1);
      if (kind == "articulo" || kind == "sinonimo") codes.push_back(line.substr(0, tab));
    }
  }
  if (codes.size() > maxLookups) codes.resize(maxLookups);

  auto kiosk = std::make_unique<quorel::TUnitCotizador>();
  const Clock::time_point open0 = Clock::now();
  kiosk->Show();
  const double openBulk = ms(Clock::now() - open0);
  if (!kiosk->lShowing() || !kiosk->Lookup().TablesOpen()) {
    std::fprintf(stderr, "bench_kiosk: the kiosk did not start on %s\n", bulk.c_str());
    return 1;
  }
  const kit::WindowHandle w = kiosk->hWnd();
  std::vector<double> enter[2], core;
  std::size_t misses = 0;
  for (int round = 0; round < 2; ++round) {  // the second: the same codes again
    for (const std::string& code : codes) {
      kiosk->oDescripcion->cText("");
      typeCode(w, code);
      const Clock::time_point t0 = Clock::now();
      kit::sendKey(w, kit::VK_RETURN);
      const Clock::time_point t1 = Clock::now();
      if (kiosk->oDescripcion->cText().empty()) ++misses;
      enter[round].push_back(ms(t1 - t0));
    }
  }
  // The lookup core alone: seek, synonym, fields and pictures.
  for (const std::string& code : codes) {
    const Clock::time_point t0 = Clock::now();
    const quorel::LookupResult r = kiosk->Lookup().CodigoBuscar(code);
    const quorel::NumberTexts shown = quorel::ShownNumbers(r.display);  // the labels' texts
    core.push_back(ms(Clock::now() - t0));
    if (r.outcome != quorel::LookupOutcome::Found || shown.cPrecio.empty()) ++misses;
  }
  // Enter again with the photo box left out, to show what the picture costs.
  std::vector<double> noPhoto;
  kit::XAppData& app = kit::AppData();
  app.SetData("DIR_Imagenes", kit::Value(tmp + "sin-fotos/"));
  for (const std::string& code : codes) {
    typeCode(w, code);
    const Clock::time_point t0 = Clock::now();
    kit::sendKey(w, kit::VK_RETURN);
    noPhoto.push_back(ms(Clock::now() - t0));
  }

  std::printf("\nbench_kiosk (Qt platform %s)\n", qPrintable(QGuiApplication::platformName()));
  std::printf("shop: %lu articles in %s (%s MB Articulo.dbf)%s\n", articles, bulk.c_str(),
              decimal(static_cast<double>(fs::file_size(bulk + "Articulo.dbf")) / 1e6, 1).c_str(),
              ms(shopTime) > 1000 ? " (written now)" : "");
  std::printf("start to window shown, demo shop: first (program start, toolkit start included) %s ms\n",
              decimal(starts.front(), 1).c_str());
  print("start to window shown, demo shop, again", stats(std::vector<double>(starts.begin() + 1, starts.end())),
        starts.size() - 1);
  print("kiosk process start to window shown, demo", stats(processes), processes.size());
  std::printf("start to window shown, 1M-article shop: %s ms\n", decimal(openBulk, 1).c_str());
  print("Enter to labels+photo filled (1M articles)", stats(enter[0]), enter[0].size());
  print("the same codes again", stats(enter[1]), enter[1].size());
  print("Enter to labels filled, photo missing", stats(noPhoto), noPhoto.size());
  print("lookup core alone (seek + fields)", stats(core), core.size());
  if (misses) std::printf("(%zu lookups found nothing)\n", misses);
  kiosk.reset();
  quorel::SetAppDirectory(std::nullopt);
  kit::installAppData(nullptr);
  return misses ? 1 : 0;
}
