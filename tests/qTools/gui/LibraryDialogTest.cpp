// The library's list, input, wait, note and file-operation dialogs, answered
// with real keys and clicks; and the kit behaviour they stand on: access
// keys whatever has the focus, the browse, the masked and date edits.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/core/CodePage.h"
#include "tests/support/FileBytes.h"
#include "tests/platform/gui/GuiTestSupport.h"
#include "platform/core/LogDebug.h"
#include "platform/gui/Keys.h"
#include "platform/gui/qt/QtKit.h"
#include "tests/support/TestSupport.h"
#include "qTools/Source/qMessage.h"

namespace {

using guitest::cp;
using guitest::KitTest;
namespace fs = std::filesystem;

// Walks the children depth first and returns the first control of type T, testing each child
// before its own descendants. The parent itself is never tested, and the result is nullptr when
// nothing below it matches.
template <class T>
T* find(const kit::Control* parent) {
  for (kit::Control* c : parent->aControls()) {
    if (auto* t = dynamic_cast<T*>(c)) return t;
    if (T* t = find<T>(c)) return t;
  }
  return nullptr;
}

// Collects every descendant of type T in the same depth-first order, so a match comes before any
// matches nested inside it. The parent is excluded, and the vector is empty when nothing matches.
template <class T>
std::vector<T*> findAll(const kit::Control* parent) {
  std::vector<T*> out;
  for (kit::Control* c : parent->aControls()) {
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    for (T* t : findAll<T>(c)) out.push_back(t);
  }
  return out;
}

// Presses each key in the order given, one pressKey call per key with no modifier arguments. The
// cases use this for cursor moves such as two Downs followed by Enter.
void keys(kit::ModalDialog& d, std::initializer_list<int> vks) {
  for (int vk : vks) d.pressKey(vk);
}

// Types into whatever widget has the focus, not through the dialog, so the text lands where the
// control under test put the caret. The ASSERT only ends this helper early when nothing has the
// focus; the dialog argument is unused.
void typeText(kit::ModalDialog& d, const std::string& text) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QTest::keyClicks(target, kit::toQString(text));
  (void)d;
}

// Every test below runs with Spanish (Spain) as Qt's default locale, set after the base setup so
// it is the last word.
class DialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  }
};

// ---------------------------------------------------------------- access keys

