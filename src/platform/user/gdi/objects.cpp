// Drawing objects and raster operations: device contexts, bitmaps, brushes,
// pens and the font handle, in one handle table; fills, rectangles, lines
// and blits on 32-bit surfaces; fixed system colours and metrics.
//
// A window's DC draws into the backing store of its top-level window, at
// the window's offset and clipped to it and its ancestors, so a picture of
// a dialog is its own surface once everything has painted. A memory DC
// draws into the bitmap selected in it (at first a 1x1 stock bitmap).
#include <algorithm>
#include <memory>
#include <utility>

#include "internal/gdi_internal.h"
#include "internal/user_internal.h"
#include "win/kernel.h"

namespace winsys {

namespace {

enum class Kind { Dc, Bitmap, Brush, Pen, Font, Palette };

struct Object {
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  int selected = 0;  // DCs it is selected in; such an object cannot be deleted
  COLORREF colour = 0;
  bool null = false;  // null brush, null pen
  int width = 1;      // pen
  std::shared_ptr<Surface> surface;  // bitmap
  std::vector<uint32_t> entries;     // palette, 0x00RRGGBB
  bool made = false;                 // font: made from a logical font
  LOGFONTW logfont{};                // font
};

struct Dc : Object {
  std::shared_ptr<Surface> target;
  HWND hwnd = nullptr;  // a window's DC
  POINT origin{};       // surface position of logical (0, 0)
  RECT clip{};          // in surface coordinates
  HGDIOBJ bitmap = nullptr, brush = nullptr, pen = nullptr, font = nullptr, palette = nullptr;
  COLORREF text = RGB(0, 0, 0);
  COLORREF back = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  POINT pos{};
  DcPath path;
};

// Handles start well above small integers, so that a number passed where a
// handle belongs (a WM_CTLCOLOR answer of 1) is never taken for an object.
constexpr uintptr_t kHandleBase = 0x10000;
constexpr int kStockCount = DEFAULT_GUI_FONT + 1;

struct Table {
  std::vector<std::unique_ptr<Object>> objects;
  std::vector<size_t> free;
  HGDIOBJ stock[kStockCount] = {};
  HGDIOBJ stockBitmap = nullptr;
  HGDIOBJ stockPalette = nullptr;  // every DC's palette until another is selected
  bool paletteDisplay = false;     // the display shows only its palette's colours
  HBRUSH sysBrush[32] = {};
  std::shared_ptr<Surface> screen;
};

Table& T() {
  static Table t;
  return t;
}

HGDIOBJ Add(std::unique_ptr<Object> o) {
  Table& t = T();
  size_t i;
  if (!t.free.empty()) {
    i = t.free.back();
    t.free.pop_back();
    t.objects[i] = std::move(o);
  } else {
    i = t.objects.size();
    t.objects.push_back(std::move(o));
  }
  return reinterpret_cast<HGDIOBJ>(kHandleBase + i);
}

Object* Find(const void* h) {
  auto v = reinterpret_cast<uintptr_t>(h);
  if (v < kHandleBase || v - kHandleBase >= T().objects.size()) return nullptr;
  return T().objects[v - kHandleBase].get();
}

Object* FindKind(const void* h, Kind k) {
  Object* o = Find(h);
  return o && o->kind == k ? o : nullptr;
}

Dc* FindDc(HDC h) { return static_cast<Dc*>(FindKind(h, Kind::Dc)); }
Dc* NeedDc(HDC h) {
  Dc* d = FindDc(h);
  if (!d) SetLastError(ERROR_INVALID_HANDLE);
  return d;
}

HGDIOBJ MakeStock(Kind k, COLORREF c, bool null) {
  auto o = std::make_unique<Object>();
  o->kind = k;
  o->stock = true;
  o->colour = c;
  o->null = null;
  return Add(std::move(o));
}

void EnsureStock() {
  Table& t = T();
  if (t.stockBitmap) return;
  t.stock[WHITE_BRUSH] = MakeStock(Kind::Brush, RGB(255, 255, 255), false);
  t.stock[LTGRAY_BRUSH] = MakeStock(Kind::Brush, RGB(192, 192, 192), false);
  t.stock[GRAY_BRUSH] = MakeStock(Kind::Brush, RGB(128, 128, 128), false);
  t.stock[DKGRAY_BRUSH] = MakeStock(Kind::Brush, RGB(64, 64, 64), false);
  t.stock[BLACK_BRUSH] = MakeStock(Kind::Brush, RGB(0, 0, 0), false);
  t.stock[NULL_BRUSH] = MakeStock(Kind::Brush, 0, true);
  t.stock[WHITE_PEN] = MakeStock(Kind::Pen, RGB(255, 255, 255), false);
  t.stock[BLACK_PEN] = MakeStock(Kind::Pen, RGB(0, 0, 0), false);
  t.stock[NULL_PEN] = MakeStock(Kind::Pen, 0, true);
  // One font: the default UI font is the only face the window system has.
  t.stock[SYSTEM_FONT] = MakeStock(Kind::Font, 0, false);
  t.stock[DEFAULT_GUI_FONT] = t.stock[SYSTEM_FONT];
  auto bmp = std::make_unique<Object>();
  bmp->kind = Kind::Bitmap;
  bmp->stock = true;
  bmp->surface = std::make_shared<Surface>();
  bmp->surface->Resize(1, 1);
  t.stockBitmap = Add(std::move(bmp));
  // The default palette: the sixteen colours every display can show.
  auto pal = std::make_unique<Object>();
  pal->kind = Kind::Palette;
  pal->stock = true;
  pal->entries = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                  0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  t.stockPalette = Add(std::move(pal));
}

// The fixed system colours: a light grey face with white, grey and dark
// shadow edges, black text, blue selection.
COLORREF SysColour(int index, bool* known) {
  *known = true;
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
  }
  *known = false;
  return 0;
}

void Select(Dc* d, HGDIOBJ* slot, HGDIOBJ obj) {
  if (Object* old = Find(*slot)) --old->selected;
  *slot = obj;
  if (Object* now = Find(obj)) ++now->selected;
}

HDC NewDc(std::shared_ptr<Surface> target, HWND hwnd, POINT origin, RECT clip) {
  EnsureStock();
  auto d = std::make_unique<Dc>();
  d->kind = Kind::Dc;
  d->target = std::move(target);
  d->hwnd = hwnd;
  d->origin = origin;
  d->clip = clip;
  Dc* raw = d.get();
  HDC h = reinterpret_cast<HDC>(Add(std::move(d)));
  Table& t = T();
  Select(raw, &raw->brush, t.stock[WHITE_BRUSH]);
  Select(raw, &raw->pen, t.stock[BLACK_PEN]);
  Select(raw, &raw->font, t.stock[SYSTEM_FONT]);
  Select(raw, &raw->palette, t.stockPalette);
  return h;
}

void Free(const void* h) {
  auto i = reinterpret_cast<uintptr_t>(h) - kHandleBase;
  Object* o = T().objects[i].get();
  if (o->kind == Kind::Dc) {
    auto* d = static_cast<Dc*>(o);
    for (HGDIOBJ* slot : {&d->bitmap, &d->brush, &d->pen, &d->font, &d->palette}) Select(d, slot, nullptr);
  }
  T().objects[i].reset();
  T().free.push_back(i);
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The top-level window a window draws into, the window's offset in it and
// the part of it the window may draw on: its own area within each
// ancestor's client area.
Window* RootOf(Window* w, POINT* offset, RECT* clip) {
  std::vector<Window*> chain;
  while ((w->style & WS_CHILD) && Get(w->parent)) {
    chain.push_back(w);
    w = Get(w->parent);
  }
  *offset = POINT{0, 0};
  *clip = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Window* c = *it;
    offset->x += c->rect.left;
    offset->y += c->rect.top;
    RECT own{offset->x, offset->y, offset->x + (c->rect.right - c->rect.left),
             offset->y + (c->rect.bottom - c->rect.top)};
    *clip = Intersect(*clip, own);
  }
  return w;
}

// A surface rectangle from logical coordinates, clipped.
RECT DeviceRect(const Dc* d, RECT r) {
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
  RECT s{r.left + d->origin.x, r.top + d->origin.y, r.right + d->origin.x, r.bottom + d->origin.y};
  RECT bounds{0, 0, d->target->width, d->target->height};
  return Intersect(Intersect(s, d->clip), bounds);
}

uint32_t& At(Surface& s, LONG x, LONG y) {
  return s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
int64_t Area(const RECT& r) {
  return Empty(r) ? 0 : int64_t{r.right - r.left} * int64_t{r.bottom - r.top};
}

void FillRows(Surface& s, const RECT& r, uint32_t px) {
  if (Empty(r)) return;
  for (LONG y = r.top; y < r.bottom; ++y) {
    uint32_t* row = &At(s, r.left, y);
    std::fill(row, row + (r.right - r.left), px);
  }
}

// Adds a flat rectangle: one of its colour inside it goes, and it is not
// added when inside one of its colour; with every place taken it replaces
// the smallest one when larger. One of a few pixels (a dot, a short line)
// would save nothing and is not kept.
void KeepFlat(Surface& s, const FlatArea& f) {
  constexpr int64_t kFewest = 64;
  auto inside = [](const RECT& a, const RECT& b) {
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
  };
  if (Area(f.area) < kFewest) return;
  int n = 0;
  for (int i = 0; i < s.flatCount; ++i) {
    const FlatArea& g = s.flats[i];
    if (g.colour == f.colour && inside(f.area, g.area)) return;
    if (g.colour != f.colour || !inside(g.area, f.area)) s.flats[n++] = g;
  }
  s.flatCount = n;
  if (n < kFlatAreas) {
    s.flats[s.flatCount++] = f;
    return;
  }
  FlatArea* smallest = std::min_element(s.flats, s.flats + n, [](const FlatArea& a, const FlatArea& b) {
    return Area(a.area) < Area(b.area);
  });
  if (Area(smallest->area) < Area(f.area)) *smallest = f;
}

// Each flat rectangle not of colour `keep` (any colour when `keeps` is
// false) that `area` touches gives way to its parts above, below, left and
// right of it.
void ShrinkFlats(Surface& s, const RECT& area, bool keeps, uint32_t keep) {
  auto gives = [&](const FlatArea& f) { return !(keeps && f.colour == keep) && Overlap(area, f.area); };
  if (std::none_of(s.flats, s.flats + s.flatCount, gives)) return;
  FlatArea was[kFlatAreas];
  const int n = s.flatCount;
  std::copy(s.flats, s.flats + n, was);
  s.flatCount = 0;
  for (int i = 0; i < n; ++i) {
    if (!gives(was[i])) {
      KeepFlat(s, was[i]);
      continue;
    }
    const RECT& f = was[i].area;
    const RECT hit = Intersect(area, f);
    for (const RECT& part : {RECT{f.left, f.top, f.right, hit.top}, RECT{f.left, hit.bottom, f.right, f.bottom},
                             RECT{f.left, f.top, hit.left, f.bottom}, RECT{hit.right, f.top, f.right, f.bottom}})
      KeepFlat(s, FlatArea{part, was[i].colour});
  }
}

// Fills a clipped surface rectangle. Of the flat rectangles of this colour
// the one covering most of `r` is left alone, only the rest of `r` written;
// `r` is then flat itself.
void FillDevice(Dc* d, const RECT& r, uint32_t px) {
  if (Empty(r)) return;
  Surface& s = *d->target;
  RECT same{};
  for (int i = 0; i < s.flatCount; ++i) {
    if (s.flats[i].colour != px || !Overlap(r, s.flats[i].area)) continue;
    const RECT hit = Intersect(r, s.flats[i].area);
    if (Area(hit) > Area(same)) same = hit;
  }
  if (Empty(same)) {
    FillRows(s, r, px);
  } else {
    FillRows(s, RECT{r.left, r.top, r.right, same.top}, px);
    FillRows(s, RECT{r.left, same.bottom, r.right, r.bottom}, px);
    FillRows(s, RECT{r.left, same.top, same.left, same.bottom}, px);
    FillRows(s, RECT{same.right, same.top, r.right, same.bottom}, px);
  }
  ShrinkFlats(s, r, true, px);
  if (!s.dib) KeepFlat(s, FlatArea{r, px});
}

// The ROP3 that copies the source: the source's colour bits, nothing else.
constexpr unsigned kRopSrcCopy = SRCCOPY >> 16 & 0xFF;

// Any ROP3: bit i of the code is the result for pattern, source and
// destination bits (P << 2 | S << 1 | D) = i, applied to all 24 colour bits
// at once.
uint32_t Rop3(unsigned code, uint32_t p, uint32_t s, uint32_t dst) {
  uint32_t out = 0;
  for (unsigned i = 0; i < 8; ++i)
    if (code >> i & 1) out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? dst : ~dst);
  return out & 0xFFFFFF;
}

// Combines `n` source pixels into a destination row by a ROP3, as Rop3 does
// for each pair. The codes pictures are drawn with (copy, and, or, xor) are
// plain loops over the row; any other code goes through Rop3.
void CombineRow(unsigned code, uint32_t pattern, const uint32_t* src, uint32_t* dst, size_t n) {
  constexpr unsigned kAnd = SRCAND >> 16 & 0xFF, kOr = SRCPAINT >> 16 & 0xFF, kXor = SRCINVERT >> 16 & 0xFF;
  switch (code) {
    case kRopSrcCopy:
      for (size_t k = 0; k < n; ++k) dst[k] = src[k] & 0xFFFFFF;
      return;
    case kAnd:
      for (size_t k = 0; k < n; ++k) dst[k] = src[k] & dst[k] & 0xFFFFFF;
      return;
    case kOr:
      for (size_t k = 0; k < n; ++k) dst[k] = (src[k] | dst[k]) & 0xFFFFFF;
      return;
    case kXor:
      for (size_t k = 0; k < n; ++k) dst[k] = (src[k] ^ dst[k]) & 0xFFFFFF;
      return;
    default:
      for (size_t k = 0; k < n; ++k) dst[k] = Rop3(code, pattern, src[k], dst[k]);
  }
}

bool RopUsesSource(unsigned code) { return ((code >> 2) & 0x33) != (code & 0x33); }
bool RopUsesPattern(unsigned code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

// The pattern a blit uses: the selected brush's colour (black for a null
// brush, which paints as no pattern).
uint32_t PatternOf(const Dc* d) {
  COLORREF c = 0;
  BrushColour(reinterpret_cast<HBRUSH>(d->brush), &c);
  return Pixel(c);
}

void PenLine(Dc* d, int x0, int y0, int x1, int y1) {
  auto* pen = FindKind(d->pen, Kind::Pen);
  if (!pen || pen->null) return;
  uint32_t px = Pixel(pen->colour);
  int w = std::max(1, pen->width);
  // Bresenham, the last point left out as GDI draws lines.
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    RECT dot = DeviceRect(d, RECT{x0 - (w - 1) / 2, y0 - (w - 1) / 2, x0 + w / 2 + 1, y0 + w / 2 + 1});
    FillDevice(d, dot, px);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

}  // namespace

void Surface::Changing(const RECT& area) {
  if (flatCount > 0) ShrinkFlats(*this, area, false, 0);
}

bool ViewOf(HDC hdc, DcView* out) {
  Dc* d = FindDc(hdc);
  if (!d) return false;
  *out = DcView{d->target.get(), d->origin, Intersect(d->clip, RECT{0, 0, d->target->width, d->target->height}),
                d->text, d->back, d->bkMode};
  return true;
}

void ResetGdi() {
  Table& t = T();
  for (size_t i = 0; i < t.objects.size(); ++i)
    if (t.objects[i] && !t.objects[i]->stock) Free(reinterpret_cast<HGDIOBJ>(kHandleBase + i));
  t.screen.reset();
  t.paletteDisplay = false;
}

void PutPixel(HDC hdc, int x, int y, COLORREF c) {
  Dc* d = FindDc(hdc);
  if (!d) return;
  DibTouch touch(d->target.get(), true);
  RECT r = DeviceRect(d, RECT{x, y, x + 1, y + 1});
  FillDevice(d, r, Pixel(c));
}

void PenSegment(HDC hdc, int x0, int y0, int x1, int y1) {
  Dc* d = FindDc(hdc);
  if (!d) return;
  DibTouch touch(d->target.get(), true);
  PenLine(d, x0, y0, x1, y1);
}

bool DcBrush(HDC hdc, COLORREF* out) {
  Dc* d = FindDc(hdc);
  return d && BrushColour(reinterpret_cast<HBRUSH>(d->brush), out);
}

DcPath* PathOf(HDC hdc) {
  Dc* d = FindDc(hdc);
  return d ? &d->path : nullptr;
}

bool FontLogOf(HGDIOBJ font, LOGFONTW* out) {
  Object* o = FindKind(font, Kind::Font);
  if (!o) return false;
  if (o->made) {
    *out = o->logfont;
  } else {
    // The stock font is the UI font.
    *out = LOGFONTW{};
    out->lfHeight = -kUiFontPixels;
    out->lfWeight = FW_NORMAL;
    out->lfCharSet = DEFAULT_CHARSET;
    const char16_t face[] = u"DejaVu Sans";
    for (size_t i = 0; face[i]; ++i) out->lfFaceName[i] = face[i];
  }
  return true;
}

bool DcLogFont(HDC hdc, LOGFONTW* out) {
  Dc* d = FindDc(hdc);
  if (!d) return false;
  Object* o = FindKind(d->font, Kind::Font);
  if (!o || !o->made) return false;
  *out = o->logfont;
  return true;
}

bool BrushColour(HBRUSH brush, COLORREF* out) {
  auto v = reinterpret_cast<uintptr_t>(brush);
  if (v >= 1 && v <= 32) {
    bool known;
    *out = SysColour(static_cast<int>(v) - 1, &known);
    return known;
  }
  Object* o = FindKind(brush, Kind::Brush);
  if (!o || o->null) return false;
  *out = o->colour;
  return true;
}

namespace {
// The four one-pixel lines of a frame whose corners are (l, t) and (r, b),
// both inside it: the top and bottom rows from l to r, then the left and
// right columns from t to b, the top and left lines in `first`, the bottom
// and right ones in `second`. Where lines meet, the later one's colour
// stays, as when the frame is drawn a pixel at a time in that order; a row
// is drawn only when l <= r, a column only when t <= b.
void FrameLines(HDC hdc, LONG l, LONG t, LONG r, LONG b, COLORREF first, COLORREF second) {
  Dc* d = FindDc(hdc);
  if (!d || (l > r && t > b)) return;
  DibTouch touch(d->target.get(), true);
  const uint32_t a = Pixel(first), z = Pixel(second);
  if (l <= r) {
    FillDevice(d, DeviceRect(d, RECT{l, t, r + 1, t + 1}), a);
    FillDevice(d, DeviceRect(d, RECT{l, b, r + 1, b + 1}), z);
  }
  if (t <= b) {
    FillDevice(d, DeviceRect(d, RECT{l, t, l + 1, b + 1}), a);
    FillDevice(d, DeviceRect(d, RECT{r, t, r + 1, b + 1}), z);
  }
}
}  // namespace

void Frame3D(HDC hdc, const RECT& rc, bool sunken) {
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW),
           shadow = GetSysColor(COLOR_BTNSHADOW), face = GetSysColor(COLOR_BTNFACE);
  COLORREF outerTL = sunken ? shadow : light, outerBR = sunken ? light : dark;
  COLORREF innerTL = sunken ? dark : face, innerBR = sunken ? face : shadow;
  for (int inset = 0; inset < 2; ++inset) {
    COLORREF tl = inset ? innerTL : outerTL, br = inset ? innerBR : outerBR;
    FrameLines(hdc, rc.left + inset, rc.top + inset, rc.right - 1 - inset, rc.bottom - 1 - inset, tl, br);
  }
}

void FrameSys(HDC hdc, const RECT& rc, int colour) {
  COLORREF c = GetSysColor(colour);
  FrameLines(hdc, rc.left, rc.top, rc.right - 1, rc.bottom - 1, c, c);
}

HBRUSH ControlColours(HWND control, HDC hdc, UINT msg, int defaultColour) {
  SetTextColor(hdc, GetSysColor(IsWindowEnabled(control) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(hdc, GetSysColor(defaultColour));
  SetBkMode(hdc, TRANSPARENT);
  HWND parent = GetParent(control);
  if (parent) {
    auto b = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control)));
    COLORREF ignored;
    if (BrushColour(b, &ignored) || FindKind(b, Kind::Brush)) return b;
  }
  return GetSysColorBrush(defaultColour);
}

