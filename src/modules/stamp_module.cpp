// The stamps module's window-free part: command 327, the list buttons'
// enable rules, deleting a stamp, the names of the stamp combo, the font
// choice of the font combos, and the arithmetic of the stamp and copy-guard
// previews.
#include "modules/stamp_module.h"

#include <cstdint>
#include <cstring>

#include "settings/build_constants.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/settings_kept.h"
#include "settings/snapshots.h"
#include "storage/user_lists.h"
#include "win/wcrt.h"

namespace {

constexpr WORD kCtlDelete = 2406;
constexpr WORD kCtlNewText = 2091;
constexpr WORD kCtlNewImage = 2092;
constexpr WORD kCtlOverlay = 2407;
constexpr WORD kCtlStampCombo = 2089;
constexpr uint16_t kFeatureSettingsLock = 2;

// The cast to a signed LONG is what lets callers test an item for a negative value.
LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }

// The buffer is emptied first, so an item that cannot be found reads as "" and not as what the
// buffer held before.
void ReadText(DriverContext* ctx, WORD id, WCHAR* out, int chars) {
  out[0] = 0;
  ItemRecord* rec = ItemFindById(ctx, id);
  if (rec != nullptr) ItemGetString(ctx, rec, out, chars);
}

// Cuts the text to chars - 1 characters and always terminates it, so chars must be at least 1; a
// null source gives "".
void CopyWide(WCHAR* to, int chars, const WCHAR* from) {
  int i = 0;
  for (; from != nullptr && from[i] != 0 && i < chars - 1; ++i) to[i] = from[i];
  to[i] = 0;
}

// A null entry is skipped but still counts, so the answer is an index into the caller's own array.
int FindFace(const WCHAR* const* faces, int count, const WCHAR* face) {
  for (int i = 0; i < count; ++i)
    if (faces[i] != nullptr && WStrCmp(faces[i], face) == 0) return i;
  return -1;
}

// Whole-degree sine x 100, rounded, for 0-90; the rest by symmetry.
constexpr signed char kSinQuadrant[91] = {
    0,  2,  3,  5,  7,  9,  10, 12, 14, 16, 17, 19, 21, 22, 24, 26, 28, 29, 31, 33, 34, 36, 37,
    39, 41, 42, 44, 45, 47, 48, 50, 52, 53, 54, 56, 57, 59, 60, 62, 63, 64, 66, 67, 68, 69, 71,
    72, 73, 74, 75, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 87, 88, 89, 90, 91, 91, 92, 93,
    93, 94, 95, 95, 96, 96, 97, 97, 97, 98, 98, 98, 99, 99, 99, 99, 100, 100, 100, 100, 100, 100};

// The remainder keeps the sign of the dividend, so -30 stays -30 and needs 360 added to become
// 330.
LONG Reduce(LONG degrees) {
  LONG a = degrees % 360;
  return a < 0 ? a + 360 : a;
}

}  // namespace

// ---------------------------------------------------------------------------
// The list.

int StampIsDeletable(int n) { return n >= kStampBuiltIn ? 1 : 0; }

int StampDeleteConfirmed(DriverContext* ctx, int n) {
  if (ctx == nullptr || !StampIsDeletable(n) || n >= ListGetStampCount(ctx)) return 0;
  // A failed delete leaves before the current stamp or any item is touched.
  if (!ListDeleteStamp(ctx, n)) return 0;
  LONG current = Get(ctx, ItemId::zdmWmID);
  // The count is read again because the list is now shorter: with six stamps, deleting stamp 5
  // while it is current leaves five, so 5 is past the end and stamp 0 is taken.
  if (current < 0 || current >= ListGetStampCount(ctx)) current = 0;
  ListLoadStamp(ctx, static_cast<int>(current));
  ItemSetById(ctx, ItemId::zdmWmID, current);
  ItemSetById(ctx, ItemId::zdmFuncSelectWaterMark, 0);
  return 1;
}

