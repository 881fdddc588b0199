// What the window kit promises through its public headers alone, checked
// the same way on every implementation (Qt here, Win32 in the Windows build):
// geometry, layout, the controls' properties, keys, the timer and the modal
// dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Path.h"
#include "platform/gui/Application.h"
#include "platform/gui/ArrayBrowse.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Editors.h"
#include "platform/gui/Form.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Modal.h"
#include "platform/gui/Timer.h"
#include "tests/support/TestSupport.h"

namespace kit {
// Lets gtest print a Rect as {left, top, width, height} in failure messages.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.nLeft << ", " << r.nTop << ", " << r.nWidth << ", " << r.nHeight << "}";
}
}  // namespace kit

namespace {

using Clock = std::chrono::steady_clock;

// Puts automatic scaling off and the scale at 100 before each test so geometry is in design
// pixels; there is no teardown, so a test that changes them must put them back itself.
class KitContract : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Application().lAutoScale(false);
    kit::Application().nScale(100);
  }
};

// Runs the application's events until done() or the (generous) deadline.
bool pumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  // Checks done() before each round, so a condition already true returns at once; on timeout it
  // returns false, which callers that care wrap in ASSERT or EXPECT.
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    kit::Application().ProcessMessages();
    // The short sleep keeps the loop from spinning while it waits on timers and the window system.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void pumpFor(int milliseconds) {
  // The predicate is never true, so this always runs the full time and its false result is
  // ignored.
  pumpUntil([] { return false; }, milliseconds);
}

void typeText(kit::WindowHandle target, const std::string& upperLetters) {
  // Sends each character as a virtual-key code without shift; letter codes are the capitals, so
  // "AB" types ab into an edit.
  for (char ch : upperLetters) kit::sendKey(target, static_cast<unsigned char>(ch));
}

// ------------------------------------------------------------------ pictures

