/*
 * Prints a form's picture and types key codes into the focused edit, taken from a text, a number
 * or an array of these.
 */
#include "qTools/Source/qMiscGui.h"

#include <vector>

#include "platform/gui/PrintAndTyping.h"
#include "platform/core/Error.h"

namespace qtools {

void HARDCOPY(kit::Form* oForm) {
  KIT_ROUTINE("HARDCOPY");
  kit::printFormPicture(oForm);
}

namespace {

// Text adds each byte as 0–255 and a number adds its truncated value; arrays are read one level
// deep, and nested arrays are skipped.
void collectCodes(const kit::Value& v, std::vector<int>& codes, bool nested) {
  if (v.isText()) {
    for (char c : v.asText()) codes.push_back(static_cast<unsigned char>(c));
  } else if (v.isNumber()) {
    codes.push_back(static_cast<int>(v.asNumber()));
  } else if (v.isArray() && !nested) {
    for (const kit::Value& item : v.asArray().items()) collectCodes(item, codes, true);
  }
}

}  // namespace

void __KEYBOARD(const kit::Value& xValue) {
  std::vector<int> codes;
  collectCodes(xValue, codes, false);
  kit::typeIntoFocusedEdit(codes);
}

}  // namespace qtools
