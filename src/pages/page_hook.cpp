// What the page framework ties to fixed page and control ids: the set-up
// that makes controls share settings before they are bound, the framework's
// own page hook (labels a few pages fill when they open), the fixed control
// groups re-initialised after settings were loaded, the tray labels, and
// the hit test that finds a control under a screen point.
#include "pages/page_hook.h"

#include <algorithm>
#include <iterator>

#include "modules/color_module.h"
#include "rules/control_rules.h"
#include "rules/dm_repair.h"
#include "settings/build_constants.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "settings/ui_services.h"
#include "storage/user_lists.h"
#include "ui/pictures.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/resources.h"

// The module table names the control messages of the page hooks by the
// window system's codes.
static_assert(ModMsg::kSetFocus == WM_SETFOCUS && ModMsg::kKillFocus == WM_KILLFOCUS && ModMsg::kPaint == WM_PAINT &&
              ModMsg::kEraseBackground == WM_ERASEBKGND && ModMsg::kDrawItem == WM_DRAWITEM &&
              ModMsg::kNotify == WM_NOTIFY && ModMsg::kChar == WM_CHAR && ModMsg::kInitDialog == WM_INITDIALOG &&
              ModMsg::kCommand == WM_COMMAND && ModMsg::kVScroll == WM_VSCROLL &&
              ModMsg::kLButtonUp == WM_LBUTTONUP && ModMsg::kRButtonUp == WM_RBUTTONUP && ModMsg::kPaste == WM_PASTE);

