// qtools-gallery [--report FILE] [--open NAME] | --shots FOLDER
//
// One window with a button per dialog of the library, each opened with
// sample data; the result of the last one is shown under the buttons.
// Everything works from the keyboard: Tab to a button and Enter, or Alt with
// the underlined letter.
//
// --report FILE appends a line "NAME<tab>RESULT" (UTF-8) to FILE each time
// a dialog returns: what its caller got back (the return value, then the
// variables passed to be changed, texts in quotes), as the tests check it
// on both toolkits; before it, "NAME<tab>shown: CAPTION" for each modal
// window once it takes input.
// --open NAME opens that dialog at once over the gallery and ends when it
// returns.
// --shots FOLDER (Qt only) opens each main dialog in turn, saves a picture
// of it as FOLDER/<name>.png and closes it, then ends
// (scripts/gallery-shots.sh).
#ifndef _WIN32
#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "platform/gui/qt/QtKit.h"
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/gui/Gui.h"
#include "qTools/Source/qMessage.h"

namespace {

using kit::fromUtf8;
namespace fs = std::filesystem;

std::string reportFile;  // --report

// The events of the given milliseconds, as a delay that keeps windows alive.
void pause(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    kit::Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < until);
}

// A folder of the gallery's own under the system's temporary one, removed
// when the program ends.
const fs::path& scratchFolder() {
  struct Scratch {
    fs::path path;
    Scratch() {
      std::random_device random;
      path = fs::temp_directory_path() / ("qtools-gallery-" + std::to_string(random()));
      fs::create_directories(path);
    }
    ~Scratch() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static Scratch scratch;
  return scratch.path;
}

struct Sample {
  const char* name;     // file name of its picture
  const char* caption;  // the gallery's button
  std::function<std::string()> open;  // what it returned, as text
};

kit::Array fruitRows() {
  const char* names[] = {"Manzana roja", "Pera", "Uva verde", "Plátano tabasco", "Naranja", "Limón",
                         "Sandía", "Melón", "Papaya", "Piña", "Mango", "Fresa", "Durazno",
                         "Guayaba", "Mandarina", "Toronja", "Kiwi", "Ciruela"};
  kit::Array rows;
  int n = 1;
  for (const char* name : names) {
    rows.append(kit::Array{kit::Value(fromUtf8(name)), kit::Value::number(9.5 + n * 3.25, 2),
                           kit::Value(100 + n)});
    ++n;
  }
  return rows;
}

std::string copySample(bool move) {
  const std::string base = scratchFolder().generic_string() + "/";
  fs::create_directories(base + "origen");
  std::vector<std::string> files;
  for (int i = 1; i <= 30; ++i) {
    const std::string f = base + "origen/archivo" + std::to_string(i) + ".txt";
    std::ofstream(f) << std::string(static_cast<std::size_t>(i) * 40000, 'x');
    files.push_back(f);
  }
  kit::Array from;
  for (const auto& f : files) from.append(kit::Value(f));
  const bool ok = move ? qtools::MSGMOVE(kit::Value(from), kit::Value(base + "movidos/"))
                       : qtools::MSGCOPY(kit::Value(from), kit::Value(base + "copias/"));
  // What the files became: how many reached the target, how many are left.
  const auto count = [](const fs::path& folder) {
    std::error_code error;
    return std::distance(fs::directory_iterator(folder, error), fs::directory_iterator());
  };
  return std::string(ok ? ".T. " : ".F. ") + std::to_string(count(base + (move ? "movidos" : "copias"))) +
         " en destino, " + std::to_string(count(base + "origen")) + " en origen";
}

std::vector<Sample> samples(kit::Form& gallery) {
  return {
      {"qmsginfo", "QMSGINFO", [] { return std::to_string(qtools::QMSGINFO(fromUtf8("Los precios se actualizaron."))); }},
      {"qmsgwarning", "QMSGWARNING",
       [] { return std::to_string(qtools::QMSGWARNING(fromUtf8("Quedan pocos artículos en existencia."))); }},
      {"qmsgstop", "QMSGSTOP", [] { return std::to_string(qtools::QMSGSTOP(fromUtf8("El Código ingresado no existe."))); }},
      {"qmsgyesno", "QMSGYESNO",
       [] { return qtools::QMSGYESNO(fromUtf8("¿Desea cerrar la caja?"), std::nullopt, 2) ? ".T." : ".F."; }},
      {"msgoptions", "MSGOPTIONS",
       [] {
         return std::to_string(qtools::MSGOPTIONS(kit::Array{kit::Value("&Contado"), kit::Value(fromUtf8("C&rédito")),
                                                            kit::Value("&Vales")},
                                                 fromUtf8("Forma de pago")));
       }},
      {"msgoptionslist", "MSGOPTIONSLIST",
       [] {
         kit::Array options;
         for (const char* o : {"Lista 1: público", "Lista 2: mayoreo", "Lista 3: distribuidor", "Lista 4: empleados",
                               "Lista 5: especial"})
           options.append(kit::Value(fromUtf8(o)));
         return std::to_string(qtools::MSGOPTIONSLIST(options, fromUtf8("Elija la lista de precios")));
       }},
      {"msgarray", "MSGARRAY",
       [] {
         return kit::TOSTRING(qtools::MSGARRAY(kit::Value(fruitRows()), {"Fruta", "Precio"},
                                               fromUtf8("Frutas y verduras"), std::nullopt, true, true, true, true));
       }},
      {"msgedit", "MSGEDIT",
       [] {
         kit::Value price = kit::Value::number(1234.5, 2);
         const bool ok = qtools::MSGEDIT(std::string("Precio"), fromUtf8("Nuevo precio del artículo:"), price);
         return (ok ? ".T. " : ".F. ") + kit::TOSTRING(price);
       }},
      {"msgedittext", "MSGEDIT (texto)",
       [] {
         kit::Value name(std::string(20, ' '));
         const bool ok = qtools::MSGEDIT(std::string("Cliente"), std::string("Nombre del cliente:"), name, "",
                                         false, false, std::string("@!"));
         return (ok ? ".T. \"" : ".F. \"") + name.asText() + "\"";
       }},
      {"msgeditcombo", "MSGEDIT (lista)",
       [] {
         kit::Value choice{std::string()};
         const bool ok = qtools::MSGEDIT(std::string("Pago"), std::string("Forma de pago:"), choice, "", false,
                                         false, std::nullopt,
                                         kit::Array{kit::Value("Contado"), kit::Value(fromUtf8("Crédito")),
                                                    kit::Value("Vales")});
         return (ok ? ".T. \"" : ".F. \"") + choice.asText() + "\"";
       }},
      {"msgdate", "MSGDATE",
       [] {
         kit::Value from(kit::Date::fromYmd(2024, 1, 1)), to(kit::Date::fromYmd(2024, 1, 31));
         const bool ok = qtools::MSGDATE(std::nullopt, std::string("Ventas del periodo"), from, to);
         return (ok ? ".T. " : ".F. ") + kit::TOSTRING(from) + " - " + kit::TOSTRING(to);
       }},
      {"waiton", "WAITON",
       [] {
         kit::ProgressBar* bar = qtools::WAITON(std::nullopt, "Revisando la tabla de precios", 50.0);
         for (int i = 1; i <= 50; ++i) {
           bar->nValue(i);
           qtools::WAITSAY("Registro " + std::to_string(i * 20) + " de 1000");
           pause(20);
         }
         qtools::WAITOFF();
         return std::string("listo");
       }},
      {"msgtooltip", "MSGTOOLTIP",
       [&gallery] {
         kit::Control* anchor = gallery.aControls().empty() ? nullptr : gallery.aControls().front();
         qtools::MSGTOOLTIP(anchor, fromUtf8("El precio cambió hoy.\r\nRevise la etiqueta."), "Aviso");
         return std::string("cerrada");
       }},
      {"msgcopy", "MSGCOPY", [] { return copySample(false); }},
      {"msgmove", "MSGMOVE", [] { return copySample(true); }},
  };
}

void reportLine(const std::string& name, const std::string& text) {
  std::ofstream report(reportFile, std::ios::app | std::ios::binary);
  report << name << '\t' << kit::toUtf8(text) << '\n';
}

// Opens the sample; its result also goes to the report, after a line for
// each modal window it showed, once that window takes input.
std::string run(const Sample& s) {
  std::optional<kit::ModalWatch> watch;
  if (!reportFile.empty())
    watch.emplace([&s](kit::ModalDialog& d) { reportLine(s.name, "shown: " + d.caption()); });
  const std::string result = s.open();
  if (!reportFile.empty()) reportLine(s.name, result);
  return result;
}

// The gallery window.
class Gallery : public kit::Form {
 public:
  kit::Label* oResult = nullptr;

 protected:
  void CreateForm() override {
    const std::vector<Sample> list = samples(*this);
    const int rows = (static_cast<int>(list.size()) + 2) / 3;
    SetBounds(0, 0, 3 * 210 + 30, rows * 44 + 130);
    cText(fromUtf8("qTools: diálogos de la biblioteca"));
    nPosition(kit::Position::ScreenCenter);
    Create();
    auto* band = new kit::Banner(this);
    band->SetBounds(0, 0, 600, 36);
    band->nAlign(kit::Align::Top);
    band->oFont({"Arial", 12, kit::FW_NORMAL});
    band->nClrText(kit::clWhite);
    band->nClrPane(kit::clNavy);
    band->nClrPaneEnd(kit::clBlue);
    band->nGradient(kit::Gradient::Vertical);
    band->nAlignment(kit::TextAlign::Center);
    band->cText(fromUtf8("Elija un diálogo (Tab y Enter)"));
    band->Create();
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto* b = new kit::Button(this);
      b->SetBounds(10 + static_cast<int>(i % 3) * 210, 46 + static_cast<int>(i / 3) * 44, 200, 36);
      b->cText(list[i].caption);
      const Sample s = list[i];
      b->OnClick = [this, s](kit::Control&) { oResult->cText(std::string(s.caption) + ": " + run(s)); };
      b->Create();
    }
    oResult = new kit::Label(this);
    oResult->SetBounds(10, 50 + rows * 44, 600, 24);
    oResult->lAutoSize(false);
    oResult->cText("");
    oResult->Create();
  }
};

