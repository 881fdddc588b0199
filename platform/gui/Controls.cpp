#include "platform/gui/Controls.h"

#include <QCursor>
#include <QDir>
#include <QFontMetrics>
#include <QImageReader>
#include <QKeySequence>
#include <QValidator>

#include <algorithm>
#include <climits>
#include <cctype>

#include "platform/gui/Form.h"
#include "platform/gui/QtKit.h"
#include "platform/gui/Widgets_p.h"

namespace kit {

namespace detail {

void LabelWidget::paintEvent(QPaintEvent*) {
  auto* label = dynamic_cast<Label*>(control);
  if (!label) return;
  QPainter qp(this);
  QtPainter p(qp, *this);
  label->kitPaintBackground(p);
  label->kitPaintText(p);
}

void GroupBoxWidget::paintEvent(QPaintEvent*) {
  if (auto* box = dynamic_cast<GroupBox*>(control)) {
    QPainter qp(this);
    QtPainter p(qp, *this);
    box->kitPaint(p);
  }
}

void ImageWidget::paintEvent(QPaintEvent*) {
  if (auto* image = dynamic_cast<ImageBox*>(control)) {
    QPainter qp(this);
    QtPainter p(qp, *this);
    image->kitPaint(p);
  }
}

namespace {

// A small magnifying glass for the search button.
QIcon searchIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.drawEllipse(QRectF(2, 2, 8, 8));
  p.drawLine(QPointF(9, 9), QPointF(14, 14));
  return QIcon(pm);
}

class UpperValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace


EditWidget::EditWidget() {
  button = new QToolButton(this);
  button->setIcon(searchIcon());
  button->setCursor(Qt::ArrowCursor);
  button->setFocusPolicy(Qt::NoFocus);
  button->hide();
}

void GlassButtonWidget::paintEvent(QPaintEvent*) {
  if (auto* b = dynamic_cast<GlassButton*>(control)) {
    QPainter qp(this);
    QtPainter p(qp, *this);
    b->kitPaint(p, underMouse(), isDown(), hasFocus(), isEnabled());
  }
}

}  // namespace detail

using detail::qtAlign;

namespace {

// Places the search button inside the right end of the edit.
class EditResizeWatcher : public QObject {
 public:
  EditResizeWatcher(detail::EditWidget* edit) : QObject(edit), edit_(edit) {
    edit->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show) place();
    return false;
  }
  void place() {
    if (!edit_->button->isVisibleTo(edit_)) {
      edit_->setTextMargins(0, 0, 0, 0);
      return;
    }
    const int side = std::max(0, edit_->height() - 4);
    edit_->button->setGeometry(edit_->width() - side - 2, 2, side, side);
    edit_->setTextMargins(0, 0, side + 2, 0);
  }