// The paint DC of a window (used by BeginPaint): the window's DC clipped to
// the area to repaint.
HDC WindowDc(HWND hwnd, const RECT* limit) {
  Window* w = Get(hwnd);
  if (!w) return nullptr;
  POINT offset;
  RECT clip;
  Window* root = RootOf(w, &offset, &clip);
  int cx = std::max<LONG>(0, root->rect.right - root->rect.left);
  int cy = std::max<LONG>(0, root->rect.bottom - root->rect.top);
  if (!StoreSizeOk(cx, cy)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!root->backing) root->backing = std::make_shared<Surface>();
  // A top-level window that changed size starts a new, blank store.
  if (root->backing->width != cx || root->backing->height != cy) root->backing->Resize(cx, cy);
  if (limit) {
    RECT l{limit->left + offset.x, limit->top + offset.y, limit->right + offset.x, limit->bottom + offset.y};
    clip = Intersect(clip, l);
  }
  return NewDc(root->backing, hwnd, offset, clip);
}

const Surface* WindowSurface(HWND hwnd) {
  Window* w = Get(hwnd);
  return w ? w->backing.get() : nullptr;
}

}  // namespace winsys

using namespace winsys;

WINUSERAPI HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    EnsureStock();
    Table& t = T();
    if (!t.screen) {
      t.screen = std::make_shared<Surface>();
      t.screen->Resize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    }
    return NewDc(t.screen, nullptr, POINT{0, 0}, RECT{0, 0, t.screen->width, t.screen->height});
  }
  if (!Need(hwnd)) return nullptr;
  return WindowDc(hwnd, nullptr);
}

