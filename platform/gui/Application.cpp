// What the application object does alike on every toolkit: scaling, the
// main form, and the kit's own texts.
#include "platform/gui/Application.h"

#include <cmath>

#include "platform/core/CodePage.h"
#include "platform/gui/Form.h"
#include "platform/gui/Native_p.h"

namespace kit {

void XApplication::lAutoScale(bool on) {
  autoScale_ = on;
  if (on) scale_ = Screen().nPpi() / 96.0 * 100.0;
}

void XApplication::nScale(double percent) { scale_ = percent; }

double XApplication::ScaleFactor() const {
  if (!autoScale_) return 1.0;
  return std::floor(scale_ + 1e-9) / 100.0;
}

double XApplication::FontScaleFactor() const {
  if (!autoScale_) return 1.0;
  return std::floor(scale_ * 96.0 / Screen().nPpi() + 1e-9) / 100.0;
}

void XApplication::formShown(Form* form) {
  if (!mainForm_ && !form->oOwner() && !form->lModal()) mainForm_ = form;
}

void XApplication::formDestroyed(Form* form) {
  if (form == mainForm_) mainForm_ = nullptr;
}

std::string kitText(KitText which) {
  const bool spanish = detail::userLanguageIsSpanish();
  const char* text = "";
  switch (which) {
    case KitText::Warning: text = spanish ? "¡ATENCIÓN!" : "WARNING!"; break;
    case KitText::Ok: text = spanish ? "&Aceptar" : "&Ok"; break;
    case KitText::Cancel: text = spanish ? "&Cancelar" : "&Cancel"; break;
    case KitText::Yes: text = spanish ? "&Sí" : "&Yes"; break;
    case KitText::No: text = "&No"; break;
    case KitText::Abort: text = spanish ? "&Anular" : "&Abort"; break;
    case KitText::Retry: text = spanish ? "&Reintentar" : "&Retry"; break;
    case KitText::Ignore: text = spanish ? "&Omitir" : "&Ignore"; break;
    case KitText::TryAgain: text = spanish ? "&Volver a intentarlo" : "&Try Again"; break;
    case KitText::Continue: text = spanish ? "&Continuar" : "&Continue"; break;
  }
  return fromUtf8(text);
}

}  // namespace kit
