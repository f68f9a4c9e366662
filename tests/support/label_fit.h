// Labels that hold their text on their one line. A label is a static text
// without an id of its own, ten dialog units high: a text too long for its
// width breaks, and only the first line shows. Each label's text is
// measured in the label's own font against its room as the windows stand
// at the moment of the call: the label's client width, up to the first
// window shown beside it that begins inside it (a label paints its whole
// window over such a window, or the window covers the text's end).
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "plat/ui_harness.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/user.h"

namespace zematest {

struct LabelFit {
  int labels = 0;              // labels measured
  std::set<std::string> cut;   // each label cut: where, text, width > room
  // The labels cut, a line each.
  std::string Cut() const {
    std::string lines;
    for (const std::string& c : cut) lines += "\n  " + c;
    return lines;
  }
};

// Whether the window is a label: a static text without an id of its own.
inline bool IsLabel(HWND w) {
  WCHAR cls[16] = {};
  GetClassNameW(w, cls, 16);
  return std::u16string(cls) == u"STATIC" && static_cast<WORD>(GetDlgCtrlID(w)) == 0xFFFF;
}

// Measures the label's text in its own font against `room` pixels from
// its left edge, noting it under `where` (and `why` the room ends there)
// when it is cut. A label without text is not counted.
inline void MeasureLabel(HWND w, LONG room, const std::string& where, const std::string& why, LabelFit* fit) {
  WCHAR text[256] = {};
  const int n = GetWindowTextW(w, text, 256);
  if (n == 0) return;
  ++fit->labels;
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0)));
  // Measured as the window draws it (DrawText's own measure, which takes a
  // character the font lacks from the font that draws it).
  RECT size{0, 0, room > 0 ? room : 0, 0};
  DrawTextW(dc, text, n, &size, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  if (size.right > room)
    fit->cut.insert(where + ": \"" + uiharness::Utf8(text) + "\" " + std::to_string(size.right) + " > " +
                    std::to_string(room) + why);
}

// Measures every label among the dialog's children (hidden ones too unless
// visibleOnly), each against its room, noting each one cut under `where`.
inline void MeasureLabels(HWND dialog, const std::string& where, bool visibleOnly, LabelFit* fit) {
  // The windows shown, as they cover the dialog.
  struct Shown {
    HWND w;
    RECT r;
    std::string name;
  };
  std::vector<Shown> shown;
  for (HWND o = GetWindow(dialog, GW_CHILD); o != nullptr; o = GetWindow(o, GW_HWNDNEXT)) {
    if (!(GetWindowLongW(o, GWL_STYLE) & WS_VISIBLE)) continue;
    Shown s{o, {}, {}};
    GetWindowRect(o, &s.r);
    WCHAR cls[32] = {};
    GetClassNameW(o, cls, 32);
    // A closed combo box shows its field only (the field's height and its
    // frame): the rest of its window is the room of the dropped list.
    if (std::u16string(cls) == u"COMBOBOX")
      s.r.bottom = std::min<LONG>(s.r.bottom, s.r.top + static_cast<LONG>(SendMessageW(o, CB_GETITEMHEIGHT, -1, 0)) + 8);
    s.name = uiharness::Utf8(cls) + " " + std::to_string(static_cast<WORD>(GetDlgCtrlID(o)));
    shown.push_back(std::move(s));
  }
  for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsLabel(w) || (visibleOnly && !IsWindowVisible(w))) continue;
    RECT client{}, at{};
    GetClientRect(w, &client);
    GetWindowRect(w, &at);
    LONG room = client.right;
    std::string beside;  // the window that ends the room, when one does
    for (const Shown& o : shown) {
      const RECT& r = o.r;
      if (o.w == w || r.left <= at.left || r.left >= at.right || r.top >= at.bottom || r.bottom <= at.top ||
          r.left - at.left >= room)
        continue;
      room = r.left - at.left;
      beside = " (up to the " + o.name + ")";
    }
    MeasureLabel(w, room, where, beside, fit);
  }
}

// Measures the text of every visible button among the dialog's children
// against the room its button leaves it, noting each one cut under
// `where`: a push button's face inside its frame, a check box's or radio
// button's width right of its mark. A button draws its text on one line
// and shows only what fits.
inline void MeasureButtons(HWND dialog, const std::string& where, LabelFit* fit) {
  constexpr LONG kFace = 2;   // a push button's frame, each side
  constexpr LONG kMark = 17;  // a check mark or radio disc and its gap
  for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    WCHAR cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (std::u16string(cls) != u"BUTTON" || !IsWindowVisible(w)) continue;
    const LONG kind = GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK;
    const bool push = kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
    const bool mark = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
                      kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
    if (!push && !mark) continue;
    RECT client{};
    GetClientRect(w, &client);
    MeasureLabel(w, push ? client.right - 2 * kFace : client.right - kMark,
                 where + " button " + std::to_string(static_cast<WORD>(GetDlgCtrlID(w))), "", fit);
  }
}

// Measures the column titles of every visible list view among the
// dialog's children against the room its header cell leaves the text (the
// header's inset before it, two pixels before the cell's right edge),
// noting each one cut under `where`: the header ends a title that does not
// fit with an ellipsis.
inline void MeasureColumnTitles(HWND dialog, const std::string& where, LabelFit* fit) {
  constexpr LONG kInset = 6, kEnd = 2;
  for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    WCHAR cls[32] = {};
    GetClassNameW(w, cls, 32);
    if (std::u16string(cls) != u"SysListView32" || !IsWindowVisible(w)) continue;
    for (int col = 0;; ++col) {
      WCHAR title[128] = {};
      LVCOLUMNW c{};
      c.mask = LVCF_TEXT | LVCF_WIDTH;
      c.pszText = title;
      c.cchTextMax = 128;
      if (!SendMessageW(w, LVM_GETCOLUMNW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&c))) break;
      const int n = static_cast<int>(std::char_traits<char16_t>::length(title));
      if (n == 0) continue;
      ++fit->labels;
      HDC dc = GetDC(w);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0)));
      RECT size{0, 0, 0, 0};
      DrawTextW(dc, title, n, &size, DT_CALCRECT | DT_SINGLELINE);
      SelectObject(dc, old);
      ReleaseDC(w, dc);
      const LONG room = c.cx - kInset - kEnd;
      if (size.right > room)
        fit->cut.insert(where + " list " + std::to_string(static_cast<WORD>(GetDlgCtrlID(w))) + " column \"" +
                        uiharness::Utf8(title) + "\" " + std::to_string(size.right) + " > " + std::to_string(room));
    }
  }
}

}  // namespace zematest
