// The directories dialog: the operator chooses the folder of the product
// tables; the drivers, users and images folders are its siblings. All four
// go to section "DIR" of the settings file.
#pragma once

#include <string>

#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Form.h"

namespace quorel {

class TParamsDirs : public kit::Form {
 public:
  explicit TParamsDirs(kit::Component* owner = nullptr);

  void EditMod1BtnClick(kit::Edit& oSender, int nX, int nY);
  void BtnGrabarClick(kit::Control& oSender);
  void EditMod1Change(kit::Edit& oSender);

  kit::TBrowseForFolderDlg* oBrowseForFolderDlg1 = nullptr;
  kit::GroupBox* oGroupBoxMod1 = nullptr;
  kit::GroupBox* oGroupBoxMod2 = nullptr;
  kit::Edit* oEditMod1 = nullptr;  // the data folder
  kit::Edit* oEditMod2 = nullptr;  // drivers (hidden)
  kit::Edit* oEditMod3 = nullptr;  // users (hidden)
  kit::Edit* oEditMod4 = nullptr;  // images (hidden)
  kit::Panel* oPanel1 = nullptr;
  kit::GlassButton* oBtnGrabar = nullptr;
  kit::GlassButton* oBtnSalir = nullptr;

 protected:
  void CreateForm() override;
};

// The parent folder of a data folder, ending with the platform's separator:
// "/tienda/Datos" and "/tienda/Datos/" give "/tienda/"; a root stays itself;
// a bare name gives "".
std::string ParentFolder(const std::string& cDataFolder);

}  // namespace quorel
