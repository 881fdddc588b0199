// The counter's extras on the real kiosk window, driven by real key events
// on the demo shop: scale labels and codes scanned in another spelling.
#include <QImage>

#include <set>

#include "platform/core/LogDebug.h"
#include "Quorel/Source/NotFoundLog.h"
#include "tests/Quorel/app/AppTestSupport.h"

namespace {

using apptest::MessageWatch;

// The common Mexican layout: prefix 2, code in digits 2-7, grams in 8-12.
const std::string kBascula =
    "[Bascula]\r\nPrefijos=2\r\nCodigo=2-7\r\nContenido=Peso\r\nValor=8-12\r\nDecimales=3\r\n";
// 1.250 kg of Pechuga de pollo (000101, 89.90 a kilogram, no tax).
const std::string kEtiqueta = "2000101012504";

class CounterTest : public apptest::KioskTest {
 protected:
  std::vector<std::string> display() const {
    return {kiosk->oDescripcion->cText(), kiosk->oUniMed->cText(), kiosk->oMedida->cText(), kiosk->oPrecio->cText()};
  }
};

TEST_F(CounterTest, AScaleLabelShowsItsArticleTheWeightAndThePricePerKilogram) {
  start(kBascula);
  MessageWatch messages;
  scan(kEtiqueta);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(display(), (std::vector<std::string>{"Pechuga de pollo", "KG", "Peso: 1.250 KG", "          89.90"}));
  EXPECT_TRUE(kiosk->oMedida->lVisible());
  EXPECT_TRUE(kiosk->oTimer1->lEnabled());

  // An ordinary code next: the weight goes.
  scan("7501055300075");
  EXPECT_EQ(display(), (std::vector<std::string>{"Leche entera 1 L", "LT", "", "          26.50"}));
  EXPECT_FALSE(kiosk->oMedida->lVisible());

  // The clear-display tick empties and hides it too.
  scan(kEtiqueta);
  EXPECT_TRUE(kiosk->oMedida->lVisible());
  kiosk->Timer1Timer(*kiosk->oTimer1);
  EXPECT_EQ(kiosk->oMedida->cText(), "");
  EXPECT_FALSE(kiosk->oMedida->lVisible());

  // A label whose check digit fails is no guess.
  scan("2000101012505");
  EXPECT_EQ(messages.texts(), std::vector<std::string>{apptest::kNoExiste});
  EXPECT_EQ(kiosk->oDescripcion->cText(), "");
}

TEST_F(CounterTest, WithoutTheScaleSettingTheWeightNeverShowsAndALabelIsACode) {
  start();
  MessageWatch messages;
  EXPECT_FALSE(kiosk->oMedida->lVisible());
  // Nor promotions: the start-up leaves the clear-display timer alone.
  EXPECT_FALSE(kiosk->oTimer1->lEnabled());
  EXPECT_FALSE(kiosk->lPromocion());
  scan("7501055300075");
  EXPECT_FALSE(kiosk->oMedida->lVisible());
  EXPECT_EQ(kiosk->oMedida->cText(), "");
  scan(kEtiqueta);
  EXPECT_EQ(messages.texts(), std::vector<std::string>{apptest::kNoExiste});
  EXPECT_FALSE(kiosk->oMedida->lVisible());
}

TEST_F(CounterTest, AnUnusableScaleSettingLeavesLabelsOff) {
  start("[Bascula]\r\nCodigo=2-7\r\nValor=5-12\r\n");  // code and weight overlap
  MessageWatch messages;
  scan(kEtiqueta);
  EXPECT_EQ(messages.texts(), std::vector<std::string>{apptest::kNoExiste});
}

TEST_F(CounterTest, ACodeScannedInAnotherSpellingShowsItsArticle) {
  start();
  MessageWatch messages;
  scan("0036000291452");  // the catalogue holds the UPC-A 036000291452
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Pa\xF1uelos faciales 90 hojas");
  scan("042100005264");  // the catalogue holds the UPC-E 04252614
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Goma de mascar menta 10 piezas");
  scan("042100005265");  // a wrong check digit is never altered
  EXPECT_EQ(messages.texts(), std::vector<std::string>{apptest::kNoExiste});
}

TEST_F(CounterTest, EachCodeNotFoundIsAppendedToTheDaysFile) {
  start();
  MessageWatch messages;
  scan("7500000000176");
  scan("7501055300075");  // found: not logged
  scan("CAFE");
  scan("ZZZ-9");
  scan("7500000000176");
  EXPECT_EQ(messages.shown.size(), 3u);
  const std::string file = quorel::NotFoundLogPath(setup.users, kit::Date::today());
  const auto summary = quorel::SummariseNotFound(file);
  ASSERT_EQ(summary.size(), 2u) << testing_support::readFile(file);
  EXPECT_EQ(summary[0].cCodigo, "7500000000176");
  EXPECT_EQ(summary[0].nVeces, 2);
  EXPECT_EQ(summary[1].cCodigo, "ZZZ-9");
}

// Pictures of 64 x 48 in one colour each.
void picture(const std::string& path, Qt::GlobalColor colour) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(path)));
}

