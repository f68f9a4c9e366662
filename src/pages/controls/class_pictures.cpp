// Pictures of values: the picture controls (a click cycles the value), the
// pictures other classes draw into their items, and the drawing of the
// owner-drawn push buttons.
#include <algorithm>

#include "datafile/image_format.h"
#include "pages/controls/control_classes.h"
#include "rules/control_rules.h"
#include "settings/context_services.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "ui/pictures.h"
#include "win/controls.h"

namespace {

// A picture control's kind-1 block: two words not read, then the six items
// whose shown values (plus 50) are the colour adjustments.
struct PictureAdjustSubRecord {
  WORD kind;
  WORD unused[2];
  WORD items[6];
};

// Picture values that carry the stamp previews, with the preview's size.
constexpr WORD kPortraitPreviews[] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016, 6017, 6019, 6021,
                                      6023, 6025, 6027, 6029, 6031, 6033, 6037, 6040, 6043, 6046, 7414};
constexpr WORD kLandscapePreviews[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018, 6020, 6022, 6024, 6026,
                                       6028, 6030, 6032, 6034, 6035, 6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415};

bool InList(const WORD* first, const WORD* last, WORD v) { return std::find(first, last, v) != last; }

// The value a picture control draws: the shown value for a PickOne control
// without a linked control, else 0 (every available value).
WORD ValueToDraw(DriverContext* ctx, const ControlRecord* c) {
  const UiRecord& node = ImgRec<UiRecord>(ctx->image, c->uiRecord);
  if (node.type == kUiPickOne && c->linkedControl == 0) return static_cast<WORD>(CtlShown(ctx, c));
  return 0;
}

