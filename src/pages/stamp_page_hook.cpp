// Window form of the stamps module's page hook: the layout page's stamp
// combo lists the stored stamps and loads the one picked; its edit button
// opens the picked stamp's dialog and keeps an accepted edit in place; its
// delete button deletes a stamp of the user's (never a built-in one) after
// asking; its stamp function's box, ticked, loads the stamp the list
// shows; its new text stamp, new picture stamp and new overlay buttons
// open the stamp's dialog (pages 1022, 1023, 1037) on a fresh stamp and keep
// an accepted one as a new stamp of the list; its reload button puts the
// current stamp back as stored. Each dialog marks its stamp's kind and
// starts a new one empty. The font combos of the text stamp dialog, the
// header and footer dialog (1024) and the copy-guard dialog (4017) list the
// machine's TrueType families, show the face of their face item (or the
// fallback the module chooses), store the face the user picks, and go back
// to the default face by the dialog's default button. The steps are the
// module's (modules/stamp_module.h).
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "modules/module_table.h"
#include "modules/stamp_module.h"
#include "pages/controls/control_classes.h"
#include "pages/pages.h"
#include "settings/build_constants.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "storage/prn_names.h"
#include "storage/user_lists.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/fonts.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/wcrt.h"

namespace {

constexpr WORD kLayoutPage = 1003;
constexpr WORD kTextStampPage = 1022;
constexpr WORD kPictureStampPage = 1023;
constexpr WORD kOverlayPage = 1037;
constexpr WORD kHeaderFooterPage = 1024;
// The margin dialog's edits: odd-page and even-page margins, shift across
// and shift down.
constexpr WORD kMarginEdits[] = {2352, 2355, 2396, 2605};
bool IsMarginEdit(WORD id) {
  return std::find(std::begin(kMarginEdits), std::end(kMarginEdits), id) != std::end(kMarginEdits);
}
constexpr WORD kCopyGuardPage = 4017;
constexpr WORD kStampSwitch = 2088;
constexpr WORD kStampCombo = 2089;
constexpr WORD kEditButton = 2090;
constexpr WORD kNewTextButton = 2091;
constexpr WORD kNewPictureButton = 2092;
constexpr WORD kReloadButton = 2093;
constexpr WORD kDeleteButton = 2406;
constexpr WORD kOverlayButton = 2407;
// Set by a new-stamp button (with the dialog's default button in the low
// word): the dialog starts on a fresh stamp.
constexpr DWORD kRefreshNewStamp = 0x20000000;
// Set by the edit button (with a string id in the low word): the dialog
// takes that string as its title.
constexpr DWORD kRefreshTitle = 0x2000000;
// Each kind of stamp: its dialog, the button that makes a new one (and the
// dialog's default button it hands over) and the title of its edit.
struct StampKindDialog {
  LONG kind;
  WORD page;
  WORD newButton;
  WORD defaultButton;
  WORD title;
};
constexpr StampKindDialog kKindDialogs[] = {{1, kTextStampPage, kNewTextButton, 2330, 4237},
                                            {2, kPictureStampPage, kNewPictureButton, 2347, 4238},
                                            {3, kOverlayPage, kOverlayButton, 2581, 4239}};
// The name, text and file edits a new stamp starts with empty.
constexpr WORD kStampTextEdits[] = {2310, 2339, 2584, 2312, 2341, 2586};
constexpr UINT kBuiltInRefused = 10041;
constexpr UINT kConfirmDelete = 10063;
constexpr UINT kConfirmDeleteWithOverlay = 10029;
constexpr int kFaceChars = 32;
// The font combos: the combo, its face item and the default button that
// resets it, by page.
struct FontCombo {
  WORD page;
  WORD combo;
  WORD faceItem;
  WORD defaultButton;
};
constexpr FontCombo kFontCombos[] = {{kTextStampPage, 2314, ItemId::wdmWmFontName, 2330},
                                     {kHeaderFooterPage, 2647, ItemId::zdmHFFontName, 2357},
                                     {kCopyGuardPage, 2948, ItemId::zdmCopyProtectFontName, 2973}};
constexpr uint16_t kFeatureSettingsLock = 2;

const StampKindDialog* KindDialogOfPage(WORD page) {
  for (const StampKindDialog& d : kKindDialogs)
    if (d.page == page) return &d;
  return nullptr;
}

// The TrueType families of the machine, without the vertical ("@") faces.
int CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  if (font == nullptr || (type & TRUETYPE_FONTTYPE) == 0 || font->lfFaceName[0] == u'@') return 1;
  auto* faces = reinterpret_cast<std::vector<std::u16string>*>(data);
  faces->emplace_back(font->lfFaceName);
  return 1;
}

