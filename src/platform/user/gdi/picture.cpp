// Pictures of windows: paints a top-level window and its visible children
// into the window's backing store and writes it as a PNG, for tests and for
// people who want to see a dialog.
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "internal/gdi_internal.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"
#include "win/kernel.h"

namespace winsys {

namespace {

// The whole window is invalidated and painted, then its children from the
// bottom of the z-order up, so the top ones end on top.
void PaintTree(HWND hwnd, bool root) {
  Window* w = Get(hwnd);
  if (!w || (!root && !(w->style & WS_VISIBLE))) return;
  InvalidateRect(hwnd, nullptr, TRUE);
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  if (!(w = Get(hwnd))) return;
  std::vector<HWND> kids = w->children;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) PaintTree(*it, false);
}

// The colours of a picture of at most 256 (a dialog's usually has): in
// the order the rows first show them, with a look-up from colour to index.
// Such a picture is written as a palette picture: a byte a pixel instead
// of three for the compressor to read, the same pixels when read back.
class Palette {
 public:
  // A value no 0xRRGGBB colour has.
  static constexpr uint32_t kNone = 0xFF000000;
  Palette() { slots_.fill(kNone); }
  // Takes a colour (0xRRGGBB) and gives its index; false when it would be
  // the 257th.
  bool Add(uint32_t rgb, png_byte* index) {
    const size_t at = SlotOf(rgb);
    if (slots_[at] == kNone) {
      if (colours_.size() == 256) return false;
      slots_[at] = rgb;
      index_[at] = static_cast<png_byte>(colours_.size());
      colours_.push_back(png_color{static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                                   static_cast<png_byte>(rgb)});
    }
    *index = index_[at];
    return true;
  }
  const std::vector<png_color>& Colours() const { return colours_; }

