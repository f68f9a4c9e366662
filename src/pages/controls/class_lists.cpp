// The list and combo classes: each lists the available options of its
// rule node by their texts, shows the bound item's value as the selection
// and applies the user's pick. The owner-drawn kinds paint their rows, the
// check list toggles one item per row, and the preset list shows the stored
// presets as small previews.
#include <cctype>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "modules/preset_module.h"
#include "pages/controls/control_classes.h"
#include "rules/control_rules.h"
#include "rules/rule_eval.h"
#include "settings/item_names.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/context_services.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "settings/snapshots.h"
#include "storage/user_lists.h"
#include "ui/pictures.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/prsht.h"
#include "win/resources.h"

namespace {

// Characters of a row's text: the length of the shared scratch text.
constexpr int kRowChars = kScratchChars;

// The kind-4 block of a list or combo: the caution switch and the picture
// drawn beside cautioned entries.
struct CautionSubRecord {
  WORD kind;  // 4
  WORD unused;
  DWORD cautionSwitch;
  DWORD cautionPicture;
};
constexpr WORD kCautionKind = 4;

// Items whose values keep the current paper path on the selected preset row.
constexpr WORD kPresetKeptItems[] = {ItemId::dmDefaultSource, ItemId::zdmMediaType, ItemId::zdmOutputTrayID,
                                     ItemId::dmColor};

const CautionSubRecord* CautionOf(const ControlRecord* c) {
  return reinterpret_cast<const CautionSubRecord*>(CtlGetSubRecord(c, kCautionKind));
}

// A readable name made of a value's symbol: "IDS_PAPERSIZE_ENV_C3" gives
// "Env C3", "DMMEDIA_THICK" gives "Thick" (the part after the feature's
// prefix, words capitalised, words with digits kept as they are).
void NameFromSymbol(const char* symbol, WCHAR* out, int chars) {
  std::string s(symbol);
  if (s.rfind("IDS_", 0) == 0) s.erase(0, 4);
  const size_t cut = s.find('_');
  if (cut != std::string::npos && cut + 1 < s.size()) s.erase(0, cut + 1);
  int n = 0;
  bool wordStart = true;
  bool digits = false;
  for (size_t i = 0; i < s.size() && n < chars - 1; ++i) {
    char ch = s[i];
    if (ch == '_') {
      ch = ' ';
      wordStart = true;
    } else if (wordStart) {
      digits = false;
      for (size_t j = i; j < s.size() && s[j] != '_'; ++j) digits = digits || std::isdigit(static_cast<unsigned char>(s[j]));
      wordStart = false;
    } else if (!digits) {
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    out[n++] = static_cast<WCHAR>(ch);
  }
  out[n] = 0;
}

// The text of an option value: the text of its shown id in the language
// library, with its dynamic parts (the model gives every meaning a shown id of
// its own, so the id names one text). A value the library has no text for
// reads as its name in the data file's vocabulary for the control's item,
// else as its number. The preset number's rows are the presets' keys, which
// the vocabulary names ("None", "01", ...): preset none shares its id with a
// user size text.
void ValueText(DriverContext* ctx, const ControlRecord* c, WORD valueId, WCHAR* out, int chars) {
  out[0] = 0;
  const bool presetKey = c->item != nullptr && c->item->id == ItemId::zdmPresetNo;
  if (!presetKey) {
    ResLoadString(ctx, valueId, out, chars, 1);
    if (out[0] != 0) return;
  }
  if (c->item != nullptr) {
    if (const ValueNameEntry* e = ItemFindValueName(c->item->id, valueId); e != nullptr && ValueEntryName(*e) != nullptr) {
      NameFromSymbol(ValueEntryName(*e), out, chars);
      if (out[0] != 0) return;
    }
  }
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(valueId));
  int i = 0;
  for (; digits[i] && i < chars - 1; ++i) out[i] = static_cast<WCHAR>(digits[i]);
  out[i] = 0;
}

// Calls visit(value id) for each available option of the control's rule
// node in data-file order; a value id of 0 ends the walk.
template <typename Visit>
void ForEachAvailable(DriverContext* ctx, const ControlRecord* c, Visit visit) {
  for (DWORD opt = CtlFirstOption(ctx, c->uiRecord); opt != 0; opt = CtxNextOption(ctx, c->uiRecord, opt)) {
    DWORD row = 0;
    const WORD value = CtxGetOptionValue(ctx, c->uiRecord, opt, &row);
    if (value == 0) break;
    if (!CtlOptionAvailable(ctx, c->uiRecord, value, row)) continue;
    if (!visit(value)) break;
  }
}

struct ListMessages {
  UINT reset, add, setData, getData, count, getSel, setSel, getTextLen, getText;
};
constexpr ListMessages kListBox{LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, LB_GETITEMDATA, LB_GETCOUNT,
                                LB_GETCURSEL,    LB_SETCURSEL, LB_GETTEXTLEN,  LB_GETTEXT};
constexpr ListMessages kComboBox{CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, CB_GETITEMDATA,  CB_GETCOUNT,
                                 CB_GETCURSEL,    CB_SETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT};

void AddEntry(const ControlRecord* c, const ListMessages& m, const WCHAR* text, WORD value) {
  const LRESULT at = SendMessageW(c->window, m.add, 0, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendMessageW(c->window, m.setData, static_cast<WPARAM>(at), value);
}

// Fills a list or combo with the texts of the available options, each with
// its value id as item data; owner-drawn rows get empty texts.
void FillList(DriverContext* ctx, ControlRecord* c, const ListMessages& m, bool texts) {
  SendMessageW(c->window, m.reset, 0, 0);
  WCHAR text[kRowChars];
  ForEachAvailable(ctx, c, [&](WORD value) {
    text[0] = 0;
    if (texts) ValueText(ctx, c, value, text, kRowChars);
    AddEntry(c, m, text, value);
    return true;
  });
}

// Item data of a row, 0 when the row does not exist.
LONG RowData(const ControlRecord* c, const ListMessages& m, LRESULT row) {
  if (row < 0 || row >= SendMessageW(c->window, m.count, 0, 0)) return 0;
  return static_cast<LONG>(SendMessageW(c->window, m.getData, static_cast<WPARAM>(row), 0));
}

// The first row whose item data matches the value (low 16 bits only when
// asked), or -1.
LRESULT FindRow(const ControlRecord* c, const ListMessages& m, LONG value, bool low16) {
  const LRESULT n = SendMessageW(c->window, m.count, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    const LONG data = static_cast<LONG>(SendMessageW(c->window, m.getData, static_cast<WPARAM>(i), 0));
    if (low16 ? (data & 0xFFFF) == (value & 0xFFFF) : data == value) return i;
  }
  return -1;
}

// Selects the row of the value unless it is selected already; with no
// match the selection is cleared when asked.
void SelectValue(const ControlRecord* c, const ListMessages& m, LONG value, bool low16, bool clearWhenNone) {
  if (c->window == nullptr) return;
  const LRESULT row = FindRow(c, m, value, low16);
  if (row < 0) {
    if (clearWhenNone) SendMessageW(c->window, m.setSel, static_cast<WPARAM>(-1), 0);
    return;
  }
  if (SendMessageW(c->window, m.getSel, 0, 0) != row) SendMessageW(c->window, m.setSel, static_cast<WPARAM>(row), 0);
}

// A 16-bit item compares the low 16 bits, so a negative value finds its row.
bool IsShort(const ControlRecord* c) {
  if (c->item == nullptr) return false;
  const unsigned type = ItemDescType(c->item->desc);
  return type == ItemValueType::kSigned16 || type == ItemValueType::kUnsigned16;
}

// The caution box of a cautioned choice: 1 when shown (the choice is then
// refused), 0 when the value goes through like any other.
bool RefuseCautioned(DriverContext* ctx, const ControlRecord* c, WORD value) {
  const CautionSubRecord* caution = CautionOf(c);
  if (caution == nullptr || caution->cautionSwitch == 0 || c->infoStringId == 0) return false;
  if (RuleIsValueCautioned(c->uiRecord, value, ctx) == 0) return false;
  WCHAR text[kRowChars];
  ResLoadString(ctx, c->infoStringId, text, kRowChars, 1);
  MessageBoxW(c->window, text, u"Information", MB_ICONINFORMATION);
  return true;
}

// A row's own text, bounded by the buffer: a row whose text does not fit
// gives an empty text rather than a copy past the buffer.
void RowText(const ControlRecord* c, const ListMessages& m, UINT row, WCHAR* out, int chars) {
  out[0] = 0;
  const LRESULT len = SendMessageW(c->window, m.getTextLen, row, 0);
  if (len < 0 || len >= chars) return;
  SendMessageW(c->window, m.getText, row, reinterpret_cast<LPARAM>(out));
  out[chars - 1] = 0;
}

bool ControlDisabled(const ControlRecord* c) {
  return (c->state & kControlGreyedMask) != 0 || (c->window != nullptr && !IsWindowEnabled(c->window));
}

// Draws a picture into the rectangle, centred, from the resource library
// of its id's range; nothing when the library has no such picture.
void DrawPicture(DriverContext* ctx, HDC hdc, WORD pictureId, const RECT& rc) {
  ResDrawPicture(ctx, nullptr, nullptr, nullptr, hdc, &rc, pictureId, 0, 0);
}

int TextHeight(HDC hdc) {
  SIZE size{};
  GetTextExtentPoint32W(hdc, u"M", 1, &size);
  return size.cy > 0 ? size.cy : 16;
}

// A row's text and its picture square: the picture (when any) in a square
// of the row's height at the left, the text after it, or the text alone at
// the left edge, vertically centred and clipped.
void DrawRowWithPicture(DriverContext* ctx, HDC hdc, const RECT& row, const WCHAR* text, WORD pictureId) {
  RECT textRect = row;
  if (pictureId != 0) {
    const int side = row.bottom - row.top;
    RECT square{row.left, row.top, row.left + side, row.bottom};
    DrawPicture(ctx, hdc, pictureId, square);
    textRect.left += side;
  }
  const int y = row.top + (row.bottom - row.top - TextHeight(hdc)) / 2;
  ExtTextOutW(hdc, textRect.left + 2, y, ETO_CLIPPED | ETO_OPAQUE, &textRect, text,
              static_cast<UINT>(ResWideLength(text)), nullptr);
}

// The row's colours by state: disabled control, selected row, normal.
void RowColours(const ControlRecord* c, const DRAWITEMSTRUCT* d, bool grey, COLORREF* back, COLORREF* fore) {
  if (ControlDisabled(c)) {
    *back = GetSysColor(COLOR_BTNFACE);
    *fore = GetSysColor(COLOR_GRAYTEXT);
  } else if (d->itemState & ODS_SELECTED) {
    *back = GetSysColor(COLOR_HIGHLIGHT);
    *fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else {
    *back = GetSysColor(COLOR_WINDOW);
    *fore = GetSysColor(COLOR_MENUTEXT);
  }
  if (grey) *fore = GetSysColor(COLOR_GRAYTEXT);
}

// The text row of an owner-drawn list or combo: a cautioned value with the
// caution switch and picture gets grey text after the caution picture;
// otherwise a value with a list picture gets it; else the text alone.
void DrawValueRow(DriverContext* ctx, const ControlRecord* c, const DRAWITEMSTRUCT* d, const ListMessages& m) {
  const WORD value = static_cast<WORD>(d->itemData);
  const CautionSubRecord* caution = CautionOf(c);
  const bool cautioned = caution != nullptr && caution->cautionSwitch != 0 && caution->cautionPicture != 0 &&
                         RuleIsValueCautioned(c->uiRecord, value, ctx) != 0;
  WORD picture = cautioned ? static_cast<WORD>(caution->cautionPicture) : CtxGetListItemTextId(c, value);
  COLORREF back = 0, fore = 0;
  RowColours(c, d, cautioned, &back, &fore);
  const COLORREF oldBack = SetBkColor(d->hDC, back);
  const COLORREF oldFore = SetTextColor(d->hDC, fore);
  WCHAR text[kRowChars];
  RowText(c, m, d->itemID, text, kRowChars);
  if (text[0] == 0) ValueText(ctx, c, value, text, kRowChars);
  DrawRowWithPicture(ctx, d->hDC, d->rcItem, text, picture);
  SetTextColor(d->hDC, oldFore);
  SetBkColor(d->hDC, oldBack);
}

bool WantsDraw(const DRAWITEMSTRUCT* d) { return (d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0; }
void DrawFocusIfAsked(const DRAWITEMSTRUCT* d) {
  if (d->itemAction == ODA_FOCUS || (d->itemState & ODS_FOCUS)) DrawFocusRect(d->hDC, &d->rcItem);
}

// The owner-draw record of a WM_DRAWITEM for this control, or null (another
// control's, or a row that does not exist).
const DRAWITEMSTRUCT* DrawRecordOf(const ControlRecord* c, UINT message, LPARAM lParam, const ListMessages& m) {
  if (message != WM_DRAWITEM || lParam == 0 || c->window == nullptr) return nullptr;
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (d->CtlID != c->controlId || d->hDC == nullptr) return nullptr;
  const LRESULT rows = SendMessageW(c->window, m.count, 0, 0);
  if (static_cast<LRESULT>(d->itemID) >= rows) return nullptr;
  return d;
}

// The brush of a drawn list: white, or the face colour while disabled.
// The page answers the colour request with the brush left in the WorkArea.
int ListBrush(DriverContext* ctx, const ControlRecord* c, LPARAM lParam) {
  if (reinterpret_cast<HWND>(lParam) != c->window || CtxWork(ctx) == nullptr) return 0;
  CtxWork(ctx)->pageTips.controlBrush = ControlDisabled(c) ? GetSysColorBrush(COLOR_BTNFACE)
                                                           : reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  return 1;
}

// The preset list's values: 119 + the preset's index, for sixteen presets.
constexpr WORD kPresetFirstValue = 119;
constexpr WORD kPresetRows = 16;

// Set while a preset row is painted: the painter is not entered again.
bool gPresetPainting = false;

}  // namespace

// ---------------------------------------------------------------------------
// Combo boxes (43) and owner-drawn combo boxes (48).

int CtlComboFill(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  if (c->item == nullptr || c->window == nullptr) return 0;
  FillList(ctx, c, kComboBox, true);
  CtlComboShowValue(ctx, page, c);
  return 1;
}

void CtlComboShowValue(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->item == nullptr) return;
  SelectValue(c, kComboBox, CtlShown(ctx, c), IsShort(c), true);
}

void CtlComboShowChanged(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->item == nullptr || (c->item->state & kItemChangeMarkMask) == 0) return;
  SelectValue(c, kComboBox, CtlShown(ctx, c), IsShort(c), false);
}

int CtlComboNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != CBN_SELCHANGE || c->item == nullptr || c->window == nullptr) return 0;
  if (page == nullptr || page->pageId != ctx->pageId) return 0;
  const LRESULT at = SendMessageW(c->window, CB_GETCURSEL, 0, 0);
  if (at < 0) return 0;
  const LONG value = RowData(c, kComboBox, at);
  const LONG old = CtlShown(ctx, c);
  if (RefuseCautioned(ctx, c, static_cast<WORD>(value))) {
    SelectValue(c, kComboBox, old, IsShort(c), true);
  } else if (value == old) {
    PageApplyControlChange(ctx, page, c, value, 0);
  } else {
    PageApplyControlValue(ctx, page, c, value);
    if (CtlShown(ctx, c) != old) {
      ModEvComboChangedArgs args{c};
      ModBroadcast(ctx, kModEvComboChanged, &args);
    }
  }
  return 1;
}

int CtlComboDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM,
                     LPARAM lParam) {
  const DRAWITEMSTRUCT* d = DrawRecordOf(c, message, lParam, kComboBox);
  if (d == nullptr) return 0;
  // The selected entry of the dropped-down list describes itself in a tip
  // at the combo's right edge, level with the entry (the list hangs below
  // the combo).
  if ((d->itemState & ODS_SELECTED) && (d->itemState & ODS_COMBOBOXEDIT) == 0 && page != nullptr &&
      page->window != nullptr && SendMessageW(c->window, CB_GETDROPPEDSTATE, 0, 0) != 0) {
    RECT combo{}, owner{};
    GetWindowRect(c->window, &combo);
    GetWindowRect(page->window, &owner);
    PageShowTip(ctx, c, page->window, combo.right - owner.left, combo.bottom - owner.top + d->rcItem.top,
                static_cast<int>(d->itemID));
  }
  if (WantsDraw(d)) DrawValueRow(ctx, c, d, kComboBox);
  DrawFocusIfAsked(d);
  return 1;
}

// ---------------------------------------------------------------------------
// List boxes (42), owner-drawn lists (47) and the check list (49).

int CtlListFill(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->item == nullptr || c->window == nullptr) return 0;
  FillList(ctx, c, kListBox, true);
  return 1;
}