WINUSERAPI int ReleaseDC(HWND, HDC hdc) {
  Dc* d = FindDc(hdc);
  if (!d || d->bitmap) return 0;  // a memory DC is deleted, not released
  Free(hdc);
  return 1;
}

WINUSERAPI HDC CreateCompatibleDC(HDC hdc) {
  if (hdc && !NeedDc(hdc)) return nullptr;
  EnsureStock();
  HGDIOBJ bmp = T().stockBitmap;
  HDC h = NewDc(FindKind(bmp, Kind::Bitmap)->surface, nullptr, POINT{0, 0}, RECT{0, 0, 1, 1});
  Dc* d = FindDc(h);
  Select(d, &d->bitmap, bmp);
  return h;
}

WINUSERAPI BOOL DeleteDC(HDC hdc) {
  if (!NeedDc(hdc)) return FALSE;
  Free(hdc);
  return TRUE;
}

namespace winsys {
HBITMAP BitmapFromPixels(int w, int h, const std::vector<uint32_t>& pixels) {
  if (w <= 0 || h <= 0 || pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_unique<Object>();
  o->kind = Kind::Bitmap;
  o->surface = std::make_shared<Surface>();
  o->surface->width = w;
  o->surface->height = h;
  o->surface->pixels = pixels;
  return reinterpret_cast<HBITMAP>(Add(std::move(o)));
}
}  // namespace winsys

WINUSERAPI HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (!NeedDc(hdc)) return nullptr;
  // Every surface is 32-bit; the size is bounded so that a bad size fails
  // instead of exhausting memory.
  if (cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_unique<Object>();
  o->kind = Kind::Bitmap;
  o->surface = std::make_shared<Surface>();
  o->surface->Resize(cx, cy);
  return reinterpret_cast<HBITMAP>(Add(std::move(o)));
}

WINUSERAPI HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  Dc* d = NeedDc(hdc);
  Object* o = Find(obj);
  if (!d || !o || o->kind == Kind::Dc) {
    if (d) SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old;
  switch (o->kind) {
    case Kind::Bitmap:
      // Only a memory DC holds a bitmap, and a bitmap is in one DC at a time.
      if (!d->bitmap || (o->selected && d->bitmap != obj)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      old = d->bitmap;
      Select(d, &d->bitmap, obj);
      d->target = o->surface;
      d->clip = RECT{0, 0, o->surface->width, o->surface->height};
      return old;
    case Kind::Brush: old = d->brush; Select(d, &d->brush, obj); return old;
    case Kind::Pen: old = d->pen; Select(d, &d->pen, obj); return old;
    case Kind::Font: old = d->font; Select(d, &d->font, obj); return old;
    case Kind::Palette:  // palettes are selected with SelectPalette
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    case Kind::Dc: break;
  }
  return nullptr;
}

WINUSERAPI HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  Dc* d = NeedDc(hdc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN: return d->pen;
    case OBJ_BRUSH: return d->brush;
    case OBJ_FONT: return d->font;
    case OBJ_BITMAP: return d->bitmap;
  }
  return nullptr;
}

WINUSERAPI BOOL DeleteObject(HGDIOBJ obj) {
  Object* o = Find(obj);
  if (!o || o->kind == Kind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;  // stock objects stay, as deleting them is harmless
  // An object still selected in a DC stays; the DC would otherwise draw with
  // a freed object.
  if (o->selected) return FALSE;
  Free(obj);
  return TRUE;
}

WINUSERAPI HGDIOBJ GetStockObject(int which) {
  EnsureStock();
  if (which < 0 || which >= kStockCount) return nullptr;
  return T().stock[which];
}

WINUSERAPI HBRUSH CreateSolidBrush(COLORREF color) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::Brush;
  o->colour = color & 0xFFFFFF;
  return reinterpret_cast<HBRUSH>(Add(std::move(o)));
}

WINUSERAPI HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_unique<Object>();
  o->kind = Kind::Font;
  o->made = true;
  o->logfont = *lf;
  o->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(Add(std::move(o)));
}

