// Window form of the installed-options module's page hook, for the device
// sheet's option page 1011: the owner-drawn list of installable options (a
// click or a space toggles the selected option through the option table),
// the list view of the trays the rules leave (four owner-drawn columns:
// name, paper, orientation, media) and the selected tray's paper, media,
// orientation and lock controls, which read and write that tray's items.
// The steps without windows are the module's (modules/option_module.h).
#include <iterator>

#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "modules/module_table.h"
#include "modules/option_module.h"
#include "pages/page_hook.h"
#include "pages/pages.h"
#include "rules/control_rules.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "ui/pictures.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/prsht.h"
#include "win/user.h"

namespace {

constexpr WORD kOptionPage = 1011;
constexpr WORD kOptionList = 2164;
constexpr WORD kTrayList = 2166;
constexpr WORD kTrayPaper = 2168;
constexpr WORD kTrayMedia = 2170;
constexpr WORD kTrayPortrait = 2173;
constexpr WORD kTrayLandscape = 2175;
constexpr WORD kTrayLock = 2551;
constexpr WORD kTrayDefault = 2176;
// Titles of the tray list's columns: tray, paper size, orientation, media.
constexpr UINT kColumnTitles[] = {6001, 6002, 6003, 6004};
constexpr int kOrientColumn = 2;
// Room a column's title needs beside its text: the header's inset before
// it and its edge after it.
constexpr int kTitleRoom = 10;
constexpr int kTextChars = 128;

HWND Child(PageRecord* page, WORD id) { return page->window != nullptr ? GetDlgItem(page->window, id) : nullptr; }

void MarkChanged(PageRecord* page) {
  if (page->window != nullptr)
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

void Repaint(PageRecord* page, WORD id) {
  if (HWND w = Child(page, id)) InvalidateRect(w, nullptr, TRUE);
}

void LoadText(DriverContext* ctx, UINT id, WCHAR* text, int chars) {
  text[0] = 0;
  if (id != 0) ResLoadString(ctx, id, text, chars, 0);
}

// The values of a feature of the data file, in its order, to fn(value).
template <class Fn>
void ForEachValue(DriverContext* ctx, WORD featureKey, Fn fn) {
  const DataImage* image = ctx->image;
  const DWORD record = image != nullptr && featureKey != 0 ? ImgFindUiRecordByKey(image, featureKey) : 0;
  if (record == 0) return;
  DWORD off = ImgRec<UiRecord>(image, record).options;
  // Bounded by what the image can hold, so a damaged list cannot loop.
  for (DWORD steps = 0; off != 0 && steps < ImgMaxListSteps(image); ++steps) {
    const OptionNode node = ImgRec<OptionNode>(image, off);
    off = node.next;
    fn(node.valueId);
  }
}

WORD FeatureOfItem(DriverContext* ctx, WORD item) {
  const ItemRecord* r = ItemFindById(ctx, item);
  return r != nullptr ? r->key : 0;
}

// ---------------------------------------------------------------------------
// The option list.

void FillOptions(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  HWND list = c->window;
  if (list == nullptr) return;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  ForEachValue(ctx, c->featureKey, [&](WORD key) {
    WCHAR text[kTextChars] = {};
    LoadText(ctx, key, text, kTextChars);
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), key);
  });
  (void)page;
}

int LineHeight(HDC dc) {
  SIZE size{};
  return GetTextExtentPoint32W(dc, u"X", 1, &size) && size.cy > 0 ? size.cy : 12;
}