void put16(std::vector<unsigned char>& out, unsigned v) {
  // Low byte first, as BMP header fields and deflate's block lengths need.
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put32be(std::vector<unsigned char>& out, std::uint32_t v) {
  // Most significant byte first, as PNG lengths, sizes and checksums need.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
}

// A 24-bit bottom-up BMP of one colour.
std::vector<unsigned char> bmpBytes(int width, int height) {
  // Rows are padded to a multiple of four bytes: width 7 takes 21 bytes, padded to (21 + 3) / 4 *
  // 4 = 24, so with height 5 the pixel data is 120 bytes and the file 174.
  const int stride = (width * 3 + 3) / 4 * 4;
  const std::uint32_t pixels = static_cast<std::uint32_t>(stride * height);
  std::vector<unsigned char> out{'B', 'M'};
  // File header: total size, a reserved zero, then the offset 54 where pixels start, being the
  // 14-byte file header plus the 40-byte info header.
  put32(out, 54 + pixels);
  put32(out, 0);
  put32(out, 54);
  // Info header: its own size, width, a positive height (rows stored bottom-up), one plane, 24
  // bits per pixel, no compression, the pixel data size, two resolution fields and two zero colour
  // counts.
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, pixels);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out.push_back(0);  // blue, green, red
      out.push_back(0);
      out.push_back(255);
    }
    for (int pad = width * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

std::uint32_t crc32(const unsigned char* data, std::size_t size) {
  // Reflected CRC-32 with the polynomial PNG uses: 0u - (c & 1u) is all ones when the low bit is
  // set and zero otherwise, so the polynomial is XORed in only then, without a branch.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

void pngChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  // The length counts the data only, while the CRC covers the four type bytes plus the data, so
  // that body is assembled first and then appended and checksummed.
  put32be(out, static_cast<std::uint32_t>(data.size()));
  std::vector<unsigned char> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32be(out, crc32(body.data(), body.size()));
}

// An RGB PNG of one colour, its pixels in one stored (uncompressed) deflate
// block: every decoder reads it.
std::vector<unsigned char> pngBytes(int width, int height) {
  std::vector<unsigned char> raw;
  for (int y = 0; y < height; ++y) {
    // Each scanline starts with its filter byte, then three bytes per pixel: 40 x 20 gives 20 * (1
    // + 120) = 2420 raw bytes.
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      // 255, 0, 0 in RGB order, so every pixel is red.
      raw.push_back(255);
      raw.push_back(0);
      raw.push_back(0);
    }
  }
  // A zlib stream header, then the start of the single, final stored block; its LEN and NLEN (the
  // ones' complement) are 16-bit, so the raw data must stay under 65536 bytes.
  std::vector<unsigned char> z{0x78, 0x01, 0x01};
  put16(z, static_cast<unsigned>(raw.size()));
  put16(z, static_cast<unsigned>(~raw.size() & 0xFFFF));
  z.insert(z.end(), raw.begin(), raw.end());
  // Adler-32 over the raw data, modulo 65521, written big-endian with b in the high half after the
  // block.
  std::uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) {
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  put32be(z, (b << 16) | a);

  std::vector<unsigned char> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  put32be(header, static_cast<std::uint32_t>(width));
  put32be(header, static_cast<std::uint32_t>(height));
  // Bit depth 8, colour type 2 (RGB), then the default compression and filter methods and no
  // interlacing.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  pngChunk(out, "IHDR", header);
  pngChunk(out, "IDAT", z);
  pngChunk(out, "IEND", {});
  return out;
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  // Binary mode keeps the bytes exactly as built, with no newline translation.
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ------------------------------------------------------------------ forms

TEST_F(KitContract, FormClientSizeFollowsBoundsLessTheFrameOrTheGivenClientSize) {
  struct Case {
    kit::BorderStyle border;
    bool clientGiven;
  };
  for (const Case& c : {Case{kit::BorderStyle::Sizeable, false}, Case{kit::BorderStyle::Single, false},
                        Case{kit::BorderStyle::Dialog, false}, Case{kit::BorderStyle::None, false},
                        Case{kit::BorderStyle::Sizeable, true}, Case{kit::BorderStyle::Dialog, true}}) {
    // Tags each case as the border's value times ten, plus one when a client size was given.
    SCOPED_TRACE(static_cast<int>(c.border) * 10 + c.clientGiven);
    kit::Form form;
    form.nBorderStyle(c.border);
    form.SetBounds(20, 30, 416, 339);
    if (c.clientGiven) form.SetClientSize(380, 250);
    form.Create();
    const auto [fw, fh] = kit::Form::frameSize(c.border);
    // Without SetClientSize the outer bounds hold and the frame comes off them, e.g. 416 - fw
    // wide; with it the client is exactly 380 x 250 and the outer size follows.
    const int w = c.clientGiven ? 380 : 416 - fw, h = c.clientGiven ? 250 : 339 - fh;
    EXPECT_EQ(form.nClientWidth(), w);
    EXPECT_EQ(form.nClientHeight(), h);
    form.Show();
    ASSERT_TRUE(pumpUntil([&] { return form.lShowing(); }));
    EXPECT_EQ(form.nClientWidth(), w);
    EXPECT_EQ(form.nClientHeight(), h);
    EXPECT_EQ(form.ActualBounds().nWidth, w);
    EXPECT_EQ(form.ActualBounds().nHeight, h);

    // Resized while shown.
    form.SetClientSize(300, 200);
    pumpFor(20);
    EXPECT_EQ(form.nClientWidth(), 300);
    EXPECT_EQ(form.nClientHeight(), 200);
    // Bounds is the outer size, so it grows by the frame around the new client size.
    EXPECT_EQ(form.Bounds().nWidth, 300 + fw);
    EXPECT_EQ(form.Bounds().nHeight, 200 + fh);
    form.Close();
  }
}

TEST_F(KitContract, MaximizedFormsFillTheWorkArea) {
  for (kit::BorderStyle border : {kit::BorderStyle::Sizeable, kit::BorderStyle::None}) {
    SCOPED_TRACE(static_cast<int>(border));
    const kit::Rect area = kit::Screen().WorkArea();
    // The work area must exceed the design size, or a maximised form could not be told from a
    // normal one.
    ASSERT_GT(area.nWidth, 416);
    ASSERT_GT(area.nHeight, 339);
    kit::Form form;
    form.nBorderStyle(border);
    form.SetBounds(0, 0, 416, 339);
    form.nShowMode(kit::ShowMode::Maximized);
    auto* bottomRight = new kit::Panel(&form);
    bottomRight->SetBounds(300, 250, 60, 20);
    bottomRight->nAnchors(kit::akRight | kit::akBottom);
    bottomRight->Create();
    form.Show();
    // Maximising takes effect through events, so the test waits until the client outgrows the
    // design width.
    EXPECT_TRUE(pumpUntil([&] { return form.nClientWidth() > 416; })) << form.nClientWidth();
    // The frame may stay on screen or go past the edges, as the system
    // maximises; the client area covers the rest.
    const auto [fw, fh] = kit::Form::frameSize(border);
    const kit::Rect r = form.ActualBounds();
    EXPECT_EQ(r.nWidth, form.nClientWidth());
    EXPECT_EQ(r.nHeight, form.nClientHeight());
    EXPECT_NEAR(r.nLeft, area.nLeft, fw / 2);
    EXPECT_NEAR(r.nLeft + r.nWidth, area.nLeft + area.nWidth, fw / 2);
    EXPECT_NEAR(r.nTop + r.nHeight, area.nTop + area.nHeight, fw / 2);
    EXPECT_GE(r.nTop, area.nTop);
    EXPECT_LE(r.nTop, area.nTop + fh);
    // The anchored panel keeps its distances to the right and bottom edges.
    const kit::Rect p = bottomRight->ActualBounds();
    // The panel's right edge began at 300 + 60 in a client 416 - fw wide, so a right gap of 416 -
    // fw - 360 must survive; the bottom works the same from 250 + 20 in 339 - fh.
    EXPECT_EQ(form.nClientWidth() - (p.nLeft + p.nWidth), 416 - fw - 360);
    EXPECT_EQ(form.nClientHeight() - (p.nTop + p.nHeight), 339 - fh - 270);
    form.Close();
  }
}

TEST_F(KitContract, ScreenCenteredFormsSitInTheMiddleOfTheWorkArea) {
  for (kit::BorderStyle border : {kit::BorderStyle::Single, kit::BorderStyle::None}) {
    SCOPED_TRACE(static_cast<int>(border));
    const kit::Rect area = kit::Screen().WorkArea();
    kit::Form form;
    form.nBorderStyle(border);
    form.SetBounds(0, 0, 316, 239);
    form.nPosition(kit::Position::ScreenCenter);
    form.Show();
    pumpFor(20);
    const kit::Rect r = form.ActualBounds();
    const int areaMidX = area.nLeft + area.nWidth / 2, areaMidY = area.nTop + area.nHeight / 2;
    // The window with its frame is centred: the client area is off the
    // middle by half the frame at most (the caption's side).
    const auto [fw, fh] = kit::Form::frameSize(border);
    // Integer halving and centring can each lose a pixel, hence the +1 beside half the frame.
    EXPECT_NEAR(r.nLeft + r.nWidth / 2, areaMidX, fw / 2 + 1);
    EXPECT_NEAR(r.nTop + r.nHeight / 2, areaMidY, fh / 2 + 1);
    form.Close();
  }
}

// ------------------------------------------------------------------ application

TEST_F(KitContract, TheApplicationKnowsItsFolderAndTheScreen) {
  const std::string dir = kit::Application().cDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), kit::kPathSeparator);
  // rfind(dir, 0) == 0 holds only when the file name starts with the folder.
  EXPECT_EQ(kit::Application().cFileName().rfind(dir, 0), 0u);
  const kit::Rect work = kit::Screen().WorkArea();
  EXPECT_GT(kit::Screen().nWidth(), 0);
  EXPECT_GT(kit::Screen().nHeight(), 0);
  EXPECT_LE(work.nLeft + work.nWidth, kit::Screen().nWidth());
  EXPECT_LE(work.nTop + work.nHeight, kit::Screen().nHeight());
}