WINUSERAPI HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_unique<Object>();
  o->kind = Kind::Pen;
  o->colour = color & 0xFFFFFF;
  o->width = std::max(1, width);
  o->null = style == PS_NULL;
  return reinterpret_cast<HPEN>(Add(std::move(o)));
}

WINUSERAPI COLORREF GetSysColor(int index) {
  bool known;
  return SysColour(index, &known);
}

WINUSERAPI HBRUSH GetSysColorBrush(int index) {
  bool known;
  COLORREF c = SysColour(index, &known);
  if (!known) return nullptr;
  EnsureStock();
  HBRUSH& b = T().sysBrush[index];
  if (!b) b = reinterpret_cast<HBRUSH>(MakeStock(Kind::Brush, c, false));
  return b;
}

WINUSERAPI int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return 1024;
    case SM_CYSCREEN: return 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 16;
    case SM_CYCAPTION: return 22;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
  }
  return 0;
}

WINUSERAPI COLORREF SetTextColor(HDC hdc, COLORREF color) {
  Dc* d = NeedDc(hdc);
  if (!d) return CLR_INVALID;
  return std::exchange(d->text, color & 0xFFFFFF);
}

WINUSERAPI COLORREF SetBkColor(HDC hdc, COLORREF color) {
  Dc* d = NeedDc(hdc);
  if (!d) return CLR_INVALID;
  return std::exchange(d->back, color & 0xFFFFFF);
}

