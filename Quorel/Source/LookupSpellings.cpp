// The lookup's second chance for a scanned code the catalogue does not hold:
// a scale label read by the shop's layout, or the same GS1 code spelled
// another way (UPC-A for EAN-13, UPC-E, EAN-8 padded with zeros). Tried only
// after the code itself missed, so a code the catalogue holds costs nothing
// more.
#include <map>

#include "platform/core/LogDebug.h"
#include "Quorel/Source/BarCode.h"
#include "Quorel/Source/SqlLookup.h"
#include "Quorel/Source/Utilerias.h"

namespace quorel {

std::optional<ArticleLookup::Candidate> ArticleLookup::seekArticle(std::string_view code) {
  if (sql_) {
    auto found = sql_->Find(code);
    if (!found) return std::nullopt;
    return Candidate{found->cCodigo, 0, std::move(found->row)};
  }
  const kit::Value key(SearchKey(code));
  const auto at = [&] { return Candidate{std::to_string(oDBFArticulos->RecNo()), oDBFArticulos->RecNo(), {}}; };
  if (oDBFArticulos->Seek(key)) return at();
  if (!oDBFSinonimos->Seek(key)) return std::nullopt;
  if (oDBFArticulos->Seek(oDBFSinonimos->Get("CODIGO"))) return at();
  return std::nullopt;
}

void ArticleLookup::selectArticle(Candidate c) {
  if (sql_) sql_->Select(std::move(c.row));
  else oDBFArticulos->GoTo(c.recno);
}

bool ArticleLookup::SeekSecondChance(std::string_view cCodigo) {
  // The DBF route's seeks move the article table; a miss leaves it where the
  // display last read it.
  const std::uint32_t before = sql_ ? 0 : oDBFArticulos->RecNo();
  const auto restore = [&] {
    if (!sql_) oDBFArticulos->GoTo(before);
  };
  if (secondChance_.oBascula) {
    ScaleReading reading;
    switch (ReadScaleLabel(*secondChance_.oBascula, cCodigo, reading)) {
      case LabelOutcome::Invalid: return false;  // a misread label is never a guess
      case LabelOutcome::Read: {
        KIT_ROUTINE("ARTICLELOOKUP:SCALELABEL");
        if (auto found = seekArticle(reading.cCodigo)) {
          selectArticle(std::move(*found));
          oLectura = reading;
          return true;
        }
        restore();
        return false;
      }
      case LabelOutcome::NotALabel: break;
    }
  }
  if (!secondChance_.lOtherSpellings) return false;
  if (SeekOtherSpellings(cCodigo)) return true;
  restore();
  return false;
}

bool ArticleLookup::SeekOtherSpellings(std::string_view cCodigo) {
  const std::string code = kit::rtrimmed(cCodigo.substr(0, std::min(cCodigo.size(), kCodeWidth)));
  const std::vector<std::string> spellings = barcode::OtherSpellings(code);
  if (spellings.empty()) return false;
  KIT_ROUTINE("ARTICLELOOKUP:SPELLINGS");
  std::map<std::string, Candidate> found;
  for (const std::string& s : spellings) {
    KIT_LINE;
    if (auto c = seekArticle(s)) found.emplace(c->identity, std::move(*c));
  }
  if (found.size() == 1) {
    selectArticle(std::move(found.begin()->second));
    return true;
  }
  if (found.size() > 1)
    kit::LOGDEBUG(kit::Array{kit::Value("ArticleLookup: spellings of one code name different articles:"),
                             kit::Value(code)});
  return false;
}

}  // namespace quorel