int CtlDrawnListFill(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  if (c->item == nullptr || c->window == nullptr) return 0;
  FillList(ctx, c, kListBox, false);
  CtlListShowValue(ctx, page, c);
  return 1;
}

void CtlListShowValue(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->item == nullptr) return;
  SelectValue(c, kListBox, CtlShown(ctx, c), false, true);
}

int CtlListNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != LBN_SELCHANGE || c->item == nullptr || c->window == nullptr) return 0;
  const LRESULT at = SendMessageW(c->window, LB_GETCURSEL, 0, 0);
  if (at < 0) return 0;
  const LONG value = RowData(c, kListBox, at);
  const LONG old = CtlShown(ctx, c);
  if (value == old) return 0;
  if (RefuseCautioned(ctx, c, static_cast<WORD>(value))) {
    SelectValue(c, kListBox, old, false, true);
  } else {
    PageApplyControlValue(ctx, page, c, value);
  }
  return 1;
}

int CtlDrawnListDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM,
                         LPARAM lParam) {
  if (message == WM_CTLCOLORLISTBOX) return ListBrush(ctx, c, lParam);
  const DRAWITEMSTRUCT* d = DrawRecordOf(c, message, lParam, kListBox);
  if (d == nullptr) return 0;
  if (WantsDraw(d) && d->itemData != 0) {
    if (c->flags & kCtlFlagValuePictures) {
      COLORREF back = 0, fore = 0;
      RowColours(c, d, false, &back, &fore);
      HBRUSH brush = CreateSolidBrush(back);
      FillRect(d->hDC, &d->rcItem, brush);
      DeleteObject(brush);
      DrawPicture(ctx, d->hDC, static_cast<WORD>(d->itemData), d->rcItem);
    } else {
      DrawValueRow(ctx, c, d, kListBox);
    }
  }
  DrawFocusIfAsked(d);
  return 1;
}

