// The looks of the standard controls (see control_paint.h).
#include "controls/control_paint.h"

#include <algorithm>

#include "internal/user_internal.h"

namespace winsys {

namespace {

// The box and the discs take their sizes from this, and the discs stay concentric if it changes;
// Tick's strokes are fixed numbers that fit 13.
constexpr int kMark = 13;  // check box and radio button mark, in pixels

RECT Client(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return rc;
}

void Fill(HDC hdc, RECT rc, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(hdc, &rc, b);
  DeleteObject(b);
}

// Marks drawn a run of pixels at a time: each run is one fill, not one
// call a pixel. The runs of one mark share its brush.
class Runs {
 public:
  Runs(HDC hdc, COLORREF c) : hdc_(hdc), brush_(CreateSolidBrush(c)) {}
  ~Runs() { DeleteObject(brush_); }
  // A copy would delete the same brush twice.
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;
  // The pixels [left, right) x [top, bottom).
  void Put(int left, int top, int right, int bottom) {
    const RECT r{left, top, right, bottom};
    FillRect(hdc_, &r, brush_);
  }

 private:
  HDC hdc_;
  HBRUSH brush_;
};

// A tick: three short strokes, two pixels thick.
void Tick(HDC hdc, int x, int y, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(hdc, pen);
  // Each pass draws the same two-segment line one pixel lower. LineTo leaves out its end point, so
  // the tick covers x + 2 to x + 8 and y + 3 to y + 9, clear of the box's frame.
  for (int d = 0; d < 3; ++d) {
    MoveToEx(hdc, x + 2, y + 5 + d, nullptr);
    LineTo(hdc, x + 4, y + 7 + d);
    LineTo(hdc, x + 9, y + 2 + d);
  }
  // The pen has to leave the DC first: a selected pen can't be deleted.
  SelectObject(hdc, old);
  DeleteObject(pen);
}

// A disc of diameter `size` at (x, y), by the pixel centres inside it.
void Disc(HDC hdc, int x, int y, int size, COLORREF c) {
  // Doubled distances keep the test in whole numbers: the centre of pixel i lies at 2i + 1 - size.
  // For size 4 the limit is 16; in row 0 dy is -3, so pixel 0 fails (9 + 9) and pixel 1 passes (1
  // + 9), giving the run [1, 3). Row 1 spans [0, 4).
  int r2 = size * size;  // (2r)^2, in half-pixel units
  Runs runs(hdc, c);
  for (int j = 0; j < size; ++j) {
    // The row's pixels inside: one run, from the first to its mirror.
    const int dy = 2 * j + 1 - size;
    int i = 0;
    while (i < size && (2 * i + 1 - size) * (2 * i + 1 - size) + dy * dy > r2) ++i;
    if (i < size) runs.Put(x + i, y + j, x + size - i, y + j + 1);
  }
}

}  // namespace

// `pushed` matters only to push buttons, `check` only to the marks. A kind not named below is
// drawn as a check box.
void PaintButton(HWND hwnd, HDC hdc, UINT check, bool pushed) {
  Window* w = Get(hwnd);
  RECT rc = Client(hwnd);
  DWORD kind = w->style & BS_TYPEMASK;
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  if (kind == BS_OWNERDRAW) return;  // its parent draws it
  if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    RECT face = rc;
    if (kind == BS_DEFPUSHBUTTON) {
      FrameSys(hdc, rc, COLOR_WINDOWTEXT);
      face = RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    }
    Frame3D(hdc, face, pushed);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // Moved only after Frame3D, so the text shifts one pixel right and down while the edges stay
    // put.
    if (pushed) face = RECT{face.left + 1, face.top + 1, face.right + 1, face.bottom + 1};
    DrawText16(hdc, w->text, face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  // No text colour is set after this, so labels take the one the DC then holds; `enabled` changes
  // just the mark and its interior.
  HBRUSH back = ControlColours(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  FillRect(hdc, &rc, back);
  if (kind == BS_GROUPBOX) {
    int lh = LineHeight();
    RECT frame{rc.left, rc.top + lh / 2, rc.right, rc.bottom};
    FrameSys(hdc, frame, COLOR_BTNSHADOW);
    SIZE ext{};
    GetTextExtentPoint32W(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &ext);
    // Filled after the frame to cut a gap in it, two pixels wider than the text on each side: a
    // caption 30 pixels wide clears 8 to 42 and is written from 10.
    RECT label{rc.left + 8, rc.top, rc.left + 12 + ext.cx, rc.top + lh};
    FillRect(hdc, &label, back);
    label.left += 2;
    DrawText16(hdc, w->text, label, DT_LEFT | DT_SINGLELINE);
    return;
  }
  int top = rc.top + (rc.bottom - rc.top - kMark) / 2;
  bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
  COLORREF mark = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  if (radio) {
    // Painted from the outside in: diameter 12, then 10, which leaves a ring one pixel wide, then
    // a dot of 4. All share the centre (rc.left + 6, top + 6).
    Disc(hdc, rc.left, top, kMark - 1, GetSysColor(COLOR_BTNSHADOW));
    Disc(hdc, rc.left + 1, top + 1, kMark - 3, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    if (check == BST_CHECKED) Disc(hdc, rc.left + 4, top + 4, kMark - 9, mark);
  } else {
    RECT box{rc.left, top, rc.left + kMark, top + kMark};
    FrameSys(hdc, box, COLOR_BTNSHADOW);
    RECT inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    FillRect(hdc, &inner, GetSysColorBrush(enabled && check != BST_INDETERMINATE ? COLOR_WINDOW : COLOR_BTNFACE));
    if (check == BST_CHECKED) Tick(hdc, box.left, box.top, mark);
    if (check == BST_INDETERMINATE) Tick(hdc, box.left, box.top, GetSysColor(COLOR_GRAYTEXT));
  }
  RECT label{rc.left + kMark + 4, rc.top, rc.right, rc.bottom};
  DrawText16(hdc, w->text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void PaintStatic(HWND hwnd, HDC hdc) {
  Window* w = Get(hwnd);
  RECT rc = Client(hwnd);
  FillRect(hdc, &rc, ControlColours(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
  // The kinds are numbers, not flags, so the whole value is compared: SS_BITMAP (14) contains the
  // bit of SS_RIGHT (2). Kinds not tested here are drawn as left-aligned text.
  DWORD kind = w->style & 0x1F;
  if (kind == SS_BITMAP) return;  // pictures are not drawn yet
  UINT align = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  DrawText16(hdc, w->text, rc, align | DT_WORDBREAK);
}

void PaintEdit(HWND hwnd, HDC hdc, size_t selStart, size_t selEnd) {
  Window* w = Get(hwnd);
  RECT rc = Client(hwnd);
  bool plain = IsWindowEnabled(hwnd) && !(w->style & ES_READONLY);
  HBRUSH back = ControlColours(hwnd, hdc, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                               plain ? COLOR_WINDOW : COLOR_BTNFACE);
  FillRect(hdc, &rc, back);
  if (w->style & WS_BORDER || w->exStyle & WS_EX_CLIENTEDGE) {
    FrameSys(hdc, rc, COLOR_BTNSHADOW);
    rc = RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
  }
  RECT text{rc.left + 2, rc.top, rc.right - 2, rc.bottom};
  UINT fmt = DT_NOPREFIX | ((w->style & ES_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER));
  bool focused = GetFocus() == hwnd;
  // The highlighted form below lays its parts side by side on one line, which wrapped text can't
  // use. The bound on selEnd also protects substr, which throws when its start lies beyond the end
  // of the text.
  if (!focused || selStart >= selEnd || (w->style & ES_MULTILINE) || selEnd > w->text.size()) {
    DrawText16(hdc, w->text, text, fmt);
    return;
  }
  // The selection shows highlighted while the edit has the focus.
  const std::u16string parts[3] = {w->text.substr(0, selStart), w->text.substr(selStart, selEnd - selStart),
                                   w->text.substr(selEnd)};
  RECT at = text;
  // `at.left` moves on by each part's measured width. With "hello", selection 1 to 3, no border
  // and widths of 6 and 14, "h" starts at 2, "el" at 8 and "lo" at 22.
  for (int i = 0; i < 3; ++i) {
    SIZE ext{};
    GetTextExtentPoint32W(hdc, parts[i].c_str(), static_cast<int>(parts[i].size()), &ext);
    if (i == 1) {
      // Opaque mode fills the text's own background with the highlight colour. Mode and text
      // colour are put back for the third part; the background colour can stay, as transparent
      // drawing ignores it.
      SetBkMode(hdc, OPAQUE);
      SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
      COLORREF old = SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      DrawText16(hdc, parts[i], at, fmt);
      SetTextColor(hdc, old);
      SetBkMode(hdc, TRANSPARENT);
    } else {
      DrawText16(hdc, parts[i], at, fmt);
    }
    at.left += ext.cx;
  }
}

void PaintList(HWND hwnd, HDC hdc, const ItemList& list) {
  Window* w = Get(hwnd);
  RECT rc = Client(hwnd);
  FillRect(hdc, &rc, ControlColours(hwnd, hdc, WM_CTLCOLORLISTBOX, COLOR_WINDOW));
  if (w->style & WS_BORDER || w->exStyle & WS_EX_CLIENTEDGE) {
    FrameSys(hdc, rc, COLOR_BTNSHADOW);
    rc = RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
  }
  int lh = LineHeight();
  if (lh <= 0) return;
  COLORREF text = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  // The last row may be cut off: 16-pixel lines in 40 pixels give rows 0-16, 16-32 and 32-40. A
  // `sel` of -1 matches no row.
  for (int i = std::max(0, list.top), y = rc.top; i < list.Count() && y < rc.bottom; ++i, y += lh) {
    RECT row{rc.left, y, rc.right, std::min<LONG>(y + lh, rc.bottom)};
    if (i == list.sel) {
      Fill(hdc, row, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      // Needed on each pass, since the selected row leaves its own colour in the DC. It also
      // replaces any text colour set by ControlColours.
      SetTextColor(hdc, text);
    }
    RECT label{row.left + 2, row.top, row.right - 2, row.bottom};
    DrawText16(hdc, list.At(i)->text, label, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

// Without `ownerField` this draws the selected item's text itself; with it, it reports where the
// item goes and leaves that area as plain background for the caller to draw in afterwards.
void PaintCombo(HWND hwnd, HDC hdc, const ItemList& list, int fieldHeight, RECT* ownerField) {
  RECT rc = Client(hwnd);
  // Only the closed face shows: a field with the selected item and the
  // drop-down button; the template's height is the dropped list's.
  int lh = fieldHeight > 0 ? fieldHeight : LineHeight();
  // All drawing below uses this shortened rectangle. A 16-pixel line gives a face 24 pixels high,
  // or less in a lower client area.
  rc.bottom = std::min<LONG>(rc.bottom, rc.top + lh + 8);
  HBRUSH back = ControlColours(hwnd, hdc, WM_CTLCOLOREDIT, COLOR_WINDOW);
  FillRect(hdc, &rc, back);
  FrameSys(hdc, rc, COLOR_BTNSHADOW);
  int arrowW = GetSystemMetrics(SM_CXVSCROLL);
  RECT button{rc.right - 1 - arrowW, rc.top + 1, rc.right - 1, rc.bottom - 1};
  FillRect(hdc, &button, GetSysColorBrush(COLOR_BTNFACE));
  Frame3D(hdc, button, false);
  // The arrow: a small triangle pointing down.
  int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
  COLORREF arrow = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  Runs runs(hdc, arrow);
  // Runs of 7, 5 and 3 pixels, each centred on cx.
  for (int row = 0; row < 3; ++row) runs.Put(cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1);
  if (ownerField) {
    *ownerField = RECT{rc.left + 3, rc.top + 3, button.left - 1, rc.bottom - 3};
    return;
  }
  if (const Item* it = list.At(list.sel)) {
    RECT label{rc.left + 3, rc.top + 1, button.left - 1, rc.bottom - 1};
    DrawText16(hdc, it->text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

namespace {
// A rectangle given along and across a bar.
RECT Span(bool vertical, int from, int to, const RECT& rc) {
  return vertical ? RECT{rc.left, from, rc.right, to} : RECT{from, rc.top, to, rc.bottom};
}

// A small triangle centred in r pointing to the start (up or left) when
// `back`, else to the end.
void Arrowhead(HDC hdc, const RECT& r, bool vertical, bool back, COLORREF c) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  Runs runs(hdc, c);
  // Row 0 is the one-pixel tip, row 2 the base of five. With `back`, d runs -1, 0, 1 and puts the
  // tip nearest the start; otherwise 1, 0, -1 puts it nearest the end.
  for (int row = 0; row < 3; ++row) {
    int d = back ? row - 1 : 1 - row;
    if (vertical) runs.Put(cx - row, cy + d, cx + row + 1, cy + d + 1);
    else runs.Put(cx + d, cy - row, cx + d + 1, cy + row + 1);
  }
}
}  // namespace

void PaintScrollBar(HWND hwnd, HDC hdc, const ScrollGeometry& g) {
  RECT rc = Client(hwnd);
  HBRUSH back = ControlColours(hwnd, hdc, WM_CTLCOLORSCROLLBAR, COLOR_BTNHIGHLIGHT);
  FillRect(hdc, &rc, back);
  COLORREF mark = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  RECT first = Span(g.vertical, 0, g.arrow, rc), last = Span(g.vertical, g.length - g.arrow, g.length, rc);
  for (const RECT* a : {&first, &last}) {
    FillRect(hdc, a, GetSysColorBrush(COLOR_BTNFACE));
    Frame3D(hdc, *a, false);
    Arrowhead(hdc, *a, g.vertical, a == &first, mark);
  }
  if (!g.showThumb) return;
  // thumbStart counts from the start of the bar, not from the end of the first arrow.
  RECT thumb = Span(g.vertical, g.thumbStart, g.thumbStart + g.thumbSize, rc);
  FillRect(hdc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
  Frame3D(hdc, thumb, false);
}

void PaintTrackbar(HWND hwnd, HDC hdc, const TrackGeometry& g) {
  RECT rc = Client(hwnd);
  HBRUSH back = ControlColours(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  FillRect(hdc, &rc, back);
  // The channel: a sunken groove four pixels thick across the middle.
  int mid = g.vertical ? (rc.left + rc.right) / 2 : (rc.top + rc.bottom) / 2;
  // The + 1 is there because a RECT leaves out its right and bottom edges, while the pixel at
  // `last` belongs to the channel.
  RECT groove = g.vertical ? RECT{mid - 2, g.first, mid + 2, g.last + 1} : RECT{g.first, mid - 2, g.last + 1, mid + 2};
  FillRect(hdc, &groove, GetSysColorBrush(COLOR_WINDOW));
  Frame3D(hdc, groove, true);
  // 11 / 2 is 5, so a thumb centred on 50 takes pixels 45 to 55. It is drawn after the groove in
  // order to lie on top.
  int half = kTrackThumb / 2;
  RECT thumb = g.vertical ? RECT{mid - 5, g.thumbCentre - half, mid + 6, g.thumbCentre + half + 1}
                          : RECT{g.thumbCentre - half, mid - 5, g.thumbCentre + half + 1, mid + 6};
  FillRect(hdc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
  Frame3D(hdc, thumb, false);
  if (GetFocus() == hwnd) FrameSys(hdc, rc, COLOR_BTNSHADOW);
}

void PaintUpDown(HWND hwnd, HDC hdc, bool horizontal, int pressed) {
  RECT rc = Client(hwnd);
  COLORREF mark = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  // With an odd size the second half gets the extra pixel: 21 splits into 10 and 11.
  int mid = horizontal ? (rc.left + rc.right) / 2 : (rc.top + rc.bottom) / 2;
  // The half towards the start of the control (top, or left) comes first.
  RECT first = Span(!horizontal, horizontal ? rc.left : rc.top, mid, rc);
  RECT second = Span(!horizontal, mid, horizontal ? rc.right : rc.bottom, rc);
  int firstStep = horizontal ? -1 : 1;  // the top half steps up; the left half steps down
  for (const RECT* half : {&first, &second}) {
    // A `pressed` of 0 equals neither step, so both halves are then raised.
    int step = half == &first ? firstStep : -firstStep;
    FillRect(hdc, half, GetSysColorBrush(COLOR_BTNFACE));
    Frame3D(hdc, *half, pressed == step);
    Arrowhead(hdc, *half, !horizontal, half == &first, mark);
  }
}

}  // namespace winsys
