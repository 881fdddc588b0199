#include "qTools/Source/qMessage.h"

#include <algorithm>
#include <cmath>

#include "platform/core/CodePage.h"
#include "platform/core/Error.h"
#include "platform/gui/Gui.h"
#include "platform/core/LogDebug.h"

namespace qtools {

namespace {

constexpr std::size_t kLineWidth = 79;

bool isLineBlank(char c) { return c == ' ' || c == '\t'; }

std::string alltrim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && kit::isBlank(s[b])) ++b;
  while (e > b && kit::isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

void wrapPiece(std::string piece, std::vector<std::string>& out) {
  while (piece.size() > kLineWidth) {
    std::size_t cut = kLineWidth;  // a run without a blank is cut at 79
    for (std::size_t i = kLineWidth; i-- > 0;)
      if (isLineBlank(piece[i])) {
        cut = i + 1;  // the line ends after the blank
        break;
      }
    out.push_back(piece.substr(0, cut));
    piece.erase(0, cut);
  }
  out.push_back(std::move(piece));
}

}  // namespace

std::vector<std::string> msgLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t crlf = text.find("\r\n", pos);
    wrapPiece(text.substr(pos, crlf == std::string::npos ? std::string::npos : crlf - pos), lines);
    if (crlf == std::string::npos) break;
    pos = crlf + 2;
  }
  return lines;
}

std::string msgDefaultCaption() { return kit::kitText(kit::KitText::Warning); }

kit::Font msgTextFont() { return kit::Font{"Arial", 12, kit::FW_NORMAL}; }
kit::Font msgButtonFont() { return kit::Font{"Arial", 18, kit::FW_MEDIUM}; }

MsgColors msgColors(int nColor) {
  switch (nColor) {
    case 2: return {kit::clBlack, kit::clYellow, kit::clOlive};
    case 3: return {kit::clWhite, kit::clMaroon, kit::clRed};
    default: return {kit::clWhite, kit::clNavy, kit::clBlue};
  }
}

MsgMeasure msgMeasure() {
  const kit::Font text = msgTextFont();
  const kit::Font button = msgButtonFont();
  MsgMeasure m;
  m.textWidth = [text](const std::string& s) { return kit::TextWidth(text, s); };
  m.buttonWidth = [button](const std::string& s) { return kit::TextWidth(button, s); };
  m.lineHeight = kit::TextHeight(text, "B");
  return m;
}

MsgLayout msgOptionsLayout(const std::vector<std::string>& options, const std::string& text,
                           const std::string& caption, bool image, const MsgMeasure& measure,
                           const kit::Rect& workArea) {
  MsgLayout L;
  const double m = image ? 45 : 0;
  const double n = static_cast<double>(std::max<std::size_t>(1, options.size()));
  L.lines = msgLines(text);

  double T = std::max(60.0, measure.textWidth(caption) + 30);
  for (const std::string& line : L.lines) T = std::max(T, measure.textWidth(alltrim(line)) + 60);
  double H = std::max(100.0, (static_cast<double>(L.lines.size()) + 0.5) * measure.lineHeight * 1.2);
  double FH = std::max(180.0, H + 97);
  double FW = std::max(400.0, T + 10 + m);

  double Bw = 0;
  for (const std::string& option : options) Bw = std::max(Bw, measure.buttonWidth(option) * 1.2);
  Bw = std::max(Bw, (FW - 20 - (n - 1)) / n);
  const double R = n * Bw + n + 4;
  if (FW < R) FW += 60 + (n - 1);
  FW = std::max(FW, R + m);
  L.buttonLeft = static_cast<int>(std::trunc((FW - R - 5) / 2 + 1));
  T = FW - 20 - (image ? 45 : 5);

  FH = std::min(FH, 0.8 * workArea.nHeight);
  FW = std::min(FW, 0.9 * workArea.nWidth);
  // The form takes whole pixels; the band gets at most 80 % of that height.
  const double actualHeight = static_cast<double>(std::lround(FH));
  H = std::min(H, 0.8 * actualHeight);

  L.textWidth = T;
  L.textHeight = H;
  L.formWidth = FW;
  L.formHeight = FH;
  L.buttonWidth = Bw;
  L.rowWidth = R;
  L.buttonTop = H + 10;
  return L;
}

