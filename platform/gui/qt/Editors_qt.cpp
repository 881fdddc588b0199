/*
 * Qt widgets behind the kit's number and date editors. MaskedEdit keeps a mask string and its
 * parsed NumberMask, and a validator reads every edit through that parsed mask. User edits raise
 * OnChange, and finishing an edit rewrites the text through Value(double), so it shows in the
 * mask's format. DateEdit wraps a QDateEdit whose minimum date stands for an empty Date and shows
 * as a blank. It takes its display format from dateFormat().
 */
#include "platform/gui/Editors.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QValidator>

#include "platform/gui/qt/QtKit.h"
#include "platform/gui/qt/Widgets_qt_p.h"

namespace kit {

namespace {

// Keeps a pointer to parsed_ rather than a copy, so a later cPicture that re-parses in place
// changes what is accepted. Invalid makes Qt refuse any edit whose text the mask cannot read.
class MaskValidator : public QValidator {
 public:
  MaskValidator(const NumberMask* mask, QObject* parent) : QValidator(parent), mask_(mask) {}
  State validate(QString& input, int&) const override {
    double v;
    return mask_->read(fromQString(input), v) ? Acceptable : Invalid;
  }

 private:
  const NumberMask* mask_;
};

class NumberEditWidget : public detail::KitWidget<QLineEdit> {
 public:
  NumberEditWidget() { setAlignment(Qt::AlignRight | Qt::AlignVCenter); }

 protected:
  void focusInEvent(QFocusEvent* e) override {
    // The base handler runs first, and the select-all is queued so it runs only after the focus
    // change has been handled.
    QLineEdit::focusInEvent(e);
    // Typing replaces the number shown.
    QMetaObject::invokeMethod(this, &QLineEdit::selectAll, Qt::QueuedConnection);
  }
};

}  // namespace

// ---------------------------------------------------------------- MaskedEdit

MaskedEdit::MaskedEdit(Control* parent) : Control(parent, parent, toHandle(new NumberEditWidget)) {
  auto* w = static_cast<QLineEdit*>(widgetOf(this));
  // Called before the validator exists. mask_ is still empty here, so cPicture reads no old value.
  cPicture("@E 999,999.99");
  w->setValidator(new MaskValidator(&parsed_, w));
  QObject::connect(w, &QLineEdit::textEdited, w, [this] {
    if (OnChange) OnChange(*this);
  });
  QObject::connect(w, &QLineEdit::editingFinished, w, [this] {
    // Rewrites the text in the mask's format. Text the mask cannot read becomes 0.
    Value(Value().asNumber());
  });
  Value(0.0);
}

void MaskedEdit::cPicture(std::string mask) {
  double current = 0;
  auto* w = static_cast<QLineEdit*>(widgetOf(this));
  // The old number is carried over only when an earlier mask exists and reads the current text.
  const bool had = !mask_.empty() && parsed_.read(fromQString(w->text()), current);
  mask_ = std::move(mask);
  parsed_ = NumberMask::parse(mask_);
  // Otherwise the text stays as it was, even if the new mask cannot read it.
  if (had) Value(current);
}

kit::Value MaskedEdit::Value() const {
  double v = 0;
  // Unreadable text, such as the asterisks of an overflow, gives 0 with the mask's decimals.
  if (!parsed_.read(fromQString(static_cast<QLineEdit*>(widgetOf(this))->text()), v)) v = 0;
  return kit::Value::number(v, parsed_.decimals);
}

void MaskedEdit::Value(double value) {
  auto* w = static_cast<QLineEdit*>(widgetOf(this));
  const std::string shown = parsed_.format(value);
  // A number too wide for the mask shows as asterisks, which are no number:
  // the edit keeps it as text for the eye, the value reads 0.
  const QSignalBlocker block(w);
  w->setText(toQString(shown));
}

std::string MaskedEdit::cText() const {
  return fromQString(static_cast<QLineEdit*>(widgetOf(this))->text());
}

// ---------------------------------------------------------------- DateEdit

namespace {

class DateEditWidget : public detail::KitWidget<QDateEdit> {
 public:
  DateEditWidget() {
    setCalendarPopup(false);
    // The minimum date is the empty marker: QDateEdit shows the special value text, a blank, while
    // its date equals the minimum.
    setMinimumDate(QDate(100, 1, 1));
    setSpecialValueText(QStringLiteral(" "));
  }
};

QDate toQDate(Date d) {
  if (d.empty()) return {};
  int y, m, day;
  d.ymd(y, m, day);
  return QDate(y, m, day);
}

}  // namespace

DateEdit::DateEdit(Control* parent) : Control(parent, parent, toHandle(new DateEditWidget)) {
  auto* w = static_cast<QDateEdit*>(widgetOf(this));
  w->setDisplayFormat(toQString(qtDateFormat(dateFormat())));
  QObject::connect(w, &QDateEdit::dateChanged, w, [this] {
    if (OnChange) OnChange(*this);
  });
}

Date DateEdit::Value() const {
  auto* w = static_cast<QDateEdit*>(widgetOf(this));
  const QDate d = w->date();
  // An invalid date or the minimum date reads as an empty Date.
  if (!d.isValid() || d == w->minimumDate()) return Date{};
  return Date::fromYmd(d.year(), d.month(), d.day());
}

void DateEdit::Value(Date date) {
  auto* w = static_cast<QDateEdit*>(widgetOf(this));
  // The format is reapplied on each set, so a changed dateFormat() takes effect here.
  w->setDisplayFormat(toQString(qtDateFormat(dateFormat())));
  const QSignalBlocker block(w);
  const QDate q = toQDate(date);
  // An empty or invalid date falls to the minimum, which shows blank.
  w->setDate(q.isValid() ? q : w->minimumDate());
}

std::string DateEdit::cText() const {
  return fromQString(static_cast<QDateEdit*>(widgetOf(this))->text());
}

}  // namespace kit
