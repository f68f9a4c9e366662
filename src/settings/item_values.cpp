// Shown values, string items and display texts of the item store
// (item_values.h): value maps with their landscape blocks, string items
// bounded by their field, and ItemFormatValue.
#include "settings/item_values.h"

#include <cstring>

#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"

namespace {

// MapBlock passes only a non-null record here. True means that the map has a second block to step
// into, so an id may be listed here only if its map really has one. The first pair follows the
// stored orientation, the second pair the sheet test of the step table.
bool IsLandscapeMapped(DriverContext* ctx, const ItemRecord* rec) {
  switch (rec->id) {
    case ItemId::zdmNUPType:
    case ItemId::zdmDuplexType:
      return ItemGetById(ctx, ItemId::dmOrientation) == 2;
    case ItemId::zdmPunchType:
    case ItemId::zdmStapleType:
      return CtxStepTable().isSheetLandscape(ctx) == 1;
    default:
      return false;
  }
}

// The block of rows that applies now: the whole map from the start, or the
// landscape block after the first end row.
const ValueMapRow* MapBlock(DriverContext* ctx, const ItemRecord* rec) {
  // Null stands for an item without a map. The converters then pass the number through unchanged,
  // and ItemIsValueListed answers 0.
  if (rec == nullptr || rec->extra == nullptr || rec->extra->valueMap == nullptr) return nullptr;
  const ValueMapRow* row = rec->extra->valueMap;
  // With rows shown as 10, 20, 0, 11, 0 the walk stops at the first 0 and the step after it lands
  // on 11. Without that step the callers would see an end row at once and find nothing.
  if (IsLandscapeMapped(ctx, rec)) {
    while (row->shown != kValueMapEnd) ++row;
    ++row;
  }
  return row;
}

bool IsAnsiType(unsigned t) { return t == ItemValueType::kAnsi || t == ItemValueType::kAnsiText; }
bool IsWideType(unsigned t) { return t == ItemValueType::kWide || t == ItemValueType::kWideText; }

// The list-text remap of pick-list values: each row whose first id equals
// the current value replaces it, the rows taken in order (so a replacement
// can be remapped again by a later row).
constexpr struct {
  // None of the present replacement ids is also a first id, so each value is remapped at most once
  // and row order has no effect until such a row is added.
  WORD from;
  WORD to;
} kListTextRemap[] = {
    {2284, 261},   {2285, 262},   {2286, 263},   {2431, 1012},  {2435, 1013},  {2436, 1014},
    {2447, 1018},  {2448, 1019},  {2747, 1130},  {2746, 1131},  {2745, 1132},  {2856, 1143},
    {2857, 1144},  {2122, 60401}, {2126, 60402}, {2127, 60403}, {2128, 60404}, {2481, 491},
    {2565, 60405}, {2883, 13014}, {2131, 60407}, {2132, 60405}, {2026, 13479}, {2027, 13480},
    {2701, 13463}, {2702, 13464}, {2514, 13467}, {2515, 13468}, {3087, 13469}, {3088, 13470},
    {2669, 92},    {2670, 13471}, {2671, 13472}, {2672, 92},    {2673, 13471}, {2674, 13473},
    {2184, 13474}, {2186, 13475}, {2185, 13476}, {2840, 13463}, {2841, 13464}, {3053, 13477},
    {3055, 13478}, {3197, 13537}, {3169, 13493}, {3170, 13494}, {3171, 13495}, {2001, 13376},
    {3217, 13644}, {3218, 13645}, {3219, 13646}, {3220, 13647}, {3221, 13648}, {3222, 13649},
    {3224, 13650}, {3226, 13651}, {3228, 13652},
};
static_assert(sizeof(kListTextRemap) / sizeof(kListTextRemap[0]) == 57, "57 remap rows");

// The first two are the texts of an on/off item. The third is shown when the stamp kind is outside
// 1-3.
constexpr UINT kStringTrue = 370;
constexpr UINT kStringFalse = 371;
constexpr UINT kStringNoText = 96;

}  // namespace

// ---------------------------------------------------------------------------
// Shown values.