bool IsPickOneAlone(DriverContext* ctx, const ControlRecord* c) {
  return ImgRec<UiRecord>(ctx->image, c->uiRecord).type == kUiPickOne && c->linkedControl == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Picture control (2) and picture drawn directly (3).

void CtlPaintPictureValues(DriverContext* ctx, PageRecord* page, ControlRecord* c, HDC hdc, const RECT* rect) {
  if (ctx == nullptr || ctx->work == nullptr || c == nullptr || CtlFirstOption(ctx, c->uiRecord) == 0) return;
  if (hdc == nullptr && c->window == nullptr) return;
  const WORD only = ValueToDraw(ctx, c);
  const bool pickOne = IsPickOneAlone(ctx, c);
  DWORD flags = 0;
  const LONG neutral[6] = {50, 50, 50, 50, 50, 50};
  if (const auto* adjust = reinterpret_cast<const PictureAdjustSubRecord*>(CtlGetSubRecord(c, 1))) {
    LONG values[6];
    for (int i = 0; i < 6; ++i) {
      ItemRecord* item = ItemFindById(ctx, adjust->items[i]);
      values[i] = (item ? ItemGetShown(ctx, item) : 0) + 50;
    }
    ResSetAdjustments(ctx, values);
    flags |= kPicStretch;
  }
  const DWORD keptKey = ResKeyColour(ctx);
  if (hdc == nullptr && CtlGetSubRecord(c, 8)) ResSetKeyColour(ctx, 0xFFFFFF);

  RECT area{};
  if (rect) area = *rect;
  else GetClientRect(c->window, &area);
  ResBeginOffscreen(ctx);
  bool previewsDrawn = false;
  for (DWORD opt = CtlFirstOption(ctx, c->uiRecord); opt != 0; opt = CtxNextOption(ctx, c->uiRecord, opt)) {
    DWORD row = 0;
    const WORD value = CtxGetOptionValue(ctx, c->uiRecord, opt, &row);
    if (value == 0) break;
    if (only != 0 && value != only) continue;
    // A feature module may give the value an adjustment of its own.
    ModEvValueIconArgs icon{c, value, reinterpret_cast<HICON>(static_cast<uintptr_t>(0xFFFF))};
    ModBroadcast(ctx, kModEvValueIcon, &icon);
    DWORD drawFlags = flags;
    const auto answer = static_cast<LONG>(reinterpret_cast<uintptr_t>(icon.icon));
    if (answer != 0xFFFF) {
      const LONG one[6] = {answer + 50, 50, 50, 50, 50, 50};
      ResSetAdjustments(ctx, one);
      drawFlags |= kPicStretch;
    }
    if (!CtlOptionAvailable(ctx, c->uiRecord, value, row)) continue;
    ResDrawPicture(ctx, page, c, hdc ? nullptr : c->window, hdc, rect, value, drawFlags, 0);
    if (!previewsDrawn) {
      const bool portrait = InList(std::begin(kPortraitPreviews), std::end(kPortraitPreviews), value);
      const bool landscape = InList(std::begin(kLandscapePreviews), std::end(kLandscapePreviews), value);
      if (portrait || landscape) {
        previewsDrawn = true;
        RECT box = area;
        box.right -= box.left;
        box.bottom -= box.top;
        box.left = box.top = 0;
        ModEvDrawValueImageArgs image{c, portrait ? 50 : 68, portrait ? 69 : 50, value, &box, -1};
        ModBroadcast(ctx, kModEvDrawValueImage, &image);
      }
    }
    if (pickOne) break;
    flags |= kPicTransparentNoTheme;  // later values overlay the first
  }
  if (c->controlId == 0) {
    ModEvDrawPreviewArgs preview{c, &area, 0};
    ModBroadcast(ctx, kModEvDrawPreview, &preview);
  }
  ResEndOffscreen(ctx, hdc ? nullptr : c->window, hdc, rect);
  ResSetAdjustments(ctx, neutral);
  ResSetKeyColour(ctx, keptKey);
}

void CtlInvalidate(DriverContext*, PageRecord*, ControlRecord* c) {
  if (c->window) InvalidateRect(c->window, nullptr, TRUE);
}

int CtlCycleValue(DriverContext* ctx, PageRecord*, ControlRecord* c, UINT, WPARAM, LPARAM) {
  if (c->item == nullptr || CtlFirstOption(ctx, c->uiRecord) == 0) return 0;
  const LONG shown = CtlShown(ctx, c);
  DWORD current = 0;
  for (DWORD opt = CtlFirstOption(ctx, c->uiRecord); opt != 0; opt = CtxNextOption(ctx, c->uiRecord, opt)) {
    DWORD row = 0;
    if (CtxGetOptionValue(ctx, c->uiRecord, opt, &row) == static_cast<WORD>(shown)) {
      current = opt;
      break;
    }
  }
  if (current == 0) return 0;  // a value not among the options: nothing changes
  // From the current option on, wrapping once: the next available value,
  // or the current value itself when every other one is unavailable.
  DWORD opt = current;
  for (;;) {
    opt = CtxNextOption(ctx, c->uiRecord, opt);
    if (opt == 0) opt = CtlFirstOption(ctx, c->uiRecord);
    DWORD row = 0;
    const WORD value = CtxGetOptionValue(ctx, c->uiRecord, opt, &row);
    if (opt == current) {
      ItemSetShown(ctx, c->item, value);
      return 1;
    }
    if (value == 0 || !CtlOptionAvailable(ctx, c->uiRecord, value, row)) continue;
    ItemSetShown(ctx, c->item, value);
    return 1;
  }
}

void CtlPictureShow(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  if (c->window == nullptr || CtlFirstOption(ctx, c->uiRecord) == 0) return;
  const WORD only = ValueToDraw(ctx, c);
  const bool pickOne = IsPickOneAlone(ctx, c);
  HDC dc = UiGetControlDc(ctx, c->window);
  if (dc == nullptr) return;
  RECT client{};
  GetClientRect(c->window, &client);
  for (DWORD opt = CtlFirstOption(ctx, c->uiRecord); opt != 0; opt = CtxNextOption(ctx, c->uiRecord, opt)) {
    DWORD row = 0;
    const WORD value = CtxGetOptionValue(ctx, c->uiRecord, opt, &row);
    if (value == 0) break;
    if (only != 0 && value != only) continue;
    if (!CtlOptionAvailable(ctx, c->uiRecord, value, row)) continue;
    ResDrawBitmap(ctx, page, c, dc, &client, 0, 0, MAKEINTRESOURCEW(value), kPicTransparentNoTheme, 0);
    if (pickOne) break;
  }
  UiReleaseControlDc(ctx, c->window, dc);
}

// ---------------------------------------------------------------------------
// Drawing of the owner-drawn push buttons (21 and 24).

namespace {

// A two-line button's kind-9 block.
struct TwoLineSubRecord {
  WORD kind;
  WORD titleId;
  WORD textId;
  WORD pad;
  DWORD separator;
};

// Draws text with word breaks in r; a disabled button draws it white one
// pixel down and right, then grey. Answers the height the text took.
int DrawButtonText(HDC dc, const WCHAR* text, RECT r, bool enabled) {
  int n = 0;
  while (text[n]) ++n;
  if (n == 0) return 0;
  SetBkMode(dc, TRANSPARENT);
  RECT calc = r;
  DrawTextW(dc, text, n, &calc, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  if (!enabled) {
    RECT white = r;
    white.left += 1;
    white.top += 1;
    white.right += 1;
    white.bottom += 1;
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, text, n, &white, DT_WORDBREAK | DT_NOPREFIX);
  }
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextW(dc, text, n, &r, DT_WORDBREAK | DT_NOPREFIX);
  return calc.bottom - calc.top;
}

// The caption a button's pictures are placed beside: the caption table's
// string, "..." when the table gives none, nothing for 0xFFFF.
int CaptionWidth(DriverContext* ctx, HDC dc) {
  const WORD id = ctx->work->pendingCaptionId;
  if (id == 0xFFFF) return 0;
  WCHAR text[kScratchChars];
  text[0] = 0;
  if (id == 0) {
    text[0] = text[1] = text[2] = u'.';
    text[3] = 0;
  } else {
    ResLoadString(ctx, id, text, kScratchChars, 1);
  }
  SIZE size{};
  UiMeasureText(dc, text, &size);
  return text[0] ? size.cx : 0;
}

}  // namespace

int CtlButtonDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    RECT client{};
    if (measure == nullptr || c->window == nullptr || !GetClientRect(c->window, &client)) return 0;
    measure->itemWidth = static_cast<UINT>(client.right - client.left);
    measure->itemHeight = static_cast<UINT>(client.bottom - client.top);
    return 1;
  }
  if (message != WM_DRAWITEM) return 0;
  auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  if (draw == nullptr || draw->hDC == nullptr) return 0;
  if (!(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return 0;
  HDC dc = draw->hDC;
  const RECT item = draw->rcItem;
  const int focused = (draw->itemState & ODS_FOCUS) || draw->itemAction == ODA_FOCUS ? 1 : 0;
  const int pressed = (draw->itemState & ODS_SELECTED) ? 1 : 0;
  const bool enabled = c->window == nullptr || IsWindowEnabled(c->window);
  const auto* pair = reinterpret_cast<const TwoLineSubRecord*>(CtlGetSubRecord(c, 9));
  const int height = item.bottom - item.top;
  if (pair) {
    const WORD kept = ctx->work->pendingCaptionId;
    ctx->work->pendingCaptionId = 0xFFFF;  // the face alone: the texts follow
    UiDrawButtonFace(ctx, page, c, c->window, dc, &item, kUiFaceButton, pressed, focused);
    ctx->work->pendingCaptionId = kept;
    RECT area{item.left + height, item.top + 8, item.right - 8, item.bottom - 8};
    WCHAR title[kScratchChars];
    title[0] = 0;
    ResLoadString(ctx, pair->titleId, title, kScratchChars, 1);
    const int titleHeight = DrawButtonText(dc, title, area, enabled);
    RECT textArea = area;
    textArea.top += 7 + titleHeight;
    if (pair->separator) {
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(enabled ? COLOR_BTNSHADOW : COLOR_GRAYTEXT));
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, textArea.left, textArea.top - 4, nullptr);
      LineTo(dc, textArea.right, textArea.top - 4);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    WCHAR text[kScratchChars];
    text[0] = 0;
    ResLoadString(ctx, pair->textId, text, kScratchChars, 1);
    DrawButtonText(dc, text, textArea, enabled);
  } else {
    CtxSetControlCaptionId(ctx, c);
    UiDrawButtonFace(ctx, page, c, c->window, dc, &item, kUiFaceButton, pressed, focused);
  }
  // The button's available values as pictures: in the left square of a
  // two-line button, else centred, or ending where the centred caption begins.
  if (c->uiRecord != 0 && CtlFirstOption(ctx, c->uiRecord) != 0) {
    const int caption = pair ? 0 : CaptionWidth(ctx, dc);
    for (DWORD opt = CtlFirstOption(ctx, c->uiRecord); opt != 0; opt = CtxNextOption(ctx, c->uiRecord, opt)) {
      DWORD row = 0;
      const WORD value = CtxGetOptionValue(ctx, c->uiRecord, opt, &row);
      if (value == 0) break;
      if (!CtlOptionAvailable(ctx, c->uiRecord, value, row)) continue;
      RECT box = item;
      DWORD flags = kPicCentreX | kPicCentreY;
      int x = (item.left + item.right) / 2;
      if (pair) {
        box.right = box.left + height;
        x = (box.left + box.right) / 2;
      } else if (caption > 0) {
        x = (item.left + item.right - caption) / 2;
        flags = kPicRight | kPicCentreY;
      }
      ResDrawBitmap(ctx, page, c, dc, &box, x, (box.top + box.bottom) / 2, MAKEINTRESOURCEW(value),
                    flags | kPicTransparentNoTheme, 0);
    }
  }
  CtxClearControlCaptionId(ctx);
  return 1;
}
