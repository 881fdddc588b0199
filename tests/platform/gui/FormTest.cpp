// Forms and controls of the window kit on real (offscreen) windows.
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <fstream>

#include "tests/platform/gui/GuiTestSupport.h"
#include "platform/gui/qt/QtKit.h"
#include "tests/support/TestSupport.h"

namespace {

using guitest::KitTest;
using guitest::waitFor;

// Runs the window kit's forms and controls on offscreen windows. It covers application scaling,
// font faces, the order of creation events, anchors and alignment, label sizing, modal forms, the
// run loop, timers, image loading, bevel edges and edits. Most tests subclass kit::Form and build
// it in CreateForm: the form's own Create comes before its children are made. New, Show or
// ShowModal then runs CreateForm. Modal tests act on the open form through kit::ModalWatch
// callbacks. px rounds a design size times a scale factor to whole pixels, the way the expected
// bounds are computed.
int px(double design, double factor) { return static_cast<int>(std::lround(design * factor)); }

// The price checker's layout in miniature: a form at its design size with a
// label on the form and one inside a bevel.
class ScaledForm : public kit::Form {
 public:
  // These pointers are filled in by CreateForm, so they are null until New or Show has run.
  kit::Label* oLabel6 = nullptr;
  kit::Bevel* oGroupBox1 = nullptr;
  kit::Label* oPrecio = nullptr;

 protected:
  void CreateForm() override {
    // The outer bounds are 740 x 530, but the scaled widget size checked later comes from the 724
    // x 491 client size.
    SetBounds(302, 126, 740, 530);
    SetClientSize(724, 491);
    Create();
    oLabel6 = new kit::Label(this);
    oLabel6->SetBounds(56, 432, 144, 20);
    oLabel6->lAutoSize(false);
    oLabel6->oFont({"Arial", 12, kit::FW_BOLD});
    oLabel6->cText("Unidad de Medida:");
    oLabel6->Create();
    oGroupBox1 = new kit::Bevel(this);
    oGroupBox1->SetBounds(256, 364, 454, 118);
    oGroupBox1->Create();
    // The price label is a child of the bevel, so its bounds are relative to the bevel and scaled
    // on their own.
    oPrecio = new kit::Label(oGroupBox1);
    oPrecio->SetBounds(16, 36, 426, 70);
    oPrecio->lAutoSize(false);
    oPrecio->oFont({"Arial", 48});
    oPrecio->Create();
  }
};

TEST_F(KitTest, FormsAndFontsScaleByTheWholePercentOfTheApplicationScale) {
  struct Case {
    double nScale;
    double factor;  // whole percent / 100
  };
  // The factor is the whole percent, truncated rather than rounded: 144.9057 gives 1.44, not 1.45,
  // and 86.4865 gives 0.86. For example, px(724, 0.86) rounds 622.64 to 623.
  for (const Case c : {Case{100, 1.0}, Case{86.4865, 0.86}, Case{108.1081, 1.08},
                       Case{138.3784, 1.38}, Case{144.9057, 1.44}, Case{203.7736, 2.03}}) {
    SCOPED_TRACE(c.nScale);
    kit::Application().lAutoScale(true);
    kit::Application().nScale(c.nScale);
    EXPECT_DOUBLE_EQ(kit::Application().ScaleFactor(), c.factor);
    // Offscreen screens have 96 pixels per inch: fonts scale like sizes.
    EXPECT_DOUBLE_EQ(kit::Application().FontScaleFactor(), c.factor);

    ScaledForm form;
    form.New();
    EXPECT_EQ(kit::widgetOf(&form)->width(), px(724, c.factor));
    EXPECT_EQ(kit::widgetOf(&form)->height(), px(491, c.factor));
    EXPECT_EQ(form.oLabel6->ActualBounds(),
              (kit::Rect{px(56, c.factor), px(432, c.factor), px(144, c.factor), px(20, c.factor)}));
    EXPECT_EQ(form.oPrecio->ActualBounds(),
              (kit::Rect{px(16, c.factor), px(36, c.factor), px(426, c.factor), px(70, c.factor)}));
    EXPECT_DOUBLE_EQ(kit::widgetOf(form.oLabel6)->font().pointSizeF(), 12 * c.factor);
    EXPECT_DOUBLE_EQ(kit::widgetOf(form.oPrecio)->font().pointSizeF(), 48 * c.factor);
    EXPECT_TRUE(kit::widgetOf(form.oLabel6)->font().bold());
    // Bounds keeps the design rectangle, while ActualBounds holds the scaled one.
    EXPECT_EQ(kit::Rect({56, 432, 144, 20}), form.oLabel6->Bounds());
  }
}

TEST_F(KitTest, WithoutAutomaticScalingNothingIsScaled) {
  // The scale set while automatic scaling is off is neither applied nor kept.
  kit::Application().nScale(203.7736);  // ignored while lAutoScale is off
  ScaledForm form;
  form.New();
  EXPECT_EQ(kit::widgetOf(&form)->size(), QSize(724, 491));
  EXPECT_DOUBLE_EQ(kit::widgetOf(form.oLabel6)->font().pointSizeF(), 12);
  // Switching it on starts from the screen's pixels per inch.
  kit::Application().lAutoScale(true);
  EXPECT_DOUBLE_EQ(kit::Application().nScale(), 100);
}

TEST_F(KitTest, FontsAreDrawnWithTheMetricCompatibleFaces) {
  // Well-known Windows face names map to metric-compatible faces, so that text measured at design
  // time keeps its width.
  EXPECT_EQ(kit::fontFamilyFor("Arial"), "Liberation Sans");
  EXPECT_EQ(kit::fontFamilyFor("Times New Roman"), "Liberation Serif");
  EXPECT_EQ(kit::fontFamilyFor("Courier New"), "Liberation Mono");
  EXPECT_EQ(kit::fontFamilyFor("MS Sans Serif"), "Liberation Sans");
  EXPECT_EQ(kit::fontFamilyFor("Tahoma"), "DejaVu Sans");
  const QFont arial = kit::toQFont({"Arial", 12, kit::FW_BOLD});
  EXPECT_EQ(QFontInfo(arial).family(), "Liberation Sans");
  EXPECT_EQ(arial.weight(), QFont::Bold);
  EXPECT_EQ(QFontInfo(kit::toQFont({"Times New Roman", 36})).family(), "Liberation Serif");
  // Arial 12 pt at 96 ppi is a 16-pixel font; its line is about 18 pixels.
  EXPECT_NEAR(kit::TextHeight({"Arial", 12}), 18, 1);
}

// ------------------------------------------------------------------ events

class OrderForm : public kit::Form {
 public:
  std::vector<std::string> log;
  kit::Banner* oBanner1 = nullptr;

