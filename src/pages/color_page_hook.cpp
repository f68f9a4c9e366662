// Window form of the colour module's page hook: the colour-matching dialog
// (page 4010) opens the add and change profile dialogs (4011, 4012) and
// deletes the selected profile; the add and change dialogs' browse button
// runs the picture page's file dialog as a profile browse, and a new entry
// starts with an empty name and file; and the profile browse's hook. The
// profile list and its commands are the module's (modules/color_module.h).
#include "modules/color_module.h"
#include "modules/module_table.h"
#include "pages/pages.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/page_records.h"
#include "win/controls.h"
#include "win/user.h"

namespace {

constexpr WORD kMatchingPage = 4010;
constexpr WORD kAddPage = 4011;
constexpr WORD kChangePage = 4012;
constexpr WORD kPicturePage = 4003;
constexpr WORD kAddButton = 2638;
constexpr WORD kChangeButton = 2639;
constexpr WORD kDeleteButton = 2640;
constexpr WORD kBrowseButton = 2826;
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

void ClearEntry(DriverContext* ctx) {
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmColorProfileName), u"");
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmColorProfilePath), u"");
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
      PageRefresh(ctx, page, 1);
      return 1;
    case kDeleteButton:
      ModSendCommand(ctx, kCommandDelete);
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

}  // namespace

LONG ColorPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam, void*) {
  if (ctx == nullptr || page == nullptr || CtxWork(ctx) == nullptr) return 0;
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
  if (page->pageId == kMatchingPage && control != nullptr && message == WM_COMMAND)
    return OnMatchingCommand(ctx, page, control, wParam, lParam);
  return 0;
}

UINT_PTR CALLBACK ColorPageProfileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP || message == WM_CONTEXTMENU) return TRUE;
  return DlgFileHook(dialog, message, wParam, lParam);
}
