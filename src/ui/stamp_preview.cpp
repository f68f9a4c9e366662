// The stamp and copy-guard previews: a bitmap two pixels smaller than the
// preview box, placed over the page picture of the composition, starting
// as a copy of it (white for a stamp that is multiplied onto the page),
// the text drawn in the stamp's colour in a font turned by its angle, with
// its frame, position or tiling, and merged back. Where the display cannot
// show the colour exactly the text is drawn black into a second, white
// bitmap and coloured by raster operations at the merge.
#include "ui/stamp_preview.h"

#include <algorithm>
#include <string>

#include "modules/stamp_module.h"
#include "rules/image_query_ctx.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "ui/pictures.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

constexpr WORD kGuardSample = 2931;  // the pattern sample
constexpr WORD kGuardText = 2943;    // the pattern with its text
// The raster operations of the merges: destination OR pattern, and
// destination AND pattern.
constexpr DWORD kRopPaintPattern = 0x00FA0089;
constexpr DWORD kRopMaskPattern = 0x00A000C9;
// Largest picture side in preview pixels: far past any preview box, so a
// picture larger than the page is clipped, never sized without bound.
constexpr LONG kMaxPictureSide = 1 << 16;

// Positions of the kind-8 keys.
enum StampKey {
  kKeyText,
  kKeyFace,
  kKeyStyle,
  kKeyEffect,
  kKeyColour,
  kKeyDensity,
  kKeyAngle,
  kKeyPoints,
  kKeyPicture,
  kKeyScale,
  kKeyPosition,
  kKeyTile,
  kKeyOpaque,
};

LONG Stored(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }

LONG StoredByKey(DriverContext* ctx, WORD key) {
  ItemRecord* rec = ItemFindByKey(ctx, key);
  return rec != nullptr ? static_cast<LONG>(ItemRead(ctx, rec)) : 0;
}
LONG ShownByKey(DriverContext* ctx, WORD key) {
  ItemRecord* rec = ItemFindByKey(ctx, key);
  return rec != nullptr ? ItemGetShown(ctx, rec) : 0;
}
LONG ShownById(DriverContext* ctx, WORD id) {
  ItemRecord* rec = ItemFindById(ctx, id);
  return rec != nullptr ? ItemGetShown(ctx, rec) : 0;
}
std::u16string Text(DriverContext* ctx, ItemRecord* rec) {
  WCHAR buffer[600] = {};
  if (rec != nullptr) ItemGetString(ctx, rec, buffer, 600);
  return std::u16string(buffer);
}

// The paper's shorter side in dots and the resolution.
void PaperScale(DriverContext* ctx, LONG* shortSide, LONG* resolution) {
  const LONG length = Stored(ctx, ItemId::zdmDstPaperLengthDot), width = Stored(ctx, ItemId::zdmDstPaperWidthDot);
  *shortSide = std::min(length, width);
  *resolution = Stored(ctx, ItemId::zdmDstResolutionW);
}

// The private bitmap over the composition and, when the colour is not
// shown exactly, the second bitmap the text is drawn into in black.
struct Canvas {
  HDC composition = nullptr;
  LONG x = 0, y = 0, w = 0, h = 0;  // the bitmap's place in the composition
  HDC mem = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  HDC second = nullptr;
  HBITMAP secondBitmap = nullptr;
  HGDIOBJ oldSecond = nullptr;
  COLORREF colour = 0;
  HDC draw = nullptr;  // where the text goes
  COLORREF ink = 0;    // the colour it is drawn in
  HPEN pen = nullptr;
  HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
};

void FreeCanvas(Canvas& c) {
  if (c.draw != nullptr && c.oldPen != nullptr) SelectObject(c.draw, c.oldPen);
  if (c.draw != nullptr && c.oldBrush != nullptr) SelectObject(c.draw, c.oldBrush);
  if (c.pen) DeleteObject(c.pen);
  if (c.second) {
    if (c.oldSecond) SelectObject(c.second, c.oldSecond);
    DeleteDC(c.second);
  }
  if (c.secondBitmap) DeleteObject(c.secondBitmap);
  if (c.mem) {
    if (c.oldBitmap) SelectObject(c.mem, c.oldBitmap);
    DeleteDC(c.mem);
  }
  if (c.bitmap) DeleteObject(c.bitmap);
  c = Canvas{};
}