 protected:
  void CreateForm() override {
    log.push_back("CreateForm");
    SetBounds(0, 0, 316, 239);
    // The handlers are bound before Create because Create fires them. Binding them afterwards
    // would miss the events.
    OnBeforeCreate = kit::bind(this, &OrderForm::FormBeforeCreate);
    OnCreate = kit::bind(this, &OrderForm::FormCreate);
    OnShow = kit::bind(this, &OrderForm::FormShow);
    Create();
    oBanner1 = new kit::Banner(this);
    oBanner1->SetBounds(0, 0, 300, 50);
    // The banner's OnCreate is set before its own Create. The handler logs "early" if the banner
    // is not yet created when it runs.
    oBanner1->OnCreate = kit::bind(this, &OrderForm::Banner1Create);
    oBanner1->Create();
  }
  void FormBeforeCreate(kit::Form&) { log.push_back(lCreated() ? "before-create late" : "before-create"); }
  void FormCreate(kit::Component&) { log.push_back("create"); }
  void Banner1Create(kit::Component& sender) {
    log.push_back(sender.lCreated() ? "banner create" : "banner create early");
    auto& banner = static_cast<kit::Banner&>(sender);
    banner.nClrText(kit::clWhite);
    banner.nClrPane(kit::clBlue);
    banner.nClrPaneEnd(kit::clWhite);
  }
  // This logs "show" only when the form already counts as showing at the time OnShow runs.
  void FormShow(kit::Form&) { log.push_back(lShowing() ? "show" : "show while hidden"); }
};

TEST_F(KitTest, BeforeCreateThenCreateThenComponentsThenShow) {
  OrderForm form;
  form.Show();
  // The expected order is: CreateForm, then the form's before-create and create events inside
  // Create, then the child's create, then show.
  EXPECT_EQ(form.log, (std::vector<std::string>{"CreateForm", "before-create", "create",
                                                "banner create", "show"}));
  EXPECT_EQ(form.oBanner1->nClrPane(), kit::clBlue);
  // New() and a second Show() build nothing twice.
  form.New();
  form.Show();
  // CreateForm runs only once, even across New and a second Show.
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "CreateForm"), 1);
}

// ------------------------------------------------------------------ anchors

class AnchorForm : public kit::Form {
 public:
  kit::Label *a, *b, *c, *e;
  kit::Bevel *d, *top;
  kit::Banner* fill;
  kit::Panel* bottom;
  kit::GlassButton* button;

