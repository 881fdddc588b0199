// The system dialogs on Win32: the message box (MessageBoxW, its buttons
// renamed and its picture set as it comes up) and the shell's folder
// browser.
#include "platform/gui/Dialogs.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/core/LogDebug.h"
#include "platform/core/Os.h"
#include "platform/gui/Application.h"
#include "platform/gui/Form.h"
#include "platform/gui/Modal.h"
#include "platform/gui/win32/Win32Kit_p.h"

#include <shlobj.h>
#include <wincodec.h>

// The kit's dialog kind, not the ANSI/wide switch of the function.
#undef MessageBox

namespace kit {

namespace {

HWND activeWindow() {
  Form* f = Application().ActiveForm();
  return f && f->lShowing() ? hwndOf(f) : nullptr;
}

// While the system dialog runs, the program's other windows take no input,
// as with a kit form's modal run. The dialog disables and enables its owner
// itself, so that the owner is active again when it goes.
class ApplicationModal {
 public:
  explicit ApplicationModal(HWND owner) : disabled_(detail::disableOtherWindows(owner)) {}
  ~ApplicationModal() { detail::enableWindows(disabled_); }
  ApplicationModal(const ApplicationModal&) = delete;
  ApplicationModal& operator=(const ApplicationModal&) = delete;

 private:
  std::vector<HWND> disabled_;
};

// COM for the shell's dialog and the picture decoder, on this thread.
class OleScope {
 public:
  OleScope() : ok_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~OleScope() {
    if (ok_) OleUninitialize();
  }
  OleScope(const OleScope&) = delete;
  OleScope& operator=(const OleScope&) = delete;

 private:
  bool ok_;
};

template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// A picture file as an icon of side x side pixels (the picture fitted in,
// its transparency kept); null when it cannot be read.
HICON loadPictureIcon(const std::wstring& path, int side) {
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapScaler* scaler = nullptr;
  IWICFormatConverter* converter = nullptr;
  HICON icon = nullptr;
  UINT w = 0, h = 0;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&w, &h)) && w > 0 && h > 0) {
    const double scale = std::min(static_cast<double>(side) / w, static_cast<double>(side) / h);
    const UINT sw = std::max(1u, static_cast<UINT>(w * scale + 0.5));
    const UINT sh = std::max(1u, static_cast<UINT>(h * scale + 0.5));
    std::vector<BYTE> pixels(static_cast<std::size_t>(sw) * sh * 4);
    if (SUCCEEDED(factory->CreateBitmapScaler(&scaler)) &&
        SUCCEEDED(scaler->Initialize(frame, sw, sh, WICBitmapInterpolationModeFant)) &&
        SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(scaler, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                        0.0, WICBitmapPaletteTypeCustom)) &&
        SUCCEEDED(converter->CopyPixels(nullptr, sw * 4, static_cast<UINT>(pixels.size()), pixels.data()))) {
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
      bi.bmiHeader.biWidth = side;
      bi.bmiHeader.biHeight = -side;  // top-down
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      void* bits = nullptr;
      HBITMAP color = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
      if (color && bits) {
        auto* out = static_cast<BYTE*>(bits);
        std::fill(out, out + static_cast<std::size_t>(side) * side * 4, BYTE{0});
        const UINT left = (static_cast<UINT>(side) - sw) / 2, top = (static_cast<UINT>(side) - sh) / 2;
        for (UINT y = 0; y < sh; ++y)
          std::copy_n(pixels.data() + static_cast<std::size_t>(y) * sw * 4, sw * 4,
                      out + (static_cast<std::size_t>(y + top) * side + left) * 4);
        const std::vector<BYTE> noMask(static_cast<std::size_t>((side + 15) / 16 * 2) * side, 0);
        HBITMAP mask = CreateBitmap(side, side, 1, 1, noMask.data());
        ICONINFO ii{TRUE, 0, 0, mask, color};
        icon = CreateIconIndirect(&ii);
        DeleteObject(mask);
      }
      if (color) DeleteObject(color);
    }
  }
  release(converter);
  release(scaler);
  release(frame);
  release(decoder);
  release(factory);
  return icon;
}

// What the hook does to the message box as it comes up.
struct BoxSetup {
  std::vector<std::pair<int, std::wstring>> captions;  // button id, caption
  HICON picture = nullptr;
  bool done = false;
  HHOOK hook = nullptr;
};
BoxSetup* currentBox = nullptr;

// The message box's icon is its static of id 0x14.
constexpr int kMessageIconId = 0x14;

LRESULT CALLBACK boxHook(int code, WPARAM wp, LPARAM lp) {
  BoxSetup* box = currentBox;
  if (code == HCBT_ACTIVATE && box && !box->done) {
    HWND dialog = reinterpret_cast<HWND>(wp);
    if (detail::hasClass(dialog, L"#32770")) {
      box->done = true;
      for (const auto& [id, caption] : box->captions)
        if (HWND b = GetDlgItem(dialog, id)) SetWindowTextW(b, caption.c_str());
      if (box->picture)
        if (HWND icon = GetDlgItem(dialog, kMessageIconId))
          SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(box->picture), 0);
    }
  }
  return CallNextHookEx(box ? box->hook : nullptr, code, wp, lp);
}

