// Cached item getters, finisher families and the tray table (see
// item_getters.h).
#include "rules/item_getters.h"

#include <initializer_list>

#include "settings/build_constants.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"

namespace {

using namespace GetterSlot;

// One getter: its slot and the item it reads.
struct Getter {
  // A slot remembers the first record found through it, so pairing one slot with a second id would
  // go on returning the first item's value.
  int slot;
  WORD id;
};

LONG Read(DriverContext* ctx, Getter g) { return ItemGetCached(ctx, g.slot, g.id); }

// 1 as soon as one of the getters reads non-zero, in the order given. The
// families' lists are constant tables, so a test builds no list of its own
// on every call.
template <size_t N>
int AnySet(DriverContext* ctx, const Getter (&getters)[N]) {
  for (const Getter& g : getters) {
    // Returning here leaves the later getters unread, so their slots may still be empty after the
    // call.
    if (Read(ctx, g) != 0) return 1;
  }
  return 0;
}

// A code outside the list simply gives false. RuleModelCode answers 0 when there is no model, and
// 0 is in none of the lists used here, so a missing model takes the default choice everywhere.
bool ModelIs(int code, std::initializer_list<int> codes) {
  for (int c : codes) {
    if (c == code) return true;
  }
  return false;
}

// The tray 5 slots read the tray's own items only on the two models that
// have one; every other model (this build's among them) reads LCT 1 there.
bool OwnTray5(DriverContext* ctx) { return ModelIs(RuleModelCode(ctx), {144, 150}); }

// A tray's paper, feed-orientation and lock getters (lock slot -1: the
// tray takes no part in automatic selection and has no lock).
struct Tray {
  Getter paper;
  // Holds compares this value exactly, while MaskOf only separates zero from non-zero.
  Getter orient;
  Getter lock;
};

// Built on each call because the items depend on the model: 144 reads zdmTray5Paper, while 158
// reads zdmTray26PaperLCT1. Both variants share the same three slots, so the model code must not
// change while the cache is in use; a slot filled for one model would keep answering with that
// model's item.
Tray Tray5(DriverContext* ctx) {
  return OwnTray5(ctx)
             ? Tray{{kPaper5, ItemId::zdmTray5Paper}, {kOrient5, ItemId::zdmTrayOrient4}, {kLock5, ItemId::zdmTrayLock4}}
             : Tray{{kPaper5, ItemId::zdmTray26PaperLCT1},
                    {kOrient5, ItemId::zdmTrayOrient25},
                    {kLock5, ItemId::zdmTrayLock25}};
}

// The orientation and lock items are numbered one below the paper item in every tray record, so
// tray 1 goes with zdmTrayOrient0 and zdmTrayLock0.
constexpr Tray kTray1{{kPaper1, ItemId::zdmTray1Paper}, {kOrient1, ItemId::zdmTrayOrient0}, {kLock1, ItemId::zdmTrayLock0}};
constexpr Tray kTray2{{kPaper2, ItemId::zdmTray2Paper}, {kOrient2, ItemId::zdmTrayOrient1}, {kLock2, ItemId::zdmTrayLock1}};
constexpr Tray kTray3{{kPaper3, ItemId::zdmTray3Paper}, {kOrient3, ItemId::zdmTrayOrient2}, {kLock3, ItemId::zdmTrayLock2}};
constexpr Tray kTray4{{kPaper4, ItemId::zdmTray4Paper}, {kOrient4, ItemId::zdmTrayOrient3}, {kLock4, ItemId::zdmTrayLock3}};
constexpr Tray kTray6{{kPaper6, ItemId::zdmTray6Paper}, {kOrient6, ItemId::zdmTrayOrient5}, {kLock6, ItemId::zdmTrayLock5}};
constexpr Tray kTray7{{kPaper7, ItemId::zdmTray7Paper}, {kOrient7, ItemId::zdmTrayOrient6}, {kLock7, ItemId::zdmTrayLock6}};
// These are the same items that Tray5 falls back to, but through slots of their own, so each
// record is looked up and remembered separately.
constexpr Tray kTrayLct1{{kPaperLct1, ItemId::zdmTray26PaperLCT1},
                         {kOrientLct1, ItemId::zdmTrayOrient25},
                         {kLockLct1, ItemId::zdmTrayLock25}};
constexpr Tray kTrayManual{{kPaperManual, ItemId::zdmTray28PaperManual},
                           {kOrientManual, ItemId::zdmTrayOrient27},
                           {kLockManual, ItemId::zdmTrayLock27}};
constexpr Tray kTrayMulti{{kPaperMulti, ItemId::zdmTray29PaperMulti},
                          {kOrientMulti, ItemId::zdmTrayOrient28},
                          {kLockMulti, ItemId::zdmTrayLock28}};
// The negative lock slot makes Unlocked answer true without reading an item.
constexpr Tray kTrayExt1{{kPaperExt1, ItemId::zdmTray30PaperExt1}, {kOrientExt1, ItemId::zdmTrayOrient29}, {-1, 0}};

bool OptManual(DriverContext* ctx) {
  return ItemGetCached(ctx, kOptManual, ItemId::zdmSourceOptionTypeManual) != 0;
}
bool OptMulti(DriverContext* ctx) { return ItemGetCached(ctx, kOptMulti, ItemId::zdmSourceOptionTypeMulti) != 0; }
bool OptLct1(DriverContext* ctx) { return ItemGetCached(ctx, kOptLct1, ItemId::zdmSourceOptionTypeLCT1) != 0; }

// The tray record of a single tray code; false for codes without one (7,
// unknown codes, and 4 when neither bypass option is installed). Tray 286
// is known only where withExt1 asks for it (what a tray holds).
bool FindTray(DriverContext* ctx, LONG code, bool withExt1, Tray* out) {
  // Where the result is false, *out is left untouched, so a caller may look at its Tray only after
  // a true result.
  switch (code) {
    case TrayCode::kTray1: *out = kTray1; return true;
    case TrayCode::kTray2: *out = kTray2; return true;
    case TrayCode::kTray3: *out = kTray3; return true;
    case TrayCode::kTray4: *out = kTray4; return true;
    case TrayCode::kTray5: *out = Tray5(ctx); return true;
    case TrayCode::kTray6: *out = kTray6; return true;
    case TrayCode::kTray7: *out = kTray7; return true;
    case TrayCode::kLct1: *out = kTrayLct1; return true;
    case TrayCode::kBypass:
      // The manual option wins when both bypass options are installed, so code 4 then never
      // reaches the multi tray.
      if (OptManual(ctx)) {
        *out = kTrayManual;
        return true;
      }
      if (OptMulti(ctx)) {
        *out = kTrayMulti;
        return true;
      }
      return false;
    case TrayCode::kExt1:
      // Only TrayGetPaper passes true; the functions that test a tray for a given paper therefore
      // answer 0 for tray 286.
      if (!withExt1) return false;
      *out = kTrayExt1;
      return true;
    // Automatic selection (7) also ends here, so callers that support it must handle it before
    // calling.
    default:
      return false;
  }
}

// The candidate trays of automatic selection, in the order they are tried:
// the fixed trays, the tray 5 slot, then the option trays that are fitted.
template <class Fn>
bool AnyAutoCandidate(DriverContext* ctx, Fn&& fn) {
  // A true result from fn ends the walk. A callback that needs to see every candidate must return
  // false each time, as the one in TrayFeedMask does.
  for (const Tray& t : {kTray1, kTray2, kTray3, kTray4}) {
    if (fn(t)) return true;
  }
  if (fn(Tray5(ctx)) || fn(kTray6) || fn(kTray7)) return true;
  // The option is asked first, so an unfitted tray's items do not count. On models other than 144
  // and 150 the tray 5 slot has already offered these same LCT 1 items; the second visit changes
  // nothing, because callers either look for any match or OR bits together.
  if (OptLct1(ctx) && fn(kTrayLct1)) return true;
  if (OptMulti(ctx) && fn(kTrayMulti)) return true;
  return OptManual(ctx) && fn(kTrayManual);
}

// Any non-zero lock value takes the tray out of automatic selection. A tray chosen by its own code
// is not tested for its lock.
bool Unlocked(DriverContext* ctx, const Tray& t) { return t.lock.slot < 0 || Read(ctx, t.lock) == 0; }

// Tray paper items hold unsigned 16-bit codes; the paper asked about is
// compared on its low 16 bits.
bool HoldsPaper(DriverContext* ctx, const Tray& t, LONG paper) {
  // Cutting both sides to 16 bits means a request for 0x10009 matches a stored 9, and a code of
  // 0x8000 or more matches even if one side was sign-extended.
  return static_cast<WORD>(Read(ctx, t.paper)) == static_cast<WORD>(paper);
}

bool Holds(DriverContext* ctx, const Tray& t, LONG paper, LONG orientation) {
  // The orientation is compared at full width, unlike the paper, and a mismatch skips reading the
  // paper.
  return Read(ctx, t.orient) == orientation && HoldsPaper(ctx, t, paper);
}

// Gives the tray's share of the feed mask: 0 if it holds another paper, 1 for orientation 0, and 2
// for any other orientation value. One tray can never give 3.
LONG MaskOf(DriverContext* ctx, const Tray& t, LONG paper) {
  if (!HoldsPaper(ctx, t, paper)) return 0;
  return Read(ctx, t.orient) == 0 ? 1 : 2;
}

}  // namespace