 protected:
  void CreateForm() override {
    // The outer size 416 x 339 gives a 400 x 300 client area; expectAnchored's dw and dh are
    // measured from that client size.
    SetBounds(0, 0, 416, 339);  // client 400 x 300
    Create();
    // Labels here are not auto-sized, so their bounds come only from anchoring.
    auto label = [this](int l, int t, int w, int h, int anchors) {
      auto* x = new kit::Label(this);
      x->SetBounds(l, t, w, h);
      x->lAutoSize(false);
      x->nAnchors(anchors);
      x->Create();
      return x;
    };
    a = label(10, 10, 50, 20, kit::akLeft | kit::akTop);
    b = label(340, 270, 50, 20, kit::akRight | kit::akBottom);
    c = label(10, 50, 380, 20, kit::akLeft | kit::akTop | kit::akRight);
    e = label(150, 240, 100, 20, kit::akTop | kit::akRight);
    d = new kit::Bevel(this);
    d->SetBounds(10, 80, 380, 150);
    d->nAnchors(kit::akAll);
    d->Create();
    top = new kit::Bevel(this);
    top->SetBounds(0, 0, 400, 30);
    // Top alignment stretches the bevel over the full width at the top. The banner inside fills it
    // through Client alignment.
    top->nAlign(kit::Align::Top);
    top->Create();
    fill = new kit::Banner(top);
    fill->SetBounds(0, 0, 400, 30);
    fill->nAlign(kit::Align::Client);
    fill->Create();
    bottom = new kit::Panel(this);
    bottom->SetBounds(0, 260, 400, 40);
    bottom->nAlign(kit::Align::Bottom);
    bottom->Create();
    button = new kit::GlassButton(bottom);
    button->SetBounds(300, 5, 90, 30);
    // The button is anchored to the right edge of its panel. Because the bottom-aligned panel
    // takes the form's full width, the button moves by the same dw.
    button->nAnchors(kit::akTop | kit::akRight);
    button->Create();
  }
};

// Right and bottom anchors move a control by the change in size, and anchoring both opposite sides
// stretches it. For example, at 600 x 450 (dw 200, dh 150), b moves to (540, 420) and d grows to
// 580 x 300.
void expectAnchored(const AnchorForm& f, int w, int h) {
  const int dw = w - 400, dh = h - 300;
  EXPECT_EQ(f.a->ActualBounds(), (kit::Rect{10, 10, 50, 20}));
  EXPECT_EQ(f.b->ActualBounds(), (kit::Rect{340 + dw, 270 + dh, 50, 20}));
  EXPECT_EQ(f.c->ActualBounds(), (kit::Rect{10, 50, 380 + dw, 20}));
  EXPECT_EQ(f.e->ActualBounds(), (kit::Rect{150 + dw, 240, 100, 20}));
  EXPECT_EQ(f.d->ActualBounds(), (kit::Rect{10, 80, 380 + dw, 150 + dh}));
  EXPECT_EQ(f.top->ActualBounds(), (kit::Rect{0, 0, w, 30}));
  EXPECT_EQ(f.fill->ActualBounds(), (kit::Rect{0, 0, w, 30}));
  EXPECT_EQ(f.bottom->ActualBounds(), (kit::Rect{0, h - 40, w, 40}));
  EXPECT_EQ(f.button->ActualBounds(), (kit::Rect{300 + dw, 5, 90, 30}));
}

TEST_F(KitTest, AnchorsAndAlignmentHoldOnResizeAndMaximise) {
  AnchorForm form;
  int resized = 0;
  form.OnResize = [&](kit::Form&) { ++resized; };
  form.Show();
  expectAnchored(form, 400, 300);

  kit::widgetOf(&form)->resize(600, 450);
  QCoreApplication::processEvents();
  expectAnchored(form, 600, 450);
  EXPECT_GE(resized, 1);

  // Shrinking gives negative offsets: dw -100 and dh -50 put b at (240, 220) and narrow c to 280.
  kit::widgetOf(&form)->resize(300, 250);  // smaller than designed
  QCoreApplication::processEvents();
  expectAnchored(form, 300, 250);

  kit::widgetOf(&form)->showMaximized();
  // Maximising is asynchronous, so the test waits until the width passes its last size.
  ASSERT_TRUE(waitFor([&] { return kit::widgetOf(&form)->width() > 600; }));
  expectAnchored(form, kit::widgetOf(&form)->width(), kit::widgetOf(&form)->height());
}

TEST_F(KitTest, ControlsMadeBeforeTheirFormAndBoundsSetAfterwardsArePlacedAgain) {
  kit::Application().lAutoScale(true);
  kit::Application().nScale(150);
  kit::Form form;
  // At a scale of 150 the client area becomes 600 x 450.
  form.SetBounds(0, 0, 416, 339);  // client 400 x 300, 600 x 450 scaled
  auto* early = new kit::Label(&form);
  early->SetBounds(340, 270, 50, 20);
  early->lAutoSize(false);
  early->nAnchors(kit::akRight | kit::akBottom);
  early->Create();
  form.Create();
  // The label was made before its form existed, yet it is still scaled once the form is created:
  // (340, 270, 50, 20) times 1.5 gives (510, 405, 75, 30).
  EXPECT_EQ(early->ActualBounds(), (kit::Rect{510, 405, 75, 30}));
  form.Show();
  kit::widgetOf(&form)->resize(700, 500);
  QCoreApplication::processEvents();
  // Resizing the client to 700 x 500 adds dw 100 and dh 50 to the right- and bottom-anchored
  // label.
  EXPECT_EQ(early->ActualBounds(), (kit::Rect{610, 455, 75, 30}));

  early->SetBounds(10, 10, 50, 20);
  // Bounds set after creation are scaled again: 10 becomes 15 and 50 becomes 75.
  EXPECT_EQ(early->ActualBounds(), (kit::Rect{15, 15, 75, 30}));
  form.SetClientSize(200, 100);
  EXPECT_EQ(kit::widgetOf(&form)->size(), QSize(300, 150));
  // The client size is scaled for the widget (200 x 100 becomes 300 x 150). Bounds stay in design
  // units and add the 16 x 39 frame, giving 216 x 139.
  EXPECT_EQ(form.Bounds(), (kit::Rect{form.Bounds().nLeft, form.Bounds().nTop, 216, 139}));
}