// A form's events in their order, and Run ending with the main form.
class EventForm : public kit::Form {
 public:
  std::vector<std::string> events;

 protected:
  void CreateForm() override {
    SetBounds(10, 10, 300, 200);
    OnBeforeCreate = [this](kit::Form&) { events.push_back("before-create"); };
    OnCreate = [this](kit::Component&) { events.push_back("create"); };
    OnShow = [this](kit::Form&) { events.push_back("show"); };
    Create();
    // Pushed after Create() returns, so "components" following "create" shows both creation events
    // fire inside Create().
    events.push_back("components");
  }
};

TEST_F(KitContract, FormEventsComeInOrderAndRunEndsWithTheMainForm) {
  EventForm form;
  form.Show();
  EXPECT_EQ(form.events, (std::vector<std::string>{"before-create", "create", "components", "show"}));
  // Showing the form made it the application's main form.
  ASSERT_EQ(kit::Application().oMainForm(), &form);
  // The main form closed while the loop runs ends it.
  kit::Timer closer(&form);
  closer.nInterval(50);
  closer.OnTimer = [&form](kit::Timer& t) {
    // Disabling first means the timer fires once even if closing the form pumps more events.
    t.lEnabled(false);
    form.Close();
  };
  closer.Create();
  closer.lEnabled(true);
  // Run returns only after the timer closes the main form; if closing did not end the loop the
  // test would hang.
  kit::Application().Run();
  EXPECT_FALSE(form.lShowing());
  EXPECT_EQ(kit::Application().oMainForm(), nullptr);
  // After Terminate() a loop with no main form returns at once.
  kit::Application().Terminate();
  kit::Application().Run();
}

TEST_F(KitContract, AutomaticScalingScalesLaterFormsByTheWholePercent) {
  kit::Application().lAutoScale(true);
  // The fractional 150.7 counts as 150 %: the panel's 10, 20, 40, 30 become 15, 30, 60, 45, while
  // Bounds keeps the design values.
  kit::Application().nScale(150.7);
  kit::Form form;
  form.SetBounds(0, 0, 216, 139);
  form.SetClientSize(200, 100);
  form.Create();
  auto* panel = new kit::Panel(&form);
  panel->SetBounds(10, 20, 40, 30);
  panel->Create();
  EXPECT_EQ(panel->ActualBounds(), (kit::Rect{15, 30, 60, 45}));
  EXPECT_EQ(panel->Bounds(), (kit::Rect{10, 20, 40, 30}));
  kit::Application().lAutoScale(false);
}

TEST_F(KitContract, TheFolderBrowserGivesTheChosenFolderOrNothing) {
  testing_support::ScratchDir dir("contract-folders");
  std::filesystem::create_directories(dir.path() / "Datos");
  const std::string start = dir.str(), chosen = (dir.path() / "Datos").string();
  struct Case {
    const char* name;
    bool choose;
    bool result;
    std::string root;
  };
  // Choosing returns true and moves cRoot to the chosen folder; cancelling returns false and
  // leaves cRoot at the start.
  for (const Case& c : {Case{"chosen", true, true, chosen}, Case{"cancelled", false, false, start}}) {
    SCOPED_TRACE(c.name);
    kit::TBrowseForFolderDlg browser;
    browser.cRoot(start);
    browser.cText("Carpeta");
    browser.cTitle("Seleccione la carpeta:");
    // The watch is called with the dialog while it is open and must answer it, or Run would not
    // return.
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      EXPECT_EQ(d.kind(), kit::ModalDialog::Kind::FolderBrowser);
      EXPECT_EQ(d.caption(), "Carpeta");
      EXPECT_TRUE(d.open());
      if (c.choose)
        EXPECT_TRUE(d.chooseFolder(chosen));
      else
        d.close();
    });
    EXPECT_EQ(browser.Run(), c.result);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(browser.cRoot(), c.root);
  }
}

// ------------------------------------------------------------------ layout

TEST_F(KitContract, AnchoredControlsKeepTheirDistancesWhenTheFormIsResized) {
  kit::Form form;
  form.SetBounds(0, 0, 416, 339);
  form.SetClientSize(400, 300);
  form.Create();
  struct Case {
    kit::Rect at;
    int anchors;
    kit::Panel* panel;
  };
  // Five panels cover the anchor combinations: default, right and bottom, stretched across, all
  // four sides, and bottom only.
  std::vector<Case> cases{{{10, 10, 50, 20}, kit::akDefault, nullptr},
                          {{340, 270, 50, 20}, kit::akRight | kit::akBottom, nullptr},
                          {{10, 50, 380, 20}, kit::akLeft | kit::akTop | kit::akRight, nullptr},
                          {{10, 80, 380, 150}, kit::akAll, nullptr},
                          {{150, 240, 100, 20}, kit::akBottom, nullptr}};
  for (Case& c : cases) {
    c.panel = new kit::Panel(&form);
    c.panel->SetBounds(c.at.nLeft, c.at.nTop, c.at.nWidth, c.at.nHeight);
    c.panel->nAnchors(c.anchors);
    c.panel->Create();
  }
  form.Show();
  // 400 x 300 is the design size, so the first pass expects no change; the others grow and shrink
  // it.
  for (const auto& [w, h] : {std::pair{400, 300}, std::pair{600, 450}, std::pair{300, 250}}) {
    form.SetClientSize(w, h);
    pumpFor(20);
    ASSERT_EQ(form.nClientWidth(), w);
    ASSERT_EQ(form.nClientHeight(), h);
    const int dw = w - 400, dh = h - 300;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.anchors);
      kit::Rect want = c.at;
      const bool left = c.anchors & kit::akLeft, right = c.anchors & kit::akRight;
      const bool top = c.anchors & kit::akTop, bottom = c.anchors & kit::akBottom;
      // Both sides stretch, one side moves by the whole change, neither centres by half of it: the
      // bottom-only panel at 600 x 450 (dw 200, dh 150) moves to left 250, top 390, and at 300 x
      // 250 to left 100, top 190.
      if (left && right) want.nWidth += dw;
      else if (right) want.nLeft += dw;
      else if (!left) want.nLeft += dw / 2;
      if (top && bottom) want.nHeight += dh;
      else if (bottom) want.nTop += dh;
      else if (!top) want.nTop += dh / 2;
      EXPECT_EQ(c.panel->ActualBounds(), want) << w << " x " << h;
    }
  }
  form.Close();
}

