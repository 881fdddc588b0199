// The kit's browse over rows in memory and its number and date editors.
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include "tests/platform/gui/GuiTestSupport.h"
#include "platform/gui/Keys.h"
#include "platform/gui/qt/QtKit.h"

namespace {

using guitest::KitTest;

// Checks how a number mask formats and reads numbers, then an array browse's sorting, key
// navigation and filter bar, then the masked and date editors on a real form. The mask part needs
// no window. The two fixture tests each build a kit::Form, give every control its bounds and
// settings before Create, show the form and close it at the end. Under "@E" the separators swap:
// ',' marks the decimals and '.' groups the thousands, so 1234.5 is shown as "1.234,50".
TEST(NumberMask, PartsFormatAndReading) {
  struct Case {
    const char* mask;
    double value;
    const char* shown;
  };
  // -12.345 rounds to two decimals, giving "-12,35". 42 under "99999" is shown without padding.
  // 1234567 has seven whole digits but the mask holds six, so every digit place becomes '*' while
  // the decimal mark stays.
  for (const Case& c : {Case{"@E 999,999.99", 0, "0,00"}, Case{"@E 999,999.99", 1234.5, "1.234,50"},
                        Case{"@E 999,999.99", -12.345, "-12,35"}, Case{"999,999.99", 1234.5, "1,234.50"},
                        Case{"99999", 42, "42"}, Case{"@E 999,999.99", 1234567, "*******,**"}}) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(kit::NumberMask::parse(c.mask).format(c.value), c.shown) << c.value;
  }
  // The grouping commas are not counted: six 9s before the decimal point give wholeDigits 6, and
  // two after it give decimals 2.
  const kit::NumberMask eu = kit::NumberMask::parse("@E 999,999.99");
  EXPECT_TRUE(eu.european);
  EXPECT_EQ(eu.wholeDigits, 6);
  EXPECT_EQ(eu.decimals, 2);
  struct Read {
    const char* text;
    bool ok;
    double value;
  };
  // An empty text reads as 0 and succeeds, and leading zeros are accepted. "1234567" is rejected
  // because it has more than six whole digits, "12a" because it has a non-digit, and "1,234"
  // because under "@E" it would carry three decimals.
  for (const Read& r : {Read{"1.234,50", true, 1234.5}, Read{"-0,5", true, -0.5}, Read{"", true, 0},
                        Read{"1234567", false, 0}, Read{"1,234", false, 0}, Read{"12a", false, 0},
                        Read{"000123", true, 123}}) {
    // v starts at -1, so a successful read must overwrite it. The value is checked only when the
    // read succeeds.
    double v = -1;
    EXPECT_EQ(eu.read(r.text, v), r.ok) << r.text;
    if (r.ok) {
      EXPECT_DOUBLE_EQ(v, r.value) << r.text;
    }
  }
  // Month letters become upper case because lowercase "mm" means minutes in Qt's date formats.
  EXPECT_EQ(kit::qtDateFormat("dd/mm/yyyy"), "dd/MM/yyyy");
  EXPECT_EQ(kit::qtDateFormat("mm-dd-yy"), "MM-dd-yy");
}

TEST_F(KitTest, BrowseSortsNumbersByValueFiltersAndHidesItsIdentity) {
  kit::Form form;
  form.SetBounds(0, 0, 400, 300);
  form.Create();
  auto* b = new kit::ArrayBrowse(&form);
  b->SetBounds(10, 10, 360, 200);
  // Each row holds a name, a price and an id. Only two headings are given, and the third column is
  // hidden by its 1-based number 3, which is view column 2.
  b->SetArray({{kit::Value("Pera"), kit::Value(10), kit::Value(1)},
               {kit::Value("Uva"), kit::Value(9), kit::Value(2)},
               {kit::Value("Manzana"), kit::Value(100), kit::Value(3)}});
  b->SetHeadings({"Fruta", "Precio"});
  b->lColumnVisible(3, false);
  b->Create();
  form.Show();
  EXPECT_EQ(b->nRecNo(), 1);
  EXPECT_FALSE(static_cast<QTableView*>(kit::toQWidget(b->View()))->isColumnHidden(1));
  EXPECT_TRUE(static_cast<QTableView*>(kit::toQWidget(b->View()))->isColumnHidden(2));

  // Sorted as texts the prices would come out as 10, 100, 9. Sorted by value they run 9, 10, 100,
  // giving ids 2, 1, 3. Pera moves from record 1 to record 2.
  b->SortBy(2);  // 9, 10, 100: by value, not as texts
  EXPECT_EQ(b->RowAt(1)[2].asNumber(), 2);
  EXPECT_EQ(b->RowAt(2)[2].asNumber(), 1);
  EXPECT_EQ(b->RowAt(3)[2].asNumber(), 3);
  EXPECT_EQ(b->CurrentRow()[0].asText(), "Pera") << "the current row stays current";
  EXPECT_EQ(b->nRecNo(), 2);

  // The view needs focus for the keys to reach it: End goes to the last record, 3, and Home back
  // to 1.
  kit::toQWidget(b->View())->setFocus();
  kit::sendKey(b->View(), kit::VK_END);
  EXPECT_EQ(b->nRecNo(), 3);
  kit::sendKey(b->View(), kit::VK_HOME);
  EXPECT_EQ(b->nRecNo(), 1);

  b->lFilterBar(true);
  // Column 1 keeps only names containing "an", so only Manzana remains, and it becomes the current
  // row.
  b->SetFilter(1, "an");
  EXPECT_EQ(b->nRowCount(), 1);
  EXPECT_EQ(b->CurrentRow()[0].asText(), "Manzana");
  b->lFilterBar(false);
  EXPECT_EQ(b->nRowCount(), 3) << "switching the bar off drops its filter";
  form.Close();
}

TEST_F(KitTest, MaskedEditAndDateEditHoldTheirValues) {
  kit::Form form;
  form.SetBounds(0, 0, 400, 200);
  form.Create();
  auto* n = new kit::MaskedEdit(&form);
  n->SetBounds(10, 10, 120, 26);
  // The picture is set before Create, so the value 2500.75 is shown as "2.500,75" from the start.
  n->cPicture("@E 999,999.99");
  n->Value(2500.75);
  n->Create();
  auto* d = new kit::DateEdit(&form);
  d->SetBounds(10, 50, 120, 26);
  d->Create();
  form.Show();
  EXPECT_EQ(n->cText(), "2.500,75");
  EXPECT_DOUBLE_EQ(n->Value().asNumber(), 2500.75);
  n->cPicture("999999");  // the number stays, shown through the new mask
  // "999999" has no decimals, so 2500.75 is shown rounded to 2501.
  EXPECT_EQ(n->cText(), "2501");

  // The date format is global, so it is saved here and restored before the form closes to keep
  // other tests unaffected.
  const std::string format = kit::dateFormat();
  kit::setDateFormat("dd/mm/yyyy");
  d->Value(kit::Date::fromYmd(2023, 12, 31));
  EXPECT_EQ(d->cText(), "31/12/2023");
  EXPECT_EQ(d->Value(), kit::Date::fromYmd(2023, 12, 31));
  d->Value(kit::Date{});
  EXPECT_TRUE(d->Value().empty()) << "the empty date stays empty";
  kit::setDateFormat(format);
  form.Close();
}

}  // namespace