// ------------------------------------------------------------------ labels

TEST_F(KitTest, LabelsSizeToTheirTextKeepingTheirAlignedEdge) {
  // Each label starts 200 wide at x 100. Auto-sizing shrinks it to the width of its text and keeps
  // the edge its alignment names: the left edge at 100, or the right edge at 300.
  kit::Form form;
  form.SetBounds(0, 0, 416, 339);
  form.Create();
  auto make = [&](kit::TextAlign align) {
    auto* l = new kit::Label(&form);
    l->SetBounds(100, 10, 200, 40);
    l->oFont({"Arial", 12});
    l->nAlignment(align);
    l->Create();
    l->cText("Existencia:");
    return l;
  };
  const int textWidth = QFontMetrics(kit::toQFont({"Arial", 12})).horizontalAdvance("Existencia:");
  const int lineHeight = QFontMetrics(kit::toQFont({"Arial", 12})).height();
  const kit::Label* left = make(kit::TextAlign::Left);
  EXPECT_EQ(left->ActualBounds(), (kit::Rect{100, 10, textWidth, lineHeight}));
  const kit::Label* right = make(kit::TextAlign::Right);
  EXPECT_EQ(right->ActualBounds(), (kit::Rect{300 - textWidth, 10, textWidth, lineHeight}));
  // A line break at the very end starts no further line.
  kit::Label* ended = make(kit::TextAlign::Left);
  ended->cText("Existencia:\r\n");
  EXPECT_EQ(ended->ActualBounds(), left->ActualBounds());
  ended->cText("Existencia:\r\n\r\n");
  // Two trailing line breaks leave one empty line after the text, giving two lines in all.
  EXPECT_EQ(ended->ActualBounds().nHeight, 2 * lineHeight);

  auto* wrapped = new kit::Label(&form);
  wrapped->SetBounds(10, 60, 120, 20);
  wrapped->lMultiLine(true);
  wrapped->oFont({"Arial", 12});
  wrapped->Create();
  wrapped->cText("ACEITE DE OLIVA EXTRA VIRGEN BOTELLA DE VIDRIO");
  // A multi-line label keeps its designed width and grows downward instead. The long text needs at
  // least three lines in 120 pixels.
  EXPECT_EQ(wrapped->ActualBounds().nWidth, 120);
  EXPECT_GE(wrapped->ActualBounds().nHeight, 3 * lineHeight);

  auto* fixed = new kit::Label(&form);
  fixed->SetBounds(10, 200, 120, 20);
  fixed->lAutoSize(false);
  fixed->Create();
  fixed->cText("un texto bastante largo para la etiqueta");
  // With auto-sizing off, the bounds stay as designed however long the text is.
  EXPECT_EQ(fixed->ActualBounds(), (kit::Rect{10, 200, 120, 20}));
  EXPECT_TRUE(fixed->lTransparent());
}

// ------------------------------------------------------------------ modal forms

// The directories dialog's buttons in miniature.
class ButtonsDialog : public kit::Form {
 public:
  explicit ButtonsDialog(kit::BorderStyle border) : border_(border) {}
  std::vector<std::string> log;
  kit::GlassButton *oBtnGrabar = nullptr, *oBtnSalir = nullptr;

 protected:
  void CreateForm() override {
    SetBounds(310, 154, 717, 399);
    SetClientSize(701, 360);
    nBorderStyle(border_);
    nPosition(kit::Position::ScreenCenter);
    cText("Directorios");
    Create();
    auto* panel = new kit::Panel(this);
    panel->SetBounds(0, 295, 701, 65);
    panel->nAlign(kit::Align::Bottom);
    panel->Create();
    oBtnGrabar = new kit::GlassButton(panel);
    oBtnGrabar->SetBounds(328, 7, 170, 50);
    oBtnGrabar->cText("&Grabar");
    // The button's modal result becomes ShowModal's return value: 1 for this button and 2 for
    // Cancelar in the cases below.
    oBtnGrabar->nModalResult(kit::mrOk);
    oBtnGrabar->OnClick = kit::bind(this, &ButtonsDialog::BtnGrabarClick);
    oBtnGrabar->Create();
    oBtnSalir = new kit::GlassButton(panel);
    oBtnSalir->SetBounds(504, 7, 170, 50);
    oBtnSalir->cText("&Cancelar");
    oBtnSalir->nModalResult(kit::mrCancel);
    oBtnSalir->Create();
  }
  // This logs "while open" only if the click handler runs before the modal result closes the form.
  void BtnGrabarClick(kit::Control&) { log.push_back(lShowing() ? "grabar while open" : "grabar late"); }

