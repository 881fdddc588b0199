// The lookup's second chance for a scanned code the catalogue does not hold:
// a scale label read by the shop's layout, or the same GS1 code spelled
// another way (UPC-A for EAN-13, UPC-E, EAN-8 padded with zeros). Tried only
// after the code itself missed, so a code the catalogue holds costs nothing
// more. It asks the article source only, whichever route that is.
#include <map>

#include "platform/core/LogDebug.h"
#include "Quorel/Source/ArticleSource.h"
#include "Quorel/Source/BarCode.h"
#include "Quorel/Source/Utilerias.h"

namespace quorel {

bool ArticleLookup::SeekSecondChance(std::string_view cCodigo) {
  if (secondChance_.oBascula) {
    ScaleReading reading;
    switch (ReadScaleLabel(*secondChance_.oBascula, cCodigo, reading)) {
      case LabelOutcome::Invalid: return false;  // a misread label is never a guess
      case LabelOutcome::Read: {
        KIT_ROUTINE("ARTICLELOOKUP:SCALELABEL");
        // A seek that misses leaves the found article as it was.
        if (!source_->Seek(SearchKey(reading.cCodigo), false)) return false;
        lectura_ = reading;
        return true;
      }
      case LabelOutcome::NotALabel: break;
    }
  }
  return secondChance_.lOtherSpellings && SeekOtherSpellings(cCodigo);
}

bool ArticleLookup::SeekOtherSpellings(std::string_view cCodigo) {
  std::string_view code = cCodigo.substr(0, std::min(cCodigo.size(), kCodeWidth));
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  // A bar code is digits alone: anything else is spelled one way only, and a
  // miss costs no more than that.
  if (!barcode::AllDigits(code)) return false;
  const std::vector<std::string> spellings = barcode::OtherSpellings(code);
  if (spellings.empty()) return false;
  KIT_ROUTINE("ARTICLELOOKUP:SPELLINGS");
  // Each article named, by its identity, and a spelling that names it.
  std::map<std::string, const std::string*> named;
  for (const std::string& s : spellings) {
    KIT_LINE;
    if (auto identity = source_->Find(SearchKey(s))) named.emplace(std::move(*identity), &s);
  }
  if (named.size() == 1) return source_->Seek(SearchKey(*named.begin()->second), false);
  if (named.size() > 1)
    kit::LOGDEBUG(kit::Array{kit::Value("ArticleLookup: spellings of one code name different articles:"),
                             kit::Value(std::string(code))});
  return false;
}

}  // namespace quorel