// A memory DC holding a new w x h bitmap; false (nothing kept) on failure.
bool MakeBitmapDc(HDC like, LONG w, LONG h, HDC* dc, HBITMAP* bitmap, HGDIOBJ* old) {
  *dc = CreateCompatibleDC(like);
  *bitmap = *dc ? CreateCompatibleBitmap(like, w, h) : nullptr;
  *old = *bitmap ? SelectObject(*dc, *bitmap) : nullptr;
  if (*old != nullptr) return true;
  if (*bitmap) DeleteObject(*bitmap);
  if (*dc) DeleteDC(*dc);
  *dc = nullptr;
  *bitmap = nullptr;
  return false;
}

// Sets up the bitmap: its place (the box centred on rect, nudged), its
// start (a copy of the page picture, or white) and where the text goes.
bool OpenCanvas(DriverContext* ctx, LONG width, LONG height, const RECT* rect, bool guard, bool whiteStart,
                COLORREF colour, Canvas* c) {
  c->composition = ResGetCompositionDc(ctx);
  if (c->composition == nullptr || rect == nullptr) return false;
  c->w = width - 2;
  c->h = height - 2;
  if (c->w <= 0 || c->h <= 0) return false;
  const LONG cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
  const bool portrait = c->w < c->h;
  if (guard) {
    c->x = cx - c->w / 2 - 2;
    c->y = cy - c->h / 2 - (portrait ? 2 : 1);
  } else {
    c->x = cx - c->w / 2 - 1;
    c->y = cy - c->h / 2 - (portrait ? 2 : 3);
  }
  if (!MakeBitmapDc(c->composition, c->w, c->h, &c->mem, &c->bitmap, &c->oldBitmap)) return false;
  if (whiteStart) PatBlt(c->mem, 0, 0, c->w, c->h, WHITENESS);
  else BitBlt(c->mem, 0, 0, c->w, c->h, c->composition, c->x, c->y, SRCCOPY);
  c->colour = colour;
  c->draw = c->mem;
  c->ink = colour;
  if (GetNearestColor(c->mem, colour) != colour) {
    if (!MakeBitmapDc(c->composition, c->w, c->h, &c->second, &c->secondBitmap, &c->oldSecond)) {
      FreeCanvas(*c);
      return false;
    }
    PatBlt(c->second, 0, 0, c->w, c->h, WHITENESS);
    c->draw = c->second;
    c->ink = RGB(0, 0, 0);
  }
  SetBkMode(c->draw, TRANSPARENT);
  SetTextColor(c->draw, c->ink);
  c->pen = CreatePen(PS_SOLID, 1, c->ink);
  if (c->pen) c->oldPen = SelectObject(c->draw, c->pen);
  c->oldBrush = SelectObject(c->draw, GetStockObject(NULL_BRUSH));
  return true;
}

// Colours the second bitmap's black text and merges it into the first,
// then copies the first into the composition, and frees everything.
void CloseCanvas(Canvas& c, bool multiply) {
  if (c.draw != nullptr && c.oldPen != nullptr) SelectObject(c.draw, c.oldPen);
  if (c.draw != nullptr && c.oldBrush != nullptr) SelectObject(c.draw, c.oldBrush);
  c.oldPen = c.oldBrush = nullptr;
  if (c.second) {
    HBRUSH brush = CreateSolidBrush(c.colour);
    HGDIOBJ old = brush ? SelectObject(c.second, brush) : nullptr;
    if (multiply) {
      // The black text takes the colour; white stays white; ANDed in.
      PatBlt(c.second, 0, 0, c.w, c.h, kRopPaintPattern);
      BitBlt(c.mem, 0, 0, c.w, c.h, c.second, 0, 0, SRCAND);
    } else {
      // Cut the text out, then paint it in the colour.
      BitBlt(c.mem, 0, 0, c.w, c.h, c.second, 0, 0, SRCAND);
      PatBlt(c.second, 0, 0, c.w, c.h, DSTINVERT);
      PatBlt(c.second, 0, 0, c.w, c.h, kRopMaskPattern);
      BitBlt(c.mem, 0, 0, c.w, c.h, c.second, 0, 0, SRCPAINT);
    }
    if (old) SelectObject(c.second, old);
    if (brush) DeleteObject(brush);
  }
  BitBlt(c.composition, c.x, c.y, c.w, c.h, c.mem, 0, 0, multiply ? SRCAND : SRCCOPY);
  FreeCanvas(c);
}