// The combo's texts, in its order.
std::vector<std::u16string> ComboTexts(HWND combo) {
  std::vector<std::u16string> texts;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    WCHAR text[kScratchChars] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}

// Selects entry index of a font combo and keeps the index in its item.
void SelectFace(DriverContext* ctx, ControlRecord* combo, int index) {
  if (index < 0) return;
  SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ItemSetControlShown(ctx, combo, index);
}

// Fills a font combo and selects the face of its face item; a face the
// machine lacks is replaced by the module's fallback, in the face item too.
void FillFontCombo(DriverContext* ctx, ControlRecord* combo, WORD faceItem) {
  if (combo->window == nullptr) return;
  std::vector<std::u16string> faces;
  EnumFontFamiliesW(nullptr, nullptr, CollectFace, reinterpret_cast<LPARAM>(&faces));
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < faces.size(); ++i) {
    const LRESULT at = SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(faces[i].c_str()));
    // The combo may sort: each entry carries its place in the list.
    SendMessageW(combo->window, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
  }
  // The faces in the combo's own order, so that an index is an entry.
  const std::vector<std::u16string> listed = ComboTexts(combo->window);
  std::vector<const WCHAR*> names;
  for (const std::u16string& f : listed) names.push_back(f.c_str());
  SelectFace(ctx, combo, StampChooseFace(ctx, names.data(), static_cast<int>(names.size()), faceItem));
}

// The picked entry's index into the combo's item, its text into the face.
void StoreFontChoice(DriverContext* ctx, ControlRecord* combo, WORD faceItem) {
  const LRESULT at = SendMessageW(combo->window, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  WCHAR face[kScratchChars] = {};
  SendMessageW(combo->window, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
  face[kFaceChars - 1] = 0;
  ItemSetControlShown(ctx, combo, static_cast<LONG>(at));
  ItemSetString(ctx, ItemFindById(ctx, faceItem), face);
}

// A dialog's default button, after its own notification: the font combo
// goes back to the default face.
void ResetFontCombo(DriverContext* ctx, PageRecord* page, const FontCombo& font) {
  ControlRecord* combo = CtxFindControlById(ctx, page, font.combo);
  if (combo == nullptr || combo->window == nullptr) return;
  const std::vector<std::u16string> listed = ComboTexts(combo->window);
  std::vector<const WCHAR*> names;
  for (const std::u16string& f : listed) names.push_back(f.c_str());
  SelectFace(ctx, combo, StampResetFace(ctx, names.data(), static_cast<int>(names.size()), font.faceItem));
}

// The messages of a font combo and of the default button that resets it.
LONG OnFontControl(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam,
                   LPARAM lParam) {
  for (const FontCombo& font : kFontCombos) {
    if (font.page != page->pageId) continue;
    if (c->controlId == font.combo) {
      if (message == WM_INITDIALOG) {
        FillFontCombo(ctx, c, font.faceItem);
        return 1;
      }
      if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
        StoreFontChoice(ctx, c, font.faceItem);
        return 1;
      }
      return 0;
    }
    if (c->controlId == font.defaultButton && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      CtlNotify(ctx, page, c, wParam, lParam);
      ResetFontCombo(ctx, page, font);
      PageRefresh(ctx, page, 1);
      return 1;
    }
  }
  return 0;
}

// The stamp combo's rows: every stored stamp's name, its index as item data,
// and the row of the current stamp selected. Listing loads each stamp in
// turn inside a kept copy of the settings, so they stay as they were.
void FillStampCombo(DriverContext* ctx, ControlRecord* combo) {
  if (combo == nullptr || combo->window == nullptr) return;
  WCHAR names[kStampListMax][kStampNameChars] = {};
  const int count = StampListNames(ctx, names, kStampListMax);
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  for (int n = 0; n < count; ++n) {
    const LRESULT at = SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[n]));
    SendMessageW(combo->window, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(n));
  }
  CtlComboShowValue(ctx, nullptr, combo);
}