TEST_F(KitContract, AlignedControlsDockToTheEdgesAndTheClientOneFillsTheRest) {
  kit::Form form;
  form.SetBounds(0, 0, 416, 339);
  form.SetClientSize(400, 300);
  form.Create();
  auto make = [&](kit::Align align, int width, int height) {
    auto* p = new kit::Panel(&form);
    p->SetBounds(5, 5, width, height);
    p->nAlign(align);
    p->Create();
    return p;
  };
  kit::Panel* top = make(kit::Align::Top, 100, 30);
  kit::Panel* bottom = make(kit::Align::Bottom, 100, 40);
  kit::Panel* left = make(kit::Align::Left, 50, 20);
  kit::Panel* right = make(kit::Align::Right, 60, 20);
  kit::Panel* client = make(kit::Align::Client, 10, 10);
  form.Show();
  for (const auto& [w, h] : {std::pair{400, 300}, std::pair{520, 380}}) {
    form.SetClientSize(w, h);
    pumpFor(20);
    SCOPED_TRACE(w);
    // Top and bottom take the full width, left and right fill the height between them, and the
    // client panel gets the rest: at 400 x 300 it is {50, 30, 400 - 50 - 60, 300 - 30 - 40} = {50,
    // 30, 290, 230}. The panels' own 5, 5 positions are ignored.
    EXPECT_EQ(top->ActualBounds(), (kit::Rect{0, 0, w, 30}));
    EXPECT_EQ(bottom->ActualBounds(), (kit::Rect{0, h - 40, w, 40}));
    EXPECT_EQ(left->ActualBounds(), (kit::Rect{0, 30, 50, h - 70}));
    EXPECT_EQ(right->ActualBounds(), (kit::Rect{w - 60, 30, 60, h - 70}));
    EXPECT_EQ(client->ActualBounds(), (kit::Rect{50, 30, w - 110, h - 70}));
  }
  form.Close();
}

// ------------------------------------------------------------------ labels and boxes

TEST_F(KitContract, LabelsGrowWithTheirTextAndMultiLineOnesWrap) {
  kit::Form form;
  form.SetBounds(0, 0, 416, 339);
  form.Create();
  const kit::Font font{"Arial", 12};
  auto* label = new kit::Label(&form);
  label->SetBounds(100, 10, 20, 10);
  label->oFont(font);
  label->Create();
  form.Show();
  int lastWidth = 0;
  for (const std::string text : {"Pan", "Existencia:", "Unidad de Medida:"}) {
    SCOPED_TRACE(text);
    label->cText(text);
    const kit::Rect r = label->ActualBounds();
    // The label sizes itself to its text within 1.5 pixels but keeps its position, and each longer
    // text makes it wider.
    EXPECT_NEAR(r.nWidth, kit::TextWidth(font, text), 1.5);
    EXPECT_NEAR(r.nHeight, kit::TextHeight(font), 1.5);
    EXPECT_EQ(r.nLeft, 100);
    EXPECT_EQ(r.nTop, 10);
    EXPECT_GT(r.nWidth, lastWidth);
    lastWidth = r.nWidth;
  }

  auto* wrapped = new kit::Label(&form);
  wrapped->SetBounds(10, 60, 120, 20);
  // A multi-line label keeps its given width of 120 and grows in height; the long text must take
  // at least three lines, less one pixel for rounding.
  wrapped->lMultiLine(true);
  wrapped->oFont(font);
  wrapped->Create();
  wrapped->cText("ACEITE DE OLIVA EXTRA VIRGEN BOTELLA DE VIDRIO");
  EXPECT_EQ(wrapped->ActualBounds().nWidth, 120);
  EXPECT_GE(wrapped->ActualBounds().nHeight, 3 * static_cast<int>(kit::TextHeight(font)) - 1);
  form.Close();
}

TEST_F(KitContract, GroupBoxChildrenSitBelowItsTitleBand) {
  kit::Form form;
  form.SetBounds(0, 0, 416, 339);
  form.Create();
  auto* group = new kit::GroupBox(&form);
  group->SetBounds(10, 10, 200, 150);
  group->oFont({"Arial", 12, kit::FW_BOLD});
  group->cText("Datos");
  group->Create();
  auto* child = new kit::Panel(group);
  child->SetBounds(0, 0, 50, 20);
  child->Create();
  form.Show();
  // The title band is the difference between the box's outer height and its client height.
  const int band = group->ActualBounds().nHeight - group->nClientHeight();
  EXPECT_GT(band, 0);
  EXPECT_EQ(group->ActualBounds().nHeight, 150);
  // A child's ActualBounds is offset by the band while its Bounds keeps the design top of 0, and
  // BoundsInWindow adds the box's own top of 10.
  EXPECT_EQ(child->ActualBounds().nTop, band);
  EXPECT_EQ(child->Bounds().nTop, 0);
  EXPECT_EQ(child->BoundsInWindow().nTop, 10 + band);
  form.Close();
}

