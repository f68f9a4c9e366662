// Pictures of windows: paints a top-level window and its visible children
// into the window's backing store and writes it as a PNG, for tests and for
// people who want to see a dialog.
#include <png.h>

#include <cstdio>
#include <string>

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

bool WritePng(FILE* f, const Surface& s) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(static_cast<size_t>(s.width) * 3);
  // libpng reports a failure by jumping back here; nothing above owns
  // anything that a jump would leak but the row, freed by its destructor
  // after the return.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Pictures of dialogs are runs of flat colour: the fastest level, runs
  // only and the "left" filter pack them nearly as tight as the default
  // search does, in a fraction of its time. The settings are fixed, so the
  // same window still gives the same bytes.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, 3);  // zlib's Z_RLE
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      uint32_t p = s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
      row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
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
