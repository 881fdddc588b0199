#include "Quorel/Source/ParamDirs.h"

#include "platform/core/Ini.h"
#include "platform/core/Path.h"
#include "Quorel/Source/Quorel.h"

namespace quorel {

std::string ParentFolder(const std::string& cDataFolder) {
  return kit::path::parent(kit::rtrimmed(cDataFolder));
}

TParamsDirs::TParamsDirs(kit::Component* owner) : kit::Form(owner) {}

void TParamsDirs::CreateForm() {
  SetBounds(310, 154, 717, 399);
  SetClientSize(701, 360);
  cText("Directorios");
  nBorderStyle(kit::BorderStyle::Single);
  nPosition(kit::Position::ScreenCenter);
  Create();

  oBrowseForFolderDlg1 = new kit::TBrowseForFolderDlg(this);
  oBrowseForFolderDlg1->cName("oBrowseForFolderDlg1");

  oGroupBoxMod1 = new kit::GroupBox(this);
  oGroupBoxMod1->cName("oGroupBoxMod1");
  oGroupBoxMod1->SetBounds(4, 4, 693, 285);
  oGroupBoxMod1->nAnchors(kit::akAll);
  oGroupBoxMod1->cText("Directorios:");
  oGroupBoxMod1->nTitleAlign(kit::TextAlign::Right);
  oGroupBoxMod1->oFont({"MS Sans Serif", 14, kit::FW_NORMAL});
  oGroupBoxMod1->nFrameSize(30);
  oGroupBoxMod1->SetRound(5, 5);
  oGroupBoxMod1->lFrameOutlined(true);
  oGroupBoxMod1->lFrameFilled(true);
  oGroupBoxMod1->nClrFramePen(kit::clNavy);
  oGroupBoxMod1->Create();

  oGroupBoxMod2 = new kit::GroupBox(oGroupBoxMod1);
  oGroupBoxMod2->cName("oGroupBoxMod2");
  oGroupBoxMod2->SetBounds(16, 8, 657, 146);
  oGroupBoxMod2->nAnchors(kit::akLeft | kit::akTop | kit::akRight);
  oGroupBoxMod2->cText("Datos:");
  oGroupBoxMod2->oFont({"MS Sans Serif", 10, kit::FW_NORMAL});
  oGroupBoxMod2->lFrameOutlined(true);
  oGroupBoxMod2->lFrameFilled(true);
  oGroupBoxMod2->nClrFrameFill(kit::clWhite);
  oGroupBoxMod2->nClrFramePen(kit::clNavy);
  oGroupBoxMod2->Create();

  oEditMod1 = new kit::Edit(oGroupBoxMod2);
  oEditMod1->cName("oEditMod1");
  oEditMod1->SetBounds(8, 44, 637, 28);
  oEditMod1->nAnchors(kit::akLeft | kit::akTop | kit::akRight);
  oEditMod1->Cargo(kit::Value("DIR_Datos"));
  oEditMod1->lButton(true);
  oEditMod1->OnBtnClick = kit::bind(this, &TParamsDirs::EditMod1BtnClick);
  oEditMod1->OnChange = kit::bind(this, &TParamsDirs::EditMod1Change);
  oEditMod1->Create();

  const auto hidden = [this](const char* name, int top, const char* cargo) {
    auto* edit = new kit::Edit(oGroupBoxMod1);
    edit->cName(name);
    edit->SetBounds(28, top, 637, 28);
    edit->nAnchors(kit::akLeft | kit::akTop | kit::akRight);
    edit->Cargo(kit::Value(cargo));
    edit->lVisible(false);
    edit->Create();
    return edit;
  };
  oEditMod2 = hidden("oEditMod2", 160, "DIR_Drivers");
  oEditMod3 = hidden("oEditMod3", 192, "DIR_Usuaios");
  oEditMod4 = hidden("oEditMod4", 224, "DIR_Imagenes");

  oPanel1 = new kit::Panel(this);
  oPanel1->cName("oPanel1");
  oPanel1->SetBounds(0, 295, 701, 65);
  oPanel1->nAlign(kit::Align::Bottom);
  oPanel1->Create();

  const kit::Font buttonFont{"MS Sans Serif", 18, kit::FW_NORMAL};
  oBtnGrabar = new kit::GlassButton(oPanel1);
  oBtnGrabar->cName("oBtnGrabar");
  oBtnGrabar->SetBounds(328, 7, 170, 50);
  oBtnGrabar->nAnchors(kit::akTop | kit::akRight);
  oBtnGrabar->cText("&Grabar");
  oBtnGrabar->oFont(buttonFont);
  oBtnGrabar->nModalResult(kit::mrOk);
  oBtnGrabar->nClrFace(kit::clGreen);
  oBtnGrabar->nClrGlow(kit::clLime);
  oBtnGrabar->nClrOuterBorder(kit::clGreen);
  oBtnGrabar->nClrInnerBorder(kit::clGreen);
  oBtnGrabar->OnClick = kit::bind(this, &TParamsDirs::BtnGrabarClick);
  oBtnGrabar->Create();

  oBtnSalir = new kit::GlassButton(oPanel1);
  oBtnSalir->cName("oBtnSalir");
  oBtnSalir->SetBounds(504, 7, 170, 50);
  oBtnSalir->nAnchors(kit::akTop | kit::akRight);
  oBtnSalir->cText("&Cancelar");
  oBtnSalir->oFont(buttonFont);
  oBtnSalir->nModalResult(kit::mrCancel);
  oBtnSalir->nClrFace(kit::clRed);
  oBtnSalir->nClrGlow(kit::clMaroon);
  oBtnSalir->nClrOuterBorder(kit::clRed);
  oBtnSalir->nClrInnerBorder(kit::clRed);
  oBtnSalir->Create();
}

void TParamsDirs::EditMod1BtnClick(kit::Edit& oSender, int, int) {
  const kit::Value& cargo = oSender.Cargo();
  const std::string setting = cargo.isText() ? cargo.asText() : std::string();
  oBrowseForFolderDlg1->cRoot(kit::path::withoutSeparator(kit::trimmed(FolderSetting(setting))));
  oBrowseForFolderDlg1->cText("Carpeta");
  oBrowseForFolderDlg1->cTitle("Seleccione la carpeta:");
  // Cancelling the browser leaves the field as it was.
  if (!oBrowseForFolderDlg1->Run()) return;
  const std::string chosen = oBrowseForFolderDlg1->cRoot();
  oSender.Value(chosen);
  if (setting == "DIR_Datos")
    EditMod1Change(oSender);
  else
    oSender.Value(kit::path::withSeparator(chosen));
}

// The drivers, users and images folders are siblings of the data folder.
// The data folder itself keeps what was typed or chosen; its separator is
// added when it is saved.
void TParamsDirs::EditMod1Change(kit::Edit&) {
  const std::string folder = oEditMod1->Value();
  if (kit::trimmed(folder).empty()) return;
  const std::string parent = ParentFolder(folder);
  oEditMod2->Value(kit::path::withSeparator(parent + "Drivers"));
  oEditMod3->Value(kit::path::withSeparator(parent + "Usuarios"));
  oEditMod4->Value(kit::path::withSeparator(parent + "Imagenes"));
}

void TParamsDirs::BtnGrabarClick(kit::Control&) {
  const std::string datos = kit::rtrimmed(oEditMod1->Value());
  kit::TIni ini(SettingsFile());
  ini.SetEntry("DIR", "Datos", kit::trimmed(datos).empty() ? std::string() : kit::path::withSeparator(datos));
  ini.SetEntry("DIR", "Drivers", kit::rtrimmed(oEditMod2->Value()));
  ini.SetEntry("DIR", "Usuarios", kit::rtrimmed(oEditMod3->Value()));
  ini.SetEntry("DIR", "Imagenes", kit::rtrimmed(oEditMod4->Value()));
  ini.End();
}

}  // namespace quorel
