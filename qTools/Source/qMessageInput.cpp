// qMessage's input dialogs: one value in an editor of its kind (MSGEDIT)
// and a date range (MSGDATE).
#include "qTools/Source/qMessage.h"

#include "platform/core/CodePage.h"
#include "platform/core/Error.h"
#include "platform/gui/Gui.h"
#include "qTools/Source/qMessageShared.h"

namespace qtools {

using msgdetail::styledButton;

namespace {

// The accept (and cancel) buttons in a panel docked to the bottom.
void inputButtons(kit::Form& form, bool lNoCancel, bool& accepted) {
  // Docked to the bottom, the panel's height of 60 is what matters; the buttons are placed 10 from
  // its top and are 45 high.
  auto* panel = new kit::Panel(&form);
  panel->SetBounds(0, 0, 320, 60);
  panel->nAlign(kit::Align::Bottom);
  panel->Create();
  // With no cancel there is a single button: left 120 plus half of 85 puts its centre at about 162
  // in the 320-wide panel, near the middle.
  if (lNoCancel) {
    auto* ok = new kit::GlassButton(panel);
    ok->SetBounds(120, 10, 85, 45);
    ok->cText(kit::kitText(kit::KitText::Ok));
    ok->lDefault(true);
    // form and accepted are references to MSGEDIT's locals, which live until its ShowModal
    // returns, so the click can still set the flag the caller reads.
    ok->OnClick = [&](kit::Control&) {
      accepted = true;
      form.Close();
    };
    ok->Create();
    return;
  }
  // styledButton returns a button not yet created, so OnClick is set before Create.
  auto* ok = styledButton(panel, kit::kitText(kit::KitText::Ok), true, 10, 10, 140, 45);
  ok->OnClick = [&](kit::Control&) {
    accepted = true;
    form.Close();
  };
  ok->Create();
  auto* cancel = styledButton(panel, kit::kitText(kit::KitText::Cancel), false, 160, 10, 140, 45);
  // Cancel only closes, so accepted stays false, just as when the window is closed any other way.
  cancel->OnClick = [&](kit::Control&) { form.Close(); };
  cancel->Create();
}

// A fixed-size, multi-line prompt, centred vertically in the rectangle; each editor kind in
// MSGEDIT passes its own rectangle.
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

// uVar is overwritten, and true returned, only when the accept button was clicked. The editor is
// chosen in order: a combo when aCombo is given, then by uVar's type (text, number, date,
// logical).
bool MSGEDIT(std::optional<std::string> cTitle, std::optional<std::string> cText,
             kit::Value& uVar, const std::string& cImage, bool lPassword, bool lNoCancel,
             std::optional<std::string> cPicture, std::optional<kit::Array> aCombo) {
  KIT_ROUTINE("MSGEDIT");
  const std::string title = cTitle ? *cTitle : msgDefaultCaption();
  const std::string text = cText ? *cText : std::string("Introduzca un valor");
  const std::string picture = cPicture ? *cPicture : std::string("@E 999,999.99");
  // A combo makes any uVar editable, because the result is then the chosen text or index and not
  // an edit of uVar's own value.
  const bool editable = aCombo || uVar.isText() || uVar.isNumber() || uVar.isDate() || uVar.isLogical();
  if (!editable) {
    // No editor for such a value: there is nothing to accept.
    QMSGINFO(std::string("No se puede editar un valor de tipo ") + uVar.typeLetter());
    return false;
  }

  kit::Form form(kit::Application().ActiveForm());
  kit::CreateDialogForm(form, "MSGEDIT", title, 320, 190);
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
    // Non-text items are listed in their TOSTRING form, so the text accepted from the combo can
    // differ from the item itself.
    for (const kit::Value& v : aCombo->items()) combo->AddItem(v.isText() ? v.asText() : kit::TOSTRING(v));
    combo->Create();
    editor = combo;
  } else if (uVar.isText()) {
    promptLabel(form, text, {10, 1, 295, 40});
    edit = new kit::Edit(&form);
    edit->SetBounds(10, 42, 295, 26);
    // Upper case is forced only when the picture contains "@!"; the default picture has none.
    edit->lUpperCase(picture.find("@!") != std::string::npos);
    edit->lPassword(lPassword);
    // The maximum length is uVar's current length; for example, a 10-character text allows 10.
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
  // Focus is set when the form is shown; the lambda captures the editor pointer by value.
  form.OnShow = [editor](kit::Form&) { editor->SetFocus(); };
  form.ShowModal();
  if (!accepted) return false;

  // With a combo, lPassword selects the result: the item's index when set, its text otherwise.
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

// cText comes before cTitle here, the reverse of MSGEDIT. Both dates are written back only on
// accept; a value that is not a date starts its editor at a default kit::Date.
bool MSGDATE(std::optional<std::string> cText, std::optional<std::string> cTitle,
             kit::Value& uVarIni, kit::Value& uVarFin, std::optional<std::string> cTextIni,
             std::optional<std::string> cTextFin, const std::string& cImage, bool lNoCancel) {
  KIT_ROUTINE("MSGDATE");
  const std::string text = cText ? *cText : kit::fromUtf8("Límites de fechas");
  const std::string title = cTitle ? *cTitle : std::string("Introduzca fechas");

  kit::Form form(kit::Application().ActiveForm());
  kit::CreateDialogForm(form, "MSGDATE", title, 320, 200);
  kit::CreateTitleBand(&form, {.cText = text,
                               .bounds = {0, 0, 320, 40},
                               .oFont = kit::Font{"MS Sans Serif", 14, kit::FW_NORMAL}});

  // Labels at tops 53 and 83 sit 3 below the date editors at 50 and 80, so each caption lines up
  // with its editor.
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
  // Without a cancel button, the accept button moves from left 20 to 30.
  kit::GlassButton* ok = styledButton(&form, "Aceptar", true, lNoCancel ? 30 : 20, 120, 134, 39);
  ok->OnClick = [&](kit::Control&) {
    accepted = true;
    form.Close();
  };
  ok->Create();
  if (!lNoCancel) {
    kit::GlassButton* cancel = styledButton(&form, "Cancelar", false, 160, 120, 134, 39);
    cancel->OnClick = [&](kit::Control&) {
      // Setting false explicitly keeps an earlier accept from surviving a later cancel click.
      accepted = false;
      form.Close();
    };
    cancel->Create();
  }
  // Focus goes to the first of the two dates.
  form.OnShow = [from](kit::Form&) { from->SetFocus(); };
  form.ShowModal();
  if (!accepted) return false;
  uVarIni = kit::Value(from->Value());
  uVarFin = kit::Value(to->Value());
  return true;
}

}  // namespace qtools