struct ButtonDef {
  int id;
  KitText text;
};

std::vector<ButtonDef> buttonSet(int style) {
  switch (style & 0x0F) {
    case 1: return {{IDOK, KitText::Ok}, {IDCANCEL, KitText::Cancel}};
    case 2: return {{IDABORT, KitText::Abort}, {IDRETRY, KitText::Retry}, {IDIGNORE, KitText::Ignore}};
    case 3: return {{IDYES, KitText::Yes}, {IDNO, KitText::No}, {IDCANCEL, KitText::Cancel}};
    case 4: return {{IDYES, KitText::Yes}, {IDNO, KitText::No}};
    case 5: return {{IDRETRY, KitText::Retry}, {IDCANCEL, KitText::Cancel}};
    case 6: return {{IDCANCEL, KitText::Cancel}, {IDTRYAGAIN, KitText::TryAgain}, {IDCONTINUE, KitText::Continue}};
    default: return {{IDOK, KitText::Ok}};
  }
}

struct BrowseSetup {
  std::wstring caption;
  std::wstring root;
};

int CALLBACK browseCallback(HWND dialog, UINT msg, LPARAM, LPARAM data) {
  if (msg != BFFM_INITIALIZED) return 0;
  const auto* setup = reinterpret_cast<const BrowseSetup*>(data);
  if (!setup->caption.empty()) SetWindowTextW(dialog, setup->caption.c_str());
  if (!setup->root.empty()) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(setup->root.c_str()));
  return 0;
}

bool isFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TBrowseForFolderDlg::TBrowseForFolderDlg(Component* owner) : Component(owner) {}

bool TBrowseForFolderDlg::Run() {
  OleScope ole;
  BrowseSetup setup{toWide(text_), toWide(root_)};
  if (!isFolder(setup.root)) setup.root.clear();
  const std::wstring prompt = toWide(title_);
  BROWSEINFOW bi{};
  bi.hwndOwner = activeWindow();
  bi.lpszTitle = prompt.empty() ? nullptr : prompt.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = browseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(&setup);
  PIDLIST_ABSOLUTE chosen = nullptr;
  {
    ApplicationModal modal(bi.hwndOwner);
    ModalWatch::reportWhenRunning(ModalDialog::Kind::FolderBrowser, nullptr, nullptr);
    chosen = SHBrowseForFolderW(&bi);
  }
  if (!chosen) return false;
  wchar_t path[MAX_PATH] = {};
  const bool got = SHGetPathFromIDListW(chosen, path) != FALSE;
  CoTaskMemFree(chosen);
  if (!got || !path[0]) return false;
  std::wstring folder(path);
  // No trailing separator, except for a root ("C:\").
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/') &&
         !(folder.size() == 3 && folder[1] == L':'))
    folder.pop_back();
  const std::filesystem::path folderPath(folder);
  const std::optional<std::string> name = os::fromFsPath(folderPath);
  if (!name) {
    // A folder the program could not name again: told, and not taken.
    LOGDEBUG("The chosen folder's name cannot be written in Windows-1252:", os::describeFsPath(folderPath));
    return false;
  }
  root_ = *name;
  return true;
}

TMessageBox::TMessageBox(Component* owner) : Component(owner) {}

bool TMessageBox::Run() {
  UINT flags = static_cast<UINT>(style_ & 0x0F) | static_cast<UINT>(defButton_ & 0x300);
  BoxSetup setup;
  // The kit's own captions (in the user's language, as elsewhere in the
  // kit), or those given.
  const std::vector<ButtonDef> defs = buttonSet(style_);
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const std::string caption =
        i < buttons_.size() && i < 4 && !buttons_[i].empty() ? buttons_[i] : kitText(defs[i].text);
    setup.captions.emplace_back(defs[i].id, toWide(caption));
  }
  OleScope ole;
  if (icon_.isNumber()) {
    flags |= static_cast<UINT>(static_cast<int>(icon_.asNumber()) & 0xF0);
  } else if (icon_.isText() && !icon_.asText().empty()) {
    setup.picture = loadPictureIcon(toWide(icon_.asText()), GetSystemMetrics(SM_CXICON));
    // The box leaves room for an icon only when it has one of its own.
    if (setup.picture) flags |= MB_ICONINFORMATION;
  }

  BoxSetup* previous = currentBox;
  currentBox = &setup;
  setup.hook = SetWindowsHookExW(WH_CBT, boxHook, nullptr, GetCurrentThreadId());
  const std::wstring title = toWide(title_), text = toDisplayWide(text_);
  int result = 0;
  {
    HWND owner = activeWindow();
    ApplicationModal modal(owner);
    ModalWatch::reportWhenRunning(ModalDialog::Kind::MessageBox, nullptr, nullptr);
    result = MessageBoxW(owner, text.c_str(), title.c_str(), flags);
  }
  if (setup.hook) UnhookWindowsHookEx(setup.hook);
  currentBox = previous;
  if (setup.picture) DestroyIcon(setup.picture);
  result_ = result > 0 ? result : IDCANCEL;
  return true;
}

}  // namespace kit