 private:
  kit::BorderStyle border_;
};

TEST_F(KitTest, AButtonWithAModalResultClosesItsModalFormAfterItsClickHandler) {
  struct Case {
    const char* what;
    kit::BorderStyle border;
    std::function<void(kit::ModalDialog&)> answer;
    int result;
    bool grabarRan;
  };
  // The '&' in a caption sets the Alt key for that button, and the case names mark those key
  // presses as Alt. The close box returns 0.
  const std::vector<Case> cases{
      {"click Grabar", kit::BorderStyle::Single, [](kit::ModalDialog& d) { d.clickButton("&Grabar"); }, 1, true},
      {"Alt+G", kit::BorderStyle::Single, [](kit::ModalDialog& d) { d.pressKey('G', false, false, true); }, 1, true},
      {"Alt+C", kit::BorderStyle::Single, [](kit::ModalDialog& d) { d.pressKey('C', false, false, true); }, 2, false},
      {"close box", kit::BorderStyle::Single, [](kit::ModalDialog& d) { d.close(); }, 0, false},
      {"Escape on a dialog border", kit::BorderStyle::Dialog,
       [](kit::ModalDialog& d) { d.pressKey(kit::VK_ESCAPE); }, 0, false},
      {"Escape on a single border does nothing", kit::BorderStyle::Single,
       [](kit::ModalDialog& d) {
         // Escape closes only forms with a dialog border. Here the form stays open, and the test
         // ends it through Cancelar, which is found without its '&'.
         d.pressKey(kit::VK_ESCAPE);
         EXPECT_TRUE(d.open());
         d.clickButton("Cancelar");
       },
       2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonsDialog dialog(c.border);
    // Each check runs while the form is still open, before the answer closes it.
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      EXPECT_EQ(d.kind(), kit::ModalDialog::Kind::Form);
      EXPECT_EQ(d.caption(), "Directorios");
      EXPECT_EQ(d.buttons(), (std::vector<std::string>{"&Grabar", "&Cancelar"}));
      c.answer(d);
    });
    EXPECT_EQ(dialog.ShowModal(), c.result);
    // The watch must see exactly one modal form per ShowModal.
    EXPECT_EQ(watch.count(), 1);
    EXPECT_FALSE(dialog.lShowing());
    EXPECT_EQ(dialog.log.size(), c.grabarRan ? 1u : 0u);
    if (c.grabarRan) {
      EXPECT_EQ(dialog.log[0], "grabar while open");
    }
  }
}

TEST_F(KitTest, EnterPressesTheFocusedButtonAndArrowsMoveBetweenButtons) {
  class ThreeButtons : public kit::Form {
   protected:
    void CreateForm() override {
      SetBounds(0, 0, 406, 229);
      nBorderStyle(kit::BorderStyle::Dialog);
      Create();
      kit::GlassButton* def = nullptr;
      // The buttons return 1 to 3, and the middle one is the default.
      for (int i = 0; i < 3; ++i) {
        auto* b = new kit::GlassButton(this);
        b->SetBounds(10 + i * 130, 100, 120, 50);
        b->cText("Opci\xF3n " + std::to_string(i + 1));
        b->nModalResult(i + 1);
        if (i == 1) {
          b->lDefault(true);
          def = b;
        }
        b->Create();
      }
      // The default button gets focus on show, so a plain Enter returns 2.
      OnShow = [def](kit::Form&) { def->SetFocus(); };
    }
  };
  struct Case {
    std::vector<int> keys;
    int result;
  };
  // The arrows wrap around the buttons. From button 2, Down twice goes to 3 and then to 1, and
  // Left twice goes to 1 and then to 3.
  for (const Case& c : {Case{{kit::VK_RETURN}, 2}, Case{{kit::VK_RIGHT, kit::VK_RETURN}, 3},
                        Case{{kit::VK_DOWN, kit::VK_DOWN, kit::VK_RETURN}, 1},
                        Case{{kit::VK_LEFT, kit::VK_LEFT, kit::VK_RETURN}, 3},
                        Case{{kit::VK_UP, kit::VK_RETURN}, 1}}) {
    ThreeButtons form;
    kit::ModalWatch watch([&](kit::ModalDialog& d) {
      for (int key : c.keys) d.pressKey(key);
    });
    EXPECT_EQ(form.ShowModal(), c.result) << c.keys.size() << " keys";
  }
}

// ------------------------------------------------------------------ application