TEST_F(KitContract, ImageBoxLoadsPicturesAndStaysEmptyForBadFiles) {
  testing_support::ScratchDir dir("contract-img");
  // A valid PNG, a BMP whose odd width needs row padding, a PNG cut to half its bytes and a text
  // file named as a JPEG.
  writeBytes(dir.file("foto.png"), pngBytes(40, 20));
  writeBytes(dir.file("foto.bmp"), bmpBytes(7, 5));
  std::vector<unsigned char> cut = pngBytes(40, 20);
  cut.resize(cut.size() / 2);
  writeBytes(dir.file("cortada.png"), cut);
  { std::ofstream(dir.file("roto.jpg")) << "not a picture at all"; }

  kit::Form form;
  form.SetBounds(0, 0, 316, 339);
  form.Create();
  auto* image = new kit::ImageBox(&form);
  image->SetBounds(12, 84, 234, 200);
  image->lAutoFit(true);
  image->Create();
  form.Show();
  struct Case {
    std::string file;
    bool loads;
  };
  // A good file after failures checks that a failed load does not block later ones; a missing file
  // and an empty name both leave the box empty, and cFileName keeps whatever name was given.
  for (const Case& c : {Case{dir.file("foto.png"), true}, Case{dir.file("roto.jpg"), false},
                        Case{dir.file("foto.bmp"), true}, Case{dir.file("NoImagen.jpg"), false},
                        Case{dir.file("foto.png"), true}, Case{dir.file("cortada.png"), false},
                        Case{"", false}}) {
    SCOPED_TRACE(c.file);
    image->cFileName(c.file);
    EXPECT_EQ(image->lLoaded(), c.loads);
    EXPECT_EQ(image->cFileName(), c.file);
    image->Refresh();  // painting an empty box is fine too
  }
  form.Close();
}

// ------------------------------------------------------------------ edits

TEST_F(KitContract, EditChangesOnlyFromTypingAndKeepsItsLimits) {
  kit::Form form;
  form.SetBounds(0, 0, 416, 239);
  form.Create();
  auto* edit = new kit::Edit(&form);
  edit->SetBounds(8, 44, 300, 26);
  std::vector<std::string> changes;
  edit->OnChange = [&](kit::Edit& e) { changes.push_back(e.Value()); };
  edit->Create();
  form.Show();

  // Value drops the trailing spaces, and setting it from code raises no OnChange.
  edit->Value("Aceite   ");
  EXPECT_EQ(edit->Value(), "Aceite");
  EXPECT_EQ(edit->cText(), "Aceite");
  EXPECT_TRUE(changes.empty()) << "assigned from code";

  edit->Value("");
  edit->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return edit->HasFocus(); }));
  // Letter codes without shift type lower case; the extra true on 'C' adds shift, giving a
  // capital.
  typeText(edit->hWnd(), "AB");
  kit::sendKey(edit->hWnd(), '1');
  kit::sendKey(edit->hWnd(), 'C', true);
  EXPECT_EQ(edit->Value(), "ab1C");
  // OnChange fires once per typed key with the value after that key.
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab", "ab1", "ab1C"}));
  kit::sendKey(edit->hWnd(), kit::VK_BACK);
  EXPECT_EQ(edit->Value(), "ab1");
  EXPECT_EQ(changes.back(), "ab1");

  struct Case {
    const char* what;
    int maxLength;
    bool upper;
    bool password;
    std::string typed;
    std::string value;
  };
  // The limit cuts ABCDE to abc, upper case keeps capitals, a password edit's Value is the typed
  // text rather than a mask, and limit plus case give ABCD; in each case the last change reported
  // equals the final value.
  for (const Case& c : {Case{"max length", 3, false, false, "ABCDE", "abc"},
                        Case{"upper case", 0, true, false, "QUESO", "QUESO"},
                        Case{"password", 0, false, true, "CLAVE", "clave"},
                        Case{"all three", 4, true, true, "ABCDEF", "ABCD"}}) {
    SCOPED_TRACE(c.what);
    // nMaxLength is only read back when a limit was set.
    edit->nMaxLength(c.maxLength);  // 0: no limit
    edit->lUpperCase(c.upper);
    edit->lPassword(c.password);
    if (c.maxLength > 0) {
      EXPECT_EQ(edit->nMaxLength(), c.maxLength);
    }
    EXPECT_EQ(edit->lUpperCase(), c.upper);
    EXPECT_EQ(edit->lPassword(), c.password);
    edit->Value("");
    changes.clear();
    typeText(edit->hWnd(), c.typed);
    EXPECT_EQ(edit->Value(), c.value);
    EXPECT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), c.value);
  }
  form.Close();
}

// ------------------------------------------------------------------ buttons

// A form with an edit, a button that saves (Alt+G) and one that cancels
// (Escape), of either kind.
template <class ButtonT>
class ButtonsForm : public kit::Form {
 public:
  kit::Edit* edit = nullptr;
  ButtonT* save = nullptr;
  ButtonT* cancel = nullptr;
  std::vector<std::string> log;

 protected:
  // Create() runs before the children are made, so they join an existing form; the buttons come
  // save first, then cancel.
  void CreateForm() override {
    SetBounds(0, 0, 416, 239);
    cText("Botones");
    Create();
    auto* label = new kit::Label(this);
    label->SetBounds(8, 10, 100, 20);
    // The literal is split after the hex escape so the following 'd' is not read as part of it.
    label->cText("C\xF3" "digo:");
    label->Create();
    edit = new kit::Edit(this);
    edit->SetBounds(8, 44, 200, 26);
    edit->Create();
    save = new ButtonT(this);
    save->SetBounds(8, 120, 120, 40);
    // The ampersand marks G as the access key, which AccessKey() reports.
    save->cText("&Grabar");
    save->nModalResult(kit::mrOk);
    save->OnClick = [this](kit::Control&) { log.push_back("grabar"); };
    save->Create();
    cancel = new ButtonT(this);
    cancel->SetBounds(140, 120, 120, 40);
    cancel->cText("&Salir");
    // lCancel makes this the button that Escape presses.
    cancel->lCancel(true);
    cancel->nModalResult(kit::mrCancel);
    cancel->OnClick = [this](kit::Control&) { log.push_back("salir"); };
    cancel->Create();
  }
};

