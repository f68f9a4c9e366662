// Window form of the stamps module's page hook: the layout page's stamp
// combo lists the stored stamps and loads the one picked; its edit button
// opens the picked stamp's dialog and keeps an accepted edit in place; its
// delete button deletes a stamp of the user's (never a built-in one) after
// asking; its new text stamp button opens the text stamp dialog (page 1022)
// on a fresh stamp and keeps an accepted one as a new stamp of the list; the
// dialog marks its
// stamp a text stamp and starts a new one empty; and its font combo lists
// the machine's TrueType families, showing the stamp's face (or the
// fallback the module chooses) and storing the face the user picks. The
// steps are the module's (modules/stamp_module.h).
#include <string>
#include <vector>

#include "modules/module_table.h"
#include "modules/stamp_module.h"
#include "pages/controls/control_classes.h"
#include "pages/pages.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "storage/prn_names.h"
#include "storage/user_lists.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/fonts.h"
#include "win/user.h"
#include "win/wcrt.h"

namespace {

constexpr WORD kLayoutPage = 1003;
constexpr WORD kTextStampPage = 1022;
constexpr WORD kStampCombo = 2089;
constexpr WORD kEditButton = 2090;
constexpr WORD kNewTextButton = 2091;
constexpr WORD kDeleteButton = 2406;
constexpr WORD kFontCombo = 2314;
// The text stamp dialog's edits: name and text.
constexpr WORD kNameEdit = 2310;
constexpr WORD kTextEdit = 2312;
// Set by a new-stamp button (with the dialog's default button in the low
// word): the dialog starts on a fresh stamp.
constexpr DWORD kRefreshNewStamp = 0x20000000;
// Set by the edit button (with a string id in the low word): the dialog
// takes that string as its title.
constexpr DWORD kRefreshTitle = 0x2000000;
// The edit dialog of each kind of stamp and its title.
struct StampKindDialog {
  LONG kind;
  WORD page;
  WORD title;
};
constexpr StampKindDialog kKindDialogs[] = {{1, 1022, 4237}, {2, 1023, 4238}, {3, 1037, 4239}};
constexpr UINT kBuiltInRefused = 10041;
constexpr UINT kConfirmDelete = 10063;
constexpr WORD kTextDefaultButton = 2330;
constexpr LONG kKindText = 1;
constexpr int kFaceChars = 32;

// The TrueType families of the machine, without the vertical ("@") faces.
int CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  if (font == nullptr || (type & TRUETYPE_FONTTYPE) == 0 || font->lfFaceName[0] == u'@') return 1;
  auto* faces = reinterpret_cast<std::vector<std::u16string>*>(data);
  faces->emplace_back(font->lfFaceName);
  return 1;
}

// Fills the font combo and selects the stamp's face; a face the machine
// lacks is replaced by the module's fallback, in the face item too.
void FillFontCombo(DriverContext* ctx, ControlRecord* combo) {
  if (combo->window == nullptr) return;
  std::vector<std::u16string> faces;
  EnumFontFamiliesW(nullptr, nullptr, CollectFace, reinterpret_cast<LPARAM>(&faces));
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  std::vector<const WCHAR*> names;
  for (size_t i = 0; i < faces.size(); ++i) {
    names.push_back(faces[i].c_str());
    const LRESULT at = SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(faces[i].c_str()));
    // The combo may sort: each entry carries its place in the list.
    SendMessageW(combo->window, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
  }
  const int index = StampChooseFace(ctx, names.data(), static_cast<int>(names.size()), ItemId::wdmWmFontName);
  if (index < 0) return;
  SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ItemSetControlShown(ctx, combo, index);
}

// The picked entry's index into the combo's item, its text into the face.
void StoreFontChoice(DriverContext* ctx, ControlRecord* combo) {
  const LRESULT at = SendMessageW(combo->window, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  WCHAR face[kScratchChars] = {};
  SendMessageW(combo->window, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
  face[kFaceChars - 1] = 0;
  ItemSetControlShown(ctx, combo, static_cast<LONG>(at));
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmWmFontName), face);
}