int StampButtonDisabled(WORD control, int selected, int count) {
  // A selection of -1 does not disable the delete button here; StampDeleteConfirmed makes its own
  // check of the number.
  if (control == kCtlDelete) return selected >= 0 && selected < kStampBuiltIn ? 1 : 0;
  if (control == kCtlNewText || control == kCtlNewImage || control == kCtlOverlay) return count >= kStampListMax ? 1 : 0;
  return 0;
}

int StampListNames(DriverContext* ctx, WCHAR (*names)[kStampNameChars], int max) {
  if (ctx == nullptr || names == nullptr) return 0;
  const int count = ListGetStampCount(ctx);
  int listed = 0;
  // Reading a name means loading its stamp over the current settings; this object keeps them for
  // the length of the function and puts them back when it goes out of scope, so it must be made
  // before the first load.
  SettingsKept kept(ctx);
  for (int n = 0; n < count && listed < max; ++n, ++listed) {
    ListLoadStamp(ctx, n);
    const LONG kind = Get(ctx, ItemId::zdmWmKind);
    if (kind == 1) ReadText(ctx, ItemId::wdmWmCharName, names[listed], kStampNameChars);
    else if (kind == 2 || kind == 3) ReadText(ctx, ItemId::wdmWmImageName, names[listed], kStampNameChars);
    else CopyWide(names[listed], kStampNameChars, u"read error");
  }
  return listed;
}

int StampChooseFace(DriverContext* ctx, const WCHAR* const* faces, int count, WORD faceItem) {
  if (ctx == nullptr || faces == nullptr || count <= 0) return -1;
  ItemRecord* rec = ItemFindById(ctx, faceItem);
  WCHAR face[64] = {};
  if (rec != nullptr) ItemGetString(ctx, rec, face, 64);
  int index = FindFace(faces, count, face);
  // A listed face returns without writing the item; only a fallback rewrites it.
  if (index >= 0) return index;
  WCHAR fallback[64] = {};
  CtxGetDefaultFontName(ctx, fallback, 64);
  index = FindFace(faces, count, fallback);
  if (index < 0) index = 0;
  // The item is rewritten so that it names the same face as the index answered, and the combo and
  // the settings agree.
  if (rec != nullptr) ItemSetString(ctx, rec, faces[index]);
  return index;
}

// Unlike StampChooseFace, this ignores the item's present face unless the defaults are locked, so
// a listed face chosen by the user is replaced as well.
int StampResetFace(DriverContext* ctx, const WCHAR* const* faces, int count, WORD faceItem) {
  if (ctx == nullptr || faces == nullptr || count <= 0) return -1;
  ItemRecord* rec = ItemFindById(ctx, faceItem);
  // The face a locked default keeps is as long as the face items hold.
  constexpr int kLockedFaceChars = 32;
  WCHAR face[64] = {};
  if (SysIsFeatureOn(ctx, kFeatureSettingsLock) && ItemIsDefaultLocked(ctx) && rec != nullptr) {
    ItemGetString(ctx, rec, face, kLockedFaceChars);
    // Ends the text within the 32 characters even if the read filled them all, which leaves at
    // most 31 for the comparison.
    face[kLockedFaceChars - 1] = 0;
  } else {
    CtxGetDefaultFontName(ctx, face, 64);
  }
  int index = FindFace(faces, count, face);
  if (index < 0) index = 0;
  if (rec != nullptr) ItemSetString(ctx, rec, faces[index]);
  return index;
}

LONG StampPageCommand(DriverContext* ctx, WORD command, void*) {
  if (command != 327) return 0;
  const LONG id = Get(ctx, ItemId::zdmWmID);
  // The current settings go back into their stamp only while the stamp function is on and the
  // number is inside the list; otherwise the command still counts as handled and nothing is
  // stored.
  if (Get(ctx, ItemId::zdmFuncSelectWaterMark) != 0 && id < ListGetStampCount(ctx)) ListSaveStamp(ctx, static_cast<int>(id));
  return 1;
}

