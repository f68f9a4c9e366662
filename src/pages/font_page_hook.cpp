// Window form of the font-substitution module's page hook, for the fonts
// page 1009 and the store page 4004: the TrueType list shows every TrueType
// face of the system with the printer font that replaces it (two columns of
// one row text), the printer font list the printer's fonts; picking a
// printer font for the selected face rewrites its row and saves the table,
// and the default button brings the printer's default table back. The
// steps without windows are the module's (modules/font_module.h).
#include "modules/font_module.h"
#include "modules/module_table.h"
#include "pages/pages.h"
#include "settings/snapshots.h"
#include "win/controls.h"
#include "win/fonts.h"
#include "win/gdi.h"
#include "win/prsht.h"
#include "win/user.h"

namespace {

constexpr WORD kFaceText = 2383;       // the selected face (page 1009)
constexpr WORD kStoreFaceText = 2291;  // the selected face (page 4004)
constexpr WORD kDefaultButton = 2386;
constexpr int kRowChars = kFontRowChars + 8;

HWND Child(PageRecord* page, WORD id) { return page->window != nullptr ? GetDlgItem(page->window, id) : nullptr; }

struct EnumTarget {
  DriverContext* ctx;
  HWND list;
};

// One family of the system: a TrueType face that is not vertical gets its
// row; the enumeration always goes on.
int FontPageEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM data) {
  const auto* target = reinterpret_cast<const EnumTarget*>(data);
  if (font == nullptr || target == nullptr || !FontPageListsFace(font->lfFaceName, fontType)) return 1;
  WCHAR row[kRowChars] = {};
  FontPageRowFor(target->ctx, font->lfFaceName, row, kRowChars);
  SendMessageW(target->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  return 1;
}

int RowText(HWND list, LRESULT at, WCHAR* row, int chars) {
  row[0] = 0;
  if (at < 0 || SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) >= chars) return 0;
  return SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row)) >= 0 ? 1 : 0;
}

bool Same(const WCHAR* a, const WCHAR* b) {
  int i = 0;
  for (; a[i] != 0 && a[i] == b[i]; ++i) {
  }
  return a[i] == b[i];
}

// The selected face's name in the page's name field.
void ShowSelectedFace(PageRecord* page, HWND list) {
  WCHAR row[kRowChars] = {};
  WCHAR face[kFontRowFaceChars + 1] = {};
  if (RowText(list, SendMessageW(list, LB_GETCURSEL, 0, 0), row, kRowChars))
    FontPageRowFace(row, face, kFontRowFaceChars + 1);
  for (WORD id : {kFaceText, kStoreFaceText}) {
    if (HWND text = Child(page, id)) SetWindowTextW(text, face);
  }
}