TEST_F(DialogTest, AltWithAnAccessKeyPressesItsButtonWhileAnEditHasTheFocus) {
  // Builds a form with an edit, a combo box and a button whose caption marks G as its access key;
  // the counter records each press of that button.
  kit::Form form;
  form.SetBounds(0, 0, 400, 200);
  form.Create();
  auto* edit = new kit::Edit(&form);
  edit->SetBounds(10, 10, 300, 26);
  edit->Create();
  auto* combo = new kit::ComboBox(&form);
  combo->SetBounds(10, 40, 300, 26);
  combo->SetItems({"uno", "dos"});
  combo->Create();
  auto* save = new kit::GlassButton(&form);
  save->SetBounds(10, 100, 120, 40);
  save->cText("&Grabar");
  int saved = 0;
  save->OnClick = [&](kit::Control&) { ++saved; };
  save->Create();
  form.Show();

  // Focus is given asynchronously, so the test polls until the edit reports it before sending
  // keys.
  edit->SetFocus();
  ASSERT_TRUE(guitest::waitFor([&] { return edit->HasFocus(); }));
  // As X delivers Alt+G: with the text "g", which an edit would type.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_D);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(edit->Value(), "d") << "Alt+G typed nothing";
  // The same access key through the kit's own key path, with the fourth flag set for Alt, must
  // press the button a second time.
  kit::sendKey(QApplication::focusWidget(), 'G', false, false, true);
  EXPECT_EQ(saved, 2);

  // The access key must also work while a combo box holds the focus, which brings the count to
  // three.
  combo->SetFocus();
  ASSERT_TRUE(guitest::waitFor([&] { return combo->HasFocus(); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(saved, 3);
  form.Close();
}

// ---------------------------------------------------------------- MSGOPTIONSLIST

TEST_F(DialogTest, OptionsListReturnsThePlaceChosenWhenAcceptedAndZeroOtherwise) {
  // Each case pairs a way of answering the dialog with the number MSGOPTIONSLIST must return: the
  // 1-based place of the chosen option when accepted, and 0 for any way of leaving.
  struct Case {
    const char* what;
    std::function<void(kit::ModalDialog&)> answer;
    int result;
  };
  // The combo opens on the first option, so plain Enter gives 1 and two Downs reach the third
  // option, 3. Escape, Alt+C and the close box must all give 0, even with an option chosen.
  const std::vector<Case> cases{
      {"Enter untouched", [](kit::ModalDialog& d) { d.pressKey(kit::VK_RETURN); }, 1},
      {"third, Enter", [](kit::ModalDialog& d) { keys(d, {kit::VK_DOWN, kit::VK_DOWN, kit::VK_RETURN}); }, 3},
      {"second, Alt+A", [](kit::ModalDialog& d) {
         d.pressKey(kit::VK_DOWN);
         d.pressKey('A', false, false, true);
       }, 2},
      {"third, click", [](kit::ModalDialog& d) {
         keys(d, {kit::VK_DOWN, kit::VK_DOWN});
         EXPECT_TRUE(d.clickButton("&Aceptar"));
       }, 3},
      {"third, Escape", [](kit::ModalDialog& d) { keys(d, {kit::VK_DOWN, kit::VK_DOWN, kit::VK_ESCAPE}); }, 0},
      {"third, Alt+C", [](kit::ModalDialog& d) {
         keys(d, {kit::VK_DOWN, kit::VK_DOWN});
         d.pressKey('C', false, false, true);
       }, 0},
      {"close box", [](kit::ModalDialog& d) { d.close(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is rebuilt on every pass because the call trims the caller's values in place: " Uno
    // " comes back as "Uno".
    kit::Array options{kit::Value(" Uno "), kit::Value("Dos"), kit::Value("Tres  "), kit::Value("Cuatro")};
    // The watch runs when the dialog opens and counts the dialogs seen; each case expects exactly
    // one.
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      EXPECT_EQ(d.caption(), cp("¡ATENCIÓN!"));
      auto* combo = find<kit::ComboBox>(d.form());
      ASSERT_NE(combo, nullptr);
      EXPECT_TRUE(combo->HasFocus());
      EXPECT_EQ(combo->aItems(), (std::vector<std::string>{"Uno", "Dos", "Tres", "Cuatro"}));
      EXPECT_EQ(combo->nIndex(), 1);
      EXPECT_EQ(d.buttons(), (std::vector<std::string>{"&Aceptar", "&Cancelar"}));
      // The first button in depth-first order is expected to be the green default accept button,
      // and it is left out of the tab order.
      const auto buttons = findAll<kit::GlassButton>(d.form());
      EXPECT_EQ(buttons[0]->nClrFace(), kit::clGreen);
      EXPECT_TRUE(buttons[0]->lDefault());
      EXPECT_FALSE(buttons[0]->lTabStop());
      EXPECT_EQ(buttons[1]->nClrFace(), kit::clRed);
      c.answer(d);
    });
    EXPECT_EQ(qtools::MSGOPTIONSLIST(options, std::string("Elija la lista de precios")), c.result);
    EXPECT_EQ(watch.count(), 1);
    // These checks index the array from 1: [1] is the first option and [3] is the third, "Tres  "
    // before trimming.
    EXPECT_EQ(options[1].asText(), "Uno") << "trimmed in the caller's list";
    EXPECT_EQ(options[3].asText(), "Tres");
  }
}

// ---------------------------------------------------------------- MSGARRAY

kit::ArrayBrowse* browseOf(kit::ModalDialog& d) { return find<kit::ArrayBrowse>(d.form()); }

// One-text rows: the dialog's height grows by 20 per row on a base of 172, so five rows give
// 5*20+172 = 272.
TEST_F(DialogTest, ArrayOfFiveTextsShowsFiveLinesAndAcceptReturnsTheRowsPlace) {
  const kit::Array items{kit::Value("Arroz"), kit::Value("Frijol"), kit::Value("Azucar"),
                         kit::Value("Cafe"), kit::Value("Sal")};
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    EXPECT_EQ(d.caption(), "Listado del contenido de la tabla");
    EXPECT_EQ(d.form()->nHeight(), 5 * 20 + 172);
    kit::ArrayBrowse* b = browseOf(d);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->HasFocus() || kit::toQWidget(b->View())->hasFocus());
    EXPECT_EQ(b->nRowCount(), 5);
    // A second column is added to every row as an identity and is kept hidden, and the column
    // header is hidden as well.
    EXPECT_EQ(b->nColumns(), 2);
    EXPECT_TRUE(b->lColumnVisible(1));
    EXPECT_FALSE(b->lColumnVisible(2)) << "the identity is hidden";
    EXPECT_FALSE(static_cast<QTableView*>(kit::toQWidget(b->View()))->horizontalHeader()->isVisible());
    EXPECT_EQ(d.buttons(), (std::vector<std::string>{"&Aceptar"}));
    // Three Downs from row 1 land on row 4, and Enter returns that place.
    keys(d, {kit::VK_DOWN, kit::VK_DOWN, kit::VK_DOWN});
    EXPECT_EQ(b->nRecNo(), 4);
    d.pressKey(kit::VK_RETURN);
  });
  EXPECT_EQ(qtools::MSGARRAY(kit::Value(items)).asNumber(), 4);
  // The caller's array still holds five plain texts, so the identity column went only into the
  // dialog's own copy.
  EXPECT_EQ(items.size(), 5u);
  EXPECT_TRUE(items[1].isText()) << "the caller's rows stay as they were";
}

// Forty rows of name and price, each price kept to two decimals. The visible height is capped at
// 15 lines, giving 15*20+172 = 472.
TEST_F(DialogTest, ArrayOfFortyRowsShowsFifteenLinesAndScrolls) {
  kit::Array items;
  for (int i = 1; i <= 40; ++i)
    items.append(kit::Array{kit::Value("Articulo " + std::to_string(i)), kit::Value::number(i * 1.5, 2)});
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    EXPECT_EQ(d.form()->nHeight(), 15 * 20 + 172);
    kit::ArrayBrowse* b = browseOf(d);
    EXPECT_EQ(b->nRowCount(), 40);
    EXPECT_EQ(b->nVisibleRows(), 15);
    EXPECT_EQ(b->nFirstVisible(), 1);
    // Twenty Downs from row 1 reach row 21, past the 15 visible lines, so the first visible row
    // must have moved down.
    for (int i = 0; i < 20; ++i) d.pressKey(kit::VK_DOWN);
    EXPECT_EQ(b->nRecNo(), 21);
    EXPECT_GT(b->nFirstVisible(), 1) << "the list scrolled to keep the current line in view";
    d.pressKey(kit::VK_END);
    EXPECT_EQ(b->nRecNo(), 40);
    d.pressKey(kit::VK_RETURN);
  });
  EXPECT_EQ(qtools::MSGARRAY(kit::Value(items), {"Nombre", "Precio"}).asNumber(), 40);
  // Each caller row still has its two values, so the hidden identity was added to a deep copy and
  // not to the caller's nested arrays.
  EXPECT_EQ(items[1].asArray().size(), 2u) << "deep copy: the caller's rows got no identity";
}