WINUSERAPI int SetBkMode(HDC hdc, int mode) {
  Dc* d = NeedDc(hdc);
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(d->bkMode, mode);
}

WINUSERAPI COLORREF GetPixel(HDC hdc, int x, int y) {
  Dc* d = NeedDc(hdc);
  if (!d) return CLR_INVALID;
  RECT r = DeviceRect(d, RECT{x, y, x + 1, y + 1});
  if (r.left == r.right || r.top == r.bottom) return CLR_INVALID;
  DibTouch touch(d->target.get(), false);
  return Colour(At(*d->target, r.left, r.top));
}

WINUSERAPI int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  Dc* d = NeedDc(hdc);
  COLORREF c;
  if (!d || !rc) return 0;
  if (!BrushColour(brush, &c)) return FindKind(brush, Kind::Brush) ? 1 : 0;  // a null brush paints nothing
  // FillRect does not order the corners: an inverted rectangle is empty.
  if (rc->right <= rc->left || rc->bottom <= rc->top) return 1;
  DibTouch touch(d->target.get(), true);
  FillDevice(d, DeviceRect(d, *rc), Pixel(c));
  return 1;
}

WINUSERAPI BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Dc* d = NeedDc(hdc);
  if (!d) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  DibTouch touch(d->target.get(), true);
  COLORREF c;
  if (BrushColour(reinterpret_cast<HBRUSH>(d->brush), &c))
    FillDevice(d, DeviceRect(d, RECT{left + 1, top + 1, right - 1, bottom - 1}), Pixel(c));
  // The outline: the pen's line along the inside of the rectangle's edges.
  PenLine(d, left, top, right - 1, top);
  PenLine(d, right - 1, top, right - 1, bottom - 1);
  PenLine(d, right - 1, bottom - 1, left, bottom - 1);
  PenLine(d, left, bottom - 1, left, top);
  return TRUE;
}