LONG ItemGetCached(DriverContext* ctx, int slot, WORD id) {
  WorkArea* wa = CtxWork(ctx);
  // These failures return 0, which a caller cannot tell from a stored 0. The bounds check must
  // come before the slot is indexed.
  if (wa == nullptr || slot < 0 || slot >= kGetterSlots) return 0;
  // A reference to the array element, so that the lookup below can store the record in the cache
  // itself through &s.
  ItemRecord*& s = wa->getters.slots[slot];
  // Once the slot is filled, id is no longer consulted.
  if (s != nullptr) return static_cast<LONG>(ItemRead(ctx, s));
  return static_cast<LONG>(ItemGetById(ctx, id, &s));
}

int RuleModelCode(DriverContext* ctx) {
  // The result is 0 when either the context or its model is missing.
  return ctx != nullptr && ctx->model != nullptr ? ctx->model->modelCode : 0;
}

// ---------------------------------------------------------------------------
// Finisher families.

int FinIsFamilyKE(DriverContext* ctx) {
  static constexpr Getter kGetters[] = {{kFinKE, ItemId::zdmOutputOptionTypeFinKE},
                                        {kFinKENA, ItemId::zdmOutputOptionTypeFinKENA},
                                        {kFinKEEU, ItemId::zdmOutputOptionTypeFinKEEU},
                                        {kFinKENE, ItemId::zdmOutputOptionTypeFinKENE},
                                        {kFinKENoPunch, ItemId::zdmOutputOptionTypeFinKENoPunch}};
  return AnySet(ctx, kGetters);
}

