// The library's message boxes: the layout arithmetic with a fixed measure,
// and the real dialogs answered with real keys and clicks.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

#include <cmath>

#include "tests/platform/gui/GuiTestSupport.h"
#include "platform/gui/qt/QtKit.h"
#include "tests/support/TestSupport.h"
#include "qTools/Source/qMessage.h"
#include "qTools/Source/qMiscGui.h"

namespace {

using guitest::cp;
using guitest::KitTest;
using qtools::MsgLayout;
using qtools::MsgMeasure;

// 7 pixels a character in the text font, 12 in the button font, h = 18.
MsgMeasure fixedMeasure() {
  // Widths are linear in the string's byte count (size()), so every expected width below can be
  // worked by hand. For example, "&Aceptar" is 8 × 7 = 56 in the text font and 8 × 12 = 96 in the
  // button font.
  MsgMeasure m;
  m.textWidth = [](const std::string& s) { return 7.0 * static_cast<double>(s.size()); };
  m.buttonWidth = [](const std::string& s) { return 12.0 * static_cast<double>(s.size()); };
  // Tests that need the text band to grow override this height rather than the widths.
  m.lineHeight = 18;
  return m;
}

// Default screen area for the arithmetic tests; 90 % of its 1280 width is the 1152 cap checked for
// six wide options.
const kit::Rect kScreen{0, 0, 1280, 1000};

// Fixes the measure, and by default the caption, the image flag and the area, so a test varies
// only what it needs; the area still goes through as given.
MsgLayout layout(const std::vector<std::string>& options, const std::string& text,
                 const std::string& caption = "WARNING!", bool image = false,
                 kit::Rect area = kScreen) {
  return qtools::msgOptionsLayout(options, text, caption, image, fixedMeasure(), area);
}

// msgLines cuts the text at each CR LF pair, and a final CR LF adds no empty line after it. A bare
// LF stays inside its line. Longer lines are wrapped at 79 columns: "x79 + yz" (81 characters)
// splits after exactly 79. In the 91-character "words" case the cut falls after the blank at
// column 71, so the blank ends the first piece.
TEST(MsgLines, CutAtCrLfAndWrappedAt79Columns) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string x79(79, 'x');
  const std::string words = std::string(70, 'a') + " bbbbbbbbbbbbbbbbbbbb";  // blank at 71
  const std::vector<Case> cases{
      {"", {}},
      {"abc\r\n", {"abc"}},
      {"\r\n", {""}},
      {"abc", {"abc"}},
      {"uno\r\ndos\r\ntres\r\n", {"uno", "dos", "tres"}},
      {"uno\r\n\r\ntres", {"uno", "", "tres"}},
      {x79, {x79}},
      {x79 + "yz", {x79, "yz"}},
      {words, {std::string(70, 'a') + " ", "bbbbbbbbbbbbbbbbbbbb"}},
      {"a\nb", {"a\nb"}},
  };
  // The text is streamed as context, so a failing case names its input.
  for (const Case& c : cases) EXPECT_EQ(qtools::msgLines(c.text), c.lines) << c.text;
}

// With one line, the text band takes its minimum of 100 and the form its minimum width of 400. The
// form height is the band plus 97, here 100 + 97 = 197, and the buttons start 10 below the band
// (110).
TEST(MsgLayoutArithmetic, OneLineGetsTheMinimumBandAndForm) {
  const MsgLayout L = layout({"&Aceptar"}, "Hola\r\n");
  EXPECT_EQ(L.lines.size(), 1u);
  EXPECT_DOUBLE_EQ(L.textHeight, 100);
  EXPECT_DOUBLE_EQ(L.formHeight, 197);
  EXPECT_DOUBLE_EQ(L.formWidth, 400);
  // One option fills the form: (400 - 20 - 0) / 1.
  EXPECT_DOUBLE_EQ(L.buttonWidth, 380);
  // The row is n button widths, plus one pixel between neighbours, plus 5: 380 + 0 + 5 = 385.
  EXPECT_DOUBLE_EQ(L.rowWidth, 385);
  EXPECT_EQ(L.buttonLeft, 6);  // (400 - 385 - 5) / 2 + 1
  EXPECT_DOUBLE_EQ(L.buttonTop, 110);
  // Without an image the text width is the form width less 25 here and in the long-caption case
  // (400 - 25 = 375).
  EXPECT_DOUBLE_EQ(L.textWidth, 375);
}