WINUSERAPI BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  Dc* d = NeedDc(hdc);
  if (!d) return FALSE;
  if (old) *old = d->pos;
  d->pos = POINT{x, y};
  return TRUE;
}

WINUSERAPI BOOL LineTo(HDC hdc, int x, int y) {
  Dc* d = NeedDc(hdc);
  if (!d) return FALSE;
  DibTouch touch(d->target.get(), true);
  PenLine(d, d->pos.x, d->pos.y, x, y);
  d->pos = POINT{x, y};
  return TRUE;
}

WINUSERAPI BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop) {
  Dc* d = NeedDc(hdc);
  if (!d) return FALSE;
  unsigned code = rop >> 16 & 0xFF;
  if (RopUsesSource(code)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT r = DeviceRect(d, RECT{x, y, x + cx, y + cy});
  DibTouch touch(d->target.get(), true);
  d->target->Changing(r);
  uint32_t p = PatternOf(d);
  for (LONG yy = r.top; yy < r.bottom; ++yy)
    for (LONG xx = r.left; xx < r.right; ++xx) {
      uint32_t& px = At(*d->target, xx, yy);
      px = Rop3(code, p, 0, px);
    }
  return TRUE;
}

WINUSERAPI BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop) {
  Dc* d = NeedDc(dst);
  if (!d) return FALSE;
  unsigned code = rop >> 16 & 0xFF;
  if (!RopUsesSource(code)) return PatBlt(dst, x, y, cx, cy, rop);
  Dc* s = NeedDc(src);
  if (!s) return FALSE;
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DibTouch readSource(s->target.get(), false);
  DibTouch touch(d->target.get(), true);
  // The source is read whole first, so that a blit within one surface reads
  // what was there before it. Where all of it lies within the source (the
  // usual case) no pixel needs marking as there. Only the pixels copied in
  // are ever read, so the block is not cleared first.
  const size_t count = static_cast<size_t>(cx) * static_cast<size_t>(cy);
  std::unique_ptr<uint32_t[]> from = std::make_unique_for_overwrite<uint32_t[]>(count);
  RECT srcArea = DeviceRect(s, RECT{sx, sy, sx + cx, sy + cy});
  const LONG srcLeft = sx + s->origin.x, srcTop = sy + s->origin.y;
  const bool whole = srcArea.left == srcLeft && srcArea.top == srcTop && srcArea.right == srcLeft + cx &&
                     srcArea.bottom == srcTop + cy;
  std::vector<bool> have(whole ? 0 : count, false);
  if (srcArea.right > srcArea.left)
    for (LONG yy = srcArea.top; yy < srcArea.bottom; ++yy) {
      size_t i = static_cast<size_t>(yy - srcTop) * static_cast<size_t>(cx) + static_cast<size_t>(srcArea.left - srcLeft);
      const uint32_t* row = &At(*s->target, srcArea.left, yy);
      std::copy(row, row + (srcArea.right - srcArea.left), from.get() + i);
      if (!whole) std::fill(have.begin() + static_cast<ptrdiff_t>(i),
                            have.begin() + static_cast<ptrdiff_t>(i) + (srcArea.right - srcArea.left), true);
    }
  uint32_t p = RopUsesPattern(code) ? PatternOf(d) : 0;
  RECT r = DeviceRect(d, RECT{x, y, x + cx, y + cy});
  d->target->Changing(r);
  const LONG n = r.right - r.left;
  for (LONG yy = r.top; n > 0 && yy < r.bottom; ++yy) {
    // The row's first source pixel, and its destination pixels.
    const size_t i0 = static_cast<size_t>(yy - (y + d->origin.y)) * static_cast<size_t>(cx) +
                      static_cast<size_t>(r.left - (x + d->origin.x));
    uint32_t* row = &At(*d->target, r.left, yy);
    if (whole) {
      CombineRow(code, p, from.get() + i0, row, static_cast<size_t>(n));
      continue;
    }
    for (LONG k = 0; k < n; ++k) {
      const size_t i = i0 + static_cast<size_t>(k);
      if (!have[i]) continue;  // source pixels outside the source are left alone
      row[k] = Rop3(code, p, from[i], row[k]);
    }
  }
  return TRUE;
}

