// A user's change of a control's value and the refresh of a page after it.
#include "pages/pages.h"
#include "pages/page_hook.h"

#include <initializer_list>
#include <vector>

#include "rules/control_rules.h"
#include "rules/rule_eval.h"
#include "pages/controls/control_classes.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/ui_services.h"
#include "settings/context_services.h"
#include "settings/item_predicates.h"
#include "win/controls.h"
#include "datafile/image_format.h"
#include "settings/item_ids.h"
#include "settings/snapshots.h"
#include "storage/prn_names.h"
#include "storage/user_lists.h"
#include "settings/res_strings.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "settings/build_constants.h"

BOOL PageMeasureText(HWND window, const WCHAR* text, int chars, SIZE* size) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return FALSE;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0));
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  const BOOL measured = GetTextExtentPoint32W(dc, text, chars, size);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(window, dc);
  return measured;
}

namespace {

constexpr int kCaptionChars = 260;
constexpr WORD kPresetNone = 118;
constexpr WORD kPresetFirst = 119;
constexpr int kPresetCount = 16;
constexpr int kPresetListControl = 2001;

// The preset store applies the newly selected preset and the preset list
// shows it; the page is then shown again as a whole.
void ReapplyPreset(DriverContext* ctx, PageRecord* page) {
  const LONG preset = static_cast<LONG>(ItemGetShownById(ctx, ItemId::zdmPresetNo));
  const int n = static_cast<int>(preset) - kPresetFirst;
  if (n < 0 || n >= kPresetCount) return;
  PresetApply(ctx, n);
  ItemSetShownById(ctx, ItemId::zdmPresetNo, static_cast<DWORD>(preset));
  if (page != nullptr && page->window != nullptr) {
    if (HWND list = GetDlgItem(page->window, kPresetListControl)) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
    PageRefresh(ctx, page, 1);
  }
}

DWORD AlertListOf(DriverContext* ctx, DWORD uiRecord) {
  const DataImage* image = ctx->image;
  if (image == nullptr || uiRecord == 0) return 0;
  const DWORD entry = ImgU32(image, uiRecord + offsetof(UiRecord, exclusive));
  return entry ? ImgRec<ExclusiveEntry>(image, entry).alerts : 0;
}

int OpenResolutionPage(DriverContext* ctx, PageRecord* page, DWORD uiRecord, WORD target) {
  if (target == 0 || page == nullptr) return 0;
  WorkArea* wa = CtxWork(ctx);
  if (wa != nullptr) {
    wa->pageFrame.conflictGuard = 1;
    wa->pageFrame.conflictNode = uiRecord;
  }
  // The resolution page runs as a modal sub-page over the page; a cancelled
  // one has rolled its changes back, and the page shows them again.
  if (PageOpenSubPage(ctx, kPageSubPage, target, page->window) == IDCANCEL) PageRefresh(ctx, page, 1);
  return 1;
}

}  // namespace

int MsgShowConflict(DriverContext* ctx, DWORD alertRow, HWND pageWindow) {
  if (ctx == nullptr || ctx->image == nullptr || alertRow == 0) return 0;
  const AlertRow row = ImgRec<AlertRow>(ctx->image, alertRow);
  const MessageNameEntry* message = CtxFindMessageById(ctx, row.messageKey);
  if (message == nullptr) return 0;
  // The message table has no caption string: the printer names the box.
  WCHAR caption[kCaptionChars] = {};
  const WCHAR* name = PrnGetName(ctx);
  for (int i = 0; name != nullptr && name[i] != 0 && i < kCaptionChars - 1; ++i) caption[i] = name[i];
  WCHAR text[kScratchChars] = {};
  ResLoadString(ctx, message->stringId, text, kScratchChars, 1);
  text[kScratchChars - 1] = 0;
  if (pageWindow != nullptr) PostMessageW(pageWindow, WM_PAINT, 0, 0);
  return MessageBoxW(pageWindow, text, caption, static_cast<UINT>(row.buttons | row.icon));
}