// The preview font: the page's dialog font with the face, the height that
// makes 50 preview pixels the paper's shorter side, the turn, and the style.
HFONT PreviewFont(DriverContext* ctx, ControlRecord* control, const std::u16string& face, LONG style, LONG points,
                  LONG degrees) {
  LOGFONTW lf{};
  HWND page = control != nullptr && control->window != nullptr ? GetParent(control->window) : nullptr;
  if (page != nullptr) {
    auto dialogFont = reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0));
    if (dialogFont == nullptr || GetObjectW(dialogFont, sizeof lf, &lf) != static_cast<int>(sizeof lf)) lf = LOGFONTW{};
  }
  LONG shortSide = 0, resolution = 0;
  PaperScale(ctx, &shortSide, &resolution);
  const LONG angle = ((degrees % 360) + 360) % 360;  // the tables hold 0-359
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = 0;
  for (int i = 0; i < LF_FACESIZE; ++i) lf.lfFaceName[i] = i < static_cast<int>(face.size()) ? face[i] : 0;
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  lf.lfHeight = StampPreviewFontHeight(points, shortSide, resolution, angle != 0);
  lf.lfEscapement = angle * 10;
  lf.lfOrientation = lf.lfEscapement;
  if (style == 1 || style == 3) lf.lfWeight = FW_BOLD;
  if (style == 2 || style == 3) lf.lfItalic = 1;
  return CreateFontIndirectW(&lf);
}

// The text's box: its extent, widened to the sum of the characters' A + B
// + C widths when that is larger (a first negative A and a last negative C
// counted in full).
SIZE TextBox(HDC dc, const std::u16string& text) {
  SIZE extent{0, 0};
  if (text.empty()) return extent;
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  LONG sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    ABC abc{};
    if (!GetCharABCWidthsW(dc, text[i], text[i], &abc)) return extent;
    sum += abc.abcA + static_cast<LONG>(abc.abcB) + abc.abcC;
    if (i == 0 && abc.abcA < 0) sum -= abc.abcA;
    if (i + 1 == text.size() && abc.abcC < 0) sum -= abc.abcC;
  }
  extent.cx = std::max(extent.cx, sum);
  return extent;
}

// A text box turned about (px, py) by the angle: its four corners and the
// text origin (ox, oy), all moved by (dx, dy).
struct Turned {
  POINT corners[4];
  POINT origin;
  LONG ew = 0, eh = 0;
};

void Turn(LONG angle, LONG px, LONG py, LONG x, LONG y, POINT* out) {
  LONG rx = 0, ry = 0;
  StampRotatePoint(angle, x - px, y - py, &rx, &ry);
  *out = POINT{rx + px, ry + py};
}