// The printer font of the selected face selected in the printer font list
// (scrolled to it while that list is disabled).
void SelectPrinterFontOfFace(PageRecord* page, HWND faces) {
  HWND printers = Child(page, kFontPrinterList);
  if (printers == nullptr) return;
  WCHAR row[kRowChars] = {};
  if (!RowText(faces, SendMessageW(faces, LB_GETCURSEL, 0, 0), row, kRowChars)) return;
  const WCHAR* device = FontPageRowPrinterFont(row);
  const LRESULT n = SendMessageW(printers, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    WCHAR name[kRowChars] = {};
    if (!RowText(printers, i, name, kRowChars) || !Same(name, device)) continue;
    SendMessageW(printers, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    if (!IsWindowEnabled(printers)) SendMessageW(printers, LB_SETTOPINDEX, static_cast<WPARAM>(i), 0);
    return;
  }
  SendMessageW(printers, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void FillFaces(DriverContext* ctx, PageRecord* page, HWND list) {
  if (list == nullptr) return;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  EnumTarget target{ctx, list};
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesW(dc, nullptr, FontPageEnumProc, reinterpret_cast<LPARAM>(&target));
  if (dc != nullptr) ReleaseDC(nullptr, dc);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  ShowSelectedFace(page, list);
  if (HWND printers = Child(page, kFontPrinterList)) {
    SendMessageW(printers, LB_SETTOPINDEX, 0, 0);
    SendMessageW(printers, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  InvalidateRect(list, nullptr, TRUE);
}

void FillPrinterFonts(DriverContext* ctx, HWND list) {
  if (list == nullptr) return;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const int count = CtxGetDeviceFontCount(ctx);
  if (count > 0) {
    auto* names = new WCHAR[static_cast<size_t>(count)][32];
    const int n = FontPageListPrinterFonts(ctx, names, count);
    for (int i = 0; i < n; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i]));
    delete[] names;
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// The table rebuilt from every row of the TrueType list.
void SaveTable(DriverContext* ctx, HWND faces) {
  const LRESULT n = SendMessageW(faces, LB_GETCOUNT, 0, 0);
  if (n < 0) return;
  auto* rows = new WCHAR[static_cast<size_t>(n > 0 ? n : 1)][kRowChars];
  auto* pointers = new const WCHAR*[static_cast<size_t>(n > 0 ? n : 1)];
  for (LRESULT i = 0; i < n; ++i) {
    RowText(faces, i, rows[i], kRowChars);
    pointers[i] = rows[i];
  }
  FontPageSaveRows(ctx, pointers, static_cast<int>(n));
  delete[] pointers;
  delete[] rows;
}

// A printer font picked for the selected face: the face's row names it.
void ReplaceSelectedRow(DriverContext* ctx, PageRecord* page, HWND printers) {
  HWND faces = Child(page, kFontTrueTypeList);
  if (faces == nullptr) return;
  const LRESULT at = SendMessageW(faces, LB_GETCURSEL, 0, 0);
  const LRESULT pick = SendMessageW(printers, LB_GETCURSEL, 0, 0);
  WCHAR row[kRowChars] = {};
  WCHAR device[kRowChars] = {};
  if (at < 0 || pick < 0 || !RowText(faces, at, row, kRowChars) || !RowText(printers, pick, device, kRowChars))
    return;
  WCHAR face[kFontRowFaceChars + 1] = {};
  FontPageRowFace(row, face, kFontRowFaceChars + 1);
  WCHAR changed[kRowChars] = {};
  FontPageFormatRow(face, device, changed, kRowChars);
  SendMessageW(faces, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(changed));
  SendMessageW(faces, LB_DELETESTRING, static_cast<WPARAM>(at + 1), 0);
  SendMessageW(faces, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SaveTable(ctx, faces);
  if (page->window != nullptr)
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

void DrawText32(HDC dc, const WCHAR* text, RECT area) {
  int n = 0;
  while (n < kFontRowFaceChars && text[n] != 0) ++n;
  while (n > 0 && text[n - 1] == u' ') --n;
  area.left += 2;
  DrawTextW(dc, text, n, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// A row of either list: the TrueType list in two halves (face, printer
// font) with a line between them and one below, the printer font list its
// name.
LONG DrawRow(ControlRecord* c, LPARAM lParam) {
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (d == nullptr || d->itemID == static_cast<UINT>(-1)) return 0;
  if ((d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) return 1;
  const bool disabled = !IsWindowEnabled(c->window);
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  const int backIndex = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const int textIndex = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  HDC dc = d->hDC;
  FillRect(dc, &d->rcItem, GetSysColorBrush(backIndex));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(backIndex));
  SetTextColor(dc, GetSysColor(textIndex));
  WCHAR row[kRowChars] = {};
  RowText(c->window, static_cast<LRESULT>(d->itemID), row, kRowChars);
  if (c->controlId == kFontTrueTypeList) {
    const RECT& r = d->rcItem;
    const int middle = (r.left + r.right) / 2;
    DrawText32(dc, row, RECT{r.left, r.top, middle, r.bottom});
    DrawText32(dc, FontPageRowPrinterFont(row), RECT{middle + 1, r.top, r.right, r.bottom});
    const COLORREF lines = GetSysColor(COLOR_GRAYTEXT);
    Line(dc, middle, r.top, middle, r.bottom, lines);
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, lines);
  } else {
    DrawText32(dc, row, d->rcItem);
  }
  SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  SetBkColor(dc, oldBack);
  if (d->itemState & ODS_FOCUS) DrawFocusRect(dc, &d->rcItem);
  return 1;
}

}  // namespace

LONG FontPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                  LPARAM lParam, void*) {
  if (ctx == nullptr || page == nullptr || control == nullptr || control->window == nullptr ||
      (page->pageId != kFontDevicePage && page->pageId != kFontStorePage))
    return 0;
  const WORD id = control->controlId;
  if (id != kFontTrueTypeList && id != kFontPrinterList && id != kDefaultButton) return 0;
  if (message == WM_COMMAND && LOWORD(wParam) != id) return 0;
  switch (message) {
    case WM_INITDIALOG:
      if (id == kFontTrueTypeList) {
        // The printer fonts first, so that the first face's font is found.
        HWND printers = Child(page, kFontPrinterList);
        if (printers != nullptr && SendMessageW(printers, LB_GETCOUNT, 0, 0) <= 0) FillPrinterFonts(ctx, printers);
        FillFaces(ctx, page, control->window);
        return 1;
      }
      if (id == kFontPrinterList) {
        if (SendMessageW(control->window, LB_GETCOUNT, 0, 0) <= 0) FillPrinterFonts(ctx, control->window);
        return 1;
      }
      return 0;
    case WM_DRAWITEM:
      return id == kDefaultButton ? 0 : DrawRow(control, lParam);
    case WM_COMMAND: {
      const WORD code = HIWORD(wParam);
      if (id == kFontTrueTypeList) {
        if (code != LBN_SELCHANGE) return 0;
        ShowSelectedFace(page, control->window);
        SelectPrinterFontOfFace(page, control->window);
        return 1;
      }
      if (id == kFontPrinterList) {
        if (code != LBN_SELCHANGE) return 0;
        ReplaceSelectedRow(ctx, page, control->window);
        return 1;
      }
      if (code != BN_CLICKED) return 0;
      // The printer data's default table replaces every substitution.
      CtxSetFontSubstTable(ctx, 0, nullptr);
      FillFaces(ctx, page, Child(page, kFontTrueTypeList));
      if (page->window != nullptr)
        SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
      PageRefresh(ctx, page, 1);
      return 1;
    }
    default:
      return 0;
  }
}
