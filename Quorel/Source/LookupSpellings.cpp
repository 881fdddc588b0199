// The lookup's second chance for a scanned code the catalogue does not hold:
// a scale label read by the shop's layout, or the same GS1 code spelled
// another way (UPC-A for EAN-13, UPC-E, EAN-8 padded with zeros). Tried only
// after the code itself missed, so a code the catalogue holds costs nothing
// more.
#include <set>

#include "platform/core/LogDebug.h"
#include "Quorel/Source/BarCode.h"
#include "Quorel/Source/Utilerias.h"

namespace quorel {

// The record number of the article the key names, as an article code or as
// a synonym; nullopt when it names none.
std::optional<std::uint32_t> ArticleLookup::seekArticle(const kit::Value& key) {
  if (oDBFArticulos->Seek(key)) return oDBFArticulos->RecNo();
  if (!oDBFSinonimos->Seek(key)) return std::nullopt;
  if (oDBFArticulos->Seek(oDBFSinonimos->Get("CODIGO"))) return oDBFArticulos->RecNo();
  return std::nullopt;
}

bool ArticleLookup::SeekSecondChance(std::string_view cCodigo) {
  if (secondChance_.oBascula) {
    ScaleReading reading;
    switch (ReadScaleLabel(*secondChance_.oBascula, cCodigo, reading)) {
      case LabelOutcome::Invalid: return false;  // a misread label is never a guess
      case LabelOutcome::Read: {
        KIT_ROUTINE("ARTICLELOOKUP:SCALELABEL");
        const std::uint32_t before = oDBFArticulos->RecNo();
        if (const auto recno = seekArticle(kit::Value(SearchKey(reading.cCodigo)))) {
          oDBFArticulos->GoTo(*recno);
          oLectura = reading;
          return true;
        }
        oDBFArticulos->GoTo(before);
        return false;
      }
      case LabelOutcome::NotALabel: break;
    }
  }
  return secondChance_.lOtherSpellings && SeekOtherSpellings(cCodigo);
}

bool ArticleLookup::SeekOtherSpellings(std::string_view cCodigo) {
  const std::string code = kit::rtrimmed(cCodigo.substr(0, std::min(cCodigo.size(), kCodeWidth)));
  const std::vector<std::string> spellings = barcode::OtherSpellings(code);
  if (spellings.empty()) return false;
  KIT_ROUTINE("ARTICLELOOKUP:SPELLINGS");
  const std::uint32_t before = oDBFArticulos->RecNo();
  std::set<std::uint32_t> found;
  for (const std::string& s : spellings) {
    KIT_LINE;
    if (const auto recno = seekArticle(kit::Value(SearchKey(s)))) found.insert(*recno);
  }
  if (found.size() == 1) {
    oDBFArticulos->GoTo(*found.begin());
    return true;
  }
  if (found.size() > 1)
    kit::LOGDEBUG(kit::Array{kit::Value("ArticleLookup: spellings of one code name different articles:"),
                             kit::Value(code)});
  // Nothing that the display reads has moved.
  oDBFArticulos->GoTo(before);
  return false;
}

}  // namespace quorel
