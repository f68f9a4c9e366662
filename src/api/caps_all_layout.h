// The layout of the all-capabilities record as a table: for every caps id
// that has a field, its offset and shape. The collection, the free, the
// tests and `zema api` read the record through this one table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/zemaexc_api.h"

// Ties each capability id to its place and shape in the all-capabilities record and lets the
// compiler check the result. The collector finds a row by its caps id; the kind then decides how
// the answer is asked for and how many bytes of the record it fills. Rows stand in offset order
// and must cover the record without a gap, so a single wrong offset stops the build. The free list
// and the offsetof checks repeat the same offsets and have to change together with the table.
enum class AllCapsKind : uint8_t {
  // Fills 4 bytes. The collector asks with a null buffer and stores the return value unchecked, so
  // a negative answer reaches the record as its 32-bit pattern.
  kScalar,  // the handler's 32-bit answer as it came
  // Fills 8 bytes and is asked twice, first with a null buffer for the count, then with a block of
  // count times element bytes. A first answer of 0 leaves both halves unwritten.
  kList,    // {count; 32-bit address} of count elements of `element` bytes
  // Fills 4 bytes, copied from the buffer whatever the handler returned. The collector clears the
  // buffer first, so a handler that writes nothing leaves zeros.
  kPair16,  // two 16-bit halves from the handler's buffer
  // Fills 8 bytes, twice as much as kPair16; the size rule in AllCapsTablesAgree must treat it
  // like a list.
  kPair32,  // two 32-bit halves from the handler's buffer
};

// The rows below are filled by member position, so moving or inserting a member changes the
// meaning of every row.
struct AllCapsField {
  // The key of the collector's search, which stops at the first match; an id must therefore have
  // one row only. Ids reach 282, too many for a byte.
  uint16_t caps;
  // Counted in bytes from the start of the record. For a list this is where the count lies; the
  // address follows 4 bytes later.
  uint16_t offset;
  AllCapsKind kind;
  // Zero for every other kind. Three tray names of 24 bytes each make a block of 72 bytes.
  uint16_t element;  // kList: bytes per element
  // The collector's walk takes the status id and the version from its own step tables, not from
  // here, so a change to either belongs in both places.
  uint16_t status;   // the supported status id that makes it filled
  uint8_t version;   // the lowest API version that fills it
  // A pair has one name for both halves, so customMax here covers the struct's customMaxWidth and
  // the half after it.
  const char* name;
};

