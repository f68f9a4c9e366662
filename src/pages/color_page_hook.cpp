// Window form of the colour module's page hook: the colour-matching dialog
// (page 4010) with its profile combo (the model's modes, then the printer's
// profiles by name) opens the add and change profile dialogs (4011, 4012)
// and deletes the selected profile; the add and change dialogs' browse
// button runs the picture page's file dialog as a profile browse, and a new
// entry starts with an empty name and file; the quality tab's (page 1006)
// user quality sets: their list with each set's badge, the check box that
// uses them and the button that stores the settings as one, new or kept,
// through the store dialog (1033) and its set choice; and the profile
// browse's hook. The profile list, the quality-set store and the commands
// are the module's (modules/color_module.h). The density dialog (4024)
// opens with no choice of saving for all objects.
#include "datafile/image_query.h"
#include "modules/color_module.h"
#include "modules/module_table.h"
#include "pages/pages.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/page_records.h"
#include "settings/ui_services.h"
#include "storage/settings_kept.h"
#include "storage/user_lists.h"
#include "ui/pictures.h"
#include "win/gdi.h"
#include "win/controls.h"
#include "win/user.h"

namespace {

constexpr WORD kMatchingPage = 4010;
constexpr WORD kAddPage = 4011;
constexpr WORD kChangePage = 4012;
constexpr WORD kPicturePage = 4003;
// The density dialog, and the change action that clears its choice of
// saving for all objects: the dialog opens on the three levels as they are.
constexpr WORD kDensityPage = 4024;
constexpr LONG kClearDensityChoice = 308;
constexpr WORD kAddButton = 2638;
constexpr WORD kChangeButton = 2639;
constexpr WORD kDeleteButton = 2640;
constexpr WORD kBrowseButton = 2826;
constexpr WORD kProfileCombo = 2256;
constexpr int kProfileRowsMax = 64;
constexpr int kProfileRowChars = 128;
// The module's commands: add the edited entry and select it (123), write
// it into the selected entry (122), delete the selected entry (112), load
// the selected entry into the edits (124).
constexpr WORD kCommandAdd = 123;
constexpr WORD kCommandChange = 122;
constexpr WORD kCommandDelete = 112;
constexpr WORD kCommandLoadSelected = 124;
// Set by the add button: the add dialog starts with an empty entry.
constexpr DWORD kRefreshNewEntry = 0x10000000;
// The picture page browses for profiles while the flags say so.
constexpr WORD kPictureFlags = 0x0400;

// The colour sheet's quality page, with the quality set's name edit that
// takes the focus when a change or a store was refused there, and the
// commands that bind the sheet's controls to the common colour settings
// (108) or to those of the text, line art or images (104-106).
constexpr WORD kUserColourPage = 1021;
constexpr WORD kUserColourName = 2281;
constexpr WORD kQualityStoreName = 2455;
constexpr LONG kCommandBindCommon = 108;
constexpr LONG kCommandBindTextFirst = 104;

constexpr WORD kQualityPage = 1006;
constexpr WORD kQualityCheck = 2133;
constexpr WORD kQualityList = 2134;
constexpr WORD kQualitySaveButton = 2136;
constexpr WORD kQualityStorePage = 1033;
constexpr WORD kQualitySetChoice = 2457;
// zdmUserPrintMacro's values 32-39 name the quality sets 0-7.
constexpr LONG kQualityMacroFirst = 32;
constexpr int kQualitySlots = kColorQualitySets;
constexpr int kQualityNameChars = 64;

void ClearEntry(DriverContext* ctx) {
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmColorProfileName), u"");
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmColorProfilePath), u"");
}

