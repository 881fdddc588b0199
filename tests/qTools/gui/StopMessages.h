// The stop messages of the library's window-free routines, shown as a program
// with windows shows them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gui/Application.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Modal.h"
#include "qTools/Source/qMessage.h"
#include "qTools/Source/qMiscellaneous.h"

namespace rdd_test {

// Answers every message box shown while it lives with Enter and keeps its
// text (without the line break the box adds).
class StopMessages {
 public:
  StopMessages()
      : watch_([this](kit::ModalDialog& d) {
          std::string text = d.text();
          if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            text.resize(text.size() - 2);
          shown.push_back(text);
          d.pressKey(kit::VK_RETURN);
        }) {
    kit::Application();  // the window kit (and Qt) running
    // As a program with windows installs it at start-up.
    qtools::QSETSTOPMESSAGE([](const std::string& text, const std::string& title) {
      qtools::QMSGSTOP(text, title.empty() ? std::nullopt : std::optional<std::string>(title));
    });
  }
  ~StopMessages() { qtools::QSETSTOPMESSAGE(nullptr); }
  std::vector<std::string> shown;

 private:
  kit::ModalWatch watch_;
};

}  // namespace rdd_test