LONG ItemStoredToShown(DriverContext* ctx, const ItemRecord* rec, LONG stored) {
  const ValueMapRow* row = MapBlock(ctx, rec);
  if (row == nullptr) return stored;
  for (; row->shown != kValueMapEnd; ++row) {
    // A row that is not offered is skipped, so its 0xFFFF never reaches a caller: stored 3 with
    // only the row {3, 0xFFFF} comes back as 3. Since an unmatched value is returned as it is, the
    // result alone does not tell whether a row matched.
    if (row->stored == stored && row->shown != kValueMapNotOffered) return row->shown;
  }
  return stored;
}

LONG ItemShownToStored(DriverContext* ctx, const ItemRecord* rec, LONG shown) {
  const ValueMapRow* row = MapBlock(ctx, rec);
  if (row == nullptr) return shown;
  for (; row->shown != kValueMapEnd; ++row) {
    // Compared in 16 bits because the row's shown id is a WORD. The first matching row wins. Shown
    // 0 can match no row, as 0 ends the block, and so is returned as 0.
    if (row->shown == static_cast<WORD>(shown)) return row->stored;
  }
  return shown;
}

// 0 covers two cases, a value missing from the block that applies now and an item with no map at
// all. The answer for one stored value can change with the orientation.
int ItemIsValueListed(DriverContext* ctx, const ItemRecord* rec, LONG stored) {
  const ValueMapRow* row = MapBlock(ctx, rec);
  if (row == nullptr) return 0;
  for (; row->shown != kValueMapEnd; ++row) {
    if (row->stored == stored && row->shown != kValueMapNotOffered) return 1;
  }
  return 0;
}

LONG ItemGetShown(DriverContext* ctx, const ItemRecord* rec) {
  // The cast keeps the low 32 bits, which is enough for numbers. For a text item ItemRead gives an
  // address, so the result means nothing there on a 64-bit machine.
  return ItemStoredToShown(ctx, rec, static_cast<LONG>(ItemRead(ctx, rec)));
}

LONG ItemGetShownById(DriverContext* ctx, WORD id, ItemRecord** outRec) {
  ItemRecord* r = ItemFindById(ctx, id);
  // Set even when the lookup fails: an unknown id also yields 0, and only the null record tells it
  // from a real 0.
  if (outRec) *outRec = r;
  return ItemGetShown(ctx, r);
}

LONG ItemGetShownByKey(DriverContext* ctx, WORD key, ItemRecord** outRec) {
  ItemRecord* r = ItemFindByKey(ctx, key);
  if (outRec) *outRec = r;
  return ItemGetShown(ctx, r);
}

LONG ItemGetControlShown(DriverContext* ctx, const ControlRecord* control) {
  return control ? ItemGetShown(ctx, control->item) : 0;
}

LONG ItemRadioValueId(DriverContext* ctx, const ControlRecord* control) {
  if (control == nullptr) return 0;
  if (control->linkedControl == 0 || control->item == nullptr) return control->controlId;
  // Here linkedControl serves as a stored value of the item, not as a control id, and is mapped
  // like any other stored value. With 0 there, or without an item, the button is known by its own
  // control id.
  return ItemStoredToShown(ctx, control->item, control->linkedControl);
}

ItemValue ItemSetShown(DriverContext* ctx, ItemRecord* rec, LONG shown) {
  return ItemWrite(ctx, rec, ItemShownToStored(ctx, rec, shown));
}

ItemValue ItemSetShownById(DriverContext* ctx, WORD id, LONG shown) {
  return ItemSetShown(ctx, ItemFindById(ctx, id), shown);
}

ItemValue ItemSetControlShown(DriverContext* ctx, const ControlRecord* control, LONG shown) {
  return control ? ItemSetShown(ctx, control->item, shown) : 0;
}

void ItemApplyDataValue(DriverContext* ctx, WORD id, LONG value) {
  ItemRecord* r = ItemFindById(ctx, id);
  if (r == nullptr) return;
  // For these items the number is a string id whose text is stored; for the others it is a shown
  // id and goes through the value map.
  if (ItemTakesStringId(r)) {
    WorkArea* wa = CtxWork(ctx);
    if (wa == nullptr) return;
    // The text passes through the context's scratch buffer, so whatever a caller kept there is
    // lost.
    ResLoadString(ctx, static_cast<UINT>(value), wa->scratch, kScratchChars, 1);
    ItemSetString(ctx, r, wa->scratch);
    return;
  }
  ItemSetShown(ctx, r, value);
}