LONG DrawOption(DriverContext* ctx, ControlRecord* c, LPARAM lParam) {
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (d == nullptr || d->itemID == static_cast<UINT>(-1)) return 0;
  if ((d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) return 1;
  const DWORD key = static_cast<DWORD>(d->itemData);
  const OptionRow* row = OptionRowFind(key);
  const bool disabled = !IsWindowEnabled(c->window) || OptionKeyIsDisabled(ctx, key) != 0;
  const bool on = row != nullptr && OptionRowIsOn(ctx, row) != 0;
  HDC dc = d->hDC;
  HBRUSH back = GetSysColorBrush(disabled ? COLOR_BTNFACE : COLOR_WINDOW);
  FillRect(dc, &d->rcItem, back);
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  const int height = LineHeight(dc);
  WCHAR text[kTextChars] = {};
  LoadText(ctx, key, text, kTextChars);
  RECT area = d->rcItem;
  area.left += 2 * height;
  DrawTextW(dc, text, -1, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The check picture, centred in the room left of the text.
  const RECT square{d->rcItem.left, d->rcItem.top, d->rcItem.left + 2 * height, d->rcItem.bottom};
  ResDrawPicture(ctx, nullptr, nullptr, nullptr, dc, &square, ResCheckPicture(on, disabled), 0, 0);
  SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  SetBkColor(dc, oldBack);
  if (d->itemState & ODS_FOCUS) DrawFocusRect(dc, &d->rcItem);
  return 1;
}

// ---------------------------------------------------------------------------
// The tray list and the selected tray's controls.

// A combo of a tray's paper or media: the values of the first tray's item
// (every tray's item takes the same values), each its text and shown value.
void FillTrayCombo(DriverContext* ctx, PageRecord* page, WORD id, WORD firstItem) {
  HWND combo = Child(page, id);
  if (combo == nullptr || SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0) return;
  ForEachValue(ctx, FeatureOfItem(ctx, firstItem), [&](WORD value) {
    WCHAR text[kTextChars] = {};
    LoadText(ctx, value, text, kTextChars);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
  });
}

void SelectComboData(HWND combo, LONG value) {
  if (combo == nullptr) return;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) {
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Shows the bound tray's paper, media, orientation and lock; writes nothing.
void LoadTrayControls(DriverContext* ctx, PageRecord* page) {
  FillTrayCombo(ctx, page, kTrayPaper, ItemId::zdmTray1Paper);
  FillTrayCombo(ctx, page, kTrayMedia, ItemId::zdmTray1Media);
  OptionTrayValues v{};
  OptionPageGetTrayValues(ctx, static_cast<WORD>(CtxWork(ctx)->optionTrayBound), &v);
  SelectComboData(Child(page, kTrayPaper), v.paper);
  SelectComboData(Child(page, kTrayMedia), v.media);
  if (page->window != nullptr) CheckRadioButton(page->window, kTrayPortrait, kTrayLandscape, v.orientRadio);
  if (HWND lock = Child(page, kTrayLock)) SendMessageW(lock, BM_SETCHECK, v.lock ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The width a column needs to show its whole title in the list's header:
// the text in the list's font, with the header's room on both sides.
int TitleWidth(HWND view, const WCHAR* title) {
  int n = 0;
  while (n < kTextChars && title[n] != 0) ++n;
  SIZE size{};
  return PageMeasureText(view, title, n, &size) ? size.cx + kTitleRoom : 0;
}

// Columns, then a row per tray the rules leave (the field bits follow),
// the first tray bound and selected, and its controls loaded.
void FillTrays(DriverContext* ctx, PageRecord* page, HWND view) {
  if (view == nullptr) return;
  if (SendMessageW(view, LVM_GETCOLUMNWIDTH, 0, 0) <= 0) {
    constexpr int kColumns = static_cast<int>(std::size(kColumnTitles));
    WCHAR titles[kColumns][kTextChars] = {};
    int widths[kColumns] = {};
    for (int i = 0; i < kColumns; ++i) {
      LoadText(ctx, kColumnTitles[i], titles[i], kTextChars);
      widths[i] = TitleWidth(view, titles[i]);
    }
    // The orientation column shows a picture of the paper's edge, so it
    // keeps the width of its title; the list's other columns share the rest
    // of the width (tray, size and paper type names), none narrower than
    // its own title.
    RECT client{};
    GetClientRect(view, &client);
    const int share = (client.right - client.left - widths[kOrientColumn]) / (kColumns - 1);
    for (int i = 0; i < kColumns; ++i) {
      if (i != kOrientColumn && widths[i] < share) widths[i] = share;
      LVCOLUMNW col{};
      col.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
      col.cx = widths[i];
      col.pszText = titles[i];
      col.iSubItem = i;
      SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
  }
  OptionTrayList trays{};
  OptionPageBuildTrays(ctx, kOptionTrayFirst, &trays);
  // Bound before the rows go in, so that their selection notices find no
  // change to load.
  CtxWork(ctx)->optionTrayBound = trays.bound;
  for (int i = 0; i < trays.count; ++i) {
    WCHAR text[kTextChars] = {};
    LoadText(ctx, trays.tray[i], text, kTextChars);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = text;
    item.lParam = trays.tray[i];
    const LRESULT at = SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (at < 0 || trays.tray[i] != trays.bound) continue;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(view, LVM_SETITEMSTATE, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&state));
  }
  LoadTrayControls(ctx, page);
}

void RebuildTrays(DriverContext* ctx, PageRecord* page) {
  HWND view = Child(page, kTrayList);
  if (view == nullptr) return;
  SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
  FillTrays(ctx, page, view);
}

LONG DrawTray(DriverContext* ctx, ControlRecord* c, LPARAM lParam) {
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (d == nullptr || d->itemID == static_cast<UINT>(-1)) return 0;
  const WORD tray = static_cast<WORD>(d->itemData);
  const bool disabled = !IsWindowEnabled(c->window);
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  const int backIndex = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const int textIndex = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  HDC dc = d->hDC;
  FillRect(dc, &d->rcItem, GetSysColorBrush(backIndex));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(backIndex));
  SetTextColor(dc, GetSysColor(textIndex));
  OptionTrayValues v{};
  OptionPageGetTrayValues(ctx, tray, &v);
  const bool hasItems = OptionTrayItemOf(ItemId::zdmTrayField0, tray) != 0;
  WCHAR texts[4][kTextChars] = {};
  LoadText(ctx, tray, texts[0], kTextChars);
  if (hasItems) {
    LoadText(ctx, static_cast<UINT>(v.paper), texts[1], kTextChars);
    LoadText(ctx, static_cast<UINT>(v.media), texts[3], kTextChars);
  }
  int left = d->rcItem.left;
  for (int col = 0; col < 4; ++col) {
    const int width = static_cast<int>(SendMessageW(c->window, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col), 0));
    RECT cell{left, d->rcItem.top, left + (width > 0 ? width : 0), d->rcItem.bottom};
    left = cell.right;
    if (col == 2) {
      if (!hasItems) continue;
      // The picture follows the orientation bit as the machine feeds it,
      // on the row's background.
      const bool landscape = v.orientRadio == kTrayLandscape;
      const bool feedsLong = ItemGetById(ctx, ItemId::zdmMachineTypeFeed) == 1;
      ExtTextOutW(dc, cell.left, cell.top, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
      ResDrawBitmap(ctx, nullptr, c, dc, &cell, cell.left + 2, (cell.top + cell.bottom) / 2,
                    MAKEINTRESOURCEW(landscape == feedsLong ? kPicTrayLying : kPicTrayUpright),
                    kPicTransparentNoTheme | kPicCentreY, 0);
      continue;
    }
    RECT text = cell;
    text.left += 2;
    ExtTextOutW(dc, text.left, text.top, ETO_CLIPPED | ETO_OPAQUE, &cell, nullptr, 0, nullptr);
    DrawTextW(dc, texts[col], -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  SetBkColor(dc, oldBack);
  if (d->itemState & ODS_FOCUS) DrawFocusRect(dc, &d->rcItem);
  return 1;
}

// A per-tray control changed: its value goes into the bound tray's item.
void StoreTrayValue(DriverContext* ctx, PageRecord* page, WORD firstItem, LONG value) {
  OptionPageSetTrayValue(ctx, static_cast<WORD>(CtxWork(ctx)->optionTrayBound), firstItem, value);
  Repaint(page, kTrayList);
}

// The orientation the radios show (landscape while 2175 is checked), into
// the tray's bit when it differs or always; answers 1 when written.
int StoreOrientation(DriverContext* ctx, PageRecord* page, bool always) {
  HWND portrait = Child(page, kTrayPortrait), landscape = Child(page, kTrayLandscape);
  if (portrait == nullptr || landscape == nullptr) return 0;
  const bool isLandscape = SendMessageW(landscape, BM_GETCHECK, 0, 0) == BST_CHECKED;
  // Before the tray's controls are loaded neither radio is set.
  if (!isLandscape && SendMessageW(portrait, BM_GETCHECK, 0, 0) != BST_CHECKED) return 0;
  const WORD tray = static_cast<WORD>(CtxWork(ctx)->optionTrayBound);
  const WORD bit = OptionTrayItemOf(ItemId::zdmTrayOrient0, tray);
  if (bit == 0) return 0;
  if (!always && (ItemGetById(ctx, bit) != 0) == isLandscape) return 0;
  StoreTrayValue(ctx, page, ItemId::zdmTrayOrient0, isLandscape ? 1 : 0);
  return 1;
}

// A click or a space on the option list: the selected option is toggled,
// the list repainted and the tray list rebuilt as the option's row asks.
void ToggleSelected(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  const LRESULT at = SendMessageW(c->window, LB_GETCURSEL, 0, 0);
  if (at >= 0 && IsWindowEnabled(c->window)) {
    const DWORD key = static_cast<DWORD>(SendMessageW(c->window, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    const LONG flags = OptionPageToggle(ctx, key);
    const OptionRow* row = OptionRowFind(key);
    if (flags >= 0 && row != nullptr) {
      if (row->repaint || (flags & kOptionRepaintList)) InvalidateRect(c->window, nullptr, TRUE);
      if (row->rebuildTrays || (flags & kOptionRebuildTrays)) RebuildTrays(ctx, page);
    }
  }
  CtlNotify(ctx, page, c, MAKEWPARAM(c->controlId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(c->window));
  MarkChanged(page);
  PageRefresh(ctx, page, 1);
}

LONG OnOptionList(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam,
                  LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The framework still subclasses the list, so that its clicks come here.
      FillOptions(ctx, page, c);
      return 0;
    case WM_DRAWITEM:
      return DrawOption(ctx, c, lParam);
    case WM_LBUTTONUP:
      // The list's own procedure ends the click (the row is selected on the
      // press) before the option under it is toggled.
      if (c->prevWndProc != 0)
        CallWindowProcW(reinterpret_cast<WNDPROC>(c->prevWndProc), c->window, message, wParam, lParam);
      ToggleSelected(ctx, page, c);
      return 1;
    case WM_CHAR:
      if (wParam != u' ') return 0;
      ToggleSelected(ctx, page, c);
      return 1;
    default:
      return 0;
  }
}

LONG OnTrayList(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (SendMessageW(c->window, LVM_GETITEMCOUNT, 0, 0) == 0) FillTrays(ctx, page, c->window);
      return 1;
    // The list view is not subclassed: a paint here is the framework's
    // showing of a value, which the rows themselves show.
    case WM_PAINT:
    case WM_COMMAND:
      return 1;
    case WM_DRAWITEM:
      return DrawTray(ctx, c, lParam);
    case WM_NOTIFY: {
      const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
      if (nm == nullptr || nm->hdr.idFrom != kTrayList || nm->hdr.code != static_cast<UINT>(LVN_ITEMCHANGED))
        return 0;
      ModBroadcast(ctx, kModEvCheckChapterTrays, nullptr);
      if ((nm->uNewState & LVIS_SELECTED) != 0 && nm->lParam != CtxWork(ctx)->optionTrayBound) {
        CtxWork(ctx)->optionTrayBound = static_cast<LONG>(nm->lParam);
        LoadTrayControls(ctx, page);
        PageRefresh(ctx, page, 1);
      }
      return 1;
    }
    default:
      return 0;
  }
}

LONG OnTrayControl(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam,
                   LPARAM lParam) {
  const WORD id = c->controlId;
  if (message == WM_INITDIALOG) {
    if (id == kTrayPaper || id == kTrayMedia) {
      FillTrayCombo(ctx, page, id, id == kTrayPaper ? ItemId::zdmTray1Paper : ItemId::zdmTray1Media);
      LoadTrayControls(ctx, page);
      return 1;
    }
    return 0;
  }
  if (message == WM_PAINT) {
    // The radios' state follows into the tray's bit when they differ; the
    // paint goes on (the classes show nothing here: these controls have no
    // item).
    if (id == kTrayPortrait) StoreOrientation(ctx, page, false);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  const WORD code = HIWORD(wParam);
  switch (id) {
    case kTrayPaper:
    case kTrayMedia: {
      if (code != CBN_SELCHANGE) return 0;
      const LRESULT at = SendMessageW(c->window, CB_GETCURSEL, 0, 0);
      if (at < 0) return 1;
      const LONG value = static_cast<LONG>(SendMessageW(c->window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
      StoreTrayValue(ctx, page, id == kTrayPaper ? ItemId::zdmTray1Paper : ItemId::zdmTray1Media, value);
      MarkChanged(page);
      return 1;
    }
    case kTrayLock:
      StoreTrayValue(ctx, page, ItemId::zdmTrayLock0,
                     SendMessageW(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
      MarkChanged(page);
      return 1;
    case kTrayPortrait:
    case kTrayLandscape:
      if (code != BN_CLICKED) return 0;
      if (page->window != nullptr) CheckRadioButton(page->window, kTrayPortrait, kTrayLandscape, id);
      StoreOrientation(ctx, page, true);
      MarkChanged(page);
      PageRefresh(ctx, page, 1);
      return 1;
    case kTrayDefault:
      if (code != BN_CLICKED) return 0;
      CtlNotify(ctx, page, c, wParam, lParam);
      MarkChanged(page);
      Repaint(page, kOptionList);
      RebuildTrays(ctx, page);
      PageRefresh(ctx, page, 1);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

LONG OptionPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                    LPARAM lParam, void*) {
  if (ctx == nullptr || page == nullptr || page->pageId != kOptionPage || control == nullptr ||
      CtxWork(ctx) == nullptr || control->window == nullptr)
    return 0;
  // A command or notice of another control is not this control's.
  if (message == WM_COMMAND && LOWORD(wParam) != control->controlId) return 0;
  if (message == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr == nullptr || hdr->idFrom != control->controlId) return 0;
  }
  switch (control->controlId) {
    case kOptionList:
      return OnOptionList(ctx, page, control, message, wParam, lParam);
    case kTrayList:
      return OnTrayList(ctx, page, control, message, lParam);
    case kTrayPaper:
    case kTrayMedia:
    case kTrayPortrait:
    case kTrayLandscape:
    case kTrayLock:
    case kTrayDefault:
      return OnTrayControl(ctx, page, control, message, wParam, lParam);
    default:
      return 0;
  }
}