TEST_F(CounterTest, PromotionsShowWhileIdleUntilAKeyWhichStartsTheCode) {
  testing_support::ScratchDir promos("promos");
  picture(promos.file("a_bienvenida.png"), Qt::red);
  picture(promos.file("b_oferta_hasta_2099-12-31.png"), Qt::green);
  picture(promos.file("c_oferta_hasta_2020-01-01.png"), Qt::blue);  // its day is past
  testing_support::writeFile(promos.file("notas.txt"), "no es imagen");
  // A short interval by the setting, not by waiting 8 seconds.
  start("[Promociones]\r\nCarpeta=" + promos.folder() + "\r\nIntervalo=0.1\r\n");
  MessageWatch messages;
  EXPECT_EQ(kiosk->oTimerPromo->nInterval(), 100);
  // Idle from the start: promotions begin when the display would clear.
  ASSERT_TRUE(kiosk->oTimer1->lEnabled());
  EXPECT_FALSE(kiosk->lPromocion());
  kiosk->oTimer1->nInterval(100);
  kiosk->oTimer1->lEnabled(true);

  std::set<std::string> seen;
  ASSERT_TRUE(apptest::waitFor([&] {
    if (kiosk->lPromocion()) seen.insert(kiosk->oPromocion->cFileName());
    return seen.size() >= 2 && kiosk->oPromocion->cFileName() == promos.folder() + "a_bienvenida.png";
  }));
  EXPECT_EQ(seen, (std::set<std::string>{promos.folder() + "a_bienvenida.png",
                                         promos.folder() + "b_oferta_hasta_2099-12-31.png"}));
  EXPECT_TRUE(kiosk->oPromocion->lLoaded());

  // The first key of a scan ends them at once and is the code's first.
  QTest::keyClick(w, Qt::Key_7);
  EXPECT_FALSE(kiosk->lPromocion());
  EXPECT_FALSE(kiosk->oTimerPromo->lEnabled());
  EXPECT_EQ(quorel::TUnitCotizador::cPendingCode(), "7");
  scan("501055300075");
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Leche entera 1 L");
  EXPECT_FALSE(kiosk->lPromocion());

  // When the display clears they come back.
  ASSERT_TRUE(apptest::waitFor([&] { return kiosk->lPromocion(); }));
  EXPECT_EQ(kiosk->oDescripcion->cText(), "");
}

// The interval is read with the point whatever the locale: this program
// also runs under es_AR.UTF-8, where the C library stops reading at it.
TEST_F(CounterTest, APromotionIntervalWithDecimalsIsTakenAsWritten) {
  testing_support::ScratchDir promos("promos");
  picture(promos.file("a_bienvenida.png"), Qt::red);
  kit::DebugLines log;
  start("[Promociones]\r\nCarpeta=" + promos.folder() + "\r\nIntervalo=2.5\r\n");
  EXPECT_EQ(kiosk->oTimerPromo->nInterval(), 2500);
  EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST_F(CounterTest, AFolderWithoutPicturesShowsNoPromotions) {
  testing_support::ScratchDir promos("promos");
  picture(promos.file("oferta_hasta_2020-01-01.jpg"), Qt::blue);
  testing_support::writeFile(promos.file("rota.jpg"), "no es una imagen");
  start("[Promociones]\r\nCarpeta=" + promos.folder() + "\r\nIntervalo=0.1\r\n");
  kiosk->Timer1Timer(*kiosk->oTimer1);
  EXPECT_FALSE(kiosk->lPromocion());
  EXPECT_FALSE(kiosk->oTimerPromo->lEnabled());
}

// What the kiosk sends to the sound, with what the display showed then.
struct Heard {
  std::string what;     // "tono:encontrado", "tono:no-existe" or the text spoken
  std::string showing;  // oDescripcion at that moment
};

class RecordingOutput : public quorel::SoundOutput {
 public:
  RecordingOutput(std::vector<Heard>& heard, std::function<std::string()> showing)
      : heard_(heard), showing_(std::move(showing)) {}
  void Play(quorel::Tone t) override {
    heard_.push_back({t == quorel::Tone::Found ? "tono:encontrado" : "tono:no-existe", showing_()});
  }
  void Speak(const std::string& text) override { heard_.push_back({text, showing_()}); }

 private:
  std::vector<Heard>& heard_;
  std::function<std::string()> showing_;
};

TEST_F(CounterTest, TonesAndSpeechGoOutAfterTheLabelsShow) {
  start("[Sonido]\r\nTonos=Si\r\nVoz=Si\r\n");
  MessageWatch messages;
  ASSERT_TRUE(kiosk->Sonido().lTonos);
  std::vector<Heard> heard;
  kiosk->SetSoundOutput(std::make_unique<RecordingOutput>(heard, [&] { return kiosk->oDescripcion->cText(); }));
  scan("7501234000666");  // Jabón de tocador 150 g, 18.90 plus 16 %
  // Nothing is heard before the message loop has run once more.
  EXPECT_TRUE(heard.empty());
  ASSERT_TRUE(apptest::waitFor([&] { return heard.size() >= 2; }));
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].what, "tono:encontrado");
  EXPECT_EQ(heard[1].what, "Jabón de tocador 150 g. veintiún pesos con noventa y dos centavos");
  EXPECT_EQ(heard[1].showing, "Jab\xF3n de tocador 150 g");

  heard.clear();
  scan("7500000000176");
  ASSERT_TRUE(apptest::waitFor([&] { return !heard.empty(); }));
  QTest::qWait(20);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].what, "tono:no-existe");
  EXPECT_EQ(messages.texts(), std::vector<std::string>{apptest::kNoExiste});
}

TEST_F(CounterTest, WithoutTheSoundSettingNothingIsSent) {
  start();
  std::vector<Heard> heard;
  kiosk->SetSoundOutput(std::make_unique<RecordingOutput>(heard, [] { return std::string(); }));
  MessageWatch messages;
  scan("7501055300075");
  scan("7500000000176");
  QTest::qWait(50);
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(kiosk->oTimerSonido->lEnabled());
}

}  // namespace