int PageAfterValueChange(DriverContext* ctx, PageRecord* page, DWORD uiRecord, LONG changeAction) {
  WorkArea* wa = CtxWork(ctx);
  if (ctx == nullptr || uiRecord == 0) return 0;
  if (wa != nullptr && wa->pageFrame.conflictGuard && wa->pageFrame.conflictNode == uiRecord) return 0;
  ModEvValueChangedArgs changed{page, uiRecord};
  ModBroadcast(ctx, kModEvValueChanged, &changed);
  const WORD target = RuleApplyTransact(uiRecord, ctx);
  PageRunChangeAction(ctx, changeAction);
  return OpenResolutionPage(ctx, page, uiRecord, target);
}

int PageResolveConflict(DriverContext* ctx, PageRecord* page, DWORD uiRecord) {
  if (ctx == nullptr || uiRecord == 0 || RuleGetAlertMessage(uiRecord, ctx) < 1) return 0;
  const DWORD list = AlertListOf(ctx, uiRecord);
  const DWORD row = list ? RuleFindActiveAlert(list, ctx) : 0;
  if (row == 0) return 0;
  const int answer = MsgShowConflict(ctx, row, page ? page->window : nullptr);
  OpenResolutionPage(ctx, page, uiRecord, RuleRunAlertAction(row, ctx, answer));
  return answer;
}

void PageAnswerDeferredConflict(DriverContext* ctx, PageRecord* page, WORD controlId, DWORD rowOff) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || page == nullptr || page->window == nullptr || rowOff == 0) return;
  HWND edit = GetDlgItem(page->window, controlId);
  ControlRecord* control = nullptr;
  for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) {
    if (page->controls[i].controlId == controlId) control = &page->controls[i];
  }
  if (edit == nullptr || control == nullptr) return;
  const LONG presetBefore = ItemGetShownById(ctx, ItemId::zdmPresetNo);
  const int answer = MsgShowConflict(ctx, rowOff, page->window);
  if (PageActOnAlertAnswer(ctx, page, control, rowOff, answer, wa->pageFrame.deferredStored,
                           wa->pageFrame.deferredPrevious, presetBefore)) {
    PageRefresh(ctx, page, 1);
  }
  SetFocus(edit);
}

int PageApplyControlValue(DriverContext* ctx, PageRecord* page, ControlRecord* control, LONG shown) {
  return PageApplyControlChange(ctx, page, control, shown, 1);
}

int PageApplyControlChange(DriverContext* ctx, PageRecord* page, ControlRecord* control, LONG shown, int store) {
  if (ctx == nullptr || page == nullptr || control == nullptr) return 0;
  LONG previous = 0;
  if (store) {
    if (control->item == nullptr) return 0;
    previous = ItemGetControlShown(ctx, control);
    ItemSetControlShown(ctx, control, shown);
  }
  const DWORD node = control->uiRecord;
  if (node == 0) return 0;
  const LONG presetBefore = ItemGetShownById(ctx, ItemId::zdmPresetNo);
  // While the sheet is applied the alert is judged on a copy of the item
  // states, so that judging leaves no change marks behind.
  WORD message = 0;
  WorkArea* wa = CtxWork(ctx);
  if (wa != nullptr && wa->pageFrame.applying) {
    ItemStateBlock* saved = CtxSaveItemStates(ctx);
    message = RuleGetAlertMessage(node, ctx);
    CtxRestoreItemStates(ctx, saved);
  } else {
    message = RuleGetAlertMessage(node, ctx);
  }
  if (message < 1) {
    PageAfterValueChange(ctx, page, node, control->changeAction);
    if (ItemGetShownById(ctx, ItemId::zdmPresetNo) != presetBefore) ReapplyPreset(ctx, page);
    return 0;
  }
  const DWORD list = AlertListOf(ctx, node);
  const DWORD rowOff = list ? RuleFindActiveAlert(list, ctx) : 0;
  if (rowOff == 0) return 0;
  if (control->classId == kCtlClassNumber) {
    // The edit is still handling its own message: the page shows the box
    // once it has finished, the typed value stays until then, and the
    // answer decides as for any other control.
    if (wa != nullptr) {
      wa->pageFrame.deferredPrevious = previous;
      wa->pageFrame.deferredStored = store;
    }
    PostMessageW(page->window, kPageMsgConflictBox, control->controlId, static_cast<LPARAM>(rowOff));
    return 0;
  }
  return PageActOnAlertAnswer(ctx, page, control, rowOff, MsgShowConflict(ctx, rowOff, page->window), store,
                              previous, presetBefore);
}

