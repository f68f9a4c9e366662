// Window form of the chapters module's page hook. The cover, mark, back
// cover and reverse cover dialogs (pages 1030, 1031, 1043, 4014) and the
// chapter dialog (1044): their tray combos mark the trays the device query
// chose as defaults for that kind of sheet, and their tray labels paint the
// tray a setting names (its name, and the paper, orientation and media it
// holds). The chapter dialog: its page edit starts empty, its add, delete
// and delete-all buttons run the module's commands 300-302, and its chapter
// list shows one owner-drawn row per place of the list (number, pages,
// kind, tray, print mode) and keeps the selected row for the delete. The
// covers and chapters dialog (1042): its read-only list shows the same rows
// greyed, and its chapter check box tells, when it switches chapters on,
// that a chapter takes its sheets from the document's own paper source.
// The steps are the module's (modules/chapter_module.h).
#include "modules/chapter_module.h"
#include "modules/module_table.h"
#include "pages/column_list.h"
#include "pages/controls/control_classes.h"
#include "pages/page_hook.h"
#include "pages/pages.h"
#include "settings/build_constants.h"
#include "settings/env_flags.h"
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

constexpr WORD kCoverPage = 1030;
constexpr WORD kMarkPage = 1031;
constexpr WORD kBackCoverPage = 1043;
constexpr WORD kReverseCoverPage = 4014;
constexpr WORD kChapterPage = 1044;
constexpr WORD kOverviewPage = 1042;
constexpr WORD kOverviewList = 2813;
constexpr WORD kChapterCheck = 2726;
constexpr LONG kAutoSource = 7;
constexpr UINT kIconWarning = 0x30;  // a warning box
constexpr UINT kButtonsOk = 0x0;    // with its OK button
constexpr WORD kPageEdit = 2776;
constexpr WORD kChapterList = 2800;
constexpr WORD kChapterTrayCombo = 2771;
constexpr WORD kAddButton = 2792;
constexpr WORD kDeleteButton = 2802;
constexpr WORD kDeleteAllButton = 2803;
constexpr WORD kAddCommand = 300;
constexpr WORD kDeleteCommand = 301;
constexpr WORD kDeleteAllCommand = 302;
// Texts of the row columns: kinds 0-3, print modes 0-2.
constexpr UINT kKindStrings[] = {906, 907, 908, 13535};
constexpr UINT kPrintStrings[] = {915, 909, 910};
// The text of the rows a list is made with; every row is drawn from the
// chapter list, so the text is never shown.
constexpr WCHAR kRowPlaceholder[] = u"ABCDEFG";
// The columns of a chapter row (number, pages, kind, tray, print mode),
// per 320 of the row's width; BuildFlags bit value 8 gives the pages more
// room.
constexpr SHORT kChapterColumns[] = {0, 24, (kBuildFlags & 8) != 0 ? 68 : 50, 142, 246};
constexpr SHORT kChapterColumnScale = 320;
// Blanks between a tray's name and its mark.
constexpr WCHAR kMarkGap[] = u"   ";
// The one mark of every chapter tray in a build of a single tray mark.
constexpr UINT kSingleMark = 921;

// A tray combo whose default tray for its kind of sheet is marked: the
// item holding the default, the device query's bit for it in the BidiFunc
// byte, and the mark's string.
struct MarkedCombo {
  WORD controlId;
  WORD defaultItem;
  BYTE bidiBit;
  UINT markString;
};
constexpr MarkedCombo kMarkedCombos[] = {
    {2440, ItemId::zdmCoverDefTray, 0x01, 916},
    {2752, ItemId::zdmCoverDefTray, 0x01, 916},
    {2443, ItemId::zdmMPDefTray, 0x02, 911},
    {2846, ItemId::zdmReverseCoverDefTray, 0x40, 919},
};
// The chapter tray combo marks the three chapter trays: a default tray
// (compared only while the printer feeds that many chapter trays) or a
// tray the device marked as that chapter tray.
struct ChapterMark {
  WORD defaultItem;
  BYTE bidiBit;
  WORD separatorMask;
  UINT markString;
};
constexpr ChapterMark kChapterMarks[] = {
    {ItemId::zdmChapterDefTray1, 0x04, ItemId::zdmTrayChapterSep1, 912},
    {ItemId::zdmChapterDefTray2, 0x08, ItemId::zdmTrayChapterSep2, 913},
    {ItemId::zdmChapterDefTray3, 0x10, ItemId::zdmTrayChapterSep3, 914},
};

