// The datasets as the library uses them: creation and opening, failures
// raised or recorded, field reads by name, file names in any letter case and
// folders relative to the program's.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/AppPaths.h"
#include "platform/table/DataSet.h"
#include "platform/table/Table.h"
#include "platform/table/TableFile.h"
#include "tests/platform/table/TableTestSupport.h"

using kit::Value;

namespace {

// Builds a data source on the given folder and calls Create before returning it. A data source
// left uncreated makes every dataset opened through it fail with EG_OPEN, as the failures test
// shows.
std::shared_ptr<kit::TCdxDataSource> source(const std::string& folder) {
  auto s = std::make_shared<kit::TCdxDataSource>();
  s->nTimeOut = 0;
  s->cConnect = folder;
  s->Create();
  return s;
}

// Only sets the dataset's fields; nothing opens until Create is called. With lDisplayErrors false,
// failures are raised without going through the display hook, and a test turns it on where it
// wants one shown.
std::shared_ptr<kit::TDbfDataSet> dataset(std::shared_ptr<kit::TCdxDataSource> src, const std::string& name,
                                          bool open, bool shared = true) {
  auto ds = std::make_shared<kit::TDbfDataSet>();
  ds->oDataSource = std::move(src);
  ds->cProcess = "GENERAL";
  ds->lShared = shared;
  ds->cName = name;
  ds->lDisplayErrors = false;
  ds->lOpen = open;
  return ds;
}

// Collects what the data sources show while it lives.
struct ShownErrors {
  ShownErrors() {
    // The hook captures this object, so the destructor must clear it; otherwise a later display
    // would write into a dead vector.
    kit::setDataErrorDisplay([this](const kit::Error& e) { shown.push_back(e); });
  }
  ~ShownErrors() { kit::setDataErrorDisplay(nullptr); }
  std::vector<kit::Error> shown;
};

}  // namespace

// Names match without regard to trailing blanks, extension or letter case. Once open, a dataset
// stands on the top record of its first tag: Articulo's ALTA sorts dates descending, so record 23
// comes first, while Params has no index and starts at record 1.
TEST(DataSet, CreateOpensWhenAskedAndStandsOnTheTopRecord) {
  auto src = source(sampleshop::dir().string() + "/");
  auto closed = dataset(src, "Articulo", false);
  closed->Create();
  EXPECT_FALSE(closed->lOpen);
  closed->Open();
  EXPECT_TRUE(closed->lOpen);

  auto params = dataset(src, "Params  ", true);  // trailing blanks do not count
  params->Create();
  ASSERT_TRUE(params->lOpen);
  EXPECT_EQ(params->OrdName(), "") << "no index: natural order";
  EXPECT_EQ(params->RecNo(), 1u);
  EXPECT_EQ(params->Get("PRECIOVTA").asNumber(), 3);
  EXPECT_EQ(params->RecCount(), 1u);

  auto art = dataset(src, "ARTICULO.dbf", true);
  art->Create();
  EXPECT_EQ(art->OrdName(), "ALTA");
  EXPECT_EQ(art->RecNo(), 23u) << "the top of the first tag (descending dates)";
  // Destroy closes the dataset, and a closed dataset reports Eof.
  art->Destroy();
  EXPECT_FALSE(art->lOpen);
  EXPECT_TRUE(art->Eof());
}