// The stamp's frame geometry: a circle frame turns the centred box inside
// a square about its centre; otherwise the box turns about its corner and
// is moved so that its smallest x and y are 0.
Turned StampGeometry(LONG angle, LONG effect, LONG tw, LONG th) {
  Turned t;
  if (effect == 2) {
    const LONG side = std::max(tw, th) + 12;
    const LONG bx = (side - tw) / 2, by = (side - th) / 2, c = side / 2;
    const LONG xs[4] = {bx, bx, bx + tw, bx + tw}, ys[4] = {by, by + th, by + th, by};
    for (int i = 0; i < 4; ++i) Turn(angle, c, c, xs[i], ys[i], &t.corners[i]);
    Turn(angle, c, c, bx + 1, by + 5, &t.origin);
    t.ew = t.eh = side;
    return t;
  }
  const LONG xs[4] = {0, 0, tw, tw}, ys[4] = {0, th, th, 0};
  for (int i = 0; i < 4; ++i) Turn(angle, 0, 0, xs[i], ys[i], &t.corners[i]);
  Turn(angle, 0, 0, 1, 5, &t.origin);
  LONG minX = t.corners[0].x, minY = t.corners[0].y, maxX = minX, maxY = minY;
  for (const POINT& p : t.corners) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  for (POINT& p : t.corners) p = POINT{p.x - minX, p.y - minY};
  t.origin = POINT{t.origin.x - minX, t.origin.y - minY};
  t.ew = maxX - minX;
  t.eh = maxY - minY;
  return t;
}

// One stamp at (x, y): the text at its turned origin, and its frame.
void DrawStampCell(HDC dc, const std::u16string& text, const Turned& t, LONG effect, LONG x, LONG y) {
  TextOutW(dc, x + t.origin.x, y + t.origin.y, text.c_str(), static_cast<int>(text.size()));
  if (effect == 1) {
    POINT pts[4];
    for (int i = 0; i < 4; ++i) pts[i] = POINT{t.corners[i].x + x, t.corners[i].y + y};
    Polygon(dc, pts, 4);
  } else if (effect == 2) {
    Ellipse(dc, x, y, x + t.ew, y + t.eh);
  }
}

void DrawStampText(DriverContext* ctx, ControlRecord* control, const WORD* keys, Canvas& c) {
  const std::u16string text = Text(ctx, ItemFindByKey(ctx, keys[kKeyText]));
  const std::u16string face = Text(ctx, ItemFindByKey(ctx, keys[kKeyFace]));
  const LONG style = StoredByKey(ctx, keys[kKeyStyle]), effect = StoredByKey(ctx, keys[kKeyEffect]);
  const LONG angle = ShownByKey(ctx, keys[kKeyAngle]), points = ShownByKey(ctx, keys[kKeyPoints]);
  const LONG position = StoredByKey(ctx, keys[kKeyPosition]), tile = StoredByKey(ctx, keys[kKeyTile]);
  if (text.empty()) return;  // nothing to draw; the bitmap is still merged
  HFONT font = PreviewFont(ctx, control, face, style, points, angle);
  if (font == nullptr) return;
  HGDIOBJ oldFont = SelectObject(c.draw, font);
  SIZE box = TextBox(c.draw, text);
  const Turned t = StampGeometry(angle, effect, box.cx + 2, box.cy + 10);
  const bool outline = effect == 3;
  if (outline) BeginPath(c.draw);
  if (tile == 1) {
    for (LONG y = 0; y < c.h; y += t.eh + 1)
      for (LONG x = 0; x < c.w; x += t.ew + 1) DrawStampCell(c.draw, text, t, effect, x, y);
  } else {
    LONG x = 0, y = 0;
    StampPlace(position, c.w, c.h, t.ew, t.eh, &x, &y);
    DrawStampCell(c.draw, text, t, effect, x, y);
  }
  if (outline) {
    EndPath(c.draw);
    StrokePath(c.draw);
  }
  SelectObject(c.draw, oldFont);
  DeleteObject(font);
}