// Rows carrying a third value. With these arguments that value is the hidden column and is
// returned instead of the place: Down then Alt+A picks "Pan", which gives 45 rather than 2.
TEST_F(DialogTest, ArrayRowsWithTheirOwnRecordNumberReturnIt) {
  const kit::Array items{kit::Array{kit::Value("Leche"), kit::Value(21.5), kit::Value(117)},
                         kit::Array{kit::Value("Pan"), kit::Value(9.0), kit::Value(45)},
                         kit::Array{kit::Value("Huevo"), kit::Value(3.2), kit::Value(8)}};
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    kit::ArrayBrowse* b = browseOf(d);
    EXPECT_EQ(b->nColumns(), 3);
    EXPECT_TRUE(b->lColumnVisible(2));
    EXPECT_FALSE(b->lColumnVisible(3));
    d.pressKey(kit::VK_DOWN);
    d.pressKey('A', false, false, true);
  });
  EXPECT_EQ(qtools::MSGARRAY(kit::Value(items), {"Nombre", "Precio"}, "Elija", std::nullopt, false, true,
                             false, true)
                .asNumber(),
            45);
}

// Shows that a sort changes the place in the list but not the identity. After sorting by price the
// order is Uva (given row 2), Manzana (given row 3), Pera (given row 1).
TEST_F(DialogTest, AfterSortingAcceptReturnsTheIdentityAndADoubleClickThePlaceInTheList) {
  const kit::Array items{kit::Array{kit::Value("Pera"), kit::Value(3)},
                         kit::Array{kit::Value("Uva"), kit::Value(1)},
                         kit::Array{kit::Value("Manzana"), kit::Value(2)}};
  // Sorted by price: Uva (row 2), Manzana (row 3), Pera (row 1).
  const auto sortByPrice = [](kit::ModalDialog& d) {
    auto* view = static_cast<QTableView*>(kit::toQWidget(browseOf(d)->View()));
    QHeaderView* header = view->horizontalHeader();
    // Clicks the middle of header section 1, Qt's 0-based index for the price column. The check
    // that follows expects the ascending order, with Uva first.
    const int x = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    EXPECT_EQ(browseOf(d)->RowAt(1)[0].asText(), "Uva");
  };
  {
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      sortByPrice(d);
      d.pressKey(kit::VK_HOME);
      d.pressKey(kit::VK_DOWN);  // Manzana, the third row given
      EXPECT_TRUE(d.clickButton("&Aceptar"));
    });
    EXPECT_EQ(qtools::MSGARRAY(kit::Value(items), {"Fruta", "Precio"}).asNumber(), 3);
  }
  {
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      sortByPrice(d);
      auto* view = static_cast<QTableView*>(kit::toQWidget(browseOf(d)->View()));
      // Through the window, as the mouse gives it: press, release, press
      // and double click.
      const QRect cell = view->visualRect(view->model()->index(1, 0));
      QWidget* top = view->window();
      // The double click is sent to the top-level window at the cell's centre, mapped from the
      // viewport into window coordinates, so it travels the same route as a real mouse.
      QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {},
                         view->viewport()->mapTo(top, cell.center()));
    });
    EXPECT_EQ(qtools::MSGARRAY(kit::Value(items), {"Fruta", "Precio"}).asNumber(), 2);
  }
}

// Ticking the check box turns the browse's filter bar on. Typing "zu" into the first column's
// filter leaves only Azucar, since Arroz, Frijol and Avena lack "zu", and Enter returns its place
// in the given list, 3.
TEST_F(DialogTest, ArrayFilterBarCancelEscapeAndCloseBox) {
  const kit::Array items{kit::Value("Arroz"), kit::Value("Frijol"), kit::Value("Azucar"), kit::Value("Avena")};
  {
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      auto* check = find<kit::CheckBox>(d.form());
      ASSERT_NE(check, nullptr);
      EXPECT_EQ(check->cText(), cp("Permitir búsquedas por filtro"));
      kit::ArrayBrowse* b = browseOf(d);
      EXPECT_FALSE(b->lFilterBar());
      static_cast<QCheckBox*>(kit::widgetOf(check))->click();
      EXPECT_TRUE(b->lFilterBar());
      auto* filter = static_cast<QLineEdit*>(kit::toQWidget(b->FilterEdit(1)));
      ASSERT_NE(filter, nullptr);
      EXPECT_TRUE(filter->isVisible());
      filter->setFocus();
      QTest::keyClicks(filter, "zu");
      EXPECT_EQ(b->nRowCount(), 1);
      // Enter is pressed while the filter edit has the focus, and it still reaches the dialog's
      // default button.
      d.pressKey(kit::VK_RETURN);  // the default button, from the filter edit
    });
    EXPECT_EQ(qtools::MSGARRAY(kit::Value(items), {}, "Granos", std::string("Lista"), true, true, true).asNumber(), 3);
  }
  struct Case {
    const char* what;
    std::function<void(kit::ModalDialog&)> answer;
  };
  // Four ways of leaving the dialog, each tried after moving the cursor down; all of them must
  // return 0.
  for (const Case& c : {Case{"Escape", [](kit::ModalDialog& d) { d.pressKey(kit::VK_ESCAPE); }},
                        Case{"Alt+C", [](kit::ModalDialog& d) { d.pressKey('C', false, false, true); }},
                        Case{"cancel", [](kit::ModalDialog& d) { d.clickButton("&Cancelar"); }},
                        Case{"close box", [](kit::ModalDialog& d) { d.close(); }}}) {
    SCOPED_TRACE(c.what);
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      d.pressKey(kit::VK_DOWN);
      c.answer(d);
    });
    EXPECT_EQ(qtools::MSGARRAY(kit::Value(items), {}, "", std::nullopt, true).asNumber(), 0);
  }
}