int FinIsFamilyKF(DriverContext* ctx) {
  static constexpr Getter kGetters[] = {{kFinKF, ItemId::zdmOutputOptionTypeFinKF},
                                        {kFinKFNA2, ItemId::zdmOutputOption2TypeFinKFNA2},
                                        {kFinKFEU2, ItemId::zdmOutputOption2TypeFinKFEU2},
                                        {kFinKFNA3, ItemId::zdmOutputOption2TypeFinKFNA3},
                                        {kFinKFNoPunch, ItemId::zdmOutputOption2TypeFinKFNoPunch}};
  return AnySet(ctx, kGetters);
}

// The KF items are read only when no KE item is set.
int FinIsFamilyKEorKF(DriverContext* ctx) { return FinIsFamilyKE(ctx) || FinIsFamilyKF(ctx) ? 1 : 0; }
int FinIsFamilyKD(DriverContext* ctx) {
  static constexpr Getter kGetters[] = {{kFinKD, ItemId::zdmOutputOptionTypeFinKD}};
  return AnySet(ctx, kGetters);
}
int FinIsFamilyKG(DriverContext* ctx) {
  static constexpr Getter kGetters[] = {{kFinKG, ItemId::zdmOutputOptionTypeFinKG}};
  return AnySet(ctx, kGetters);
}
int FinIsFamily14(DriverContext* ctx) {
  static constexpr Getter kGetters[] = {{kFin14, ItemId::zdmOutputOptionType14}};
  return AnySet(ctx, kGetters);
}
int FinIsFamily15(DriverContext* ctx) {
  static constexpr Getter kGetters[] = {{kFin15, ItemId::zdmOutputOptionType15}};
  return AnySet(ctx, kGetters);
}