template <class ButtonT>
void checkButtonKeys() {
  ButtonsForm<ButtonT> form;
  form.Show();
  EXPECT_EQ(form.save->AccessKey(), 'G');

  // Each key is sent to the control holding focus, so the test waits for focus first.
  form.save->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return form.save->HasFocus(); }));
  kit::sendKey(form.save->hWnd(), kit::VK_RETURN);
  pumpFor(10);
  EXPECT_EQ(form.log, (std::vector<std::string>{"grabar"})) << "Enter on the focused button";

  form.edit->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return form.edit->HasFocus(); }));
  form.log.clear();
  kit::sendKey(form.edit->hWnd(), kit::VK_ESCAPE);
  pumpFor(10);
  EXPECT_EQ(form.log, (std::vector<std::string>{"salir"})) << "Escape presses the cancel button";

  form.edit->Value("1234");
  form.log.clear();
  // The extra arguments send G with Alt, as the failure message says; the edit must still hold
  // 1234, so the access key is consumed, not typed.
  kit::sendKey(form.edit->hWnd(), 'G', false, false, true);
  pumpFor(10);
  EXPECT_EQ(form.log, (std::vector<std::string>{"grabar"})) << "Alt+G from the edit";
  EXPECT_EQ(form.edit->Value(), "1234") << "the access key is not typed";
  kit::sendKey(form.edit->hWnd(), 'S', false, false, true);
  pumpFor(10);
  // The log is not cleared before Alt+S, so both clicks appear in order.
  EXPECT_EQ(form.log, (std::vector<std::string>{"grabar", "salir"}));
  EXPECT_EQ(form.edit->Value(), "1234");

  form.log.clear();
  form.save->Click();
  EXPECT_EQ(form.log, (std::vector<std::string>{"grabar"}));
  form.Close();
}

TEST_F(KitContract, ButtonsArePressedByEnterEscapeAndTheirAccessKeys) {
  {
    SCOPED_TRACE("Button");
    checkButtonKeys<kit::Button>();
  }
  {
    SCOPED_TRACE("GlassButton");
    checkButtonKeys<kit::GlassButton>();
  }
}

// ------------------------------------------------------------------ other controls

TEST_F(KitContract, CheckBoxComboBoxAndProgressBarHoldTheirValues) {
  kit::Form form;
  form.SetBounds(0, 0, 416, 239);
  form.Create();
  auto* check = new kit::CheckBox(&form);
  check->SetBounds(8, 8, 200, 20);
  check->cText("&Sonido");
  int checkChanges = 0;
  check->OnChange = [&](kit::CheckBox&) { ++checkChanges; };
  check->Create();
  auto* combo = new kit::ComboBox(&form);
  combo->SetBounds(8, 40, 200, 24);
  combo->Create();
  auto* bar = new kit::ProgressBar(&form);
  bar->SetBounds(8, 80, 300, 20);
  bar->Create();
  form.Show();

  EXPECT_FALSE(check->lChecked());
  check->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return check->HasFocus(); }));
  // Space toggles the focused check box and raises OnChange once per toggle.
  kit::sendKey(check->hWnd(), kit::VK_SPACE);
  EXPECT_TRUE(check->lChecked());
  EXPECT_EQ(checkChanges, 1);
  kit::sendKey(check->hWnd(), kit::VK_SPACE);
  EXPECT_FALSE(check->lChecked());
  EXPECT_EQ(checkChanges, 2);
  // Setting the state from code takes effect at once; the change count is not checked after it.
  check->lChecked(true);
  EXPECT_TRUE(check->lChecked());

  combo->SetItems({"Kilo", "Litro", "Unidad"});
  combo->AddItem("Metro");
  EXPECT_EQ(combo->aItems(), (std::vector<std::string>{"Kilo", "Litro", "Unidad", "Metro"}));
  struct Pick {
    int index;
    std::string text;
  };
  for (const Pick& p : {Pick{2, "Litro"}, Pick{4, "Metro"}, Pick{1, "Kilo"}}) {
    // Indexes start at 1: 2 is Litro, 4 Metro, 1 Kilo.
    combo->nIndex(p.index);
    EXPECT_EQ(combo->nIndex(), p.index);
    EXPECT_EQ(combo->cText(), p.text);
  }
  // Setting the text selects the matching item, Unidad at 3.
  combo->cText("Unidad");
  EXPECT_EQ(combo->nIndex(), 3);
  // Index 0 means no selection, with an empty text.
  combo->nIndex(0);
  EXPECT_EQ(combo->nIndex(), 0);
  EXPECT_EQ(combo->cText(), "");

  bar->SetRange(10, 60);
  EXPECT_EQ(bar->nMin(), 10);
  EXPECT_EQ(bar->nMax(), 60);
  for (int v : {10, 35, 60}) {
    bar->nValue(v);
    EXPECT_EQ(bar->nValue(), v);
  }
  form.Close();
}

// ------------------------------------------------------------------ timer

TEST_F(KitContract, TimerFiresWhileEnabledAndNotOtherwise) {
  kit::Form form;
  form.SetBounds(0, 0, 216, 139);
  form.Create();
  auto* timer = new kit::Timer(&form);
  timer->nInterval(40);
  int ticks = 0;
  bool inside = false, nested = false;
  // The handler pumps messages itself; if another tick ran during that pump, inside would still be
  // true and nested would be set.
  timer->OnTimer = [&](kit::Timer&) {
    nested = nested || inside;
    inside = true;
    ++ticks;
    kit::Application().ProcessMessages();
    inside = false;
  };
  timer->Create();
  EXPECT_FALSE(timer->lEnabled());
  pumpFor(200);
  EXPECT_EQ(ticks, 0) << "a new timer is disabled";

  const auto start = Clock::now();
  timer->lEnabled(true);
  // Enabling does not call the handler directly; ticks only arrive while events are processed.
  EXPECT_EQ(ticks, 0) << "ticks come through the message loop";
  ASSERT_TRUE(pumpUntil([&] { return ticks >= 3; }, 20000));
  // elapsed runs from enabling to the third tick; 130 ms, for example, allows at most 130 / 20 + 1
  // = 7 ticks, twice the 40 ms rate plus one.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_FALSE(nested) << "a handler never runs inside another";
  // Never faster than once per interval (with room for coarse clocks).
  EXPECT_LE(ticks, elapsed / 20 + 1);

  timer->lEnabled(false);
  const int seen = ticks;
  pumpFor(250);
  EXPECT_EQ(ticks, seen) << "disabled";
  timer->lEnabled(true);
  ASSERT_TRUE(pumpUntil([&] { return ticks > seen; }, 20000)) << "enabled again";
  timer->lEnabled(false);
}