// An empty array gets one message and a value that is not a list gets another. The letter in the
// second message follows the value's kind: C for text here, and A for an array in the MSGEDIT test
// below.
TEST_F(DialogTest, ArrayWithoutRowsOrNotAListGetsAStopMessageAndZero) {
  struct Case {
    kit::Value items;
    std::string message;
  };
  for (const Case& c : {Case{kit::Value(kit::Array{}), "No hay datos a mostrar...\r\n"},
                        Case{kit::Value("Arroz"), "Imposible mostrar datos...\r\n\r\nTipo de datos C\r\n"}}) {
    std::vector<std::string> seen;
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      seen.push_back(d.text());
      EXPECT_EQ(d.buttons(), (std::vector<std::string>{"&Aceptar"}));
      d.pressKey(kit::VK_RETURN);
    });
    EXPECT_EQ(qtools::MSGARRAY(c.items).asNumber(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{c.message}));
  }
}

// ---------------------------------------------------------------- MSGEDIT

TEST_F(DialogTest, EditOfATextTakesAtMostItsLengthAndUpperCaseWithTheMask) {
  // Twenty spaces give the edit a maximum length of 20, so only the first 20 of the 26 letters
  // typed are kept in the result.
  kit::Value text(std::string(20, ' '));
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    EXPECT_EQ(d.caption(), cp("¡ATENCIÓN!"));
    EXPECT_EQ(d.text(), "Introduzca un valor");
    auto* edit = find<kit::Edit>(d.form());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->HasFocus());
    EXPECT_EQ(edit->nMaxLength(), 20);
    typeText(d, "abcdefghijklmnopqrstuvwxyz");
    d.pressKey(kit::VK_RETURN);
  });
  EXPECT_TRUE(qtools::MSGEDIT(std::nullopt, std::nullopt, text));
  EXPECT_EQ(text.asText(), "abcdefghijklmnopqrst");

  // The picture "@!" raises typed letters to upper case, so End followed by "s" comes back as
  // "CAJAS"; Alt+A then accepts from inside the edit.
  kit::Value upper(std::string("caja  "));  // room for six
  kit::ModalWatch watch2([&](kit::ModalDialog& d) {
    d.pressKey(kit::VK_END);
    typeText(d, "s");
    // Alt+A while the edit has the focus.
    d.pressKey('A', false, false, true);
  });
  EXPECT_TRUE(qtools::MSGEDIT(std::string("Dato"), std::string("Nombre"), upper, "", false, false,
                              std::string("@!")));
  EXPECT_EQ(upper.asText(), "CAJAS");
}

// A numeric value gets the picture "@E 999,999.99" by default and shows 0 as "0,00": comma for
// decimals, right-aligned.
TEST_F(DialogTest, EditOfANumberUsesTheEuropeanMaskRightAligned) {
  kit::Value n(0);
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    auto* edit = find<kit::MaskedEdit>(d.form());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->cPicture(), "@E 999,999.99");
    EXPECT_EQ(edit->cText(), "0,00");
    auto* line = static_cast<QLineEdit*>(kit::widgetOf(edit));
    EXPECT_TRUE(line->alignment() & Qt::AlignRight);
    line->selectAll();
    // The picture allows six whole digits and two decimals, so "1234567,891" is kept as
    // "123456,89", which reads back as 123456.89 with 2 decimals.
    typeText(d, "1234567,891");  // a seventh whole digit and a third decimal are refused
    EXPECT_EQ(edit->cText(), "123456,89");
    d.pressKey(kit::VK_RETURN);
  });
  EXPECT_TRUE(qtools::MSGEDIT(std::nullopt, std::string("Precio"), n));
  EXPECT_DOUBLE_EQ(n.asNumber(), 123456.89);
  EXPECT_EQ(n.decimals(), 2);
}

// "@E" makes the comma the decimal mark the operator types, whatever the
// process locale: this program also runs under es_AR.UTF-8, whose C library
// reads "99.5" as 99.
TEST_F(DialogTest, EditOfANumberReadsTheEuropeanDecimalCommaUnderAnyLocale) {
  // The decimal-point check applies only when LC_ALL names es_AR; under any other locale the loop
  // below must pass just the same.
  const char* lcAll = std::getenv("LC_ALL");
  if (lcAll && std::string_view(lcAll).starts_with("es_AR")) {
    EXPECT_STREQ(std::localeconv()->decimal_point, ",") << "Qt sets the C library's locale from LC_ALL";
  }
  // Each typed form, including leading zeros, must read as 99.5. The starting value 1234.5 shows
  // as "1.234,50", with the dot grouping thousands.
  for (const char* typed : {"99,5", "99,50", "0099,5"}) {
    SCOPED_TRACE(typed);
    kit::Value n = kit::Value::number(1234.5, 2);
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      auto* edit = find<kit::MaskedEdit>(d.form());
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->cText(), "1.234,50");
      static_cast<QLineEdit*>(kit::widgetOf(edit))->selectAll();
      typeText(d, typed);
      EXPECT_EQ(edit->cText(), typed);
      d.pressKey(kit::VK_RETURN);
    });
    EXPECT_TRUE(qtools::MSGEDIT(std::nullopt, std::string("Precio"), n, "", false, false,
                                std::string("@E 999,999.99")));
    EXPECT_EQ(n.asNumber(), 99.5);
    // Converted back to text the number keeps its two decimals and uses a period.
    EXPECT_EQ(kit::TOSTRING(n), "99.50");
  }
}

