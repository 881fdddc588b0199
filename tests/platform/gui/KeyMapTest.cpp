// Real key events on a real (offscreen) window become the Windows
// virtual-key codes, flags and characters that the price checker reads.
#include <optional>
#include <string_view>

#include "tests/platform/gui/GuiTestSupport.h"
#include "platform/gui/Keys.h"
#include "platform/gui/qt/QtKit.h"

namespace {

using guitest::cp;

// One OnKeyDown call: the key code, the flag word and the character VKEYTOASCII gave for that
// pair.
struct Press {
  int vk;
  int flags;
  std::string ch;
};

// A window that captures codes the way the price checker does.
class KeyForm : public kit::Form {
 public:
  // Every key-down in order, modifier presses included; tests clear it before a case so the key
  // just sent is easy to find.
  std::vector<Press> presses;
  // Characters taken since the last Enter, which moves them into codes and empties this.
  std::string pending;
  // One entry per Enter, an empty string when nothing was pending.
  std::vector<std::string> codes;
  // Whether Escape is answered with 0, which skips the kit's default handling, or left to the kit
  // with nullopt.
  bool handleEscape = true;

 protected:
  void CreateForm() override {
    SetBounds(0, 0, 316, 239);
    OnKeyDown = kit::bind(this, &KeyForm::FormKeyDown);
    Create();
  }

  // Records the press first so every key is seen, then captures: returning 0 marks the key
  // handled, nullopt leaves it to the kit.
  std::optional<int> FormKeyDown(kit::Form&, int nKey, int nFlags) {
    const std::string ch = kit::VKEYTOASCII(nKey, nFlags);
    presses.push_back({nKey, nFlags, ch});
    if (nKey == kit::VK_RETURN) {
      codes.push_back(pending);
      pending.clear();
      return 0;
    }
    // Compares the key code, not the character: 97..122 also takes keypad 1..9 (97..105), the
    // keypad operators and F1..F11 (112..122), but not keypad 0 (96). A key in range with no
    // character passes yet adds nothing.
    const bool letterOrDigit =
        (nKey >= 48 && nKey <= 57) || (nKey >= 65 && nKey <= 90) || (nKey >= 97 && nKey <= 122);
    // Only a one-byte character can match; empty or longer ones never count as punctuation.
    const bool punctuation =
        ch.size() == 1 && std::string_view("*+-./:;\\_|").find(ch[0]) != std::string_view::npos;
    if (letterOrDigit || punctuation) {
      pending += ch;
      return 0;
    }
    if (nKey == kit::VK_ESCAPE && handleEscape) return 0;
    return std::nullopt;
  }
};

// Each test starts from the US layout with the form shown and w as the widget QTest events go to;
// teardown resets the layout as well so a Spanish case cannot leak into the next test.
class KeyMapTest : public guitest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    kit::setKeyboardLayout(kit::KeyboardLayout::US);
    form.Show();
    w = kit::widgetOf(&form);
  }
  void TearDown() override {
    kit::setKeyboardLayout(kit::KeyboardLayout::US);
    KitTest::TearDown();
  }
  // The presses other than the modifier keys themselves.
  std::vector<Press> keys() const {
    // Drops Shift, Control and Alt presses so the indexes match the keys a test typed.
    std::vector<Press> out;
    for (const Press& p : form.presses)
      if (p.vk != kit::VK_SHIFT && p.vk != kit::VK_CONTROL && p.vk != kit::VK_MENU) out.push_back(p);
    return out;
  }

  KeyForm form;
  QWidget* w = nullptr;
};

// The low bits hold 1, the scan code sits from bit 16 up, and extra flags are ORed in:
// flagsFor(0x1C) is 0x1C0001.
int flagsFor(int scan, int extra = 0) { return 1 | scan << 16 | extra; }