// Rows follow the offsets, not the ids: 57 is followed by 66, 67, 60 and then 257. The next offset
// is the last one plus 4 for a scalar or 16-bit pair, or plus 8 for a list or 32-bit pair. So
// trays at 8 puts trayNames at 16, and customMax at 88 puts customMin at 92.
inline constexpr AllCapsField kAllCapsFields[] = {
    {1, 4, AllCapsKind::kScalar, 0, 1, 1, "one"},
    {2, 8, AllCapsKind::kList, 4, 2, 1, "trays"},
    {3, 16, AllCapsKind::kList, 24, 2, 1, "trayNames"},
    {4, 24, AllCapsKind::kList, 4, 3, 1, "mediaTypes"},
    {5, 32, AllCapsKind::kList, 64, 3, 1, "mediaTypeNames"},
    {6, 40, AllCapsKind::kList, 4, 4, 1, "outputTrays"},
    {7, 48, AllCapsKind::kList, 64, 4, 1, "outputTrayNames"},
    {8, 56, AllCapsKind::kScalar, 0, 5, 1, "color"},
    {9, 60, AllCapsKind::kScalar, 0, 6, 1, "landscape"},
    {10, 64, AllCapsKind::kList, 4, 7, 1, "papers"},
    {11, 72, AllCapsKind::kList, 64, 7, 1, "paperNames"},
    {12, 80, AllCapsKind::kList, 8, 7, 1, "paperSizes"},
    {13, 88, AllCapsKind::kPair16, 0, 7, 1, "customMax"},
    {14, 92, AllCapsKind::kPair16, 0, 7, 1, "customMin"},
    {15, 96, AllCapsKind::kList, 4, 8, 1, "outPapers"},
    {16, 104, AllCapsKind::kList, 64, 8, 1, "outPaperNames"},
    {17, 112, AllCapsKind::kScalar, 0, 9, 1, "maxCopies"},
    {18, 116, AllCapsKind::kList, 4, 10, 1, "printMethods"},
    {19, 124, AllCapsKind::kScalar, 0, 11, 1, "scaling"},
    {20, 128, AllCapsKind::kPair16, 0, 11, 1, "scaleMax"},
    {21, 132, AllCapsKind::kPair16, 0, 11, 1, "scaleMin"},
    {22, 136, AllCapsKind::kScalar, 0, 12, 1, "cover"},
    {23, 140, AllCapsKind::kScalar, 0, 13, 1, "slipSheets"},
    {24, 144, AllCapsKind::kScalar, 0, 14, 1, "nup"},
    {25, 148, AllCapsKind::kScalar, 0, 15, 1, "duplex"},
    {26, 152, AllCapsKind::kScalar, 0, 15, 1, "oddMarginMax"},
    {27, 156, AllCapsKind::kScalar, 0, 15, 1, "oddMarginMin"},
    {28, 160, AllCapsKind::kScalar, 0, 15, 1, "evenMarginMax"},
    {29, 164, AllCapsKind::kScalar, 0, 15, 1, "evenMarginMin"},
    {30, 168, AllCapsKind::kList, 4, 16, 1, "watermarkKinds"},
    {31, 176, AllCapsKind::kScalar, 0, 17, 1, "watermark"},
    {32, 180, AllCapsKind::kList, 4, 17, 1, "stamps"},
    {33, 188, AllCapsKind::kList, 64, 17, 1, "stampNames"},
    {34, 196, AllCapsKind::kScalar, 0, 18, 1, "marginShift"},
    {35, 200, AllCapsKind::kScalar, 0, 18, 1, "shiftXMax"},
    {36, 204, AllCapsKind::kScalar, 0, 18, 1, "shiftXMin"},
    {37, 208, AllCapsKind::kScalar, 0, 18, 1, "shiftYMax"},
    {38, 212, AllCapsKind::kScalar, 0, 18, 1, "shiftYMin"},
    {39, 216, AllCapsKind::kList, 4, 19, 1, "sortTypes"},
    {40, 224, AllCapsKind::kList, 4, 20, 1, "stapleTypes"},
    {41, 232, AllCapsKind::kList, 4, 21, 1, "punchTypes"},
    {42, 240, AllCapsKind::kScalar, 0, 22, 1, "outputDirection"},
    {43, 244, AllCapsKind::kScalar, 0, 23, 1, "orderlyOutput"},
    {44, 248, AllCapsKind::kScalar, 0, 24, 1, "whitePaper"},
    {45, 252, AllCapsKind::kList, 4, 25, 1, "emulations"},
    {46, 260, AllCapsKind::kScalar, 0, 26, 1, "userId"},
    {47, 264, AllCapsKind::kList, 4, 27, 1, "printAreas"},
    {48, 272, AllCapsKind::kScalar, 0, 28, 1, "paperRotation"},
    {49, 276, AllCapsKind::kScalar, 0, 29, 1, "actionMerge"},
    {50, 280, AllCapsKind::kScalar, 0, 30, 1, "actionProof"},
    {51, 284, AllCapsKind::kScalar, 0, 31, 1, "actionSecurity"},
    {52, 288, AllCapsKind::kScalar, 0, 32, 1, "actionStored"},
    {53, 292, AllCapsKind::kScalar, 0, 33, 1, "actionOverlay"},
    {54, 296, AllCapsKind::kList, 4, 34, 1, "resolutions"},
    {55, 304, AllCapsKind::kScalar, 0, 35, 1, "colorPlanes"},
    {56, 308, AllCapsKind::kList, 4, 13, 1, "slipSheetTypes"},
    {57, 316, AllCapsKind::kScalar, 0, 36, 1, "funcSwitch4"},
    {66, 320, AllCapsKind::kList, 4, 20, 6, "stapleCodes"},
    {67, 328, AllCapsKind::kList, 4, 21, 6, "punchCodes"},
    {60, 336, AllCapsKind::kScalar, 0, 38, 6, "adjustMode"},
    {257, 340, AllCapsKind::kScalar, 0, 257, 6, "adjustObject"},
    {61, 344, AllCapsKind::kList, 4, 39, 6, "colorModes"},
    {62, 352, AllCapsKind::kScalar, 0, 40, 6, "brightness"},
    {258, 356, AllCapsKind::kScalar, 0, 40, 6, "brightnessMax"},
    {259, 360, AllCapsKind::kScalar, 0, 40, 6, "brightnessMin"},
    {63, 364, AllCapsKind::kScalar, 0, 41, 6, "contrast"},
    {260, 368, AllCapsKind::kScalar, 0, 41, 6, "contrastMax"},
    {261, 372, AllCapsKind::kScalar, 0, 41, 6, "contrastMin"},
    {64, 376, AllCapsKind::kScalar, 0, 42, 6, "saturation"},
    {262, 380, AllCapsKind::kScalar, 0, 42, 6, "saturationMax"},
    {263, 384, AllCapsKind::kScalar, 0, 42, 6, "saturationMin"},
    {65, 388, AllCapsKind::kScalar, 0, 43, 6, "colorBalance"},
    {264, 392, AllCapsKind::kScalar, 0, 43, 6, "colorBalanceMax"},
    {265, 396, AllCapsKind::kScalar, 0, 43, 6, "colorBalanceMin"},
    {266, 400, AllCapsKind::kList, 4, 259, 6, "printMacros"},
    {267, 408, AllCapsKind::kList, 64, 259, 6, "printMacroNames"},
    {268, 416, AllCapsKind::kList, 4, 260, 6, "balanceMacros"},
    {269, 424, AllCapsKind::kList, 64, 260, 6, "balanceMacroNames"},
    {270, 432, AllCapsKind::kScalar, 0, 258, 6, "userMacro"},
    {271, 436, AllCapsKind::kList, 4, 261, 6, "qualitySets"},
    {272, 444, AllCapsKind::kList, 64, 261, 6, "qualitySetNames"},
    {69, 452, AllCapsKind::kScalar, 0, 45, 6, "a4Fit"},
    {273, 456, AllCapsKind::kScalar, 0, 263, 6, "ecoColor"},
    {274, 460, AllCapsKind::kScalar, 0, 264, 6, "tonerSave"},
    {275, 464, AllCapsKind::kList, 4, 264, 6, "tonerSaveLevels"},
    {70, 472, AllCapsKind::kScalar, 0, 46, 6, "colorRevision"},
    {71, 476, AllCapsKind::kScalar, 0, 47, 6, "headerFooterDate"},
    {72, 480, AllCapsKind::kScalar, 0, 48, 6, "emfSpool"},
    {73, 484, AllCapsKind::kScalar, 0, 49, 6, "imagePrint"},
    {74, 488, AllCapsKind::kScalar, 0, 50, 6, "misc"},
    {75, 492, AllCapsKind::kList, 4, 51, 6, "foldTypes"},
    {76, 500, AllCapsKind::kScalar, 0, 19, 6, "separationCycleMax"},
    {77, 504, AllCapsKind::kList, 4, 16, 6, "twoPlaneStamps"},
    {78, 512, AllCapsKind::kScalar, 0, 16, 6, "watermarkOrder"},
    {79, 516, AllCapsKind::kScalar, 0, 47, 6, "headerFooterOrder"},
    {80, 520, AllCapsKind::kScalar, 0, 52, 6, "notifyComplete"},
    {81, 524, AllCapsKind::kScalar, 0, 53, 6, "notifyError"},
    {82, 528, AllCapsKind::kScalar, 0, 54, 6, "authentication"},
    {83, 532, AllCapsKind::kScalar, 0, 10, 6, "jobPasswordLength"},
    {276, 536, AllCapsKind::kScalar, 0, 265, 6, "colorMatching"},
    {277, 540, AllCapsKind::kList, 4, 266, 6, "icmTypes"},
    {278, 548, AllCapsKind::kList, 4, 267, 6, "icmIntents"},
    {279, 556, AllCapsKind::kList, 64, 267, 6, "icmIntentNames"},
    {280, 564, AllCapsKind::kScalar, 0, 268, 6, "printerSide"},
    {281, 568, AllCapsKind::kList, 4, 269, 6, "matchingModes"},
    {282, 576, AllCapsKind::kList, 64, 269, 6, "matchingModeNames"},
    {85, 584, AllCapsKind::kList, 4, 56, 6, "presets"},
    {86, 592, AllCapsKind::kList, 64, 56, 6, "presetNames"},
    {84, 600, AllCapsKind::kScalar, 0, 55, 6, "copyProtect"},
    {87, 604, AllCapsKind::kScalar, 0, 57, 6, "previewPrint"},
    {88, 608, AllCapsKind::kScalar, 0, 58, 6, "manualTrayOrientation"},
    {89, 612, AllCapsKind::kScalar, 0, 59, 6, "authMode"},
    {90, 616, AllCapsKind::kScalar, 0, 59, 6, "authUserLength"},
    {91, 620, AllCapsKind::kScalar, 0, 59, 6, "authPasswordLength"},
    {92, 624, AllCapsKind::kList, 4, 60, 6, "authModes"},
    {93, 632, AllCapsKind::kList, 4, 61, 6, "loadShareModes"},
    {94, 640, AllCapsKind::kScalar, 0, 62, 6, "indexRotation"},
    {95, 644, AllCapsKind::kScalar, 0, 63, 6, "trayInfo"},
    {96, 648, AllCapsKind::kScalar, 0, 64, 6, "backCover"},
    {97, 652, AllCapsKind::kScalar, 0, 65, 6, "reverseCover"},
    {98, 656, AllCapsKind::kScalar, 0, 66, 6, "insertMediaTypes"},
    {99, 660, AllCapsKind::kScalar, 0, 67, 6, "chapters"},
    {100, 664, AllCapsKind::kScalar, 0, 67, 6, "chapterMax"},
    {101, 668, AllCapsKind::kScalar, 0, 28, 14, "nupLayout"},
    {102, 672, AllCapsKind::kScalar, 0, 28, 14, "bookLayout"},
    {103, 676, AllCapsKind::kList, 4, 15, 14, "duplexTrial"},
    {104, 684, AllCapsKind::kList, 4, 15, 14, "duplexTypes"},
    {105, 692, AllCapsKind::kList, 4, 14, 14, "nupTrial"},
    {106, 700, AllCapsKind::kList, 4, 14, 14, "nupAll"},
    {107, 708, AllCapsKind::kList, 4, 5, 14, "colorTrial"},
    {108, 716, AllCapsKind::kScalar, 0, 68, 6, "edgeCorner"},
    {109, 720, AllCapsKind::kList, 4, 68, 6, "cornerPositions"},
    {110, 728, AllCapsKind::kScalar, 0, 69, 6, "marginOverlap"},
    {111, 732, AllCapsKind::kScalar, 0, 70, 6, "crops"},
    {112, 736, AllCapsKind::kScalar, 0, 71, 6, "creepMargin"},
    {113, 740, AllCapsKind::kScalar, 0, 71, 6, "creepInsideMax"},
    {114, 744, AllCapsKind::kScalar, 0, 71, 6, "creepInsideMin"},
    {115, 748, AllCapsKind::kScalar, 0, 71, 6, "creepOutsideMax"},
    {116, 752, AllCapsKind::kScalar, 0, 71, 6, "creepOutsideMin"},
    {117, 756, AllCapsKind::kScalar, 0, 72, 6, "paperFace"},
    {118, 760, AllCapsKind::kScalar, 0, 73, 6, "pageSeparation"},
    {119, 764, AllCapsKind::kScalar, 0, 74, 6, "nearStandard"},
    {120, 768, AllCapsKind::kScalar, 0, 75, 6, "reduceFont"},
    {121, 772, AllCapsKind::kScalar, 0, 76, 6, "actionPause"},
    {122, 776, AllCapsKind::kScalar, 0, 77, 6, "actionSave"},
    {123, 780, AllCapsKind::kScalar, 0, 78, 6, "actionPrintAndSave"},
    {124, 784, AllCapsKind::kPair32, 0, 7, 16, "customMaxLong"},
    {125, 792, AllCapsKind::kPair32, 0, 7, 16, "customMinLong"},
    {126, 800, AllCapsKind::kScalar, 0, 79, 6, "folding"},
    {127, 804, AllCapsKind::kList, 260, 3, 16, "mediaTypeLongNames"},
};
inline constexpr size_t kAllCapsFieldCount = sizeof(kAllCapsFields) / sizeof(kAllCapsFields[0]);
// Ids 1 to 127 without the three left out are 124, and 257 to 282 are 26, together 150. A new
// capability id needs a row and a new number here.
static_assert(kAllCapsFieldCount == 150, "every caps id of 1-127 and 257-282 but 58, 59 and 68");