TEST_F(KitTest, RunReturnsWhenTheMainFormClosesAndAtOnceAfterTerminate) {
  kit::Form main;
  main.SetBounds(0, 0, 216, 139);
  main.Show();
  // The first form shown becomes the application's main form.
  ASSERT_EQ(kit::Application().oMainForm(), &main);

  QElapsedTimer clock;
  clock.start();
  // Run is called after Terminate, so it must return at once; a 1000 ms limit allows slack.
  kit::Application().Terminate();
  kit::Application().Run();
  EXPECT_LT(clock.elapsed(), 1000);

  kit::Timer closer(&main);
  closer.nInterval(30);
  // The timer closes the main form after 30 ms. Run must then return, and the main form is
  // cleared.
  closer.OnTimer = [&](kit::Timer&) { main.Close(); };
  closer.Create();
  closer.lEnabled(true);
  kit::Application().Run();
  EXPECT_FALSE(main.lShowing());
  EXPECT_EQ(kit::Application().oMainForm(), nullptr);
}

TEST_F(KitTest, ApplicationFolderEndsWithTheSeparator) {
  const std::string dir = kit::Application().cDirectory();
  ASSERT_FALSE(dir.empty());
#ifdef _WIN32
  EXPECT_EQ(dir.back(), '\\');
#else
  EXPECT_EQ(dir.back(), '/');
#endif
  // rfind with position 0 only matches at the start, so this checks that the file name begins with
  // the folder.
  EXPECT_EQ(kit::Application().cFileName().rfind(dir, 0), 0u);
  EXPECT_GT(kit::Screen().nWidth(), 0);
  EXPECT_GT(kit::Screen().nHeight(), 0);
}

// ------------------------------------------------------------------ timer

TEST_F(KitTest, TimerIsCreatedDisabledAndEnablingRestartsTheFullInterval) {
  kit::Form form;
  form.SetBounds(0, 0, 216, 139);
  form.Create();
  auto* timer = new kit::Timer(&form);
  timer->nInterval(300);
  std::vector<qint64> ticks;
  QElapsedTimer clock;
  clock.start();
  timer->OnTimer = [&](kit::Timer&) { ticks.push_back(clock.elapsed()); };
  // A timer made with Create does not tick until it is enabled, so 400 ms pass without a tick.
  timer->Create();
  QTest::qWait(400);
  EXPECT_TRUE(ticks.empty()) << "a new timer is disabled";

  timer->lEnabled(true);
  // Enabling the timer calls nothing at once, because ticks arrive only while events are
  // processed.
  EXPECT_TRUE(ticks.empty()) << "ticks come through the message loop";
  QTest::qWait(150);
  const qint64 restarted = clock.elapsed();
  timer->lEnabled(true);  // again: the 300 ms start anew
  ASSERT_TRUE(waitFor([&] { return !ticks.empty(); }));
  // Enabling an already enabled timer restarts the count, so the first tick comes about 300 ms
  // after the restart. A 5 ms slack is allowed.
  EXPECT_GE(ticks[0] - restarted, 295);

  ASSERT_TRUE(waitFor([&] { return ticks.size() >= 3; }));
  // Later ticks keep the interval, with a 50 ms slack for timing jitter.
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[i - 1], 250);

  timer->lEnabled(false);
  const std::size_t seen = ticks.size();
  // 700 ms covers more than two intervals, so any tick after disabling would show here.
  QTest::qWait(700);
  EXPECT_EQ(ticks.size(), seen);
}

// ------------------------------------------------------------------ image box

TEST_F(KitTest, ImageBoxLoadsWhatItCanAndStaysEmptyOtherwise) {
  testing_support::ScratchDir dir("img");
  QImage red(40, 20, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(dir.file("foto.png"))));
  { std::ofstream(dir.file("roto.jpg")) << "not a picture at all"; }

  kit::Form form;
  form.SetBounds(0, 0, 316, 339);
  form.Create();
  auto* image = new kit::ImageBox(&form);
  image->SetBounds(12, 84, 234, 270);
  image->lAutoFit(true);
  image->Create();

  struct Case {
    std::string file;
    bool loads;
  };
  // A missing file, a file that is not a picture and an empty name all leave the box empty without
  // throwing. A path with backslashes still loads, and the file name is kept as given even when
  // loading fails.
  for (const Case& c : {Case{dir.file("foto.png"), true}, Case{dir.file("NoImagen.jpg"), false},
                        Case{dir.file("foto.png"), true}, Case{dir.file("roto.jpg"), false},
                        Case{dir.str() + "\\foto.png", true}, Case{"", false}}) {
    SCOPED_TRACE(c.file);
    EXPECT_NO_THROW(image->cFileName(c.file));
    EXPECT_EQ(image->lLoaded(), c.loads);
    EXPECT_EQ(image->cFileName(), c.file);
  }

  // Fitted: the 2:1 picture fills the box's width, centred in its height.
  image->cFileName(dir.file("foto.png"));
  form.Show();
  const QImage shot = kit::widgetOf(image)->grab().toImage();
  // A 40 x 20 picture fitted into 234 x 270 becomes 234 x 117, centred from about y 76 to y 193.
  // So y 135 is red across the full width, and y 20 lies above the picture.
  EXPECT_EQ(shot.pixelColor(117, 135), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(2, 135), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(117, 20), QColor(Qt::red));
}