// Thirteen digits and Enter leave 14 presses; a digit's key code is its ASCII value.
TEST_F(KeyMapTest, AScannerBurstOfThirteenDigitsAndEnterGivesOneCode) {
  QTest::keyClicks(w, "7501234567890");
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(form.codes, (std::vector<std::string>{"7501234567890"}));
  const std::vector<Press> p = keys();
  ASSERT_EQ(p.size(), 14u);
  const std::string digits = "7501234567890";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    EXPECT_EQ(p[i].vk, digits[i]);
    EXPECT_EQ(p[i].ch, std::string(1, digits[i]));
    // '1' is scan 0x02 and the codes count up, with '0' after '9': '7' gives 0x02 + 6 = 0x08, '0'
    // gives 0x0B.
    const int scan = digits[i] == '0' ? 0x0B : 0x02 + (digits[i] - '1');
    EXPECT_EQ(p[i].flags, flagsFor(scan));
  }
  EXPECT_EQ(p[13].vk, kit::VK_RETURN);
  EXPECT_EQ(p[13].ch, "\r");
  EXPECT_EQ(p[13].flags, flagsFor(0x1C));

  // Enter with nothing pending hands over an empty code.
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(form.codes.back(), "");
}

// The six presses are a, Shift+A, Caps Lock, both B events and Enter; the key code is the capital
// letter whatever case the character has.
TEST_F(KeyMapTest, LettersComeInTheCaseThatShiftAndCapsLockGive) {
  QTest::keyClick(w, 'a');
  QTest::keyClick(w, 'A', Qt::ShiftModifier);
  QTest::keyClick(w, Qt::Key_CapsLock);
  // With caps lock on the platform reports the capital without shift, and
  // the small letter with it.
  QTest::sendKeyEvent(QTest::Click, w, Qt::Key_B, QStringLiteral("B"), Qt::NoModifier);
  QTest::sendKeyEvent(QTest::Click, w, Qt::Key_B, QStringLiteral("b"), Qt::ShiftModifier);
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(form.codes, (std::vector<std::string>{"aABb"}));
  const std::vector<Press> p = keys();
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0].vk, 'A');
  EXPECT_EQ(p[0].flags, flagsFor(0x1E));
  EXPECT_EQ(p[1].vk, 'A');
  EXPECT_EQ(p[2].vk, kit::VK_CAPITAL);
  // Caps Lock yields no character and its code lies outside the capture ranges, so it adds
  // nothing.
  EXPECT_EQ(p[2].ch, "");
  EXPECT_EQ(p[3].vk, 'B');
  EXPECT_EQ(p[3].flags, flagsFor(0x30));
  EXPECT_EQ(p[4].vk, 'B');
}

// pending is never cleared here, so every taken character joins one code that the keypad's Enter
// ends.
TEST_F(KeyMapTest, KeypadDigitsAndOperatorsHaveTheirOwnCodes) {
  struct Case {
    Qt::Key key;
    int vk;
    const char* ch;
    int flags;
  };
  // Only keypad slash and keypad Enter carry KF_EXTENDED; keypad Enter reports 13 like the main
  // Enter.
  for (const Case& c : {Case{Qt::Key_7, 103, "7", flagsFor(0x47)}, Case{Qt::Key_1, 97, "1", flagsFor(0x4F)},
                        Case{Qt::Key_0, 96, "0", flagsFor(0x52)}, Case{Qt::Key_9, 105, "9", flagsFor(0x49)},
                        Case{Qt::Key_Asterisk, 106, "*", flagsFor(0x37)},
                        Case{Qt::Key_Plus, 107, "+", flagsFor(0x4E)},
                        Case{Qt::Key_Minus, 109, "-", flagsFor(0x4A)},
                        Case{Qt::Key_Period, 110, ".", flagsFor(0x53)},
                        Case{Qt::Key_Slash, 111, "/", flagsFor(0x35, kit::KF_EXTENDED)},
                        Case{Qt::Key_Enter, 13, "\r", flagsFor(0x1C, kit::KF_EXTENDED)}}) {
    form.presses.clear();
    QTest::keyClick(w, c.key, Qt::KeypadModifier);
    ASSERT_EQ(form.presses.size(), 1u) << c.vk;
    EXPECT_EQ(form.presses[0].vk, c.vk);
    EXPECT_EQ(form.presses[0].ch, c.ch);
    EXPECT_EQ(form.presses[0].flags, c.flags) << c.vk;
  }
  // Keypad 0 produces a zero that the capture rule does not take; the other
  // keys went in, and the keypad's Enter ended the code.
  EXPECT_EQ(form.codes, (std::vector<std::string>{"719*+-./"}));
}