// The tray number of automatic selection (the tray number table's).
constexpr int kTrayAutomatic = 25;
// The tray labels of the dialogs by the painter that draws them.
enum class LabelKind { kFull, kNoMedia, kNameOnly };
struct TrayLabelOf {
  WORD controlId;
  LabelKind kind;
};
constexpr TrayLabelOf kTrayLabels[] = {
    {2458, LabelKind::kFull},     {2518, LabelKind::kFull},    {2754, LabelKind::kFull},
    {2847, LabelKind::kFull},     {2772, LabelKind::kFull},    {2462, LabelKind::kFull},
    {2459, LabelKind::kNoMedia},  {2519, LabelKind::kNoMedia}, {2760, LabelKind::kNoMedia},
    {2848, LabelKind::kNoMedia},  {2782, LabelKind::kNoMedia}, {2463, LabelKind::kNameOnly},
};

bool IsCoverPage(WORD pageId) {
  return pageId == kCoverPage || pageId == kMarkPage || pageId == kBackCoverPage || pageId == kReverseCoverPage;
}

void Append(WCHAR* row, int chars, const WCHAR* text) { ResWideAppend(row, chars, text); }

void LoadString(DriverContext* ctx, UINT id, WCHAR* text, int chars) {
  text[0] = 0;
  ResLoadString(ctx, id, text, chars, 0);
}

// ---------------------------------------------------------------------------
// Tray combos and labels.

// The mark string of a chapter tray combo's option, or 0.
UINT ChapterMarkOf(DriverContext* ctx, WORD valueId, LONG stored) {
  const BYTE bidi = CtxGetEnvBidiFunc(ctx);
  const int trayMax = ChapterListTrayMax(ctx);
  const DWORD trayBit = 1u << (TrayGetNumber(valueId) % 32);
  for (int k = 0; k < static_cast<int>(std::size(kChapterMarks)); ++k) {
    const ChapterMark& m = kChapterMarks[k];
    const bool isDefault = trayMax >= k + 1 && (bidi & m.bidiBit) != 0 &&
                           stored == static_cast<LONG>(ItemGetById(ctx, m.defaultItem));
    if (isDefault || (ItemGetById(ctx, m.separatorMask) & trayBit) != 0)
      return SysUseSingleTrayMark() ? kSingleMark : m.markString;
  }
  return 0;
}

// The mark string of a cover, mark or reverse cover combo's option, or 0.
UINT CoverMarkOf(DriverContext* ctx, const MarkedCombo& m, LONG stored) {
  if ((CtxGetEnvBidiFunc(ctx) & m.bidiBit) == 0) return 0;
  return stored == static_cast<LONG>(ItemGetById(ctx, m.defaultItem)) ? m.markString : 0;
}

