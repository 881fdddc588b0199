// The price-checker window: the kiosk's whole user interface and the
// start-up work done while it is created and shown.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/DataSet.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/Timer.h"
#include "Quorel/Source/Promociones.h"
#include "Quorel/Source/Sonido.h"
#include "Quorel/Source/Utilerias.h"
#include "qTools/Source/qUsers.h"

namespace quorel {

class TUnitCotizador : public kit::Form, public kit::Object {
 public:
  // owner: none; the window belongs to the application.
  explicit TUnitCotizador(kit::Component* owner = nullptr);
  ~TUnitCotizador() override;
  std::string className() const override { return "TUNITCOTIZADOR"; }

  // The size the window is designed at; the application scales it to the
  // screen from this size.
  static constexpr int kDesignWidth = 740;
  static constexpr int kDesignHeight = 530;

  // ---- events and operations, in the order the window declares them
  void FormCreate(kit::Component& oSender);
  void FormBeforeCreate(kit::Form& oSender);
  // ARTI_SEEK: true when the article (by its code or a synonym) was found.
  bool CodigoSeek(std::string_view cCodigoSin, bool lSoftSeek = false);
  void CodigoBuscar(std::string_view cCodigo);
  // Fills the display from the article oDBFArticulos stands on and starts
  // the clear-display timer; nothing when lSi is false. Returns lSi.
  bool DatosProducto(bool lSi);
  void Banner1Create(kit::Component& oSender);
  void FormShow(kit::Form& oSender);
  std::optional<int> FormKeyDown(kit::Form& oSender, int nKey, int nFlags);
  void Timer1Timer(kit::Timer& oSender);
  // The next promotion picture.
  void TimerPromoTimer(kit::Timer& oSender);
  // Whether promotion pictures are showing.
  bool lPromocion() const;
  void TimerSonidoTimer(kit::Timer& oSender);

  // The sound settings read at start-up, and where the sounds go (the
  // speaker when any sound is set; another output may take its place).
  const SoundSettings& Sonido() const { return sonido_; }
  void SetSoundOutput(std::unique_ptr<SoundOutput> output) { oSonido = std::move(output); }

  // The characters typed since the last Enter (one for the whole program).
  static std::string& cPendingCode();

  // The lookup, and on the DBF route its data source and datasets (null on
  // the SQL route).
  ArticleLookup& Lookup() { return *oLookup; }
  const std::shared_ptr<kit::TCdxDataSource>& oCdxDataSource1() const;
  const std::shared_ptr<kit::TDbfDataSet>& oDBFArticulos() const;
  const std::shared_ptr<kit::TDbfDataSet>& oDBFParams() const;
  const std::shared_ptr<kit::TDbfDataSet>& oDBFSinonimos() const;
  // The session slot this kiosk holds (null before the window was shown).
  const std::shared_ptr<qtools::QUser>& oUser() const { return oUser_; }

  // ---- components
  kit::Timer* oTimer1 = nullptr;
  kit::Label* oLabel6 = nullptr;
  kit::Label* oUniMed = nullptr;
  kit::Label* oLabel8 = nullptr;
  kit::Label* oExistencias = nullptr;
  kit::ImageBox* oImage1 = nullptr;
  kit::Bevel* oGroupBox1 = nullptr;
  kit::Label* oLabel5 = nullptr;
  kit::Label* oPrecio = nullptr;
  kit::Bevel* oBevel1 = nullptr;
  kit::Bevel* oBevel3 = nullptr;
  kit::Banner* oBanner1 = nullptr;
  kit::Label* oDescripcion = nullptr;
  // A scale label's weight or amount; hidden for every other code.
  kit::Label* oMedida = nullptr;
  // Promotion pictures while idle (section "Promociones"); hidden otherwise.
  kit::ImageBox* oPromocion = nullptr;
  kit::Timer* oTimerPromo = nullptr;
  // Plays the lookup's sound once the labels are shown (section "Sonido").
  kit::Timer* oTimerSonido = nullptr;

 protected:
  void CreateForm() override;

 private:
  void loadSettings();
  void firstStart();
  void present(const LookupResult& r);
  void logNotFound(std::string_view cCodigo);
  void startPromotions();
  void queueSound(Tone tone, const ProductDisplay* d);
  void stopPromotions();
  bool showPromotion();
  void showProduct(const ProductDisplay& d);
  void stopMessage(const std::string& text);

  std::unique_ptr<ArticleLookup> oLookup;
  std::shared_ptr<qtools::QUser> oUser_;
  LookupSettings lookupSettings_;
  SecondChance secondChance_;
  std::optional<PromotionSettings> promociones_;
  std::vector<std::string> aPromos_;  // the pictures of this round
  std::size_t nPromo_ = 0;            // the one showing
  SoundSettings sonido_;
  std::unique_ptr<SoundOutput> oSonido;
  std::optional<Tone> pendingTone_;   // what the next sound tick plays
  std::string pendingSpeech_;
};

// Whether FormKeyDown takes the key into the pending code: letters and
// digits by their code (the keypad's keys too), or a key whose character is
// one of "*+-./:;\_|".
bool KeyAccepted(int nKey, const std::string& cChar);

}  // namespace quorel
