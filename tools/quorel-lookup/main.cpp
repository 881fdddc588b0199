// quorel-lookup [--images DIR] [--pretty] [--exact] [--settings INI] DATADIR [CODE...]
// quorel-lookup [--images DIR] [--pretty] [--exact] [--settings INI] --connect TEXT [CODE...]
// quorel-lookup --not-found USERSDIR [YYYY-MM-DD]
//
// Looks each code up in the shop's tables exactly as the kiosk does (the same
// ArticleLookup) and prints what the kiosk would show, one JSON object a
// line, texts in UTF-8:
//   {"code": ..., "found": true, "recno": ..., "descrip": ..., "unimedida": ...,
//    "existencia": ..., "precio": ..., "foto": ...}
//   {"code": ..., "found": false}
//   {"code": ..., "found": false, "error": ...}   the tables could not be read
// --images DIR  the images folder (AppData:DIR_Imagenes); without it "foto" is
//               the bare file name.
// --pretty      one JSON array, indented by one blank a level, instead.
// --connect TEXT  the tables are in a database (an ODBC connection text, as
//               the settings' SQL Conexion): "recno" is then null.
// --exact       a code that misses is not tried in its other GS1 spellings
//               (UPC-A, EAN-13, UPC-E, EAN-8), as the kiosk does.
// --settings INI  the kiosk's settings file: its scale labels (section
//               Bascula) are read as the kiosk reads them, and a label found
//               prints its weight or amount as "medida".
// Without codes it reads them from standard input, one a line, and answers
// each at once (one JSON line, flushed; --pretty does not apply), so that a
// script can keep one lookup open: tables replaced on disk meanwhile are
// opened again as the kiosk does.
// --not-found   the kiosks' codes that found nothing on that day (today by
//               default), from USERSDIR/Bitacoras, one JSON line a code, the
//               most scanned first:
//   {"code": ..., "times": ..., "first": "hh:mm:ss", "last": "hh:mm:ss"}
// Exit status: 0 when every code was looked up, 3 when the tables could not
// be read for some code, 2 for a wrong command line.
#include <filesystem>
#include <iostream>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/CodePage.h"
#include "tools/common/JsonText.h"
#include "platform/core/Os.h"
#include "platform/core/Path.h"
#include "Quorel/Source/ArticleDisplay.h"
#include "Quorel/Source/NotFoundLog.h"
#include "Quorel/Source/Utilerias.h"

namespace {

using toolsupport::jsonString;

using Fields = std::vector<std::pair<std::string, std::string>>;  // name, JSON value

Fields describe(const std::string& code, const quorel::LookupResult& r) {
  Fields f{{"code", jsonString(code)}};
  if (r.outcome != quorel::LookupOutcome::Found) {
    f.emplace_back("found", "false");
    if (r.outcome == quorel::LookupOutcome::TablesUnavailable)
      f.emplace_back("error", jsonString(kit::toUtf8(kit::TOSTRING(r.error.DESCRIPTION), "CP1252")));
    return f;
  }
  // The window's texts, Windows-1252 as the kiosk shows them, in UTF-8.
  const quorel::ProductDisplay& d = r.display;
  const quorel::NumberTexts shown = quorel::ShownNumbers(d);
  f.emplace_back("found", "true");
  f.emplace_back("recno", d.nRecNo ? std::to_string(d.nRecNo) : std::string("null"));
  f.emplace_back("descrip", jsonString(kit::toUtf8(d.cDescripcion)));
  f.emplace_back("unimedida", jsonString(kit::toUtf8(d.cUniMed)));
  f.emplace_back("existencia", jsonString(kit::toUtf8(shown.cExistencias)));
  f.emplace_back("precio", jsonString(kit::toUtf8(shown.cPrecio)));
  f.emplace_back("foto", jsonString(kit::toUtf8(d.cFoto)));
  if (!shown.cMedida.empty()) f.emplace_back("medida", jsonString(kit::toUtf8(shown.cMedida)));
  return f;
}

std::string oneLine(const Fields& f) {
  std::string out = "{";
  for (std::size_t i = 0; i < f.size(); ++i)
    out += (i ? ", " : "") + jsonString(f[i].first) + ": " + f[i].second;
  return out + "}";
}

std::string indented(const Fields& f) {
  std::string out = " {\n";
  for (std::size_t i = 0; i < f.size(); ++i)
    out += "  " + jsonString(f[i].first) + ": " + f[i].second + (i + 1 < f.size() ? ",\n" : "\n");
  return out + " }";
}

// The command line in UTF-8, as a POSIX terminal gives it. Windows hands
// main its arguments in the ANSI code page, which cannot spell every code or
// folder: they are taken from the wide command line instead.
std::vector<std::string> utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  std::vector<std::string> out;
  int n = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  for (int k = 1; wide && k < n; ++k) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide[k], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide[k], -1, arg.data(), size, nullptr, nullptr);
    arg.resize(std::char_traits<char>::length(arg.c_str()));
    out.push_back(std::move(arg));
  }
  ::LocalFree(wide);
  return out;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

// A folder named on the command line (UTF-8) as the file system holds it.
std::filesystem::path argumentPath(const std::string& utf8) {
#ifdef _WIN32
  std::wstring wide(utf8.size() + 1, L'\0');
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                      static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return std::filesystem::path(wide);
#else
  return std::filesystem::path(utf8);
#endif
}