// The stamp of the combo's selected row, -1 for none.
int SelectedStamp(ControlRecord* combo) {
  if (combo == nullptr || combo->window == nullptr) return -1;
  const LRESULT at = SendMessageW(combo->window, CB_GETCURSEL, 0, 0);
  if (at < 0) return -1;
  return static_cast<int>(SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

ControlRecord* StampComboOf(DriverContext* ctx, PageRecord* page) {
  return CtxFindControlById(ctx, page, kStampCombo);
}

// A new text stamp, picture stamp or overlay: the kind's dialog opens on a
// fresh stamp; accepted, the stamp becomes the list's new last stamp and the
// current one. A full list opens nothing.
LONG OnNewStamp(DriverContext* ctx, PageRecord* page, const StampKindDialog& kind, WPARAM wParam) {
  // The button is the hook's alone: its class would open the dialog too.
  if (HIWORD(wParam) != BN_CLICKED) return 1;
  const int count = ListGetStampCount(ctx);
  if (StampButtonDisabled(kind.newButton, -1, count)) return 1;
  WorkArea* wa = CtxWork(ctx);
  if (kind.kind == 1 && SysIsFeatureOn(ctx, kFeatureSettingsLock)) ItemSetById(ctx, ItemId::wdmWorkFuncValidDefaultStamp, 0);
  CtxSetRefreshFlags(ctx, kRefreshNewStamp | kind.defaultButton);
  wa->pageFrame.accept = 0;
  PageOpenSubPage(ctx, kPageSubPage, kind.page, page->window);
  CtxClearRefreshFlags(ctx, kRefreshNewStamp | 0xFFFF);
  if (wa->pageFrame.accept != 1) return 1;
  ItemSetById(ctx, ItemId::zdmWmKind, kind.kind);
  ItemSetById(ctx, ItemId::zdmWmID, count);
  ListSaveStamp(ctx, count);
  FillStampCombo(ctx, StampComboOf(ctx, page));
  PageRefresh(ctx, page, 1);
  return 1;
}

// Picking a stamp loads it and makes it the current one; the combo class
// then takes the change.
LONG OnStampPicked(DriverContext* ctx, PageRecord* page, ControlRecord* combo, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
  const int n = SelectedStamp(combo);
  if (n < 0 || n >= ListGetStampCount(ctx)) return 1;
  ListLoadStamp(ctx, n);
  ItemSetById(ctx, ItemId::zdmWmID, n);
  CtlNotify(ctx, page, combo, wParam, lParam);
  PageRefresh(ctx, page, 1);
  return 1;
}

// The reload button: after its own notification, the current stamp is
// loaded again as stored, dropping what was changed of it since.
LONG OnReloadStamp(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  CtlNotify(ctx, page, c, wParam, lParam);
  const LONG n = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmWmID));
  if (n >= 0 && n < ListGetStampCount(ctx)) {
    ListLoadStamp(ctx, static_cast<int>(n));
    ItemSetById(ctx, ItemId::zdmWmID, n);
  }
  PageRefresh(ctx, page, 1);
  return 1;
}

