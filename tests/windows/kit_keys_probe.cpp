// A kit form that writes down every key its key-down handler gets: the
// virtual-key code and the character VKEYTOASCII gives for it, one line a
// key ("vk hex-of-character-bytes"). For kit-keys-test.sh, which types on
// the X server.
//
//   kit_keys_probe OUT_FILE CAPTION
#include <cstdio>
#include <optional>
#include <string>

#include "platform/gui/Application.h"
#include "platform/gui/Form.h"
#include "platform/gui/Keys.h"

namespace {

class ProbeForm : public kit::Form {
 public:
  ProbeForm(std::FILE* out, std::string caption) : out_(out), caption_(std::move(caption)) {}

 protected:
  void CreateForm() override {
    SetBounds(100, 100, 400, 200);
    cText(caption_);
    OnKeyDown = [this](kit::Form&, int nKey, int nFlags) -> std::optional<int> {
      const std::string ch = kit::VKEYTOASCII(nKey, nFlags);
      std::string hex;
      static const char digits[] = "0123456789abcdef";
      for (unsigned char c : ch) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
      }
      std::fprintf(out_, "%d %s\n", nKey, hex.empty() ? "-" : hex.c_str());
      std::fflush(out_);
      return 0;
    };
    Create();
  }

 private:
  std::FILE* out_;
  std::string caption_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kit_keys_probe OUT_FILE CAPTION\n");
    return 2;
  }
  kit::startApplication(argc, argv);
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  ProbeForm form(out, argv[2]);
  form.Show();
  kit::Application().Run();
  std::fclose(out);
  return 0;
}