// ------------------------------------------------------------------ modal forms and boxes

TEST_F(KitContract, ModalFormsAnswerTheirWatchWithTheButtonsModalResult) {
  struct Case {
    const char* what;
    std::function<void(kit::ModalDialog&)> answer;
    int result;
    std::vector<std::string> log;
    std::string typed;
  };
  // Each case gives the watch's actions, the ModalResult ShowModal must return (0 for the close
  // box), the handlers that must have run and what the edit held.
  const std::vector<Case> cases{
      {"typed, then the close box", [](kit::ModalDialog& d) {
         d.pressKey('7');
         d.pressKey('5');
         d.close();
       }, 0, {}, "75"},
      {"Escape", [](kit::ModalDialog& d) { d.pressKey(kit::VK_ESCAPE); }, kit::mrCancel, {"salir"}, ""},
      {"Alt+G", [](kit::ModalDialog& d) {
         d.pressKey('4');
         d.pressKey('G', false, false, true);
       }, kit::mrOk, {"grabar"}, "4"},
      {"Alt+S", [](kit::ModalDialog& d) { d.pressKey('S', false, false, true); }, kit::mrCancel, {"salir"}, ""},
      {"Tab to the button, Enter", [](kit::ModalDialog& d) {
         d.pressKey(kit::VK_TAB);
         d.pressKey(kit::VK_RETURN);
       }, kit::mrOk, {"grabar"}, ""},
      {"click", [](kit::ModalDialog& d) { EXPECT_TRUE(d.clickButton("Salir")); }, kit::mrCancel, {"salir"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonsForm<kit::GlassButton> form;
    // Focus starts in the edit, so typed digits land there and one Tab reaches the save button.
    form.OnShow = [&form](kit::Form&) { form.edit->SetFocus(); };
    std::string typed;
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      EXPECT_EQ(d.kind(), kit::ModalDialog::Kind::Form);
      EXPECT_EQ(d.form(), &form);
      EXPECT_EQ(d.caption(), "Botones");
      // text() is the label's text and buttons() the captions with their ampersands, save first.
      EXPECT_EQ(d.text(), "C\xF3" "digo:");
      EXPECT_EQ(d.buttons(), (std::vector<std::string>{"&Grabar", "&Salir"}));
      EXPECT_TRUE(d.open());
      c.answer(d);
      // Read before the dialog closes and ShowModal returns.
      typed = form.edit->Value();
      // Every answer must close the dialog; closing it after a failure keeps ShowModal from
      // waiting forever.
      if (d.open()) {
        ADD_FAILURE() << "still open";
        d.close();
      }
    });
    EXPECT_EQ(form.ShowModal(), c.result);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_FALSE(form.lShowing());
    EXPECT_EQ(form.log, c.log);
    EXPECT_EQ(typed, c.typed);
  }
}

TEST_F(KitContract, MessageBoxesAnswerTheirWatch) {
  struct Case {
    int style;
    int defButton;
    std::vector<std::string> captions;
    int key;
    int result;
    std::size_t buttons;
  };
  // The Yes/No box gets its own captions and the second button as default, so Enter picks No and
  // yields IDNO; Escape on OK/Cancel yields IDCANCEL.
  for (const Case& c : {Case{kit::MB_OK, kit::MB_DEFBUTTON1, {}, kit::VK_RETURN, kit::IDOK, 1},
                        Case{kit::MB_OKCANCEL, kit::MB_DEFBUTTON1, {}, kit::VK_RETURN, kit::IDOK, 2},
                        Case{kit::MB_OKCANCEL, kit::MB_DEFBUTTON1, {}, kit::VK_ESCAPE, kit::IDCANCEL, 2},
                        Case{kit::MB_YESNO, kit::MB_DEFBUTTON2, {"&S\xED", "&No"}, kit::VK_RETURN, kit::IDNO, 2}}) {
    // Tags each case as style times ten plus the key.
    SCOPED_TRACE(c.style * 10 + c.key);
    kit::TMessageBox box;
    box.cTitle("Aviso");
    box.cText("El c\xF3" "digo no existe.");
    box.nStyle(c.style | kit::MB_ICONWARNING);
    box.nDefButton(c.defButton);
    box.aButtons(c.captions);
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      EXPECT_EQ(d.kind(), kit::ModalDialog::Kind::MessageBox);
      EXPECT_EQ(d.form(), nullptr);
      EXPECT_EQ(d.caption(), "Aviso");
      EXPECT_EQ(d.text(), "El c\xF3" "digo no existe.");
      const std::vector<std::string> buttons = d.buttons();
      EXPECT_EQ(buttons.size(), c.buttons);
      if (!c.captions.empty()) {
        EXPECT_EQ(buttons, c.captions);
      }
      d.pressKey(c.key);
      if (d.open()) {
        ADD_FAILURE() << "the key left the box open";
        d.close();
      }
    });
    // Run returns true even when the box was cancelled; the answer is read from nResult.
    EXPECT_TRUE(box.Run());
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(box.nResult(), c.result);
  }
}

// ------------------------------------------------------------------ keys