namespace {

// What MSGOPTIONS and MSGOPTIONSLIST share: the defaults, the trimming of
// the caller's options and the layout.
struct OptionsSetup {
  std::string text;
  std::string title;
  std::vector<std::string> options;
  bool image = false;
  MsgLayout layout;
};

OptionsSetup optionsSetup(kit::Array& aOptions, const std::optional<std::string>& cText,
                          const std::optional<std::string>& cTitle, const std::string& cImage) {
  OptionsSetup o;
  o.text = cText ? *cText : kit::fromUtf8("Seleccione una opción......");
  o.title = cTitle ? *cTitle : msgDefaultCaption();
  for (kit::Value& v : aOptions.items()) {
    if (v.isText()) v = kit::Value(alltrim(v.asText()));
    o.options.push_back(v.isText() ? v.asText() : kit::TOSTRING(v));
  }
  o.image = !cImage.empty();
  o.layout = msgOptionsLayout(o.options, o.text, o.title, o.image, msgMeasure(),
                              kit::Screen().WorkArea());
  return o;
}

int px(double v) { return static_cast<int>(std::lround(v)); }

// The form with its text band (or image and label), created; extraHeight
// is added below the layout's height.
void buildOptionsForm(kit::Form& form, const OptionsSetup& o, const std::string& cImage,
                      int nColor, const char* name, int extraHeight = 0) {
  const MsgLayout& L = o.layout;
  const MsgColors colors = msgColors(nColor);
  form.cName(name);
  form.nBorderStyle(kit::BorderStyle::Dialog);
  form.nPosition(kit::Position::ScreenCenter);
  form.cText(o.title);
  form.SetBounds(0, 0, px(L.formWidth), px(L.formHeight) + extraHeight);
  form.Create();

  const int bandHeight = px(L.textHeight);
  if (!o.image) {
    auto* banner = new kit::Banner(&form);
    banner->SetBounds(0, 0, px(L.formWidth), bandHeight);
    banner->nAlign(kit::Align::Top);
    banner->oFont(msgTextFont());
    banner->lMultiLine(true);
    banner->nAlignment(kit::TextAlign::Center);
    banner->nVertAlign(kit::VertAlign::Center);
    banner->lBorder(false);
    banner->nClrText(colors.text);
    banner->nClrPane(colors.top);
    banner->nClrPaneEnd(colors.bottom);
    banner->nGradient(kit::Gradient::Vertical);
    banner->cText(o.text);
    banner->Create();
  } else {
    auto* picture = new kit::ImageBox(&form);
    picture->SetBounds(10, 20, 40, 40);
    picture->lTransparent(true);
    picture->lTabStop(false);
    picture->lAutoFit(true);
    picture->cFileName(cImage);
    picture->Create();
    auto* label = new kit::Label(&form);
    label->SetBounds(55, 10, px(L.textWidth), bandHeight);
    label->lAutoSize(false);
    label->lMultiLine(true);
    label->nAlignment(kit::TextAlign::Center);
    label->nVertAlign(kit::VertAlign::Center);
    label->cText(o.text);
    label->Create();
  }
}

}  // namespace

int MSGOPTIONS(kit::Array aOptions, std::optional<std::string> cText,
               std::optional<std::string> cTitle, const std::string& cImage, int nDefaultOption,
               double nSeconds, int nColor) {
  KIT_ROUTINE("MSGOPTIONS");
  const OptionsSetup o = optionsSetup(aOptions, cText, cTitle, cImage);
  const std::vector<std::string>& options = o.options;
  // Callers give at least one option; without any there is nothing to choose.
  if (options.empty()) return 0;
  const int defaultOption = std::clamp(nDefaultOption, 1, static_cast<int>(options.size()));
  const MsgLayout& L = o.layout;

  kit::Form form(kit::Application().ActiveForm());
  buildOptionsForm(form, o, cImage, nColor, "MSGOPTIONS");

  std::optional<std::string> choice;
  kit::GlassButton* defaultButton = nullptr;
  for (std::size_t i = 0; i < options.size(); ++i) {
    auto* b = new kit::GlassButton(&form);
    const double left = L.buttonLeft + static_cast<double>(i) * (L.buttonWidth + 1);
    b->SetBounds(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(L.buttonTop)),
                 static_cast<int>(std::lround(L.buttonWidth)), 50);
    b->cText(options[i]);
    b->oFont(msgButtonFont());
    b->nClrFace(kit::clGray);
    b->nClrText(kit::clBlack);
    b->nClrInnerBorder(kit::clBlack);
    b->nClrOuterBorder(kit::clSilver);
    b->lFlat(true);
    b->OnClick = [&choice, &form, b](kit::Control&) {
      choice = b->cText();
      form.Close();
    };
    if (static_cast<int>(i) + 1 == defaultOption) {
      b->lDefault(true);
      defaultButton = b;
    }
    b->Create();
  }
  form.OnShow = [defaultButton](kit::Form&) { defaultButton->SetFocus(); };

  kit::Timer* timer = nullptr;
  if (nSeconds > 0) {
    timer = new kit::Timer(&form);
    timer->nInterval(static_cast<int>(std::lround(nSeconds * 1000)));
    timer->OnTimer = [&choice, &form, &options, defaultOption](kit::Timer&) {
      choice = options[static_cast<std::size_t>(defaultOption - 1)];
      form.Close();
    };
    timer->Create();
    timer->lEnabled(true);
  }

  form.ShowModal();
  if (timer) timer->lEnabled(false);

  if (!choice) return 0;
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i] == *choice) return static_cast<int>(i) + 1;
  return 0;
}

