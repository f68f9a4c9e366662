// The simple control classes: static texts, push buttons, check boxes,
// radio buttons, the tab control and the tree view.
#include <string>

#include "pages/controls/control_classes.h"
#include "rules/control_rules.h"
#include "settings/context_services.h"
#include "settings/item_names.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "ui/res_text.h"
#include "win/controls.h"

namespace {

// The window text of a control, compared before it is set again so that an
// unchanged text does not repaint.
void SetTextIfChanged(HWND window, const WCHAR* text) {
  WCHAR now[kScratchChars];
  now[0] = 0;
  GetWindowTextW(window, now, kScratchChars);
  if (std::char_traits<WCHAR>::compare(text, now, ResWideLength(text) + 1) != 0) SetWindowTextW(window, text);
}

// The dialog window of the page the control is on.
HWND PageWindowOf(const PageRecord* page, const ControlRecord* control) {
  if (page != nullptr && page->window != nullptr) return page->window;
  return control->window != nullptr ? GetParent(control->window) : nullptr;
}

}  // namespace

// Static text (classes 1, 4, 5, 6, 44-46, 64, 65, 83, 101, 102, and the
// push buttons): every available option's text is a format that gets the
// shown value; the last option with a text wins. Without a rule node, or
// when no option has a text, the template's text stays. The format comes
// from the language library, so it is filled by the bounded formatter: a
// specifier other than a number's, or a second one, takes no argument.
void CtlStaticShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr || c->uiRecord == 0) return;
  const ResFormatArg shown{nullptr, CtlShown(ctx, c)};
  WCHAR format[kScratchChars];
  WCHAR text[kScratchChars];
  bool found = false;
  for (DWORD opt = CtlFirstOption(ctx, c->uiRecord); opt != 0; opt = CtxNextOption(ctx, c->uiRecord, opt)) {
    DWORD row = 0;
    const WORD value = CtxGetOptionValue(ctx, c->uiRecord, opt, &row);
    if (value == 0) break;
    if (!CtlOptionAvailable(ctx, c->uiRecord, value, row)) continue;
    ResLoadString(ctx, value, format, kScratchChars, 1);
    if (format[0] == 0) continue;
    ResFormatBounded(text, kScratchChars, format, &shown, 1);
    found = true;
  }
  if (found) SetTextIfChanged(c->window, text);
}

// ---------------------------------------------------------------------------
// Push buttons (21, 24).

// The caption table's string of the button's id becomes its text. The
// table's 0xFFFF means no caption, and a string the language library lacks
// is none either: the button keeps its template's text (a picture button
// draws none; a text button would otherwise lose its text).
int CtlButtonInit(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr) return 1;
  CtxSetControlCaptionId(ctx, c);
  WorkArea* wa = CtxWork(ctx);
  const WORD id = wa != nullptr ? wa->pendingCaptionId : 0;
  CtxClearControlCaptionId(ctx);
  if (id != 0 && id != kCaptionNone) {
    WCHAR text[kScratchChars];
    ResLoadString(ctx, id, text, kScratchChars, 1);
    // A caption the language library does not hold leaves the template's
    // text, as the no-caption mark does, rather than a blank button.
    if (text[0] != 0) SetWindowTextW(c->window, text);
  }
  return 1;
}

// A two-line button's text: its title, one space and its text.
int CtlButtonInitPair(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  const auto* pair = CtlSubRecordOf<ButtonPairSubRecord>(c);
  if (c->window == nullptr || pair == nullptr) return 1;
  WCHAR text[kScratchChars];
  WCHAR part[kScratchChars];
  ResLoadString(ctx, pair->titleId, text, kScratchChars, 1);
  ResWideAppend(text, kScratchChars, u" ");
  ResLoadString(ctx, pair->textId, part, kScratchChars, 1);
  ResWideAppend(text, kScratchChars, part);
  SetWindowTextW(c->window, text);
  return 1;
}

// A click runs the button's change action when its feature's alerts let it:
// no alert fires, or none is answered. A button without a rule node is the
// page hooks' alone.
int CtlButtonNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM, LPARAM) {
  if (c->uiRecord != 0 && PageResolveConflict(ctx, page, c->uiRecord) == 0) {
    PageAfterValueChange(ctx, page, c->uiRecord, c->changeAction);
  }
  // A button bound to a page's own symbol, with no rule node of its own,
  // opens that page (a modal page, a nested sheet or a file dialog).
  if (c->uiRecord == 0 && c->featureKey != 0 && page != nullptr && ctx->pages != nullptr) {
    for (int i = 0; i < ctx->pages->count; ++i) {
      const PageRecord& target = ctx->pages->pages[i];
      if (target.featureKey != c->featureKey || target.pageId == page->pageId) continue;
      PageOpenSubPage(ctx, kPageSubPage, target.pageId, page->window);
      break;
    }
  }
  return 1;
}

// The buttons' procedure: the shared control procedure once the record is
// in the window's user data; nothing before.
LRESULT CALLBACK CtlButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GetWindowLongPtrW(window, GWLP_USERDATA) == 0) return 0;
  return CtlWndProc(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Check box (22): the item holds 0 or 1. Without an item the template's
// state stays.

int CtlCheckActivate(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT, WPARAM, LPARAM) {
  if (c->item == nullptr) return 0;
  PageApplyControlValue(ctx, page, c, CtlShown(ctx, c) != 0 ? 0 : 1);
  return 1;
}
void CtlCheckShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr || c->item == nullptr) return;
  SendMessageW(c->window, BM_SETCHECK, CtlShown(ctx, c) != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}
