// What both toolkits' halves of the modal watch share (inside the kit only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kit {

class ButtonBase;
class Control;
class Form;

// Every button below a control, in the order of its children, depth first.
void collectButtons(const Control* control, std::vector<ButtonBase*>& out);

namespace detail {

// Whether any watch is installed.
bool anyModalWatch();
// A caption without its "&" access marks ("&&" stands for one "&").
std::string withoutAccessMarks(std::string_view caption);
// The texts of a form's visible labels joined by "\n".
std::string formText(const Form* form);
// Captions of a form's buttons in order.
std::vector<std::string> formButtonCaptions(const Form* form);
// The form's visible, enabled button with this caption (marks aside).
ButtonBase* formButton(const Form* form, std::string_view caption);

}  // namespace detail

}  // namespace kit