int FinIsFamilyKC(DriverContext* ctx) {
  // The no-punch item counts as well, so a finisher without punching still belongs to the family;
  // the punch conditions test that item separately.
  static constexpr Getter kGetters[] = {{kFinKC, ItemId::zdmOutputOption2TypeFinKC},
                                        {kFin1NA, ItemId::zdmOutputOption2TypeFIN1NA},
                                        {kFin1EU, ItemId::zdmOutputOption2TypeFIN1EU},
                                        {kFin1NE, ItemId::zdmOutputOption2TypeFIN1NE},
                                        {kFin1NoPunch, ItemId::zdmOutputOption2TypeFIN1NoPunch}};
  return AnySet(ctx, kGetters);
}

LONG FinF7Kit(DriverContext* ctx, int n) {
  // The position in each table carries meaning: the F7 punch gate picks its rows by this index.
  // Position 1 allows punch codes 17 to 19 and position 2 allows 1 to 3, so reordering a table
  // changes which codes pass.
  static constexpr WORD kFin4[4] = {ItemId::zdmOutputOption2TypeFIN4NA2, ItemId::zdmOutputOption2TypeFIN4EU,
                                    ItemId::zdmOutputOption2TypeFIN4NE, ItemId::zdmOutputOption2TypeFIN4NoPunch};
  // FinIsFamilyKF reads three of these items through its own slots, so on model 162 one set item
  // can put the finisher in both families.
  static constexpr WORD kKf[4] = {ItemId::zdmOutputOption2TypeFinKFNA2, ItemId::zdmOutputOption2TypeFinKFEU2,
                                  ItemId::zdmOutputOption2TypeFIN2NE, ItemId::zdmOutputOption2TypeFinKFNA3};
  static constexpr WORD kFin2[4] = {ItemId::zdmOutputOption2TypeFIN2NA, ItemId::zdmOutputOption2TypeFIN2EU,
                                    ItemId::zdmOutputOption2TypeFIN2NE, ItemId::zdmOutputOption2TypeFIN2NoPunch};
  // n indexes both the id table and the slots; 4 would run past the table and land on kFinKA's
  // slot.
  if (n < 0 || n > 3) return 0;
  const int code = RuleModelCode(ctx);
  // Models 158, 186, 165 and 80 use the FIN4 items, 162 the KF table, and all others, including a
  // missing model, the FIN2 items.
  const WORD* ids = ModelIs(code, {158, 186, 165, 80}) ? kFin4 : code == 162 ? kKf : kFin2;
  // The four kF7Kit slots must stay consecutive in the enum. For example, model 165 with n = 2
  // reads zdmOutputOption2TypeFIN4NE through kF7Kit3.
  return ItemGetCached(ctx, kF7Kit1 + n, ids[n]);
}

int FinIsFamilyKBEx(DriverContext* ctx) {
  for (int n = 0; n < 4; ++n) {
    // Going through FinF7Kit keeps this test on the same model-dependent items as the punch gate.
    if (FinF7Kit(ctx, n) != 0) return 1;
  }
  return 0;
}

int FinIsFamilyKA(DriverContext* ctx) {
  // The FIN2 items also serve F7 on its default models, so this family and FinIsFamilyKBEx can
  // both answer 1.
  static constexpr Getter kGetters[] = {{kFinKA, ItemId::zdmOutputOption2TypeFinKA},
                                        {kF8Fin2NA, ItemId::zdmOutputOption2TypeFIN2NA},
                                        {kF8Fin2EU, ItemId::zdmOutputOption2TypeFIN2EU},
                                        {kF8Fin2NE, ItemId::zdmOutputOption2TypeFIN2NE},
                                        {kF8Fin2NoPunch, ItemId::zdmOutputOption2TypeFIN2NoPunch}};
  return AnySet(ctx, kGetters);
}

int FinIsFamilyKB(DriverContext* ctx) {
  static constexpr Getter kGetters[] = {{kFinKB, ItemId::zdmOutputOption2TypeFinKB},
                                        {kFin3NA, ItemId::zdmOutputOption2TypeFIN3NA},
                                        {kFin3EU, ItemId::zdmOutputOption2TypeFIN3EU},
                                        {kFin3NE, ItemId::zdmOutputOption2TypeFIN3NE},
                                        {kFin3NoPunch, ItemId::zdmOutputOption2TypeFIN3NoPunch}};
  return AnySet(ctx, kGetters);
}