// The address fields the free takes back: the bitmap's, then each list's.
inline constexpr uint16_t kAllCapsFreeOffsets[] = {
    0,   12,  20,  28,  36,  44,  52,  68,  76,  84,  100, 108, 120, 172, 184, 192, 220,
    228, 236, 256, 268, 300, 312, 324, 332, 348, 404, 412, 420, 428, 440, 448, 468, 496,
    508, 544, 552, 560, 572, 580, 588, 596, 628, 636, 680, 688, 696, 704, 712, 724, 808,
};
// The bitmap and 50 lists make 51 entries.
inline constexpr size_t kAllCapsFreeCount = sizeof(kAllCapsFreeOffsets) / sizeof(kAllCapsFreeOffsets[0]);

// The free list is the bitmap plus the address of every list, no more, no
// fewer; and the fields tile the record from offset 4 to its end.
consteval bool AllCapsTablesAgree() {
  // Entry 0 of the free list is the bitmap, which has no row in the table, so matching against the
  // lists starts at entry 1.
  size_t free = 1;
  // The bitmap's 32-bit address takes bytes 0 to 3, so the first field must start at 4.
  uint32_t next = 4;
  if (kAllCapsFreeOffsets[0] != 0) return false;
  for (const AllCapsField& f : kAllCapsFields) {
    // Catches a gap, an overlap and a row out of order alike. After paperSizes, a list at 80, only
    // 88 is accepted.
    if (f.offset != next) return false;
    const bool list = f.kind == AllCapsKind::kList;
    // A list without an element size would be given a block of zero bytes, and a size on any other
    // kind means that the kind or the size is mistyped.
    if (list != (f.element != 0)) return false;
    // The bound is tested before the entry is read, and the index moves on once per list. The free
    // list must therefore name the addresses in table order: trays at 8 has to meet 12, then
    // trayNames at 16 has to meet 20.
    if (list && (free >= kAllCapsFreeCount || kAllCapsFreeOffsets[free++] != f.offset + 4)) return false;
    // A list is a 4-byte count and a 4-byte address, as wide as two 32-bit halves.
    next += (list || f.kind == AllCapsKind::kPair32) ? 8 : 4;
  }
  // Entries left over in the free list fail the first test. The second ties the end of the last
  // field, 804 + 8, to the 812 bytes of the struct.
  return free == kAllCapsFreeCount && next == sizeof(ZemaAllCapsRecord);
}
static_assert(AllCapsTablesAgree(), "the record's table and its free list disagree");