// ---------------------------------------------------------------------------
// Strings.

int ItemStringCapacity(const ItemRecord* rec) {
  // Counts characters, not bytes, with no place set aside for a NUL: a 32-byte field holds 32 ANSI
  // or 16 wide characters. Items that are not text give 0.
  if (rec == nullptr) return 0;
  unsigned t = ItemDescType(rec->desc);
  unsigned size = ItemDescSize(rec->desc);
  if (IsAnsiType(t)) return static_cast<int>(size);
  if (IsWideType(t)) return static_cast<int>(size / sizeof(WCHAR));
  return 0;
}

// A null return leaves the buffer untouched, so a caller that shows it regardless must empty it
// first, as ItemFormatValue does.
BYTE* ItemGetString(DriverContext* ctx, const ItemRecord* rec, WCHAR* buffer, int bufferChars) {
  if (ctx == nullptr || rec == nullptr || buffer == nullptr || bufferChars < 1) return nullptr;
  BYTE* p = ItemValueAddress(ctx, rec);
  if (p == nullptr) return nullptr;
  unsigned t = ItemDescType(rec->desc);
  unsigned size = ItemDescSize(rec->desc);
  if (IsAnsiType(t)) {
    ResAnsiFieldToWide(buffer, bufferChars, reinterpret_cast<const char*>(p), size);
  } else if (IsWideType(t)) {
    // The length is bounded by the field because a text that fills it has no NUL. It is then cut
    // to the caller's buffer: 16 characters into a buffer of 10 give 9 and the NUL.
    size_t n = DmFieldTextLength(reinterpret_cast<const WCHAR*>(p), size);
    if (n > static_cast<size_t>(bufferChars - 1)) n = static_cast<size_t>(bufferChars - 1);
    std::memcpy(buffer, p, n * sizeof(WCHAR));
    buffer[n] = 0;
  } else {
    ResWideCopy(buffer, bufferChars, u"wrong");
  }
  return p;
}

BYTE* ItemSetString(DriverContext* ctx, ItemRecord* rec, const WCHAR* text) {
  if (ctx == nullptr || rec == nullptr || text == nullptr) return nullptr;
  BYTE* p = ItemValueAddress(ctx, rec);
  if (p == nullptr) return nullptr;
  // Must come before the copy, which it would otherwise erase. It also clears the tail of a longer
  // old text. For the same reason the text passed in must not lie inside this field.
  ItemWrite(ctx, rec, 0);  // zero-fill with every side effect
  unsigned t = ItemDescType(rec->desc);
  unsigned size = ItemDescSize(rec->desc);
  if (size == 0) return p;
  if (IsAnsiType(t)) {
    ResWideToAnsiField(reinterpret_cast<char*>(p), text, static_cast<int>(size));
  } else if (IsWideType(t)) {
    size_t n = ResWideLength(text);
    size_t room = size / sizeof(WCHAR);
    // No NUL is written here. In a 32-byte field 5 characters are ended by the zero fill, while 20
    // are cut to 16 and fill the field without an end mark.
    std::memcpy(p, text, (n < room ? n : room) * sizeof(WCHAR));
  }
  return p;
}

BYTE* ItemGetControlString(DriverContext* ctx, WORD controlId, WCHAR* buffer, int bufferChars) {
  // The null page searches every page, so if two pages share a control id the first in table order
  // is used.
  ControlRecord* c = CtxFindControlById(ctx, nullptr, controlId);
  return c ? ItemGetString(ctx, c->item, buffer, bufferChars) : nullptr;
}

BYTE* ItemSetControlString(DriverContext* ctx, WORD controlId, const WCHAR* text) {
  ControlRecord* c = CtxFindControlById(ctx, nullptr, controlId);
  return c ? ItemSetString(ctx, c->item, text) : nullptr;
}

// ---------------------------------------------------------------------------
// Display text.