TEST(DataSet, FieldsReadByNameAsTheirKinds) {
  auto art = dataset(source(sampleshop::dir().string()), "Articulo", true);
  art->Create();
  art->OrdSetFocus("Codigo");
  // The CODIGO key is padded with blanks to the field's width of 15.
  ASSERT_TRUE(art->Seek(Value("7501055300075  ")));
  EXPECT_EQ(art->Get("codigo").asText(), "7501055300075  ") << "trailing blanks kept";
  EXPECT_EQ(art->Get("DESCRIP").asText().size(), 40u);
  const Value stock = art->Get("EXISTENCIA");
  EXPECT_EQ(stock.asNumber(), 116);
  EXPECT_EQ(stock.decimals(), 3);
  EXPECT_EQ(art->Get("PRECIO1").decimals(), 2);
  EXPECT_EQ(art->Get("FECHAALTA").asDate(), kit::Date::fromYmd(2024, 2, 2));
  EXPECT_TRUE(art->Get("ACTIVO").asLogical());
  EXPECT_EQ(art->Get("NOTAS").asText(), "Refrigerar despu\xE9s de abrir.");
  EXPECT_EQ(art->Get("NOTAS", 1).asText(), art->Get("NOTAS").asText());
  // FieldPos counts from 1 and gives 0 for a name the table does not have.
  EXPECT_EQ(art->FieldPos("DESCRIP"), 2);
  EXPECT_EQ(art->FieldPos("NADA"), 0);
  EXPECT_EQ(art->FieldGet(2).asText(), art->Get("DESCRIP").asText());
  EXPECT_EQ(art->Fields().size(), 17u);
  // Each DbStruct row holds the name at index 1, the type at 2 and the decimals at 4; row 4 is the
  // fifth field, EXISTENCIA.
  const kit::Array st = art->DbStruct();
  ASSERT_EQ(st.size(), 17u);
  EXPECT_EQ(st[4].asArray()[1].asText(), "EXISTENCIA");
  EXPECT_EQ(st[4].asArray()[2].asText(), "N");
  EXPECT_EQ(st[4].asArray()[4].asNumber(), 3);

  // An unknown field is reported as a missing message, with the operation given as class:field in
  // upper case.
  try {
    art->Get("NOSUCHFIELD");
    FAIL();
  } catch (const kit::Error& e) {
    EXPECT_EQ(e.DESCRIPTION.asText(), "Message not found");
    EXPECT_EQ(e.GENCODE, kit::EG_NOMETHOD);
    EXPECT_EQ(e.OPERATION.asText(), "TDBFDATASET:NOSUCHFIELD");
  }

  // At the end every field reads blank.
  art->GoBottom();
  art->Skip(1);
  ASSERT_TRUE(art->Eof());
  EXPECT_EQ(art->Get("CODIGO").asText(), std::string(15, ' '));
  EXPECT_EQ(art->Get("EXISTENCIA").asNumber(), 0);
  EXPECT_TRUE(art->Get("FECHAALTA").asDate().empty());
  EXPECT_FALSE(art->Get("ACTIVO").asLogical());
  EXPECT_EQ(art->Get("NOTAS").asText(), "");
}

TEST(DataSet, FailuresWhileOpeningAreRaisedAndRecorded) {
  ShownErrors shown;
  auto src = source(sampleshop::dir().string());

  // A missing table is raised as EG_OPEN with ENOENT and recorded on the data source through
  // nError. Because lDisplayErrors is false, nothing reaches the hook.
  auto missing = dataset(src, "NoExiste", true);
  try {
    missing->Create();
    FAIL();
  } catch (const kit::Error& e) {
    EXPECT_EQ(e.GENCODE, kit::EG_OPEN);
    EXPECT_EQ(e.OSCODE, ENOENT);
  }
  EXPECT_FALSE(missing->lOpen);
  EXPECT_EQ(src->nError(), kit::EG_OPEN) << "the data source records it";
  EXPECT_TRUE(shown.shown.empty()) << "raised, and the dataset shows nothing";

  auto loud = dataset(src, "NoExiste", true);
  loud->lDisplayErrors = true;
  EXPECT_THROW(loud->Create(), kit::Error);
  EXPECT_EQ(shown.shown.size(), 1u) << "a dataset with lDisplayErrors shows it";

  // Without a data source: stays closed, nothing raised.
  auto orphan = dataset(nullptr, "Articulo", true);
  EXPECT_NO_THROW(orphan->Create());
  EXPECT_FALSE(orphan->lOpen);
  EXPECT_EQ(orphan->oError().GENCODE, kit::EG_OPEN);

  // A data source not created: recorded with it and shown by it.
  auto idle = std::make_shared<kit::TCdxDataSource>();
  idle->cConnect = sampleshop::dir().string();
  auto early = dataset(idle, "Articulo", true);
  // Cleared so the count below reflects only this case.
  shown.shown.clear();
  EXPECT_NO_THROW(early->Create());
  EXPECT_FALSE(early->lOpen);
  EXPECT_EQ(idle->nError(), kit::EG_OPEN);
  EXPECT_EQ(shown.shown.size(), 1u);

  auto art = dataset(src, "Articulo", true);
  art->Create();
  try {
    // An unknown tag raises EG_NOORDER. A valid one returns the previous order's name, ALTA as set
    // by Create, and OrdName then reports the tag in upper case.
    art->OrdSetFocus("NoSuchTag");
    FAIL();
  } catch (const kit::Error& e) {
    EXPECT_EQ(e.GENCODE, kit::EG_NOORDER);
  }
  EXPECT_EQ(art->OrdSetFocus("codigo"), "ALTA");
  EXPECT_EQ(art->OrdName(), "CODIGO");
}