TEST(MsgLayoutArithmetic, ThreeLinesGrowTheBand) {
  MsgMeasure tall = fixedMeasure();
  // With h = 40, 3.5 lines × 40 × 1.2 = 168 beats the minimum band of 100, and the form becomes
  // 168 + 97 = 265.
  tall.lineHeight = 40;  // (3 + 0.5) * 40 * 1.2 = 168 > 100
  const MsgLayout L = qtools::msgOptionsLayout({"&Si", "&No"}, "uno\r\ndos\r\ntres\r\n", "WARNING!",
                                               false, tall, kScreen);
  EXPECT_EQ(L.lines.size(), 3u);
  EXPECT_DOUBLE_EQ(L.textHeight, 168);
  EXPECT_DOUBLE_EQ(L.formHeight, 265);
  // The button top again sits 10 below the band: 168 + 10 = 178.
  EXPECT_DOUBLE_EQ(L.buttonTop, 178);
  // Two narrow options share the width: (400 - 20 - 1) / 2 each.
  EXPECT_DOUBLE_EQ(L.buttonWidth, 189.5);
  // Two buttons give 2 × 189.5 + 1 + 5 = 385, the same row as one filling button.
  EXPECT_DOUBLE_EQ(L.rowWidth, 385);
  EXPECT_EQ(L.buttonLeft, 6);
  // With h = 18 three lines stay under the minimum of 100.
  EXPECT_DOUBLE_EQ(layout({"&Si", "&No"}, "uno\r\ndos\r\ntres\r\n").textHeight, 100);
}

TEST(MsgLayoutArithmetic, ManyLinesAreCutToTheScreen) {
  std::string text;
  // Each of the 40 lines ends in CR LF, so no empty trailing line is counted.
  for (int i = 0; i < 40; ++i) text += "linea " + std::to_string(i) + "\r\n";
  const MsgLayout L = layout({"&Aceptar"}, text, "WARNING!", false, {0, 0, 1000, 800});
  EXPECT_EQ(L.lines.size(), 40u);
  // H = 40.5 * 18 * 1.2 = 874.8; FH = 971.8 cut to 80 % of 800.
  EXPECT_DOUBLE_EQ(L.formHeight, 640);
  // The 512 band is 80 % of the already cut 640 form, so the button top follows at 512 + 10 = 522.
  EXPECT_DOUBLE_EQ(L.textHeight, 512);  // 80 % of the form
  EXPECT_DOUBLE_EQ(L.buttonTop, 522);
}

TEST(MsgLayoutArithmetic, ALongCaptionOrLineWidensTheForm) {
  // 100 × 7 = 700 in the text font, plus 30, makes the width T = 730 that the form is built from.
  const std::string caption(100, 'C');  // 700 + 30
  MsgLayout L = layout({"&Aceptar"}, "Hola\r\n", caption);
  EXPECT_DOUBLE_EQ(L.formWidth, 740);  // T + 10
  EXPECT_DOUBLE_EQ(L.textWidth, 715);
  // The single button fills the form less 20 (740 - 20 = 720). The row is then 725, and the left
  // edge is (740 - 725 - 5) / 2 + 1 = 6.
  EXPECT_DOUBLE_EQ(L.buttonWidth, 720);
  EXPECT_EQ(L.buttonLeft, 6);
  // The screen's limit: 90 % of its width.
  L = layout({"&Aceptar"}, "Hola\r\n", caption, false, {0, 0, 600, 800});
  // The 600-pixel area caps the form at 0.9 × 600 = 540, below the 740 the caption asks for.
  EXPECT_DOUBLE_EQ(L.formWidth, 540);

  // A line counts trimmed, plus 60.
  L = layout({"&Aceptar"}, "   " + std::string(60, 'm') + "   \r\n");
  // The three blanks on each side are not measured: 60 × 7 = 420, plus 60, gives T = 480, and the
  // form is T + 10 = 490.
  EXPECT_DOUBLE_EQ(L.formWidth, 60 * 7 + 60 + 10);
}

