// Code capture and lookup on the demo shop, by real key events on the real
// kiosk window.
#include "tests/Quorel/app/AppTestSupport.h"

namespace {

using apptest::MessageWatch;

// Leche entera 1 L: PRECIO1 26.50, no tax, 48 in stock, photo leche-entera.jpg.
const std::string kLeche = "7501055300075";

class CaptureTest : public apptest::KioskTest {
 protected:
  void SetUp() override { start(); }

  void keypad(const std::string& digits) {
    for (const char c : digits) QTest::keyClick(w, static_cast<Qt::Key>(Qt::Key_0 + (c - '0')), Qt::KeypadModifier);
  }
  std::vector<std::string> display() const {
    return {kiosk->oDescripcion->cText(), kiosk->oUniMed->cText(), kiosk->oExistencias->cText(),
            kiosk->oPrecio->cText()};
  }
};

TEST_F(CaptureTest, AScannedCodeAndEnterShowTheArticleAndStartTheTimer) {
  MessageWatch messages;
  EXPECT_FALSE(kiosk->oTimer1->lEnabled());
  scan(kLeche);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(display(), (std::vector<std::string>{"Leche entera 1 L", "LT", "         48.000", "          26.50"}));
  EXPECT_EQ(kiosk->oImage1->cFileName(), apptest::demoImagenes() + "leche-entera.jpg");
  EXPECT_TRUE(kiosk->oImage1->lLoaded());
  EXPECT_TRUE(kiosk->oTimer1->lEnabled());
  EXPECT_EQ(kiosk->oTimer1->nInterval(), 15000);
  EXPECT_EQ(quorel::TUnitCotizador::cPendingCode(), "");

  // Texts with accents come through as the table stores them; tax is added;
  // an article without a photo shows the images folder's NoImagen.jpg.
  scan("7501234000666");
  EXPECT_EQ(display(), (std::vector<std::string>{"Jab\xF3n de tocador 150 g", "PZA", "         72.000",
                                                 "          21.92"}));
  scan("7501234001656");
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Cerveza clara 355 ml");
  EXPECT_EQ(kiosk->oImage1->cFileName(), apptest::demoImagenes() + "NoImagen.jpg");
  EXPECT_TRUE(kiosk->oImage1->lLoaded());
  scan("4087");  // stock below zero
  EXPECT_EQ(kiosk->oExistencias->cText(), "         -2.150");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CaptureTest, KeypadDigitsIncludingZeroAreCaptured) {
  MessageWatch messages;
  // Typed on the keypad, zeros and all, and ended with the keypad's Enter.
  keypad(kLeche);
  EXPECT_EQ(quorel::TUnitCotizador::cPendingCode(), kLeche);
  QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Leche entera 1 L");

  // The keypad's operators and point are captured too.
  for (const Qt::Key k : {Qt::Key_Asterisk, Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Period, Qt::Key_Slash})
    QTest::keyClick(w, k, Qt::KeypadModifier);
  keypad("0");
  EXPECT_EQ(quorel::TUnitCotizador::cPendingCode(), "*+-./0");
}

TEST_F(CaptureTest, OnlyLettersDigitsAndTheTenPunctuationMarksAreCaptured) {
  MessageWatch messages;
  type("aB");
  QTest::keyClick(w, 'C', Qt::ShiftModifier);
  for (const char c : std::string("*+-./:;\\_|")) QTest::keyClick(w, c);
  EXPECT_EQ(quorel::TUnitCotizador::cPendingCode(), "aBC*+-./:;\\_|");

  // Refused: comma, quotes, brackets, equals, space, backquote, Tab, Escape,
  // Backspace, arrows; the code goes on unchanged.
  for (const char c : std::string(",'\"[]= `")) QTest::keyClick(w, c);
  for (const Qt::Key k : {Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Backspace, Qt::Key_Left, Qt::Key_Home,
                          Qt::Key_Delete, Qt::Key_F12})
    QTest::keyClick(w, k);
  EXPECT_EQ(quorel::TUnitCotizador::cPendingCode(), "aBC*+-./:;\\_|");

  // F1 to F11 are taken and give nothing: swallowed.
  for (int f = 0; f < 11; ++f) QTest::keyClick(w, static_cast<Qt::Key>(Qt::Key_F1 + f));
  EXPECT_EQ(quorel::TUnitCotizador::cPendingCode(), "aBC*+-./:;\\_|");

  // What the handler answers: 0 (handled) for captured and swallowed keys,
  // nothing for the others, which the kit then handles its own way.
  struct Case {
    int vk;
    bool handled;
  };
  for (const Case c : {Case{'A', true}, Case{'7', true}, Case{kit::VK_NUMPAD0, true}, Case{kit::VK_F5, true},
                       Case{kit::VK_F11, true}, Case{kit::VK_F12, false}, Case{kit::VK_ESCAPE, false},
                       Case{kit::VK_OEM_COMMA, false}, Case{kit::VK_OEM_PERIOD, true}, Case{kit::VK_TAB, false}}) {
    EXPECT_EQ(kiosk->FormKeyDown(*kiosk, c.vk, 0).has_value(), c.handled) << c.vk;
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CaptureTest, SynonymsShowTheArticleTheyStandFor) {
  MessageWatch messages;
  struct Case {
    std::string code;
    std::string descrip;  // "" when the code must be refused
  };
  const std::vector<Case> cases{
      {"7501055300105", "Leche entera 1 L"},       // a second bar code
      {"CAFE", "Caf\xE9 tostado y molido 400 g"},  // a word
      {"PLATANO", "Pl\xE1tano tabasco"},
      {"7509999999997", ""},  // a synonym whose article does not exist
      {"CANELA", ""},         // a synonym of a deleted article
      {"cafe", ""},           // the case as typed: no conversion
      {"7500000000176", ""},  // nothing at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    messages.shown.clear();
    kiosk->oDescripcion->cText("(antes)");
    scan(c.code);
    if (c.descrip.empty()) {
      EXPECT_EQ(messages.texts(), (std::vector<std::string>{apptest::kNoExiste}));
      EXPECT_EQ(kiosk->oDescripcion->cText(), "(antes)") << "a failed lookup changes nothing shown";
    } else {
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(kiosk->oDescripcion->cText(), c.descrip);
    }
    EXPECT_EQ(quorel::TUnitCotizador::cPendingCode(), "");
  }
}

TEST_F(CaptureTest, AnUnknownCodeGivesTheStopMessageAndEnterAloneGivesNothing) {
  MessageWatch messages;
  enter();
  enter();
  EXPECT_TRUE(messages.shown.empty());

  scan(kLeche);
  scan("12345");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.texts()[0], apptest::kNoExiste);
  EXPECT_EQ(messages.shown[0].caption, kit::kitText(kit::KitText::Warning));
  // The article stays until the timer clears it; the timer still runs.
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Leche entera 1 L");
  EXPECT_TRUE(kiosk->oTimer1->lEnabled());
  // The code typed next starts afresh.
  scan("4011");
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Pl\xE1tano tabasco");
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(CaptureTest, TheTimerClearsTheFourTextsAndLeavesThePhoto) {
  MessageWatch messages;
  scan(kLeche);
  ASSERT_TRUE(kiosk->oTimer1->lEnabled());
  // The timer's own event, without waiting 15 seconds.
  kiosk->oTimer1->OnTimer(*kiosk->oTimer1);
  EXPECT_EQ(display(), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_TRUE(kiosk->oImage1->lLoaded());
  EXPECT_EQ(kiosk->oImage1->cFileName(), apptest::demoImagenes() + "leche-entera.jpg");
  EXPECT_FALSE(kiosk->oTimer1->lEnabled());
  EXPECT_EQ(kiosk->oBanner1->cText(), "CHECADOR DE PRECIOS");
  EXPECT_EQ(kiosk->oLabel5->cText(), "PRECIO CON I.V.A.:");
}

TEST_F(CaptureTest, EveryLookupStartsTheClearingTimeAnew) {
  MessageWatch messages;
  // A short period instead of 15 s, through the message loop as in use.
  constexpr int kPeriod = 600;
  kiosk->oTimer1->nInterval(kPeriod);
  QElapsedTimer clock;
  scan(kLeche);
  clock.start();
  QTest::qWait(kPeriod / 2);
  scan("4011");
  const qint64 second = clock.elapsed();
  QTest::qWait(kPeriod * 2 / 3);
  // Past the first lookup's period but within the second's.
  if (clock.elapsed() - second < kPeriod - 50) {
    EXPECT_EQ(kiosk->oDescripcion->cText(), "Pl\xE1tano tabasco");
  }
  ASSERT_TRUE(apptest::waitFor([&] { return kiosk->oDescripcion->cText().empty(); }, 10000));
  EXPECT_GE(clock.elapsed() - second, kPeriod - 20);
  EXPECT_EQ(display(), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_FALSE(kiosk->oTimer1->lEnabled());
}

}  // namespace