TEST(DataSet, FilesAreFoundWithoutRegardToLetterCase) {
  testing_support::ScratchDir dir("case");
  std::filesystem::create_directories(dir.path() / "Datos");
  const std::string folder = (dir.path() / "Datos").string();
  tabletest::copyTable(tabletest::shopTable("Articulo"), folder, "ARTICULO");  // .DBF .CDX .FPT
  // The index and memo are renamed into other cases, and the folder is named below as DATOS with
  // backslashes. Finding all 5 tags and the memo text shows that every part was located.
  std::filesystem::rename(folder + "/ARTICULO.CDX", folder + "/articulo.cdx");
  std::filesystem::rename(folder + "/ARTICULO.FPT", folder + "/Articulo.Fpt");
  // The folder named in another case, with Windows separators.
  auto ds = dataset(source(dir.str() + "\\DATOS\\"), "articulo", true);
  ds->Create();
  ASSERT_TRUE(ds->lOpen);
  EXPECT_EQ(ds->Tags().size(), 5u) << "the index was found";
  ds->OrdSetFocus("CODIGO");
  ASSERT_TRUE(ds->Seek(Value("7501055300075")));
  EXPECT_EQ(ds->Get("NOTAS").asText(), "Refrigerar despu\xE9s de abrir.") << "the memo file was found";
  // findFileNoCase returns the path as it exists on disk, and nothing when no file matches.
  EXPECT_EQ(kit::table::findFileNoCase(folder + "/ArTiCuLo.DbF"), folder + "/ARTICULO.DBF");
  EXPECT_FALSE(kit::table::findFileNoCase(folder + "/nada.dbf"));
}

TEST(DataSet, AnEmptyOrDottedFolderIsThePrograms) {
  const std::string programFolder = kit::executableDir();
  EXPECT_TRUE(std::filesystem::exists(programFolder + "test_table"));
  kit::TCdxDataSource s;
  // An empty connection resolves to the executable's folder, which ends in a separator: test_table
  // is appended to it directly.
  EXPECT_EQ(s.Folder(), programFolder);
  s.cConnect = ".\\datos";
  // Backslashes become slashes and a trailing one is added, while the leading dot is kept as
  // written.
  EXPECT_EQ(s.Folder(), programFolder + "./datos/");

  // The process id keeps concurrent runs from sharing the folder, which is removed only after
  // Destroy has closed the table.
  const std::string sub = "quorel-table-test-" + std::to_string(::getpid());
  std::filesystem::create_directories(programFolder + sub);
  tabletest::copyTable(tabletest::shopTable("Params"), programFolder + sub, "Params");
  auto ds = dataset(source(".\\" + sub + "\\"), "params", true);
  ds->Create();
  EXPECT_TRUE(ds->lOpen);
  EXPECT_EQ(ds->Get("PRECIOVTA").asNumber(), 3);
  ds->Destroy();
  std::filesystem::remove_all(programFolder + sub);
}