void DrawStampPicture(DriverContext* ctx, const WORD* keys, Canvas& c) {
  const std::u16string path = Text(ctx, ItemFindByKey(ctx, keys[kKeyPicture]));
  if (path.empty()) return;
  LONG pw = 0, ph = 0;
  HBITMAP picture = ResCreateBmpBitmap(path.c_str(), &pw, &ph);
  if (picture == nullptr) return;  // missing, or not a 40-byte-header bitmap
  LONG shortSide = 0, resolution = 0;
  PaperScale(ctx, &shortSide, &resolution);
  const LONG scale = ShownByKey(ctx, keys[kKeyScale]);
  const LONG iw = StampImagePreviewSize(pw, scale, resolution, shortSide, kMaxPictureSide);
  const LONG ih = StampImagePreviewSize(ph, scale, resolution, shortSide, kMaxPictureSide);
  HDC source = CreateCompatibleDC(c.mem);
  HGDIOBJ old = source ? SelectObject(source, picture) : nullptr;
  if (old != nullptr && iw > 0 && ih > 0) {
    SetStretchBltMode(c.mem, HALFTONE);
    if (StoredByKey(ctx, keys[kKeyTile]) == 1) {
      for (LONG y = 0; y < c.h; y += ih)
        for (LONG x = 0; x < c.w; x += iw) StretchBlt(c.mem, x, y, iw, ih, source, 0, 0, pw, ph, SRCCOPY);
    } else {
      LONG x = 0, y = 0;
      StampPlace(StoredByKey(ctx, keys[kKeyPosition]), c.w, c.h, iw, ih, &x, &y);
      StretchBlt(c.mem, x, y, iw, ih, source, 0, 0, pw, ph, SRCCOPY);
    }
  }
  if (old) SelectObject(source, old);
  if (source) DeleteDC(source);
  DeleteObject(picture);
}

// The extent of a text box turned about its origin (no frame), and where
// the origin lands once the smallest x and y are 0.
void GuardExtent(LONG angle, LONG tw, LONG th, LONG* ew, LONG* eh, POINT* origin) {
  const LONG xs[4] = {0, 0, tw, tw}, ys[4] = {0, th, th, 0};
  LONG minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    LONG x = 0, y = 0;
    StampRotatePoint(angle, xs[i], ys[i], &x, &y);
    minX = i ? std::min(minX, x) : x;
    minY = i ? std::min(minY, y) : y;
    maxX = i ? std::max(maxX, x) : x;
    maxY = i ? std::max(maxY, y) : y;
  }
  *ew = maxX - minX;
  *eh = maxY - minY;
  *origin = POINT{-minX, -minY};
}

void FillColour(HDC dc, LONG w, LONG h, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, w, h};
  if (brush) FillRect(dc, &all, brush);
  if (brush) DeleteObject(brush);
}

void DrawGuardText(DriverContext* ctx, ControlRecord* control, Canvas& c) {
  const std::u16string text = Text(ctx, ItemFindById(ctx, ItemId::zdmCopyProtectChar));
  if (text.empty()) return;
  const std::u16string face = Text(ctx, ItemFindById(ctx, ItemId::zdmCopyProtectFontName));
  const LONG style = Stored(ctx, ItemId::zdmCopyProtectFontStyle);
  const LONG points = ShownById(ctx, ItemId::zdmCopyProtectFontPoint);
  const LONG angle = ((ShownById(ctx, ItemId::zdmCopyProtectAngle) % 360) + 360) % 360;
  const bool reverse = Stored(ctx, ItemId::zdmCopyProtectFuncSelectReverse) == 1;
  const bool repeat = Stored(ctx, ItemId::zdmCopyProtectFuncSelectRepeat) == 1;
  const bool outline = Stored(ctx, ItemId::zdmCopyProtectFuncSelectOutline) != 0;
  HFONT font = PreviewFont(ctx, control, face, style, points, angle);
  if (font == nullptr) return;
  // The reversed rows' font: turned by a further half turn.
  HFONT turnedFont = reverse ? PreviewFont(ctx, control, face, style, points, (angle + 180) % 360) : nullptr;
  HGDIOBJ oldFont = SelectObject(c.draw, font);
  SIZE box = TextBox(c.draw, text);
  LONG ew = 0, eh = 0, rw = 0, rh = 0;
  POINT origin{}, rorigin{};
  GuardExtent(angle, box.cx, box.cy, &ew, &eh, &origin);
  if (turnedFont) {
    SelectObject(c.draw, turnedFont);
    SIZE rbox = TextBox(c.draw, text);
    GuardExtent((angle + 180) % 360, rbox.cx, rbox.cy, &rw, &rh, &rorigin);
    SelectObject(c.draw, font);
  }
  const int n = static_cast<int>(text.size());
  if (outline) BeginPath(c.draw);
  if (repeat) {
    const LONG pitch = Stored(ctx, ItemId::zdmCopyProtectLinePitch) / 70;
    int row = 0;
    for (LONG y = 0; y < c.h; y += eh + pitch, ++row) {
      if (turnedFont && row % 2 == 1) {
        // Every second row runs from the right edge leftwards, upside down.
        SelectObject(c.draw, turnedFont);
        for (LONG x = c.w - rw; x + rw > 0; x -= rw + 1)
          TextOutW(c.draw, x + rorigin.x, y + rorigin.y, text.c_str(), n);
        SelectObject(c.draw, font);
      } else {
        for (LONG x = 0; x < c.w; x += ew + 1) TextOutW(c.draw, x + origin.x, y + origin.y, text.c_str(), n);
      }
      if (eh + pitch <= 0) break;
    }
  } else {
    LONG x = 0, y = 0;
    StampPlace(Stored(ctx, ItemId::zdmCopyProtectPosi), c.w, c.h, ew, eh, &x, &y);
    TextOutW(c.draw, x + origin.x, y + origin.y, text.c_str(), n);
  }
  if (outline) {
    EndPath(c.draw);
    StrokePath(c.draw);
  }
  SelectObject(c.draw, oldFont);
  DeleteObject(font);
  if (turnedFont) DeleteObject(turnedFont);
}

}  // namespace