 private:
  detail::EditWidget* edit_;
};


// A label's lines: a line break at the very end starts no further line.
QString labelText(const std::string& text) {
  QString s = toDisplayText(text);
  if (s.endsWith(QLatin1Char('\n'))) s.chop(1);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- Label

Label::Label(Control* parent) : Label(parent, toHandle(new detail::LabelWidget)) {}

Label::Label(Control* parent, WindowHandle widget) : Control(parent, parent, widget) {
  lTransparent(true);
}

void Label::nAlignment(TextAlign align) {
  align_ = align;
  if (widgetOf(this)) widgetOf(this)->update();
}

void Label::nVertAlign(VertAlign align) {
  vertAlign_ = align;
  if (widgetOf(this)) widgetOf(this)->update();
}

void Label::lAutoSize(bool on) {
  autoSize_ = on;
  if (lCreated()) adjustSize();
}

void Label::lMultiLine(bool on) {
  multiLine_ = on;
  if (lCreated()) adjustSize();
  if (widgetOf(this)) widgetOf(this)->update();
}

void Label::textApplied() {
  if (lCreated()) adjustSize();
  if (widgetOf(this)) widgetOf(this)->update();
}

void Label::fontApplied() {
  if (lCreated()) adjustSize();
}

void Label::created() { adjustSize(); }

void Label::adjustSize() {
  QWidget* w = widgetOf(this);
  if (!autoSize_ || !w) return;
  const QFontMetrics fm(w->font());
  const QString text = labelText(text_);
  int width, height;
  if (multiLine_) {
    width = w->width();
    height = fm.boundingRect(QRect(0, 0, std::max(1, width), INT_MAX / 4),
                             Qt::TextWordWrap | Qt::AlignLeft, text.isEmpty() ? QStringLiteral(" ") : text)
                 .height();
  } else {
    const QStringList lines = text.split(QLatin1Char('\n'));
    width = 0;
    for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
    if (text.isEmpty()) width = fm.horizontalAdvance(QLatin1Char(' '));
    height = fm.height() * static_cast<int>(std::max<qsizetype>(1, lines.size()));
  }
  setActualSize(width, height, align_ == TextAlign::Right, align_ == TextAlign::Center);
}

void Label::kitPaintText(Painter& p) {
  // One line break at the end shows no empty line.
  std::string_view text = text_;
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n")
    text.remove_suffix(2);
  else if (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  p.Text(p.Area(), text, nClrText(), align_, vertAlign_, multiLine_ ? tfWordWrap : 0u);
  if (auto* banner = dynamic_cast<Banner*>(this); banner && banner->lBorder())
    detail::paintBevel(p, p.Area(), BevelStyle::Lowered);
}

// ---------------------------------------------------------------- Banner

Banner::Banner(Control* parent) : Label(parent) {
  lTransparent(false);
  lAutoSize(false);
  nGradient(Gradient::Horizontal);
  nClrPane(clActiveCaption);
  nClrPaneEnd(clWhite);
  nVertAlign(VertAlign::Center);
}

void Banner::lBorder(bool on) {
  border_ = on;
  if (widgetOf(this)) widgetOf(this)->update();
}

// ---------------------------------------------------------------- Bevel, Panel

Bevel::Bevel(Control* parent) : Bevel(parent, toHandle(new detail::PaneWidget)) {}

Bevel::Bevel(Control* parent, WindowHandle widget) : Control(parent, parent, widget) {
  nClrPane(CLR_NONE);
}

void Bevel::nStyle(BevelStyle style) {
  style_ = style;
  if (widgetOf(this)) widgetOf(this)->update();
}

void Bevel::kitPaintFrame(Painter& p) { detail::paintBevel(p, p.Area(), style_); }

Panel::Panel(Control* parent) : Bevel(parent) {
  nClrPane(clBtnFace);
  nStyle(BevelStyle::Raised);
}

// ---------------------------------------------------------------- GroupBox

GroupBox::GroupBox(Control* parent) : Control(parent, parent, toHandle(new detail::GroupBoxWidget)) {
  nClrPane(CLR_NONE);
}

void GroupBox::textApplied() { widgetOf(this)->update(); }

void GroupBox::nTitleAlign(TextAlign align) {
  titleAlign_ = align;
  if (widgetOf(this)) widgetOf(this)->update();
}

void GroupBox::nFrameSize(int pixels) {
  frameSize_ = pixels;
  if (lCreated()) applyMargins();
}

void GroupBox::SetRound(int width, int height) {
  roundWidth_ = width;
  roundHeight_ = height;
  if (widgetOf(this)) widgetOf(this)->update();
}

void GroupBox::lFrameOutlined(bool on) {
  outlined_ = on;
  if (widgetOf(this)) widgetOf(this)->update();
}

void GroupBox::lFrameFilled(bool on) {
  filled_ = on;
  if (widgetOf(this)) widgetOf(this)->update();
}

void GroupBox::nClrFramePen(Color color) {
  pen_ = color;
  if (widgetOf(this)) widgetOf(this)->update();
}

void GroupBox::nClrFrameFill(Color color) {
  fill_ = color;
  if (widgetOf(this)) widgetOf(this)->update();
}

void GroupBox::fontApplied() {
  if (lCreated()) applyMargins();
}

void GroupBox::created() { applyMargins(); }

void GroupBox::applyMargins() {
  QWidget* w = widgetOf(this);
  const int band = frameSize_ > 0 ? scaled(frameSize_) : QFontMetrics(w->font()).height() + 6;
  w->setContentsMargins(0, band, 0, 0);
  relayout();
}

void GroupBox::kitPaint(Painter& p) {
  const Rect area = p.Area();
  p.Antialias();
  kitPaintBackground(p);
  const RectF r = adjusted(toRectF(area), 1, 1, -1, -1);
  const double rx = scaled(roundWidth_) / 2.0, ry = scaled(roundHeight_) / 2.0;
  p.RoundRect(r, rx, ry, outlined_, pen_, 1.5, filled_, fill_);
  const int band = area.nHeight - nClientHeight();  // the top margin
  if (outlined_) p.LineF(r.nLeft, band - 0.5, r.nLeft + r.nWidth, band - 0.5, pen_, 1.5);
  const Rect title{8, 0, std::max(0, area.nWidth - 16), band};
  p.Text(title, text_, ownTextColor() != CLR_NONE ? ownTextColor() : pen_, titleAlign_, VertAlign::Center,
         tfSingleLine);
}

// ---------------------------------------------------------------- ImageBox

ImageBox::ImageBox(Control* parent) : Control(parent, parent, toHandle(new detail::ImageWidget)) {
  nClrPane(CLR_NONE);
}

void ImageBox::cFileName(std::string fileName) {
  fileName_ = std::move(fileName);
  auto* w = static_cast<detail::ImageWidget*>(widgetOf(this));
  w->picture.native().pixmap = QPixmap();
  if (!fileName_.empty()) {
    QImageReader reader(toLocalPath(fileName_));
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (!image.isNull()) w->picture.native().pixmap = QPixmap::fromImage(image);
  }
  w->update();
}

bool ImageBox::lLoaded() const {
  return !static_cast<detail::ImageWidget*>(widgetOf(this))->picture.IsNull();
}

void ImageBox::lAutoFit(bool on) {
  autoFit_ = on;
  widgetOf(this)->update();
}

void ImageBox::lStretch(bool on) {
  stretch_ = on;
  widgetOf(this)->update();
}

void ImageBox::nBorderStyle(BevelStyle style) {
  border_ = style;
  widgetOf(this)->update();
}

void ImageBox::kitPaint(Painter& p) {
  const Picture& picture = static_cast<detail::ImageWidget*>(widgetOf(this))->picture;
  const Rect area = p.Area();
  kitPaintBackground(p);
  const Rect box = border_ == BevelStyle::None
                       ? area
                       : Rect{area.nLeft + 1, area.nTop + 1, area.nWidth - 2, area.nHeight - 2};
  if (!picture.IsNull() && box.nWidth > 0 && box.nHeight > 0) {
    const int pw = picture.nWidth(), ph = picture.nHeight();
    Rect target;
    if (stretch_) {
      target = box;
    } else if (autoFit_) {
      // The largest size of the picture's proportions that fits the box.
      int fw = box.nWidth, fh = box.nHeight;
      const long long byHeight = static_cast<long long>(box.nHeight) * pw / ph;
      if (byHeight <= box.nWidth)
        fw = static_cast<int>(byHeight);
      else
        fh = static_cast<int>(static_cast<long long>(box.nWidth) * ph / pw);
      target = {box.nLeft + (box.nWidth - fw) / 2, box.nTop + (box.nHeight - fh) / 2, fw, fh};
    } else {
      target = {box.nLeft, box.nTop, pw, ph};
    }
    p.DrawPicture(picture, target, box);
  }
  detail::paintBevel(p, area, border_);
}

// ---------------------------------------------------------------- Edit

Edit::Edit(Control* parent) : Control(parent, parent, toHandle(new detail::EditWidget)) {
  auto* w = static_cast<detail::EditWidget*>(widgetOf(this));
  new EditResizeWatcher(w);
  QObject::connect(w, &QLineEdit::textEdited, w, [this] { kitEdited(); });
  QObject::connect(w->button, &QToolButton::clicked, w, [this, w] {
    const QPoint at = w->button->mapFromGlobal(QCursor::pos());
    kitButtonClicked(at.x(), at.y());
  });
}

std::string Edit::Value() const {
  return fromQString(static_cast<QLineEdit*>(widgetOf(this))->text());
}

void Edit::Value(std::string value) {
  // setText() raises no textEdited: code changes are not the operator's.
  static_cast<QLineEdit*>(widgetOf(this))->setText(toQString(rtrimmed(value)));
}

void Edit::lButton(bool on) {
  button_ = on;
  auto* w = static_cast<detail::EditWidget*>(widgetOf(this));
  w->button->setVisible(on);
  placeButton();
}

void Edit::placeButton() {
  auto* w = static_cast<detail::EditWidget*>(widgetOf(this));
  QResizeEvent e(w->size(), w->size());
  QCoreApplication::sendEvent(w, &e);
}

bool Edit::lReadOnly() const { return static_cast<QLineEdit*>(widgetOf(this))->isReadOnly(); }
void Edit::lReadOnly(bool on) { static_cast<QLineEdit*>(widgetOf(this))->setReadOnly(on); }

bool Edit::lPassword() const {
  return static_cast<QLineEdit*>(widgetOf(this))->echoMode() == QLineEdit::Password;
}
void Edit::lPassword(bool on) {
  static_cast<QLineEdit*>(widgetOf(this))->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

int Edit::nMaxLength() const { return static_cast<QLineEdit*>(widgetOf(this))->maxLength(); }
void Edit::nMaxLength(int length) {
  static_cast<QLineEdit*>(widgetOf(this))->setMaxLength(length > 0 ? length : 32767);
}

void Edit::lUpperCase(bool on) {
  upper_ = on;
  auto* w = static_cast<QLineEdit*>(widgetOf(this));
  w->setValidator(on ? new detail::UpperValidator(w) : nullptr);
}

void Edit::nAlignment(TextAlign align) {
  align_ = align;
  static_cast<QLineEdit*>(widgetOf(this))->setAlignment(qtAlign(align, VertAlign::Center));
}

void Edit::kitEdited() {
  if (OnChange) OnChange(*this);
}

void Edit::kitButtonClicked(int x, int y) {
  if (OnBtnClick) OnBtnClick(*this, x, y);
}

// ---------------------------------------------------------------- buttons

ButtonBase::ButtonBase(Control* parent, WindowHandle widget) : Control(parent, parent, widget) {
  auto* b = static_cast<QAbstractButton*>(toQWidget(widget));
  QObject::connect(b, &QAbstractButton::clicked, b, [this] { Click(); });
}

void ButtonBase::textApplied() {
  auto* b = static_cast<QAbstractButton*>(widgetOf(this));
  b->setText(toQString(text_));
  // The form presses buttons by their access keys itself.
  b->setShortcut(QKeySequence());
}

char ButtonBase::AccessKey() const {
  for (std::size_t i = 0; i + 1 < text_.size(); ++i) {
    if (text_[i] != '&') continue;
    if (text_[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[i + 1])));
  }
  return 0;
}

void ButtonBase::Click() {
  if (OnClick) OnClick(*this);
  if (modalResult_ != mrNone) {
    Form* form = oForm();
    if (form && form->lModal()) {
      form->nModalResult(modalResult_);
      form->Close();
    }
  }
}

GlassButton::GlassButton(Control* parent) : ButtonBase(parent, toHandle(new detail::GlassButtonWidget)) {
  nClrText(clWhite);
  widgetOf(this)->setAttribute(Qt::WA_Hover);
}

void GlassButton::nClrFace(Color c) {
  face_ = c;
  widgetOf(this)->update();
}
void GlassButton::nClrGlow(Color c) {
  glow_ = c;
  widgetOf(this)->update();
}
void GlassButton::nClrOuterBorder(Color c) {
  outer_ = c;
  widgetOf(this)->update();
}
void GlassButton::nClrInnerBorder(Color c) {
  inner_ = c;
  widgetOf(this)->update();
}
void GlassButton::nClrShine(Color c) {
  shine_ = c;
  widgetOf(this)->update();
}
void GlassButton::lFlat(bool on) {
  flat_ = on;
  widgetOf(this)->update();
}

void GlassButton::kitPaint(Painter& p, bool hover, bool down, bool focus, bool enabled) {
  p.Antialias();
  const RectF outer = adjusted(toRectF(p.Area()), 0.5, 0.5, -0.5, -0.5);
  const RectF inner = adjusted(outer, 1, 1, -1, -1);
  const double radius = std::min(6.0, outer.nHeight / 5.0);
  Shade face = toShade(face_);
  if (down)
    face = mixShades(face, toShade(glow_), 0.6);
  else if (hover)
    face = mixShades(face, toShade(glow_), 0.35);
  if (!enabled) face = mixShades(face, toShade(RGB(200, 200, 200)), 0.5);

  if (flat_) {
    p.FillRoundRect(inner, radius, face);
  } else {
    p.FillRoundRectGradient(inner, radius,
                            {{0, mixShades(face, toShade(shine_), 0.45)},
                             {0.5, mixShades(face, toShade(shine_), 0.15)},
                             {0.51, face},
                             {1, mixShades(face, toShade(glow_), hover || down ? 0.5 : 0.2)}});
  }
  p.RoundFrame(outer, radius + 1, outer_, false);
  p.RoundFrame(inner, radius, inner_, false);
  if (focus) p.RoundFrame(adjusted(inner, 3, 3, -3, -3), radius, nClrText(), true);
  const RectF textRect = down ? adjusted(inner, 1, 1, 1, 1) : inner;
  p.Text(textRect, text_, enabled ? nClrText() : RGB(120, 120, 120), TextAlign::Center, VertAlign::Center,
         tfMnemonic);
}

Button::Button(Control* parent) : ButtonBase(parent, toHandle(new detail::PushButtonWidget)) {}

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(Control* parent) : Control(parent, parent, toHandle(new detail::CheckBoxWidget)) {
  auto* w = static_cast<QCheckBox*>(widgetOf(this));
  QObject::connect(w, &QCheckBox::toggled, w, [this] {
    if (OnChange) OnChange(*this);
  });
}

void CheckBox::textApplied() {
  static_cast<QCheckBox*>(widgetOf(this))->setText(toQString(text_));
}

bool CheckBox::lChecked() const { return static_cast<QCheckBox*>(widgetOf(this))->isChecked(); }
void CheckBox::lChecked(bool on) { static_cast<QCheckBox*>(widgetOf(this))->setChecked(on); }

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox(Control* parent) : Control(parent, parent, toHandle(new detail::ComboWidget)) {
  auto* w = static_cast<QComboBox*>(widgetOf(this));
  w->setEditable(false);
  QObject::connect(w, &QComboBox::activated, w, [this] {
    if (OnChange) OnChange(*this);
  });
}

void ComboBox::AddItem(std::string item) {
  auto* w = static_cast<QComboBox*>(widgetOf(this));
  w->addItem(toQString(item));
  // A list-only drop-down without a selection selects its first item.
  if (w->currentIndex() < 0) w->setCurrentIndex(0);
}

void ComboBox::SetItems(const std::vector<std::string>& items) {
  static_cast<QComboBox*>(widgetOf(this))->clear();
  for (const auto& item : items) AddItem(item);
}

std::vector<std::string> ComboBox::aItems() const {
  auto* w = static_cast<QComboBox*>(widgetOf(this));
  std::vector<std::string> items;
  for (int i = 0; i < w->count(); ++i) items.push_back(fromQString(w->itemText(i)));
  return items;
}

int ComboBox::nIndex() const { return static_cast<QComboBox*>(widgetOf(this))->currentIndex() + 1; }
void ComboBox::nIndex(int index) { static_cast<QComboBox*>(widgetOf(this))->setCurrentIndex(index - 1); }

std::string ComboBox::cText() const {
  return fromQString(static_cast<QComboBox*>(widgetOf(this))->currentText());
}

void ComboBox::cText(std::string text) {
  auto* w = static_cast<QComboBox*>(widgetOf(this));
  const int i = w->findText(toQString(text));
  if (i >= 0) w->setCurrentIndex(i);
}

// ---------------------------------------------------------------- ProgressBar

ProgressBar::ProgressBar(Control* parent) : Control(parent, parent, toHandle(new detail::ProgressWidget)) {
  static_cast<QProgressBar*>(widgetOf(this))->setTextVisible(false);
}

void ProgressBar::SetRange(int min, int max) {
  static_cast<QProgressBar*>(widgetOf(this))->setRange(min, max);
}
int ProgressBar::nMin() const { return static_cast<QProgressBar*>(widgetOf(this))->minimum(); }
int ProgressBar::nMax() const { return static_cast<QProgressBar*>(widgetOf(this))->maximum(); }
int ProgressBar::nValue() const { return static_cast<QProgressBar*>(widgetOf(this))->value(); }
void ProgressBar::nValue(int value) { static_cast<QProgressBar*>(widgetOf(this))->setValue(value); }

}  // namespace kit