void ItemFormatValue(DriverContext* ctx, WORD key, WCHAR* buffer, int bufferChars) {
  if (buffer == nullptr || bufferChars < 1) return;
  // Paths below that write nothing, such as a text item without a value address, thus leave an
  // empty string.
  buffer[0] = 0;
  ItemUiFacts facts{};
  // A key without facts gets type 0 and so takes the path after the switch, where the record
  // itself decides.
  if (!CtxStepTable().getUiFacts(ctx, key, &facts)) facts.type = 0;
  ItemRecord* rec = nullptr;
  LONG shown = ItemGetShownByKey(ctx, key, &rec);
  switch (facts.type & 0xFF) {
    case 1:
    case 2: {
      DWORD id = static_cast<DWORD>(shown);
      for (const auto& row : kListTextRemap) {
        if (row.from == id) id = row.to;
      }
      ResLoadString(ctx, id, buffer, bufferChars, 0);
      // An empty result is replaced by a text naming the id after the remap, not the item's value.
      if (buffer[0] == 0) ResFormat(buffer, bufferChars, "%d is not string-ID", static_cast<int>(id));
      return;
    }
    case 4:
      ResLoadString(ctx, shown != 0 ? kStringTrue : kStringFalse, buffer, bufferChars, 0);
      return;
    case 8: {
      if (rec != nullptr && (rec->runtimeFlags & kItemRtLengthInDots) != 0) {
        // The converted length is a whole number of tenths in mm and of hundredths otherwise: 2100
        // gives 210.0 and 850 gives 8.50. The two-digit padding keeps 805 as 8.05 rather than 8.5.
        DWORD v = static_cast<DWORD>(ItemDotsToDisplay(ctx, 0, shown));
        if (ItemIsUnitMm(ctx)) ResFormat(buffer, bufferChars, "%lu.%01u", static_cast<unsigned long>(v / 10), v % 10);
        else ResFormat(buffer, bufferChars, "%lu.%02u", static_cast<unsigned long>(v / 100), v % 100);
      } else {
        ResFormat(buffer, bufferChars, "%d", static_cast<int>(shown));
      }
      // Done before the unit is appended, so that only the number is touched and a dot in the unit
      // text stays.
      if (ItemUseDecimalComma(ctx)) ResUseDecimalComma(buffer);
      WCHAR unit[64];
      ResLoadString(ctx, facts.unitStringId, unit, 64, 0);
      ResWideAppend(buffer, bufferChars, unit);
      return;
    }
    case 16:
      ItemGetString(ctx, rec, buffer, bufferChars);
      return;
    default:
      break;
  }
  if (rec != nullptr && rec->id == ItemId::zdmWmKind) {
    switch (shown) {
      case 1: ResWideCopy(buffer, bufferChars, u"文字ｽﾀﾝﾌﾟ"); return;
      case 2: ResWideCopy(buffer, bufferChars, u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ"); return;
      case 3: ResWideCopy(buffer, bufferChars, u"合成"); return;
      default: ResLoadString(ctx, kStringNoText, buffer, bufferChars, 0); return;
    }
  }
  if (rec != nullptr && rec->id == ItemId::zdmWmID) {
    static constexpr WORD kWmControls[] = {2310, 2339, 2584};
    // The item's own value is not used: the kind picks the control whose text is shown, so kind 2
    // reads control 2339. The range check keeps the index within the three entries.
    LONG kind = ItemGetShownById(ctx, ItemId::zdmWmKind);
    if (kind >= 1 && kind <= 3) {
      ItemGetControlString(ctx, kWmControls[kind - 1], buffer, bufferChars);
    } else {
      ResLoadString(ctx, kStringNoText, buffer, bufferChars, 0);
    }
    return;
  }
  // A text item the data file does not describe (the driver version) is
  // its text, not a number.
  if (rec != nullptr) {
    const unsigned type = ItemDescType(rec->desc);
    if (type == ItemValueType::kAnsi || type == ItemValueType::kWide || type == ItemValueType::kAnsiText ||
        type == ItemValueType::kWideText || (type >= ItemValueType::kTextBuffer && type <= ItemValueType::kTextBufferLast)) {
      ItemGetString(ctx, rec, buffer, bufferChars);
      return;
    }
  }
  // An unknown key also ends here and prints 0, because a null record reads as 0.
  ResFormat(buffer, bufferChars, "%d", static_cast<int>(shown));
}