void UiDrawStampPreview(DriverContext* ctx, ControlRecord* control, LONG width, LONG height, HDC,
                        const RECT* rect) {
  if (ctx == nullptr || Stored(ctx, ItemId::zdmFuncSelectWaterMark) == 0) return;
  const auto* sub = CtlSubRecordOf<StampKeysSubRecord>(control);
  if (sub == nullptr) return;
  const LONG kind = Stored(ctx, ItemId::zdmWmKind);
  if (kind != 1 && kind != 2) return;
  const bool opaque = StoredByKey(ctx, sub->keys[kKeyOpaque]) != 0;
  const DWORD colour =
      StampPreviewColor(StoredByKey(ctx, sub->keys[kKeyColour]), ShownByKey(ctx, sub->keys[kKeyDensity]), 100);
  Canvas c;
  if (!OpenCanvas(ctx, width, height, rect, false, !opaque, colour, &c)) return;
  if (kind == 1) DrawStampText(ctx, control, sub->keys, c);
  else DrawStampPicture(ctx, sub->keys, c);
  CloseCanvas(c, !opaque);
}

void UiDrawCopyGuardPreview(DriverContext* ctx, ControlRecord* control, LONG width, LONG height, HDC,
                            const RECT* rect) {
  if (ctx == nullptr || control == nullptr || Stored(ctx, ItemId::zdmFuncSelectCopyProtect) == 0) return;
  if (control->controlId != kGuardSample && control->controlId != kGuardText) return;
  const bool guard = Stored(ctx, ItemId::zdmCopyProtectFuncSelectCopyGuard) != 0;
  // The text preview shows the data file's density while the guard is on.
  const LONG density = control->controlId == kGuardText && guard
                           ? ImgGetDefaultValue(ItemId::zdmCopyProtectDensity, ctx)
                           : ShownById(ctx, ItemId::zdmCopyProtectDensity);
  const DWORD colour = StampPreviewColor(Stored(ctx, ItemId::zdmCopyProtectColor), density, 5);
  Canvas c;
  if (!OpenCanvas(ctx, width, height, rect, true, false, colour, &c)) return;
  if (control->controlId == kGuardSample) {
    FillColour(c.mem, c.w, c.h, colour);
  } else {
    if (guard) FillColour(c.mem, c.w, c.h, colour);
    DrawGuardText(ctx, control, c);
  }
  CloseCanvas(c, false);
}

// The stamp module's answer to event 7: both previews over the picture.
void StampDrawPreviews(DriverContext* ctx, const ModEvDrawValueImageArgs* args) {
  if (args == nullptr) return;
  UiDrawStampPreview(ctx, args->control, args->x, args->y, nullptr, args->rect);
  UiDrawCopyGuardPreview(ctx, args->control, args->x, args->y, nullptr, args->rect);
}