// From here on the struct itself is held to the table. The check above compares only the total
// size, so two members of equal width could change places unnoticed without these lines. A member
// that moves needs its table row, its assertion and, for a list, its free offset changed together.
static_assert(offsetof(ZemaAllCapsRecord, one) == 4);
// The count lies at 8 and the address at 12, the second entry of the free list.
static_assert(offsetof(ZemaAllCapsRecord, trays) == 8);
static_assert(offsetof(ZemaAllCapsRecord, trayNames) == 16);
static_assert(offsetof(ZemaAllCapsRecord, mediaTypes) == 24);
// The 64 bytes of a name are spent in the list's own block; the record still holds only 8 bytes
// for it, so the next field is at 40.
static_assert(offsetof(ZemaAllCapsRecord, mediaTypeNames) == 32);
static_assert(offsetof(ZemaAllCapsRecord, outputTrays) == 40);
static_assert(offsetof(ZemaAllCapsRecord, outputTrayNames) == 48);
static_assert(offsetof(ZemaAllCapsRecord, color) == 56);
static_assert(offsetof(ZemaAllCapsRecord, landscape) == 60);
static_assert(offsetof(ZemaAllCapsRecord, papers) == 64);
static_assert(offsetof(ZemaAllCapsRecord, paperNames) == 72);
static_assert(offsetof(ZemaAllCapsRecord, paperSizes) == 80);
// The pair is checked through its first half. Both halves are 16 bits wide and share bytes 88 to
// 91.
static_assert(offsetof(ZemaAllCapsRecord, customMaxWidth) == 88);
static_assert(offsetof(ZemaAllCapsRecord, customMinWidth) == 92);
static_assert(offsetof(ZemaAllCapsRecord, outPapers) == 96);
static_assert(offsetof(ZemaAllCapsRecord, outPaperNames) == 104);
static_assert(offsetof(ZemaAllCapsRecord, maxCopies) == 112);
// A list may start at an offset that is no multiple of 8, as 116 does. A native 64-bit pointer in
// the struct would bring padding and break such offsets, so addresses stay 32 bits wide.
static_assert(offsetof(ZemaAllCapsRecord, printMethods) == 116);
static_assert(offsetof(ZemaAllCapsRecord, scaling) == 124);
static_assert(offsetof(ZemaAllCapsRecord, scaleMaxH) == 128);
static_assert(offsetof(ZemaAllCapsRecord, scaleMinH) == 132);
static_assert(offsetof(ZemaAllCapsRecord, cover) == 136);
static_assert(offsetof(ZemaAllCapsRecord, slipSheets) == 140);
static_assert(offsetof(ZemaAllCapsRecord, nup) == 144);
static_assert(offsetof(ZemaAllCapsRecord, duplex) == 148);
// Four separate scalars, not pairs: each margin limit is a request of its own and takes 4 bytes,
// up to 167.
static_assert(offsetof(ZemaAllCapsRecord, oddMarginMax) == 152);
static_assert(offsetof(ZemaAllCapsRecord, oddMarginMin) == 156);
static_assert(offsetof(ZemaAllCapsRecord, evenMarginMax) == 160);
static_assert(offsetof(ZemaAllCapsRecord, evenMarginMin) == 164);
static_assert(offsetof(ZemaAllCapsRecord, watermarkKinds) == 168);
// This answer has to be fetched before the two stamp lists. If it is 0, the collector does not ask
// for them and leaves bytes 180 to 195 unwritten.
static_assert(offsetof(ZemaAllCapsRecord, watermark) == 176);
// Once the watermark is offered, an empty stamp list makes the whole collection fail, unlike other
// lists, where a count of 0 is accepted.
static_assert(offsetof(ZemaAllCapsRecord, stamps) == 180);
static_assert(offsetof(ZemaAllCapsRecord, stampNames) == 188);
// Gates the four shift limits after it: an answer of 0 leaves bytes 200 to 215 unwritten, so its
// step must come before theirs.
static_assert(offsetof(ZemaAllCapsRecord, marginShift) == 196);
static_assert(offsetof(ZemaAllCapsRecord, shiftXMax) == 200);
static_assert(offsetof(ZemaAllCapsRecord, shiftXMin) == 204);
static_assert(offsetof(ZemaAllCapsRecord, shiftYMax) == 208);
static_assert(offsetof(ZemaAllCapsRecord, shiftYMin) == 212);
static_assert(offsetof(ZemaAllCapsRecord, sortTypes) == 216);
static_assert(offsetof(ZemaAllCapsRecord, stapleTypes) == 224);
static_assert(offsetof(ZemaAllCapsRecord, punchTypes) == 232);
static_assert(offsetof(ZemaAllCapsRecord, outputDirection) == 240);
static_assert(offsetof(ZemaAllCapsRecord, orderlyOutput) == 244);
static_assert(offsetof(ZemaAllCapsRecord, whitePaper) == 248);
// A negative count makes the collection fail for every other list. This one is passed over, with
// its 8 bytes unwritten, when the model's driver type is 1.
static_assert(offsetof(ZemaAllCapsRecord, emulations) == 252);
static_assert(offsetof(ZemaAllCapsRecord, userId) == 260);
static_assert(offsetof(ZemaAllCapsRecord, printAreas) == 264);
static_assert(offsetof(ZemaAllCapsRecord, paperRotation) == 272);
static_assert(offsetof(ZemaAllCapsRecord, actionMerge) == 276);
static_assert(offsetof(ZemaAllCapsRecord, actionProof) == 280);
static_assert(offsetof(ZemaAllCapsRecord, actionSecurity) == 284);
static_assert(offsetof(ZemaAllCapsRecord, actionStored) == 288);
static_assert(offsetof(ZemaAllCapsRecord, actionOverlay) == 292);
static_assert(offsetof(ZemaAllCapsRecord, resolutions) == 296);
static_assert(offsetof(ZemaAllCapsRecord, colorPlanes) == 304);
// Belongs to status id 13, like slipSheets at 140, though the two lie far apart. Fields of one
// status id need not be neighbours.
static_assert(offsetof(ZemaAllCapsRecord, slipSheetTypes) == 308);
static_assert(offsetof(ZemaAllCapsRecord, funcSwitch4) == 316);
// The fields from here to 667 are asked from version 6 on. An older version gets a record of the
// same size with this part unwritten.
static_assert(offsetof(ZemaAllCapsRecord, stapleCodes) == 320);
static_assert(offsetof(ZemaAllCapsRecord, punchCodes) == 328);
static_assert(offsetof(ZemaAllCapsRecord, adjustMode) == 336);
// The first id of the high range, 257, sits among low ids. Nothing may therefore derive an offset
// from an id; the table is the only link.
static_assert(offsetof(ZemaAllCapsRecord, adjustObject) == 340);
static_assert(offsetof(ZemaAllCapsRecord, colorModes) == 344);
static_assert(offsetof(ZemaAllCapsRecord, brightness) == 352);
// The maximum stands before the minimum, here and for contrast, saturation and colour balance.
// Swapping two of them keeps the size right, and only these lines would notice.
static_assert(offsetof(ZemaAllCapsRecord, brightnessMax) == 356);
static_assert(offsetof(ZemaAllCapsRecord, brightnessMin) == 360);
static_assert(offsetof(ZemaAllCapsRecord, contrast) == 364);
static_assert(offsetof(ZemaAllCapsRecord, contrastMax) == 368);
static_assert(offsetof(ZemaAllCapsRecord, contrastMin) == 372);
static_assert(offsetof(ZemaAllCapsRecord, saturation) == 376);
static_assert(offsetof(ZemaAllCapsRecord, saturationMax) == 380);
static_assert(offsetof(ZemaAllCapsRecord, saturationMin) == 384);
static_assert(offsetof(ZemaAllCapsRecord, colorBalance) == 388);
static_assert(offsetof(ZemaAllCapsRecord, colorBalanceMax) == 392);
static_assert(offsetof(ZemaAllCapsRecord, colorBalanceMin) == 396);
// The record puts caps 266 before 270, while the walk asks 270 first. That does no harm, because
// each answer is stored by its own offset.
static_assert(offsetof(ZemaAllCapsRecord, printMacros) == 400);
static_assert(offsetof(ZemaAllCapsRecord, printMacroNames) == 408);
static_assert(offsetof(ZemaAllCapsRecord, balanceMacros) == 416);
static_assert(offsetof(ZemaAllCapsRecord, balanceMacroNames) == 424);
static_assert(offsetof(ZemaAllCapsRecord, userMacro) == 432);
static_assert(offsetof(ZemaAllCapsRecord, qualitySets) == 436);
static_assert(offsetof(ZemaAllCapsRecord, qualitySetNames) == 444);
static_assert(offsetof(ZemaAllCapsRecord, a4Fit) == 452);
static_assert(offsetof(ZemaAllCapsRecord, ecoColor) == 456);
static_assert(offsetof(ZemaAllCapsRecord, tonerSave) == 460);
static_assert(offsetof(ZemaAllCapsRecord, tonerSaveLevels) == 464);
static_assert(offsetof(ZemaAllCapsRecord, colorRevision) == 472);
static_assert(offsetof(ZemaAllCapsRecord, headerFooterDate) == 476);
static_assert(offsetof(ZemaAllCapsRecord, emfSpool) == 480);
static_assert(offsetof(ZemaAllCapsRecord, imagePrint) == 484);
static_assert(offsetof(ZemaAllCapsRecord, misc) == 488);
static_assert(offsetof(ZemaAllCapsRecord, foldTypes) == 492);
// Caps 76 belongs to status id 19, whose sort types lie at 216.
static_assert(offsetof(ZemaAllCapsRecord, separationCycleMax) == 500);
static_assert(offsetof(ZemaAllCapsRecord, twoPlaneStamps) == 504);
static_assert(offsetof(ZemaAllCapsRecord, watermarkOrder) == 512);
static_assert(offsetof(ZemaAllCapsRecord, headerFooterOrder) == 516);
static_assert(offsetof(ZemaAllCapsRecord, notifyComplete) == 520);
static_assert(offsetof(ZemaAllCapsRecord, notifyError) == 524);
static_assert(offsetof(ZemaAllCapsRecord, authentication) == 528);
// Caps 83 sits between 82 and 276 in the record but is asked near the end of the later steps,
// under status id 10.
static_assert(offsetof(ZemaAllCapsRecord, jobPasswordLength) == 532);
static_assert(offsetof(ZemaAllCapsRecord, colorMatching) == 536);
static_assert(offsetof(ZemaAllCapsRecord, icmTypes) == 540);
static_assert(offsetof(ZemaAllCapsRecord, icmIntents) == 548);
static_assert(offsetof(ZemaAllCapsRecord, icmIntentNames) == 556);
static_assert(offsetof(ZemaAllCapsRecord, printerSide) == 564);
static_assert(offsetof(ZemaAllCapsRecord, matchingModes) == 568);
static_assert(offsetof(ZemaAllCapsRecord, matchingModeNames) == 576);
// The presets, caps 85 and 86, come before copyProtect, caps 84. Sorting these rows by id would
// shift all three offsets.
static_assert(offsetof(ZemaAllCapsRecord, presets) == 584);
static_assert(offsetof(ZemaAllCapsRecord, presetNames) == 592);
static_assert(offsetof(ZemaAllCapsRecord, copyProtect) == 600);
static_assert(offsetof(ZemaAllCapsRecord, previewPrint) == 604);
static_assert(offsetof(ZemaAllCapsRecord, manualTrayOrientation) == 608);
static_assert(offsetof(ZemaAllCapsRecord, authMode) == 612);
static_assert(offsetof(ZemaAllCapsRecord, authUserLength) == 616);
static_assert(offsetof(ZemaAllCapsRecord, authPasswordLength) == 620);
static_assert(offsetof(ZemaAllCapsRecord, authModes) == 624);
static_assert(offsetof(ZemaAllCapsRecord, loadShareModes) == 632);
static_assert(offsetof(ZemaAllCapsRecord, indexRotation) == 640);
static_assert(offsetof(ZemaAllCapsRecord, trayInfo) == 644);
static_assert(offsetof(ZemaAllCapsRecord, backCover) == 648);
static_assert(offsetof(ZemaAllCapsRecord, reverseCover) == 652);
static_assert(offsetof(ZemaAllCapsRecord, insertMediaTypes) == 656);
static_assert(offsetof(ZemaAllCapsRecord, chapters) == 660);
static_assert(offsetof(ZemaAllCapsRecord, chapterMax) == 664);
// Bytes 668 to 715, caps 101 to 107, are filled from version 14 on. The fields on both sides need
// only version 6, so a version 6 record has an unwritten stretch in its middle.
static_assert(offsetof(ZemaAllCapsRecord, nupLayout) == 668);
static_assert(offsetof(ZemaAllCapsRecord, bookLayout) == 672);
// Belongs to status id 15 together with the duplex scalar at 148 and the four margin limits.
static_assert(offsetof(ZemaAllCapsRecord, duplexTrial) == 676);
static_assert(offsetof(ZemaAllCapsRecord, duplexTypes) == 684);
static_assert(offsetof(ZemaAllCapsRecord, nupTrial) == 692);
static_assert(offsetof(ZemaAllCapsRecord, nupAll) == 700);
static_assert(offsetof(ZemaAllCapsRecord, colorTrial) == 708);
// Back to fields asked from version 6 on, after the stretch that needs version 14.
static_assert(offsetof(ZemaAllCapsRecord, edgeCorner) == 716);
static_assert(offsetof(ZemaAllCapsRecord, cornerPositions) == 720);
static_assert(offsetof(ZemaAllCapsRecord, marginOverlap) == 728);
static_assert(offsetof(ZemaAllCapsRecord, crops) == 732);
// Works like marginShift: an answer of 0 keeps the collector from asking caps 113 to 116, and
// bytes 740 to 755 stay unwritten.
static_assert(offsetof(ZemaAllCapsRecord, creepMargin) == 736);
static_assert(offsetof(ZemaAllCapsRecord, creepInsideMax) == 740);
static_assert(offsetof(ZemaAllCapsRecord, creepInsideMin) == 744);
static_assert(offsetof(ZemaAllCapsRecord, creepOutsideMax) == 748);
static_assert(offsetof(ZemaAllCapsRecord, creepOutsideMin) == 752);
static_assert(offsetof(ZemaAllCapsRecord, paperFace) == 756);
static_assert(offsetof(ZemaAllCapsRecord, pageSeparation) == 760);
static_assert(offsetof(ZemaAllCapsRecord, nearStandard) == 764);
static_assert(offsetof(ZemaAllCapsRecord, reduceFont) == 768);
static_assert(offsetof(ZemaAllCapsRecord, actionPause) == 772);
static_assert(offsetof(ZemaAllCapsRecord, actionSave) == 776);
static_assert(offsetof(ZemaAllCapsRecord, actionPrintAndSave) == 780);
// The halves are 32 bits wide here, so the pair runs from 784 to 791, twice the room of
// customMaxWidth at 88. Both this pair and the next need version 16.
static_assert(offsetof(ZemaAllCapsRecord, customMaxLongWidth) == 784);
static_assert(offsetof(ZemaAllCapsRecord, customMinLongWidth) == 792);
// Asked from version 6 on, although its neighbours on both sides need version 16; the version does
// not follow from the position.
static_assert(offsetof(ZemaAllCapsRecord, folding) == 800);
// The last field: its count at 804 and its address at 808 end the record at 812. Each name takes
// 260 bytes in its block, so ten names need 2600. A field added later starts at 812 and makes the
// record longer for every caller.
static_assert(offsetof(ZemaAllCapsRecord, mediaTypeLongNames) == 804);