 private:
  // Four slots a colour at most, so probes stay short; a free slot holds
  // kNone.
  static constexpr size_t kSlots = 1024;
  // The colour's slot, or the free slot where it would go.
  size_t SlotOf(uint32_t rgb) const {
    size_t at = (rgb * 2654435761u) >> 22;  // the top 10 bits of a multiplicative hash
    while (slots_[at] != kNone && slots_[at] != rgb) at = (at + 1) & (kSlots - 1);
    return at;
  }
  std::array<uint32_t, kSlots> slots_;
  std::array<png_byte, kSlots> index_{};
  std::vector<png_color> colours_;
};

// The colours of a store and each pixel's index into them, in one pass;
// false when it has more than 256. A pixel like the one above it or the
// one before it (most are: rows of flat colour, and a row of text is the
// row above but for its letters) is not looked up again.
// `indices` holds a byte a pixel; each is written here, so it need not be
// cleared first.
bool IndexPixels(const Surface& s, Palette* palette, png_byte* indices) {
  const size_t width = static_cast<size_t>(s.width);
  for (size_t first = 0; first < s.pixels.size(); first += width) {
    const uint32_t* const px = s.pixels.data() + first;
    png_byte* const out = indices + first;
    // The row above and its indices; none for the first row.
    const uint32_t* const up = first > 0 ? px - width : nullptr;
    const png_byte* const outUp = first > 0 ? out - width : nullptr;
    // A row that is the row above (most rows of a dialog are) is one
    // compare and one copy.
    if (up && std::memcmp(px, up, width * sizeof *px) == 0) {
      std::memcpy(out, outUp, width);
      continue;
    }
    for (size_t i = 0; i < width;) {
      // Where the pixels are those above, so are their indices: taken
      // from above, sixteen pixels a step, then four.
      if (up && px[i] == up[i]) {
        size_t end = i + 1;
        while (end + 16 <= width && std::memcmp(px + end, up + end, 16 * sizeof *px) == 0) end += 16;
        while (end + 4 <= width && std::memcmp(px + end, up + end, 4 * sizeof *px) == 0) end += 4;
        while (end < width && px[end] == up[end]) ++end;
        std::memcpy(out + i, outUp + i, end - i);
        i = end;
        continue;
      }
      const uint32_t rgb = px[i] & 0xFFFFFF;
      png_byte index = 0;
      if (!palette->Add(rgb, &index)) return false;
      // The run of this colour, two pixels a step (the top byte of a
      // pixel is not its colour), goes in at once.
      const uint64_t kPairMask = 0x00FFFFFF00FFFFFFull;
      const uint64_t pair = (uint64_t{rgb} << 32) | rgb;
      size_t end = i + 1;
      for (uint64_t two; end + 2 <= width; end += 2) {
        std::memcpy(&two, px + end, sizeof two);
        if ((two & kPairMask) != pair) break;
      }
      while (end < width && (px[end] & 0xFFFFFF) == rgb) ++end;
      std::memset(out + i, index, end - i);
      i = end;
    }
  }
  return true;
}

// Writes the store as a PNG: a palette picture with the colours of
// `palette` and the pixels' `indices` into them, or a true-colour one
// without it.
bool WritePngAs(FILE* f, const Surface& s, const Palette* palette, const png_byte* indices) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A true-colour row as the PNG has it: red, green and blue bytes.
  std::vector<png_byte> row(palette ? 0 : static_cast<size_t>(s.width) * 3);
  // libpng reports a failure by jumping back here; nothing above owns
  // anything that a jump would leak but the row, freed by its destructor
  // after the return.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
               palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette->Colours().data(), static_cast<int>(palette->Colours().size()));
  // Pictures of dialogs are runs of flat colour: the fastest level and runs
  // only pack them nearly as tight as the default search does, in a
  // fraction of its time; palette rows go unfiltered (a run of one index is
  // already a run), true-colour rows with the "left" filter, which turns a
  // run of one colour into a run of zeros. The settings are fixed, so the
  // same window still gives the same bytes.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, 3);  // zlib's Z_RLE
  // Runs look back one byte only, so zlib's table of strings seen is never
  // read; it is still moved along with the window every 32 KB, at a cost
  // per byte its size sets. A quarter of the default table cuts that by
  // over a third; the smaller blocks of symbols that come with it cost less
  // than it saves, and pack as tight.
  png_set_compression_mem_level(png, 6);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, palette ? PNG_FILTER_NONE : PNG_FILTER_SUB);
  // Every index comes from the palette itself, so libpng's check of each
  // written pixel against the palette's size is work that finds nothing.
  if (palette) png_set_check_for_invalid_index(png, 0);
  png_write_info(png, info);
  for (int y = 0; y < s.height; ++y) {
    const size_t first = static_cast<size_t>(y) * static_cast<size_t>(s.width);
    if (palette) {
      png_write_row(png, indices + first);
      continue;
    }
    // Copied here rather than turned round by libpng's own byte-order and
    // filler steps, which cost more.
    const uint32_t* pixels = s.pixels.data() + first;
    for (int x = 0; x < s.width; ++x) {
      row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(pixels[x] >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(pixels[x] >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(pixels[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePng(FILE* f, const Surface& s) {
  Palette palette;
  const std::unique_ptr<png_byte[]> indices(new png_byte[s.pixels.size()]);
  const bool fits = IndexPixels(s, &palette, indices.get());
  return WritePngAs(f, s, fits ? &palette : nullptr, indices.get());
}

}  // namespace

}  // namespace winsys

using namespace winsys;

WINUSERAPI BOOL PlatUserPaintPicture(HWND hwnd, const DWORD** pixels, int* width, int* height) {
  Window* w = Need(hwnd);
  if (!w) return FALSE;
  if (w->style & WS_CHILD) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A window too large for a store is refused before it is painted.
  if (!StoreSizeOk(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  PaintTree(hwnd, true);
  // A window with no area yet still has a (blank) store after a paint.
  if (!Get(hwnd) || !w->backing) {
    HDC dc = GetDC(hwnd);
    ReleaseDC(hwnd, dc);
  }
  if (!Get(hwnd) || !w->backing) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (pixels) *pixels = w->backing->pixels.data();
  if (width) *width = w->backing->width;
  if (height) *height = w->backing->height;
  return TRUE;
}

WINUSERAPI BOOL PlatUserWritePicture(HWND hwnd, const char* path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int cx = 0, cy = 0;
  if (!PlatUserPaintPicture(hwnd, nullptr, &cx, &cy)) return FALSE;
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a PNG has at least one pixel
    return FALSE;
  }
  // Written beside the target and renamed over it, so a failure leaves the
  // old picture whole.
  std::string tmp = std::string(path) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  bool ok = WritePng(f, *Get(hwnd)->backing);
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path) != 0) {
    std::remove(tmp.c_str());
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}