TEST(MsgLayoutArithmetic, WideOptionsWidenTheFormAndAnImageMovesTheText) {
  // 20 × 12 = 240 in the button font; the layout gives each of these buttons 288.
  const std::vector<std::string> six(6, std::string(20, 'o'));  // 288 each
  // The 4000-wide area keeps the 90 % cap (3600) out of the way, so the row alone sets the form
  // width.
  const MsgLayout L = layout(six, "Elija\r\n", "WARNING!", false, {0, 0, 4000, 1000});
  EXPECT_DOUBLE_EQ(L.buttonWidth, 288);
  EXPECT_DOUBLE_EQ(L.rowWidth, 6 * 288 + 6 + 4);
  EXPECT_DOUBLE_EQ(L.formWidth, 1738);  // 400 + 65 is less than the row
  // (0 - 5) / 2 + 1 = -1.5, and keeping only the integer part gives -1, not -2.
  EXPECT_EQ(L.buttonLeft, -1);          // integer part of (1738 - 1738 - 5) / 2 + 1
  // On the default 1280 screen the same row is capped at 0.9 × 1280 = 1152.
  EXPECT_DOUBLE_EQ(layout(six, "Elija\r\n").formWidth, 1152);  // 90 % of 1280

  // Here T = 60 × 7 + 60 = 480. The button is 535 - 20 = 515, and the row is 515 + 5 = 520. The
  // left edge, (565 - 520 - 5) / 2 + 1 = 21, follows the same formula as without an image.
  const MsgLayout withImage = layout({"&Aceptar"}, std::string(60, 'm') + "\r\n", "WARNING!", true);
  // T + 10 + 45 = 535 fits one button of 515 in a row of 520, and the
  // form then takes the row and the image's 45.
  EXPECT_DOUBLE_EQ(withImage.buttonWidth, 515);
  EXPECT_DOUBLE_EQ(withImage.rowWidth, 520);
  EXPECT_DOUBLE_EQ(withImage.formWidth, 565);
  EXPECT_DOUBLE_EQ(withImage.textWidth, 565 - 20 - 45);
  EXPECT_EQ(withImage.buttonLeft, 21);
}

// ------------------------------------------------------------------ dialogs

class MessageTest : public KitTest {};

// Returns the first Banner among the form's controls, or nullptr when there is none.
kit::Banner* bannerOf(kit::Form* form) {
  for (kit::Control* c : form->aControls())
    if (auto* b = dynamic_cast<kit::Banner*>(c)) return b;
  return nullptr;
}

// Keeps the order of aControls; the dialog tests index into the result expecting the buttons in
// the order of their options.
std::vector<kit::GlassButton*> buttonsOf(kit::Form* form) {
  std::vector<kit::GlassButton*> out;
  for (kit::Control* c : form->aControls())
    if (auto* b = dynamic_cast<kit::GlassButton*>(c)) out.push_back(b);
  return out;
}

// Each case answers the same stop dialog in a different way. Enter, a click and Alt+A, the
// accelerator of "&Aceptar", all give 1. Escape and the close box give 0.
TEST_F(MessageTest, StopMessageShowsItsTextOnTheStopBandAndIsAnsweredByKeysOrClicks) {
  const std::string message = cp("El Código ingresado no existe.");
  struct Case {
    const char* what;
    std::function<void(kit::ModalDialog&)> answer;
    int result;
  };
  const std::vector<Case> cases{
      {"Enter", [](kit::ModalDialog& d) { d.pressKey(kit::VK_RETURN); }, 1},
      {"click", [](kit::ModalDialog& d) { EXPECT_TRUE(d.clickButton("Aceptar")); }, 1},
      {"Alt+A", [](kit::ModalDialog& d) { d.pressKey('A', false, false, true); }, 1},
      {"Escape", [](kit::ModalDialog& d) { d.pressKey(kit::VK_ESCAPE); }, 0},
      {"close box", [](kit::ModalDialog& d) { d.close(); }, 0},
  };
  // The Spanish default locale selects the localized caption checked inside the watch; the default
  // caption itself depends on the locale.
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The callback runs while QMSGSTOP's dialog is up, and count() then confirms that exactly one
    // dialog appeared for each case.
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      EXPECT_EQ(d.caption(), cp("¡ATENCIÓN!"));
      // The dialog's text carries an added CR LF after the message.
      EXPECT_EQ(d.text(), message + "\r\n");
      ASSERT_NE(d.form(), nullptr);
      EXPECT_EQ(d.form()->nBorderStyle(), kit::BorderStyle::Dialog);
      const kit::Banner* band = bannerOf(d.form());
      ASSERT_NE(band, nullptr);
      EXPECT_EQ(band->nClrText(), kit::clWhite);
      EXPECT_EQ(band->nClrPane(), kit::RGB(128, 0, 0));
      EXPECT_EQ(band->nClrPaneEnd(), kit::RGB(255, 0, 0));
      EXPECT_EQ(band->nGradient(), kit::Gradient::Vertical);
      const auto buttons = buttonsOf(d.form());
      ASSERT_EQ(buttons.size(), 1u);
      EXPECT_EQ(buttons[0]->cText(), "&Aceptar");
      EXPECT_EQ(buttons[0]->nClrFace(), kit::RGB(128, 128, 128));
      EXPECT_TRUE(buttons[0]->lFlat());
      // The lone button holds the focus, which is why plain Enter answers it.
      EXPECT_TRUE(buttons[0]->HasFocus());
      c.answer(d);
    });
    EXPECT_EQ(qtools::QMSGSTOP(message), c.result);
    EXPECT_EQ(watch.count(), 1);
  }
  // An English system gets the English caption; an empty caption stays empty.
  QLocale::setDefault(QLocale(QLocale::English));
  // Under the English locale the default caption is "WARNING!". An explicit empty caption stays
  // empty and does not fall back to the default, and a given caption is shown as passed.
  std::vector<std::string> captions;
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    captions.push_back(d.caption());
    d.pressKey(kit::VK_RETURN);
  });
  qtools::QMSGINFO("Listo");
  qtools::QMSGWARNING("Cuidado", std::string());
  qtools::QMSGSTOP("Alto", std::string("qStrMonth"));
  EXPECT_EQ(captions, (std::vector<std::string>{"WARNING!", "", "qStrMonth"}));
}