int PageActOnAlertAnswer(DriverContext* ctx, PageRecord* page, ControlRecord* control, DWORD rowOff, int answer,
                         int store, LONG previous, LONG presetBefore) {
  const AlertRow row = ImgRec<AlertRow>(ctx->image, rowOff);
  // Print methods whose alerts only inform: the change always stays.
  const MessageNameEntry* entry = CtxFindMessageById(ctx, row.messageKey);
  const WORD textId = entry ? entry->stringId : 0;
  const DWORD method = ItemGetById(ctx, ItemId::zdmPrnMethod);
  if ((method == 56 && (textId == 10011 || textId == 10012)) || (method == 13360 && textId == 12061)) {
    RuleRunAlertAction(rowOff, ctx, answer);
    return 0;
  }
  const bool accepted = (row.buttons == MB_OKCANCEL && answer == IDOK) ||
                        (row.icon == MB_ICONINFORMATION && row.buttons == MB_OK);
  if (accepted) {
    RuleRunAlertAction(rowOff, ctx, answer);
    if (ItemGetShownById(ctx, ItemId::zdmPresetNo) != presetBefore) ReapplyPreset(ctx, page);
    return 0;
  }
  if (store) ItemSetControlShown(ctx, control, previous);
  RuleRunAlertAction(rowOff, ctx, answer);
  ModBroadcast(ctx, kModEvRecalculate, nullptr);
  const bool presetChanged = ItemGetShownById(ctx, ItemId::zdmPresetNo) != presetBefore;
  if (presetChanged) ReapplyPreset(ctx, page);
  const WORD named = presetChanged ? static_cast<WORD>(kPresetListControl) : control->controlId;
  SendMessageW(page->window, kPageMsgChangeRefused, named, row.messageKey);
  return 1;
}

