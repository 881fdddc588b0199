#include "platform/gui/DialogForm.h"

#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"

namespace kit {

void CreateDialogForm(Form& form, const std::string& cName, const std::string& cTitle, int nWidth,
                      int nHeight) {
  form.cName(cName);
  form.nBorderStyle(BorderStyle::Dialog);
  form.nPosition(Position::ScreenCenter);
  form.cText(cTitle);
  form.SetBounds(0, 0, nWidth, nHeight);
  form.Create();
}

Banner* CreateTitleBand(Control* parent, const TitleBand& band) {
  auto* banner = new Banner(parent);
  banner->SetBounds(band.bounds.nLeft, band.bounds.nTop, band.bounds.nWidth, band.bounds.nHeight);
  banner->nAlign(Align::Top);
  if (band.oFont) banner->oFont(*band.oFont);
  banner->lMultiLine(band.lMultiLine);
  banner->nAlignment(TextAlign::Center);
  banner->nVertAlign(VertAlign::Center);
  banner->lBorder(band.lBorder);
  banner->nClrText(band.nClrText);
  banner->nClrPane(band.nClrPane);
  banner->nClrPaneEnd(band.nClrPaneEnd);
  banner->nGradient(Gradient::Vertical);
  banner->cText(band.cText);
  banner->Create();
  return banner;
}

}  // namespace kit
