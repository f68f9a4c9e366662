// Window form of the chapters module's page hook, for the chapter dialog
// (page 1044): its page edit starts empty, its add, delete and delete-all
// buttons run the module's commands 300-302, and its chapter list shows the
// entries a row each (number, pages, kind, tray, print mode) and keeps the
// selected row for the delete; and for the covers and chapters dialog (page
// 1042), whose read-only list shows the same rows and whose chapter check
// box tells, when it switches chapters on, that a chapter takes its sheets
// from the document's own paper source. The steps are the module's
// (modules/chapter_module.h).
#include "modules/chapter_module.h"
#include "modules/module_table.h"
#include "pages/pages.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "settings/ui_services.h"
#include "win/controls.h"
#include "win/user.h"
#include "win/wcrt.h"

namespace {

constexpr WORD kChapterPage = 1044;
constexpr WORD kOverviewPage = 1042;
constexpr WORD kOverviewList = 2813;
constexpr WORD kChapterCheck = 2726;
constexpr LONG kAutoSource = 7;
constexpr UINT kIconWarning = 0x30;  // a warning box
constexpr UINT kButtonsOk = 0x0;    // with its OK button
constexpr WORD kPageEdit = 2776;
constexpr WORD kChapterList = 2800;
constexpr WORD kAddButton = 2792;
constexpr WORD kDeleteButton = 2802;
constexpr WORD kDeleteAllButton = 2803;
constexpr WORD kAddCommand = 300;
constexpr WORD kDeleteCommand = 301;
constexpr WORD kDeleteAllCommand = 302;
// Texts of the row columns: kinds 0-3, print modes 0-2.
constexpr UINT kKindStrings[] = {906, 907, 908, 13535};
constexpr UINT kPrintStrings[] = {915, 909, 910};

void Append(WCHAR* row, int chars, const WCHAR* text) {
  ResWideAppend(row, chars, text);
}

void AppendString(DriverContext* ctx, WCHAR* row, int chars, UINT id) {
  WCHAR text[kScratchChars] = {};
  ResLoadString(ctx, id, text, kScratchChars, 0);
  Append(row, chars, text);
}

// The text of one entry's row.
void RowText(DriverContext* ctx, int n, const ChapterEntry& e, WCHAR* row, int chars) {
  WFormat(row, static_cast<size_t>(chars), u"%d\t", n + 1);
  WCHAR pages[32] = {};
  if (e.kind == 3)
    WStrCopy(pages, 32, e.range);
  else
    WFormat(pages, 32, u"%d", static_cast<int>(e.page));
  Append(row, chars, pages);
  Append(row, chars, u"\t");
  if (e.kind < std::size(kKindStrings)) AppendString(ctx, row, chars, kKindStrings[e.kind]);
  if (e.kind != 0 && e.kind != 3) return;
  Append(row, chars, u"\t");
  ItemRecord* tray = ItemFindById(ctx, ItemId::wdmChapterTray);
  const LONG shown = tray != nullptr ? ItemStoredToShown(ctx, tray, e.tray) : 0;
  if (shown > 0) AppendString(ctx, row, chars, static_cast<UINT>(shown));
  Append(row, chars, u"\t");
  if (e.print < std::size(kPrintStrings)) AppendString(ctx, row, chars, kPrintStrings[e.print]);
}

// The list's rows from the module's chapter list, the selected row kept.
void FillList(DriverContext* ctx, HWND page, WORD listId = kChapterList) {
  HWND list = page ? GetDlgItem(page, listId) : nullptr;
  if (list == nullptr) return;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const int count = ChapterPageGetCount(ctx);
  for (int n = 0; n < count; ++n) {
    const ChapterEntry* e = ChapterPageGetEntry(ctx, n);
    if (e == nullptr || e->page == 0) break;
    WCHAR row[kScratchChars] = {};
    RowText(ctx, n, *e, row, kScratchChars);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  }
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || listId != kChapterList) return;
  if (wa->chapterSelectedRow >= count) wa->chapterSelectedRow = count - 1;
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(wa->chapterSelectedRow), 0);
}

// Chapters being switched on while a chapter's tray is the document's own
// paper source: the user is told; the switch goes on as usual.
void CheckOwnSource(DriverContext* ctx, HWND box) {
  if (box == nullptr || SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED) return;
  if (ItemGetById(ctx, ItemId::zdmFuncSelectChapter) != 0) return;
  const LONG source = static_cast<LONG>(ItemGetById(ctx, ItemId::dmDefaultSource));
  if (ChapterPageGetCount(ctx) <= 0 || source == kAutoSource) return;
  for (int n = 0; n < ChapterPageGetCount(ctx); ++n) {
    const ChapterEntry* e = ChapterPageGetEntry(ctx, n);
    if (e != nullptr && e->tray == source) {
      MsgShowStyled(ctx, GetParent(box), static_cast<UINT>(kChapterInfoOwnSource), kIconWarning, kButtonsOk);
      return;
    }
  }
}

LONG OnCommand(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam) {
  const WORD code = HIWORD(wParam);
  switch (c->controlId) {
    case kAddButton:
    case kDeleteButton:
    case kDeleteAllButton: {
      if (code != BN_CLICKED) return 0;
      const WORD command = c->controlId == kAddButton      ? kAddCommand
                           : c->controlId == kDeleteButton ? kDeleteCommand
                                                           : kDeleteAllCommand;
      const int before = ChapterPageGetCount(ctx);
      ModSendCommand(ctx, command);
      // A new entry is selected as the last row.
      if (command == kAddCommand && ChapterPageGetCount(ctx) > before) CtxWork(ctx)->chapterSelectedRow = ChapterPageGetCount(ctx) - 1;
      FillList(ctx, page->window);
      if (command == kAddCommand && ChapterPageGetCount(ctx) == before) {
        if (HWND edit = GetDlgItem(page->window, kPageEdit)) SetFocus(edit);
      }
      PageRefresh(ctx, page, 1);
      return 1;
    }
    case kChapterList:
      if (code != LBN_SELCHANGE) return 0;
      CtxWork(ctx)->chapterSelectedRow = static_cast<LONG>(SendMessageW(c->window, LB_GETCURSEL, 0, 0));
      PageRefresh(ctx, page, 1);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

LONG ChapterPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM, void*) {
  if (ctx == nullptr || page == nullptr || CtxWork(ctx) == nullptr || control == nullptr) return 0;
  if (page->pageId == kOverviewPage) {
    // The read-only list is filled when the dialog opens and again on each
    // refresh of the dialog's values, so that it follows the chapter dialog
    // opened over it (whose Cancel gives the list back).
    if ((message == WM_INITDIALOG || message == WM_PAINT) && control->controlId == kOverviewList) {
      if (message == WM_INITDIALOG) ModBroadcast(ctx, kModEvCheckChapterTrays, nullptr);
      FillList(ctx, page->window, kOverviewList);
      return 1;
    }
    if (message == WM_COMMAND && control->controlId == kChapterCheck && HIWORD(wParam) == BN_CLICKED)
      CheckOwnSource(ctx, control->window);
    return 0;
  }
  if (page->pageId != kChapterPage) return 0;
  if (message == WM_INITDIALOG) {
    if (control->controlId == kPageEdit) {
      ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmChapterPage), u"");
      return 0;
    }
    if (control->controlId == kChapterList) {
      ModBroadcast(ctx, kModEvCheckChapterTrays, nullptr);
      FillList(ctx, page->window);
      return 1;
    }
    return 0;
  }
  if (message == WM_COMMAND) return OnCommand(ctx, page, control, wParam);
  return 0;
}