// Applies the other value only when the button and the value disagree:
// checked while the value is 0, or unchecked while it is 1.
int CtlCheckNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM, LPARAM) {
  if (c->window == nullptr || c->item == nullptr) return 0;
  const bool checked = SendMessageW(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const bool on = CtlShown(ctx, c) != 0;
  if (checked == on) return 0;
  PageApplyControlValue(ctx, page, c, on ? 0 : 1);
  return 1;
}

// ---------------------------------------------------------------------------
// Radio button (41): it stands for the value id equal to its control id,
// or, with an id of its own, for the stored value its linked field names.

int CtlRadioActivate(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT, WPARAM, LPARAM) {
  if (c->item == nullptr) return 0;
  PageApplyControlValue(ctx, page, c, ItemRadioValueId(ctx, c));
  return 1;
}
void CtlRadioShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr || c->item == nullptr) return;
  const bool on = CtlShown(ctx, c) == ItemRadioValueId(ctx, c);
  SendMessageW(c->window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
// A checked button whose value differs applies its value; an unchecked one
// whose value is the setting's applies it again, which checks it once more.
int CtlRadioNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM, LPARAM) {
  if (c->window == nullptr || c->item == nullptr) return 0;
  const LONG value = ItemRadioValueId(ctx, c);
  const bool checked = SendMessageW(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const bool mine = CtlShown(ctx, c) == value;
  if (checked == mine) return 0;
  PageApplyControlValue(ctx, page, c, value);
  return 1;
}

// ---------------------------------------------------------------------------
// Tab control (104): one tab per group of its kind-6 block; only the
// current tab's controls are shown.

int CtlTabFill(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  const auto* groups = CtlSubRecordOf<TabGroupSubRecord>(c);
  if (c->window == nullptr || groups == nullptr || groups->tabs == nullptr) return 0;
  // A refill starts again rather than adding a second set of tabs.
  SendMessageW(c->window, TCM_DELETEALLITEMS, 0, 0);
  WCHAR caption[kScratchChars];
  for (int i = 0; i < groups->count; ++i) {
    ResLoadString(ctx, groups->tabs[i].captionId, caption, kScratchChars, 1);
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = caption;
    SendMessageW(c->window, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
  }
  CtlTabShowGroup(ctx, page, c, 0);
  return 1;
}

void CtlTabShowGroup(DriverContext*, PageRecord* page, ControlRecord* c, int group) {
  const auto* groups = CtlSubRecordOf<TabGroupSubRecord>(c);
  if (groups == nullptr || groups->tabs == nullptr) return;
  HWND dialog = PageWindowOf(page, c);
  if (dialog == nullptr) return;
  // Hide every other group first, so that a control listed in two groups
  // ends up shown.
  for (int pass = 0; pass < 2; ++pass) {
    for (int g = 0; g < groups->count; ++g) {
      if ((g == group) != (pass == 1)) continue;
      const TabGroup& tab = groups->tabs[g];
      for (int i = 0; tab.controlIds != nullptr && i < tab.controlCount; ++i) {
        if (HWND child = GetDlgItem(dialog, tab.controlIds[i])) ShowWindow(child, pass == 1 ? SW_SHOW : SW_HIDE);
      }
    }
  }
}

// TCN_SELCHANGE shows the group of the new current tab; the message goes on
// to the page either way.
int CtlTabNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY || lParam == 0 || c->window == nullptr) return 0;
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr->code != static_cast<UINT>(TCN_SELCHANGE)) return 0;
  const LRESULT current = SendMessageW(c->window, TCM_GETCURSEL, 0, 0);
  if (current >= 0) CtlTabShowGroup(ctx, page, c, static_cast<int>(current));
  return 0;
}

// ---------------------------------------------------------------------------
// Tree view (105): the settings of every page, one root per page and under
// it each control's feature name with its shown value.

int CtlTreeFill(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr || ctx == nullptr || ctx->pages == nullptr) return 0;
  SendMessageW(c->window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  WCHAR text[kScratchChars];
  for (int p = 0; ctx->pages->pages != nullptr && p < ctx->pages->count; ++p) {
    PageRecord& page = ctx->pages->pages[p];
    ResAnsiToWide(text, page.name != nullptr ? page.name : "", kScratchChars);
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = text;
    auto root = reinterpret_cast<HTREEITEM>(SendMessageW(c->window, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    if (root == nullptr) continue;
    for (int i = 0; page.controls != nullptr && i < page.controlCount; ++i) {
      const ControlRecord& control = page.controls[i];
      if (const FeatureNameEntry* name = ItemFindFeatureNameByKey(control.featureKey)) {
        const char* symbol = FeatureEntryName(*name);
        ResAnsiToWide(text, symbol != nullptr ? symbol : "", kScratchChars);
        // A full-width colon before the value.
        WCHAR value[32];
        ResFormat(value, 32, "%ld", static_cast<long>(CtlShown(ctx, &control)));
        ResWideAppend(text, kScratchChars, u"\uFF1A");
        ResWideAppend(text, kScratchChars, value);
      } else {
        ResWideCopy(text, kScratchChars, u"none");
      }
      TVINSERTSTRUCTW child{};
      child.hParent = root;
      child.hInsertAfter = TVI_LAST;
      child.item.mask = TVIF_TEXT;
      child.item.pszText = text;
      SendMessageW(c->window, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&child));
    }
  }
  return 1;
}

int CtlNoMessage(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
