// Building blocks of the computed rule conditions: cached item getters (a
// slot of the context's GetterCache per getter, so that only the first read
// of a setting searches the item table), the finisher-family tests, the
// tray table with the functions that ask what a tray holds and how it feeds
// it, and a few small classifiers (sheet orientation, auto-selection model
// group, free-size paper codes).
//
// Values are always read from the live settings: a setting written a moment
// before is seen at once. Only the item's record is remembered.
#pragma once

#include "settings/context.h"
#include "win/types.h"

// The slots of the GetterCache, one per getter. Several getters read the
// same item through slots of their own (the FIN2 kit items for two
// families, the FIN4 kit items for three).
namespace GetterSlot {
enum : int {
  // Document settings.
  kOrientation, kDefaultSource, kCoverTray, kMarkTray, kStapleOn, kStapleType, kPunchOn,
  kPunchType, kNupOn, kNupType, kDuplexOn, kDuplexType,
  // Tray paper, feed orientation and lock (tray table order; the tray 5
  // slots choose their item by model code).
  kPaper1, kPaper2, kPaper3, kPaper4, kPaper5, kPaper6, kPaper7, kPaperLct1, kPaperManual,
  kPaperMulti, kPaperExt1,
  kOrient1, kOrient2, kOrient3, kOrient4, kOrient5, kOrient6, kOrient7, kOrientLct1,
  kOrientManual, kOrientMulti, kOrientExt1,
  kLock1, kLock2, kLock3, kLock4, kLock5, kLock6, kLock7, kLockLct1, kLockManual, kLockMulti,
  // Input options.
  kOptManual, kOptMulti, kOptLct1,
  // Finisher options, single-item families and FinKE/FinKF.
  kFinKD, kFinKE, kFinKENA, kFinKEEU, kFinKENE, kFinKENoPunch, kFinKF, kFinKFNA2, kFinKFEU2,
  kFinKFNA3, kFinKFNoPunch, kFinKG, kFin14, kFin15,
  // F6.
  kFinKC, kFin1NA, kFin1EU, kFin1NE, kFin1NoPunch,
  // F7 kit (model dependent) and F8.
  kF7Kit1, kF7Kit2, kF7Kit3, kF7Kit4, kFinKA, kF8Fin2NA, kF8Fin2EU, kF8Fin2NE, kF8Fin2NoPunch,
  // F9.
  kFinKB, kFin3NA, kFin3EU, kFin3NE, kFin3NoPunch,
  // F10, F11, F13 (each with its own FIN4 slots; Fin1Dom is shared by F10
  // and F11) and F12.
  kFin1Dom, kF10Fin4NA2, kF10Fin4EU, kF10Fin4NE, kF10Fin4NoPunch, kFin2Dom,
  kF11Fin4NA2, kF11Fin4EU, kF11Fin4NE, kF11Fin4NoPunch,
  kFin3Dom, kFin4Dom, kF13Fin4NA2, kF13Fin4EU, kF13Fin4NE, kF13Fin4NoPunch,
  kCount
};
}  // namespace GetterSlot
static_assert(GetterSlot::kCount <= kGetterSlots, "the getter cache has too few slots");

// The value of item id through slot: the first call finds the record and
// keeps it in the slot (a missing item is looked for again next time).
LONG ItemGetCached(DriverContext* ctx, int slot, WORD id);

// The build's model code and the byte after it in the model record.
int RuleModelCode(DriverContext* ctx);

// Finisher families (1 when any of the family's option items is set).
int FinIsFamilyKE(DriverContext* ctx);
int FinIsFamilyKF(DriverContext* ctx);
int FinIsFamilyKEorKF(DriverContext* ctx);  // F2
int FinIsFamilyKD(DriverContext* ctx);      // F1
int FinIsFamilyKG(DriverContext* ctx);      // F3
int FinIsFamily14(DriverContext* ctx);      // F4
int FinIsFamily15(DriverContext* ctx);      // F5
int FinIsFamilyKC(DriverContext* ctx);      // F6
int FinIsFamilyKBEx(DriverContext* ctx);    // F7
int FinIsFamilyKA(DriverContext* ctx);      // F8
int FinIsFamilyKB(DriverContext* ctx);      // F9
int FinIsFamilyDomA(DriverContext* ctx);    // F10
int FinIsFamilyDomB(DriverContext* ctx);    // F11
int FinIsFamilyDomC(DriverContext* ctx);    // F12
int FinIsFamilyDomD(DriverContext* ctx);    // F13
// The four kit items of F7 in its gate order (NA, EU, NE, no-punch in this
// build), read through F7's own slots.
LONG FinF7Kit(DriverContext* ctx, int n);

// Tray codes (stored values of dmDefaultSource and the inserted-sheet trays).
namespace TrayCode {
inline constexpr LONG kTray1 = 1, kTray3 = 2, kTray2 = 3, kBypass = 4, kAuto = 7, kLct1 = 11,
                      kTray4 = 256, kTray5 = 261, kTray6 = 262, kTray7 = 263, kExt1 = 286;
}  // namespace TrayCode

// The tray holds paper fed with orientation (0 PortSet, 1 LandSet); for 7,
// any unlocked candidate tray of automatic selection does.
int TraySourceHolds(DriverContext* ctx, LONG tray, LONG paper, LONG orientation);
// TraySourceHolds on dmDefaultSource.
int TrayHoldsPaper(DriverContext* ctx, LONG paper, LONG orientation);
// As TrayHoldsPaper; automatic selection stands for tray 1 on models
// outside the auto-selection group.
int TrayHoldsPaperForSource(DriverContext* ctx, LONG paper, LONG orientation);
// Bit 0: a candidate tray of the source holds the paper with orientation
// 0; bit 1: with orientation 1.
LONG TrayFeedMask(DriverContext* ctx, LONG paper);
// The tray holds the paper, whatever its orientation.
int TrayHasPaper(DriverContext* ctx, LONG tray, LONG paper);
// What a tray holds; writes neither output for a tray without a record (7
// among them, and 4 with no bypass option): callers preset both. Returns 1
// when it wrote them.
int TrayGetPaper(DriverContext* ctx, LONG tray, WORD* paper, LONG* orientation);

// The output sheet is landscape: the document orientation, inverted under
// certain N-up kinds and duplex types (computed item 819).
int JudgeSheetLandscape(DriverContext* ctx);
// The model honours automatic tray selection (1 in this build).
int ModelInAutoGroup(DriverContext* ctx);
// Free-size paper codes (256, 384-393, 448, 449) and of those the free-size
// slots (384-393, 449).
int PaperIsFreeSize(DriverContext* ctx, LONG paper);
int PaperIsFreeSlot(DriverContext* ctx, LONG paper);