TEST_F(KitContract, KeysGiveTheirCharactersWithAndWithoutShift) {
  kit::Form form;
  form.SetBounds(0, 0, 216, 139);
  std::string seen;
  // The form's own handler takes every key and answers 0, keeping the character of the last one.
  form.OnKeyDown = [&](kit::Form&, int key, int flags) -> std::optional<int> {
    seen = kit::VKEYTOASCII(key, flags);
    return 0;
  };
  // Nothing else on the form takes the keys.
  form.Show();
  struct Case {
    int key;
    bool shift;
    const char* character;
  };
  // Shift with '1' must give '!', the current layout's shifted character.
  for (const Case& c : {Case{'A', false, "a"}, Case{'A', true, "A"}, Case{'Z', false, "z"}, Case{'Q', true, "Q"},
                        Case{'0', false, "0"}, Case{'7', false, "7"}, Case{'1', true, "!"}}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + (c.shift ? " with shift" : ""));
    // Reset before each key so a key that never arrives leaves "?" and fails.
    seen = "?";
    kit::sendKey(form.hWnd(), c.key, c.shift);
    EXPECT_EQ(seen, c.character);
  }
  form.Close();
}

// ------------------------------------------------------------------ editors and browse

TEST_F(KitContract, MaskedAndDateEditsShowTheirValues) {
  kit::Form form;
  form.SetBounds(0, 0, 400, 200);
  form.Create();
  auto* n = new kit::MaskedEdit(&form);
  n->SetBounds(10, 10, 120, 26);
  // The expected texts show this picture grouping thousands with '.' and writing two decimals
  // after ',': 2500.75 is 2.500,75, and zero still shows 0,00.
  n->cPicture("@E 999,999.99");
  n->Create();
  auto* d = new kit::DateEdit(&form);
  d->SetBounds(10, 50, 120, 26);
  d->Create();
  form.Show();
  struct Case {
    double value;
    const char* shown;
  };
  for (const Case& c : {Case{2500.75, "2.500,75"}, Case{0, "0,00"}, Case{-12.5, "-12,50"}}) {
    n->Value(c.value);
    EXPECT_EQ(n->cText(), c.shown);
    EXPECT_DOUBLE_EQ(n->Value().asNumber(), c.value);
  }
  // The date format is global, so the old one is saved here and restored at the end.
  const std::string format = kit::dateFormat();
  kit::setDateFormat("dd/mm/yyyy");
  d->Value(kit::Date::fromYmd(2024, 2, 29));
  EXPECT_EQ(d->cText(), "29/02/2024");
  EXPECT_EQ(d->Value(), kit::Date::fromYmd(2024, 2, 29));
  d->Value(kit::Date{});
  EXPECT_TRUE(d->Value().empty());
  kit::setDateFormat(format);
  form.Close();
}

TEST_F(KitContract, ArrayBrowseCountsFiltersSortsAndKeepsItsCurrentRow) {
  kit::Form form;
  form.SetBounds(0, 0, 400, 300);
  form.Create();
  auto* b = new kit::ArrayBrowse(&form);
  b->SetBounds(10, 10, 360, 200);
  // Four rows of three columns; only two headings are given and the third column is hidden before
  // Create().
  b->SetArray({{kit::Value("Pera"), kit::Value(10), kit::Value(1)},
               {kit::Value("Uva"), kit::Value(9), kit::Value(2)},
               {kit::Value("Manzana"), kit::Value(100), kit::Value(3)},
               {kit::Value("Banana"), kit::Value(25), kit::Value(4)}});
  b->SetHeadings({"Fruta", "Precio"});
  b->lColumnVisible(3, false);
  b->Create();
  form.Show();
  // The hidden column still counts, and row numbers start at 1.
  EXPECT_EQ(b->nColumns(), 3);
  EXPECT_FALSE(b->lColumnVisible(3));
  EXPECT_EQ(b->nRowCount(), 4);
  EXPECT_EQ(b->nRecNo(), 1);
  EXPECT_EQ(b->CurrentRow()[0].asText(), "Pera");

  struct Sort {
    int column;
    bool ascending;
    std::vector<std::string> order;
  };
  // Column 2 sorts by number, 9, 10, 25, 100, not as text; sorting reorders rows without moving
  // the current row off Pera.
  for (const Sort& s : {Sort{1, true, {"Banana", "Manzana", "Pera", "Uva"}},
                        Sort{2, true, {"Uva", "Pera", "Banana", "Manzana"}},
                        Sort{2, false, {"Manzana", "Banana", "Pera", "Uva"}}}) {
    b->SortBy(s.column, s.ascending);
    std::vector<std::string> order;
    // RowAt takes a 1-based position, while [0] indexes the row's cells from 0.
    for (int i = 1; i <= b->nRowCount(); ++i) order.push_back(b->RowAt(i)[0].asText());
    EXPECT_EQ(order, s.order) << s.column << (s.ascending ? " up" : " down");
    EXPECT_EQ(b->CurrentRow()[0].asText(), "Pera") << "the current row stays current";
  }
  b->nRecNo(2);
  EXPECT_EQ(b->CurrentRow()[0].asText(), "Banana");

  b->lFilterBar(true);
  struct Filter {
    std::string text;
    int rows;
  };
  // The filter matches anywhere in column 1 regardless of case: "an" finds Manzana and Banana, and
  // an empty filter shows all four rows again.
  for (const Filter& f : {Filter{"an", 2}, Filter{"AN", 2}, Filter{"uva", 1}, Filter{"x", 0}, Filter{"", 4}}) {
    b->SetFilter(1, f.text);
    EXPECT_EQ(b->nRowCount(), f.rows) << f.text;
  }
  b->SetFilter(1, "pe");
  ASSERT_EQ(b->nRowCount(), 1);
  // With one row left the current row is Pera, and cell [2] is its hidden third column holding 1.
  EXPECT_EQ(b->CurrentRow()[2].asNumber(), 1);
  form.Close();
}

}  // namespace
