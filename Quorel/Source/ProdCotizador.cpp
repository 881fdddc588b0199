#include "Quorel/Source/ProdCotizador.h"

#include <filesystem>
#include <string_view>

#include "platform/gui/Application.h"
#include "platform/core/Ini.h"
#include "platform/gui/Keys.h"
#include "platform/core/LogDebug.h"
#include "platform/core/Os.h"
#include "Quorel/Source/DbfArticleSource.h"
#include "Quorel/Source/NotFoundLog.h"
#include "Quorel/Source/ParamDirs.h"
#include "Quorel/Source/Quorel.h"
#include "qTools/Source/qMessage.h"
#include "qTools/Source/qMiscellaneous.h"
#include "qTools/Source/qRDD.h"
#include "qTools/Source/qToolInit.h"

namespace quorel {
namespace {

constexpr const char* kMsgNoUsuario = "No Existe Usuario para el Checador.";
constexpr std::string_view kPunctuation = "*+-./:;\\_|";
// How long an article stays on display.
constexpr int kClearDisplayMs = 15000;


// What a dataset accessor gives on the SQL route.
template <class T>
const std::shared_ptr<T>& none() {
  static const std::shared_ptr<T> empty;
  return empty;
}

void logFailure(const char* where, const kit::Error& e) {
  kit::LOGDEBUG(kit::Array{kit::Value(where), kit::Value(qtools::ERRORCATCH(e))});
}

}  // namespace

bool KeyAccepted(int nKey, const std::string& cChar) {
  // Letters and digits by their code; 97 to 122 are also the keypad's 1 to
  // 9 and operators, and the function keys F1 to F11, which give no
  // character. Keypad 0 (96) gives the digit zero and is taken as well: a
  // code typed on the keypad must not lose its zeros.
  if ((nKey >= 48 && nKey <= 57) || (nKey >= 65 && nKey <= 90) || (nKey >= 97 && nKey <= 122))
    return true;
  if (nKey == kit::VK_NUMPAD0) return true;
  return cChar.size() == 1 && kPunctuation.find(cChar[0]) != std::string_view::npos;
}

std::string& TUnitCotizador::cPendingCode() {
  static std::string pending;
  return pending;
}

// The lookup gets its folders once the settings are read (FormCreate); till
// then it has none and no tables open.
TUnitCotizador::TUnitCotizador(kit::Component* owner)
    : kit::Form(owner), oLookup(std::make_unique<ArticleLookup>(LookupSettings{}, this)) {}

TUnitCotizador::~TUnitCotizador() {
  // The datasets go before the window they belong to.
  oLookup.reset();
}

const std::shared_ptr<kit::TCdxDataSource>& TUnitCotizador::oCdxDataSource1() const {
  return oLookup->Tables() ? oLookup->Tables()->oCdxDataSource1 : none<kit::TCdxDataSource>();
}
const std::shared_ptr<kit::TDbfDataSet>& TUnitCotizador::oDBFArticulos() const {
  return oLookup->Tables() ? oLookup->Tables()->oDBFArticulos : none<kit::TDbfDataSet>();
}
const std::shared_ptr<kit::TDbfDataSet>& TUnitCotizador::oDBFParams() const {
  return oLookup->Tables() ? oLookup->Tables()->oDBFParams : none<kit::TDbfDataSet>();
}
const std::shared_ptr<kit::TDbfDataSet>& TUnitCotizador::oDBFSinonimos() const {
  return oLookup->Tables() ? oLookup->Tables()->oDBFSinonimos : none<kit::TDbfDataSet>();
}

void TUnitCotizador::CreateForm() {
  SetBounds(302, 126, kDesignWidth, kDesignHeight);
  SetClientSize(724, 491);
  cText("Cotizador");
  lAppWindow(true);
  nPosition(kit::Position::ScreenCenter);
  nShowMode(kit::ShowMode::Maximized);
  OnBeforeCreate = kit::bind(this, &TUnitCotizador::FormBeforeCreate);
  OnCreate = kit::bind(this, &TUnitCotizador::FormCreate);
  OnShow = kit::bind(this, &TUnitCotizador::FormShow);
  OnKeyDown = kit::bind(this, &TUnitCotizador::FormKeyDown);
  Create();

  oTimer1 = new kit::Timer(this);
  oTimer1->cName("oTimer1");
  oTimer1->nInterval(kClearDisplayMs);
  oTimer1->OnTimer = kit::bind(this, &TUnitCotizador::Timer1Timer);
  oTimer1->Create();

  const kit::Font arial12{"Arial", 12, kit::FW_NORMAL};
  const kit::Font arial12Bold{"Arial", 12, kit::FW_BOLD};

  oLabel6 = new kit::Label(this);
  oLabel6->cName("oLabel6");
  oLabel6->SetBounds(56, 432, 144, 20);
  oLabel6->nAnchors(kit::akLeft | kit::akBottom);
  oLabel6->oFont(arial12Bold);
  oLabel6->nClrText(kit::clYellow);
  oLabel6->cText("Unidad de Medida:");
  oLabel6->Create();

  oUniMed = new kit::Label(this);
  oUniMed->cName("oUniMed");
  oUniMed->SetBounds(60, 457, 138, 22);
  oUniMed->nAnchors(kit::akLeft | kit::akBottom);
  oUniMed->oFont(arial12);
  oUniMed->nClrText(kit::clWhite);
  oUniMed->nClrPane(kit::clGreen);
  oUniMed->nAlignment(kit::TextAlign::Center);
  oUniMed->Create();

  oLabel8 = new kit::Label(this);
  oLabel8->cName("oLabel8");
  oLabel8->SetBounds(84, 376, 86, 20);
  oLabel8->nAnchors(kit::akLeft | kit::akBottom);
  oLabel8->oFont(arial12Bold);
  oLabel8->nClrText(kit::clYellow);
  oLabel8->cText("Existencia:");
  oLabel8->Create();

  oExistencias = new kit::Label(this);
  oExistencias->cName("oExistencias");
  oExistencias->SetBounds(60, 397, 138, 22);
  oExistencias->nAnchors(kit::akLeft | kit::akBottom);
  oExistencias->oFont(arial12);
  oExistencias->nClrText(kit::clWhite);
  oExistencias->nClrPane(kit::clGreen);
  oExistencias->nAlignment(kit::TextAlign::Right);
  oExistencias->Create();

  oImage1 = new kit::ImageBox(this);
  oImage1->cName("oImage1");
  oImage1->SetBounds(12, 84, 234, 270);
  oImage1->nAnchors(kit::akLeft | kit::akTop | kit::akBottom);
  oImage1->nClrPane(kit::clWhite);
  oImage1->nClrPaneEnd(kit::clBlue);
  oImage1->nGradient(kit::Gradient::Vertical);
  oImage1->nBorderStyle(kit::BevelStyle::Win10);
  oImage1->lAutoFit(true);
  oImage1->cToolTip("Imagen del Producto.");
  oImage1->lTabStop(false);
  oImage1->Create();

  oGroupBox1 = new kit::Bevel(this);
  oGroupBox1->cName("oGroupBox1");
  oGroupBox1->SetBounds(256, 364, 454, 118);
  oGroupBox1->nAnchors(kit::akRight | kit::akBottom);
  oGroupBox1->lTransparent(true);
  oGroupBox1->nStyle(kit::BevelStyle::None);
  oGroupBox1->Create();

  oLabel5 = new kit::Label(oGroupBox1);
  oLabel5->cName("oLabel5");
  oLabel5->SetBounds(8, 4, 150, 20);
  oLabel5->oFont(arial12Bold);
  oLabel5->nClrText(kit::clYellow);
  oLabel5->cText("PRECIO CON I.V.A.:");
  oLabel5->Create();

  oPrecio = new kit::Label(oGroupBox1);
  oPrecio->cName("oPrecio");
  oPrecio->SetBounds(16, 36, 426, 70);
  oPrecio->oFont({"Arial", 48, kit::FW_NORMAL});
  oPrecio->nClrText(kit::clWhite);
  oPrecio->nClrPane(kit::clGreen);
  oPrecio->nAlignment(kit::TextAlign::Right);
  oPrecio->Create();

  oBevel1 = new kit::Bevel(this);
  oBevel1->cName("oBevel1");
  oBevel1->SetBounds(0, 0, 724, 70);
  oBevel1->nAlign(kit::Align::Top);
  oBevel1->lTransparent(true);
  oBevel1->nStyle(kit::BevelStyle::None);
  oBevel1->Create();

  oBevel3 = new kit::Bevel(oBevel1);
  oBevel3->cName("oBevel3");
  oBevel3->SetBounds(0, 0, 724, 70);
  oBevel3->nAlign(kit::Align::Client);
  oBevel3->nStyle(kit::BevelStyle::None);
  oBevel3->Create();

  oBanner1 = new kit::Banner(oBevel3);
  oBanner1->cName("oBanner1");
  oBanner1->SetBounds(0, 0, 724, 70);
  oBanner1->nAlign(kit::Align::Client);
  oBanner1->lAutoSize(false);
  oBanner1->oFont({"Times New Roman", 36, kit::FW_BOLD});
  oBanner1->nAlignment(kit::TextAlign::Center);
  oBanner1->nVertAlign(kit::VertAlign::Center);
  oBanner1->lBorder(false);
  oBanner1->cText("CHECADOR DE PRECIOS");
  oBanner1->OnCreate = kit::bind(this, &TUnitCotizador::Banner1Create);
  oBanner1->Create();

  oDescripcion = new kit::Label(this);
  oDescripcion->cName("oDescripcion");
  oDescripcion->SetBounds(256, 84, 454, 270);
  oDescripcion->nAnchors(kit::akLeft | kit::akTop | kit::akRight);
  oDescripcion->lAutoSize(false);
  oDescripcion->lMultiLine(true);
  oDescripcion->oFont({"Arial", 24, kit::FW_NORMAL});
  oDescripcion->nClrText(kit::clYellow);
  oDescripcion->nClrPane(kit::clGreen);
  oDescripcion->Create();

  // Beside the price's heading: the price below is then per unit.
  oMedida = new kit::Label(oGroupBox1);
  oMedida->cName("oMedida");
  oMedida->SetBounds(170, 2, 272, 30);
  oMedida->oFont({"Arial", 16, kit::FW_BOLD});
  oMedida->nClrText(kit::clWhite);
  oMedida->nClrPane(kit::clGreen);
  oMedida->nAlignment(kit::TextAlign::Right);
  oMedida->lVisible(false);
  oMedida->Create();

  // Over everything below the heading, made last so that it lies on top.
  oPromocion = new kit::ImageBox(this);
  oPromocion->cName("oPromocion");
  oPromocion->SetBounds(0, 70, 724, 421);
  oPromocion->nAlign(kit::Align::Client);
  oPromocion->nClrPane(kit::clWhite);
  oPromocion->nClrPaneEnd(kit::clNavy);
  oPromocion->nGradient(kit::Gradient::Vertical);
  oPromocion->lAutoFit(true);
  oPromocion->lTabStop(false);
  oPromocion->lVisible(false);
  oPromocion->Create();

  oTimerPromo = new kit::Timer(this);
  oTimerPromo->cName("oTimerPromo");
  oTimerPromo->nInterval(promociones_ ? promociones_->nIntervaloMs : kPromotionIntervalMs);
  oTimerPromo->OnTimer = kit::bind(this, &TUnitCotizador::TimerPromoTimer);
  oTimerPromo->Create();

  oTimerSonido = new kit::Timer(this);
  oTimerSonido->cName("oTimerSonido");
  oTimerSonido->nInterval(1);
  oTimerSonido->OnTimer = kit::bind(this, &TUnitCotizador::TimerSonidoTimer);
  oTimerSonido->Create();
}

void TUnitCotizador::loadSettings() { qtools::DATAFROMINI(SettingsFile()); }

void TUnitCotizador::FormBeforeCreate(kit::Form&) {
  loadSettings();
  // A settings file without the entry "Datos" counts as one with it empty.
  if (kit::trimmed(FolderSetting("DIR_Datos")).empty()) {
    auto dialog = std::make_unique<TParamsDirs>(this);
    dialog->New();
    dialog->ShowModal();
    dialog.reset();
    loadSettings();
  }
  firstStart();
  // The data source goes on the data folder (opened with the tables), or on
  // the database the section "SQL" names; the other folders stay.
  lookupSettings_ = {FolderSetting("DIR_Datos"), FolderSetting("DIR_Imagenes"), qtools::QRDD(),
                     kit::trimmed(FolderSetting("SQL_Conexion"))};
  // Scale labels, when the shop set their layout; a layout that cannot be
  // used leaves them off and says why in the debug output.
  std::string why;
  secondChance_.oBascula = ReadScaleLayout(SettingsFile(), &why);
  if (!why.empty()) kit::LOGDEBUG(kit::Array{kit::Value("TUnitCotizador: scale labels off:"), kit::Value(why)});
  promociones_ = ReadPromotionSettings(SettingsFile(), &why);
  if (!why.empty()) kit::LOGDEBUG(kit::Array{kit::Value("TUnitCotizador: promotions:"), kit::Value(why)});
  sonido_ = ReadSoundSettings(SettingsFile(), &why);
  if (!why.empty()) kit::LOGDEBUG(kit::Array{kit::Value("TUnitCotizador: sound:"), kit::Value(why)});
  if (sonido_.any()) oSonido = MakeSpeakerOutput(sonido_);
}

// First start: the default session slot "Quorel1", then the section
// "DEFAULT" goes from the settings file. When the slot could not be written
// the section stays, so that the next start tries again.
void TUnitCotizador::firstStart() {
  kit::guarded(
      [&] {
        KIT_ROUTINE("TUNITCOTIZADOR:FIRSTSTART");
        const kit::XAppData& app = kit::AppData();
        if (!app.IsData("DEFAULT_INICIO")) return;  // not a first start
        KIT_LINE;
        const kit::Value inicio = app.get("DEFAULT_INICIO");
        if (!inicio.isLogical() || !inicio.asLogical()) return;
        auto user = qtools::QUSER();
        user->lNuevo = true;
        user->Save("Quorel1");
        user->Close();
        std::error_code ec;
        if (!std::filesystem::exists(kit::os::fsPath(qtools::QUser::FileName("Quorel1")), ec)) {
          kit::LOGDEBUG(kit::Array{kit::Value("TUnitCotizador:"),
                                   kit::Value("Quorel1 could not be written"),
                                   kit::Value(qtools::QUser::FileName("Quorel1"))});
          return;
        }
        kit::TIni ini(SettingsFile());
        ini.DeleteSection("DEFAULT");
        ini.End();
      },
      [](kit::Error& e) { logFailure("TUnitCotizador:", e); });
}

void TUnitCotizador::FormCreate(kit::Component&) {
  nClrPane(kit::clWhite);
  nClrPaneEnd(kit::clNavy);
  nGradient(kit::Gradient::Vertical);
  // "Articulo", "Params" and "ArtSinnm", shared. One that fails is logged and
  // tried again at the next lookup.
  oLookup = std::make_unique<ArticleLookup>(lookupSettings_, this);
  oLookup->SetSecondChance(secondChance_);
  oLookup->Open();
}

void TUnitCotizador::Banner1Create(kit::Component& oSender) {
  auto& banner = dynamic_cast<kit::Banner&>(oSender);
  banner.nClrText(kit::clWhite);
  banner.nClrPane(kit::clBlue);
  banner.nClrPaneEnd(kit::clWhite);
}

void TUnitCotizador::FormShow(kit::Form&) {
  int n = 1;
  oUser_ = qtools::QUSER();
  bool closing = false;
  for (;;) {
    oUser_->cName = "Quorel" + std::to_string(n);
    ++n;
    oUser_->Open();
    if (oUser_->nStatus == 32) continue;  // another kiosk holds it
    if (oUser_->nStatus == -1) {
      stopMessage(kMsgNoUsuario);
      closing = true;
      break;
    }
    if (!oUser_->lOpen) continue;
    break;
  }
  // The slot stays held for as long as the program runs.
  oUser_->Lock();
  if (closing) {
    Close();
    kit::Application().Terminate();
    return;
  }
  // Idle from the start: the promotions begin when the display would clear.
  if (promociones_) oTimer1->lEnabled(true);
}

std::optional<int> TUnitCotizador::FormKeyDown(kit::Form&, int nKey, int nFlags) {
  // Any key ends the promotions at once, and counts as the code's first.
  if (lPromocion()) stopPromotions();
  std::string& pending = cPendingCode();
  if (nKey == kit::VK_RETURN) {
    // Emptied first: the message of an unknown code runs its own loop.
    const std::string code = std::move(pending);
    pending.clear();
    CodigoBuscar(code);
    return 0;
  }
  const std::string ch = kit::VKEYTOASCII(nKey, nFlags);
  if (KeyAccepted(nKey, ch)) {
    pending += ch;
    return 0;
  }
  return std::nullopt;
}

bool TUnitCotizador::CodigoSeek(std::string_view cCodigoSin, bool lSoftSeek) {
  bool found = false;
  kit::guarded([&] { found = oLookup->CodigoSeek(cCodigoSin, lSoftSeek); },
               [](kit::Error& e) { logFailure("TUnitCotizador:CodigoSeek", e); });
  return found;
}

void TUnitCotizador::CodigoBuscar(std::string_view cCodigo) {
  const LookupResult r = oLookup->CodigoBuscar(cCodigo);
  // Logged before the message, which waits for the customer.
  if (r.outcome == LookupOutcome::NotFound) logNotFound(cCodigo);
  present(r);
}

// The day's file of codes not found, beside the activity logs; a failure to
// write it is the debug output's business, never the customer's.
void TUnitCotizador::logNotFound(std::string_view cCodigo) {
  const std::string users = FolderSetting("DIR_Usuarios");
  if (kit::trimmed(users).empty()) return;
  kit::guarded(
      [&] {
        if (const int rc = LogNotFound(users, cCodigo, kit::Timestamp::now()))
          kit::LOGDEBUG(kit::Array{kit::Value("TUnitCotizador: codes not found, not written:"), kit::Value(rc),
                                   kit::Value(NotFoundLogPath(users, kit::Date::today()))});
      },
      [](kit::Error& e) { logFailure("TUnitCotizador:", e); });
}

bool TUnitCotizador::DatosProducto(bool lSi) {
  if (lSi) present(oLookup->Display());
  return lSi;
}

// What a lookup found, shown: the article, or the message that says why not.
void TUnitCotizador::present(const LookupResult& r) {
  switch (r.outcome) {
    case LookupOutcome::Blank: break;
    case LookupOutcome::Found:
      showProduct(r.display);
      queueSound(Tone::Found, &r.display);
      break;
    case LookupOutcome::NotFound:
      // Heard while the message waits for the customer.
      queueSound(Tone::NotFound, nullptr);
      stopMessage(kMsgCodigoNoExiste);
      break;
    case LookupOutcome::TablesUnavailable:
      logFailure("TUnitCotizador:", r.error);
      stopMessage(kMsgCatalogoNoDisponible);
      break;
  }
}

void TUnitCotizador::showProduct(const ProductDisplay& d) {
  const NumberTexts shown = ShownNumbers(d);
  oDescripcion->cText(d.cDescripcion);
  oUniMed->cText(d.cUniMed);
  oExistencias->cText(shown.cExistencias);
  oPrecio->cText(shown.cPrecio);
  oMedida->cText(shown.cMedida);
  oMedida->lVisible(!shown.cMedida.empty());
  oImage1->cFileName(d.cFoto);
  // Enabling restarts the full 15 seconds.
  oTimer1->lEnabled(true);
}

void TUnitCotizador::Timer1Timer(kit::Timer&) {
  oDescripcion->cText("");
  oUniMed->cText("");
  oExistencias->cText("");
  oPrecio->cText("");
  oMedida->cText("");
  oMedida->lVisible(false);
  oTimer1->lEnabled(false);
  startPromotions();
}

// The sound goes out from the message loop once the labels are painted,
// never before: the display does not wait for the speaker.
void TUnitCotizador::queueSound(Tone tone, const ProductDisplay* d) {
  if (!oSonido || !sonido_.any()) return;
  pendingTone_.reset();
  pendingSpeech_.clear();
  if (sonido_.lTonos) pendingTone_ = tone;
  if (sonido_.lVoz && d) pendingSpeech_ = SpokenArticle(d->cDescripcion, d->nPrecio);
  oTimerSonido->lEnabled(true);
}

void TUnitCotizador::TimerSonidoTimer(kit::Timer&) {
  oTimerSonido->lEnabled(false);
  if (!oSonido) return;
  if (pendingTone_) oSonido->Play(*pendingTone_);
  if (!pendingSpeech_.empty()) oSonido->Speak(pendingSpeech_);
  pendingTone_.reset();
  pendingSpeech_.clear();
}

bool TUnitCotizador::lPromocion() const { return oPromocion && oPromocion->lVisible(); }

// The pictures are listed afresh at each round, so that a picture added,
// removed or past its day shows or goes without a restart.
void TUnitCotizador::startPromotions() {
  if (!promociones_) return;
  aPromos_ = PromotionPictures(promociones_->cCarpeta, kit::Date::today());
  nPromo_ = 0;
  if (!showPromotion()) return;
  oTimerPromo->nInterval(promociones_->nIntervaloMs);
  oTimerPromo->lEnabled(true);
}

void TUnitCotizador::stopPromotions() {
  if (oTimerPromo) oTimerPromo->lEnabled(false);
  if (oPromocion) oPromocion->lVisible(false);
  aPromos_.clear();
}

// Shows the picture nPromo_ or, when it does not load, the next that does;
// with none left in this round, lists them again; false (and promotions
// off) when no picture can be shown.
bool TUnitCotizador::showPromotion() {
  for (int round = 0; round < 2; ++round) {
    for (; nPromo_ < aPromos_.size(); ++nPromo_) {
      oPromocion->cFileName(aPromos_[nPromo_]);
      if (oPromocion->lLoaded()) {
        oPromocion->lVisible(true);
        return true;
      }
    }
    if (round == 0) {
      aPromos_ = PromotionPictures(promociones_->cCarpeta, kit::Date::today());
      nPromo_ = 0;
    }
  }
  stopPromotions();
  return false;
}

void TUnitCotizador::TimerPromoTimer(kit::Timer&) {
  if (!lPromocion()) {
    oTimerPromo->lEnabled(false);
    return;
  }
  ++nPromo_;
  showPromotion();
}

void TUnitCotizador::stopMessage(const std::string& text) { qtools::QMSGSTOP(text); }

}  // namespace quorel