int CtlCheckListMessage(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam,
                        LPARAM lParam) {
  if (message == WM_CTLCOLORLISTBOX) return ListBrush(ctx, c, lParam);
  if (message == WM_LBUTTONUP || (message == WM_CHAR && wParam == VK_SPACE)) {
    if (c->window == nullptr) return 0;
    const LRESULT row = SendMessageW(c->window, LB_GETCURSEL, 0, 0);
    const LRESULT rows = SendMessageW(c->window, LB_GETCOUNT, 0, 0);
    // The array has one item id per row the fill made: a row past them, or
    // an id that names no item, toggles nothing.
    const auto* items = reinterpret_cast<const WORD*>(c->subRecord);
    if (row >= 0 && row < rows && items != nullptr && !ControlDisabled(c)) {
      const WORD id = items[row];
      if (ItemFindById(ctx, id) != nullptr) {
        ItemSetShownById(ctx, id, ItemGetShownById(ctx, id) != 0 ? 0 : 1);
        InvalidateRect(c->window, nullptr, TRUE);
      }
    }
    if (page != nullptr && page->window != nullptr) {
      SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
    }
    return 0;
  }
  const DRAWITEMSTRUCT* d = DrawRecordOf(c, message, lParam, kListBox);
  if (d == nullptr) return 0;
  if (WantsDraw(d) && d->itemData != 0) {
    const WORD value = static_cast<WORD>(d->itemData);
    const bool grey = ControlDisabled(c) || RuleIsValueCautioned(c->uiRecord, value, ctx) != 0;
    HBRUSH brush = GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW);
    FillRect(d->hDC, &d->rcItem, brush);
    const auto* items = reinterpret_cast<const WORD*>(c->subRecord);
    const LRESULT rows = SendMessageW(c->window, LB_GETCOUNT, 0, 0);
    const bool on = items != nullptr && static_cast<LRESULT>(d->itemID) < rows &&
                    ItemFindById(ctx, items[d->itemID]) != nullptr && ItemGetShownById(ctx, items[d->itemID]) != 0;
    const int height = TextHeight(d->hDC);
    RECT square{d->rcItem.left, d->rcItem.top, d->rcItem.left + 2 * height, d->rcItem.bottom};
    DrawPicture(ctx, d->hDC, ResCheckPicture(on, grey), square);
    WCHAR text[kRowChars];
    ValueText(ctx, c, value, text, kRowChars);
    const COLORREF oldBack = SetBkColor(d->hDC, GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    const COLORREF oldFore = SetTextColor(d->hDC, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    RECT textRect = d->rcItem;
    textRect.left += 2 * height;
    DrawTextW(d->hDC, text, -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(d->hDC, oldFore);
    SetBkColor(d->hDC, oldBack);
  }
  DrawFocusIfAsked(d);
  return 1;
}

// ---------------------------------------------------------------------------
// The preset list (50): one row per stored preset, its text the preset key.

int CtlPresetListFill(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  if (c->item == nullptr || c->window == nullptr) return 0;
  SendMessageW(c->window, LB_RESETCONTENT, 0, 0);
  const LRESULT count = PresetGetCount(ctx);
  WCHAR text[kRowChars];
  ForEachAvailable(ctx, c, [&](WORD value) {
    if (SendMessageW(c->window, LB_GETCOUNT, 0, 0) >= count) return false;
    // A row's text is its preset's key, which the list loads and paints
    // by; a value that names no preset ("none") gets no row.
    if (value < kPresetFirstValue || value >= kPresetFirstValue + kPresetRows) return true;
    PresetFormatKey(text, value - kPresetFirstValue, 0);
    AddEntry(c, kListBox, text, value);
    return true;
  });
  CtlListShowValue(ctx, page, c);
  return 1;
}

int CtlPresetListNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != LBN_SELCHANGE || c->item == nullptr || c->window == nullptr) return 0;
  const LRESULT at = SendMessageW(c->window, LB_GETCURSEL, 0, 0);
  if (at < 0) return 0;
  WCHAR key[kRowChars];
  RowText(c, kListBox, static_cast<UINT>(at), key, kRowChars);
  const LONG value = RowData(c, kListBox, at);
  PresetCacheValues(ctx, key, 3);
  CtxPushSnapshot(ctx);
  PresetLoad(ctx, key);
  ItemSetControlShown(ctx, c, value);
  if (PageApplyControlChange(ctx, page, c, value, 0) != 0) {
    CtxPopSnapshot(ctx, 1);
    MessageBeep(0);
    WCHAR first[kRowChars];
    RowText(c, kListBox, 0, first, kRowChars);
    PresetLoad(ctx, first);
    ItemSetControlShown(ctx, c, RowData(c, kListBox, 0));
    if (ItemGetById(ctx, ItemId::zdmHiddenFunc13) != 0 || ItemGetById(ctx, ItemId::zdmHiddenFunc14) != 0) {
      PageAfterValueChange(ctx, page, c->uiRecord, c->changeAction);
    }
    CtlListShowValue(ctx, page, c);
  } else {
    CtxPopSnapshot(ctx, 0);
  }
  PageRefresh(ctx, page, 0);
  return 1;
}

int CtlPresetListDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM,
                          LPARAM lParam) {
  const DRAWITEMSTRUCT* d = DrawRecordOf(c, message, lParam, kListBox);
  if (d == nullptr || gPresetPainting) return 0;
  gPresetPainting = true;
  CtxPushSnapshot(ctx);
  LONG kept[std::size(kPresetKeptItems)];
  for (size_t i = 0; i < std::size(kPresetKeptItems); ++i) kept[i] = ItemGetShownById(ctx, kPresetKeptItems[i]);
  WCHAR key[kRowChars];
  RowText(c, kListBox, d->itemID, key, kRowChars);
  PresetLoad(ctx, key);
  if ((d->itemState & ODS_SELECTED) && d->itemAction != ODA_SELECT) {
    for (size_t i = 0; i < std::size(kPresetKeptItems); ++i) ItemSetShownById(ctx, kPresetKeptItems[i], kept[i]);
  }
  // The rules bring the loaded settings into a consistent state; the
  // control's change action (which may write files) and resolution pages
  // (a modal loop that would paint this list again) are left out here,
  // since everything is put back when the row is drawn.
  ModEvValueChangedArgs changed{page, c->uiRecord};
  ModBroadcast(ctx, kModEvValueChanged, &changed);
  RuleApplyTransact(c->uiRecord, ctx);
  if (d->itemData != 0) {
    const int back = ControlDisabled(c) ? COLOR_BTNFACE : (d->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : -1;
    const COLORREF backColour = back < 0 ? RGB(255, 255, 255) : GetSysColor(back);
    HBRUSH brush = CreateSolidBrush(backColour);
    FillRect(d->hDC, &d->rcItem, brush);
    DeleteObject(brush);
    // The preset's name as the preset list stores it (a load from the value
    // cache brings no name), else its key.
    WCHAR name[kRowChars];
    PresetPageReadEntryText(ctx, key, 1, name, kRowChars);
    if (name[0] == 0) std::copy(key, key + kRowChars, name);
    const COLORREF fore = back == COLOR_HIGHLIGHT ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                          : back == COLOR_BTNFACE ? GetSysColor(COLOR_GRAYTEXT)
                                                  : RGB(0, 0, 0);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(
        page != nullptr && page->window != nullptr ? SendMessageW(page->window, WM_GETFONT, 0, 0) : 0);
    HGDIOBJ oldFont = font != nullptr ? SelectObject(d->hDC, font) : nullptr;
    const COLORREF oldFore = SetTextColor(d->hDC, fore);
    const int oldMode = SetBkMode(d->hDC, TRANSPARENT);
    RECT strip = d->rcItem;
    strip.top = strip.bottom - (TextHeight(d->hDC) + 4);
    DrawTextW(d->hDC, name, -1, &strip, DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    SetBkMode(d->hDC, oldMode);
    SetTextColor(d->hDC, oldFore);
    if (oldFont != nullptr) SelectObject(d->hDC, oldFont);
    RECT picture = d->rcItem;
    picture.bottom = strip.top;
    if (ControlRecord* preview = CtxFindControlById(ctx, nullptr, c->linkedControl); preview != nullptr) {
      CtlPaintPictureValues(ctx, page, preview, d->hDC, &picture);
    }
  }
  DrawFocusIfAsked(d);
  CtxPopSnapshot(ctx, 1);
  gPresetPainting = false;
  return 1;
}