// Both passes pick the second choice with Down and Enter. When the fifth argument is true the
// value becomes the place, 2; when it is false it becomes the chosen text.
TEST_F(DialogTest, EditWithChoicesReturnsTheTextOrWithPasswordThePlace) {
  for (bool position : {true, false}) {
    kit::Value v(std::string("x"));
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      auto* combo = find<kit::ComboBox>(d.form());
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(combo->cText(), "Contado");
      d.pressKey(kit::VK_DOWN);
      d.pressKey(kit::VK_RETURN);
    });
    EXPECT_TRUE(qtools::MSGEDIT(std::nullopt, std::string("Forma de pago"), v, "", position, false, std::nullopt,
                                kit::Array{kit::Value("Contado"), kit::Value("Credito")}));
    if (position)
      EXPECT_EQ(v.asNumber(), 2);
    else
      EXPECT_EQ(v.asText(), "Credito");
  }
}

// A logical value is edited with a check box: Space clears the tick, so true comes back false.
TEST_F(DialogTest, EditOfALogicalTicksTheBoxAndOfADateUsesTheDateFormat) {
  kit::Value yes(true);
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    auto* check = find<kit::CheckBox>(d.form());
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->lChecked());
    d.pressKey(kit::VK_SPACE);
    d.pressKey(kit::VK_RETURN);
  });
  EXPECT_TRUE(qtools::MSGEDIT(std::nullopt, std::string("Activo"), yes));
  EXPECT_FALSE(yes.asLogical());

  // The date format is global, so it is saved here and restored at the end. In this leap year Up
  // raises 28/02/2024 to 29/02/2024.
  const std::string format = kit::dateFormat();
  kit::setDateFormat("dd/mm/yyyy");
  kit::Value day(kit::Date::fromYmd(2024, 2, 28));
  kit::ModalWatch watch2([&](kit::ModalDialog& d) {
    auto* date = find<kit::DateEdit>(d.form());
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->cText(), "28/02/2024");
    d.pressKey(kit::VK_UP);  // the day goes up
    d.pressKey(kit::VK_RETURN);
  });
  EXPECT_TRUE(qtools::MSGEDIT(std::nullopt, std::string("Fecha"), day));
  EXPECT_EQ(day.asDate(), kit::Date::fromYmd(2024, 2, 29));
  kit::setDateFormat(format);
}

// Whatever is typed, each of the four ways of cancelling returns false and leaves the value
// exactly as it was, trailing spaces included.
TEST_F(DialogTest, EditCancelledLeavesTheValueAndAnotherKindGetsTheMessage) {
  struct Case {
    const char* what;
    std::function<void(kit::ModalDialog&)> answer;
  };
  for (const Case& c : {Case{"Escape", [](kit::ModalDialog& d) { d.pressKey(kit::VK_ESCAPE); }},
                        Case{"Alt+C", [](kit::ModalDialog& d) { d.pressKey('C', false, false, true); }},
                        Case{"cancel", [](kit::ModalDialog& d) { d.clickButton("&Cancelar"); }},
                        Case{"close box", [](kit::ModalDialog& d) { d.close(); }}}) {
    SCOPED_TRACE(c.what);
    kit::Value v(std::string("original  "));
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      typeText(d, "zz");
      c.answer(d);
    });
    EXPECT_FALSE(qtools::MSGEDIT(std::nullopt, std::nullopt, v));
    EXPECT_EQ(v.asText(), "original  ");
  }
  // An array cannot be edited: MSGEDIT shows a single message naming the kind, returns false and
  // leaves the array untouched.
  kit::Value list(kit::Array{kit::Value(1)});
  std::vector<std::string> seen;
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    seen.push_back(d.text());
    d.pressKey(kit::VK_RETURN);
  });
  EXPECT_FALSE(qtools::MSGEDIT(std::nullopt, std::nullopt, list));
  EXPECT_EQ(seen, (std::vector<std::string>{"No se puede editar un valor de tipo A\r\n"}));
  EXPECT_TRUE(list.isArray());
}

// Up raises the first date from 10 to 11 March. That moves it later than the second date, and the
// result is accepted without any check of the order.
TEST_F(DialogTest, DateRangeIsTakenAsEnteredAndCancelLeavesBoth) {
  const std::string format = kit::dateFormat();
  kit::setDateFormat("dd/mm/yyyy");
  kit::Value from(kit::Date::fromYmd(2024, 3, 10)), to(kit::Date::fromYmd(2024, 3, 1));
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    EXPECT_EQ(d.caption(), "Introduzca fechas");
    EXPECT_EQ(d.text(), cp("Límites de fechas\nDESDE:\nHASTA:"));
    EXPECT_EQ(d.buttons(), (std::vector<std::string>{"Aceptar", "Cancelar"}));
    d.pressKey(kit::VK_UP);
    d.pressKey(kit::VK_RETURN);
  });
  EXPECT_TRUE(qtools::MSGDATE(std::nullopt, std::nullopt, from, to));
  EXPECT_EQ(from.asDate(), kit::Date::fromYmd(2024, 3, 11)) << "no check of the order";
  EXPECT_EQ(to.asDate(), kit::Date::fromYmd(2024, 3, 1));

  // Each pass tries one way of cancelling: 0 Escape, 1 the button, 2 the close box. Both dates
  // keep the values from the first call even though Up was pressed.
  for (int how = 0; how < 3; ++how) {
    kit::ModalWatch cancel([&](kit::ModalDialog& d) {
      d.pressKey(kit::VK_UP);
      if (how == 0) d.pressKey(kit::VK_ESCAPE);
      if (how == 1) d.clickButton("Cancelar");
      if (how == 2) d.close();
    });
    EXPECT_FALSE(qtools::MSGDATE(std::string("Periodo"), std::string("Ventas"), from, to));
    EXPECT_EQ(from.asDate(), kit::Date::fromYmd(2024, 3, 11));
    EXPECT_EQ(to.asDate(), kit::Date::fromYmd(2024, 3, 1));
  }
  kit::setDateFormat(format);
}