// The profile combo: the colour-matching list's own values, then the
// printer's profile entries by name, each row's item data its value id.
// The combo is filled here alone (a refresh does not refill it from the
// rule node, which names all sixteen entries), so an add, change or delete
// fills it again.
void FillProfileCombo(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  if (c == nullptr || c->window == nullptr) return;
  c->flags |= kCtlFlagNoListReinit;
  SendMessageW(c->window, CB_RESETCONTENT, 0, 0);
  WORD values[kProfileRowsMax];
  const int rows = ColorPageProfileComboRows(ctx, c->uiRecord, values, kProfileRowsMax);
  for (int i = 0; i < rows; ++i) {
    WCHAR text[kProfileRowChars];
    ColorPageProfileRowText(ctx, values[i], text, kProfileRowChars);
    const LRESULT at = SendMessageW(c->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(c->window, CB_SETITEMDATA, static_cast<WPARAM>(at), values[i]);
  }
  // A value naming an entry the list no longer has gives way first.
  ModBroadcast(ctx, kModEvSettingsChanged, nullptr);
  if (c->item != nullptr) c->item->state |= 1;
  CtlShowValue(ctx, page, c);
}

void RefillProfileCombo(DriverContext* ctx, PageRecord* page) {
  FillProfileCombo(ctx, page, CtxFindControlById(ctx, page, kProfileCombo));
}

// A profile picked: the value goes the way of any combo's, then the entry
// it names is loaded into the name and path items the change dialog edits.
LONG OnProfilePicked(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
  CtlNotify(ctx, page, c, wParam, lParam);
  ColorPageLoadProfileEntry(ctx, ColorPageSelectedProfile(ctx));
  return 1;
}

// The add and change buttons open their dialog (the button's own class
// does); an accepted dialog's entry goes into the list.
LONG OnMatchingCommand(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  WorkArea* wa = CtxWork(ctx);
  switch (c->controlId) {
    case kAddButton:
    case kChangeButton:
      if (c->controlId == kAddButton) CtxSetRefreshFlags(ctx, kRefreshNewEntry);
      else ModSendCommand(ctx, kCommandLoadSelected);
      wa->pageFrame.accept = 0;
      CtlNotify(ctx, page, c, wParam, lParam);
      CtxClearRefreshFlags(ctx, kRefreshNewEntry);
      if (wa->pageFrame.accept == 1) ModSendCommand(ctx, c->controlId == kAddButton ? kCommandAdd : kCommandChange);
      RefillProfileCombo(ctx, page);
      PageRefresh(ctx, page, 1);
      return 1;
    case kDeleteButton:
      ModSendCommand(ctx, kCommandDelete);
      RefillProfileCombo(ctx, page);
      PageRefresh(ctx, page, 1);
      return 1;
    default:
      return 0;
  }
}

// The browse button: the picture page runs as the profile browse while the
// button's class opens it.
LONG OnBrowse(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  PageRecord* picture = CtxFindPageById(ctx, kPicturePage);
  if (picture == nullptr) return 0;
  const WORD kept = picture->flags;
  picture->flags = kPageFileProfile | kPictureFlags;
  CtlNotify(ctx, page, c, wParam, lParam);
  picture->flags = kept;
  return 1;
}

// ---------------------------------------------------------------------------
// The quality sets of page 1006.

int SelectedRow(ControlRecord* list) {
  if (list == nullptr || list->window == nullptr) return -1;
  const LRESULT at = SendMessageW(list->window, LB_GETCURSEL, 0, 0);
  return at < 0 ? -1 : static_cast<int>(SendMessageW(list->window, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// The list: one row per stored quality set (at most the eight the macro
// item names), its item data the set's index; the row of the current set
// selected.
void FillQualityList(DriverContext* ctx, ControlRecord* c) {
  SendMessageW(c->window, LB_RESETCONTENT, 0, 0);
  const int count = QualityGetCount(ctx);
  for (int n = 0; n < count && n < kQualitySlots; ++n) {
    const LRESULT at = SendMessageW(c->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    if (at >= 0) SendMessageW(c->window, LB_SETITEMDATA, static_cast<WPARAM>(at), n);
  }
  const LONG macro = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmUserPrintMacro));
  const LONG row = macro >= kQualityMacroFirst && macro - kQualityMacroFirst < count ? macro - kQualityMacroFirst : -1;
  SendMessageW(c->window, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

// A row's text is the quality set's name as loading the set gives it; the
// load is a trial, the settings stay as they were byte for byte.
void QualitySetName(DriverContext* ctx, int n, WCHAR* name, int chars) {
  name[0] = 0;
  SettingsKept kept(ctx);
  WCHAR key[kListKeyChars];
  QualityFormatKey(key, n, 0);
  QualityLoad(ctx, key);
  ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmUserSetName), name, chars);
}

LONG DrawQualityRow(DriverContext* ctx, ControlRecord* c, LPARAM lParam) {
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (d == nullptr || static_cast<int>(d->itemID) < 0) return 1;
  const bool disabled = !IsWindowEnabled(c->window);
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  if (d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const int back = disabled ? COLOR_BTNFACE : (selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    HBRUSH brush = CreateSolidBrush(GetSysColor(back));
    FillRect(d->hDC, &d->rcItem, brush);
    DeleteObject(brush);
    // The set's badge in a square cell at the left, grey while the list is.
    const int side = d->rcItem.bottom - d->rcItem.top;
    const LONG first = disabled ? kColorQualityPictureOffFirst : kColorQualityPictureFirst;
    RECT cell{d->rcItem.left, d->rcItem.top, d->rcItem.left + side, d->rcItem.bottom};
    ResDrawPicture(ctx, nullptr, nullptr, nullptr, d->hDC, &cell, static_cast<DWORD>(first + static_cast<LONG>(d->itemData)), 0, 0);
    WCHAR name[kQualityNameChars];
    QualitySetName(ctx, static_cast<int>(d->itemData), name, kQualityNameChars);
    const int text = disabled ? COLOR_GRAYTEXT : (selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    SetTextColor(d->hDC, GetSysColor(text));
    SetBkMode(d->hDC, TRANSPARENT);
    RECT r = d->rcItem;
    r.left += (r.bottom - r.top) + 10;
    DrawTextW(d->hDC, name, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if ((d->itemAction & ODA_FOCUS) || (d->itemState & ODS_FOCUS)) DrawFocusRect(d->hDC, &d->rcItem);
  return 1;
}

// The check box stands for zdmUseUserMacro, whose values 0 and 1 are no
// check box's shown values, so the box is shown and stored here.
void ShowUseCheck(DriverContext* ctx, ControlRecord* c) {
  const LONG use = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmUseUserMacro));
  SendMessageW(c->window, BM_SETCHECK, use == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The macro item's rules run as after a change of its own control.
void AfterMacroChange(DriverContext* ctx, PageRecord* page, WORD id, LONG changeAction) {
  ItemRecord* rec = nullptr;
  ItemGetById(ctx, id, &rec);
  const DWORD node = rec != nullptr && ctx->image != nullptr ? ImgFindUiRecordByKey(ctx->image, rec->key) : 0;
  PageAfterValueChange(ctx, page, node, changeAction);
}

// The check box: only a change of state counts. Switched on, the set
// selected in the list is applied (it brings its own value of the item,
// which the box then overrides).
LONG OnQualityCheck(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam) {
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  const bool checked = SendMessageW(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const LONG use = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmUseUserMacro));
  if (checked == (use == 1)) return 1;
  if (checked) {
    const int n = SelectedRow(CtxFindControlById(ctx, page, kQualityList));
    if (n >= 0) QualityApply(ctx, n);
  }
  ItemSetById(ctx, ItemId::zdmUseUserMacro, checked ? 1 : 0);
  AfterMacroChange(ctx, page, ItemId::zdmUseUserMacro, c->changeAction);
  ShowUseCheck(ctx, c);
  ModBroadcast(ctx, kModEvSettingsChanged, nullptr);
  PageRefresh(ctx, page, 1);
  return 1;
}

// A row picked: its set is applied and becomes the macro item's value
// (the list itself has no item: its rows are the stored sets, not the
// item's values).
LONG OnQualityPicked(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  const int n = SelectedRow(c);
  if (n < 0) return 1;
  QualityApply(ctx, n);
  ItemSetById(ctx, ItemId::zdmUserPrintMacro, kQualityMacroFirst + n);
  AfterMacroChange(ctx, page, ItemId::zdmUserPrintMacro, c->changeAction);
  ModBroadcast(ctx, kModEvSettingsChanged, nullptr);
  PageRefresh(ctx, page, 1);
  return 1;
}

// The store button: the store dialog (1033) opens through the button's
// class with its name edit and its set choice (a new set while the list has
// room, else the set in use); accepted, the current settings are stored as
// the set chosen, under the name given, and that set is the one in use. The
// settings are stored as they stand: applying the set first would throw
// away the changes the user is storing.
LONG OnQualitySave(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  ItemSetById(ctx, ItemId::wdmUserSetType, kColorQualityPictureFirst + ColorPageQualityStoreDefault(ctx));
  WorkArea* wa = CtxWork(ctx);
  wa->pageFrame.accept = 0;
  CtlNotify(ctx, page, c, wParam, lParam);
  if (wa->pageFrame.accept != 1) return 1;
  const int n = ColorPageStoreQualitySet(
      ctx, static_cast<int>(static_cast<LONG>(ItemGetById(ctx, ItemId::wdmUserSetType)) - kColorQualityPictureFirst));
  if (n < 0) return 1;
  ItemSetById(ctx, ItemId::zdmUserPrintMacro, kQualityMacroFirst + n);
  ControlRecord* list = CtxFindControlById(ctx, page, kQualityList);
  if (list != nullptr && list->window != nullptr) {
    FillQualityList(ctx, list);
    InvalidateRect(list->window, nullptr, TRUE);
  }
  AfterMacroChange(ctx, page, ItemId::zdmUserPrintMacro, c->changeAction);
  PageRefresh(ctx, page, 1);
  return 1;
}

// The store dialog's set choice: a row per set of the list and one for a
// new set while the list has room, each drawn as the set's badge (its
// item data the badge's picture id); the set chosen is wdmUserSetType's.
void FillQualitySetChoice(DriverContext* ctx, ControlRecord* c) {
  c->flags |= kCtlFlagNoListReinit;
  SendMessageW(c->window, LB_RESETCONTENT, 0, 0);
  const int count = QualityGetCount(ctx);
  const int rows = count < kQualitySlots ? count + 1 : kQualitySlots;
  for (int n = 0; n < rows; ++n) {
    const LRESULT at = SendMessageW(c->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    if (at >= 0) SendMessageW(c->window, LB_SETITEMDATA, static_cast<WPARAM>(at), kColorQualityPictureFirst + n);
  }
  const LONG chosen = static_cast<LONG>(ItemGetById(ctx, ItemId::wdmUserSetType));
  const LONG row = chosen >= kColorQualityPictureFirst && chosen - kColorQualityPictureFirst < rows
                       ? chosen - kColorQualityPictureFirst
                       : -1;
  SendMessageW(c->window, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

LONG OnQualityStorePage(DriverContext* ctx, ControlRecord* c, UINT message, WPARAM wParam) {
  if (c == nullptr || c->window == nullptr || c->controlId != kQualitySetChoice) return 0;
  if (message == WM_INITDIALOG) {
    FillQualitySetChoice(ctx, c);
    return 1;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kQualitySetChoice && HIWORD(wParam) == LBN_SELCHANGE) {
    const LRESULT at = SendMessageW(c->window, LB_GETCURSEL, 0, 0);
    if (at >= 0) ItemSetById(ctx, ItemId::wdmUserSetType, SendMessageW(c->window, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    return 1;
  }
  return 0;
}

LONG OnQualityPage(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam,
                   LPARAM lParam) {
  if (c == nullptr || c->window == nullptr) return 0;
  if (message == WM_COMMAND && LOWORD(wParam) != c->controlId) return 0;
  switch (c->controlId) {
    case kQualityList:
      if (message == WM_INITDIALOG) {
        FillQualityList(ctx, c);
        return 0;
      }
      if (message == WM_DRAWITEM) return DrawQualityRow(ctx, c, lParam);
      if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) return OnQualityPicked(ctx, page, c);
      return 0;
    case kQualityCheck:
      if (message == WM_INITDIALOG || message == WM_PAINT) {
        ShowUseCheck(ctx, c);
        return 0;
      }
      return message == WM_COMMAND ? OnQualityCheck(ctx, page, c, wParam) : 0;
    case kQualitySaveButton:
      return message == WM_COMMAND ? OnQualitySave(ctx, page, c, wParam, lParam) : 0;
    default:
      return 0;
  }
}

}  // namespace

LONG ColorPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam, void*) {
  if (ctx == nullptr && message == WM_MEASUREITEM && lParam != 0) {
    // The quality-set list's rows are two lines high, room for each set's
    // badge beside its name.
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (mi->CtlID != kQualityList) return 0;
    mi->itemHeight *= 2;
    return 1;
  }
  if (ctx == nullptr || page == nullptr || CtxWork(ctx) == nullptr) return 0;
  if (message == kPageMsgChangeRefused && (page->pageId == kUserColourPage || page->pageId == kQualityStorePage)) {
    const WORD name = page->pageId == kUserColourPage ? kUserColourName : kQualityStoreName;
    if (page->window != nullptr) {
      if (HWND edit = GetDlgItem(page->window, name)) SetFocus(edit);
    }
    return 1;
  }
  if (page->pageId == kUserColourPage && control == nullptr && message == WM_INITDIALOG) {
    // The sheet opens on the settings the adjustment mode uses: the common
    // ones, or those of the object chosen.
    const LONG mode = ItemGetById(ctx, ItemId::zdmAdjustMode);
    const LONG object = ItemGetById(ctx, ItemId::zdmAdjustObject);
    if (mode == 0) {
      PageRunChangeAction(ctx, kCommandBindCommon);
    } else if (mode == 1 && object >= 0 && object <= 2) {
      PageRunChangeAction(ctx, kCommandBindTextFirst + object);
    }
    return 0;
  }
  if (page->pageId == kAddPage || page->pageId == kChangePage) {
    // A new entry starts empty: the first message of the add dialog that
    // belongs to no control clears the edits it opens with.
    if (control == nullptr) {
      if (page->pageId == kAddPage && (CtxGetRefreshFlags(ctx) & kRefreshNewEntry)) {
        ClearEntry(ctx);
        CtxClearRefreshFlags(ctx, kRefreshNewEntry);
      }
      return 0;
    }
    if (message == WM_COMMAND && control->controlId == kBrowseButton)
      return OnBrowse(ctx, page, control, wParam, lParam);
    return 0;
  }
  if (page->pageId == kDensityPage && control == nullptr && message == WM_INITDIALOG) {
    PageRunChangeAction(ctx, kClearDensityChoice);
    return 0;
  }
  if (page->pageId == kQualityPage) return OnQualityPage(ctx, page, control, message, wParam, lParam);
  if (page->pageId == kQualityStorePage) return OnQualityStorePage(ctx, control, message, wParam);
  if (page->pageId == kMatchingPage && control != nullptr && control->controlId == kProfileCombo) {
    if (message == WM_INITDIALOG) {
      FillProfileCombo(ctx, page, control);
      return 1;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == kProfileCombo) return OnProfilePicked(ctx, page, control, wParam, lParam);
    return 0;
  }
  if (page->pageId == kMatchingPage && control != nullptr && message == WM_COMMAND)
    return OnMatchingCommand(ctx, page, control, wParam, lParam);
  return 0;
}

UINT_PTR CALLBACK ColorPageProfileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP || message == WM_CONTEXTMENU) return TRUE;
  return DlgFileHook(dialog, message, wParam, lParam);
}
