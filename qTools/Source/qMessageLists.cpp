// qMessage's list dialogs: one option out of a drop-down list
// (MSGOPTIONSLIST) and one row out of a browse (MSGARRAY).
#include "qTools/Source/qMessage.h"

#include <algorithm>

#include "platform/core/CodePage.h"
#include "platform/core/Error.h"
#include "platform/gui/Gui.h"
#include "qTools/Source/qMessageShared.h"

namespace qtools {

using msgdetail::px;
using msgdetail::styledButton;

int MSGOPTIONSLIST(kit::Array aOptions, std::optional<std::string> cText,
                   std::optional<std::string> cTitle, const std::string& cImage,
                   int nDefaultOption, double nSeconds, int nColor) {
  KIT_ROUTINE("MSGOPTIONSLIST");
  (void)nDefaultOption;  // the list starts on its first option
  (void)nSeconds;
  const msgdetail::OptionsSetup o = msgdetail::optionsSetup(aOptions, cText, cTitle, cImage);
  if (o.options.empty()) return 0;
  const MsgLayout& L = o.layout;
  // The buttons' panel gets room of its own under the drop-down.
  constexpr int kPanel = 50;
  kit::Form form(kit::Application().ActiveForm());
  msgdetail::buildOptionsForm(form, o, cImage, nColor, "MSGOPTIONSLIST", kPanel);

  auto* combo = new kit::ComboBox(&form);
  combo->SetBounds(L.buttonLeft, px(L.buttonTop), px(L.buttonWidth), 50);
  combo->oFont({"MS Sans Serif", 12, kit::FW_NORMAL});
  combo->nClrText(kit::clBlack);
  combo->SetItems(o.options);
  combo->Create();

  auto* panel = new kit::Panel(&form);
  panel->SetBounds(0, 0, px(L.formWidth), kPanel);
  panel->nAlign(kit::Align::Bottom);
  panel->Create();
  bool accepted = false;
  kit::GlassButton* ok =
      styledButton(panel, kit::kitText(kit::KitText::Ok), true, 10, 10, 140, 35);
  ok->nClrShine(kit::clWhite);
  ok->lFlat(true);
  ok->OnClick = [&](kit::Control&) {
    accepted = true;
    form.Close();
  };
  ok->Create();
  kit::GlassButton* cancel =
      styledButton(panel, kit::kitText(kit::KitText::Cancel), false, 160, 10, 140, 35);
  cancel->OnClick = [&](kit::Control&) { form.Close(); };
  cancel->Create();

  form.OnShow = [combo](kit::Form&) { combo->SetFocus(); };
  form.ShowModal();
  return accepted ? combo->nIndex() : 0;
}

namespace {

// The length of a display text, 0 for a value that has none.
std::size_t displayLength(const kit::Value& v) { return kit::TOSTRING(v).size(); }

}  // namespace

kit::Value MSGARRAY(const kit::Value& aItems, const std::vector<std::string>& aHeads,
                    const std::string& cText, std::optional<std::string> cTitle, bool lCancel,
                    bool lPrint, bool lFilterBar, bool lRecNo) {
  KIT_ROUTINE("MSGARRAY");
  (void)lPrint;  // accepted, no effect
  if (aItems.isEmpty()) {
    QMSGSTOP("No hay datos a mostrar...");
    return kit::Value(0);
  }
  if (!aItems.isArray()) {
    QMSGSTOP(std::string("Imposible mostrar datos...\r\n\r\nTipo de datos ") + aItems.typeLetter());
    return kit::Value(0);
  }
  const std::string title =
      cTitle ? *cTitle : std::string("Listado del contenido de la tabla");
  kit::Application().lBusy(true);

  // A private copy: the caller's rows never change, and each gets its
  // identity as a last, hidden value unless it carries one.
  const kit::Array& items = aItems.asArray();
  std::vector<kit::ArrayBrowse::Row> rows;
  rows.reserve(items.size());
  for (std::size_t i = 1; i <= items.size(); ++i) {
    const kit::Value& item = items[i];
    kit::ArrayBrowse::Row row;
    if (item.isArray())
      row = item.asArray().deepCopy().items();
    else
      row.push_back(item);
    if (!lRecNo) row.push_back(kit::Value(static_cast<int>(i)));
    rows.push_back(std::move(row));
  }

  // Width in characters: the first row's display texts over as many
  // columns as the first item has.
  const kit::Value& first = items[1];
  std::size_t columns = first.isArray() ? first.asArray().size()
                        : first.isText() ? first.asText().size()
                                         : 1;
  std::size_t chars = 0;
  for (std::size_t c = 0; c < columns && c < rows[0].size(); ++c) chars += displayLength(rows[0][c]);
  chars = std::max(chars, cText.size());
  const int lines = static_cast<int>(std::min<std::size_t>(15, rows.size()));
  const double NW = static_cast<double>(chars);

  int formWidth = px(9.8 * NW + 25);
  const int formHeight = lines * 20 + 172;
  kit::Form form(kit::Application().ActiveForm());
  kit::CreateDialogForm(form, "MSGARRAY", title, formWidth, formHeight);
  kit::CreateTitleBand(&form, {.cText = cText,
                               .bounds = {0, 0, formWidth, 36},
                               .oFont = kit::Font{"MS Sans Serif", 10, kit::FW_NORMAL}});

  const int browseHeight = lines * 20 + 52;
  int browseWidth = px(9.8 * NW);
  auto* browse = new kit::ArrayBrowse(&form);
  browse->cName("oBrowse");
  browse->SetBounds(10, 45, browseWidth, browseHeight);
  browse->nClrAltRow(kit::clSilver);
  browse->nVisibleLines(lines);
  browse->SetArray(std::move(rows));
  browse->SetHeadings(aHeads);
  browse->lColumnVisible(browse->nColumns(), false);
  browse->Create();
  if (!aHeads.empty()) {
    browse->AutoSizeColumns();
    // The columns, the frame and a vertical scroll bar, so that no
    // horizontal one is needed.
    const int W = browse->nColumnsWidth() + 22;
    browseWidth = std::max(browseWidth, W);
    formWidth = std::max(formWidth, W + 25);
  }

  // The buttons under the browse (see the notes of the layout).
  const int buttonTop = 45 + browseHeight + 8;
  int minWidth = lCancel ? 135 + 80 + 20 : 20 + 80 + 20;
  if (lFilterBar)
    minWidth = (lCancel ? 230 : 115) +
               std::max(170, px(kit::TextWidth(form.oFont(), kit::fromUtf8("Permitir búsquedas por filtro"))) + 24) +
               16;
  formWidth = std::max(formWidth, minWidth);
  form.SetBounds(0, 0, formWidth, formHeight);
  browse->SetBounds(10, 45, browseWidth, browseHeight);

  kit::Value result(0);
  auto* ok = new kit::Button(&form);
  ok->cName("oBtnAceptar");
  ok->SetBounds(20, buttonTop, 80, 25);
  ok->cText(kit::kitText(kit::KitText::Ok));
  ok->lDefault(true);
  ok->OnClick = [&](kit::Control&) {
    const kit::ArrayBrowse::Row row = browse->CurrentRow();
    if (!row.empty()) result = row.back();
    form.Close();
  };
  ok->Create();
  if (lCancel) {
    auto* cancel = new kit::Button(&form);
    cancel->cName("oBtnCancelar");
    cancel->SetBounds(135, buttonTop, 80, 25);
    cancel->cText(kit::kitText(kit::KitText::Cancel));
    cancel->OnClick = [&](kit::Control&) {
      result = kit::Value(0);
      form.Close();
    };
    cancel->Create();
  }
  if (lFilterBar) {
    auto* check = new kit::CheckBox(&form);
    check->cName("oChkFiltro");
    const std::string caption = kit::fromUtf8("Permitir búsquedas por filtro");
    // 170 wide, or as wide as its caption needs in the kit's font.
    const int checkWidth = std::max(170, px(kit::TextWidth(form.oFont(), caption)) + 24);
    check->SetBounds(lCancel ? 230 : 115, buttonTop + 2, checkWidth, 20);
    check->cText(caption);
    check->OnChange = [browse](kit::CheckBox& c) { browse->lFilterBar(c.lChecked()); };
    check->Create();
  }
  browse->OnDblClick = [&](kit::ArrayBrowse& b) {
    result = kit::Value(b.nRecNo());
    form.Close();
  };

  form.OnShow = [browse](kit::Form&) { browse->SetFocus(); };
  kit::Application().lBusy(false);
  form.ShowModal();
  return result;
}

}  // namespace qtools