// Marks the default trays among the combo's entries: each entry's text is
// its value's string, and the mark's after three blanks for a default tray.
// The class fills the combo (and fills it again when the rules refresh
// it); an entry whose text is not what it should be is written anew, with
// its item data, and the bound value is selected again.
void MarkTrayCombo(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  if (c->window == nullptr || c->item == nullptr) return;
  const MarkedCombo* cover = nullptr;
  for (const MarkedCombo& m : kMarkedCombos)
    if (m.controlId == c->controlId) cover = &m;
  if (cover == nullptr && c->controlId != kChapterTrayCombo) return;
  const LRESULT count = SendMessageW(c->window, CB_GETCOUNT, 0, 0);
  bool rewritten = false;
  for (LRESULT row = 0; row < count; ++row) {
    const auto valueId = static_cast<WORD>(SendMessageW(c->window, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    const LONG stored = ItemShownToStored(ctx, c->item, valueId);
    const UINT mark = cover != nullptr ? CoverMarkOf(ctx, *cover, stored) : ChapterMarkOf(ctx, valueId, stored);
    WCHAR wanted[kScratchChars] = {};
    ResLoadString(ctx, valueId, wanted, kScratchChars, 1);
    if (mark != 0) {
      WCHAR text[kScratchChars] = {};
      LoadString(ctx, mark, text, kScratchChars);
      Append(wanted, kScratchChars, kMarkGap);
      Append(wanted, kScratchChars, text);
    }
    WCHAR now[kScratchChars] = {};
    if (SendMessageW(c->window, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0) < kScratchChars)
      SendMessageW(c->window, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(now));
    if (WStrCmp(now, wanted) == 0) continue;
    SendMessageW(c->window, CB_DELETESTRING, static_cast<WPARAM>(row), 0);
    const LRESULT at = SendMessageW(c->window, CB_INSERTSTRING, static_cast<WPARAM>(row),
                                    reinterpret_cast<LPARAM>(wanted));
    if (at >= 0) SendMessageW(c->window, CB_SETITEMDATA, static_cast<WPARAM>(at), valueId);
    rewritten = true;
  }
  if (rewritten) CtlComboShowValue(ctx, page, c);
}

// A tray label of the dialogs: the painter of its kind, given the tray its
// setting names. Only the paint itself is handed over: the painter answers
// an erase by posting a paint, whose own erase would post again.
LONG PaintTrayLabel(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message) {
  if (message != WM_PAINT || c->window == nullptr || (c->state & kControlHiddenMask) != 0) return 0;
  for (const TrayLabelOf& t : kTrayLabels) {
    if (t.controlId != c->controlId) continue;
    const int tray = static_cast<int>(TrayGetNumber(static_cast<WORD>(ItemGetControlShown(ctx, c))));
    // Automatic selection is no tray: it holds no paper to show.
    if (tray == kTrayAutomatic) return PagePaintTrayName(ctx, page, c, message, tray);
    switch (t.kind) {
      case LabelKind::kFull:
        return PagePaintTrayLabelFull(ctx, page, c, message, tray);
      case LabelKind::kNoMedia:
        return PagePaintTrayLabelNoMedia(ctx, page, c, message, tray);
      case LabelKind::kNameOnly:
        return PagePaintTrayName(ctx, page, c, message, tray);
    }
  }
  return 0;
}

bool IsTrayLabel(WORD controlId) {
  for (const TrayLabelOf& t : kTrayLabels)
    if (t.controlId == controlId) return true;
  return false;
}

// The tray combos and labels of every page the hook serves.
LONG TrayControlHook(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message) {
  if (IsTrayLabel(c->controlId)) return PaintTrayLabel(ctx, page, c, message);
  // A combo is marked whenever it is shown; the class still shows its value.
  if (message == WM_PAINT && c->classId == kCtlClassCombo) MarkTrayCombo(ctx, page, c);
  return 0;
}

// ---------------------------------------------------------------------------
// The chapter lists.

// The column texts of row n: the number, the pages, the kind, and for
// copies and page ranges the tray and the print mode. A place of the list
// past the chapters in use shows its number only.
struct RowTexts {
  WCHAR number[16];
  WCHAR pages[32];
  WCHAR kind[kScratchChars];
  WCHAR tray[kScratchChars];
  WCHAR print[kScratchChars];
};

void MakeRowTexts(DriverContext* ctx, int n, RowTexts* t) {
  *t = RowTexts{};
  WFormat(t->number, std::size(t->number), u"%d", n + 1);
  const ChapterEntry* e = ChapterPageGetEntry(ctx, n);
  if (e == nullptr || e->page == 0) return;
  if (e->kind == 3)
    WStrCopy(t->pages, std::size(t->pages), e->range);
  else
    WFormat(t->pages, std::size(t->pages), u"%d", static_cast<int>(e->page));
  if (e->kind < std::size(kKindStrings)) LoadString(ctx, kKindStrings[e->kind], t->kind, kScratchChars);
  if (e->kind != 0 && e->kind != 3) return;
  ItemRecord* tray = ItemFindById(ctx, ItemId::wdmChapterTray);
  const LONG shown = tray != nullptr ? ItemStoredToShown(ctx, tray, e->tray) : 0;
  if (shown > 0) ResLoadString(ctx, static_cast<UINT>(shown), t->tray, kScratchChars, 1);
  if (e->print < std::size(kPrintStrings)) LoadString(ctx, kPrintStrings[e->print], t->print, kScratchChars);
}

LONG DrawChapterRow(DriverContext* ctx, PageRecord* page, ControlRecord* c, LPARAM lParam) {
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (d == nullptr || static_cast<int>(d->itemID) < 0) return 1;
  RowTexts t{};
  MakeRowTexts(ctx, static_cast<int>(d->itemID), &t);
  const WCHAR* texts[] = {t.number, t.pages, t.kind, t.tray, t.print};
  const ColumnListStyle style{kChapterColumns, static_cast<int>(std::size(kChapterColumns)), kChapterColumnScale,
                              page->pageId == kOverviewPage || !IsWindowEnabled(c->window)};
  return PageDrawColumnRow(d, style, texts);
}

// The list made with one row per place of the chapter list, row 0
// selected; the rows draw the chapters as they are.
void StartList(DriverContext* ctx, HWND list) {
  if (list == nullptr) return;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  ModBroadcast(ctx, kModEvCheckChapterTrays, nullptr);
  const int rows = ChapterListCapacity(ctx);
  for (int n = 0; n < rows; ++n) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kRowPlaceholder));
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// The chapter dialog's list after a command: the module's selected row
// selected, every row drawn again.
void ShowSelectedRow(DriverContext* ctx, HWND page) {
  HWND list = page != nullptr ? GetDlgItem(page, kChapterList) : nullptr;
  if (list == nullptr) return;
  const LONG row = CtxWork(ctx)->chapterSelectedRow;
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row >= 0 ? row : 0), 0);
  InvalidateRect(list, nullptr, TRUE);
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
      ShowSelectedRow(ctx, page->window);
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