// Looks the codes up (or the lines of standard input when there are none)
// and prints the answers; the exit status.
int run(quorel::LookupSettings settings, const quorel::SecondChance& second,
        const std::vector<std::string>& codes, bool pretty) {
  int status = 0;
  {
    quorel::ArticleLookup lookup(std::move(settings));
    lookup.SetSecondChance(second);
    lookup.Open();
    const auto answer = [&](const std::string& code) {
      const quorel::LookupResult r = lookup.CodigoBuscar(kit::fromUtf8(code, lookup.CodePage().c_str()));
      if (r.outcome == quorel::LookupOutcome::TablesUnavailable) status = 3;
      return describe(code, r);
    };
    if (codes.empty()) {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::cout << oneLine(answer(line)) << '\n' << std::flush;
      }
    } else if (pretty) {
      std::string out = "[\n";
      for (std::size_t n = 0; n < codes.size(); ++n)
        out += indented(answer(codes[n])) + (n + 1 < codes.size() ? ",\n" : "\n]");
      std::cout << out << std::flush;
    } else {
      for (const std::string& code : codes) std::cout << oneLine(answer(code)) << '\n' << std::flush;
    }
  }
  return status;
}

int usage() {
  std::cerr << "usage: quorel-lookup [--images DIR] [--pretty] [--exact] [--settings INI] DATADIR [CODE...]\n"
               "       quorel-lookup [--images DIR] [--pretty] [--exact] [--settings INI] --connect TEXT [CODE...]\n"
               "       quorel-lookup --not-found USERSDIR [YYYY-MM-DD]\n";
  return 2;
}

// The day's codes not found, summarised.
int notFound(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2 || args[0].empty()) return usage();
  kit::Date day = kit::Date::today();
  if (args.size() == 2) {
    const std::string& d = args[1];
    const bool shaped = d.size() == 10 && d[4] == '-' && d[7] == '-';
    day = shaped ? kit::Date::fromDtos(d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2)) : kit::Date();
    if (day.empty()) return usage();
  }
  const std::optional<std::string> users = kit::os::fromFsPath(argumentPath(args[0]));
  if (!users) {
    std::cerr << "quorel-lookup: " << kit::os::terminalText(kit::os::describeFsPath(argumentPath(args[0])))
              << ": the name cannot be written in Windows-1252\n";
    return 2;
  }
  for (const quorel::NotFoundCount& c : quorel::SummariseNotFound(quorel::NotFoundLogPath(*users, day))) {
    std::cout << oneLine({{"code", jsonString(kit::toUtf8(c.cCodigo, "CP1252"))},
                          {"times", std::to_string(c.nVeces)},
                          {"first", jsonString(c.cPrimera)},
                          {"last", jsonString(c.cUltima)}})
              << '\n';
  }
  std::cout << std::flush;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // JSON lines end in LF alone, as on POSIX.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::vector<std::string> args = utf8Arguments(argc, argv);
  if (!args.empty() && args[0] == "--not-found") return notFound({args.begin() + 1, args.end()});
  std::string images;
  bool pretty = false;
  bool exact = false;
  std::string settingsFile;
  std::optional<std::string> connect;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--images" && i + 1 < args.size()) {
      images = args[++i];
      if (!images.empty()) images = kit::path::withSeparator(images);
    } else if (args[i] == "--connect" && i + 1 < args.size()) {
      connect = args[++i];
    } else if (args[i] == "--pretty") {
      pretty = true;
    } else if (args[i] == "--exact") {
      exact = true;
    } else if (args[i] == "--settings" && i + 1 < args.size()) {
      settingsFile = args[++i];
    } else if (args[i] == "--") {
      ++i;
      break;
    } else if (args[i].rfind("--", 0) == 0) {
      return usage();
    } else {
      break;
    }
  }
  const std::optional<std::string> imagesName = kit::os::fromFsPath(argumentPath(images));
  if (!imagesName) {
    std::cerr << "quorel-lookup: " << kit::os::terminalText(kit::os::describeFsPath(argumentPath(images)))
              << ": the name cannot be written in Windows-1252\n";
    return 2;
  }
  quorel::SecondChance second;
  second.lOtherSpellings = !exact;
  if (!settingsFile.empty()) {
    std::string why;
    second.oBascula =
        quorel::ReadScaleLayout(kit::os::fromFsPath(argumentPath(settingsFile)).value_or(settingsFile), &why);
    if (!why.empty()) std::cerr << "quorel-lookup: scale labels off: " << kit::os::terminalText(why) << "\n";
  }
  if (connect) {
    // The connection text is program text (Windows-1252) like the settings'.
    if (kit::trimmed(*connect).empty()) return usage();
    return run({"", *imagesName, "DBFCDX", kit::fromUtf8(*connect, "CP1252")}, second,
               std::vector<std::string>(args.begin() + static_cast<long>(i), args.end()), pretty);
  }
  if (i >= args.size() || args[i].empty()) return usage();
  // The kit takes a relative data folder from the program's folder; here it
  // is the caller's.
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(argumentPath(args[i]), ec);
  if (ec) absolute = argumentPath(args[i]);
  // The command line spells folders as the file system does.
  const std::optional<std::string> dataName = kit::os::fromFsPath(absolute);
  if (!dataName) {
    std::cerr << "quorel-lookup: " << kit::os::terminalText(kit::os::describeFsPath(absolute))
              << ": the name cannot be written in Windows-1252\n";
    return 2;
  }
  const std::string dataDir = kit::path::withSeparator(*dataName);
  const std::vector<std::string> codes(args.begin() + static_cast<long>(i) + 1, args.end());

  return run({dataDir, *imagesName, "DBFCDX", ""}, second, codes, pretty);
}