namespace {

// ---------------------------------------------------------------------------
// Item run-time flags.

constexpr DWORD kRtGroupsPaper = 0x01030000;  // refresh groups 0x10000, 0x20000, 0x1000000
// Same bit value as kFlagGroupOptions, which the controls 2032 and 2041 carry in their flags. The
// item side and the control side of a refresh group must keep the same number.
constexpr DWORD kRtGroupOptions = 0x00100000;

// Both ends belong to the range, so a single item is written with first equal to last. A range
// goes by the numeric order of the item ids and takes in whatever ids lie between its ends.
struct ItemRange {
  WORD first;
  WORD last;
};

// Items whose writes re-initialise the paper, source and tray controls.
constexpr ItemRange kPaperGroupItems[] = {
    {ItemId::dmOrientation, ItemId::dmPaperSize},
    {ItemId::dmDefaultSource, ItemId::dmDefaultSource},
    {ItemId::zdmOutPaperSize, ItemId::zdmOutPaperSize},
    {ItemId::zdmMediaType, ItemId::zdmFuncSelectNup},
    {ItemId::zdmFuncSelectDuplex, ItemId::zdmFuncSelectDuplex},
    {ItemId::zdmFuncSelectFold, ItemId::zdmFuncSelectFold},
    {ItemId::zdmNUPPOSTKind, ItemId::zdmNUPPOSTKind},
    {ItemId::zdmDuplexType, ItemId::zdmDuplexType},
    {ItemId::zdmPrnMethod, ItemId::zdmPrnMethod},
    {ItemId::zdmFoldType, ItemId::zdmFoldType},
    {ItemId::zdmMemoryType, ItemId::zdmSourceOptionTypeDuplex},
    {ItemId::zdmSourceOptionTypeLCT1, ItemId::zdmSourceOptionTypeLCT1},
    {ItemId::zdmSourceOptionTypeBank, ItemId::zdmSourceOptionTypeManual},
    {ItemId::zdmSourceOptionType1Step, ItemId::zdmSourceOptionType1Step},
    {ItemId::zdmOutputOptionTypeOutside, ItemId::zdmOutputOptionTypeFinKD},
    {ItemId::zdmOutputOptionTypeUpperBin, ItemId::zdmOutputOptionTypeFinKG},
    {ItemId::zdmOutputOptionTypeTelLine4, ItemId::zdmOutputOptionTypeTelLine33},
    {ItemId::zdmTrayOrient0, ItemId::zdmTray32PaperExt3},
    {ItemId::zdmOutputOption3TypeFoldingUnit, ItemId::zdmOutputOption3TypeFoldingUnit},
};
// Installed options that also re-initialise the option-dependent controls.
constexpr WORD kOptionGroupItems[] = {ItemId::zdmOutputOptionTypeRemote, ItemId::zdmOutputOptionTypeHDD};
// Lengths kept in 1200-dpi dots.
constexpr ItemRange kDotsItems[] = {
    {ItemId::zdmShiftMarginX, ItemId::zdmMarginEven},
    {ItemId::zdmCreepMarginInside, ItemId::zdmCreepMarginOutside},
};

// Clears the run-time flags of the whole item table and then ORs in the bits of each table above.
// An item named by two tables therefore keeps the bits of both, and a second run gives the same
// result as the first.
void SetItemRuntimeFlags(DriverContext* ctx) {
  ItemTable* t = ctx->items;
  if (t == nullptr || t->records == nullptr) return;
  for (int i = 0; i < t->count; ++i) t->records[i].runtimeFlags = 0;
  auto add = [ctx](const ItemRange& r, DWORD bits) {
    // The counter is wider than the WORD ids, so a range ending at 65535 would still end the loop.
    // An id without a record in this context is skipped.
    for (DWORD id = r.first; id <= r.last; ++id) {
      if (ItemRecord* rec = ItemFindById(ctx, static_cast<WORD>(id))) rec->runtimeFlags |= bits;
    }
  };
  for (const ItemRange& r : kPaperGroupItems) add(r, kRtGroupsPaper);
  // These items get both masks, 0x01030000 | 0x00100000 = 0x01130000, so they belong to the paper
  // groups as well as to the options group.
  for (WORD id : kOptionGroupItems) add({id, id}, kRtGroupsPaper | kRtGroupOptions);
  for (const ItemRange& r : kDotsItems) add(r, kItemRtLengthInDots);
}

// ---------------------------------------------------------------------------
// ControlFlags by control id.

enum class FlagOp : BYTE { kSet, kAdd };
constexpr WORD kAnyPage = 0;
constexpr WORD kAnyClass = 0;
// Classes 42 to 49, both included. An id in kNoListReinitIds has no effect on a control whose
// class lies outside them.
constexpr WORD kListClassesFirst = 42;
constexpr WORD kListClassesLast = 49;
constexpr WORD kPictureClass = 47;

struct ControlFlagRule {
  WORD controlId;
  WORD pageId;      // kAnyPage: every page
  WORD classFirst;  // kAnyClass: any class
  WORD classLast;
  FlagOp op;
  DWORD bits;
};

// The group bits of the controls mirror the run-time bits of the items: paper, source and trays
// together are 0x00010000 + 0x00020000 + 0x01000000 = 0x01030000, the value of kRtGroupsPaper. A
// change to one side needs the same change on the other.
constexpr DWORD kFlagGroupOptions = 0x00100000;
constexpr DWORD kFlagGroupPaper = 0x00010000;
constexpr DWORD kFlagGroupSource = 0x00020000;
constexpr DWORD kFlagGroupTrays = 0x01000000;
constexpr DWORD kFlagLoose = 0x00400000;
constexpr DWORD kFlagPlainText = 0x00800000;
constexpr DWORD kFlagPictureGroups = 0x08000000;

// SetControlFlags finds a row by its control id and puts the row's bits in place of the flags the
// control had.
constexpr ControlFlagRule kControlFlagRules[] = {
    {2032, kAnyPage, kAnyClass, kAnyClass, FlagOp::kSet, kFlagGroupOptions},
    {2041, kAnyPage, kAnyClass, kAnyClass, FlagOp::kSet, kFlagGroupOptions},
    {2100, kAnyPage, kAnyClass, kAnyClass, FlagOp::kSet, kFlagGroupPaper},
    {2102, kAnyPage, kAnyClass, kAnyClass, FlagOp::kSet, kFlagGroupSource},
    {2895, kAnyPage, kAnyClass, kAnyClass, FlagOp::kSet, kFlagGroupTrays},
};
constexpr WORD kActsAsStoreIds[] = {2038, 2080, 2097, 2115, 2715, 2923, 3115};
constexpr WORD kNoArrowStepIds[] = {2263, 2266, 2269, 2272, 2274, 2276, 2322, 2325, 2328, 2344, 2419,
                                    2421, 2470, 2602, 2649, 2935, 2953, 2956, 2965, 3031, 3034, 3037};
constexpr WORD kLooseIds[] = {2341, 2586};
constexpr WORD kPlainTextIds[] = {2243, 2423, 2532, 2988, 2996, 2999, 3003, 3006, 3058, 3059, 3107};
constexpr WORD kPlainTextPage = 1039;
constexpr WORD kPlainTextOnPage = 2667;
constexpr PageControl kHiddenGestureControls[] = {{1025, 2361}, {4027, 3085}};
constexpr WORD kPictureGroupIds[] = {2085, 2087, 2100, 2102, 2895, 2941, 2457};
// PageRefresh does not refill these lists merely because the rules now judge their options
// otherwise. A raised refresh group that the list follows still refills it.
constexpr WORD kNoListReinitIds[] = {2164, 2036, 2078, 2095, 2921, 3112, 2109, 2713, 2134, 2384};
constexpr WORD kLockedPage = 4031;

// Takes the array by reference so that its length is deduced. It compares all elements, so in an
// array padded with zeros the id 0 counts as found.
template <size_t N>
bool In(const WORD (&ids)[N], WORD id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Walks the controls of all pages and works out their flags from the id tables above. It reads
// ctx->pages without a test and relies on PageSetUpControlIds having made it; a page without
// controls is passed over.
void SetControlFlags(DriverContext* ctx) {
  const bool lockOn = SysIsFeatureOn(ctx, 2) != 0;
  PageTable* t = ctx->pages;
  for (int p = 0; p < t->count; ++p) {
    PageRecord& page = t->pages[p];
    for (int i = 0; page.controls != nullptr && i < page.controlCount; ++i) {
      ControlRecord& c = page.controls[i];
      const WORD id = c.controlId;
      for (const ControlFlagRule& r : kControlFlagRules) {
        // An assignment, not an OR, so it has to come before the steps below that add bits.
        // Control 2100 with class 47 first gets 0x00010000 and ends as 0x08010000; in the reverse
        // order the picture bit would be lost.
        if (r.controlId == id) c.flags = r.bits;
      }
      if (In(kActsAsStoreIds, id)) c.flags |= kCtlFlagActsAsStore;
      if (In(kNoArrowStepIds, id)) c.flags |= kCtlFlagNoArrowStep;
      if (In(kLooseIds, id)) c.flags |= kFlagLoose;
      // Control 2667 counts as plain text on page 1039 only; the other ids do so on whichever page
      // they stand.
      if (In(kPlainTextIds, id) || (page.pageId == kPlainTextPage && id == kPlainTextOnPage)) {
        c.flags |= kFlagPlainText;
      }
      if (c.classId == kPictureClass && In(kPictureGroupIds, id)) c.flags |= kFlagPictureGroups;
      if (c.classId >= kListClassesFirst && c.classId <= kListClassesLast && In(kNoListReinitIds, id)) {
        c.flags |= kCtlFlagNoListReinit;
      }
      // With the settings lock, every lockable control of the limits page
      // starts locked.
      if (lockOn && page.pageId == kLockedPage && c.lockInfoStringId != 0) c.lockWord |= kCtlLockAdmin;
    }
  }
}

// ---------------------------------------------------------------------------
// The preset-number value map: no preset shows as 118, presets 0-15 as
// 119-134.
constexpr ValueMapRow kPresetNumberMap[] = {
    {-1, 118}, {0, 119},  {1, 120},  {2, 121},  {3, 122},  {4, 123},  {5, 124},  {6, 125}, {7, 126},
    {8, 127},  {9, 128},  {10, 129}, {11, 130}, {12, 131}, {13, 132}, {14, 133}, {15, 134}, {0, kValueMapEnd},
};
constexpr LONG kPresetShownFirst = 119;

// The item gets a pointer to a static table that all contexts share, so nobody may free or change
// the map through the item. A missing record, or one without its extra part, is left as it is.
void GiveValueMap(ItemRecord* rec) {
  if (rec != nullptr && rec->extra != nullptr) rec->extra->valueMap = kPresetNumberMap;
}

// ---------------------------------------------------------------------------
// Shared feature keys: the left control takes the key of the right one.
struct SharedKey {
  PageControl to;
  PageControl from;
};
// The six preset combos below take their key from this one, so they all stand for the same
// setting. No row's source is the target of another row, so the order of the rows does not matter.
constexpr PageControl kPresetCombo = {1002, 2036};
constexpr SharedKey kPresetComboKeys[] = {
    {{1003, 2078}, kPresetCombo}, {{1004, 2095}, kPresetCombo}, {{4016, 2921}, kPresetCombo},
    {{4030, 3112}, kPresetCombo}, {{1005, 2109}, kPresetCombo}, {{1042, 2713}, kPresetCombo},
};
constexpr PageControl kPresetNameEdit = {1007, 2145};
constexpr PageControl kPresetCommentEdit = {1007, 2146};
constexpr PageControl kPresetNumberList = {1007, 2139};
constexpr SharedKey kStoreDialogKeys[] = {
    {{1001, 2408}, kPresetNameEdit},
    {{1032, 2452}, kPresetNameEdit},
    {{1032, 2453}, kPresetCommentEdit},
    {{1033, 2455}, {1021, 2281}},
};
// The ids 2385 and 2384 occur on both pages and take a different source on each, which is why both
// sides of a row name the page.
constexpr SharedKey kFontDialogKeys[] = {
    {{4004, 2385}, {4004, 2289}},
    {{1009, 2385}, {1009, 2380}},
    {{4004, 2384}, {4004, 2290}},
    {{1009, 2384}, {1009, 2382}},
};

// Gives null when either the page or the control is missing in this context, so callers can pass
// over pairs a model does not have.
ControlRecord* Find(DriverContext* ctx, PageControl pc) {
  PageRecord* page = CtxFindPageById(ctx, pc.pageId);
  return page != nullptr ? CtxFindControlById(ctx, page, pc.controlId) : nullptr;
}

// Copies the key as it is at this moment; a later change of the source's key is not followed. A
// pair with either side missing is skipped and the target keeps its own key.
template <size_t N>
void ShareKeys(DriverContext* ctx, const SharedKey (&rows)[N]) {
  for (const SharedKey& r : rows) {
    ControlRecord* to = Find(ctx, r.to);
    ControlRecord* from = Find(ctx, r.from);
    if (to != nullptr && from != nullptr) to->featureKey = from->featureKey;
  }
}

// ---------------------------------------------------------------------------
// The sub-records of two pictures, copied with item ids in place of
// control ids or feature keys: the colour picture's copy is each context's
// own (the colour module rebinds it per drawing object), the stamp
// preview's is shared by the process.

constexpr WORD kBalanceDefaultFirst = ItemId::zdmBrightness;  // an empty entry: 138 + its position
constexpr WORD kStampSubKind = 8;
constexpr int kStampWords = 14;
// Position of the font entry, which ShareSubRecords fills with a fixed item id instead of a
// looked-up one.
constexpr int kStampFontWord = 2;
struct StampSubRecord {
  WORD kind;
  WORD words[kStampWords];
};
// One kind word and 14 entries make 2 + 14 * 2 = 30 bytes. The record is read through a cast and
// copied whole, so a field added here would shift the entries or read past the end of the source.
static_assert(sizeof(StampSubRecord) == 30, "kind-8 sub-record is 30 bytes");

// Controls keep the address of this object in subRecord, so it needs static storage and must not
// move to a local or to memory that is freed with a context.
StampSubRecord gStampCopy;

constexpr PageControl kBalanceControl = {1038, 2249};
constexpr PageControl kStampControl = {1002, 2039};
constexpr WORD kStampControlId = 2039;

// Reads each record, translates its entries in a local copy and then hands the copy on; the source
// records are const and stay unchanged. A context that lacks one of the two pictures skips that
// half.
void ShareSubRecords(DriverContext* ctx) {
  ControlRecord* balance = Find(ctx, kBalanceControl);
  if (const ControlSubRecord* sub = CtlGetSubRecord(balance, kColorBalanceSubKind)) {
    ColorBalanceSubRecord copy = *reinterpret_cast<const ColorBalanceSubRecord*>(sub);
    for (int i = 0; i < 6; ++i) {
      WORD& w = copy.items[i];
      // An empty entry and a failed lookup end differently: 0 at position 2 becomes the default
      // item 138 + 2 = 140, while a control id that is not found, or whose control has no item,
      // becomes 0.
      if (w == 0) {
        w = static_cast<WORD>(kBalanceDefaultFirst + i);
      } else {
        ControlRecord* c = CtxFindControlById(ctx, nullptr, w);
        w = c != nullptr && c->item != nullptr ? c->item->id : 0;
      }
    }
    ColorPageSetBalanceRecord(ctx, balance, copy);
  }
  ControlRecord* stamp = Find(ctx, kStampControl);
  if (const ControlSubRecord* sub = CtlGetSubRecord(stamp, kStampSubKind)) {
    StampSubRecord copy = *reinterpret_cast<const StampSubRecord*>(sub);
    for (WORD& w : copy.words) {
      // An empty stamp entry stays empty; unlike the colour picture there is no default item for
      // it. The other entries are feature keys here and item ids afterwards, so this translation
      // fits a record only once.
      if (w == 0) continue;
      ItemRecord* rec = ItemFindByKey(ctx, w);
      w = rec != nullptr ? rec->id : 0;
    }
    // Set after the loop because it is already an item id; inside the loop it would be looked up
    // as a feature key. It replaces whatever the lookup gave for this position.
    copy.words[kStampFontWord] = ItemId::wdmWmFontName;
    gStampCopy = copy;
    const auto* shared = reinterpret_cast<const ControlSubRecord*>(&gStampCopy);
    // These two controls show the same stamp data under other ids, so they are named one by one.
    // The loop below finds the stamp control itself by its id on each page, page 1002 included.
    for (PageControl pc : {PageControl{1001, 2001}, kPresetNumberList}) {
      if (ControlRecord* c = Find(ctx, pc)) c->subRecord = shared;
    }
    PageTable* t = ctx->pages;
    for (int p = 0; p < t->count; ++p) {
      PageRecord& page = t->pages[p];
      for (int i = 0; page.controls != nullptr && i < page.controlCount; ++i) {
        if (page.controls[i].controlId == kStampControlId) page.controls[i].subRecord = shared;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The fixed control groups.
constexpr PageControl kSourceGroup[] = {{1001, 2007}, {1002, 2007}};
constexpr PageControl kPaperGroup[] = {{1001, 2017}, {1001, 2023}, {1002, 2017}, {1002, 2053}};
constexpr PageControl kOutputTrayGroup[] = {{1001, 2011}, {1002, 2066}};
// The first two entries must stay the preset lists 2139 and 2001: PageRefreshPresetControls
// corrects the value of exactly these two before it initialises the whole group.
constexpr PageControl kPresetGroup[] = {{1007, 2139}, {1001, 2001}, {1002, 2036}, {1002, 2388},
                                        {1003, 2078}, {1003, 2389}, {1004, 2095}, {1004, 2390},
                                        {4016, 2921}, {4016, 2924}, {4030, 3112}, {4030, 3113},
                                        {1005, 2109}, {1005, 2391}, {1042, 2713}, {1042, 2733}};
constexpr PageControl kLayoutPictureGroup[] = {{1003, 2085}, {1003, 2087}};
constexpr PageControl kStampGroup[] = {{1003, 2089}};

// ---------------------------------------------------------------------------
// The framework's hook at WM_INITDIALOG.
constexpr WORD kLayoutPage = 1003;
constexpr WORD kLayoutSwitch = 2407;
constexpr WORD kLayoutLabel = 2088;
constexpr WORD kLayoutLabelText = 563;
constexpr unsigned kLayoutExtraBit = 6;
constexpr WORD kLayoutExtraLabel = 2082;
constexpr WORD kLayoutExtraText = 13500;
constexpr WORD kOptionPage = 1011;
constexpr WORD kFeedLabelA = 2173;
constexpr WORD kFeedLabelB = 2175;
constexpr WORD kFeedShortText = 13724;
constexpr WORD kFeedLongText = 13725;

// A page without the label is left alone. The buffer starts out empty, so the label never receives
// leftover characters.
void SetLabel(DriverContext* ctx, HWND page, WORD labelId, WORD stringId) {
  HWND label = GetDlgItem(page, labelId);
  if (label == nullptr) return;
  WCHAR text[kScratchChars] = {};
  ResLoadString(ctx, stringId, text, kScratchChars, 1);
  SetWindowTextW(label, text);
}

// ---------------------------------------------------------------------------
// Tray labels.
struct TrayLabel {
  // The index is used as an offset from zdmTray1Paper, zdmTray1Media and zdmTrayOrient0. Several
  // labels share one index, since different pages show the same tray: 2410, 2458 and 2462 all
  // stand for index 0.
  WORD controlId;
  WORD trayIndex;
};
// Also the highest index PagePaintTrayLabel accepts. A label with it shows its name and paper but
// neither the orientation picture nor the media.
constexpr WORD kTrayNoIcon = 29;
constexpr TrayLabel kTrayLabels[] = {
    {2410, 0},  {2412, 1},  {2413, 2},  {2411, 28}, {2458, 0},  {2459, 1},  {2460, 2},  {2461, 28},
    {2462, 0},  {2463, 1},  {2464, 2},  {2465, 28}, {2518, 0},  {2519, 1},  {2520, 2},  {2521, 28},
    {2538, 3},  {2539, 25}, {2540, 27}, {2541, 3},  {2542, 25}, {2543, 27}, {2544, 3},  {2545, 25},
    {2546, 27}, {2547, 3},  {2548, 25}, {2549, 27}, {2566, 25}, {2567, 25}, {2568, 25}, {2569, 25},
    {2770, 4},  {2768, 4},  {2717, 4},  {2809, 29}, {2718, 4},  {2810, 29}, {2772, 0},  {2782, 1},
    {2783, 2},  {2786, 3},  {2787, 25}, {2784, 25}, {2788, 27}, {2785, 28}, {2720, 4},  {2812, 29},
    {2754, 0},  {2760, 1},  {2761, 2},  {2764, 3},  {2765, 25}, {2762, 25}, {2766, 27}, {2763, 28},
    {2719, 4},  {2811, 29},
};
// Catches a row lost or added by mistake when the table is edited; a deliberate change has to
// adjust the count as well.
static_assert(std::size(kTrayLabels) == 58, "58 tray labels");

constexpr WORD kTrayNamePage = 1010;
constexpr WORD kTrayNameSeparator = 854;
// Only the value maps of the items behind these two controls are used, to turn a tray's stored
// paper or media into a string id.
constexpr WORD kTrayPaperControl = 2168;
constexpr WORD kTrayMediaControl = 2170;
constexpr WCHAR kMediaSlash[] = u"/";

// The item of the first control of an id that has one: the option page's
// tray controls of the same ids have none (they show whichever tray its
// tray list selects).
const ItemRecord* ItemOfControl(DriverContext* ctx, WORD controlId) {
  PageTable* t = ctx->pages;
  for (int p = 0; t != nullptr && t->pages != nullptr && p < t->count; ++p) {
    const PageRecord& page = t->pages[p];
    for (int i = 0; page.controls != nullptr && i < page.controlCount; ++i) {
      if (page.controls[i].controlId == controlId && page.controls[i].item != nullptr) return page.controls[i].item;
    }
  }
  return nullptr;
}

// The string named by an item's stored value taken through another
// control's item's value map (the tray's paper or media).
void TrayValueText(DriverContext* ctx, WORD itemId, WORD mapControl, WCHAR* out, int chars) {
  // The buffer is emptied first because the string is loaded only for a shown value above 0;
  // otherwise the caller gets an empty text.
  out[0] = 0;
  const LONG stored = static_cast<LONG>(ItemGetById(ctx, itemId));
  const ItemRecord* map = ItemOfControl(ctx, mapControl);
  // Without a control to lend its map, the stored value itself is taken as the string id.
  const LONG shown = map != nullptr ? ItemStoredToShown(ctx, map, stored) : stored;
  if (shown > 0) ResLoadString(ctx, static_cast<UINT>(shown), out, chars, 1);
}

// Measures with the font currently selected into the device context, so the font must be selected
// before. The size starts at zero, so a failed measurement counts as no width.
int TextWidth(HDC dc, const WCHAR* text) {
  SIZE s{};
  int n = 0;
  while (text[n] != 0) ++n;
  GetTextExtentPoint32W(dc, text, n, &s);
  return s.cx;
}

// The tray's orientation picture at (x, top), the top of the label's line
// of text (the picture is a line high).
void DrawOrientationIcon(DriverContext* ctx, PageRecord* page, ControlRecord* control, HDC dc, const RECT& area,
                         int x, int top, int trayIndex) {
  const bool turned = ItemGetById(ctx, static_cast<WORD>(ItemId::zdmTrayOrient0 + trayIndex)) != 0;
  const bool feedLong = ItemGetById(ctx, ItemId::zdmMachineTypeFeed) == 1;
  // The picture depends on both values together. With zdmMachineTypeFeed 1, orientation 0 gives
  // the upright picture and a nonzero one the lying picture; with another feed type it is the
  // other way round.
  const WORD id = turned == feedLong ? kPicTrayLying : kPicTrayUpright;
  ResDrawBitmap(ctx, page, control, dc, &area, x, top, MAKEINTRESOURCEW(id), kPicTransparentNoTheme, 0);
}

}  // namespace

// ---------------------------------------------------------------------------

void PageMarkHiddenGesture(DriverContext* ctx) {
  // Sets or clears the flag according to zdmPropertyType, 0 setting it and another value clearing
  // it. Since it works in both directions, it can be run again when that item has changed.
  if (ctx == nullptr || ctx->pages == nullptr || ctx->pages->pages == nullptr) return;
  const bool printerDefaults = ItemGetById(ctx, ItemId::zdmPropertyType) != 0;
  for (const PageControl& g : kHiddenGestureControls) {
    ControlRecord* c = Find(ctx, g);
    if (c == nullptr) continue;
    c->flags = printerDefaults ? c->flags & ~kCtlFlagHiddenGesture : c->flags | kCtlFlagHiddenGesture;
  }
}

// ---------------------------------------------------------------------------
namespace {

// The length edits of each display unit: the millimetre ones, then the
// inch ones, by page (the custom size dialog with its user paper list, and
// the custom size input), an edit with its spin bar where it has one. The
// two of a pair show the same length in the chosen unit; only the label
// that names the unit differs, so one of them is shown.
struct UnitControls {
  WORD pageId;
  // Page 1041 has only four ids in each list and the rest are filled with zeros, so a lookup in
  // these arrays must never be made with the id 0.
  WORD mm[8];
  WORD inch[8];
};
constexpr UnitControls kUnitControls[] = {
    {1017, {2220, 2221, 2224, 2225, 3101, 3102, 5134, 5135}, {2392, 2393, 2394, 2395, 3119, 3124, 3128, 3130}},
    {1041, {2682, 2685, 2689, 2692}, {2683, 2686, 2690, 2693}},
};

}  // namespace

// Gives 1 when the control belongs to the unit that is not chosen, and PageRefresh then hides it.
// With millimetres chosen on page 1017, edit 2392 gives 1 and edit 2220 gives 0. unitEdit reports
// that the control is in either list, so that PageRefresh looks at it even when no item changed.
int PageIsOtherUnitControl(DriverContext* ctx, const PageRecord* page, const ControlRecord* control, bool* unitEdit) {
  // Cleared before the first return, so the caller can read it whichever way the function ends.
  if (unitEdit != nullptr) *unitEdit = false;
  // The id 0 is turned away because it would match the zeros that fill the short lists.
  if (ctx == nullptr || page == nullptr || control == nullptr || control->controlId == 0) return 0;
  for (const UnitControls& u : kUnitControls) {
    if (u.pageId != page->pageId) continue;
    const bool mm = In(u.mm, control->controlId);
    // Each page has one row, so a control that is in neither list of its page's row needs no
    // further search.
    if (!mm && !In(u.inch, control->controlId)) return 0;
    if (unitEdit != nullptr) *unitEdit = true;
    return mm != (ItemIsUnitMm(ctx) != 0) ? 1 : 0;
  }
  return 0;
}

// Runs the set-up steps for one context. The test here is the one that SetControlFlags and
// ShareSubRecords rely on for ctx->pages. SetControlFlags goes before PageMarkHiddenGesture
// because it may replace a control's flags as a whole.
void PageSetUpControlIds(DriverContext* ctx) {
  if (ctx == nullptr || ctx->pages == nullptr || ctx->pages->pages == nullptr) return;
  SetItemRuntimeFlags(ctx);
  SetControlFlags(ctx);
  PageMarkHiddenGesture(ctx);
  GiveValueMap(ItemFindById(ctx, ItemId::zdmPresetNo));
  ShareKeys(ctx, kPresetComboKeys);
  // The preset name and comment are preset items: a preset sets them.
  for (PageControl pc : {kPresetNameEdit, kPresetCommentEdit}) {
    ControlRecord* c = Find(ctx, pc);
    ItemRecord* rec = c != nullptr ? ItemFindByKey(ctx, c->featureKey) : nullptr;
    // Puts the value 1 into the two-bit field at bits 2 and 3 and keeps the other bits: 0x000F
    // becomes 0x0007.
    if (rec != nullptr) rec->state = static_cast<uint16_t>((rec->state & ~0x000C) | 0x0004);
  }
  ShareKeys(ctx, kStoreDialogKeys);
  ShareSubRecords(ctx);
  ShareKeys(ctx, kFontDialogKeys);
  ItemShareAliasedValues(ctx);
  // The preset-number list of the maintenance dialog speaks in the same
  // shown values as the preset combos.
  if (ControlRecord* list = Find(ctx, kPresetNumberList)) {
    // A list without a feature key has no item to look up, and GiveValueMap accepts the null.
    GiveValueMap(list->featureKey ? ItemFindByKey(ctx, list->featureKey) : nullptr);
  }
}

// Acts only on the page's own WM_INITDIALOG, when no control is passed and the window exists. At
// that point it replaces the template texts of a few labels on pages 1003 and 1011.
LONG PageBuiltinHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  (void)wParam;
  (void)lParam;
  if (ctx == nullptr || page == nullptr || control != nullptr || message != WM_INITDIALOG) return 0;
  HWND hwnd = page->window;
  if (hwnd == nullptr) return 0;
  if (page->pageId == kLayoutPage) {
    ControlRecord* sw = CtxFindControlById(ctx, page, kLayoutSwitch);
    // When the option behind control 2407 is disabled, the label keeps the text from its template.
    if (sw != nullptr && !CtxIsOptionDisabled(ctx, sw->uiRecord, 0)) SetLabel(ctx, hwnd, kLayoutLabel, kLayoutLabelText);
    if (SysIsFeatureBuilt(kLayoutExtraBit)) SetLabel(ctx, hwnd, kLayoutExtraLabel, kLayoutExtraText);
  } else if (page->pageId == kOptionPage) {
    // The two labels get opposite texts: with zdmMachineTypeFeed 0 label 2173 shows string 13725
    // and label 2175 string 13724, and with another value they are swapped.
    const bool shortFirst = ItemGetById(ctx, ItemId::zdmMachineTypeFeed) == 0;
    SetLabel(ctx, hwnd, kFeedLabelA, shortFirst ? kFeedLongText : kFeedShortText);
    SetLabel(ctx, hwnd, kFeedLabelB, shortFirst ? kFeedShortText : kFeedLongText);
  }
  // Never an answer: the feature modules see every message too.
  return 0;
}

// Initialises the listed controls again, but only on pages that are open and for controls that
// have a window. The others are skipped one by one, so a group may name controls of pages that are
// closed. A null context makes the loop end at once.
void PageRefreshControlGroup(DriverContext* ctx, const PageControl* pairs, int count) {
  for (int i = 0; ctx != nullptr && i < count; ++i) {
    PageRecord* page = CtxFindPageById(ctx, pairs[i].pageId);
    if (page == nullptr || page->window == nullptr) continue;
    ControlRecord* c = CtxFindControlById(ctx, page, pairs[i].controlId);
    if (c != nullptr && c->window != nullptr) CtlInit(ctx, page, c);
  }
}

void PageRefreshSourceControls(DriverContext* ctx) {
  PageRefreshControlGroup(ctx, kSourceGroup, static_cast<int>(std::size(kSourceGroup)));
}
void PageRefreshPaperControls(DriverContext* ctx) {
  PageRefreshControlGroup(ctx, kPaperGroup, static_cast<int>(std::size(kPaperGroup)));
}
void PageRefreshOutputTrayControls(DriverContext* ctx) {
  PageRefreshControlGroup(ctx, kOutputTrayGroup, static_cast<int>(std::size(kOutputTrayGroup)));
}
void PageRefreshPresetControls(DriverContext* ctx) {
  if (ctx == nullptr) return;
  // A preset list or combo that shows a preset past the stored ones falls
  // back to the first preset.
  const LONG presets = PresetGetCount(ctx);
  for (int i = 0; i < 2; ++i) {
    ControlRecord* c = Find(ctx, kPresetGroup[i]);
    if (c == nullptr || c->item == nullptr) continue;
    const LONG shown = ItemGetShown(ctx, c->item);
    // With 5 stored presets the valid shown values are 119 to 123: 124 gives 124 - 119 = 5 and is
    // set back to 119, while 118, no preset, gives -1 and stays. This comes before the group is
    // initialised so that the controls start from a valid value.
    if (shown - kPresetShownFirst >= presets) ItemSetShown(ctx, c->item, kPresetShownFirst);
  }
  PageRefreshControlGroup(ctx, kPresetGroup, static_cast<int>(std::size(kPresetGroup)));
}
void PageRefreshLayoutPictureControls(DriverContext* ctx) {
  PageRefreshControlGroup(ctx, kLayoutPictureGroup, static_cast<int>(std::size(kLayoutPictureGroup)));
}
void PageRefreshStampControls(DriverContext* ctx) {
  // With a watermark id of -1 the combo keeps its present contents.
  if (ctx == nullptr || DmGetWatermarkId(ctx) == -1) return;
  for (const PageControl& pc : kStampGroup) {
    PageRecord* page = CtxFindPageById(ctx, pc.pageId);
    ControlRecord* c = page != nullptr && page->window != nullptr ? CtxFindControlById(ctx, page, pc.controlId)
                                                                  : nullptr;
    if (c == nullptr || c->window == nullptr) continue;
    // Empties the combo box so that CtlInit starts from an empty list instead of one that still
    // holds the old entries.
    SendMessageW(c->window, CB_RESETCONTENT, 0, 0);
    CtlInit(ctx, page, c);
  }
}

// The table has static storage, so the caller may keep the pointer and must not free it. count may
// be null for a caller that does not need the length.
const PageControlGroup* PageGetControlGroups(int* count) {
  static constexpr PageControlGroup kGroups[] = {
      {"source", kSourceGroup, static_cast<int>(std::size(kSourceGroup))},
      {"paper", kPaperGroup, static_cast<int>(std::size(kPaperGroup))},
      {"output tray", kOutputTrayGroup, static_cast<int>(std::size(kOutputTrayGroup))},
      {"preset", kPresetGroup, static_cast<int>(std::size(kPresetGroup))},
      {"layout picture", kLayoutPictureGroup, static_cast<int>(std::size(kLayoutPictureGroup))},
      {"stamp", kStampGroup, static_cast<int>(std::size(kStampGroup))},
  };
  if (count != nullptr) *count = static_cast<int>(std::size(kGroups));
  return kGroups;
}

// Gives -1 for a control that is no tray label; 0 cannot serve for that, as it is a valid tray
// index.
int PageTrayIndexOf(WORD controlId) {
  for (const TrayLabel& t : kTrayLabels) {
    if (t.controlId == controlId) return t.trayIndex;
  }
  return -1;
}

// Finds the tray index of a control and has the full label painted. Without a control only the
// page's WM_ERASEBKGND is taken. A result of 0 means that the message was not dealt with here, as
// for a control that is hidden or is no tray label.
LONG PagePaintTrayLabels(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message) {
  if (ctx == nullptr || page == nullptr) return 0;
  if (control == nullptr) {
    if (message != WM_ERASEBKGND) return 0;
    // The page's background: its first shown tray label is painted instead.
    for (const TrayLabel& t : kTrayLabels) {
      ControlRecord* c = CtxFindControlById(ctx, page, t.controlId);
      // Labels that are missing, have no window or are hidden are passed over; the first one left
      // in table order is painted.
      if (c != nullptr && c->window != nullptr && (c->state & kControlHiddenMask) == 0) {
        return PagePaintTrayLabelFull(ctx, page, c, WM_PAINT, t.trayIndex);
      }
    }
    return 0;
  }
  const int tray = PageTrayIndexOf(control->controlId);
  if (tray < 0 || (control->state & kControlHiddenMask) != 0) return 0;
  return PagePaintTrayLabelFull(ctx, page, control, message, tray);
}

// This function and the two after it differ only in the mode they pass on, so that each can be
// called with the same five arguments.
LONG PagePaintTrayLabelFull(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, int tray) {
  return PagePaintTrayLabel(ctx, page, control, message, tray, kTrayLabelFull);
}
LONG PagePaintTrayLabelNoMedia(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                               int tray) {
  return PagePaintTrayLabel(ctx, page, control, message, tray, kTrayLabelNoMedia);
}
LONG PagePaintTrayName(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, int tray) {
  return PagePaintTrayLabel(ctx, page, control, message, tray, kTrayLabelNameOnly);
}

// Draws the label from left to right, with x as the running edge: name and separator, paper,
// orientation picture, then a slash and the media. kTrayLabelNameOnly stops after the name, and
// kTrayLabelNoMedia leaves out the slash and media. The result is 1 once an erase or paint message
// is taken, even when no device context could be had.
LONG PagePaintTrayLabel(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, int tray,
                        int mode) {
  if (ctx == nullptr || page == nullptr || control == nullptr || control->window == nullptr) return 0;
  if (tray < 0 || tray > kTrayNoIcon) return 0;
  HWND w = control->window;
  if (message == WM_ERASEBKGND) {
    // Nothing is erased here, as the paint fills the whole client area itself. The posted message
    // has the label drawn after the erase.
    PostMessageW(w, WM_PAINT, 0, 0);
    return 1;
  }
  if (message != WM_PAINT) return 0;
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(w, &ps);
  if (dc == nullptr) return 1;
  const COLORREF oldText = SetTextColor(dc, GetSysColor(IsWindowEnabled(w) ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ oldFont = nullptr;
  // The page's font is used, not the label's own. When the page has none, the font already in the
  // device context stays and oldFont remains null.
  if (auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(page->window, WM_GETFONT, 0, 0))) {
    oldFont = SelectObject(dc, font);
  }
  RECT rc{};
  GetClientRect(w, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  SIZE probe{};
  // Measured after the font is selected, since the height of a line depends on it. This height
  // also serves as the width kept for the orientation picture.
  GetTextExtentPoint32W(dc, u"X", 1, &probe);
  const int textH = probe.cy;
  const int top = rc.top + (rc.bottom - rc.top - textH) / 2;

  // The name: the control's own text on the initial-settings page, else
  // the string of its shown value, then the separator (on every page, so
  // that the paper drawn after it does not run into the name).
  WCHAR name[kScratchChars] = {};
  if (page->pageId == kTrayNamePage) {
    GetWindowTextW(w, name, kScratchChars);
  } else {
    const LONG shown = ItemGetControlShown(ctx, control);
    if (shown > 0) ResLoadString(ctx, static_cast<UINT>(shown), name, kScratchChars, 1);
  }
  // The separator is appended only when something may follow the name. The loop stops one
  // character before the end of the buffer so that the closing zero still fits.
  if (mode != kTrayLabelNameOnly) {
    WCHAR sep[64] = {};
    ResLoadString(ctx, kTrayNameSeparator, sep, 64, 0);
    int n = 0;
    while (name[n] != 0) ++n;
    for (int i = 0; sep[i] != 0 && n < kScratchChars - 1; ++i) name[n++] = sep[i];
    name[n] = 0;
  }
  int nameLen = 0;
  while (name[nameLen] != 0) ++nameLen;
  ExtTextOutW(dc, rc.left, top, ETO_CLIPPED, &rc, name, static_cast<UINT>(nameLen), nullptr);
  // The measured width may pass the right edge when the name was clipped; the room left for the
  // paper is then held at 0 below.
  int x = rc.left + TextWidth(dc, name);

  // If the paper control is not found, the label ends after its name and separator.
  if (mode != kTrayLabelNameOnly && CtxFindControlById(ctx, nullptr, kTrayPaperControl) != nullptr) {
    const bool icon = tray != kTrayNoIcon;
    WCHAR media[kScratchChars] = {};
    // Width to keep free at the right of the paper. It has to be known before the paper is drawn,
    // so the media text is loaded and measured here although it is drawn last.
    int reserve = 0;
    if (icon) {
      reserve = textH;
      if (mode == kTrayLabelFull) {
        // The text is loaded one place further on, with one character less allowed, to leave the
        // first place for the slash. A tray without a media text thus still shows the slash.
        TrayValueText(ctx, static_cast<WORD>(ItemId::zdmTray1Media + tray), kTrayMediaControl, media + 1,
                      kScratchChars - 1);
        media[0] = kMediaSlash[0];
        reserve += TextWidth(dc, media);
      }
    }
    WCHAR paper[kScratchChars] = {};
    TrayValueText(ctx, static_cast<WORD>(ItemId::zdmTray1Paper + tray), kTrayPaperControl, paper, kScratchChars);
    // With the right edge at 200, x at 60 and 13 + 40 = 53 reserved, 87 remain: a paper text 50
    // wide takes 50, and one 100 wide is cut to 87 and ends in an ellipsis. The lower limit of 0
    // keeps the rectangle from turning inside out.
    const int room = std::max(0, static_cast<int>(rc.right) - x - reserve);
    const int paperW = std::min(TextWidth(dc, paper), room);
    RECT paperRc{x, rc.top, x + paperW, rc.bottom};
    // DT_NOPREFIX shows an ampersand in a paper name as it is instead of underlining the next
    // letter; DT_VCENTER works only together with DT_SINGLELINE.
    DrawTextW(dc, paper, -1, &paperRc, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    x += paperW;
    if (icon) {
      DrawOrientationIcon(ctx, page, control, dc, rc, x, top, tray);
      x += textH;
      if (mode == kTrayLabelFull) {
        int n = 0;
        while (media[n] != 0) ++n;
        // The media may use the rest of the row and is clipped at its right edge, without an
        // ellipsis.
        RECT mediaRc{x, rc.top, rc.right, rc.bottom};
        ExtTextOutW(dc, x, top, ETO_CLIPPED, &mediaRc, media, static_cast<UINT>(n), nullptr);
      }
    }
  }
  // The old font and colours go back before EndPaint, after which the device context may no longer
  // be used.
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  EndPaint(w, &ps);
  return 1;
}

void PageOnInitDone(DriverContext* ctx) { (void)ctx; }

// x and y are screen coordinates, because they are compared with GetWindowRect. Controls without a
// window, or marked hidden in their state, cannot be hit, and null means that no control lies
// under the point.
ControlRecord* PageFindControlAt(PageRecord* page, int x, int y) {
  if (page == nullptr || page->controls == nullptr) return nullptr;
  // Goes from the last control to the first, so where two overlap the one later in the page's
  // table is found.
  for (int i = page->controlCount - 1; i >= 0; --i) {
    ControlRecord& c = page->controls[i];
    if (c.window == nullptr || (c.state & kControlHiddenMask) != 0) continue;
    RECT r{};
    if (!GetWindowRect(c.window, &r)) continue;
    // The right and bottom edges do not belong to the window, so a point on the border between two
    // adjoining controls hits only one of them.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return &c;
  }
  return nullptr;
}