// The character must survive a layout change even when it comes from another key: on Spanish '/'
// is on '7' and '=' on '0'.
TEST_F(KeyMapTest, PunctuationKeysFollowTheLayout) {
  struct Case {
    char ch;
    int us;
    int spanish;
  };
  const std::vector<Case> cases{
      {'*', '8', kit::VK_OEM_PLUS},       {'+', kit::VK_OEM_PLUS, kit::VK_OEM_PLUS},
      {'-', kit::VK_OEM_MINUS, kit::VK_OEM_MINUS}, {'.', kit::VK_OEM_PERIOD, kit::VK_OEM_PERIOD},
      {'/', kit::VK_OEM_2, '7'},          {':', kit::VK_OEM_1, kit::VK_OEM_PERIOD},
      {';', kit::VK_OEM_1, kit::VK_OEM_COMMA}, {'\\', kit::VK_OEM_5, kit::VK_OEM_5},
      {'_', kit::VK_OEM_MINUS, kit::VK_OEM_MINUS}, {'|', kit::VK_OEM_5, '1'},
      {',', kit::VK_OEM_COMMA, kit::VK_OEM_COMMA}, {'\'', kit::VK_OEM_7, kit::VK_OEM_4},
      {'"', kit::VK_OEM_7, '2'},          {'!', '1', '1'},
      {'@', '2', '2'},                    {'=', kit::VK_OEM_PLUS, '0'},
      {'[', kit::VK_OEM_4, kit::VK_OEM_1}, {'<', kit::VK_OEM_COMMA, kit::VK_OEM_102},
      {'?', kit::VK_OEM_2, kit::VK_OEM_4}, {'`', kit::VK_OEM_3, kit::VK_OEM_1},
  };
  // Enter ends each pass, so codes[0] is the US capture and codes[1] the Spanish one.
  for (const auto layout : {kit::KeyboardLayout::US, kit::KeyboardLayout::Spanish}) {
    kit::setKeyboardLayout(layout);
    for (const Case& c : cases) {
      form.presses.clear();
      QTest::keyClick(w, c.ch);
      ASSERT_EQ(form.presses.size(), 1u) << c.ch;
      EXPECT_EQ(form.presses[0].vk, layout == kit::KeyboardLayout::US ? c.us : c.spanish)
          << "'" << c.ch << "' " << (layout == kit::KeyboardLayout::US ? "US" : "Spanish");
      EXPECT_EQ(form.presses[0].ch, std::string(1, c.ch));
    }
    QTest::keyClick(w, Qt::Key_Return);
  }
  // Whatever the layout, the ten characters of the capture set are taken,
  // and so is whatever sits on a digit key (the code then counts as a digit).
  const std::string set = "*+-./:;\\_|";
  // US adds '!' and '@' from the digit keys '1' and '2'; Spanish adds '"' ('2') and '=' ('0') too,
  // in typing order.
  EXPECT_EQ(form.codes[0], set + "!@");
  EXPECT_EQ(form.codes[1], set + "\"!@=");

  // Letters of the Spanish keyboard and its dead keys.
  kit::setKeyboardLayout(kit::KeyboardLayout::Spanish);
  form.presses.clear();
  // The kit maps this Qt key to VK_OEM_3 and gives the character in its single-byte encoding,
  // hence the comparison through cp().
  QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(0xD1), QString::fromUtf8("\xC3\xB1"),
                      Qt::NoModifier);
  // A dead key sends no text, so its press carries its own code and an empty character.
  QTest::sendKeyEvent(QTest::Click, w, Qt::Key_Dead_Acute, QString(), Qt::NoModifier);
  ASSERT_EQ(form.presses.size(), 2u);
  EXPECT_EQ(form.presses[0].vk, kit::VK_OEM_3);
  EXPECT_EQ(form.presses[0].ch, cp("\xC3\xB1"));
  EXPECT_EQ(form.presses[1].vk, kit::VK_OEM_7);
  EXPECT_EQ(form.presses[1].ch, "");
}

