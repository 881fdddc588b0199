// Delimited lists, array operations and the module-wide stack.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/AppData.h"
#include "qTools/Source/AppDataQ.h"
#include "platform/core/Error.h"
#include "qTools/Source/qToolsArray.h"

using kit::Array;
using kit::Value;

namespace {

// Text of each item in order, so a whole array can be checked in one expectation.
std::vector<std::string> texts(const Array& a) {
  std::vector<std::string> out;
  for (const Value& v : a.items()) out.push_back(v.asText());
  return out;
}

std::vector<double> numbers(const Array& a) {
  std::vector<double> out;
  for (const Value& v : a.items()) out.push_back(v.asNumber());
  return out;
}

using Texts = std::vector<std::string>;

}  // namespace

// A list without the delimiter comes back whole, blanks kept. In a split list the later pieces
// lose leading blanks, tabs and line breaks, the last piece loses trailing blanks, and text before
// a delimiter keeps its own. A trailing delimiter adds an empty item.
TEST(ListToArray, SplitsAtEachFirstOccurrence) {
  const struct {
    const char* list;
    const char* delim;
    Texts items;
  } cases[] = {
      {"", ";", {""}},
      {"a;b;", ";", {"a", "b", ""}},
      {"a; b", ";", {"a", "b"}},
      {"C:\\Data\\Photos", "\\", {"C:", "Data", "Photos"}},
      {"x||y", "||", {"x", "|y"}},
      {"a ;b", ";", {"a ", "b"}},
      {"  a;b  ", ";", {"  a", "b"}},
      {"  no delimiter  ", ";", {"  no delimiter  "}},
      {"l1\r\nl2\r\n", "\r\n", {"l1", "l2", ""}},
      {"a;\t\r\n b", ";", {"a", "b"}},
      {"a b  ", " ", {"a", "b"}},
      {"abc", "", {"abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.list + "' on '" + c.delim + "'");
    EXPECT_EQ(texts(qtools::QLIST2ARRAY(c.list, c.delim)), c.items);
  }
  EXPECT_EQ(texts(qtools::QLIST2ARRAY("a;b")), (Texts{"a", "b"}));  // default ";"
}

TEST(ArrayToList, JoinsTheDisplayTextOfEachKind) {
  // Set first because the date case's expected text depends on it.
  kit::setDateFormat("dd/mm/yyyy");
  Value self = Array{1};
  self.asArray().append(self);  // an array that holds itself
  // Numbers keep their declared decimals unless computed, nested arrays join their items and end
  // with a line break, and the self-reference comes out as empty text.
  const struct {
    const char* what;
    Array list;
    const char* sep;
    std::string text;
  } cases[] = {
      {"mixed", Array{1, "b", true}, " ", "1 b .T."},
      {"decimals carried", Array{Value::number(1.5, 2), 2}, " ", "1.50 2"},
      {"a computed third", Array{Value::number(1.0 / 3.0, 2)}, " ", "0.3333333333333333"},
      {"nested first", Array{Array{1, 2}, 3}, " ", "1 2\r\n3"},
      {"nested last", Array{1, Array{2}}, " ", "1 2\r\n"},
      {"nil false date", Array{Value(), false, kit::Date::fromYmd(2024, 3, 5)}, ",",
       "NIL,.F.,05/03/2024"},
      {"empty date", Array{kit::Date{}}, " ", "  /  /    "},
      {"map and closure", Array{kit::Map(), kit::Closure{}, "x"}, "|", "|{|| ... }|x"},
      {"negative", Array{-3, Value::number(-0.5, 1)}, " ", "-3 -0.5"},
      {"empty", Array{}, " ", ""},
      {"itself", self.asArray(), " ", "1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qtools::QARRAY2LIST(c.list, c.sep), c.text);
  }
  self.asArray().clear();  // break the cycle
}

TEST(ListNoEmpty, DropsEmptyItems) {
  EXPECT_EQ(qtools::QLISTNOEMPTY(";a;;b;"), "a;b");
  // An item of only blanks counts as empty, while "a " keeps its blank.
  EXPECT_EQ(qtools::QLISTNOEMPTY("a ; ;b"), "a ;b");
  EXPECT_EQ(qtools::QLISTNOEMPTY(";;"), "");
  EXPECT_EQ(qtools::QLISTNOEMPTY("x,,y", ","), "x,y");
}

TEST(ArrayOps, AppendGetDelete) {
  Array a{"ABC"};
  // QAAPPEND returns the position of an element that begins with the given text and adds nothing;
  // empty text and zero add nothing and return 0, and 5.0 matches 5.
  EXPECT_EQ(qtools::QAAPPEND(a, "AB"), 1u);
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(qtools::QAAPPEND(a, ""), 0u);
  EXPECT_EQ(qtools::QAAPPEND(a, 0), 0u);
  EXPECT_EQ(qtools::QAAPPEND(a, "X"), 2u);
  EXPECT_EQ(qtools::QAAPPEND(a, 5), 3u);
  EXPECT_EQ(qtools::QAAPPEND(a, 5.0), 3u);

  EXPECT_EQ(qtools::QAGET(a, "A").asText(), "ABC");  // the element itself
  EXPECT_TRUE(qtools::QAGET(a, Value()).isNil());
  EXPECT_TRUE(qtools::QAGET(a, "Q").isNil());
  EXPECT_TRUE(qtools::QAGET(a, true).isNil());  // other kinds never match

  qtools::QADELETE(a, "X");
  EXPECT_EQ(a.size(), 2u);
  qtools::QADELETE(a, "nothing");
  EXPECT_EQ(a.size(), 2u);
}

TEST(ArrayOps, DelShrinksEvenOutsideTheArray) {
  Array a{1, 2, 3};
  // A position past the end removes the last item; 0, or no position, removes the first.
  qtools::QADEL(a, 5);
  EXPECT_EQ(numbers(a), (std::vector<double>{1, 2}));
  Array b{1, 2, 3};
  qtools::QADEL(b, 0);
  EXPECT_EQ(numbers(b), (std::vector<double>{2, 3}));
  Array c{1, 2, 3};
  qtools::QADEL(c);
  qtools::QADEL(c, 2);
  EXPECT_EQ(numbers(c), (std::vector<double>{2}));
  Array empty;
  qtools::QADEL(empty, 1);
  EXPECT_TRUE(empty.empty());
}

TEST(ArrayOps, InsertReplacesTheCallersArray) {
  Array a{"p", "q"};
  const Array before = a;
  // The caller's variable is bound to a new array, and the return value is yet another copy.
  const Array copy = qtools::QAINSERT(a, "x", 2);
  EXPECT_EQ(texts(a), (Texts{"p", "x", "q"}));
  EXPECT_EQ(texts(before), (Texts{"p", "q"}));  // the old array is left alone
  EXPECT_FALSE(copy.sameAs(a));
  EXPECT_EQ(texts(copy), texts(a));

  Array b{"p", "q"};
  // Position 3 on two items changes nothing, though on an empty array position 7 inserts.
  qtools::QAINSERT(b, "x", 3);
  EXPECT_EQ(texts(b), (Texts{"p", "q"}));
  Array c;
  qtools::QAINSERT(c, "x", 7);
  EXPECT_EQ(texts(c), (Texts{"x"}));
  qtools::QAINSERT(c, "w");
  EXPECT_EQ(texts(c), (Texts{"w", "x"}));
}

TEST(ArrayOps, AssignStoresAnIndependentCopy) {
  Array a{1};
  Array inner{Array{1}, 2};
  qtools::QAASSIGN(a, 2, inner);
  // The stored copy does not see this growth, which shows the copy is deep.
  inner[1].asArray().append(9);
  EXPECT_EQ(a[2].asArray()[1].asArray().size(), 1u);
  qtools::QAASSIGN(a, 1, "x");
  EXPECT_EQ(a[1].asText(), "x");
  // Position 4 on two items and position 0 both throw.
  EXPECT_THROW(qtools::QAASSIGN(a, 4, 1), kit::Error);
  EXPECT_THROW(qtools::QAASSIGN(a, 0, 1), kit::Error);
}

TEST(ArrayOps, UniqueMaxCount) {
  const Array unique =
      qtools::QARRAYUNIQUE(Array{"AB", "ABC", "A", Array{"Z", 1}, "", 0, Array{}, 3, 3});
  // "ABC" does not begin with "AB"'s searched text the other way round: kept;
  // "A" is found in "AB": dropped.
  ASSERT_EQ(unique.size(), 4u);
  EXPECT_EQ(unique[1].asText(), "AB");
  EXPECT_EQ(unique[2].asText(), "ABC");
  EXPECT_EQ(unique[3].asText(), "Z");
  EXPECT_EQ(unique[4].asNumber(), 3);

  std::size_t pos = 99;
  // The position is that of the first largest value; on an empty array it is left as it was.
  EXPECT_EQ(qtools::QAMAX(Array{3, 7, 7, 1}, pos).asNumber(), 7);
  EXPECT_EQ(pos, 2u);
  pos = 99;
  EXPECT_EQ(qtools::QAMAX(Array{}, pos).asNumber(), 0);
  EXPECT_EQ(pos, 99u);
  EXPECT_EQ(qtools::QAMAX(Array{1, 5, "a", 9}, pos).asNumber(), 5);  // the walk ends at the text
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(qtools::QAMAX(Array{"b", "c", "a"}).asText(), "c");

  EXPECT_EQ(qtools::QACOUNT(Array{1, 1, "a", 1}, 1), 2u);
  EXPECT_EQ(qtools::QACOUNT(Array{1, 1, 1}, 1, 2), 2u);
  EXPECT_EQ(qtools::QACOUNT(Array{"AB", "ABC"}, "AB"), 1u);  // exact equality
  EXPECT_EQ(qtools::QACOUNT(Array{Value(), 1}, Value()), 1u);
}

TEST(Stack, ModuleWideStack) {
  // All these calls share one stack across the module, so each expectation holds only in this
  // order.
  qtools::QSTACK(3);
  EXPECT_TRUE(qtools::QSTACK(4).asLogical());
  EXPECT_TRUE(qtools::QPOP().isNil());
  EXPECT_TRUE(qtools::QSTACK(4).asLogical());
  EXPECT_EQ(qtools::QPUSH(1).asNumber(), 1);
  EXPECT_EQ(qtools::QSTACK(1, "two").asText(), "two");
  EXPECT_FALSE(qtools::QSTACK(4).asLogical());
  EXPECT_EQ(qtools::QPOP().asText(), "two");
  EXPECT_EQ(qtools::QSTACK(9, 5).asText(), "");
  EXPECT_EQ(qtools::QSTACK(3, "kept").asText(), "kept");
  EXPECT_TRUE(qtools::QSTACK(4).asLogical());
}

TEST(BlockArrays, PiecesBecomeClosures) {
  qtools::QAppData data;
  // Installed for the whole program, so the test removes it again at its end.
  kit::installAppData(&data);
  data.AddData("DIR_Datos", "C:\\d\\");

  const Array blocks = qtools::QLIST2BLOCKARRAY("1 + 1; 'a' + 'b';AppData:DIR_Datos;QLIST2ARRAY('x,y', ',')");
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[1].asClosure().call().asNumber(), 2);
  EXPECT_EQ(blocks[2].asClosure().call().asText(), "ab");
  EXPECT_EQ(blocks[3].asClosure().call().asText(), "C:\\d\\");
  EXPECT_EQ(blocks[4].asClosure().call().asArray().size(), 2u);
  EXPECT_EQ(kit::TOSTRING(blocks[1]), "{|| ... }");

  // The value is read when the closure runs, not when it is made.
  data.SetData("DIR_Datos", "E:\\");
  EXPECT_EQ(blocks[3].asClosure().call().asText(), "E:\\");

  // Each name gets the "AppData:" prefix before it becomes a closure.
  const Array named = qtools::QARRAY2BLOCKARRAY(Array{"DIR_Datos", "USERS_Version3"}, "AppData:", "ignored");
  ASSERT_EQ(named.size(), 2u);
  EXPECT_TRUE(named[2].asClosure().call().asLogical());

  // A piece that does not compile, or an element that is not text, throws kit::Error.
  EXPECT_THROW(qtools::QLIST2BLOCKARRAY("1 +;2"), kit::Error);
  EXPECT_THROW(qtools::QLIST2BLOCKARRAY("x||y", "||"), kit::Error);  // the piece '|y'
  EXPECT_THROW(qtools::QARRAY2BLOCKARRAY(Array{1}), kit::Error);
  EXPECT_EQ(qtools::QLIST2BLOCKARRAY("").size(), 1u);  // "{|| }" gives NIL
  EXPECT_TRUE(qtools::QLIST2BLOCKARRAY("")[1].asClosure().call().isNil());
  kit::installAppData(nullptr);
}