namespace {

int simpleMessage(const std::string& cText, std::optional<std::string> cTitle, int nColor) {
  return MSGOPTIONS(kit::Array{kit::Value("&Aceptar")}, cText + "\r\n", std::move(cTitle), "", 1,
                    0, nColor);
}

}  // namespace

int QMSGINFO(const std::string& cText, std::optional<std::string> cTitle) {
  return simpleMessage(cText, std::move(cTitle), 1);
}

int QMSGWARNING(const std::string& cText, std::optional<std::string> cTitle) {
  return simpleMessage(cText, std::move(cTitle), 2);
}

int QMSGSTOP(const std::string& cText, std::optional<std::string> cTitle) {
  return simpleMessage(cText, std::move(cTitle), 3);
}

bool QMSGYESNO(const std::string& cText, std::optional<std::string> cTitle, int nDefButton) {
  return MSGOPTIONS(kit::Array{kit::Value("&Si"), kit::Value("&No")}, cText + "\r\n",
                    std::move(cTitle), "", nDefButton, 0, 1) == 1;
}

bool XMSGDLG(const std::string& cText, const std::string& cTitle, int nStyle, int mbDefButton,
             const kit::Value& oIcon, const std::vector<std::string>& aButtons) {
  kit::TMessageBox box(kit::Application().ActiveForm());
  box.cTitle(cTitle);
  box.cText(cText);
  box.nStyle(nStyle);
  box.nDefButton(mbDefButton);
  box.oIcon(oIcon);
  box.aButtons(aButtons);
  return box.Run();
}

bool MSGCHOICES(const std::vector<std::string>& aOptions, const std::string& cText,
                std::optional<std::string> cTitle, const std::string& cImage, int nDefaultOption,
                double nSeconds) {
  (void)nDefaultOption;  // the native box takes neither
  (void)nSeconds;
  return XMSGDLG(cText, cTitle ? *cTitle : kit::Application().cTitle(), kit::MB_YESNOCANCEL, 0,
                 cImage.empty() ? kit::Value() : kit::Value(cImage), aOptions);
}

// ---------------------------------------------------------------- lists

namespace {

// The accept and cancel glass buttons of the list and input dialogs.
kit::GlassButton* styledButton(kit::Control* parent, const std::string& caption, bool accept,
                               int left, int top, int width, int height) {
  auto* b = new kit::GlassButton(parent);
  b->SetBounds(left, top, width, height);
  b->cText(caption);
  b->oFont({"Arial Narrow", 18, kit::FW_NORMAL});
  const kit::Color colour = accept ? kit::clGreen : kit::clRed;
  b->nClrFace(colour);
  b->nClrInnerBorder(colour);
  b->nClrOuterBorder(colour);
  if (!accept) b->nClrShine(kit::clSilver);
  b->lTabStop(false);
  b->lDefault(accept);
  return b;
}

}  // namespace

