// Dispatch of the computed rule items (see judge_computed.h) and the
// finisher conditions: whether the installed finisher can staple or punch
// the output paper at the chosen position, fed the way the trays hold it,
// and which feed orientation the chosen finishing forces. The paper, tray,
// resolution and media conditions are in paper_conditions.cpp.
//
// The finisher families are data: each names its installed test, its paper
// lists, its no-punch item, its punch-kit gate and its staple and punch
// rules; the seven condition kinds are written once over that data.
#include "rules/judge_computed.h"

#include <initializer_list>

#include "rules/item_getters.h"
#include "rules/paper_conditions.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"

namespace {

using namespace GetterSlot;

// ---------------------------------------------------------------------------
// Paper lists (zero-ended; a code listed twice is harmless).

constexpr WORD kListA[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93, 0};
constexpr WORD kListB[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 93, 0};
constexpr WORD kListB2[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 0};
constexpr WORD kListC[] = {8, 9, 12, 1, 5, 3, 14, 0};
constexpr WORD kListD[] = {8, 9, 12, 13, 1, 5, 3, 14, 517, 93, 7, 0};
constexpr WORD kListE[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 517, 93, 7, 512, 0};
constexpr WORD kListG[] = {8, 9, 12, 13, 1, 5, 3, 0};
constexpr WORD kListH[] = {9, 12, 13, 1, 5, 514, 513, 14, 7, 517, 93, 0};
constexpr WORD kListJ[] = {8, 9, 12, 13, 1, 5, 3, 512, 5, 514, 513, 14, 7, 0};
constexpr WORD kListK[] = {8, 9, 12, 13, 1, 5, 3, 93, 7, 0};
// Papers too long to feed with orientation 1.
constexpr WORD kListLong[] = {8, 12, 5, 3, 514, 513, 14, 517, 512, 0};

bool InList(const WORD* list, LONG paper) {
  if (list == nullptr) return false;
  for (; *list != 0; ++list) {
    if (*list == static_cast<WORD>(paper)) return true;
  }
  return false;
}

bool Is(LONG value, std::initializer_list<LONG> codes) {
  for (LONG c : codes) {
    if (c == value) return true;
  }
  return false;
}

constexpr LONG kPaperA5 = 11, kPaperStatement = 6;

// How a family's extended list adds to its list.
enum class Ext {
  kNone,
  kF2,              // 11, and 6 when FinKE is installed
  kBothIfInstalled, // 11, and 6 when the family is installed
  kSixIfInstalled,  // 6 when the family is installed
  kBoth,            // 11 and 6
};

// A getter named by slot and item.
struct Getter {
  int slot;
  WORD id;
};
constexpr Getter kNoGetter{-1, 0};

LONG Read(DriverContext* ctx, Getter g) { return g.slot < 0 ? 0 : ItemGetCached(ctx, g.slot, g.id); }

// One punch-kit gate row: the item that selects it and the punch codes it
// allows (zero-ended). An F7 row names its kit by position (the kit items
// depend on the model).
struct GateRow {
  Getter item;
  int f7Kit;  // 0-3 for F7's kit items, -1 otherwise
  LONG codes[8];
};

enum class StapleRule { kNone, kF5, kF6, kF7, kF8, kF10, kF12, kF13 };
enum class PunchRule { kNone, kF6, kF7, kF9, kF10, kF13 };

struct Family {
  int (*installed)(DriverContext*);
  const WORD* list;
  const WORD* listN;
  Ext ext;
  Getter noPunch;
  GateRow gate[5];
  int gateRows;
  StapleRule staple;
  PunchRule punch;
};

const Family kF5{FinIsFamily15, kListE, nullptr, Ext::kNone, kNoGetter, {}, 0, StapleRule::kF5, PunchRule::kNone};
const Family kF6{FinIsFamilyKC, kListA, kListB, Ext::kBothIfInstalled,
                 {kFin1NoPunch, ItemId::zdmOutputOption2TypeFIN1NoPunch},
                 {{{kFinKC, ItemId::zdmOutputOption2TypeFinKC}, -1, {1, 2, 3}},
                  {{kFin1NA, ItemId::zdmOutputOption2TypeFIN1NA}, -1, {1, 2, 3, 17, 18, 19}},
                  {{kFin1EU, ItemId::zdmOutputOption2TypeFIN1EU}, -1, {1, 2, 3, 33, 34, 35}},
                  {{kFin1NE, ItemId::zdmOutputOption2TypeFIN1NE}, -1, {49, 50, 51}}},
                 4, StapleRule::kF6, PunchRule::kF6};
// F7 tests no no-punch item; its gate rows are its kit items NA, NE, EU
// and no-punch, in that order.
const Family kF7{FinIsFamilyKBEx, kListA, kListB, Ext::kBothIfInstalled, kNoGetter,
                 {{kNoGetter, 0, {1, 2, 3}},
                  {kNoGetter, 2, {1, 2, 3}},
                  {kNoGetter, 1, {17, 18, 19}},
                  {kNoGetter, 3, {33, 34, 35}}},
                 4, StapleRule::kF7, PunchRule::kF7};
const Family kF8{FinIsFamilyKA, kListA, kListB, Ext::kBothIfInstalled,
                 {kF8Fin2NoPunch, ItemId::zdmOutputOption2TypeFIN2NoPunch},
                 {{{kFinKA, ItemId::zdmOutputOption2TypeFinKA}, -1, {1, 2, 3}},
                  {{kF8Fin2NA, ItemId::zdmOutputOption2TypeFIN2NA}, -1, {1, 2, 3, 17, 18, 19}},
                  {{kF8Fin2EU, ItemId::zdmOutputOption2TypeFIN2EU}, -1, {1, 2, 3, 33, 34, 35}},
                  {{kF8Fin2NE, ItemId::zdmOutputOption2TypeFIN2NE}, -1, {49, 50, 51}}},
                 4, StapleRule::kF8, PunchRule::kF6};
const Family kF9{FinIsFamilyKB, kListA, kListB, Ext::kBothIfInstalled,
                 {kFin3NoPunch, ItemId::zdmOutputOption2TypeFIN3NoPunch},
                 {{{kFinKB, ItemId::zdmOutputOption2TypeFinKB}, -1, {1, 2, 3}},
                  {{kFin3NA, ItemId::zdmOutputOption2TypeFIN3NA}, -1, {1, 2, 3, 17, 18, 19}},
                  {{kFin3EU, ItemId::zdmOutputOption2TypeFIN3EU}, -1, {1, 2, 3, 33, 34, 35}},
                  {{kFin3NE, ItemId::zdmOutputOption2TypeFIN3NE}, -1, {49, 50, 51}}},
                 4, StapleRule::kF7, PunchRule::kF9};
const Family kF10{FinIsFamilyDomA, kListG, kListH, Ext::kSixIfInstalled,
                  {kF10Fin4NoPunch, ItemId::zdmOutputOption2TypeFIN4NoPunch},
                  {{{kFin1Dom, ItemId::zdmOutputOption2TypeFin1Dom}, -1, {1, 2, 3}},
                   {{kF10Fin4NA2, ItemId::zdmOutputOption2TypeFIN4NA2}, -1, {1, 2, 3, 17, 18, 19}},
                   {{kF10Fin4EU, ItemId::zdmOutputOption2TypeFIN4EU}, -1, {1, 2, 3}},
                   {{kF10Fin4NE, ItemId::zdmOutputOption2TypeFIN4NE}, -1, {49, 50, 51}},
                   {{kFin2Dom, ItemId::zdmOutputOption2TypeFin2Dom}, -1, {33, 34, 35}}},
                  5, StapleRule::kF10, PunchRule::kF10};
const Family kF11{FinIsFamilyDomB, kListJ, kListB2, Ext::kBoth,
                  {kF11Fin4NoPunch, ItemId::zdmOutputOption2TypeFIN4NoPunch},
                  {{{kFin1Dom, ItemId::zdmOutputOption2TypeFin1Dom}, -1, {1, 2, 3}},
                   {{kF11Fin4NA2, ItemId::zdmOutputOption2TypeFIN4NA2}, -1, {1, 2, 3, 17, 18, 19}},
                   {{kF11Fin4EU, ItemId::zdmOutputOption2TypeFIN4EU}, -1, {1, 2, 3, 33, 34, 35}},
                   {{kF11Fin4NE, ItemId::zdmOutputOption2TypeFIN4NE}, -1, {49, 50, 51}}},
                  4, StapleRule::kF6, PunchRule::kF6};
const Family kF12{FinIsFamilyDomC, kListK, nullptr, Ext::kNone, kNoGetter, {}, 0, StapleRule::kF12, PunchRule::kNone};
const Family kF13{FinIsFamilyDomD, kListA, kListB, Ext::kBoth,
                  {kF13Fin4NoPunch, ItemId::zdmOutputOption2TypeFIN4NoPunch},
                  {{{kFin4Dom, ItemId::zdmOutputOption2TypeFin4Dom}, -1, {1, 2, 3}},
                   {{kF13Fin4NA2, ItemId::zdmOutputOption2TypeFIN4NA2}, -1, {1, 2, 3, 17, 19}},
                   {{kF13Fin4EU, ItemId::zdmOutputOption2TypeFIN4EU}, -1, {1, 2, 3, 33, 35}},
                   {{kF13Fin4NE, ItemId::zdmOutputOption2TypeFIN4NE}, -1, {49, 50, 51}}},
                  4, StapleRule::kF13, PunchRule::kF13};

// P in the family's extended list.
bool InExtended(DriverContext* ctx, const Family& f, LONG paper) {
  if (InList(f.list, paper)) return true;
  switch (f.ext) {
    case Ext::kNone: return false;
    case Ext::kF2:
      return paper == kPaperA5 || (paper == kPaperStatement && FinIsFamilyKE(ctx));
    case Ext::kBothIfInstalled:
      return paper == kPaperA5 || (paper == kPaperStatement && f.installed(ctx));
    case Ext::kSixIfInstalled: return paper == kPaperStatement && f.installed(ctx);
    case Ext::kBoth: return paper == kPaperA5 || paper == kPaperStatement;
  }
  return false;
}

// The kit gate: the first set kit item decides which punch codes pass.
bool GatePasses(DriverContext* ctx, const Family& f, LONG punch) {
  for (int i = 0; i < f.gateRows; ++i) {
    const GateRow& row = f.gate[i];
    const LONG set = row.f7Kit >= 0 ? FinF7Kit(ctx, row.f7Kit) : Read(ctx, row.item);
    if (set == 0) continue;
    for (LONG code : row.codes) {
      if (code != 0 && code == punch) return true;
    }
    return false;
  }
  return false;
}

// The terms of the staple and punch rules, for the output paper P.
struct Terms {
  LONG paper;
  bool s;   // the output sheet is landscape
  bool pf;  // a candidate tray feeds P with orientation 0
  bool lf;  // ... with orientation 1
  bool ft() const { return (pf && !s) || (lf && s); }
  bool fs() const { return (pf && s) || (lf && !s); }
};

Terms TermsFor(DriverContext* ctx, LONG paper, LONG mask) {
  return {paper, JudgeSheetLandscape(ctx) != 0, (mask & 1) != 0, (mask & 2) != 0};
}

bool StapleRuleHolds(DriverContext* ctx, StapleRule rule, LONG code, const Terms& t) {
  const LONG p = t.paper;
  if (rule == StapleRule::kF10) {
    if (Is(code, {33, 65})) return t.pf && !t.s ? p != 13 : (t.lf && t.s);
    if (Is(code, {34, 66, 67})) return t.pf && t.s ? p != 13 : (t.lf && !t.s);
    if (Is(code, {49, 50})) return t.lf || p != 13;
    if (code == 68) return t.pf && p != 13;
    return false;
  }
  const bool corner = rule == StapleRule::kF12;  // one staple in either corner always fits
  switch (code) {
    case 33:
      if (rule == StapleRule::kF5 || rule == StapleRule::kF13) return false;
      return corner || t.ft();
    case 34:
      if (rule == StapleRule::kF5 || rule == StapleRule::kF13) return false;
      return corner || t.fs();
    case 65: return t.ft();
    case 66:
    case 67: return t.fs();
    case 49:
    case 50: return rule != StapleRule::kF12;
    case 68:
      switch (rule) {
        case StapleRule::kF6: return t.pf && !Is(p, {13, 5});
        case StapleRule::kF7: return FinIsFamilyKG(ctx) && t.pf && !Is(p, {13, 5});
        case StapleRule::kF13: return t.pf && !Is(p, {5, 7, 14, 513, 514});
        default: return false;
      }
    default: return false;
  }
}

bool PunchRuleHolds(DriverContext* ctx, const Family& f, LONG code, const Terms& t) {
  const LONG p = t.paper;
  const bool n = !InList(f.listN, p);
  if (f.punch == PunchRule::kF10) {
    const bool na2 = Read(ctx, {kF10Fin4NA2, ItemId::zdmOutputOption2TypeFIN4NA2}) != 0;
    switch (code) {
      case 1:
        if (t.lf && t.s) return !na2 || Is(p, {9, 1});
        if (t.pf && !t.s) return !na2 || p != 12;
        return false;
      case 2:
      case 3:
        if (t.lf && !t.s) return !na2 || Is(p, {9, 1});
        if (t.pf && t.s) return !na2 || p != 12;
        return false;
      case 17: return t.lf && t.s ? Is(p, {9, 1}) : (t.pf && !t.s && n);
      case 18:
      case 19: return t.lf && !t.s ? Is(p, {9, 1}) : (t.pf && t.s && n);
      case 33: return t.lf && t.s ? p == 9 : (t.pf && !t.s && p == 8 && n);
      case 34:
      case 35: return t.lf && !t.s ? p == 9 : (t.pf && t.s && p == 8 && n);
      case 49: return t.ft();
      case 50:
      case 51: return t.fs();
      default: return false;
    }
  }
  if (f.punch == PunchRule::kF9 && ItemGetCached(ctx, kFinKB, ItemId::zdmOutputOption2TypeFinKB) != 0 &&
      ItemGetShownById(ctx, ItemId::zdmOutputOptionTypePunch) != 0 && !(p == 9 && t.lf)) {
    return false;
  }
  const bool f7 = f.punch == PunchRule::kF7;
  switch (code) {
    case 1: return t.ft();
    case 49: return !f7 && t.ft();
    case 2:
    case 3: return t.fs();
    case 50:
    case 51: return !f7 && t.fs();
    case 17:
    case 33: return (t.lf && t.s) || (t.pf && !t.s && n);
    case 18:
    case 19:
    case 34:
    case 35:
      if (f.punch == PunchRule::kF13) return t.fs();
      return (t.lf && !t.s) || (t.pf && t.s && n);
    default: return false;
  }
}

// The seven condition kinds, in the order of a family's ids.
enum class Kind { kPortSet, kLandSet, kStapleSize, kPunchType, kStapleType, kPunchSize, kNaEuPunchSize };
constexpr Kind kSevenKinds[] = {Kind::kPortSet,    Kind::kLandSet,   Kind::kStapleSize,    Kind::kPunchType,
                                Kind::kStapleType, Kind::kPunchSize, Kind::kNaEuPunchSize};
constexpr Kind kFourKinds[] = {Kind::kPortSet, Kind::kLandSet, Kind::kStapleSize, Kind::kStapleType};

LONG FamilyCondition(DriverContext* ctx, const Family& f, Kind kind) {
  const LONG p = ItemGetOutputPaperSize(ctx);
  switch (kind) {
    case Kind::kPortSet:
      return f.installed(ctx) && InExtended(ctx, f, p) && TrayHoldsPaper(ctx, p, 0);
    case Kind::kLandSet:
      return f.installed(ctx) && InExtended(ctx, f, p) && !InList(kListLong, p) && TrayHoldsPaper(ctx, p, 1);
    case Kind::kStapleSize: return InList(f.list, p);
    case Kind::kPunchSize: return InExtended(ctx, f, p);
    case Kind::kNaEuPunchSize: return !InList(f.listN, p);
    case Kind::kStapleType: {
      if (!f.installed(ctx) || !InList(f.list, p)) return 0;
      const LONG mask = TrayFeedMask(ctx, p) & 0xFFFF;
      if (mask == 0) return 0;
      const LONG code = ItemGetCached(ctx, kStapleType, ItemId::zdmStapleType);
      return StapleRuleHolds(ctx, f.staple, code, TermsFor(ctx, p, mask));
    }
    case Kind::kPunchType: {
      if (Read(ctx, f.noPunch) != 0 || !f.installed(ctx) || !InExtended(ctx, f, p)) return 0;
      const LONG mask = TrayFeedMask(ctx, p) & 0xFFFF;
      if (mask == 0) return 0;
      const LONG code = ItemGetCached(ctx, kPunchType, ItemId::zdmPunchType);
      if (!GatePasses(ctx, f, code)) return 0;
      return PunchRuleHolds(ctx, f, code, TermsFor(ctx, p, mask));
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// F3 conditions.

bool F3Installed(DriverContext* ctx) { return FinIsFamilyKG(ctx) != 0; }

LONG F3Condition(DriverContext* ctx, int n) {  // n = id - 787
  const LONG p = ItemGetOutputPaperSize(ctx);
  switch (n) {
    case 0: return F3Installed(ctx) && InList(kListLong, p) && TrayHoldsPaper(ctx, p, 0);
    case 1: return F3Installed(ctx) && Is(p, {1, 9, 13}) && TrayHoldsPaper(ctx, p, 1);
    case 2: return F3Installed(ctx) && Is(p, {9, 1}) && TrayHoldsPaper(ctx, p, 0);
    case 3:
      return F3Installed(ctx) && p != 5 && (Is(p, {9, 1}) || InList(kListLong, p)) && TrayHoldsPaper(ctx, p, 0);
    case 4: return InList(kListC, p) || (p == 13 && TrayHoldsPaper(ctx, p, 1));
    case 5: {
      if (!F3Installed(ctx)) return 0;
      const LONG code = ItemGetCached(ctx, kStapleType, ItemId::zdmStapleType);
      const auto s = [&] { return JudgeSheetLandscape(ctx) != 0; };
      switch (code) {
        case 33:
        case 34: return F3Condition(ctx, 0) || F3Condition(ctx, 1) || F3Condition(ctx, 2);
        case 65: return (F3Condition(ctx, 0) && !s()) || (F3Condition(ctx, 1) && s());
        case 66:
        case 67: return (F3Condition(ctx, 0) && s()) || (F3Condition(ctx, 1) && !s());
        case 68: return F3Condition(ctx, 3);
        default: return 0;
      }
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Finishing feed class.

// What a staple code asks of the feed: 0 nothing possible, WS/AS the sheet's
// own orientation or the other one, 1 orientation 0, 3 either.
enum class Feed : uint8_t { k0, kWS, kAS, k1, k3 };

struct FeedBranch {
  int (*installed)(DriverContext*);
  const WORD* list;
  Ext ext;
  bool punching;        // the branch considers punching
  Getter noPunch[2];    // punching considered while these read 0
  LONG wsPunch[4];      // punch codes giving WS (zero-ended)
  LONG asPunch[8];      // punch codes giving AS
  Feed staple[7];       // staple codes 33, 34, 65, 66/67, 49, 50, 68
  bool f9Extra;         // punch 65 and 66 map by the sheet orientation
};

constexpr Feed W = Feed::kWS, A = Feed::kAS, O = Feed::k0, P1 = Feed::k1, E = Feed::k3;

const FeedBranch kFeedBranches[] = {
    {FinIsFamilyKEorKF, kListA, Ext::kF2, true,
     {{kFinKENoPunch, ItemId::zdmOutputOptionTypeFinKENoPunch},
      {kFinKFNoPunch, ItemId::zdmOutputOption2TypeFinKFNoPunch}},
     {1, 17, 33, 49}, {2, 3, 18, 19, 34, 35, 50, 51}, {W, A, W, A, E, E, O}, false},
    {FinIsFamilyKD, kListA, Ext::kNone, false, {kNoGetter, kNoGetter}, {}, {}, {W, A, O, O, O, O, O}, false},
    {FinIsFamilyKG, kListC, Ext::kNone, false, {kNoGetter, kNoGetter}, {}, {}, {E, E, W, A, O, O, P1}, false},
    {FinIsFamily14, kListD, Ext::kNone, false, {kNoGetter, kNoGetter}, {}, {}, {O, O, O, O, W, A, O}, false},
    {FinIsFamily15, kListE, Ext::kNone, false, {kNoGetter, kNoGetter}, {}, {}, {O, O, W, A, E, E, O}, false},
    {FinIsFamilyKC, kListA, Ext::kBothIfInstalled, true,
     {{kFin1NoPunch, ItemId::zdmOutputOption2TypeFIN1NoPunch}, kNoGetter},
     {1, 17, 33, 49}, {2, 3, 18, 19, 34, 35, 50, 51}, {W, A, W, A, E, E, P1}, false},
    // F7 considers punching while the FIN3 no-punch item is 0 (as the
    // model's rules expect, though F7's own kit is FIN2).
    {FinIsFamilyKBEx, kListA, Ext::kBothIfInstalled, true,
     {{kFin3NoPunch, ItemId::zdmOutputOption2TypeFIN3NoPunch}, kNoGetter},
     {1, 17, 33}, {2, 3, 18, 19, 34, 35}, {W, A, W, A, E, E, P1}, false},
    {FinIsFamilyKA, kListA, Ext::kBothIfInstalled, true,
     {{kF8Fin2NoPunch, ItemId::zdmOutputOption2TypeFIN2NoPunch}, kNoGetter},
     {1, 17, 33, 49}, {2, 3, 18, 19, 34, 35, 50, 51}, {W, A, W, A, E, E, O}, false},
    {FinIsFamilyKB, kListA, Ext::kBothIfInstalled, true,
     {{kFin3NoPunch, ItemId::zdmOutputOption2TypeFIN3NoPunch}, kNoGetter},
     {1, 17, 33, 49}, {2, 3, 18, 19, 34, 35, 50, 51}, {W, A, W, A, E, E, P1}, true},
    {FinIsFamilyDomA, kListG, Ext::kSixIfInstalled, true,
     {{kF10Fin4NoPunch, ItemId::zdmOutputOption2TypeFIN4NoPunch}, kNoGetter},
     {1, 17, 33, 49}, {2, 3, 18, 19, 34, 35, 50, 51}, {W, A, W, A, E, E, P1}, false},
    {FinIsFamilyDomB, kListJ, Ext::kBoth, true,
     {{kF11Fin4NoPunch, ItemId::zdmOutputOption2TypeFIN4NoPunch}, kNoGetter},
     {1, 17, 33, 49}, {2, 3, 18, 19, 34, 35, 50, 51}, {W, A, W, A, E, E, P1}, false},
};

bool InCodes(const LONG* codes, int n, LONG code) {
  for (int i = 0; i < n && codes[i] != 0; ++i) {
    if (codes[i] == code) return true;
  }
  return false;
}

LONG FeedValue(Feed feed, bool s) {
  switch (feed) {
    case Feed::kWS: return s ? 2 : 1;
    case Feed::kAS: return s ? 1 : 2;
    case Feed::k1: return 1;
    case Feed::k3: return 3;
    default: return 0;
  }
}

// The extended-list test of a feed branch, with the branch's installed
// test standing for the family's.
bool InBranchList(DriverContext* ctx, const FeedBranch& b, LONG paper) {
  const Family f{b.installed, b.list, nullptr, b.ext, kNoGetter, {}, 0, StapleRule::kNone, PunchRule::kNone};
  return InExtended(ctx, f, paper);
}

}  // namespace

LONG JudgeFinishPosClass(DriverContext* ctx) {
  for (const FeedBranch& b : kFeedBranches) {
    if (!b.installed(ctx)) continue;
    const LONG p = ItemGetOutputPaperSize(ctx);
    if (!InBranchList(ctx, b, p)) return 0;
    const bool s = JudgeSheetLandscape(ctx) != 0;
    if (b.punching && Read(ctx, b.noPunch[0]) == 0 && Read(ctx, b.noPunch[1]) == 0 &&
        ItemGetCached(ctx, kPunchOn, ItemId::zdmFuncSelectPunch) != 0) {
      const LONG punch = ItemGetCached(ctx, kPunchType, ItemId::zdmPunchType);
      if (InCodes(b.wsPunch, 4, punch)) return FeedValue(Feed::kWS, s);
      if (InCodes(b.asPunch, 8, punch)) return FeedValue(Feed::kAS, s);
      if (b.f9Extra && punch == 65) return s ? 2 : 0;
      if (b.f9Extra && punch == 66) return s ? 0 : 1;
    }
    if (ItemGetCached(ctx, kStapleOn, ItemId::zdmFuncSelectStaple) == 0) return 3;
    switch (ItemGetCached(ctx, kStapleType, ItemId::zdmStapleType)) {
      case 33: return FeedValue(b.staple[0], s);
      case 34: return FeedValue(b.staple[1], s);
      case 65: return FeedValue(b.staple[2], s);
      case 66:
      case 67: return FeedValue(b.staple[3], s);
      case 49: return FeedValue(b.staple[4], s);
      case 50: return FeedValue(b.staple[5], s);
      case 68: return FeedValue(b.staple[6], s);
      default: return 0;
    }
  }
  return 0;
}

namespace {

// Families by the first id of their conditions. Ids the catalogue leaves
// unnamed are given as numbers; the named ones by their names.
struct FamilyIds {
  WORD first;
  const Family* family;
  bool fourKinds;
};
constexpr WORD kF5First = 771, kF10First = 775, kF6First = 803, kF12First = 872, kF13First = 876;
const FamilyIds kFamilyIds[] = {
    {ItemId::FinKCPortSet, &kF11, false}, {ItemId::FinKAPortSet, &kF8, false}, {kF5First, &kF5, true},
    {kF10First, &kF10, false},            {ItemId::FinKBPortSet, &kF9, false}, {kF6First, &kF6, false},
    {ItemId::FinKBExPortSet, &kF7, false}, {kF12First, &kF12, true},           {kF13First, &kF13, false},
};
static_assert(kF6First + 6 == ItemId::FinKCNAEUPunchSupportSize);

// The family run an id falls in (its first id, its kinds), null for none.
const FamilyIds* FamilyOf(WORD itemId) {
  for (const FamilyIds& f : kFamilyIds) {
    const int n = static_cast<int>(itemId) - f.first;
    if (n >= 0 && n < (f.fourKinds ? 4 : 7)) return &f;
  }
  return nullptr;
}

constexpr WORD kF3First = 787, kF3Last = 792;
// Unnamed ids answered as their named or listed twins.
constexpr WORD kSameSizeTray4Twin = 829;
constexpr WORD kSameSizeTray5 = 830, kSameSizeTray6 = 832, kSameSizeTray7 = 833;
constexpr WORD kAutoFitToStandard = 841;

// The feed class, found once per shared set of findings.
LONG SharedFeedClass(DriverContext* ctx, ComputedShared* shared) {
  if (shared->feedClass < 0) shared->feedClass = JudgeFinishPosClass(ctx);
  return shared->feedClass;
}

}  // namespace

LONG JudgeComputedItem(DriverContext* ctx, WORD itemId) {
  ComputedShared own;
  return JudgeComputedItemShared(ctx, itemId, &own);
}

LONG JudgeComputedItemShared(DriverContext* ctx, WORD itemId, ComputedShared* shared) {
  if (ctx == nullptr) return 0;
  // The ids named one by one, the custom media checks, the F3 ids and the
  // families' runs are four sets with no id in common, so they are asked in
  // the order that finds the ids the rules read most without the walk of
  // the families.
  switch (itemId) {
    case ItemId::PrintPaperOrient: return JudgeSheetLandscape(ctx);
    case ItemId::SameSizeAuto: return JudgeTrayHasOutputPaper(ctx, TrayCode::kAuto);
    case ItemId::SameSizeTray1: return JudgeTrayHasOutputPaper(ctx, TrayCode::kTray1);
    case ItemId::SameSizeTray2: return JudgeTrayHasOutputPaper(ctx, TrayCode::kTray2);
    case ItemId::SameSizeTray3: return JudgeTrayHasOutputPaper(ctx, TrayCode::kTray3);
    case ItemId::SameSizeTray4:
    case kSameSizeTray4Twin: return JudgeTrayHasOutputPaper(ctx, TrayCode::kTray4);
    case ItemId::SameSizeLCT: return JudgeTrayHasOutputPaper(ctx, TrayCode::kLct1);
    case ItemId::SameSizeMulti: return JudgeTrayHasOutputPaper(ctx, TrayCode::kBypass);
    case kSameSizeTray5: return JudgeTrayHasOutputPaper(ctx, TrayCode::kTray5);
    case kSameSizeTray6: return JudgeTrayHasOutputPaper(ctx, TrayCode::kTray6);
    case kSameSizeTray7: return JudgeTrayHasOutputPaper(ctx, TrayCode::kTray7);
    case ItemId::ForceFeedPort: return SharedFeedClass(ctx, shared) == 1 ? 1 : 0;
    case ItemId::ForceFeedLand: return SharedFeedClass(ctx, shared) == 2 ? 1 : 0;
    case ItemId::ResolutionOverCheck: return (JudgeLimitedResolutionStrict(ctx, 1) & 0xFFFF) == 0 ? 1 : 0;
    case ItemId::SamePaperCoverSrcTray: return JudgeSamePaperAsSource(ctx, ItemId::zdmCoverInputTray);
    case ItemId::SamePaperMarkSrcTray: return JudgeSamePaperAsSource(ctx, ItemId::zdmMPInputTray);
    case ItemId::SamePaperBackCoverSrcTray: return JudgeSamePaperAsSource(ctx, ItemId::zdmBackCoverInputTray);
    case ItemId::SamePaperChapterSrcTray: return JudgeSamePaperAsSource(ctx, ItemId::wdmChapterTray);
    case ItemId::SamePaperReverseCoverSrcTray:
      return JudgeSamePaperAsSource(ctx, ItemId::zdmReverseCoverInputTray);
    case kAutoFitToStandard: return ItemIsAutoFitToStandard(ctx);
    case ItemId::FoldPaperTypeOneselfandNotDouble: return JudgeFoldPaperType(ctx, 1);
    case ItemId::FoldPaperTypeOneselfandDouble: return JudgeFoldPaperType(ctx, 2);
    case ItemId::FoldPaperTypeNotOneselfandDouble: return JudgeFoldPaperType(ctx, 3);
    case ItemId::FoldRightLeft: return JudgeFoldAllowed(ctx, 1);
    case ItemId::FoldBottom: return JudgeFoldAllowed(ctx, 0);
    case ItemId::IllegalProtectDefMode:
      return ItemIsDefaultLocked(ctx) && ItemGetLockDefaultById(ctx, ItemId::zdmFuncSelectCopyProtect) != 0;
    case ItemId::TonerSaveDefMode:
      return ItemIsDefaultLocked(ctx) && ItemGetLockDefaultById(ctx, ItemId::zdmFuncSelectTonerSave) != 0;
    case ItemId::CustomMediaNotDuplex: return JudgeCustomMediaRestricted(ctx, 0);
    case ItemId::CustomMediaNotTray: return JudgeCustomMediaRestricted(ctx, 1);
    case ItemId::CustomMediaNotCover: return JudgeCustomMediaRestricted(ctx, 5);
    default: break;
  }
  if (itemId >= ItemId::CustomMedia1QuotCheck && itemId <= ItemId::CustomMedia16QuotCheck) {
    const int n = itemId - ItemId::CustomMedia1QuotCheck;
    return JudgeCustomMediaQuot(ctx, static_cast<WORD>(ItemId::wdmCustomMedia1Quot + n), 0);
  }
  if (itemId >= kF3First && itemId <= kF3Last) return F3Condition(ctx, itemId - kF3First) ? 1 : 0;
  if (const FamilyIds* f = FamilyOf(itemId)) {
    const int n = itemId - f->first;
    return FamilyCondition(ctx, *f->family, f->fourKinds ? kFourKinds[n] : kSevenKinds[n]) ? 1 : 0;
  }
  return 0;
}

bool JudgeComputedReadsOnly(WORD itemId) {
  // The finisher, feed-class, sheet-orientation and custom-media answers
  // read settings (and the job module's standard-paper answer) and write
  // nothing; the other cases are not claimed.
  switch (itemId) {
    case ItemId::PrintPaperOrient:
    case ItemId::ForceFeedPort:
    case ItemId::ForceFeedLand:
    case ItemId::CustomMediaNotDuplex:
    case ItemId::CustomMediaNotTray:
    case ItemId::CustomMediaNotCover: return true;
    default: break;
  }
  return (itemId >= ItemId::CustomMedia1QuotCheck && itemId <= ItemId::CustomMedia16QuotCheck) ||
         (itemId >= kF3First && itemId <= kF3Last) || FamilyOf(itemId) != nullptr;
}