// ---------------------------------------------------------------- wait window, note

TEST_F(DialogTest, WaitWindowDisablesTheActiveFormAndWaitOffGivesItBack) {
  // The form must be the active one before WAITON, since the wait window disables the active form
  // and WAITOFF gives it back.
  kit::Form main;
  main.SetBounds(0, 0, 500, 300);
  main.Show();
  ASSERT_TRUE(guitest::waitFor([&] { return kit::Application().ActiveForm() == &main; }));

  // With no arguments WAITON returns no progress bar, yet the wait window is showing, the main
  // form is disabled and the application is marked busy.
  EXPECT_EQ(qtools::WAITON(), nullptr);
  kit::Form* wait = qtools::WAITFORM();
  ASSERT_NE(wait, nullptr);
  EXPECT_TRUE(wait->lShowing());
  EXPECT_FALSE(main.lEnabled());
  EXPECT_TRUE(kit::Application().lBusy());
  auto* band = find<kit::Banner>(wait);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->cText(), "Espere un momento por favor...");
  EXPECT_EQ(band->nClrText(), kit::clWhite);
  EXPECT_EQ(band->nClrPaneEnd(), kit::clNavy);
  qtools::WAITOFF();
  EXPECT_EQ(qtools::WAITFORM(), nullptr);
  EXPECT_TRUE(main.lEnabled());
  EXPECT_FALSE(kit::Application().lBusy());

  // Given a maximum of 100, WAITON returns a progress bar ranging from 0 to 100.
  kit::ProgressBar* bar = qtools::WAITON(std::string("Copiando"), "Archivo 1", 100.0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->nMin(), 0);
  EXPECT_EQ(bar->nMax(), 100);
  bar->nValue(40);
  // A second WAITON replaces the first; the main form stays disabled.
  qtools::WAITON(std::string("Otra tarea"));
  EXPECT_FALSE(main.lEnabled());
  qtools::WAITOFF();
  EXPECT_TRUE(main.lEnabled());
  main.Close();
}

// WAITSAY widens the window to the text's width in the window's font plus 60; the ASSERT makes
// sure the text is wide enough to force that.
TEST_F(DialogTest, WaitSayWidensTheWindowAndAfterWaitOffOnlyLogs) {
  qtools::WAITON(std::string("Espere"), "corto");
  kit::Form* wait = qtools::WAITFORM();
  ASSERT_NE(wait, nullptr);
  const std::string wide(50, 'w');
  const double expected = kit::TextWidth(wait->oFont(), wide) + 60;
  ASSERT_GT(expected, wait->nWidth());
  qtools::WAITSAY(wide);
  EXPECT_NEAR(wait->nWidth(), expected, 1.0);
  EXPECT_EQ(find<kit::Label>(wait) == nullptr, false);
  qtools::WAITOFF();

  // Once WAITOFF has run there is no window, so WAITSAY only writes one debug line, with the text
  // appended directly after the fixed phrase.
  std::vector<std::string> lines;
  kit::DebugCapture capture([&](std::string_view line) { lines.emplace_back(line); });
  qtools::WAITSAY("listo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(cp("no mostró mensajelisto")), std::string::npos) << lines[0];
}

// The note is a borderless yellow form whose last component is a running timer of 5000 ms; Escape
// closes it before the timer fires.
TEST_F(DialogTest, ToolTipNoteClosesByItselfOnAClickOrFromTheKeyboard) {
  kit::Form form;
  form.SetBounds(100, 100, 500, 300);
  form.Create();
  auto* button = new kit::GlassButton(&form);
  button->SetBounds(20, 20, 100, 40);
  button->Create();
  form.Show();
  {
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      EXPECT_EQ(d.form()->nClrPane(), kit::clYellow);
      EXPECT_EQ(d.form()->nBorderStyle(), kit::BorderStyle::None);
      EXPECT_EQ(d.text(), "Precio cambiado");
      auto* timer = dynamic_cast<kit::Timer*>(d.form()->aComponents().back());
      ASSERT_NE(timer, nullptr);
      EXPECT_EQ(timer->nInterval(), 5000);
      EXPECT_TRUE(timer->lEnabled());
      d.pressKey(kit::VK_ESCAPE);
    });
    qtools::MSGTOOLTIP(button, "Precio cambiado");
    EXPECT_EQ(watch.count(), 1);
  }
  {
    // A click on the note's last label closes it as well, here for a two-line note with a title.
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      auto* label = findAll<kit::Label>(d.form()).back();
      QTest::mouseClick(kit::widgetOf(label), Qt::LeftButton);
    });
    qtools::MSGTOOLTIP(button, "Uno\r\nDos", "Aviso");
    EXPECT_EQ(watch.count(), 1);
  }
  // Nobody answers this note, so only its timer can close it. The 0.5 given means about 500 ms,
  // and the 450 ms floor leaves room for timer slack.
  kit::ModalWatch watch([&](kit::ModalDialog&) {});  // nobody answers
  QElapsedTimer clock;
  clock.start();
  qtools::MSGTOOLTIP(button, "Se cierra solo", "", kit::clAqua, 0.5);
  EXPECT_GE(clock.elapsed(), 450);
  EXPECT_EQ(watch.count(), 1);
  form.Close();
}