LONG StampPageEvent(DriverContext* ctx, LONG event, void* args, void*) {
  if (event == kModEvDrawValueImage) {
    StampDrawPreviews(ctx, static_cast<const ModEvDrawValueImageArgs*>(args));
    return 1;
  }
  if (event != kModEvControlEnable) return 0;
  auto* a = static_cast<ModEvControlEnableArgs*>(args);
  if (a == nullptr || a->control == nullptr || a->page == nullptr) return 0;
  // Only on the page that has the stamp combo.
  if (CtxFindControlById(ctx, a->page, kCtlStampCombo) == nullptr) return 0;
  // The selection is taken from zdmWmID and not from the combo itself, so the greying follows the
  // stored setting.
  if (!StampButtonDisabled(a->control->controlId, static_cast<int>(Get(ctx, ItemId::zdmWmID)), ListGetStampCount(ctx)))
    return 0;
  // Clears bits 2 and 3 before setting bit 2, so the two are never left set together; the other
  // state bits pass through.
  a->state = (a->state & ~0xC) | 0x4;
  a->handled = 1;
  // The result travels in the args through state and handled; the return value is 0 whether or not
  // the button was greyed.
  return 0;
}

// ---------------------------------------------------------------------------
// Preview arithmetic.

DWORD StampPreviewColor(LONG code, LONG density, LONG range) {
  if (range <= 0) range = 100;
  if (density < 0) density = 0;
  if (density > range) density = range;
  // Doubling both sides and adding range rounds to nearest in integers: density 30 of 100 gives
  // (35700 + 100) / 200 = 179, for 178.5. The clamps above keep the result within 0-255, so no
  // component spills into its neighbour when packed.
  const LONG g = (255 * (range - density) * 2 + range) / (2 * range);
  LONG r = g, gr = g, b = g;
  switch (code) {
    case 1: r = 255; break;
    case 2: gr = 255; break;
    case 3: b = 255; break;
    case 4: gr = 255; b = 255; break;
    case 5: r = 255; b = 255; break;
    case 6: r = 255; gr = 255; break;
    default: break;
  }
  return static_cast<DWORD>(r) | (static_cast<DWORD>(gr) << 8) | (static_cast<DWORD>(b) << 16);
}

// Each quadrant is folded onto the 0-90 table: 150 reads entry 30 and gives 50, 200 reads entry 20
// and gives -34.
int StampSin100(LONG degrees) {
  const LONG a = Reduce(degrees);
  if (a <= 90) return kSinQuadrant[a];
  if (a <= 180) return kSinQuadrant[180 - a];
  if (a <= 270) return -kSinQuadrant[a - 180];
  return -kSinQuadrant[360 - a];
}

// Reducing before adding 90 keeps the sum below 450, so a very large angle cannot overflow.
int StampCos100(LONG degrees) { return StampSin100(Reduce(degrees) + 90); }

void StampRotatePoint(LONG angle, LONG x, LONG y, LONG* outX, LONG* outY) {
  // Turning by 360 - angle makes the turn counter-clockwise where y grows downwards: at 90, the
  // point (10, 0) goes to (0, -10).
  const LONG a = 360 - Reduce(angle);
  const LONG c = StampCos100(a), s = StampSin100(a);
  *outX = (c * x - s * y) / 100;
  *outY = (s * x + c * y) / 100;
}

LONG StampPreviewFontHeight(LONG points, LONG shortSideDots, LONG resolution, int turned) {
  // Whole inches of the shorter side; under one inch (or no resolution)
  // counts as one, where a division by zero would stand.
  LONG inches = resolution > 0 ? shortSideDots / resolution : 0;
  if (inches <= 0) inches = 1;
  // Both divisions truncate, which is why the floors below are needed: 12 points on a side of 4960
  // dots at 600 per inch give 8 / 8 = 1, raised to 2, or to 3 when turned.
  LONG height = (points * 50 / 72) / inches;
  if (turned) {
    if (height <= 2) height = 3;
  } else if (height <= 1) {
    height = 2;
  }
  return height;
}