// Press and release go as separate events so the press is checked before the release; back() is
// read so any earlier press in the case does not matter.
TEST_F(KeyMapTest, FunctionAndEditingKeysProduceNoCharacter) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int vk;
    const char* ch;
    int flags;
  };
  // Delete gets the platform text 0x7f yet must yield no character, while Escape and Backspace
  // keep theirs; F24 has scan 0, so its flags are just 1.
  const std::vector<Case> cases{
      {Qt::Key_F1, Qt::NoModifier, 112, "", flagsFor(0x3B)},
      {Qt::Key_F11, Qt::NoModifier, 122, "", flagsFor(0x57)},
      {Qt::Key_F12, Qt::NoModifier, 123, "", flagsFor(0x58)},
      {Qt::Key_F24, Qt::NoModifier, 135, "", flagsFor(0)},
      {Qt::Key_Escape, Qt::NoModifier, 27, "\x1b", flagsFor(0x01)},
      {Qt::Key_Backspace, Qt::NoModifier, 8, "\b", flagsFor(0x0E)},
      {Qt::Key_Left, Qt::NoModifier, 37, "", flagsFor(0x4B, kit::KF_EXTENDED)},
      {Qt::Key_Down, Qt::NoModifier, 40, "", flagsFor(0x50, kit::KF_EXTENDED)},
      {Qt::Key_Delete, Qt::NoModifier, 46, "", flagsFor(0x53, kit::KF_EXTENDED)},
      {Qt::Key_Home, Qt::KeypadModifier, 36, "", flagsFor(0x47)},
      {Qt::Key_Space, Qt::NoModifier, 32, " ", flagsFor(0x39)},
      {Qt::Key_X, Qt::AltModifier, 'X', "", flagsFor(0x2D, kit::KF_ALTDOWN)},
  };
  for (const Case& c : cases) {
    form.presses.clear();
    // The platform's text for each key, as QTest does not always give one.
    QString text;
    if (c.key == Qt::Key_Escape) text = QStringLiteral("\x1b");
    if (c.key == Qt::Key_Backspace) text = QStringLiteral("\b");
    if (c.key == Qt::Key_Delete) text = QStringLiteral("\x7f");
    if (c.key == Qt::Key_Space) text = QStringLiteral(" ");
    QTest::sendKeyEvent(QTest::Press, w, c.key, text, c.mods);
    ASSERT_FALSE(form.presses.empty()) << c.vk;
    const Press& p = form.presses.back();
    EXPECT_EQ(p.vk, c.vk);
    EXPECT_EQ(p.ch, c.ch) << c.vk;
    EXPECT_EQ(p.flags, c.flags) << c.vk;
    // The release repeats key, text and modifiers so no key stays down for the next case.
    QTest::sendKeyEvent(QTest::Release, w, c.key, text, c.mods);
  }
  // F1, F11 and Alt+X pass the capture rule (112 and 122 lie in the range
  // of the keypad codes) but add nothing; the others are not taken.
  EXPECT_EQ(form.pending, "");

  // The last argument marks the event as auto-repeat: the flags are the '5' key's scan, 0x02 + 4 =
  // 0x06, plus KF_REPEAT.
  QKeyEvent repeated(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), true);
  QCoreApplication::sendEvent(w, &repeated);
  EXPECT_EQ(form.presses.back().flags, flagsFor(0x06, kit::KF_REPEAT));
}