// For each case the note's bounds are recorded while it is open and then checked against the
// screen's work area.
TEST_F(DialogTest, ToolTipNoteStaysInsideTheScreen) {
  const kit::Rect area = kit::Screen().WorkArea();
  ASSERT_GT(area.nWidth, 0);
  struct Case {
    const char* what;
    kit::Rect form;     // the form, placed on the screen
    kit::Rect control;  // a bevel in it
    std::string text;
    bool taller;  // the note is taller than the screen
  };
  const int right = area.nLeft + area.nWidth, bottom = area.nTop + area.nHeight;
  std::string tall = "Linea";
  // "Linea" plus 120 more lines gives 121 lines, enough to be taller than any work area this test
  // expects.
  for (int i = 0; i < 120; ++i) tall += "\r\nLinea";
  for (const Case& c : {
           // Each form is set close to the right or bottom edge so that a note placed beside its
           // control would run off the screen unless it is moved back inside.
           Case{"right edge", {right - 320, area.nTop + 20, 300, 200}, {180, 10, 100, 40}, "Precio", false},
           Case{"bottom edge", {area.nLeft + 20, bottom - 220, 300, 200}, {10, 140, 100, 40}, "Precio", false},
           Case{"control larger than the screen", {area.nLeft, area.nTop, 300, 200},
                {0, 0, area.nWidth * 2, area.nHeight * 2}, "Precio", false},
           Case{"note taller than the screen", {right - 320, bottom - 220, 300, 200}, {180, 140, 100, 40},
                tall, true},
       }) {
    SCOPED_TRACE(c.what);
    kit::Form form;
    // The cases rely on the form staying exactly at the bounds given, so its position is set to
    // the designed one before SetBounds.
    form.nPosition(kit::Position::Designed);
    form.SetBounds(c.form.nLeft, c.form.nTop, c.form.nWidth, c.form.nHeight);
    form.Create();
    auto* bevel = new kit::Bevel(&form);
    bevel->SetBounds(c.control.nLeft, c.control.nTop, c.control.nWidth, c.control.nHeight);
    bevel->Create();
    form.Show();
    kit::Rect note;
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      note = d.form()->Bounds();
      d.pressKey(kit::VK_ESCAPE);
    });
    qtools::MSGTOOLTIP(bevel, c.text);
    ASSERT_EQ(watch.count(), 1);
    ASSERT_GT(note.nWidth, 0);
    EXPECT_GE(note.nLeft, area.nLeft);
    EXPECT_LE(note.nLeft + note.nWidth, right);
    // A note taller than the work area cannot fit, so it must start at the top of the area; every
    // other note must fit entirely inside it.
    if (c.taller) {
      EXPECT_GT(note.nHeight, area.nHeight);
      EXPECT_EQ(note.nTop, area.nTop);
    } else {
      EXPECT_GE(note.nTop, area.nTop);
      EXPECT_LE(note.nTop + note.nHeight, bottom);
    }
    form.Close();
  }
}

// ---------------------------------------------------------------- file operations

class FileDialogTest : public DialogTest {
 protected:
  // The members are initialised in the order they are declared, so dir must stay above src and
  // dst, which are built from its path.
  testing_support::ScratchDir dir{"msgcopy"};
  fs::path src = dir.path() / "origen";
  fs::path dst = dir.path() / "destino";
  void SetUp() override {
    DialogTest::SetUp();
    fs::create_directories(src);
    fs::create_directories(dst);
  }
  // Writes fifty source files. The first holds 1 MiB so that an abort arrives while it is still
  // being copied; the rest hold short texts.
  std::vector<std::string> fifty() {
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) {
      const std::string name = "archivo" + std::to_string(i) + ".txt";
      // The first file is large enough to be caught in the middle.
      testing_support::writeFile(src / name, i == 0 ? std::string(1024 * 1024, 'q')
                                                    : "contenido " + std::to_string(i));
      names.push_back(name);
    }
    return names;
  }
};

// Fifty files give exactly one progress dialog, and every target must match its source byte for
// byte.
TEST_F(FileDialogTest, CopyOfFiftyFilesShowsProgressAndReturnsTrue) {
  const std::vector<std::string> names = fifty();
  kit::Array from;
  for (const auto& n : names) from.append(kit::Value((src / n).string()));
  int shown = 0;
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    ++shown;
    EXPECT_EQ(d.caption(), "Copiando archivos...");
    EXPECT_NE(find<kit::ProgressBar>(d.form()), nullptr);
  });
  EXPECT_TRUE(qtools::MSGCOPY(kit::Value(from), kit::Value(dst.string())));
  EXPECT_EQ(shown, 1);
  for (const auto& n : names)
    EXPECT_EQ(testing_support::readFile(dst / n), testing_support::readFile(src / n)) << n;
}

TEST_F(FileDialogTest, AnAbortReturnsFalseAndLeavesNoPartialTarget) {
  const std::vector<std::string> names = fifty();
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    // The watch callback runs when the dialog opens. The answer is deferred to the next round of
    // events so that it arrives once the copy is under way, and the lambda holds its own copy of
    // the dialog because it runs after the callback has returned.
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      // Once the work has begun: the next round of events.
      QTimer::singleShot(0, kit::toQWidget(d.window()), [dialog = d, how]() mutable {
        if (how == 0) dialog.pressKey(kit::VK_ESCAPE);
        if (how == 1) dialog.clickButton("&Cancelar");
        if (how == 2) dialog.close();
      });
    });
    EXPECT_FALSE(qtools::MSGCOPY(kit::Value((src / "*.txt").string()), kit::Value(dst.string()), "Respaldo"));
    // Every way of aborting must leave the target folder empty, with not even the partly copied
    // large file; the next pass relies on that empty folder.
    for (const auto& e : fs::directory_iterator(dst))
      ADD_FAILURE() << "left behind: " << e.path().filename().string();
  }
  // A move aborted keeps every source.
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    // An aborted move must keep all fifty sources in place.
    QTimer::singleShot(0, kit::toQWidget(d.window()), [dialog = d]() mutable { dialog.pressKey(kit::VK_ESCAPE); });
  });
  EXPECT_FALSE(qtools::MSGMOVE(kit::Value((src / "*.txt").string()), kit::Value(dst.string())));
  for (const auto& n : names) EXPECT_TRUE(fs::exists(src / n)) << n;
}