// The covers and chapters dialog.
LONG OverviewHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                  LPARAM lParam) {
  if (control->controlId == kOverviewList) {
    switch (message) {
      case WM_INITDIALOG:
        StartList(ctx, control->window);
        return 1;
      case WM_DRAWITEM:
        return DrawChapterRow(ctx, page, control, lParam);
      case WM_PAINT:
        // Each refresh of the dialog's values draws the rows again, so that
        // they follow the chapter dialog opened over it (whose Cancel gives
        // the list back).
        if (control->window != nullptr) InvalidateRect(control->window, nullptr, TRUE);
        return 1;
      case WM_COMMAND:
        if (HIWORD(wParam) != LBN_SELCHANGE) return 0;
        PageRefresh(ctx, page, 1);
        return 1;
      default:
        return 0;
    }
  }
  if (message == WM_COMMAND && control->controlId == kChapterCheck && HIWORD(wParam) == BN_CLICKED)
    CheckOwnSource(ctx, control->window);
  return 0;
}

// The chapter dialog.
LONG ChapterHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                 LPARAM lParam) {
  if (control->controlId == kChapterList) {
    switch (message) {
      case WM_INITDIALOG:
        CtxWork(ctx)->chapterSelectedRow = 0;
        StartList(ctx, control->window);
        return 1;
      case WM_DRAWITEM:
        return DrawChapterRow(ctx, page, control, lParam);
      default:
        break;
    }
  }
  if (message == WM_INITDIALOG) {
    if (control->controlId == kPageEdit) ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmChapterPage), u"");
    return 0;
  }
  if (message == WM_COMMAND) return OnCommand(ctx, page, control, wParam);
  return TrayControlHook(ctx, page, control, message);
}

}  // namespace

LONG ChapterPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam, void*) {
  if (ctx == nullptr || page == nullptr || CtxWork(ctx) == nullptr || control == nullptr) return 0;
  if (page->pageId == kOverviewPage) return OverviewHook(ctx, page, control, message, wParam, lParam);
  if (page->pageId == kChapterPage) return ChapterHook(ctx, page, control, message, wParam, lParam);
  if (IsCoverPage(page->pageId)) return TrayControlHook(ctx, page, control, message);
  return 0;
}
