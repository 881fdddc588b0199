// The directories dialog: the folders derived from the data folder, typing,
// the folder browser and what is saved.
#include <QFileDialog>
#include <QToolButton>

#include "tests/Quorel/app/AppTestSupport.h"
#include "platform/core/Ini.h"
#include "platform/core/Path.h"
#include "Quorel/Source/Quorel.h"

namespace {

using apptest::KioskSetup;
using apptest::MessageWatch;
namespace fs = std::filesystem;

// S holds the platform's one path separator, so every case below is built the same way on Windows
// and elsewhere; only the drive-letter cases use a literal backslash and are kept to Windows.
const std::string S(1, kit::kPathSeparator);

// ParentFolder takes the data folder and returns the folder holding it, ending in a separator, so
// Drivers, Usuarios and Imagenes can be appended as siblings.
TEST(ParentFolder, TheOtherFoldersAreSiblingsOfTheDataFolder) {
  struct Case {
    std::string datos;
    std::string parent;
  };
  // A trailing separator on the input is ignored, the root maps to itself, a leading double
  // separator survives, and a bare name has no parent text, so its siblings come out relative.
  const std::vector<Case> cases{
      {S + "Tienda" + S + "Datos", S + "Tienda" + S},
      {S + "Tienda" + S + "Datos" + S, S + "Tienda" + S},  // a separator at the end: the same folder
      {S + "srv" + S + "Mi Tienda" + S + "Datos", S + "srv" + S + "Mi Tienda" + S},
      {S + "Datos", S},                                     // just below the root
      {S, S},                                               // the root itself
      {S + S + "servidor" + S + "tienda" + S + "Datos", S + S + "servidor" + S + "tienda" + S},  // network-like
      {"Datos", ""},                                        // a bare name: relative siblings
#ifdef _WIN32
      {"C:\\Tienda\\Datos", "C:\\Tienda\\"},
      {"C:\\", "C:\\"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(quorel::ParentFolder(c.datos), c.parent) << c.datos;
}

// withSeparator appends one separator only when the text does not already end in either kind.
// withoutSeparator removes exactly one.
TEST(FolderSeparator, OneAtTheEndIsAddedOrDropped) {
  struct Case {
    std::string folder;
    std::string with;
    std::string without;
  };
  // A doubled separator loses only its last character, and a root becomes empty or a bare drive.
  // An empty folder gains a separator but stays empty without one.
  const std::vector<Case> cases{
      {S + "Tienda", S + "Tienda" + S, S + "Tienda"},
      {S + "Tienda" + S, S + "Tienda" + S, S + "Tienda"},
      {S + "Tienda" + S + S, S + "Tienda" + S + S, S + "Tienda" + S},  // only one goes
      {"Tienda/", "Tienda/", "Tienda"},                                // either kind counts
      {"Tienda\\", "Tienda\\", "Tienda"},
      {S, S, ""},                                                      // a root loses its own
      {"C:\\", "C:\\", "C:"},
      {"", S, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::path::withSeparator(c.folder), c.with) << c.folder;
    EXPECT_EQ(kit::path::withoutSeparator(c.folder), c.without) << c.folder;
  }
}

// SetUp shows a non-modal dialog, so the tests can type into it and click its buttons directly,
// with no modal loop to drive.
class ParamDirsTest : public ::testing::Test {
 protected:
  // The dialog is made in SetUp, after setup has been built, so whatever KioskSetup prepares is
  // already in place when the dialog reads its settings.
  void SetUp() override {
    dialog = std::make_unique<quorel::TParamsDirs>();
    dialog->Show();
  }
  // The four edits, in the same order as saved() reads its entries: Datos, Drivers, Usuarios,
  // Imagenes.
  std::vector<std::string> fields() const {
    return {dialog->oEditMod1->Value(), dialog->oEditMod2->Value(), dialog->oEditMod3->Value(),
            dialog->oEditMod4->Value()};
  }
  void typeData(const std::string& text) {
    dialog->oEditMod1->SetFocus();
    QTest::keyClicks(kit::widgetOf(dialog->oEditMod1), QString::fromStdString(text));
  }
  // Each call reads the settings file again from disk, so it shows only what a click on Grabar
  // actually wrote.
  std::vector<std::string> saved() const {
    const kit::TIni ini(setup.iniPath());
    std::vector<std::string> out;
    for (const char* e : {"Datos", "Drivers", "Usuarios", "Imagenes"}) out.push_back(ini.GetEntry("DIR", e));
    return out;
  }

  // Members are destroyed in reverse order, so the dialog goes before the setup it was built
  // against.
  KioskSetup setup;
  std::unique_ptr<quorel::TParamsDirs> dialog;
};

TEST_F(ParamDirsTest, DesignAndHiddenFields) {
  // The outer size is 717 x 399 and the client is 701 x 360. The kiosk window in StartupTest shows
  // the same 16 and 39 difference.
  EXPECT_EQ(dialog->cText(), "Directorios");
  // Designed at 310, 154; shown centred.
  EXPECT_EQ(dialog->nWidth(), 717);
  EXPECT_EQ(dialog->nHeight(), 399);
  EXPECT_EQ(dialog->nPosition(), kit::Position::ScreenCenter);
  EXPECT_EQ(kit::widgetOf(dialog)->width(), 701);
  EXPECT_EQ(kit::widgetOf(dialog)->height(), 360);
  EXPECT_EQ(dialog->nBorderStyle(), kit::BorderStyle::Single);
  EXPECT_EQ(dialog->oGroupBoxMod1->cText(), "Directorios:");
  EXPECT_EQ(dialog->oGroupBoxMod2->cText(), "Datos:");
  EXPECT_EQ(dialog->oGroupBoxMod2->oParent(), dialog->oGroupBoxMod1);
  EXPECT_EQ(dialog->oEditMod1->oParent(), dialog->oGroupBoxMod2);
  // The Cargo key names the setting the edit is bound to. The browser test stores DIR_Datos under
  // that name to choose where the browser opens.
  EXPECT_EQ(dialog->oEditMod1->Cargo().asText(), "DIR_Datos");
  EXPECT_TRUE(dialog->oEditMod1->lButton());
  EXPECT_TRUE(kit::widgetOf(dialog->oEditMod1)->isVisible());
  // Only the data folder can be typed. The other three edits stay hidden and empty until a data
  // folder is typed or chosen.
  for (kit::Edit* e : {dialog->oEditMod2, dialog->oEditMod3, dialog->oEditMod4}) {
    EXPECT_FALSE(e->lVisible());
    EXPECT_FALSE(kit::widgetOf(e)->isVisible());
    EXPECT_EQ(e->Value(), "");
  }
  EXPECT_EQ(dialog->oBtnGrabar->cText(), "&Grabar");
  EXPECT_EQ(dialog->oBtnGrabar->nModalResult(), kit::mrOk);
  EXPECT_EQ(dialog->oBtnGrabar->nClrFace(), kit::clGreen);
  EXPECT_EQ(dialog->oBtnSalir->cText(), "&Cancelar");
  EXPECT_EQ(dialog->oBtnSalir->nModalResult(), kit::mrCancel);
  EXPECT_EQ(dialog->oBtnSalir->nClrFace(), kit::clRed);
  EXPECT_EQ(dialog->oPanel1->nAlign(), kit::Align::Bottom);
}

// While the user types, the data folder stays exactly as typed and each derived folder ends in a
// separator. Saving adds the missing separator to Datos.
TEST_F(ParamDirsTest, TypingDerivesTheFoldersWithoutAddingSeparatorsAndSavingEndsEachWithOne) {
  const std::string datos = S + "tienda" + S + "Datos";
  typeData(datos);
  const std::string parent = S + "tienda" + S;
  EXPECT_EQ(fields(), (std::vector<std::string>{datos, parent + "Drivers" + S, parent + "Usuarios" + S,
                                                parent + "Imagenes" + S}));
  dialog->oBtnGrabar->Click();
  EXPECT_EQ(saved(), (std::vector<std::string>{datos + S, parent + "Drivers" + S, parent + "Usuarios" + S,
                                               parent + "Imagenes" + S}));
  // Exactly four entries, in this order, with nothing else written to the DIR section.
  EXPECT_EQ(kit::TIni(setup.iniPath()).EnumSectionEntries("DIR"),
            (std::vector<std::string>{"Datos", "Drivers", "Usuarios", "Imagenes"}));

  // A separator typed at the end, the root, a network-like path.
  struct Case {
    std::string typed;
    std::string datos;
    std::string parent;
  };
  // With a trailing separator typed, Datos is saved as typed. The root is its own parent. A
  // network-like path keeps its leading double separator in every folder.
  const std::vector<Case> cases{
      {S + "tienda" + S + "Datos" + S, S + "tienda" + S + "Datos" + S, S + "tienda" + S},
      {S, S, S},
      {S + S + "servidor" + S + "tienda" + S + "Datos", S + S + "servidor" + S + "tienda" + S + "Datos" + S,
       S + S + "servidor" + S + "tienda" + S},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The edit is cleared first, because typeData adds to whatever is already in the field.
    dialog->oEditMod1->Value("");
    typeData(c.typed);
    // The field shows only what was typed, with no separator added while typing.
    EXPECT_EQ(dialog->oEditMod1->Value(), c.typed);
    dialog->oBtnGrabar->Click();
    EXPECT_EQ(saved(), (std::vector<std::string>{c.datos, c.parent + "Drivers" + S, c.parent + "Usuarios" + S,
                                                 c.parent + "Imagenes" + S}));
  }
}

// The browser opens at the DIR_Datos setting, not at the field. A folder picked in it replaces the
// data folder and derives the others from its parent.
TEST_F(ParamDirsTest, TheBrowserStartsAtTheSettingAndCancellingItChangesNothing) {
  const fs::path tienda = setup.root.path() / "Tienda";
  fs::create_directories(tienda / "Datos");
  fs::create_directories(tienda / "Otra");
  qtools::QSETAPPDATA("DIR_Datos", kit::Value((tienda / "Datos").string() + S));
  auto* search = kit::widgetOf(dialog->oEditMod1)->findChild<QToolButton*>();
  ASSERT_NE(search, nullptr);

  std::vector<std::string> prompts;
  std::string startedAt;
  {
    // The watch is scoped to this block, so the callback handles only the browser opened by this
    // click.
    MessageWatch watch([&](kit::ModalDialog& d) {
      prompts.push_back(d.caption() + " / " + d.text());
      auto* fd = qobject_cast<QFileDialog*>(kit::toQWidget(d.window()));
      if (fd) startedAt = fd->directory().absolutePath().toStdString();
      d.chooseFolder((tienda / "Otra").string());
    });
    search->click();
  }
  EXPECT_EQ(prompts, (std::vector<std::string>{"Carpeta / Seleccione la carpeta:"}));
  // The folder is compared with the setting as absolutePath gives it, without the trailing
  // separator the setting holds.
  EXPECT_EQ(startedAt, (tienda / "Datos").string());
  // The chosen folder goes in as picked, with no separator added. The derived folders come from
  // its parent, Tienda.
  EXPECT_EQ(fields(), (std::vector<std::string>{(tienda / "Otra").string(), tienda.string() + S + "Drivers" + S,
                                                tienda.string() + S + "Usuarios" + S,
                                                tienda.string() + S + "Imagenes" + S}));
  {
    MessageWatch watch([&](kit::ModalDialog& d) { d.pressKey(kit::VK_ESCAPE); });
    search->click();
    // One dialog was shown, so the field is unchanged because the browser was cancelled, not
    // because it never opened.
    EXPECT_EQ(watch.shown.size(), 1u);
  }
  EXPECT_EQ(dialog->oEditMod1->Value(), (tienda / "Otra").string()) << "cancelled: the field stays";
  EXPECT_EQ(dialog->oEditMod2->Value(), tienda.string() + S + "Drivers" + S);
}

// The fixture's dialog is typed into but never saved. The three modal dialogs then check that only
// Grabar writes the file.
TEST_F(ParamDirsTest, CancelAndTheCloseBoxWriteNothing) {
  typeData(S + "tienda" + S + "Datos");
  {
    MessageWatch watch([&](kit::ModalDialog& d) { d.clickButton("&Cancelar"); });
    auto modal = std::make_unique<quorel::TParamsDirs>();
    EXPECT_EQ(modal->ShowModal(), kit::mrCancel);
  }
  {
    MessageWatch watch([&](kit::ModalDialog& d) { d.close(); });
    auto modal = std::make_unique<quorel::TParamsDirs>();
    EXPECT_EQ(modal->ShowModal(), kit::mrNone);
  }
  EXPECT_FALSE(fs::exists(setup.iniPath()));
  {
    MessageWatch watch([&](kit::ModalDialog& d) {
      auto* dirs = dynamic_cast<quorel::TParamsDirs*>(d.form());
      // A failed ASSERT here only returns from the callback. The dialog is then left open and the
      // test still fails.
      ASSERT_NE(dirs, nullptr);
      dirs->oEditMod1->SetFocus();
      QTest::keyClicks(kit::widgetOf(dirs->oEditMod1), QString::fromStdString(S + "x" + S + "Datos"));
      // Alt+G triggers the &Grabar accelerator, so the keyboard path saves just as a click does
      // and returns mrOk.
      d.pressKey('G', false, false, true);  // Alt+G: "&Grabar"
    });
    auto modal = std::make_unique<quorel::TParamsDirs>();
    EXPECT_EQ(modal->ShowModal(), kit::mrOk);
  }
  EXPECT_EQ(saved()[0], S + "x" + S + "Datos" + S);
  // Index 2 is Usuarios, derived from the typed data folder's parent.
  EXPECT_EQ(saved()[2], S + "x" + S + "Usuarios" + S);
}

}  // namespace