void StampPlace(LONG code, LONG w, LONG h, LONG ew, LONG eh, LONG* x, LONG* y) {
  // A stamp larger than the bitmap gets a negative origin when centred: w 100 and ew 140 give -20,
  // so it overhangs both sides equally.
  const LONG cx = (w - ew) / 2, cy = (h - eh) / 2;
  switch (code) {
    case 0: *x = cx; *y = cy; return;
    case 2: *x = cx; *y = 0; return;
    case 4: *x = w - ew; *y = 0; return;
    case 8: *x = 0; *y = h - eh; return;
    case 16: *x = cx; *y = h - eh; return;
    case 32: *x = w - ew; *y = h - eh; return;
    default: *x = 0; *y = 0; return;
  }
}

void StampTurnedExtent(LONG angle, LONG tw, LONG th, LONG* ew, LONG* eh, LONG* ox, LONG* oy) {
  // The first four points are the corners of the box; the fifth, (1, 5), is the text origin, which
  // is turned with them.
  const LONG px[5] = {0, 0, tw, tw, 1};
  const LONG py[5] = {0, th, th, 0, 5};
  LONG rx[5], ry[5];
  for (int i = 0; i < 5; ++i) StampRotatePoint(angle, px[i], py[i], &rx[i], &ry[i]);
  LONG minX = rx[0], minY = ry[0], maxX = rx[0], maxY = ry[0];
  // Stops before the fifth point, so the text origin never widens the box. For a 20 x 10 box at 90
  // the corners span x 0 to 10 and y -20 to 0: the extent is 10 x 20 and the origin (5, -1) moves
  // to (5, 19).
  for (int i = 1; i < 4; ++i) {
    minX = rx[i] < minX ? rx[i] : minX;
    minY = ry[i] < minY ? ry[i] : minY;
    maxX = rx[i] > maxX ? rx[i] : maxX;
    maxY = ry[i] > maxY ? ry[i] : maxY;
  }
  *ew = maxX - minX;
  *eh = maxY - minY;
  *ox = rx[4] - minX;
  *oy = ry[4] - minY;
}

int StampReadBmpSize(const BYTE* bytes, size_t size, LONG* width, LONG* height) {
  // File header (14 bytes) then the 40-byte information header.
  if (bytes == nullptr || size < 54 || bytes[0] != 'B' || bytes[1] != 'M') return 0;
  // Builds the little-endian value byte by byte, so the fields, which are not aligned to four
  // bytes, can be read from any buffer.
  auto u32 = [bytes](size_t at) {
    return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
  };
  if (u32(14) != 40) return 0;
  const int32_t w = static_cast<int32_t>(u32(18));
  int32_t h = static_cast<int32_t>(u32(22));
  // INT32_MIN has no positive counterpart, so it is left negative and the range check below
  // refuses it.
  if (h < 0 && h != INT32_MIN) h = -h;  // a top-down picture
  if (w <= 0 || w > 32767 || h <= 0 || h > 32767) return 0;
  const uint32_t offBits = u32(10);
  // The pixel data must start after both headers and no later than the end of the buffer; width
  // and height are written only once this has passed.
  if (offBits < 54 || offBits > size) return 0;
  *width = w;
  *height = h;
  return 1;
}

LONG StampImagePreviewSize(LONG pixels, LONG scale, LONG resolution, LONG shortSideDots, LONG limit) {
  if (pixels <= 0 || scale <= 0 || resolution <= 0) return 0;
  // The factors come from the user's file and settings: computed in 64
  // bits, where pixels (below 32768) x scale x resolution x 50 stays far
  // inside the range.
  const int64_t dots = static_cast<int64_t>(pixels) * scale / 100 * resolution / 100;
  const int64_t side = shortSideDots > 0 ? shortSideDots : 1;
  int64_t preview = dots * 50 / side;
  if (preview < 1) preview = 1;
  // A limit of 0 or less means no upper bound; a positive one also keeps the value small enough
  // for the cast back to LONG.
  if (limit > 0 && preview > limit) preview = limit;
  return static_cast<LONG>(preview);
}