// The edges of each bevel style, grabbed from the screen: Windows' 3D border
// (light from the upper left when raised, from the lower right when
// lowered), the frame's inner light line, and the flat Windows 10 border.
// The last row and column stay the background, except Win10's outline.
TEST_F(KitTest, BevelStylesDrawTheirEdges) {
  // A dark form pane makes any pixel a bevel leaves unpainted easy to tell from its edges.
  const QColor light(255, 255, 255), dark(160, 160, 160), frame(171, 173, 179);
  struct Case {
    kit::BevelStyle style;
    QColor top, left, bottom, right;
    QColor insideTop;  // one pixel in from the top edge, at the middle
    bool outerEdgeDrawn;
  };
  // A default QColor is invalid, so isValid() skips the inside check for every case except Frame.
  const QColor none;  // not looked at
  const Case cases[] = {
      {kit::BevelStyle::Lowered, dark, dark, light, light, none, false},
      {kit::BevelStyle::Raised, light, light, dark, dark, none, false},
      {kit::BevelStyle::Frame, dark, dark, light, light, light, false},
      {kit::BevelStyle::Win10, frame, frame, frame, frame, none, true},
  };
  kit::Form form;
  form.SetBounds(0, 0, 420, 160);
  form.SetClientSize(404, 121);
  form.nClrPane(kit::RGB(0, 0, 128));
  form.Create();
  std::vector<kit::Bevel*> bevels;
  for (int i = 0; i < 4; ++i) {
    auto* bevel = new kit::Bevel(&form);
    bevel->SetBounds(10 + i * 96, 20, 80, 60);
    bevel->nStyle(cases[i].style);
    bevel->Create();
    bevels.push_back(bevel);
  }
  form.Show();
  const QImage shot = kit::widgetOf(&form)->grab().toImage();
  const QColor background(0, 0, 128);
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    const kit::Rect b = bevels[i]->ActualBounds();
    const int midX = b.nLeft + b.nWidth / 2, midY = b.nTop + b.nHeight / 2;
    const int right = b.nLeft + b.nWidth - 1, bottom = b.nTop + b.nHeight - 1;
    if (c.outerEdgeDrawn) {
      EXPECT_EQ(shot.pixelColor(midX, b.nTop), c.top);
      EXPECT_EQ(shot.pixelColor(b.nLeft, midY), c.left);
      EXPECT_EQ(shot.pixelColor(midX, bottom), c.bottom);
      EXPECT_EQ(shot.pixelColor(right, midY), c.right);
    } else {
      EXPECT_EQ(shot.pixelColor(midX, b.nTop), c.top);
      EXPECT_EQ(shot.pixelColor(b.nLeft, midY), c.left);
      // Edges other than the Win10 outline sit one pixel in from the bottom and right, because the
      // last row and column show the form's colour.
      EXPECT_EQ(shot.pixelColor(midX, bottom - 1), c.bottom);
      EXPECT_EQ(shot.pixelColor(right - 1, midY), c.right);
      EXPECT_EQ(shot.pixelColor(midX, bottom), background);
      EXPECT_EQ(shot.pixelColor(right, midY), background);
    }
    if (c.insideTop.isValid()) {
      EXPECT_EQ(shot.pixelColor(midX, b.nTop + 1), c.insideTop);
    }
    // Nothing is painted inside a bevel without a pane colour.
    EXPECT_EQ(shot.pixelColor(midX, midY), background);
  }
}

// ------------------------------------------------------------------ edit

TEST_F(KitTest, EditRaisesChangeWhenTypedAndNoneWhenAssignedFromCode) {
  kit::Form form;
  form.SetBounds(0, 0, 716, 239);
  form.Create();
  auto* edit = new kit::Edit(&form);
  edit->SetBounds(8, 44, 637, 28);
  edit->lButton(true);
  edit->Cargo("DIR_Datos");
  std::vector<std::string> changes;
  std::vector<std::string> clicks;
  edit->OnChange = [&](kit::Edit& e) { changes.push_back(e.Value()); };
  edit->OnBtnClick = [&](kit::Edit& e, int, int) { clicks.push_back(e.Cargo().asText()); };
  edit->Create();
  form.Show();

  edit->Value("C:\\Tienda\\Datos   ");
  // Assigning the value from code drops trailing spaces but keeps leading ones.
  EXPECT_EQ(edit->Value(), "C:\\Tienda\\Datos");
  edit->Value(guitest::cp("  Cat\xC3\xA1logo  "));
  EXPECT_EQ(edit->Value(), guitest::cp("  Cat\xC3\xA1logo"));
  // Neither assignment from code raised OnChange.
  EXPECT_TRUE(changes.empty());

  edit->Value("");
  edit->SetFocus();
  QTest::keyClicks(kit::widgetOf(edit), "C:\\x");
  // Typing raises one change for each character, each carrying the text so far.
  EXPECT_EQ(changes, (std::vector<std::string>{"C", "C:", "C:\\", "C:\\x"}));
  QTest::keyClick(kit::widgetOf(edit), Qt::Key_Backspace);
  EXPECT_EQ(changes.back(), "C:\\");

  // lButton(true) adds a tool button inside the edit. Clicking it passes the edit to OnBtnClick,
  // whose Cargo is the one set before Create.
  auto* button = kit::widgetOf(edit)->findChild<QToolButton*>();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, (std::vector<std::string>{"DIR_Datos"}));
}

}  // namespace