int FinIsFamilyDomA(DriverContext* ctx) {
  // Families are not exclusive: a set Fin1Dom or FIN4 item also satisfies FinIsFamilyDomB, while
  // Fin2Dom counts only here. Callers that want a single family must settle the order themselves.
  static constexpr Getter kGetters[] = {{kFin1Dom, ItemId::zdmOutputOption2TypeFin1Dom},
                                        {kF10Fin4NA2, ItemId::zdmOutputOption2TypeFIN4NA2},
                                        {kF10Fin4EU, ItemId::zdmOutputOption2TypeFIN4EU},
                                        {kF10Fin4NE, ItemId::zdmOutputOption2TypeFIN4NE},
                                        {kF10Fin4NoPunch, ItemId::zdmOutputOption2TypeFIN4NoPunch},
                                        {kFin2Dom, ItemId::zdmOutputOption2TypeFin2Dom}};
  return AnySet(ctx, kGetters);
}

int FinIsFamilyDomB(DriverContext* ctx) {
  static constexpr Getter kGetters[] = {{kFin1Dom, ItemId::zdmOutputOption2TypeFin1Dom},
                                        {kF11Fin4NA2, ItemId::zdmOutputOption2TypeFIN4NA2},
                                        {kF11Fin4EU, ItemId::zdmOutputOption2TypeFIN4EU},
                                        {kF11Fin4NE, ItemId::zdmOutputOption2TypeFIN4NE},
                                        {kF11Fin4NoPunch, ItemId::zdmOutputOption2TypeFIN4NoPunch}};
  return AnySet(ctx, kGetters);
}

int FinIsFamilyDomC(DriverContext* ctx) {
  static constexpr Getter kGetters[] = {{kFin3Dom, ItemId::zdmOutputOption2TypeFin3Dom}};
  return AnySet(ctx, kGetters);
}

int FinIsFamilyDomD(DriverContext* ctx) {
  static constexpr Getter kGetters[] = {{kFin4Dom, ItemId::zdmOutputOption2TypeFin4Dom},
                                        {kF13Fin4NA2, ItemId::zdmOutputOption2TypeFIN4NA2},
                                        {kF13Fin4EU, ItemId::zdmOutputOption2TypeFIN4EU},
                                        {kF13Fin4NE, ItemId::zdmOutputOption2TypeFIN4NE},
                                        {kF13Fin4NoPunch, ItemId::zdmOutputOption2TypeFIN4NoPunch}};
  return AnySet(ctx, kGetters);
}

// ---------------------------------------------------------------------------
// Trays.

int TraySourceHolds(DriverContext* ctx, LONG tray, LONG paper, LONG orientation) {
  if (tray == TrayCode::kAuto) {
    return AnyAutoCandidate(ctx, [&](const Tray& t) {
             // One tray must meet every condition; a paper match in one tray and an orientation
             // match in another do not add up.
             return Unlocked(ctx, t) && Holds(ctx, t, paper, orientation);
           })
               ? 1
               : 0;
  }
  Tray t;
  // t has no contents until FindTray succeeds, so the order of the && matters.
  return FindTray(ctx, tray, false, &t) && Holds(ctx, t, paper, orientation) ? 1 : 0;
}

int TrayHoldsPaper(DriverContext* ctx, LONG paper, LONG orientation) {
  return TraySourceHolds(ctx, ItemGetCached(ctx, kDefaultSource, ItemId::dmDefaultSource), paper, orientation);
}

int TrayHoldsPaperForSource(DriverContext* ctx, LONG paper, LONG orientation) {
  LONG source = ItemGetCached(ctx, kDefaultSource, ItemId::dmDefaultSource);
  // The replacement makes tray 1 an explicit choice, so its lock is no longer tested and no other
  // tray is tried.
  if (source == TrayCode::kAuto && !ModelInAutoGroup(ctx)) source = TrayCode::kTray1;
  return TraySourceHolds(ctx, source, paper, orientation);
}