TEST_F(KeyMapTest, TheKitsOwnKeyEventsTranslateBackToTheirCodes) {
  const std::vector<int> vks{'A', 'Z', '0', '7', kit::VK_NUMPAD3, kit::VK_MULTIPLY,
                             kit::VK_DECIMAL, kit::VK_OEM_PERIOD, kit::VK_OEM_2, kit::VK_OEM_3,
                             kit::VK_F5, kit::VK_LEFT, kit::VK_ESCAPE,
                             kit::VK_BACK, kit::VK_SPACE, kit::VK_DELETE};
  for (const auto layout : {kit::KeyboardLayout::US, kit::KeyboardLayout::Spanish}) {
    kit::setKeyboardLayout(layout);
    for (int vk : vks) {
      form.presses.clear();
      kit::sendKey(w, vk);
      ASSERT_EQ(form.presses.size(), 1u) << vk;
      EXPECT_EQ(form.presses[0].vk, vk);
      // sendKey sends the unshifted key, so the character matches the code with no flags under
      // either layout.
      EXPECT_EQ(form.presses[0].ch, kit::VKEYTOASCII(vk, 0)) << vk;
    }
  }
}

// Escape reaches the form once either way: answered with 0 the dialog stays open and the watch
// closes it, otherwise the kit's default closes it; ShowModal gives 0 in both runs.
TEST_F(KeyMapTest, AKeyHandledWithZeroSkipsTheKitsDefault) {
  for (const bool handled : {true, false}) {
    KeyForm dialog;
    dialog.nBorderStyle(kit::BorderStyle::Dialog);
    dialog.handleEscape = handled;
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      d.pressKey(kit::VK_ESCAPE);
      // Closing here keeps ShowModal from waiting forever when the form kept the dialog open.
      if (d.open()) {
        EXPECT_TRUE(handled);
        d.close();
      }
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
    EXPECT_EQ(dialog.presses.size(), 1u);
  }
}

// With no key event in progress the character comes from the layout's unshifted key, so 'A' gives
// "a" and keypad and main keys give the same digit or slash.
TEST_F(KeyMapTest, OutsideAKeyEventTheCharacterComesFromTheLayout) {
  EXPECT_EQ(kit::VKEYTOASCII('A', 0), "a");
  EXPECT_EQ(kit::VKEYTOASCII('5', 0), "5");
  EXPECT_EQ(kit::VKEYTOASCII(kit::VK_NUMPAD5, 0), "5");
  EXPECT_EQ(kit::VKEYTOASCII(kit::VK_DIVIDE, 0), "/");
  EXPECT_EQ(kit::VKEYTOASCII(kit::VK_OEM_PERIOD, 0), ".");
  EXPECT_EQ(kit::VKEYTOASCII(kit::VK_OEM_2, 0), "/");
  EXPECT_EQ(kit::VKEYTOASCII(kit::VK_F1, 0), "");
  EXPECT_EQ(kit::VKEYTOASCII(kit::VK_DELETE, 0), "");
  EXPECT_EQ(kit::VKEYTOASCII(kit::VK_RETURN, 0), "\r");
  kit::setKeyboardLayout(kit::KeyboardLayout::Spanish);
  // On Spanish two codes give non-ASCII characters, compared through cp(), and VK_OEM_1 gives
  // nothing.
  EXPECT_EQ(kit::VKEYTOASCII(kit::VK_OEM_2, 0), cp("\xC3\xA7"));
  EXPECT_EQ(kit::VKEYTOASCII(kit::VK_OEM_3, 0), cp("\xC3\xB1"));
  EXPECT_EQ(kit::VKEYTOASCII(kit::VK_OEM_1, 0), "");  // a dead key
}

}  // namespace