namespace winsys {

bool IsDc(HDC hdc) { return FindDc(hdc) != nullptr; }

std::shared_ptr<Surface> SurfaceOf(HGDIOBJ bitmap) {
  Object* o = FindKind(bitmap, Kind::Bitmap);
  return o ? o->surface : nullptr;
}

HBITMAP BitmapOver(std::shared_ptr<Surface> surface) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::Bitmap;
  o->surface = std::move(surface);
  return reinterpret_cast<HBITMAP>(Add(std::move(o)));
}

namespace {
// The source pixels [first, last) along one side that fall on destination
// pixel `i` of `n` when `m` source pixels are scaled to `n`: a span when
// shrinking, the nearest pixel when enlarging (or when only one is taken).
void Span(int64_t i, int64_t n, int64_t m, bool single, int64_t* first, int64_t* last) {
  if (single || m <= n) {
    *first = (2 * i + 1) * m / (2 * n);
    *last = *first + 1;
    return;
  }
  *first = i * m / n;
  *last = std::max(*first + 1, (i + 1) * m / n);
}
}  // namespace

bool StretchSurface(HDC dst, int x, int y, int cx, int cy, const Surface& src, RECT readable, int sx, int sy, int sw,
                    int sh, DWORD rop) {
  Dc* d = NeedDc(dst);
  if (!d) return false;
  unsigned code = rop >> 16 & 0xFF;
  // Places and sizes are bounded so that no sum wraps and a bad size fails
  // instead of exhausting memory.
  constexpr int64_t kFar = int64_t{1} << 28, kLong = int64_t{1} << 20;
  auto out = [&](int64_t v, int64_t limit) { return v < -limit || v > limit; };
  if (out(x, kFar) || out(y, kFar) || out(sx, kFar) || out(sy, kFar) || out(cx, kLong) || out(cy, kLong) ||
      out(sw, kLong) || out(sh, kLong) ||
      std::abs(static_cast<int64_t>(sw)) * std::abs(static_cast<int64_t>(sh)) > (int64_t{1} << 24)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (cx == 0 || cy == 0 || sw == 0 || sh == 0) return true;
  // Each side is scaled on its own, so that sizes that differ by sign
  // mirror the picture along that side.
  bool mirrorX = (cx < 0) != (sw < 0), mirrorY = (cy < 0) != (sh < 0);
  int dx0 = std::min(x, x + cx), dy0 = std::min(y, y + cy), dw = std::abs(cx), dh = std::abs(cy);
  int sx0 = std::min(sx, sx + sw), sy0 = std::min(sy, sy + sh), w = std::abs(sw), h = std::abs(sh);
  // The source block is read first, so that a stretch within one surface
  // reads what was there before it.
  readable = Intersect(readable, RECT{0, 0, src.width, src.height});
  // Where all of the block lies within the source (the usual case) no
  // pixel needs marking as there. Only the pixels copied in are ever read,
  // so the block is not cleared first.
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::unique_ptr<uint32_t[]> from = std::make_unique_for_overwrite<uint32_t[]>(count);
  RECT block = Intersect(readable, RECT{sx0, sy0, sx0 + w, sy0 + h});
  const bool whole = block.left == sx0 && block.top == sy0 && block.right == sx0 + w && block.bottom == sy0 + h;
  std::vector<bool> have(whole ? 0 : count, false);
  const LONG blockWidth = block.right - block.left;
  for (LONG yy = block.top; blockWidth > 0 && yy < block.bottom; ++yy) {
    const size_t i = static_cast<size_t>(yy - sy0) * static_cast<size_t>(w) + static_cast<size_t>(block.left - sx0);
    const uint32_t* row = &src.pixels[static_cast<size_t>(yy) * static_cast<size_t>(src.width) +
                                      static_cast<size_t>(block.left)];
    std::copy(row, row + blockWidth, from.get() + i);
    if (!whole)
      std::fill(have.begin() + static_cast<ptrdiff_t>(i), have.begin() + static_cast<ptrdiff_t>(i) + blockWidth, true);
  }
  auto there = [&](size_t k) { return whole || have[k]; };
  DibTouch touch(d->target.get(), true);
  int mode = d->stretchMode;
  bool single = mode == COLORONCOLOR;
  uint32_t p = RopUsesPattern(code) ? PatternOf(d) : 0;
  RECT r = DeviceRect(d, RECT{dx0, dy0, dx0 + dw, dy0 + dh});
  d->target->Changing(r);
  // Unscaled and unmirrored, each destination pixel takes its one source
  // pixel: its merge by any stretch mode is that pixel's colour.
  const bool oneToOne = dw == w && dh == h && !mirrorX && !mirrorY;
  for (LONG yy = r.top; yy < r.bottom; ++yy) {
    int64_t j = yy - (dy0 + d->origin.y);
    if (mirrorY) j = dh - 1 - j;
    if (oneToOne) {
      const LONG n = r.right - r.left;
      if (n <= 0) continue;
      const size_t k0 = static_cast<size_t>(j * w + (r.left - (dx0 + d->origin.x)));
      uint32_t* row = &At(*d->target, r.left, yy);
      if (whole) {
        CombineRow(code, p, from.get() + k0, row, static_cast<size_t>(n));
        continue;
      }
      for (LONG c = 0; c < n; ++c) {
        const size_t k = k0 + static_cast<size_t>(c);
        if (!there(k)) continue;  // source pixels outside the source are left alone
        row[c] = Rop3(code, p, from[k], row[c]);
      }
      continue;
    }
    int64_t y0, y1;
    Span(j, dh, h, single, &y0, &y1);
    for (LONG xx = r.left; xx < r.right; ++xx) {
      int64_t i = xx - (dx0 + d->origin.x);
      if (mirrorX) i = dw - 1 - i;
      int64_t x0, x1;
      Span(i, dw, w, single, &x0, &x1);
      // Merge the span by the stretch mode: AND, OR or the average.
      uint32_t merged = mode == WHITEONBLACK ? 0 : 0xFFFFFF;
      uint64_t sum[3] = {0, 0, 0};
      int64_t count = 0;
      for (int64_t v = y0; v < y1; ++v)
        for (int64_t u = x0; u < x1; ++u) {
          size_t k = static_cast<size_t>(v * w + u);
          if (!there(k)) continue;
          uint32_t px = from[k];
          if (mode == WHITEONBLACK) merged |= px;
          else merged &= px;
          sum[0] += px >> 16 & 0xFF;
          sum[1] += px >> 8 & 0xFF;
          sum[2] += px & 0xFF;
          ++count;
        }
      if (!count) continue;  // source pixels outside the source are left alone
      if (mode == HALFTONE || mode == COLORONCOLOR) {
        auto c = static_cast<uint64_t>(count);
        merged = static_cast<uint32_t>((sum[0] + c / 2) / c << 16 | (sum[1] + c / 2) / c << 8 | (sum[2] + c / 2) / c);
      }
      uint32_t& px = At(*d->target, xx, yy);
      px = Rop3(code, p, merged, px);
    }
  }
  return true;
}

}  // namespace winsys