LONG TrayFeedMask(DriverContext* ctx, LONG paper) {
  const LONG source = ItemGetCached(ctx, kDefaultSource, ItemId::dmDefaultSource);
  if (source == TrayCode::kAuto) {
    LONG mask = 0;
    AnyAutoCandidate(ctx, [&](const Tray& t) {
      if (Unlocked(ctx, t)) mask |= MaskOf(ctx, t, paper);
      // Returning false keeps the walk going, since a later tray may add the other bit: tray 1
      // with orientation 0 gives 1, tray 2 with orientation 1 gives 2, and together they give 3.
      return false;
    });
    return mask;
  }
  Tray t;
  // A single tray gives 0, 1 or 2, and its lock is not considered.
  return FindTray(ctx, source, false, &t) ? MaskOf(ctx, t, paper) : 0;
}

int TrayHasPaper(DriverContext* ctx, LONG tray, LONG paper) {
  if (tray == TrayCode::kAuto) {
    return AnyAutoCandidate(ctx, [&](const Tray& t) { return Unlocked(ctx, t) && HoldsPaper(ctx, t, paper); })
               ? 1
               : 0;
  }
  Tray t;
  return FindTray(ctx, tray, false, &t) && HoldsPaper(ctx, t, paper) ? 1 : 0;
}

int TrayGetPaper(DriverContext* ctx, LONG tray, WORD* paper, LONG* orientation) {
  Tray t;
  // Asks for tray 286 as well, and fails for automatic selection, which names no single tray.
  if (!FindTray(ctx, tray, true, &t)) return 0;
  // Either output may be null when the caller does not need it; the result is still 1.
  if (paper != nullptr) *paper = static_cast<WORD>(Read(ctx, t.paper));
  if (orientation != nullptr) *orientation = Read(ctx, t.orient);
  return 1;
}

// ---------------------------------------------------------------------------
// Classifiers.

int JudgeSheetLandscape(DriverContext* ctx) {
  // Only the value 1 counts as portrait; anything else is treated as landscape.
  const bool portrait = ItemGetCached(ctx, kOrientation, ItemId::dmOrientation) == 1;
  if (ItemGetCached(ctx, kNupOn, ItemId::zdmFuncSelectNup) == 1) {
    const WORD kind = static_cast<WORD>(ItemGetCached(ctx, kNupType, ItemId::zdmNUPType));
    if ((kind >= 1 && kind <= 18) || (kind >= 129 && kind <= 130) || (kind >= 161 && kind <= 164)) {
      // Returning at once keeps N-up and duplex from inverting twice. A portrait document with
      // N-up kind 2 and duplex type 17 gives 1, not 0. A kind outside the ranges, such as 19, goes
      // on to the duplex test.
      return portrait ? 1 : 0;
    }
  }
  if (ItemGetCached(ctx, kDuplexOn, ItemId::zdmFuncSelectDuplex) == 1 &&
      ItemGetCached(ctx, kDuplexType, ItemId::zdmDuplexType) >= 17) {
    return portrait ? 1 : 0;
  }
  return portrait ? 0 : 1;
}

int ModelInAutoGroup(DriverContext* ctx) {
  const int code = RuleModelCode(ctx);
  if (ModelIs(code, {80, 90, 142, 144, 146, 149, 150, 151, 158, 160, 162, 164, 165, 166, 167, 170, 172, 174,
                     175, 179, 186})) {
    return 1;
  }
  // Models 145 and 148 belong to the group only with driver type 1. The code test must come first:
  // it can match only when ctx and ctx->model are non-null, which makes the dereference valid.
  return ModelIs(code, {145, 148}) && ctx->model->driverType == 1 ? 1 : 0;
}

int PaperIsFreeSize(DriverContext*, LONG paper) {
  // Both range ends are included, and the full value is compared, so unlike in HoldsPaper, high
  // bits prevent a match.
  return paper == 256 || (paper >= 384 && paper <= 393) || paper == 448 || paper == 449 ? 1 : 0;
}

int PaperIsFreeSlot(DriverContext*, LONG paper) {
  // 256 and 448 are free sizes but not slots, so they give 0 here and 1 in PaperIsFreeSize.
  return (paper >= 384 && paper <= 393) || paper == 449 ? 1 : 0;
}
