// Pictures on Windows: decoded by GDI+ (JPEG, PNG, BMP, GIF) and kept as the
// kit's own premultiplied pixels.
#include "platform/gui/win32/Win32_p.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>

#include "platform/core/Os.h"
#include "platform/gui/win32/GdiPainter.h"

namespace kit {

Picture::Picture() : native_(std::make_unique<Native>()) {}
Picture::~Picture() = default;
bool Picture::IsNull() const { return native_->pixels.empty(); }
int Picture::nWidth() const { return native_->width; }
int Picture::nHeight() const { return native_->height; }

namespace detail {

namespace gp = Gdiplus;

namespace {

// A TIFF header's orientation tag (0x0112) in its first directory; 1 when
// it has none. The numbers are in the header's own byte order.
unsigned tiffOrientation(const unsigned char* tiff, std::size_t size) {
  if (size < 8) return 1;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  auto u16 = [&](std::size_t at) -> unsigned {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  auto u32 = [&](std::size_t at) -> std::size_t {
    return little ? u16(at) | static_cast<std::size_t>(u16(at + 2)) << 16
                  : static_cast<std::size_t>(u16(at)) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  const std::size_t directory = u32(4);
  if (directory > size - 2) return 1;
  const unsigned count = u16(directory);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t entry = directory + 2 + 12 * static_cast<std::size_t>(i);
    if (entry + 12 > size) return 1;
    if (u16(entry) != 0x0112) continue;
    const unsigned value = u16(entry + 8);  // one SHORT, at the start of the value field
    return u16(entry + 2) == 3 && value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

// Which way is up in a camera's JPEG (its EXIF orientation, 1 to 8); 1 for
// anything else. Read here rather than asked of GDI+, which gives it only
// where the system's decoder reads the photo's metadata (Wine's does not).
unsigned exifOrientation(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 1;
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return 1;
    const unsigned marker = bytes[at + 1];
    if (marker == 0xFF) {  // padding before a marker
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;  // the image data: no headers follow
    const std::size_t length = static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    if (length < 2 || at + 2 + length > bytes.size()) return 1;
    if (marker == 0xE1 && length >= 8 && std::memcmp(&bytes[at + 4], "Exif\0\0", 6) == 0)
      return tiffOrientation(&bytes[at + 10], length - 8);
    at += 2 + length;
  }
  return 1;
}

// Turns the picture upright as Qt's reader does with a photo's orientation.
void turnUpright(gp::Bitmap& bitmap, unsigned orientation) {
  gp::RotateFlipType turn;
  switch (orientation) {
    case 2: turn = gp::RotateNoneFlipX; break;
    case 3: turn = gp::Rotate180FlipNone; break;
    case 4: turn = gp::RotateNoneFlipY; break;
    case 5: turn = gp::Rotate90FlipX; break;
    case 6: turn = gp::Rotate90FlipNone; break;
    case 7: turn = gp::Rotate270FlipX; break;
    case 8: turn = gp::Rotate270FlipNone; break;
    default: return;
  }
  bitmap.RotateFlip(turn);
}

std::optional<std::vector<unsigned char>> readFile(const std::string& cp1252Path) {
  std::ifstream in(os::fsPath(cp1252Path), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || bytes.empty()) return std::nullopt;
  return bytes;
}

// The bytes as a stream for GDI+, which owns a copy: the file itself is
// not held open while the picture is decoded.
IStream* streamOf(const std::vector<unsigned char>& bytes) {
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return nullptr;
  if (void* to = ::GlobalLock(memory)) {
    std::memcpy(to, bytes.data(), bytes.size());
    ::GlobalUnlock(memory);
  }
  IStream* stream = nullptr;
  if (::CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
    ::GlobalFree(memory);
    return nullptr;
  }
  return stream;
}

bool readPixels(gp::Bitmap& bitmap, Picture::Native& out) {
  const UINT width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF) return false;
  gp::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  gp::BitmapData data{};
  if (bitmap.LockBits(&all, gp::ImageLockModeRead, PixelFormat32bppPARGB, &data) != gp::Ok) return false;
  bool ok = true;
  try {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    const auto* row = static_cast<const unsigned char*>(data.Scan0);
    for (UINT y = 0; y < height; ++y, row += data.Stride)
      std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width, row, width * sizeof(std::uint32_t));
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels = std::move(pixels);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  bitmap.UnlockBits(&data);
  return ok;
}

}  // namespace

bool loadPicture(const std::string& cp1252Path, Picture& out) {
  Picture::Native& native = out.native();
  native = Picture::Native{};
  if (cp1252Path.empty() || !ensureGdiplus()) return false;
  std::optional<std::vector<unsigned char>> bytes;
  try {
    bytes = readFile(cp1252Path);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!bytes) return false;
  IStream* stream = streamOf(*bytes);
  if (!stream) return false;
  Picture::Native loaded;
  bool ok = false;
  {
    gp::Bitmap bitmap(stream, FALSE);
    if (bitmap.GetLastStatus() == gp::Ok) {
      turnUpright(bitmap, exifOrientation(*bytes));
      ok = readPixels(bitmap, loaded);
    }
  }
  stream->Release();
  if (!ok) return false;
  native = std::move(loaded);
  return true;
}

}  // namespace detail

}  // namespace kit