TEST_F(MessageTest, TheDialogHasTheSizesOfItsLayout) {
  const std::string text = "Primera linea\r\nSegunda linea mas larga que la primera\r\nTercera";
  // The layout is computed with the real measure and the screen's work area, the same inputs the
  // dialog uses. The text gets the CR LF that the dialog appends to it.
  const MsgLayout L = qtools::msgOptionsLayout({"&Si", "&No"}, text + "\r\n", "WARNING!", false,
                                               qtools::msgMeasure(), kit::Screen().WorkArea());
  QLocale::setDefault(QLocale(QLocale::English));
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    kit::Form* form = d.form();
    EXPECT_EQ(form->nWidth(), std::lround(L.formWidth));
    EXPECT_EQ(form->nHeight(), std::lround(L.formHeight));
    EXPECT_EQ(bannerOf(form)->ActualBounds().nHeight, std::lround(L.textHeight));
    const auto buttons = buttonsOf(form);
    ASSERT_EQ(buttons.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const kit::Rect r = buttons[i]->ActualBounds();
      // Neighbouring buttons are one pixel apart, so button i starts at buttonLeft + i ×
      // (buttonWidth + 1), compared after rounding.
      EXPECT_EQ(r.nLeft, std::lround(L.buttonLeft + static_cast<double>(i) * (L.buttonWidth + 1)));
      EXPECT_EQ(r.nTop, std::lround(L.buttonTop));
      EXPECT_EQ(r.nWidth, std::lround(L.buttonWidth));
      EXPECT_EQ(r.nHeight, 50);
    }
    d.pressKey(kit::VK_RETURN);
  });
  // Without a default button argument, Enter answers "Si", so the call returns true.
  EXPECT_TRUE(qtools::QMSGYESNO(text));
}

TEST_F(MessageTest, YesNoFollowsTheDefaultButtonAndTheKeys) {
  struct Case {
    int defButton;
    std::vector<int> keys;
    const char* click;
    bool result;
  };
  // With default 2, Enter picks "No" (false) and Left moves to "Si". With default 1, Right moves
  // to "No". A click ignores the default, and Escape always gives false.
  for (const Case& c : {Case{2, {kit::VK_RETURN}, nullptr, false},
                        Case{2, {kit::VK_LEFT, kit::VK_RETURN}, nullptr, true},
                        Case{1, {kit::VK_RETURN}, nullptr, true},
                        Case{1, {kit::VK_RIGHT, kit::VK_RETURN}, nullptr, false},
                        Case{2, {}, "&Si", true}, Case{1, {}, "&No", false},
                        Case{1, {kit::VK_ESCAPE}, nullptr, false}}) {
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      for (int key : c.keys) d.pressKey(key);
      if (c.click) d.clickButton(c.click);
    });
    EXPECT_EQ(qtools::QMSGYESNO(cp("¿Desea continuar?"), std::nullopt, c.defButton), c.result)
        << c.defButton << " " << c.keys.size() << (c.click ? c.click : "");
  }
}