#ifndef _WIN32
int shots(const std::string& folder) {
  fs::create_directories(folder);
  Gallery gallery;
  gallery.Show();
  QApplication::processEvents();
  int status = 0;
  const auto save = [&](QWidget* w, const std::string& name) {
    const std::string file = folder + "/" + name + ".png";
    if (!w->grab().save(QString::fromStdString(file))) {
      std::fprintf(stderr, "qtools-gallery: cannot write %s\n", file.c_str());
      status = 1;
    } else {
      std::printf("%s\n", file.c_str());
    }
  };
  save(kit::widgetOf(&gallery), "gallery");
  for (const Sample& s : samples(gallery)) {
    const std::string name = s.name;
    if (name == "msgmove" || name == "msgedittext" || name == "msgeditcombo" || name == "qmsgwarning" ||
        name == "qmsginfo")
      continue;
    if (name == "waiton") {
      qtools::WAITON(std::nullopt, "Revisando la tabla de precios", 100.0)->nValue(40);
      for (int i = 0; i < 10; ++i) QApplication::processEvents();
      save(kit::widgetOf(qtools::WAITFORM()), name);
      qtools::WAITOFF();
      continue;
    }
    bool taken = false;
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      if (taken || d.kind() != kit::ModalDialog::Kind::Form) return;
      taken = true;
      for (int i = 0; i < 10; ++i) QApplication::processEvents();
      save(kit::toQWidget(d.window()), name);
      if (name == "msgcopy") return;  // it finishes by itself
      d.close();
    });
    s.open();
  }
  return status;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  kit::startApplication(argc, argv);
  kit::Application().cTitle("qtools-gallery");
  std::string open;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
#ifndef _WIN32
    if (option == "--shots") return shots(argv[i + 1]);
#endif
    if (option == "--report") {
      reportFile = argv[i + 1];
    } else if (option == "--open") {
      open = argv[i + 1];
    } else {
      std::fprintf(stderr, "qtools-gallery: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  Gallery gallery;
  gallery.Show();
  if (!open.empty()) {
    kit::Application().ProcessMessages();
    for (const Sample& s : samples(gallery)) {
      if (s.name != open) continue;
      run(s);
      return 0;
    }
    std::fprintf(stderr, "qtools-gallery: no dialog %s\n", open.c_str());
    return 2;
  }
  kit::Application().Run();
  return 0;
}
