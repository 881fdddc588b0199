// qMessage: what the dialogs share (the line rule, fonts, colours and the
// option dialog's layout and form), the option dialog and the message boxes
// built on it, and the two wrappers of the kit's native message box. The
// other dialogs: qMessageLists.cpp (a list of options, rows in a browse),
// qMessageInput.cpp (a value, a date range), qMessageWait.cpp (the wait
// window, the tooltip note, file operations).
#include "qTools/Source/qMessage.h"

#include <algorithm>
#include <cmath>

#include "platform/core/CodePage.h"
#include "platform/core/Error.h"
#include "platform/gui/Gui.h"
#include "qTools/Source/qMessageShared.h"

namespace qtools {

using msgdetail::alltrim;
using msgdetail::px;

namespace {

constexpr std::size_t kLineWidth = 79;

bool isLineBlank(char c) { return c == ' ' || c == '\t'; }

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

namespace msgdetail {

std::string alltrim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && kit::isBlank(s[b])) ++b;
  while (e > b && kit::isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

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

void buildOptionsForm(kit::Form& form, const OptionsSetup& o, const std::string& cImage,
                      int nColor, const char* name, int extraHeight) {
  const MsgLayout& L = o.layout;
  const MsgColors colors = msgColors(nColor);
  kit::CreateDialogForm(form, name, o.title, px(L.formWidth), px(L.formHeight) + extraHeight);

  const int bandHeight = px(L.textHeight);
  if (!o.image) {
    kit::CreateTitleBand(&form, {.cText = o.text,
                                 .bounds = {0, 0, px(L.formWidth), bandHeight},
                                 .oFont = msgTextFont(),
                                 .nClrText = colors.text,
                                 .nClrPane = colors.top,
                                 .nClrPaneEnd = colors.bottom,
                                 .lBorder = false,
                                 .lMultiLine = true});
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

}  // namespace msgdetail

int MSGOPTIONS(kit::Array aOptions, std::optional<std::string> cText,
               std::optional<std::string> cTitle, const std::string& cImage, int nDefaultOption,
               double nSeconds, int nColor) {
  KIT_ROUTINE("MSGOPTIONS");
  const msgdetail::OptionsSetup o = msgdetail::optionsSetup(aOptions, cText, cTitle, cImage);
  const std::vector<std::string>& options = o.options;
  // Callers give at least one option; without any there is nothing to choose.
  if (options.empty()) return 0;
  const int defaultOption = std::clamp(nDefaultOption, 1, static_cast<int>(options.size()));
  const MsgLayout& L = o.layout;

  kit::Form form(kit::Application().ActiveForm());
  msgdetail::buildOptionsForm(form, o, cImage, nColor, "MSGOPTIONS");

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

}  // namespace qtools
