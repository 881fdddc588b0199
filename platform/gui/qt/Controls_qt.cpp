// The controls that stand on Qt's own widgets, and the paint events of
// those the kit draws itself.
#include "platform/gui/Controls.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeySequence>
#include <QValidator>

#include <algorithm>
#include <cctype>

#include "platform/gui/Form.h"
#include "platform/gui/qt/QtKit.h"
#include "platform/gui/qt/Widgets_qt_p.h"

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


}  // namespace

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