TEST_F(MessageTest, OptionsAreTrimmedInTheCallersListAndTheFirstEqualOneWins) {
  // Two entries carry blanks, and the third repeats the first once trimmed.
  kit::Array options{kit::Value("  Uno "), kit::Value("Dos  "), kit::Value("Uno")};
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    // The buttons show the trimmed texts, duplicates included.
    EXPECT_EQ(d.buttons(), (std::vector<std::string>{"Uno", "Dos", "Uno"}));
    EXPECT_EQ(d.text(), cp("Seleccione una opción......"));
    // The Qt widget is clicked directly because clickButton by text could not tell the two "Uno"
    // buttons apart.
    static_cast<QAbstractButton*>(kit::widgetOf(buttonsOf(d.form())[2]))->click();
  });
  // Clicking the second "Uno" still returns 1, the first option equal to it.
  EXPECT_EQ(qtools::MSGOPTIONS(options), 1);
  // Reading these entries back shows the caller's array was trimmed in place.
  EXPECT_EQ(options[1].asText(), "Uno");
  EXPECT_EQ(options[2].asText(), "Dos");
}

TEST_F(MessageTest, WithATimeoutTheDefaultOptionChoosesItself) {
  kit::Array options{kit::Value("Uno"), kit::Value("Dos"), kit::Value("Tres")};
  int seen = 0;
  // The watch only counts; no key or click ever answers this dialog.
  kit::ModalWatch watch([&](kit::ModalDialog&) { ++seen; });  // nobody answers
  QElapsedTimer clock;
  clock.start();
  // With no answer the call returns 2 on its own, after at least 950 ms by the elapsed clock.
  EXPECT_EQ(qtools::MSGOPTIONS(options, std::string("Esperando"), std::nullopt, "", 2, 1), 2);
  EXPECT_GE(clock.elapsed(), 950);
  EXPECT_EQ(seen, 1);
}

TEST_F(MessageTest, ColourSchemes) {
  // RGB puts blue in the third byte: 128 × 65536 = 8388608.
  EXPECT_EQ(kit::RGB(0, 0, 128), 8388608u);
  const qtools::MsgColors warning = qtools::msgColors(2);
  EXPECT_EQ(warning.text, kit::clBlack);
  EXPECT_EQ(warning.top, kit::RGB(255, 255, 0));
  EXPECT_EQ(warning.bottom, kit::RGB(128, 128, 0));
  // Scheme 9 gets a navy top.
  EXPECT_EQ(qtools::msgColors(9).top, kit::clNavy);
}

TEST_F(MessageTest, NativeMessageBoxRunsWithTheSetsCaptions) {
  struct Case {
    int style;
    std::vector<std::string> custom;
    std::vector<std::string> buttons;
  };
  QLocale::setDefault(QLocale(QLocale::English));
  // Custom captions replace the first standard buttons, and the rest keep their English captions
  // ("Uno", "Dos", "&Cancel").
  for (const Case& c : {Case{kit::MB_OK, {}, {"&Ok"}},
                        Case{kit::MB_YESNOCANCEL, {"Uno", "Dos"}, {"Uno", "Dos", "&Cancel"}},
                        Case{kit::MB_RETRYCANCEL, {}, {"&Retry", "&Cancel"}}}) {
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      EXPECT_EQ(d.kind(), kit::ModalDialog::Kind::MessageBox);
      EXPECT_EQ(d.caption(), "Aviso");
      EXPECT_EQ(d.text(), cp("Texto del año"));
      std::vector<std::string> seen = d.buttons();
      // Both lists are sorted because the native box's button order is not compared.
      std::sort(seen.begin(), seen.end());
      std::vector<std::string> want = c.buttons;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(seen, want);
      // The last listed button is clicked in every case, and XMSGDLG still returns true.
      EXPECT_TRUE(d.clickButton(c.buttons.back()));
    });
    EXPECT_TRUE(qtools::XMSGDLG(cp("Texto del año"), "Aviso", c.style, kit::MB_DEFBUTTON1,
                                kit::MB_ICONINFORMATION, c.custom));
    EXPECT_EQ(watch.count(), 1);
  }

  // With no caption given, MSGCHOICES takes the application title; an Escape answer still makes it
  // return true.
  kit::Application().cTitle("Quorel");
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    EXPECT_EQ(d.caption(), "Quorel");
    std::vector<std::string> seen = d.buttons();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Ahora", "Luego", "Nunca"}));
    d.pressKey(kit::VK_ESCAPE);
  });
  EXPECT_TRUE(qtools::MSGCHOICES({"Ahora", "Luego", "Nunca"}, "Cuando?"));
}