WINUSERAPI int SetStretchBltMode(HDC hdc, int mode) {
  Dc* d = NeedDc(hdc);
  if (!d) return 0;
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::exchange(d->stretchMode, mode);
}

WINUSERAPI int GetStretchBltMode(HDC hdc) {
  Dc* d = NeedDc(hdc);
  return d ? d->stretchMode : 0;
}

WINUSERAPI BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  Dc* d = NeedDc(dst);
  if (!d) return FALSE;
  unsigned code = rop >> 16 & 0xFF;
  if (!RopUsesSource(code)) return PatBlt(dst, x, y, cx, cy, rop);
  Dc* s = NeedDc(src);
  if (!s) return FALSE;
  // A far source place is refused before the DC's offset is added to it.
  if (std::abs(static_cast<int64_t>(sx)) > (int64_t{1} << 28) || std::abs(static_cast<int64_t>(sy)) > (int64_t{1} << 28)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DibTouch readSource(s->target.get(), false);
  RECT readable = Intersect(s->clip, RECT{0, 0, s->target->width, s->target->height});
  return StretchSurface(dst, x, y, cx, cy, *s->target, readable, sx + s->origin.x, sy + s->origin.y, sw, sh, rop)
             ? TRUE
             : FALSE;
}

WINUSERAPI COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  Dc* d = NeedDc(hdc);
  if (!d) return CLR_INVALID;
  const Object* pal = FindKind(d->palette, Kind::Palette);
  if (!T().paletteDisplay || pal == nullptr || pal->entries.empty()) return color & 0xFFFFFF;
  // A palette display shows the nearest colour of the DC's palette.
  const uint32_t want = Pixel(color);
  auto channel = [](uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
  uint32_t best = pal->entries.front();
  long bestDistance = -1;
  for (uint32_t e : pal->entries) {
    long distance = 0;
    for (int shift : {0, 8, 16}) {
      const long delta = channel(e, shift) - channel(want, shift);
      distance += delta * delta;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = e;
    }
  }
  return Colour(best);
}

WINUSERAPI void PlatUserSetPaletteDisplay(BOOL on) { T().paletteDisplay = on != FALSE; }

WINUSERAPI HPALETTE CreatePalette(const LOGPALETTE* plpal) {
  if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0 || plpal->palNumEntries > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_unique<Object>();
  o->kind = Kind::Palette;
  for (WORD i = 0; i < plpal->palNumEntries; ++i) {
    const PALETTEENTRY& e = plpal->palPalEntry[i];
    o->entries.push_back(uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue);
  }
  return reinterpret_cast<HPALETTE>(Add(std::move(o)));
}

WINUSERAPI HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL) {
  Dc* d = NeedDc(hdc);
  if (!d) return nullptr;
  if (!FindKind(hpal, Kind::Palette)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old = d->palette;
  Select(d, &d->palette, reinterpret_cast<HGDIOBJ>(hpal));
  return reinterpret_cast<HPALETTE>(old);
}

WINUSERAPI UINT RealizePalette(HDC hdc) {
  Dc* d = NeedDc(hdc);
  if (!d) return GDI_ERROR;
  // Every surface is true colour: realising maps the palette's entries,
  // and a display without a palette maps none.
  const Object* pal = FindKind(d->palette, Kind::Palette);
  return T().paletteDisplay && pal ? static_cast<UINT>(pal->entries.size()) : 0;
}

WINUSERAPI BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
  Dc* d = NeedDc(hdc);
  if (!d || !rc) return FALSE;
  if (rc->right <= rc->left || rc->bottom <= rc->top) return TRUE;
  DibTouch touch(d->target.get(), true);
  d->target->Changing(DeviceRect(d, *rc));
  // Every other pixel of the frame is inverted, by its place on the
  // surface, so that drawing the same frame again restores it.
  auto flip = [&](LONG x, LONG y) {
    RECT one = DeviceRect(d, RECT{x, y, x + 1, y + 1});
    if (one.left == one.right || one.top == one.bottom) return;
    if ((one.left + one.top) % 2) return;
    At(*d->target, one.left, one.top) ^= 0xFFFFFF;
  };
  for (LONG x = rc->left; x < rc->right; ++x) {
    flip(x, rc->top);
    if (rc->bottom - 1 > rc->top) flip(x, rc->bottom - 1);
  }
  for (LONG y = rc->top + 1; y < rc->bottom - 1; ++y) {
    flip(rc->left, y);
    if (rc->right - 1 > rc->left) flip(rc->right - 1, y);
  }
  return TRUE;
}