namespace {

TEST_F(KitTest, TheSmallerControlsOfTheLibrarysDialogs) {
  class Dialog : public kit::Form {
   public:
    kit::ComboBox* combo = nullptr;
    kit::CheckBox* check = nullptr;
    kit::ProgressBar* bar = nullptr;
    kit::Edit* upper = nullptr;
    kit::GroupBox* box = nullptr;
    kit::Label* inBox = nullptr;

   protected:
    void CreateForm() override {
      SetBounds(0, 0, 326, 229);
      nBorderStyle(kit::BorderStyle::Dialog);
      Create();
      combo = new kit::ComboBox(this);
      combo->SetBounds(10, 10, 200, 30);
      combo->Create();
      for (const char* item : {"Uno", "Dos", "Tres"}) combo->AddItem(item);
      check = new kit::CheckBox(this);
      check->SetBounds(10, 45, 200, 20);
      check->cText("Permitir b\xFAsquedas por filtro");
      check->Create();
      bar = new kit::ProgressBar(this);
      bar->SetBounds(10, 70, 200, 20);
      bar->SetRange(0, 100);
      bar->Create();
      upper = new kit::Edit(this);
      upper->SetBounds(10, 95, 200, 26);
      upper->lUpperCase(true);
      upper->Create();
      box = new kit::GroupBox(this);
      box->SetBounds(220, 10, 90, 100);
      box->nFrameSize(30);
      box->Create();
      inBox = new kit::Label(box);
      inBox->SetBounds(0, 0, 20, 20);
      inBox->lAutoSize(false);
      inBox->Create();
      auto* ok = new kit::Button(this);
      ok->SetBounds(20, 150, 80, 25);
      ok->cText("&Aceptar");
      ok->nModalResult(kit::mrOk);
      ok->lDefault(true);
      ok->Create();
    }
  };
  Dialog d;
  d.New();
  // Item indexes are 1-based, so 1 is the first item and 3 is "Tres".
  EXPECT_EQ(d.combo->nIndex(), 1) << "a list-only drop-down selects its first item";
  EXPECT_EQ(d.combo->cText(), "Uno");
  d.combo->nIndex(3);
  EXPECT_EQ(d.combo->cText(), "Tres");
  EXPECT_EQ(d.combo->aItems(), (std::vector<std::string>{"Uno", "Dos", "Tres"}));
  EXPECT_EQ(d.check->cText(), "Permitir b\xFAsquedas por filtro");
  EXPECT_FALSE(d.check->lChecked());
  d.bar->nValue(40);
  EXPECT_EQ(d.bar->nValue(), 40);
  EXPECT_EQ(d.bar->nMax(), 100);
  // Children of a framed group box sit below its title band.
  EXPECT_EQ(d.inBox->ActualBounds(), (kit::Rect{0, 30, 20, 20}));
  EXPECT_EQ(d.inBox->Bounds(), (kit::Rect{0, 0, 20, 20}));

  kit::ModalWatch watch([&](kit::ModalDialog& m) {
    d.upper->SetFocus();
    QTest::keyClicks(kit::widgetOf(d.upper), "abc");
    EXPECT_EQ(d.upper->Value(), "ABC");
    // The click lands 5 pixels in, on the box part of the check box, which toggles it on.
    QTest::mouseClick(kit::widgetOf(d.check), Qt::LeftButton, {}, QPoint(5, 10));
    // The focus is still in the upper-case edit, and Enter there presses the OK button, which is
    // the default.
    m.pressKey(kit::VK_RETURN);  // Enter in an edit presses the default button
  });
  EXPECT_EQ(d.ShowModal(), kit::mrOk);
  EXPECT_TRUE(d.check->lChecked());

  // Hidden by code, a modal form ends its run too.
  kit::ModalWatch hide([&](kit::ModalDialog&) { d.lVisible(false); });
  // A modal form hidden from code ends its run with mrNone.
  EXPECT_EQ(d.ShowModal(), kit::mrNone);
}

}  // namespace