// The edit button: the picked stamp's dialog (by its kind, titled for
// editing); accepted, the stamp is saved in its place and its row renamed.
// A stamp of another kind opens nothing.
LONG OnEditStamp(DriverContext* ctx, PageRecord* page, WPARAM wParam) {
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  ControlRecord* combo = StampComboOf(ctx, page);
  const int n = SelectedStamp(combo);
  if (n < 0 || n >= ListGetStampCount(ctx)) return 1;
  const LONG kind = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmWmKind));
  const StampKindDialog* dialog = nullptr;
  for (const StampKindDialog& d : kKindDialogs)
    if (d.kind == kind) dialog = &d;
  if (dialog == nullptr) return 1;
  if (SysIsFeatureOn(ctx, kFeatureSettingsLock)) ItemSetById(ctx, ItemId::wdmWorkFuncValidDefaultStamp, 1);
  WorkArea* wa = CtxWork(ctx);
  CtxSetRefreshFlags(ctx, kRefreshTitle | dialog->title);
  wa->pageFrame.accept = 0;
  PageOpenSubPage(ctx, kPageSubPage, dialog->page, page->window);
  CtxClearRefreshFlags(ctx, kRefreshTitle | 0xFFFF);
  if (wa->pageFrame.accept != 1) return 1;
  ItemSetById(ctx, ItemId::zdmWmID, n);
  ListSaveStamp(ctx, n);
  FillStampCombo(ctx, combo);
  PageRefresh(ctx, page, 1);
  return 1;
}

// The delete button: a built-in stamp is refused; another is deleted once
// the user confirms (the question names overlays while the overlay button
// shows), the current stamp (or the first when it was the last) loaded,
// and the stamp function switched off.
LONG OnDeleteStamp(DriverContext* ctx, PageRecord* page, WPARAM wParam) {
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  ControlRecord* combo = StampComboOf(ctx, page);
  const int n = SelectedStamp(combo);
  if (n < 0 || n >= ListGetStampCount(ctx)) return 1;
  WCHAR text[kScratchChars] = {};
  if (!StampIsDeletable(n)) {
    ResLoadString(ctx, kBuiltInRefused, text, kScratchChars, 1);
    MessageBoxW(page->window, text, PrnGetName(ctx), MB_OK | MB_ICONWARNING);
    return 1;
  }
  const ControlRecord* overlay = CtxFindControlById(ctx, page, kOverlayButton);
  const bool overlayShown = overlay != nullptr && overlay->window != nullptr && IsWindowVisible(overlay->window);
  ResLoadString(ctx, overlayShown ? kConfirmDeleteWithOverlay : kConfirmDelete, text, kScratchChars, 1);
  if (MessageBoxW(page->window, text, PrnGetName(ctx), MB_OKCANCEL | MB_ICONWARNING) != IDOK) return 1;
  // The module's deletion counts from the current stamp: the one deleted.
  ItemSetById(ctx, ItemId::zdmWmID, n);
  if (!StampDeleteConfirmed(ctx, n)) return 1;
  FillStampCombo(ctx, combo);
  PageRefresh(ctx, page, 1);
  return 1;
}

