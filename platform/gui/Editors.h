// Value editors of the kit: a number edit through a picture mask and a date
// edit in the application's date format.
#pragma once

#include <functional>
#include <string>

#include "platform/gui/Component.h"

namespace kit {

// The parts of a number mask such as "@E 999,999.99": "@E" writes the
// decimal mark as a comma and groups thousands with points; each 9 (or #)
// is a digit; a comma between digits groups thousands.
struct NumberMask {
  bool european = false;
  bool grouped = false;
  int wholeDigits = 0;
  int decimals = 0;
  std::string picture;  // the template, without the function part

  static NumberMask parse(std::string_view mask);
  // The number as the mask shows it (asterisks when it does not fit).
  std::string format(double value) const;
  // The number a text written in the mask's style stands for; false when
  // it is none or does not fit the mask.
  bool read(std::string_view text, double& value) const;
  char decimalMark() const { return european ? ',' : '.'; }
  char groupMark() const { return european ? '.' : ','; }
};

// A right-aligned number edit through a mask. Typing accepts digits, a
// sign and the decimal mark within the mask's digits; leaving the edit (or
// Enter) shows the number through the mask again.
class MaskedEdit : public Control {
 public:
  explicit MaskedEdit(Control* parent);

  const std::string& cPicture() const { return mask_; }
  void cPicture(std::string mask);
  // The number, with the mask's decimals.
  kit::Value Value() const;
  void Value(double value);
  std::string cText() const override;

  std::function<void(MaskedEdit& oSender)> OnChange;

 private:
  std::string mask_;
  NumberMask parsed_;
};

// A date edit showing the application's date format (kit::dateFormat()).
// The empty date shows as blanks.
class DateEdit : public Control {
 public:
  explicit DateEdit(Control* parent);

  Date Value() const;
  void Value(Date date);
  std::string cText() const override;

  std::function<void(DateEdit& oSender)> OnChange;
};

// The Qt display format of an xBase date format ("dd/mm/yyyy" -> "dd/MM/yyyy").
std::string qtDateFormat(std::string_view xbaseFormat);

}  // namespace kit