int MSGOPTIONSLIST(kit::Array aOptions, std::optional<std::string> cText,
                   std::optional<std::string> cTitle, const std::string& cImage,
                   int nDefaultOption, double nSeconds, int nColor) {
  KIT_ROUTINE("MSGOPTIONSLIST");
  (void)nDefaultOption;  // the list starts on its first option
  (void)nSeconds;
  const OptionsSetup o = optionsSetup(aOptions, cText, cTitle, cImage);
  if (o.options.empty()) return 0;
  const MsgLayout& L = o.layout;
  // The buttons' panel gets room of its own under the drop-down.
  constexpr int kPanel = 50;
  kit::Form form(kit::Application().ActiveForm());
  buildOptionsForm(form, o, cImage, nColor, "MSGOPTIONSLIST", kPanel);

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
  form.cName("MSGARRAY");
  form.nBorderStyle(kit::BorderStyle::Dialog);
  form.nPosition(kit::Position::ScreenCenter);
  form.cText(title);
  form.SetBounds(0, 0, formWidth, formHeight);
  form.Create();

  auto* banner = new kit::Banner(&form);
  banner->SetBounds(0, 0, formWidth, 36);
  banner->nAlign(kit::Align::Top);
  banner->oFont({"MS Sans Serif", 10, kit::FW_NORMAL});
  banner->nClrText(kit::clWhite);
  banner->nAlignment(kit::TextAlign::Center);
  banner->nClrPaneEnd(kit::clNavy);
  banner->nGradient(kit::Gradient::Vertical);
  banner->cText(cText);
  banner->Create();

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

// ---------------------------------------------------------------- input

namespace {

// The accept (and cancel) buttons in a panel docked to the bottom.
void inputButtons(kit::Form& form, bool lNoCancel, bool& accepted) {
  auto* panel = new kit::Panel(&form);
  panel->SetBounds(0, 0, 320, 60);
  panel->nAlign(kit::Align::Bottom);
  panel->Create();
  if (lNoCancel) {
    auto* ok = new kit::GlassButton(panel);
    ok->SetBounds(120, 10, 85, 45);
    ok->cText(kit::kitText(kit::KitText::Ok));
    ok->lDefault(true);
    ok->OnClick = [&](kit::Control&) {
      accepted = true;
      form.Close();
    };
    ok->Create();
    return;
  }
  auto* ok = styledButton(panel, kit::kitText(kit::KitText::Ok), true, 10, 10, 140, 45);
  ok->OnClick = [&](kit::Control&) {
    accepted = true;
    form.Close();
  };
  ok->Create();
  auto* cancel = styledButton(panel, kit::kitText(kit::KitText::Cancel), false, 160, 10, 140, 45);
  cancel->OnClick = [&](kit::Control&) { form.Close(); };
  cancel->Create();
}

kit::Label* promptLabel(kit::Form& form, const std::string& text, kit::Rect r) {
  auto* label = new kit::Label(&form);
  label->SetBounds(r.nLeft, r.nTop, r.nWidth, r.nHeight);
  label->lAutoSize(false);
  label->lMultiLine(true);
  label->nVertAlign(kit::VertAlign::Center);
  label->cText(text);
  label->Create();
  return label;
}

}  // namespace

bool MSGEDIT(std::optional<std::string> cTitle, std::optional<std::string> cText,
             kit::Value& uVar, const std::string& cImage, bool lPassword, bool lNoCancel,
             std::optional<std::string> cPicture, std::optional<kit::Array> aCombo) {
  KIT_ROUTINE("MSGEDIT");
  const std::string title = cTitle ? *cTitle : msgDefaultCaption();
  const std::string text = cText ? *cText : std::string("Introduzca un valor");
  const std::string picture = cPicture ? *cPicture : std::string("@E 999,999.99");
  const bool editable = aCombo || uVar.isText() || uVar.isNumber() || uVar.isDate() || uVar.isLogical();
  if (!editable) {
    // No editor for such a value: there is nothing to accept.
    QMSGINFO(std::string("No se puede editar un valor de tipo ") + uVar.typeLetter());
    return false;
  }

  kit::Form form(kit::Application().ActiveForm());
  form.cName("MSGEDIT");
  form.nBorderStyle(kit::BorderStyle::Dialog);
  form.nPosition(kit::Position::ScreenCenter);
  form.cText(title);
  form.SetBounds(0, 0, 320, 190);
  form.Create();
  form.oFont({"Arial Narrow", 12, kit::FW_NORMAL});

  kit::Control* editor = nullptr;
  kit::ComboBox* combo = nullptr;
  kit::Edit* edit = nullptr;
  kit::MaskedEdit* number = nullptr;
  kit::DateEdit* date = nullptr;
  kit::CheckBox* check = nullptr;
  if (aCombo) {
    promptLabel(form, text, {10, 1, 295, 40});
    combo = new kit::ComboBox(&form);
    combo->SetBounds(10, 42, 295, 30);
    combo->oFont({"Arial Narrow", 12, kit::FW_NORMAL});
    combo->nClrText(kit::clBlack);
    for (const kit::Value& v : aCombo->items()) combo->AddItem(v.isText() ? v.asText() : kit::TOSTRING(v));
    combo->Create();
    editor = combo;
  } else if (uVar.isText()) {
    promptLabel(form, text, {10, 1, 295, 40});
    edit = new kit::Edit(&form);
    edit->SetBounds(10, 42, 295, 26);
    edit->lUpperCase(picture.find("@!") != std::string::npos);
    edit->lPassword(lPassword);
    edit->nMaxLength(static_cast<int>(uVar.asText().size()));
    edit->Value(uVar.asText());
    edit->Create();
    editor = edit;
  } else if (uVar.isNumber()) {
    promptLabel(form, text, {10, 1, 295, 40});
    number = new kit::MaskedEdit(&form);
    number->SetBounds(105, 42, 120, 26);
    number->cPicture(picture);
    number->Value(uVar.asNumber());
    number->Create();
    editor = number;
  } else if (uVar.isDate()) {
    promptLabel(form, text, {30, 15, 140, 45});
    date = new kit::DateEdit(&form);
    date->SetBounds(170, 25, 95, 26);
    date->Value(uVar.asDate());
    date->Create();
    editor = date;
  } else {
    promptLabel(form, text, {40, 22, 260, 50});
    check = new kit::CheckBox(&form);
    check->SetBounds(15, 35, 25, 25);
    check->lChecked(uVar.asLogical());
    check->Create();
    editor = check;
  }
  if (!cImage.empty()) {
    auto* image = new kit::ImageBox(&form);
    image->SetBounds(10, 70, 45, 45);
    image->lTransparent(true);
    image->lTabStop(false);
    image->lAutoFit(true);
    image->cFileName(cImage);
    image->Create();
  }
  bool accepted = false;
  inputButtons(form, lNoCancel, accepted);
  form.OnShow = [editor](kit::Form&) { editor->SetFocus(); };
  form.ShowModal();
  if (!accepted) return false;

  if (combo)
    uVar = lPassword ? kit::Value(combo->nIndex()) : kit::Value(combo->cText());
  else if (edit)
    uVar = kit::Value(edit->Value());
  else if (number)
    uVar = number->Value();
  else if (date)
    uVar = kit::Value(date->Value());
  else
    uVar = kit::Value(check->lChecked());
  return true;
}

bool MSGDATE(std::optional<std::string> cText, std::optional<std::string> cTitle,
             kit::Value& uVarIni, kit::Value& uVarFin, std::optional<std::string> cTextIni,
             std::optional<std::string> cTextFin, const std::string& cImage, bool lNoCancel) {
  KIT_ROUTINE("MSGDATE");
  const std::string text = cText ? *cText : kit::fromUtf8("Límites de fechas");
  const std::string title = cTitle ? *cTitle : std::string("Introduzca fechas");

  kit::Form form(kit::Application().ActiveForm());
  form.cName("MSGDATE");
  form.nBorderStyle(kit::BorderStyle::Dialog);
  form.nPosition(kit::Position::ScreenCenter);
  form.cText(title);
  form.SetBounds(0, 0, 320, 200);
  form.Create();

  auto* banner = new kit::Banner(&form);
  banner->SetBounds(0, 0, 320, 40);
  banner->nAlign(kit::Align::Top);
  banner->oFont({"MS Sans Serif", 14, kit::FW_NORMAL});
  banner->nClrText(kit::clWhite);
  banner->nAlignment(kit::TextAlign::Center);
  banner->nClrPaneEnd(kit::clNavy);
  banner->nGradient(kit::Gradient::Vertical);
  banner->cText(text);
  banner->Create();

  const auto label = [&](const std::string& caption, int top) {
    auto* l = new kit::Label(&form);
    l->SetBounds(30, top, 105, 25);
    l->lAutoSize(false);
    l->cText(caption);
    l->Create();
  };
  label(cTextIni ? *cTextIni : std::string("DESDE:"), 53);
  label(cTextFin ? *cTextFin : std::string("HASTA:"), 83);
  const auto dateEdit = [&](const kit::Value& v, int top) {
    auto* d = new kit::DateEdit(&form);
    d->SetBounds(170, top, 90, 25);
    d->Value(v.isDate() ? v.asDate() : kit::Date{});
    d->Create();
    return d;
  };
  kit::DateEdit* from = dateEdit(uVarIni, 50);
  kit::DateEdit* to = dateEdit(uVarFin, 80);
  if (!cImage.empty()) {
    auto* picture = new kit::ImageBox(&form);
    picture->SetBounds(10, 110, 40, 40);
    picture->lTransparent(true);
    picture->lTabStop(false);
    picture->lAutoFit(true);
    picture->cFileName(cImage);
    picture->Create();
  }
  bool accepted = false;
  kit::GlassButton* ok = styledButton(&form, "Aceptar", true, lNoCancel ? 30 : 20, 120, 134, 39);
  ok->OnClick = [&](kit::Control&) {
    accepted = true;
    form.Close();
  };
  ok->Create();
  if (!lNoCancel) {
    kit::GlassButton* cancel = styledButton(&form, "Cancelar", false, 160, 120, 134, 39);
    cancel->OnClick = [&](kit::Control&) {
      accepted = false;
      form.Close();
    };
    cancel->Create();
  }
  form.OnShow = [from](kit::Form&) { from->SetFocus(); };
  form.ShowModal();
  if (!accepted) return false;
  uVarIni = kit::Value(from->Value());
  uVarFin = kit::Value(to->Value());
  return true;
}

// ---------------------------------------------------------------- wait window

namespace {

// Windows that are nobody's and must never count as the application's main
// form (closing that one ends the program) belong to this component.
kit::Component* looseWindows() {
  static kit::Component* owner = new kit::Component;  // lives as long as the program
  return owner;
}

struct WaitState {
  kit::Form* form = nullptr;
  kit::Form* previous = nullptr;
  kit::Banner* banner = nullptr;
  kit::Label* label = nullptr;
  bool labelMade = false;  // the label of the last wait window, even once closed
};

WaitState& waitState() {
  static WaitState state;
  return state;
}

kit::Font appFont() { return kit::Font{}; }

std::vector<std::string> trimmedLines(const std::string& text) {
  std::vector<std::string> lines = msgLines(text);
  for (std::string& l : lines) l = alltrim(l);
  return lines;
}

// The width rule of the wait window: 60 more for each line of a text of
// several lines, once for one line.
double linesWidth(double start, const std::vector<std::string>& lines, const std::string& text,
                  const kit::Font& font) {
  double W = start;
  if (lines.size() > 1) {
    for (const std::string& line : lines) W = std::max(W, kit::TextWidth(font, line)) + 60;
  } else {
    W = std::max(W, kit::TextWidth(font, text)) + 60;
  }
  return W;
}

}  // namespace

kit::ProgressBar* WAITON(std::optional<std::string> cTitle, const std::string& cText,
                         std::optional<double> nTotalValue) {
  KIT_ROUTINE("WAITON");
  WaitState& st = waitState();
  // A wait window already open goes first, so that the form remembered
  // below stays disabled for the new one.
  if (st.form) WAITOFF();
  if (kit::Form* active = kit::Application().ActiveForm(); active && active != st.form) {
    st.previous = active;
    active->lEnabled(false);
  }
  kit::Application().lBusy(true);

  const std::string title = alltrim(cTitle ? *cTitle : std::string("Espere un momento por favor..."));
  const std::string text = alltrim(cText);
  const std::vector<std::string> lines = trimmedLines(text);
  const double L = static_cast<double>(lines.size());
  const kit::Font font = appFont();
  const double U = kit::TextHeight(font, title) * 1.2;
  double W = linesWidth(kit::TextWidth(font, title) + 60, lines, text, font);
  if (W >= kit::Screen().nWidth()) {
    kit::Form* main = kit::Application().oMainForm();
    W = (main ? main->nClientWidth() / main->ScaleFactor() : kit::Screen().nWidth()) - 60;
  }
  const bool total = nTotalValue.has_value();

  auto* form = new kit::Form(looseWindows());
  form->cName("WAITON");
  form->nBorderStyle(kit::BorderStyle::None);
  form->nPosition(kit::Position::ScreenCenter);
  form->cText(title);
  if (total) {
    form->SetBounds(0, 0, px(W + 30), px(U * (L + 1) + 70));
  } else {
    form->SetBounds(0, 0, px(W + 40), px(U * (L + 1) + 50));
  }
  form->Create();
  if (total) form->oFont({"Arial Narrow", 10, kit::FW_NORMAL});

  auto* banner = new kit::Banner(form);
  banner->SetBounds(5, 0, px(W), px(2 * U));
  banner->nAlign(kit::Align::Top);
  banner->lAutoSize(false);
  banner->nClrText(kit::clWhite);
  banner->nAlignment(kit::TextAlign::Center);
  banner->nClrPaneEnd(kit::clNavy);
  banner->nGradient(kit::Gradient::Vertical);
  banner->lBorder(false);
  banner->cText(title);
  banner->Create();

  auto* label = new kit::Label(form);
  label->SetBounds(5, px(2 * U + 5), px(W), px(U * (L + 1)));
  label->lAutoSize(false);
  label->lMultiLine(true);
  label->nAlignment(kit::TextAlign::Center);
  label->nVertAlign(kit::VertAlign::Center);
  label->cText(text);
  label->Create();

  kit::ProgressBar* bar = nullptr;
  if (total) {
    bar = new kit::ProgressBar(form);
    bar->SetBounds(5, px(U * (L + 1) + 40), px(W + 10), 20);
    bar->SetRange(0, static_cast<int>(std::lround(*nTotalValue)));
    bar->Create();
  }
  st.form = form;
  st.banner = banner;
  st.label = label;
  st.labelMade = true;
  form->Show();
  kit::Application().ProcessMessages();
  return bar;
}

void WAITSAY(const std::string& cText) {
  WaitState& st = waitState();
  if (st.labelMade) {
    kit::guarded([&] {
      if (!st.form || !st.label) throw kit::Error("the wait window is closed", "WAITSAY");
      const std::string text = alltrim(cText);
      const std::vector<std::string> lines = trimmedLines(text);
      const kit::Font font = st.form->oFont();
      const double U = kit::TextHeight(font, text) * 1.2;
      const double W = linesWidth(0, lines, text, font);
      if (W > st.form->nWidth()) {
        st.label->SetBounds(st.label->nLeft(), st.label->nTop(), px(W),
                            px(U * static_cast<double>(lines.size())));
        const kit::Rect r = st.form->Bounds();
        st.form->SetBounds(r.nLeft, r.nTop, px(W), r.nHeight);
        st.form->Refresh();
      }
      st.label->cText(text);
    }, [&](const kit::Error&) {
      kit::LOGDEBUG(kit::fromUtf8("no mostró mensaje") + cText);
    });
  }
  kit::Application().ProcessMessages();
}

void WAITOFF() {
  WaitState& st = waitState();
  if (st.form) {
    kit::Form* form = st.form;
    st.form = nullptr;
    st.banner = nullptr;
    st.label = nullptr;
    form->Close();
    delete form;
  }
  if (st.previous) {
    st.previous->lEnabled(true);
    st.previous = nullptr;
  }
  kit::Application().lBusy(false);
}

kit::Form* WAITFORM() { return waitState().form; }

// ---------------------------------------------------------------- tooltip note

void MSGTOOLTIP(kit::Control* oSender, const std::string& cText, const std::string& cTitle,
                kit::Color nColor, double nSeconds) {
  KIT_ROUTINE("MSGTOOLTIP");
  const std::string text = alltrim(cText);
  const std::string title = alltrim(cTitle);
  const kit::Font font = appFont();
  const double U = kit::TextHeight(font, "B");
  const std::vector<std::string> lines = trimmedLines(text);
  double W = kit::TextWidth(font, title);
  for (const std::string& line : lines) W = std::max(W, kit::TextWidth(font, line));
  if (W >= kit::Screen().nWidth()) {
    kit::Form* main = kit::Application().oMainForm();
    W = main ? main->nClientWidth() / main->ScaleFactor() : kit::Screen().nWidth();
  }
  const double L = static_cast<double>(lines.size()) + (title.empty() ? 0 : 1);

  // The anchor: right of framed controls, two widths right of others, two
  // heights down in both cases.
  double X = 0, Y = 0;
  if (oSender && oSender->Widget()) {
    const kit::Rect at = oSender->BoundsInWindow();
    const double left = at.nLeft, top = at.nTop, width = at.nWidth, height = at.nHeight;
    const bool framed = dynamic_cast<kit::Bevel*>(oSender) || dynamic_cast<kit::GroupBox*>(oSender) ||
                        dynamic_cast<kit::GlassButton*>(oSender) ||
                        dynamic_cast<kit::ArrayBrowse*>(oSender);
    X = framed ? left + width : left + 2 * width;
    Y = top + 2 * height;
  }
  W += 60;

  kit::Form* active = kit::Application().ActiveForm();
  const kit::Rect origin = active ? active->Bounds() : kit::Rect{};
  kit::Form note(active ? static_cast<kit::Component*>(active) : looseWindows());
  note.cName("MSGTOOLTIP");
  note.nBorderStyle(kit::BorderStyle::None);
  note.nPosition(kit::Position::Designed);
  note.SetBounds(px(origin.nLeft + W / 2 + X), px(origin.nTop + Y + U + U * (L + 1)), px(2 * W + 30),
                 px(U * (L + 1)));
  note.nClrPane(nColor);
  note.nClrText(kit::clBlack);
  note.Create();
  const auto closeNote = [&note](kit::Control&) { note.Close(); };
  note.OnClick = closeNote;
  // Escape or Enter close it too, for a counter without a mouse.
  note.OnKeyDown = [&note](kit::Form&, int key, int) -> std::optional<int> {
    if (key != kit::VK_ESCAPE && key != kit::VK_RETURN) return std::nullopt;
    note.Close();
    return 0;
  };
  if (!title.empty()) {
    auto* banner = new kit::Banner(&note);
    banner->SetBounds(5, 0, px(2 * W), px(U));
    banner->nAlign(kit::Align::Top);
    banner->nClrText(kit::clWhite);
    banner->nAlignment(kit::TextAlign::Center);
    banner->nClrPaneEnd(kit::clNavy);
    banner->nGradient(kit::Gradient::Vertical);
    banner->lBorder(false);
    banner->cText(title);
    banner->OnClick = closeNote;
    banner->Create();
    auto* label = new kit::Label(&note);
    label->SetBounds(5, px(U + 5), px(2 * W), px(U * (L - 1)));
    label->lAutoSize(false);
    label->lMultiLine(true);
    label->cText(text);
    label->OnClick = closeNote;
    label->Create();
  } else {
    auto* label = new kit::Label(&note);
    label->SetBounds(5, px(U / 2), px(2 * W), px(U * L));
    label->lAutoSize(false);
    label->lMultiLine(true);
    label->nAlignment(kit::TextAlign::Center);
    label->cText(text);
    label->OnClick = closeNote;
    label->Create();
  }
  auto* timer = new kit::Timer(&note);
  timer->nInterval(static_cast<int>(std::lround(nSeconds * 1000)));
  timer->OnTimer = [&note](kit::Timer&) { note.Close(); };
  timer->Create();
  timer->lEnabled(nSeconds > 0);
  note.ShowModal();
  timer->lEnabled(false);
}

// ---------------------------------------------------------------- file operations

namespace {

std::vector<std::string> fileList(const kit::Value& v) {
  std::vector<std::string> out;
  if (v.isText()) {
    out.push_back(v.asText());
  } else if (v.isArray()) {
    for (const kit::Value& item : v.asArray().items())
      if (item.isText()) out.push_back(item.asText());
  }
  return out;
}

}  // namespace

bool MSGFILEOPR(int nAction, const kit::Value& aFilesFrom, const kit::Value& aFilesTarget,
                const std::string& cTitle, bool lFilesOnly, bool lOkToAll, bool lAlarm) {
  KIT_ROUTINE("MSGFILEOPR");
  (void)lOkToAll;  // nothing is ever asked: existing files are replaced
  if (nAction < 1 || nAction > 4) return false;
  kit::Form* active = kit::Application().ActiveForm();
  kit::TFileOperation operation(active ? static_cast<kit::Component*>(active) : looseWindows());
  operation.nAction(static_cast<kit::FileAction>(nAction));
  operation.aFrom(fileList(aFilesFrom));
  operation.aTo(fileList(aFilesTarget));
  operation.cTitle(cTitle);
  operation.lFilesOnly(lFilesOnly);
  operation.lSilent(lAlarm);
  return operation.Run();
}

bool MSGMOVE(const kit::Value& aFilesFrom, const kit::Value& aFilesTarget, const std::string& cTitle,
             bool lFilesOnly, bool lOkToAll, bool lAlarm) {
  return MSGFILEOPR(1, aFilesFrom, aFilesTarget, cTitle, lFilesOnly, lOkToAll, lAlarm);
}

bool MSGCOPY(const kit::Value& aFilesFrom, const kit::Value& aFilesTarget, const std::string& cTitle,
             bool lFilesOnly, bool lOkToAll, bool lAlarm) {
  return MSGFILEOPR(2, aFilesFrom, aFilesTarget, cTitle, lFilesOnly, lOkToAll, lAlarm);
}

}  // namespace qtools