// The stamp function's check box: ticked, it prints the stamp the list
// shows, which is loaded first; then the box's class takes the change.
LONG OnStampSwitch(DriverContext* ctx, PageRecord* page, ControlRecord* box, WPARAM wParam, LPARAM lParam) {
  if (box->window == nullptr) return 0;
  const bool checked = SendMessageW(box->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const bool on = ItemGetById(ctx, ItemId::zdmFuncSelectWaterMark) != 0;
  if (checked == on) return 0;
  if (checked) {
    const int n = SelectedStamp(StampComboOf(ctx, page));
    if (n >= 0 && n < ListGetStampCount(ctx)) {
      ListLoadStamp(ctx, n);
      ItemSetById(ctx, ItemId::zdmWmID, n);
    }
  }
  CtlNotify(ctx, page, box, wParam, lParam);
  return 1;
}

LONG OnLayoutControl(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  if (control->controlId == kStampCombo && message == WM_INITDIALOG) {
    if (control->window != nullptr && SendMessageW(control->window, CB_GETCOUNT, 0, 0) == 0)
      FillStampCombo(ctx, control);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  for (const StampKindDialog& kind : kKindDialogs)
    if (control->controlId == kind.newButton) return OnNewStamp(ctx, page, kind, wParam);
  switch (control->controlId) {
    case kStampCombo: return OnStampPicked(ctx, page, control, wParam, lParam);
    case kEditButton: return OnEditStamp(ctx, page, wParam);
    case kDeleteButton: return OnDeleteStamp(ctx, page, wParam);
    case kReloadButton: return OnReloadStamp(ctx, page, control, wParam, lParam);
    case kStampSwitch: return OnStampSwitch(ctx, page, control, wParam, lParam);
    default: return 0;
  }
}

// A stamp dialog's start: a new stamp starts with empty names, text and
// file; an edited one's dialog takes the title the edit button chose; the
// dialog marks the stamp's kind.
void StartStampDialog(DriverContext* ctx, PageRecord* page, const StampKindDialog& kind) {
  const DWORD flags = CtxGetRefreshFlags(ctx);
  if (flags & kRefreshNewStamp) {
    CtxClearRefreshFlags(ctx, kRefreshNewStamp | 0xFFFF);
    // The dialog's default button's change: the new stamp starts from the
    // model's defaults, not from the look of the stamp shown before.
    ControlRecord* reset = CtxFindControlById(ctx, page, LOWORD(flags));
    if (reset != nullptr && reset->uiRecord != 0) PageAfterValueChange(ctx, page, reset->uiRecord, reset->changeAction);
    for (WORD id : kStampTextEdits) ItemSetControlString(ctx, id, u"");
    // The face starts as the dialog's own font's.
    HFONT font = page->window != nullptr
                     ? reinterpret_cast<HFONT>(SendMessageW(page->window, WM_GETFONT, 0, 0))
                     : nullptr;
    LOGFONTW face{};
    if (font != nullptr && GetObjectW(font, sizeof face, &face) == sizeof face) {
      face.lfFaceName[kFaceChars - 1] = 0;
      ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmWmFontName), face.lfFaceName);
    }
  } else if (flags & kRefreshTitle) {
    CtxClearRefreshFlags(ctx, kRefreshTitle | 0xFFFF);
    WCHAR title[kScratchChars] = {};
    ResLoadString(ctx, LOWORD(flags), title, kScratchChars, 1);
    if (title[0] != 0 && page->window != nullptr) SetWindowTextW(page->window, title);
  }
  ItemSetById(ctx, ItemId::zdmWmKind, kind.kind);
}

}  // namespace

LONG StampPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam, void*) {
  if (ctx == nullptr || page == nullptr || CtxWork(ctx) == nullptr) return 0;
  if (page->pageId == kLayoutPage) return control != nullptr ? OnLayoutControl(ctx, page, control, message, wParam, lParam) : 0;
  if (control == nullptr) {
    const StampKindDialog* kind = KindDialogOfPage(page->pageId);
    if (kind != nullptr && message == WM_INITDIALOG) StartStampDialog(ctx, page, *kind);
    return 0;
  }
  if (page->pageId == kHeaderFooterPage && IsMarginEdit(control->controlId) && message == WM_COMMAND &&
      (HIWORD(wParam) == EN_KILLFOCUS || HIWORD(wParam) == EN_CHANGE)) {
    // A margin typed in the margin dialog: the edit class takes it, and the
    // page shows what it changes at once.
    CtlNotify(ctx, page, control, wParam, lParam);
    PageRefresh(ctx, page, 0);
    return 1;
  }
  return OnFontControl(ctx, page, control, message, wParam, lParam);
}