TEST_F(FileDialogTest, CopyOntoAReadOnlyTargetFailsCleanlyAndAFolderTargetIsReplacedWithoutAsking) {
  testing_support::writeFile(src / "precios.txt", "nuevos");
  testing_support::writeFile(dst / "precios.txt", "viejos");
  // An existing file in the target folder is replaced without asking: every dialog seen must be a
  // form, never a message box, and the new contents win.
  kit::ModalWatch quiet([&](kit::ModalDialog& d) {
    EXPECT_EQ(d.kind(), kit::ModalDialog::Kind::Form) << "no question asked";
  });
  EXPECT_TRUE(qtools::MSGCOPY(kit::Value((src / "precios.txt").string()), kit::Value(dst.string())));
  EXPECT_EQ(testing_support::readFile(dst / "precios.txt"), "nuevos");

  testing_support::writeFile(src / "precios.txt", "otros");
  // Making the target file read-only makes the copy fail, with exactly one message box that names
  // the file.
  fs::permissions(dst / "precios.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::vector<std::string> messages;
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    if (d.kind() == kit::ModalDialog::Kind::MessageBox) {
      messages.push_back(d.text());
      d.pressKey(kit::VK_RETURN);
    }
  });
  EXPECT_FALSE(qtools::MSGCOPY(kit::Value((src / "precios.txt").string()), kit::Value(dst.string())));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("precios.txt"), std::string::npos);
  // Silent with lAlarm.
  EXPECT_FALSE(qtools::MSGMOVE(kit::Value((src / "precios.txt").string()), kit::Value(dst.string()), "", true,
                               true, true));
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(testing_support::readFile(src / "precios.txt"), "otros");
  EXPECT_EQ(testing_support::readFile(dst / "precios.txt"), "nuevos");
  // Gives the owner back full rights on the file now that the read-only cases are over.
  fs::permissions(dst / "precios.txt", fs::perms::owner_all);
}

TEST_F(FileDialogTest, WithoutOkToAllEachExistingTargetIsAskedForFromTheKeyboard) {
  struct Key {
    int vk;
    bool alt;
  };
  // Enter takes the default answer, which replaces the file. Alt+T is yes to all, Alt+N no, Alt+S
  // yes, and Escape or Alt+C cancels.
  const Key enter{kit::VK_RETURN, false}, yesAll{'T', true}, no{'N', true}, yes{'S', true},
      escape{kit::VK_ESCAPE, false}, cancel{'C', true};
  struct Case {
    const char* what;
    std::vector<Key> answers;  // one per question, in the order of the files
    const char* replaced;      // of a, b, c (all three exist in the target)
    bool result;
  };
  // A cancel undoes replacements already answered yes: with yes then Escape, a.txt still holds
  // "viejo" and false is returned.
  for (const Case& c : {Case{"yes, no, yes", {enter, no, yes}, "a c", true},
                        Case{"yes to all at the first", {yesAll}, "a b c", true},
                        Case{"yes, then yes to all", {yes, yesAll}, "a b c", true},
                        Case{"no to all three", {no, no, no}, "", true},
                        Case{"cancel with Escape at the second", {yes, escape}, "", false},
                        Case{"cancel with its key at the first", {cancel}, "", false}}) {
    SCOPED_TRACE(c.what);
    kit::Array from;
    // Each pass rewrites four sources, puts "viejo" in a, b and c in the target and removes d, so
    // every case starts from the same files.
    for (const char* n : {"a", "b", "c", "d"}) {
      testing_support::writeFile(src / (std::string(n) + ".txt"), std::string("nuevo ") + n);
      from.append(kit::Value((src / (std::string(n) + ".txt")).string()));
    }
    for (const char* n : {"a", "b", "c"}) testing_support::writeFile(dst / (std::string(n) + ".txt"), "viejo");
    fs::remove(dst / "d.txt");

    std::vector<std::string> asked;
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      // Only the replace question is answered; the progress form and any other dialog are ignored.
      // The ASSERT stops the answers from being read past their end.
      if (d.form()->cName() != "TFileOperationReplace") return;
      asked.push_back(d.text());
      ASSERT_LT(asked.size(), c.answers.size() + 1) << "asked too often";
      const Key k = c.answers[asked.size() - 1];
      d.pressKey(k.vk, false, false, k.alt);
    });
    EXPECT_EQ(qtools::MSGCOPY(kit::Value(from), kit::Value(dst.string()), "", true, false), c.result);
    EXPECT_EQ(asked.size(), c.answers.size());
    // Every case asks at least once, and the first question names a.txt.
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked[0].find(cp("¿Reemplazar el archivo existente?")), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("a.txt"), std::string::npos) << asked[0];
    const std::string replaced = c.replaced;
    for (const char* n : {"a", "b", "c"}) {
      const bool expect = replaced.find(n) != std::string::npos;
      EXPECT_EQ(testing_support::readFile(dst / (std::string(n) + ".txt")),
                expect ? std::string("nuevo ") + n : std::string("viejo"))
          << n;
    }
    // A new file needs no question; it is copied unless the operation was cancelled.
    EXPECT_EQ(fs::exists(dst / "d.txt"), c.result);
  }
}

}  // namespace
