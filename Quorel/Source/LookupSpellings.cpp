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
  if (secondChance_.oBascula) {
    ScaleReading reading;
    switch (ReadScaleLabel(*secondChance_.oBascula, cCodigo, reading)) {
      case LabelOutcome::Invalid: return false;  // a misread label is never a guess
      case LabelOutcome::Read: {
        KIT_ROUTINE("ARTICLELOOKUP:SCALELABEL");
        const std::uint32_t before = articleRecord();
        if (auto found = seekArticle(reading.cCodigo)) {
          selectArticle(std::move(*found));
          oLectura = reading;
          return true;
        }
        restoreArticle(before);
        return false;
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
  const std::uint32_t before = articleRecord();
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
                             kit::Value(std::string(code))});
  // Nothing that the display reads has moved.
  restoreArticle(before);
  return false;
}

// The DBF route's seeks move the article table; a second chance that finds
// nothing leaves it where the display last read it. (The SQL route's
// lookups select nothing until a row is taken.)
std::uint32_t ArticleLookup::articleRecord() const { return sql_ ? 0 : oDBFArticulos->RecNo(); }

void ArticleLookup::restoreArticle(std::uint32_t recno) {
  if (!sql_) oDBFArticulos->GoTo(recno);
}

}  // namespace quorel