TEST_F(MessageTest, FolderBrowserReturnsTheChosenFolder) {
  testing_support::ScratchDir dir("browse");
  std::filesystem::create_directories(dir.path() / "Tienda" / "Datos");
  const std::string datos = (dir.path() / "Tienda" / "Datos").string();

  kit::TBrowseForFolderDlg browser;
  // Before Run, cRoot is the folder the browse starts from; after a successful Run it holds the
  // chosen folder.
  browser.cRoot(dir.str());
  browser.cText("Carpeta");
  browser.cTitle("Seleccione la carpeta:");
  {
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      EXPECT_EQ(d.kind(), kit::ModalDialog::Kind::FolderBrowser);
      EXPECT_EQ(d.caption(), "Carpeta");
      EXPECT_EQ(d.text(), "Seleccione la carpeta:");
      EXPECT_TRUE(d.chooseFolder(datos));
    });
    // Choosing the nested folder makes Run return true and writes that folder into cRoot.
    EXPECT_TRUE(browser.Run());
    EXPECT_EQ(browser.cRoot(), datos);
  }
  {
    kit::ModalWatch watch([&](kit::ModalDialog& d) { d.pressKey(kit::VK_ESCAPE); });
    // The browser is reused from the chosen folder. Escape makes Run return false and leaves cRoot
    // as it was.
    EXPECT_FALSE(browser.Run());
    EXPECT_EQ(browser.cRoot(), datos);
  }
}

TEST_F(MessageTest, KeyboardTypesIntoTheFocusedEditOnceBackInTheLoop) {
  kit::Form form;
  form.SetBounds(0, 0, 416, 239);
  form.Create();
  auto* edit = new kit::Edit(&form);
  edit->SetBounds(10, 10, 300, 28);
  edit->Create();
  auto* other = new kit::GlassButton(&form);
  other->SetBounds(10, 60, 100, 40);
  other->Create();
  form.Show();
  edit->SetFocus();
  ASSERT_TRUE(guitest::waitFor([&] { return edit->HasFocus(); }));

  // The keys are posted, not sent, so the edit stays empty until the event loop runs.
  qtools::__KEYBOARD(kit::Value("ab"));
  EXPECT_EQ(edit->Value(), "") << "posted, not sent";
  QCoreApplication::processEvents();
  EXPECT_EQ(edit->Value(), "ab");

  // A number is typed as its character code: 67 is 'C' and 68 is 'D'.
  qtools::__KEYBOARD(kit::Value(67));
  // In an array each text and number is typed in turn. The boolean and the nested array add
  // nothing to the edit, as the expected "abCñD" shows.
  qtools::__KEYBOARD(kit::Array{kit::Value(cp("ñ")), kit::Value(68), kit::Value(true),
                                kit::Array{kit::Value("x")}});
  QCoreApplication::processEvents();
  EXPECT_EQ(edit->Value(), "abC" + cp("ñ") + "D");

  other->SetFocus();
  ASSERT_TRUE(guitest::waitFor([&] { return other->HasFocus(); }));
  // Keys go to whichever control has the focus, so "zz" never reaches the edit once the button
  // holds it.
  qtools::__KEYBOARD(kit::Value("zz"));
  QCoreApplication::processEvents();
  EXPECT_EQ(edit->Value(), "abC" + cp("ñ") + "D");
}

TEST_F(MessageTest, HardcopyShowsThePrintPreview) {
  kit::Form form;
  form.SetBounds(0, 0, 416, 239);
  form.nClrPane(kit::clNavy);
  form.Show();
  int previews = 0;
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    EXPECT_EQ(d.kind(), kit::ModalDialog::Kind::PrintPreview);
    ++previews;
    d.close();
  });
  // Both calls, with the form and with no form, open a print preview, and neither leaves the
  // application busy.
  qtools::HARDCOPY(&form);
  qtools::HARDCOPY();
  EXPECT_EQ(previews, 2);
  EXPECT_FALSE(kit::Application().lBusy());
}

}  // namespace