// The new text stamp button: the dialog opens on a fresh stamp; accepted,
// the stamp becomes the list's new last stamp and the current one. A full
// list opens nothing.
LONG OnNewTextStamp(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  const int count = ListGetStampCount(ctx);
  if (StampButtonDisabled(kNewTextButton, -1, count)) return 1;
  WorkArea* wa = CtxWork(ctx);
  CtxSetRefreshFlags(ctx, kRefreshNewStamp | kTextDefaultButton);
  wa->pageFrame.accept = 0;
  CtlNotify(ctx, page, c, wParam, lParam);
  CtxClearRefreshFlags(ctx, kRefreshNewStamp | 0xFFFF);
  if (wa->pageFrame.accept != 1) return 1;
  ItemSetById(ctx, ItemId::zdmWmKind, kKindText);
  ItemSetById(ctx, ItemId::zdmWmID, count);
  ListSaveStamp(ctx, count);
  PageRefresh(ctx, page, 1);
  return 1;
}

// The stamp combo's rows: every stored stamp's name, its index as item data,
// and the row of the current stamp selected. Listing loads each stamp in
// turn inside a kept copy of the settings, so they stay as they were.
void FillStampCombo(DriverContext* ctx, ControlRecord* combo) {
  if (combo->window == nullptr) return;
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
// the user confirms, the current stamp (or the first when it was the last)
// loaded, and the stamp function switched off.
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
  ResLoadString(ctx, kConfirmDelete, text, kScratchChars, 1);
  if (MessageBoxW(page->window, text, PrnGetName(ctx), MB_OKCANCEL | MB_ICONWARNING) != IDOK) return 1;
  // The module's deletion counts from the current stamp: the one deleted.
  ItemSetById(ctx, ItemId::zdmWmID, n);
  if (!StampDeleteConfirmed(ctx, n)) return 1;
  FillStampCombo(ctx, combo);
  PageRefresh(ctx, page, 1);
  return 1;
}

}  // namespace

LONG StampPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam, void*) {
  if (ctx == nullptr || page == nullptr || CtxWork(ctx) == nullptr) return 0;
  if (page->pageId == kLayoutPage) {
    if (control == nullptr) return 0;
    if (control->controlId == kStampCombo && message == WM_INITDIALOG) {
      if (control->window != nullptr && SendMessageW(control->window, CB_GETCOUNT, 0, 0) == 0)
        FillStampCombo(ctx, control);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (control->controlId) {
      case kStampCombo: return OnStampPicked(ctx, page, control, wParam, lParam);
      case kEditButton: return OnEditStamp(ctx, page, wParam);
      case kDeleteButton: return OnDeleteStamp(ctx, page, wParam);
      case kNewTextButton: return OnNewTextStamp(ctx, page, control, wParam, lParam);
      default: return 0;
    }
  }
  if (page->pageId != kTextStampPage) return 0;
  if (control == nullptr) {
    if (message != WM_INITDIALOG) return 0;
    // A new stamp starts with an empty name and text.
    const DWORD flags = CtxGetRefreshFlags(ctx);
    if (flags & kRefreshNewStamp) {
      CtxClearRefreshFlags(ctx, kRefreshNewStamp | 0xFFFF);
      for (WORD id : {kNameEdit, kTextEdit}) ItemSetControlString(ctx, id, u"");
    } else if (flags & kRefreshTitle) {
      // Editing a stamp: the dialog's title says so.
      CtxClearRefreshFlags(ctx, kRefreshTitle | 0xFFFF);
      WCHAR title[kScratchChars] = {};
      ResLoadString(ctx, LOWORD(flags), title, kScratchChars, 1);
      if (title[0] != 0 && page->window != nullptr) SetWindowTextW(page->window, title);
    }
    ItemSetById(ctx, ItemId::zdmWmKind, kKindText);
    return 0;
  }
  if (control->controlId != kFontCombo) return 0;
  if (message == WM_INITDIALOG) {
    FillFontCombo(ctx, control);
    return 1;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
    StoreFontChoice(ctx, control);
    return 1;
  }
  return 0;
}