namespace {

bool IsListClass(WORD cls) { return cls >= kCtlClassList && cls <= 49; }

constexpr WORD kPresetPage = 1007;
constexpr WORD kOptionsPage = 1011;
constexpr WORD kStorePresetPage = 1032;
constexpr WORD kFreeSizePage = 1017;
constexpr WORD kFreeSizeInputPage = 1041;
constexpr WORD kDensityPage = 4024;
constexpr WORD kLimitationPage = 4031;
constexpr WORD kPresetNameControl = 2146;
constexpr WORD kAlwaysShownControl = 2406;
constexpr WORD kEnableOnlyControl = 2164;
constexpr WORD kCtlClassImageList = 47;
constexpr WORD kCtlClassTab = 104;
constexpr int kInfoButtonSize = 20;
constexpr DWORD kInfoButtonStyle = 0x5081000E;  // child, visible, border, tab stop, bitmap
constexpr int kStampKeys = 14;

// The class data read here: the picture adjustments (kind 1), the tab
// groups of a tab control (kind 6) and the stamp keys (kind 8).
struct PictureAdjustSub {
  WORD kind;
  WORD unused[2];
  WORD items[6];
};
struct TabGroup {
  WORD captionId;
  SHORT count;
  const WORD* controls;
};
struct TabGroupsSub {
  WORD kind;
  SHORT count;
  const TabGroup* groups;
};
struct StampKeysSub {
  WORD kind;
  WORD keys[kStampKeys];
};

bool Marked(DriverContext* ctx, WORD id) {
  ItemRecord* r = ItemFindById(ctx, id);
  return r != nullptr && (r->state & kItemChangeMarkMask) != 0;
}

bool AnyMarked(DriverContext* ctx, std::initializer_list<WORD> ids) {
  for (WORD id : ids) {
    if (Marked(ctx, id)) return true;
  }
  return false;
}

// 1 when an item other than the excepted ones carries a change mark.
bool AnyMarkedExcept(DriverContext* ctx, std::initializer_list<WORD> except) {
  if (ctx->items == nullptr) return false;
  for (int i = 0; i < ctx->items->count; ++i) {
    const ItemRecord& r = ctx->items->records[i];
    if ((r.state & kItemChangeMarkMask) == 0) continue;
    bool excepted = false;
    for (WORD e : except) excepted = excepted || r.id == e;
    if (!excepted) return true;
  }
  return false;
}

// A change of an ordinary setting turns a selected preset into the user's
// own settings: no preset is selected any more.
void DropPresetAfterChange(DriverContext* ctx, PageRecord* page) {
  if (page->pageId == kPresetPage || page->pageId == kStorePresetPage) return;
  const LONG n = static_cast<LONG>(ItemGetShownById(ctx, ItemId::zdmPresetNo)) - kPresetFirst;
  if (n < 0 || n >= kPresetCount || Marked(ctx, ItemId::zdmPresetNo)) return;
  if (ItemGetById(ctx, ItemId::zdmPresentUIMode) != 0) return;
  if (page->pageId == kOptionsPage && page->modal) return;
  WORD nameItem = 0;
  for (int i = 0; i < page->controlCount; ++i) {
    if (page->controls[i].controlId == kPresetNameControl && page->controls[i].item != nullptr)
      nameItem = page->controls[i].item->id;
  }
  if (!AnyMarkedExcept(ctx, {nameItem, ItemId::wdmPresetName, ItemId::zdmUIModeChange, ItemId::zdmLogCode, ItemId::wdmChapterNum})) return;
  ItemSetShownById(ctx, ItemId::zdmPresetNo, kPresetNone);
  for (int i = 0; i < page->controlCount; ++i) {
    if (page->controls[i].classId == kCtlClassPresetList && page->controls[i].window != nullptr)
      CtlRefill(ctx, page, &page->controls[i]);
  }
  PresetApply(ctx, -1);
}

// A new orientation changes what every open page shows of it: the controls
// bound to the orientation on the other open pages are filled again (the
// refreshed page's own follow in its control loop).
void RefreshOrientationGroup(DriverContext* ctx, PageRecord* refreshed) {
  if (ctx->pages == nullptr) return;
  for (int p = 0; p < ctx->pages->count; ++p) {
    PageRecord* page = &ctx->pages->pages[p];
    if (page == refreshed || page->window == nullptr || page->controls == nullptr) continue;
    for (int i = 0; i < page->controlCount; ++i) {
      ControlRecord& c = page->controls[i];
      if (c.window == nullptr || c.item == nullptr || c.item->id != ItemId::dmOrientation) continue;
      CtlRefill(ctx, page, &c);
      CtlShowValue(ctx, page, &c);
    }
  }
}

// 1 when a setting the control shows without being bound to it changed:
// the items of its picture adjustments, the stamp items of a stamp preview,
// the copy-protection details, and the fixed dependencies of a few pages.
bool DependencyChanged(DriverContext* ctx, const PageRecord* page, const ControlRecord& c) {
  if (const auto* sub = reinterpret_cast<const PictureAdjustSub*>(CtlGetSubRecord(&c, 1))) {
    for (WORD id : sub->items) {
      if (Marked(ctx, id)) return true;
    }
  }
  if (const auto* sub = reinterpret_cast<const StampKeysSub*>(CtlGetSubRecord(&c, 8))) {
    if (Marked(ctx, ItemId::zdmFuncSelectWaterMark)) return true;
    if (ItemGetById(ctx, ItemId::zdmFuncSelectWaterMark) != 0) {
      for (WORD key : sub->keys) {
        const ItemRecord* r = key ? ItemFindByKey(ctx, key) : nullptr;
        if (r != nullptr && (r->state & kItemChangeMarkMask) != 0) return true;
      }
    }
  }
  if (ItemGetById(ctx, ItemId::zdmFuncSelectCopyProtect) != 0) {
    for (WORD id = ItemId::zdmCopyProtectColor; id <= ItemId::zdmCopyProtectLinePitch; ++id) {
      if (id != ItemId::zdmCopyProtectFuncSelect7 && Marked(ctx, id)) return true;
    }
  }
  switch (page->pageId) {
    case kFreeSizePage:
    case kFreeSizeInputPage:
      return AnyMarked(ctx, {ItemId::wdmFreeSizeTray, ItemId::wdmFreeSizeOrient, ItemId::zdmPaperFreeSizeTray,
                             ItemId::zdmPaperFreeSizeOrient, ItemId::zdmPrintFreeSizeTray,
                             ItemId::zdmPrintFreeSizeOrient, ItemId::wdmFreeSizeOrient2, ItemId::wdmFreeSizeOrient3,
                             ItemId::wdmPaperFreeSizeOrient2, ItemId::wdmPaperFreeSizeOrient3,
                             ItemId::wdmPrintFreeSizeOrient2, ItemId::wdmPrintFreeSizeOrient3});
    case kDensityPage:
      return AnyMarked(ctx, {ItemId::zdmTonerSaveDensityText, ItemId::zdmTonerSaveDensityLine,
                             ItemId::zdmTonerSaveDensityImage});
    case kLimitationPage:
      return CtxSettingsLockBuilt(ctx) && Marked(ctx, ItemId::zdmLock000InfoBitNupKindAll);
    default:
      return false;
  }
}

// 1 when the page's first tab control keeps the control on a tab that is
// not the selected one.
bool OnHiddenTab(const PageRecord* page, const ControlRecord& c) {
  for (int i = 0; i < page->controlCount; ++i) {
    const ControlRecord& tab = page->controls[i];
    if (tab.classId != kCtlClassTab) continue;
    const auto* sub = reinterpret_cast<const TabGroupsSub*>(CtlGetSubRecord(&tab, 6));
    if (sub == nullptr || sub->groups == nullptr || tab.window == nullptr) return false;
    const LRESULT selected = SendMessageW(tab.window, TCM_GETCURSEL, 0, 0);
    for (SHORT g = 0; g < sub->count; ++g) {
      const TabGroup& group = sub->groups[g];
      if (g == selected || group.controls == nullptr) continue;
      for (SHORT k = 0; k < group.count; ++k) {
        if (group.controls[k] == c.controlId) return true;
      }
    }
    return false;
  }
  return false;
}

// The label of a control: the templates put it right before its control, a
// static text without an id of its own ("Staple position:" before the
// staple position combo); null when the window before it is not one.
HWND LabelOf(HWND control) {
  HWND label = GetWindow(control, GW_HWNDPREV);
  if (label == nullptr || GetWindowLongPtrW(label, GWLP_USERDATA) != 0) return nullptr;
  if (static_cast<WORD>(GetDlgCtrlID(label)) != 0xFFFF) return nullptr;
  WCHAR name[16] = {};
  GetClassNameW(label, name, 16);
  const char16_t kStatic[] = u"STATIC";
  for (int i = 0; i < 7; ++i) {
    const WCHAR a = name[i] >= u'a' && name[i] <= u'z' ? static_cast<WCHAR>(name[i] - 32) : name[i];
    if (a != kStatic[i]) return nullptr;
  }
  return label;
}

// A label is hidden and shown with its control, so that no label stands
// alone where the rules hid what it names.
void ShowLabelOf(HWND control, bool shown) {
  HWND label = LabelOf(control);
  if (label == nullptr) return;
  const bool shownNow = (GetWindowLongW(label, GWL_STYLE) & WS_VISIBLE) != 0;
  if (shownNow != shown) ShowWindow(label, shown ? SW_SHOW : SW_HIDE);
}

// The label's window reaches across the row up to its control, under the
// information button placed left of the control; a label paints its whole
// window, over the button behind it. When the label's text ends before the
// button, its window is trimmed to the button's left edge so that the
// button shows; a text that would be cut keeps its window.
void GiveRoomToInfoButton(HWND label, HWND button) {
  if (label == nullptr) return;
  RECT l{}, b{};
  GetWindowRect(label, &l);
  GetWindowRect(button, &b);
  if (l.right <= b.left || l.left >= b.right || l.bottom <= b.top || l.top >= b.bottom) return;
  WCHAR text[256] = {};
  const int n = GetWindowTextW(label, text, 256);
  SIZE size{};
  if (!PageMeasureText(label, text, n, &size) || l.left + size.cx > b.left) return;
  SetWindowPos(label, nullptr, 0, 0, b.left - l.left, l.bottom - l.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The information button of a control: a window of the page that carries
// the control's record but has another id.
HWND FindInfoButton(PageRecord* page, ControlRecord* c) {
  for (HWND w = GetWindow(page->window, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (GetWindowLongPtrW(w, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(c) && w != c->window &&
        GetDlgCtrlID(w) != c->controlId)
      return w;
  }
  return nullptr;
}

void PlaceInfoButton(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  if (FindInfoButton(page, c) != nullptr) return;
  RECT r{};
  RECT origin{};
  GetWindowRect(c->window, &r);
  GetWindowRect(page->window, &origin);
  // Left of the control, level with its top (its bottom when it is no
  // taller than the button), in the page's coordinates.
  POINT at{r.left - kInfoButtonSize - origin.left,
           ((r.bottom - r.top) <= kInfoButtonSize ? r.bottom - kInfoButtonSize : r.top) - origin.top};
  if (at.x < 0) at.x = 0;
  if (at.y < 0) at.y = 0;
  HWND b = CreateWindowExW(0, u"STATIC", u"", kInfoButtonStyle, at.x, at.y, kInfoButtonSize, kInfoButtonSize,
                           page->window, nullptr, reinterpret_cast<HINSTANCE>(ctx->langDll), nullptr);
  if (b == nullptr) return;
  SetWindowLongPtrW(b, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
  SetWindowLongPtrW(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CtlInfoButtonWndProc));
  // Directly after its control in the window order: the keyboard reaches
  // the button right after the control it explains.
  SetWindowPos(b, c->window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  GiveRoomToInfoButton(LabelOf(c->window), b);
}

void RemoveInfoButton(PageRecord* page, ControlRecord* c) {
  if (HWND b = FindInfoButton(page, c)) DestroyWindow(b);
}

bool HasInfo(const ControlRecord& c) { return c.infoStringId != 0 || c.lockInfoStringId != 0; }

// Whether any window of the page is the information button of one of its
// controls (as FindInfoButton tells them): one walk, so that a refresh of a
// page without a button does not walk the page again for each control to
// find none.
bool AnyInfoButton(const PageRecord* page) {
  if (page->controls == nullptr) return false;
  for (HWND w = GetWindow(page->window, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    const LONG_PTR data = GetWindowLongPtrW(w, GWLP_USERDATA);
    for (int i = 0; i < page->controlCount; ++i) {
      const ControlRecord& c = page->controls[i];
      if (data == reinterpret_cast<LONG_PTR>(&c) && w != c.window && GetDlgCtrlID(w) != c.controlId) return true;
    }
  }
  return false;
}

}  // namespace

void PageRefresh(DriverContext* ctx, PageRecord* page, int force) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || page == nullptr || page->window == nullptr) return;
  PageFrameState& pf = wa->pageFrame;
  if (pf.initialising || pf.refreshing) return;
  pf.refreshing = 1;
  HWND focus = GetFocus();
  DropPresetAfterChange(ctx, page);
  // Something was written since the last refresh; dmCopies alone changes
  // nothing a control shows.
  bool changed = wa->changed != 0;
  wa->changed = 0;
  if (!AnyMarkedExcept(ctx, {ItemId::dmCopies})) changed = false;
  if (Marked(ctx, ItemId::dmOrientation)) RefreshOrientationGroup(ctx, page);
  if (force && ctx->items != nullptr) {
    for (int i = 0; i < ctx->items->count; ++i) ctx->items->records[i].state |= 1;
  }
  // Where the administrator may not change the settings and nobody may
  // unlock them, no information buttons are shown. The control records stay
  // as they are: a later sheet on this context shows its lock indicators.
  const DWORD os = ItemGetById(ctx, ItemId::zdmOSKind);
  const bool infoSuppressed = (os == 1 || os == 2) && ItemGetById(ctx, ItemId::zdmNoPermission) == 1 &&
                              ItemGetById(ctx, ItemId::zdmCallSrc) == 1;
  // A sheet opened without the right to change the printer (read-only)
  // can save nothing: every control is greyed rather than taking a change
  // that OK would then lose.
  const bool readOnly = ItemGetById(ctx, ItemId::zdmNoPermission) == 1;
  // The buttons are looked for only while the page may have one.
  bool mayHaveButtons = AnyInfoButton(page);
  auto placeButton = [&](ControlRecord* c) {
    PlaceInfoButton(ctx, page, c);
    mayHaveButtons = true;
  };
  auto removeButton = [&](ControlRecord* c) {
    if (mayHaveButtons) RemoveInfoButton(page, c);
  };
  for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) {
    ControlRecord& c = page->controls[i];
    if (c.window == nullptr) c.window = GetDlgItem(page->window, c.controlId);
    if (c.window == nullptr) continue;
    if ((force || changed) && c.classId == kCtlClassPresetList && (GetWindowLongW(c.window, GWL_STYLE) & WS_VISIBLE))
      InvalidateRect(c.window, nullptr, FALSE);
    // Lists refill when a refresh group they follow is raised, or when the
    // rules now judge their options otherwise.
    const DWORD groups = c.flags & kCtlFlagRefreshGroups & CtxGetRefreshFlags(ctx);
    bool depends = force || (c.item != nullptr && (c.item->state & kItemChangeMarkMask) != 0);
    if (groups != 0) {
      CtlRefill(ctx, page, &c);
      CtxClearRefreshFlags(ctx, groups);
      depends = true;
    } else if (CtxControlNeedsRefresh(ctx, page, &c) || CtxControlValueNeedsRefresh(ctx, &c)) {
      if (IsListClass(c.classId) && !(c.flags & kCtlFlagNoListReinit) && !(c.lockWord & kCtlLockKeepList))
        CtlRefill(ctx, page, &c);
      depends = true;
    }
    if (!depends) depends = DependencyChanged(ctx, page, c);
    // A list of value pictures has no slot that shows a changed value: it
    // selects its value again when its item changed (another control of
    // the same value, such as the N-up combo, may have written it).
    if (c.classId == kCtlClassDrawnList && (c.flags & kCtlFlagValuePictures) != 0 && c.item != nullptr &&
        (c.item->state & kItemChangeMarkMask) != 0) {
      CtlListShowValue(ctx, page, &c);
    }
    // A custom-size edit of one display unit shows only while that unit is
    // chosen, so it is looked at on every refresh (the unit may have been
    // switched by a dialog over the page).
    bool unitEdit = false;
    const bool otherUnit = PageIsOtherUnitControl(ctx, page, &c, &unitEdit) != 0;
    if (unitEdit) depends = true;
    if (!depends && c.controlId != kAlwaysShownControl && !GetUpdateRect(c.window, nullptr, FALSE)) continue;
    c.lockWord &= ~kCtlLockKeepList;
    // The data file's disable judge hides; so does a tab that is not the
    // selected one. The caution judge greys.
    int hidden = c.uiRecord != 0 && CtxIsOptionDisabled(ctx, c.uiRecord, c.controlId) ? 1 : 0;
    if (!hidden && OnHiddenTab(page, c)) hidden = 1;
    if (!hidden && otherUnit) hidden = 1;
    c.state = static_cast<WORD>((c.state & ~kControlHiddenMask) | hidden);
    if (SysIsFeatureBuilt(10) && SysIsFeatureOn(ctx, 4)) {
      ModEvControlEvaluatedArgs evaluated{&c, c.item};
      ModBroadcast(ctx, kModEvControlEvaluated, &evaluated);
      // A module may hide the control (the functions a UI-control plug-in
      // took over): the window follows the state it left.
      hidden = (c.state & kControlHiddenMask) != 0 ? 1 : 0;
    }
    const LONG greyed = hidden || readOnly ? 1 : CtxEvalControlEnable(ctx, page, &c);
    c.state = static_cast<WORD>((c.state & ~kControlGreyedMask) | (greyed << kControlGreyedShift));
    const bool windowEnabled = IsWindowEnabled(c.window) != FALSE;
    const bool wantsButton = !infoSuppressed && ((greyed && (c.infoStringId != 0 || (c.lockWord & kCtlLockAdmin))) ||
                                                 ItemIsControlLocked(ctx, &c));
    if (windowEnabled == (greyed != 0)) {
      if (!(c.controlId == kEnableOnlyControl && greyed)) EnableWindow(c.window, greyed ? FALSE : TRUE);
      if (c.classId == kCtlClassPresetList || c.classId == kCtlClassImageList) InvalidateRect(c.window, nullptr, TRUE);
      if (!hidden && HasInfo(c)) {
        if (wantsButton) {
          placeButton(&c);
        } else {
          removeButton(&c);
        }
      }
    } else if (!infoSuppressed && ItemIsControlLocked(ctx, &c)) {
      placeButton(&c);
    } else if (infoSuppressed || !greyed || (c.infoStringId == 0 && !(c.lockWord & kCtlLockAdmin))) {
      removeButton(&c);
    }
    // A hidden control never keeps an information button.
    if (hidden) removeButton(&c);
    // The window's own visibility: the page itself may not be shown yet.
    const bool shownNow = (GetWindowLongW(c.window, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shownNow == (hidden != 0)) ShowWindow(c.window, hidden ? SW_HIDE : SW_SHOW);
    ShowLabelOf(c.window, hidden == 0);
    if ((!hidden || (c.flags & kCtlFlagDots)) && !(c.classId == kCtlClassSpin && greyed)) CtlShowValue(ctx, page, &c);
  }
  // An auto-repeat button is greyed while none of the edits it steps can
  // move: all greyed or hidden, or each at the limit its step goes to.
  for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) {
    ControlRecord& c = page->controls[i];
    if (c.window == nullptr || c.classId != kCtlClassPushButton || !CtlGetSubRecord(&c, kSubRecordRepeat)) continue;
    const bool can = !readOnly && (c.state & kControlGreyedMask) == 0 && CtlStepButtonCanStep(ctx, page, &c) != 0;
    if ((IsWindowEnabled(c.window) != FALSE) != can) EnableWindow(c.window, can ? TRUE : FALSE);
  }
  PageClearItemChanges(ctx);
  // The information buttons are drawn above their controls: each control's
  // button (the first window FindInfoButton would find), the page's windows
  // walked once for all of them.
  if (page->controls != nullptr && page->controlCount > 0) {
    std::vector<HWND> buttons(static_cast<size_t>(page->controlCount), nullptr);
    for (HWND w = GetWindow(page->window, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      const LONG_PTR data = GetWindowLongPtrW(w, GWLP_USERDATA);
      for (int i = 0; i < page->controlCount; ++i) {
        ControlRecord* c = &page->controls[i];
        if (data != reinterpret_cast<LONG_PTR>(c)) continue;
        if (buttons[static_cast<size_t>(i)] == nullptr && w != c->window && GetDlgCtrlID(w) != c->controlId)
          buttons[static_cast<size_t>(i)] = w;
        break;
      }
    }
    for (int i = 0; i < page->controlCount; ++i) {
      if (page->controls[i].window == nullptr) continue;
      if (HWND b = buttons[static_cast<size_t>(i)]) InvalidateRect(b, nullptr, FALSE);
    }
  }
  // The focus stays on an enabled window: the next one among its siblings.
  if (focus != nullptr && GetParent(focus) == page->window && !IsWindowEnabled(focus)) {
    HWND w = focus;
    for (int steps = 0; steps < 2 * 256; ++steps) {
      w = GetWindow(w, GW_HWNDNEXT);
      if (w == nullptr) w = GetWindow(page->window, GW_CHILD);
      if (w == nullptr || w == focus) break;
      if (IsWindowEnabled(w) && IsWindowVisible(w)) {
        SetFocus(w);
        break;
      }
    }
  }
  pf.refreshing = 0;
  ++pf.refreshes;
}

int PageAnyItemChanged(DriverContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr) return 0;
  for (int i = 0; i < ctx->items->count; ++i) {
    if (ctx->items->records[i].state & kItemChangeMarkMask) return 1;
  }
  return 0;
}

void PageClearItemChanges(DriverContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr) return;
  for (int i = 0; i < ctx->items->count; ++i) {
    ctx->items->records[i].state = static_cast<uint16_t>(ctx->items->records[i].state & ~kItemChangeMarkMask);
  }
}
