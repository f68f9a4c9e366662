// The set, verify and get handlers of the status ids: each id stands for
// one printing function, its argument record carries the requested values
// (a 32-bit struct version first), the set handler checks them against the
// rules and writes them into the settings, the verify handler confirms that
// the settings still hold them after the rules ran, and the get handler
// fills the same record from the settings. Rolling back a refused request
// is the set core's work, not the handlers'.
#include <algorithm>
#include <cstring>
#include <vector>

#include "api/api_helpers.h"
#include "api/sts_job.h"
#include "api/sts_status.h"
#include "datafile/image_format.h"
#include "devmode/geometry.h"
#include "modules/color_module.h"
#include "rules/dm_repair.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/dm_resolution.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/sys_memory.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "win/winspool.h"

namespace {

// Simple records: the version, then seven 32-bit fields.
constexpr int32_t kSimpleRecordBytes = 32;
// In the 32-byte simple record the version fills bytes 0 to 3 and the seven fields start at 4, 8,
// 12, 16, 20, 24 and 28. The main value is therefore the first field and the on/off switch the
// last.
constexpr size_t kOffValue = 4;
constexpr size_t kOffOnOff = 28;

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
void Set(DriverContext* ctx, WORD id, LONG v) { ItemSetById(ctx, id, v); }

// The bytes are copied out because a caller's record arrives as an untyped pointer with no promise
// of alignment. The offset is not checked here, so each handler must stay inside the record size
// its get reports.
LONG Field(const void* record, size_t offset) {
  LONG v = 0;
  memcpy(&v, static_cast<const BYTE*>(record) + offset, 4);
  return v;
}
// The result is signed, so a stored 0xFFFF widens to -1 when a handler keeps it in a LONG. The
// adjusted and balance handlers depend on that for negative values.
int16_t Field16(const void* record, size_t offset) {
  int16_t v = 0;
  memcpy(&v, static_cast<const BYTE*>(record) + offset, 2);
  return v;
}
// The pointer is not tested. The get handlers answer a null record with the record size before
// they reach a write, and new ones must keep that order.
void Put(void* record, size_t offset, LONG v) { memcpy(static_cast<BYTE*>(record) + offset, &v, 4); }
void Put16(void* record, size_t offset, int16_t v) { memcpy(static_cast<BYTE*>(record) + offset, &v, 2); }
uint32_t Version(const void* record) { return static_cast<uint32_t>(Field(record, 0)); }

// A value passes when it is listed and the rules do not disable it (a
// cautioned value passes).
bool Passes(DriverContext* ctx, WORD item, LONG value) { return DmCheckItem(item, value, ctx) == 1; }

// The capability is asked without a buffer, so the answer is a number alone. Both -1 and 0 count
// as closed, and any other number opens the gate.
bool CapsOn(DriverContext* ctx, uint32_t caps) {
  const int32_t r = ApiAskCaps(ctx, caps, nullptr);
  return r != -1 && r != 0;
}

const StatusCommandRecord* RecordOf(uint32_t id) { return ApiFindStatusRecord(id); }
// An id without a status record gives item 0, which no caller here tests, so each table row that
// uses this lookup depends on its id having a record with a main item.
WORD MainItem(uint32_t id) {
  const StatusCommandRecord* r = RecordOf(id);
  return r ? static_cast<WORD>(r->mainItem) : 0;
}

// The public part is copied out, changed and copied back, since the devmode is held as plain
// bytes. The bit is added to the flags already there, and without a devmode nothing happens.
void SetDmField(DriverContext* ctx, DWORD bit) {
  BYTE* dm = CtxGetDevmode(ctx);
  if (!dm) return;
  DEVMODEW pub{};
  memcpy(&pub, dm, sizeof pub);
  pub.dmFields |= bit;
  memcpy(dm, &pub, sizeof pub);
}

// The devmode flag a simple id also sets.
DWORD DmFieldOf(uint32_t id) {
  switch (id) {
    case 2: return DM_DEFAULTSOURCE;
    case 5: return DM_COLOR;
    case 6: return DM_ORIENTATION;
    case 9: return DM_COPIES;
    // Zero tells SetSimple that the id has no devmode flag, so SetDmField is not called for it.
    default: return 0;
  }
}

// The capability a simple id needs open, 0 for none.
uint32_t GateOf(uint32_t id) {
  switch (id) {
    case 52: return 80;
    case 53: return 81;
    case 57: return 87;
    case 265: return 276;
    case 266: return 277;
    case 268: return 280;
    // Zero means no gate. SetSimple and GetSimple test for it before asking, so an ungated id
    // never turns into a question about capability 0.
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Simple values and job actions.

LONG SetSimple(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  // Each refusal comes before the first write: the gate, the extra condition of id 266, then the
  // rules' check of the value. A refused record therefore leaves the settings as they were, and a
  // new condition belongs above the Set call.
  const WORD item = MainItem(id);
  if (const uint32_t gate = GateOf(id); gate && !CapsOn(ctx, gate)) return -1;
  if (id == 266 && Get(ctx, ItemId::zdmColorMatching) == 0) return -1;
  const LONG value = Field(record, kOffValue);
  if (!Passes(ctx, item, value)) return -1;
  Set(ctx, item, value);
  if (const DWORD bit = DmFieldOf(id)) SetDmField(ctx, bit);
  // Id 57 also registers its item for a deferred store, and this happens only once the value has
  // been accepted and written.
  if (id == 57) StsDeferStore(ctx, item, kStsStoreItem);
  return 1;
}

// An action is a simple value plus one deferred store of the action kind, registered with item 0.
// A refused value returns first, so no store is left pending for a setting that was not made.
LONG SetAction(DriverContext* ctx, uint32_t id, void* record, uint32_t mode) {
  if (SetSimple(ctx, id, record, mode) != 1) return -1;
  StsDeferStore(ctx, 0, kStsStoreAction);
  return 1;
}

// The merge action needs the job-binding companion program installed.
constexpr int kCompanionJobBinding = 2;

// The companion test comes first, so without the program the record's value is not even looked at.
LONG SetActionMerge(DriverContext* ctx, uint32_t id, void* record, uint32_t mode) {
  if (!RegIsCompanionInstalled(kCompanionJobBinding)) return -1;
  return SetAction(ctx, id, record, mode);
}

// The main item is compared with the field at offset 4 exactly. A set handler can be paired with
// this check only if it writes that field unchanged to the main item. One that converts or shifts
// the value needs a check of its own.
LONG VerifyValue(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  return Get(ctx, MainItem(id)) == Field(record, kOffValue) ? 1 : -1;
}

// Serves ids whose set is not compared with the settings afterwards. Watermark selection is one: a
// stored stamp is kept as its number less one, so VerifyValue would reject stamp 3, which is
// stored as 2.
LONG VerifyNone(DriverContext*, uint32_t, void*, uint32_t) { return 1; }

// The item a single-value get reads (id 66 reports the insert's media).
WORD GetItemOf(uint32_t id) { return id == 66 ? ItemId::zdmMPInputMediaType : MainItem(id); }

// A null record asks for the size, and a closed gate refuses even that question. The size is also
// the success result after filling, and only the value field is written, so the rest of the
// caller's record stays as it was.
LONG GetSimple(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  if (const uint32_t gate = GateOf(id); gate && !CapsOn(ctx, gate)) return -1;
  if (!record) return kSimpleRecordBytes;
  Put(record, kOffValue, Get(ctx, GetItemOf(id)));
  return kSimpleRecordBytes;
}

// ---------------------------------------------------------------------------
// On/off functions.

WORD OnOffItem(uint32_t id) { return ApiFindOnOffItem(id, nullptr); }

// A record that asks for off passes whatever the item holds. For on, the item only has to be
// nonzero, so a switch value of 2 is satisfied by a stored 1.
LONG VerifyOnOff(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  const WORD item = OnOffItem(id);
  if (!item) return -1;
  return Field(record, kOffOnOff) == 0 || Get(ctx, item) != 0 ? 1 : -1;
}

// Whether switching the function on with value in item would hold once the
// rules ran: tried on a copy of the devmode that is put back afterwards.
bool TrialEnable(DriverContext* ctx, uint32_t id, WORD item, LONG value) {
  const WORD onOff = OnOffItem(id);
  if (!onOff) return false;
  // With the function already on nothing is tried, and the answer is true without a look at the
  // value. Callers must therefore run their own Passes check on the value, as each of them does
  // before this call.
  if (Get(ctx, onOff) != 0) return true;
  BYTE* dm = CtxGetDevmode(ctx);
  // The whole devmode is saved, since the item transactions and the merge below may change
  // settings far from the two written here. With no devmode or no memory the trial fails with the
  // general error before anything has been touched.
  BYTE* copy = dm ? static_cast<BYTE*>(SysAllocZeroed(DmTotalSize())) : nullptr;
  if (!copy) {
    ApiSetLastError(ctx, kStsErrGeneral);
    return false;
  }
  memcpy(copy, dm, DmTotalSize());
  Set(ctx, onOff, 1);
  Set(ctx, item, value);
  // For duplex the devmode's own duplex setting is derived once before the transactions, so that
  // they run against the requested state, and once after them, because they may have switched
  // items again.
  if (id == 15) GeoDeriveDmDuplex(dm, ctx);
  StsApplyItemTransacts(ctx, onOff);
  if (id == 15) GeoDeriveDmDuplex(dm, ctx);
  ApiMergeDevmode(ctx, nullptr);
  // The outcome has to be read while the trial values are still in place. After the copy goes
  // back, both tests would describe the old settings.
  const bool holds = Get(ctx, onOff) != 0 && Passes(ctx, item, value);
  memcpy(dm, copy, DmTotalSize());
  SysFree(copy);
  return holds;
}

// Staple, punch and fold: a type, tried before the function goes on.
WORD DetailOf(uint32_t id) {
  switch (id) {
    case 20: return ItemId::zdmStapleType;
    case 21: return ItemId::zdmPunchType;
    case 51: return ItemId::zdmFoldType;
    default: return 0;
  }
}

// Switching off needs no valid type, so the value field is ignored then. Switching on checks the
// type, tries it with TrialEnable and writes both items only afterwards. The trial leaves nothing
// behind, so the type has to be written again for real.
LONG SetTrialSwitch(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  const WORD onOff = OnOffItem(id);
  const LONG on = Field(record, kOffOnOff);
  if (on == 0) {
    Set(ctx, onOff, 0);
    return 1;
  }
  const WORD detail = DetailOf(id);
  const LONG value = Field(record, kOffValue);
  if (!Passes(ctx, detail, value) || !TrialEnable(ctx, id, detail, value)) return -1;
  Set(ctx, detail, value);
  Set(ctx, onOff, on);
  return 1;
}

// The stored type is reported even while the function is off, so a caller must read the switch
// field before relying on the value.
LONG GetOnOffRecord(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  Put(record, kOffValue, Get(ctx, DetailOf(id)));
  Put(record, kOffOnOff, Get(ctx, OnOffItem(id)));
  return kSimpleRecordBytes;
}

// N-up: the type also fixes the page-order kind.
LONG NupKindOf(LONG type) {
  // Each family of types maps to one kind: type 2 gives 1, type 34 gives 2, type 66 gives 3, type
  // 98 gives 4 and type 32770 gives 9. Types 129, 130 and 161 to 163 get a kind only from API
  // version 15.
  if (type >= 1 && type <= 3) return 1;
  if (type == 33 || type == 34 || type == 37 || type == 38) return 2;
  if (type == 65 || type == 66 || type == 69 || type == 70) return 3;
  if (type == 97 || type == 98 || type == 101 || type == 102) return 4;
  if ((type == 129 || type == 130) && ApiGetVersion() >= 15) return 11;
  if (type >= 161 && type <= 163 && ApiGetVersion() >= 15) return 10;
  if (type >= 32769 && type <= 32772) return 9;
  // No kind is known for the type. SetNup then leaves zdmNUPPOSTKind alone rather than refusing
  // the type.
  return -1;
}

LONG SetNup(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  const LONG type = Field(record, kOffValue);
  // This stands before the switch is read, so while N-up is locked a record with type 0 is refused
  // whether it asks for on or off.
  if (ItemIsNupLocked(ctx) && type == 0) return -1;
  const LONG on = Field(record, kOffOnOff);
  if (on == 0) {
    Set(ctx, ItemId::zdmFuncSelectNup, 0);
    return 1;
  }
  if (!Passes(ctx, ItemId::zdmNUPType, type)) return -1;
  // Types that need a newer API version have no page-order kind below it.
  if ((type == 129 || type == 130 || (type >= 161 && type <= 163)) && ApiGetVersion() < 15) return -1;
  // The kind is written before the trial so that the rules judge the type together with its own
  // kind. TrialEnable makes its copy after that write, so its restore brings back the new kind and
  // not this one. The refusal below therefore has to put the old kind back itself.
  const LONG oldKind = Get(ctx, ItemId::zdmNUPPOSTKind);
  const LONG kind = NupKindOf(type);
  if (kind >= 0) {
    if (!Passes(ctx, ItemId::zdmNUPPOSTKind, kind)) return -1;
    Set(ctx, ItemId::zdmNUPPOSTKind, kind);
  }
  // The line field exists from record version 2 and is used only for types up to 32768. VerifyNup
  // draws the same border with its test against 0x8000, and the two must be changed together.
  const bool line = Version(record) >= 2 && type < 32769;
  if (!TrialEnable(ctx, id, ItemId::zdmNUPType, type) ||
      (line && !Passes(ctx, ItemId::zdmNUPLine, Field(record, 8)))) {
    Set(ctx, ItemId::zdmNUPPOSTKind, oldKind);
    return -1;
  }
  Set(ctx, ItemId::zdmNUPType, type);
  if (line) Set(ctx, ItemId::zdmNUPLine, Field(record, 8));
  Set(ctx, ItemId::zdmFuncSelectNup, on);
  return 1;
}

// After the switch itself only the line is compared, under the same version and type limits that
// SetNup applies when it writes the line.
LONG VerifyNup(DriverContext* ctx, uint32_t id, void* record, uint32_t mode) {
  if (VerifyOnOff(ctx, id, record, mode) != 1) return -1;
  if (Field(record, kOffOnOff) == 0) return 1;
  if (Version(record) >= 2 && Field(record, kOffValue) <= 0x8000 && Get(ctx, ItemId::zdmNUPLine) != Field(record, 8))
    return -1;
  return 1;
}

LONG GetNup(DriverContext* ctx, uint32_t, void* record, uint32_t version) {
  // The version here is the one the caller asks for, not a field of the record, as the record may
  // be null. It is tested before the size is given out, so an API below 10 refuses even the size
  // of a version 2 record.
  if (version >= 2 && ApiGetVersion() < 10) {
    ApiSetLastError(ctx, kStsErrVersion);
    return -1;
  }
  if (!record) return kSimpleRecordBytes;
  Put(record, kOffValue, Get(ctx, ItemId::zdmNUPType));
  if (version >= 2) Put(record, 8, Get(ctx, ItemId::zdmNUPLine));
  Put(record, kOffOnOff, Get(ctx, ItemId::zdmFuncSelectNup));
  return kSimpleRecordBytes;
}

// Duplex: types 1-3 carry binding margins in tenths of a millimetre.
LONG SetDuplex(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  const LONG type = Field(record, kOffValue);
  BYTE* dm = CtxGetDevmode(ctx);
  if (ItemIsDuplexLocked(ctx) && type == 0) return -1;
  const LONG on = Field(record, kOffOnOff);
  if (on == 0) {
    Set(ctx, ItemId::zdmFuncSelectDuplex, 0);
    // Whenever the duplex switch or type is written, the devmode's duplex setting has to be
    // derived again, or the two would disagree. The path that switches on does the same after its
    // writes.
    GeoDeriveDmDuplex(dm, ctx);
    return 1;
  }
  if (!Passes(ctx, ItemId::zdmDuplexType, type) || !TrialEnable(ctx, id, ItemId::zdmDuplexType, type)) return -1;
  // The margins are converted for every type but are checked and written only for types 1 to 3.
  // For another type, whatever stands in those two fields has no effect.
  const bool margins = type >= 1 && type <= 3;
  const LONG odd = static_cast<LONG>(GeoUnitsToDots(1, static_cast<DWORD>(Field(record, 8)), 1200));
  const LONG even = static_cast<LONG>(GeoUnitsToDots(1, static_cast<DWORD>(Field(record, 12)), 1200));
  if (margins && (!Passes(ctx, ItemId::zdmMarginOdd, odd) || !Passes(ctx, ItemId::zdmMarginEven, even))) return -1;
  Set(ctx, ItemId::zdmDuplexType, type);
  Set(ctx, ItemId::zdmFuncSelectDuplex, on);
  GeoDeriveDmDuplex(dm, ctx);
  // Binding margins live in the margin function, so a type that carries them switches that
  // function on as well, even when both are zero. GetDuplex reports the margins only while that
  // function is on.
  if (margins) {
    Set(ctx, ItemId::zdmFuncSelectMargin, 1);
    Set(ctx, ItemId::zdmMarginOdd, odd);
    Set(ctx, ItemId::zdmMarginEven, even);
  }
  return 1;
}

// The conversion takes an unsigned number, so the sign is taken off first and put back afterwards.
// A shift of -600 dots is converted as 600 and its result negated, which makes both directions
// round alike.
LONG ToUnits(DriverContext* ctx, WORD item) {
  const LONG dots = Get(ctx, item);
  const DWORD u = GeoDotsToUnits(1, static_cast<DWORD>(dots < 0 ? -dots : dots), 1200);
  return dots < 0 ? -static_cast<LONG>(u) : static_cast<LONG>(u);
}

LONG GetDuplex(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  // With the margin function off the margins are reported as zero, although their items may still
  // hold earlier values.
  const bool margin = Get(ctx, ItemId::zdmFuncSelectMargin) != 0;
  Put(record, kOffValue, Get(ctx, ItemId::zdmDuplexType));
  Put(record, 8, margin ? ToUnits(ctx, ItemId::zdmMarginOdd) : 0);
  Put(record, 12, margin ? ToUnits(ctx, ItemId::zdmMarginEven) : 0);
  Put(record, kOffOnOff, Get(ctx, ItemId::zdmFuncSelectDuplex));
  return kSimpleRecordBytes;
}

// Margin shift: direction and two shifts in tenths of a millimetre.
LONG SetMargin(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  // The direction and both shifts are checked before the first write, so a refusal changes
  // nothing. The record's switch field is not read: an accepted record turns the margin function
  // on, and this handler has no way to turn it off.
  const LONG dir = Field(record, kOffValue);
  const LONG x = static_cast<LONG>(GeoUnitsToDots(1, static_cast<DWORD>(Field(record, 8)), 1200));
  const LONG y = static_cast<LONG>(GeoUnitsToDots(1, static_cast<DWORD>(Field(record, 12)), 1200));
  if (!Passes(ctx, ItemId::zdmShiftDir, dir) || !Passes(ctx, ItemId::zdmShiftMarginX, x) ||
      !Passes(ctx, ItemId::zdmShiftMarginY, y))
    return -1;
  Set(ctx, ItemId::zdmShiftDir, dir);
  Set(ctx, ItemId::zdmShiftMarginX, x);
  Set(ctx, ItemId::zdmShiftMarginY, y);
  Set(ctx, ItemId::zdmFuncSelectMargin, 1);
  return 1;
}

// Only the function's switch is confirmed. The direction and the shifts are not compared with the
// record.
LONG VerifyMargin(DriverContext* ctx, uint32_t, void*, uint32_t) {
  return Get(ctx, ItemId::zdmFuncSelectMargin) != 0 ? 1 : -1;
}

LONG GetMargin(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  const bool margin = Get(ctx, ItemId::zdmFuncSelectMargin) != 0;
  // The direction is reported as stored even when the margin function is off, while the two shifts
  // then read as zero.
  Put(record, kOffValue, Get(ctx, ItemId::zdmShiftDir));
  Put(record, 8, margin ? ToUnits(ctx, ItemId::zdmShiftMarginX) : 0);
  Put(record, 12, margin ? ToUnits(ctx, ItemId::zdmShiftMarginY) : 0);
  return kSimpleRecordBytes;
}

// Sort: type, from version 2 the separation sheet and its cycle.
LONG SetSort(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG on = Field(record, kOffOnOff);
  if (on == 0) {
    Set(ctx, ItemId::zdmFuncSelectSort, 0);
    return 1;
  }
  const LONG type = Field(record, kOffValue);
  if (!Passes(ctx, ItemId::zdmSortType, type)) return -1;
  // The separation fields take part only when the record is version 2 or later and capability 76
  // is open. Otherwise they are ignored, not refused, and only the type and the switch are set.
  const bool sheet = Version(record) >= 2 && CapsOn(ctx, 76);
  const LONG separation = Field(record, 8), cycle = Field(record, 12);
  if (sheet && (!Passes(ctx, ItemId::zdmExtOutput2SeparationSheet, separation) ||
                (separation == 1 && !Passes(ctx, ItemId::zdmSeparationSheetCycle, cycle))))
    return -1;
  Set(ctx, ItemId::zdmSortType, type);
  if (sheet) {
    Set(ctx, ItemId::zdmExtOutput2SeparationSheet, separation);
    // The cycle has a meaning only for separation 1. For another separation value it was not
    // checked above, so it must not be written here either.
    if (separation == 1) Set(ctx, ItemId::zdmSeparationSheetCycle, cycle);
  }
  Set(ctx, ItemId::zdmFuncSelectSort, on);
  return 1;
}

// The separation sheet is compared under the same conditions in which SetSort writes it. Without
// the version and capability tests here, a record whose sheet fields were ignored would fail.
LONG VerifySort(DriverContext* ctx, uint32_t id, void* record, uint32_t mode) {
  if (VerifyOnOff(ctx, id, record, mode) != 1) return -1;
  if (Field(record, kOffOnOff) != 0 && Version(record) >= 2 && CapsOn(ctx, 76) &&
      Get(ctx, ItemId::zdmExtOutput2SeparationSheet) != Field(record, 8))
    return -1;
  return 1;
}

LONG GetSort(DriverContext* ctx, uint32_t, void* record, uint32_t version) {
  if (version >= 2 && ApiGetVersion() < 10) {
    ApiSetLastError(ctx, kStsErrVersion);
    return -1;
  }
  if (!record) return kSimpleRecordBytes;
  Put(record, kOffValue, Get(ctx, ItemId::zdmSortType));
  if (version >= 2) {
    // A model without the separation sheet still fills a version 2 record, with zeros in both
    // sheet fields.
    const bool sheet = CapsOn(ctx, 76);
    Put(record, 8, sheet ? Get(ctx, ItemId::zdmExtOutput2SeparationSheet) : 0);
    Put(record, 12, sheet ? Get(ctx, ItemId::zdmSeparationSheetCycle) : 0);
  }
  Put(record, kOffOnOff, Get(ctx, ItemId::zdmFuncSelectSort));
  return kSimpleRecordBytes;
}

// Scaling: type, horizontal and vertical scale, from version 2 centring.
LONG SetScale(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG on = Field(record, kOffOnOff);
  if (on == 0) {
    Set(ctx, ItemId::zdmFuncSelectScale, 0);
    return 1;
  }
  const LONG type = Field(record, kOffValue);
  // Type 1 uses the horizontal scale alone and type 3 uses both scales. Other types take none from
  // the record, so their scale fields are neither checked nor written, and neither is centring.
  const bool scales = type == 1 || type == 3;
  const bool centring = scales && Version(record) >= 2;
  if (!Passes(ctx, ItemId::zdmScaleType, type) || (scales && !Passes(ctx, ItemId::zdmScaleH, Field(record, 8))) ||
      (type == 3 && !Passes(ctx, ItemId::zdmScaleV, Field(record, 12))) ||
      (centring && !Passes(ctx, ItemId::zdmScaleCentering, Field(record, 16))))
    return -1;
  Set(ctx, ItemId::zdmScaleType, type);
  if (scales) Set(ctx, ItemId::zdmScaleH, Field(record, 8));
  if (type == 3) Set(ctx, ItemId::zdmScaleV, Field(record, 12));
  if (centring) Set(ctx, ItemId::zdmScaleCentering, Field(record, 16));
  Set(ctx, ItemId::zdmFuncSelectScale, on);
  // For type 2 the paper settings are synchronised only after the type and the switch have been
  // written, so that the synchronisation sees the new state.
  if (type == 2) ApiSyncPaperSettings(ctx, 1);
  return 1;
}

LONG VerifyScale(DriverContext* ctx, uint32_t id, void* record, uint32_t mode) {
  if (VerifyOnOff(ctx, id, record, mode) != 1) return -1;
  if (Field(record, kOffOnOff) == 0) return 1;
  const LONG type = Field(record, kOffValue);
  if (Get(ctx, ItemId::zdmScaleType) != type) return -1;
  // The same type tests as in SetScale decide what is compared. For type 2 the scales did not come
  // from the record, so the type alone has to match.
  if (type == 1 || type == 3) {
    if (Get(ctx, ItemId::zdmScaleH) != Field(record, 8)) return -1;
    if (type == 3 && Get(ctx, ItemId::zdmScaleV) != Field(record, 12)) return -1;
    if (Version(record) >= 2 && Get(ctx, ItemId::zdmScaleCentering) != Field(record, 16)) return -1;
  }
  return 1;
}

LONG GetScale(DriverContext* ctx, uint32_t, void* record, uint32_t version) {
  if (!record) return kSimpleRecordBytes;
  const LONG type = Get(ctx, ItemId::zdmScaleType);
  Put(record, kOffValue, type);
  // For type 2 the synchronisation runs before the two scales are read, so the record gets the
  // values as they stand after it. This get is therefore not a pure read of the settings.
  if (type == 2) ApiSyncPaperSettings(ctx, 1);
  Put(record, 8, Get(ctx, ItemId::zdmScaleH));
  Put(record, 12, Get(ctx, ItemId::zdmScaleV));
  if (version >= 2) Put(record, 16, Get(ctx, ItemId::zdmScaleCentering));
  Put(record, kOffOnOff, Get(ctx, ItemId::zdmFuncSelectScale));
  return kSimpleRecordBytes;
}

// ---------------------------------------------------------------------------
// Colour.

constexpr WORD kPlanes[] = {ItemId::zdmPlaneUseCMYKCyan, ItemId::zdmPlaneUseCMYKMagenta, ItemId::zdmPlaneUseCMYKYellow,
                            ItemId::zdmPlaneUseCMYKBlack};

// The planes are at offsets 4, 8, 12 and 16, in the order of kPlanes. All four are checked before
// any is written, and a record with all four at zero is refused, so at least one plane stays in
// use.
LONG SetPlanes(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  bool any = false;
  for (size_t i = 0; i < 4; ++i) {
    const LONG v = Field(record, 4 + 4 * i);
    any = any || v != 0;
    if (!Passes(ctx, kPlanes[i], v)) return -1;
  }
  if (!any) return -1;
  for (size_t i = 0; i < 4; ++i) Set(ctx, kPlanes[i], Field(record, 4 + 4 * i));
  return 1;
}

// Each plane has to match the record exactly, in the kPlanes order that SetPlanes used for
// writing.
LONG VerifyPlanes(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  for (size_t i = 0; i < 4; ++i)
    if (Get(ctx, kPlanes[i]) != Field(record, 4 + 4 * i)) return -1;
  return 1;
}

LONG GetPlanes(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  for (size_t i = 0; i < 4; ++i) Put(record, 4 + 4 * i, Get(ctx, kPlanes[i]));
  return kSimpleRecordBytes;
}

// Adjusted values: a signed 16-bit value at offset 8 for the item that
// holds the value now (the base item or its per-object variant).
LONG SetAdjusted(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  const WORD base = MainItem(id);
  // Id 267 needs colour matching on and id 269, just below, needs it off. Each is also refused
  // when its own capability is closed.
  if (id == 267 && (!CapsOn(ctx, 278) || Get(ctx, ItemId::zdmColorMatching) == 0)) return -1;
  const LONG value = Field16(record, 8);
  // The bound moves with the number of registered profiles. With two of them the values
  // kColorProfileValueBase and the one after it can pass, while the base plus 2 is refused. With
  // none, the base itself is refused.
  if (id == 269) {
    if (!CapsOn(ctx, 281) || Get(ctx, ItemId::zdmColorMatching) != 0) return -1;
    // The data file lists a slot for every profile the list can hold; only
    // the registered ones may be chosen.
    if (value >= kColorProfileValueBase + ApiGetProfileCount(ctx)) return -1;
  }
  if (id == 39 && value == 255) {
    // The automatic colour mode only where the model lists it, and per
    // object only for images.
    std::vector<LONG> listed(64);
    // The first call gives the count and the second fills the list, so the vector has to be
    // resized to that count in between. A count of zero or -1 skips the second call and leaves the
    // value unlisted, which refuses it.
    const int32_t n = ApiAskCaps(ctx, 61, nullptr);
    bool found = false;
    if (n > 0) {
      listed.resize(static_cast<size_t>(n));
      ApiAskCaps(ctx, 61, listed.data());
      for (LONG v : listed) found = found || v == 255;
    }
    if (!found) return -1;
    // With zdmAdjustMode at 1 the automatic mode is accepted only while zdmAdjustObject is 2. In
    // another adjust mode the object does not matter.
    if (Get(ctx, ItemId::zdmAdjustMode) == 1 && Get(ctx, ItemId::zdmAdjustObject) != 2) return -1;
  }
  if (!Passes(ctx, base, value)) return -1;
  // The rules were asked about the base item, but the write goes to the item that the current
  // adjust mode and object select. VerifyAdjusted maps the item in the same way and so finds the
  // value again.
  Set(ctx, ApiMapAdjustItem(ctx, base), value);
  return 1;
}

LONG VerifyAdjusted(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  const WORD item = ApiMapAdjustItem(ctx, MainItem(id));
  // The stored value is cut to 16 bits before the comparison, so that a negative value matches the
  // record's signed field whatever the upper half of the item holds.
  return static_cast<int16_t>(Get(ctx, item)) == Field16(record, 8) ? 1 : -1;
}

// These are the capabilities that SetAdjusted demands for ids 267 and 269. Other adjusted ids have
// no gate, and zero makes GetAdjusted skip the question.
uint32_t AdjustedGate(uint32_t id) { return id == 267 ? 278 : id == 269 ? 281 : 0; }

LONG GetAdjusted(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  if (const uint32_t gate = AdjustedGate(id); gate && !CapsOn(ctx, gate)) return -1;
  if (!record) return kSimpleRecordBytes;
  const WORD base = MainItem(id);
  // The base value goes to offset 8 and the three per-object variants to 10, 12 and 14, each in
  // two bytes. A caller thus gets all four values, whichever of them is in force at the moment.
  Put16(record, 8, static_cast<int16_t>(Get(ctx, base)));
  for (int v = 0; v < 3; ++v)
    Put16(record, 10 + 2 * static_cast<size_t>(v), static_cast<int16_t>(Get(ctx, ApiMapAdjustItemFor(base, v))));
  return kSimpleRecordBytes;
}

constexpr WORD kBalance[] = {ItemId::zdmColorBalanceR, ItemId::zdmColorBalanceG, ItemId::zdmColorBalanceB};

// All three channels are checked against their base items first, so one bad channel leaves the
// other two unwritten. The writes go through the same item mapping as single adjusted values.
LONG SetBalance(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  for (size_t i = 0; i < 3; ++i)
    if (!Passes(ctx, kBalance[i], Field16(record, 8 + 2 * i))) return -1;
  for (size_t i = 0; i < 3; ++i) Set(ctx, ApiMapAdjustItem(ctx, kBalance[i]), Field16(record, 8 + 2 * i));
  return 1;
}

LONG VerifyBalance(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  for (size_t i = 0; i < 3; ++i)
    if (static_cast<int16_t>(Get(ctx, ApiMapAdjustItem(ctx, kBalance[i]))) != Field16(record, 8 + 2 * i)) return -1;
  return 1;
}

LONG GetBalance(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  // The base values take offsets 8, 10 and 12. Variant v, channel i, goes to 14 + 6v + 2i: variant
  // 0 starts at 14, variant 1 at 20 and variant 2 at 26. The last value, at 30, ends exactly at
  // the record's 32 bytes, so there is no room for a further variant.
  for (size_t i = 0; i < 3; ++i) Put16(record, 8 + 2 * i, static_cast<int16_t>(Get(ctx, kBalance[i])));
  for (int v = 0; v < 3; ++v)
    for (size_t i = 0; i < 3; ++i)
      Put16(record, 14 + 6 * static_cast<size_t>(v) + 2 * i,
            static_cast<int16_t>(Get(ctx, ApiMapAdjustItemFor(kBalance[i], v))));
  return kSimpleRecordBytes;
}

// ---------------------------------------------------------------------------
// Paper.

// The model's custom-size range, in tenths of a millimetre: below interface
// version 16 the short extents of capabilities 13 and 14, from 16 the long
// ones of 124 and 125.
struct CustomRange {
  int64_t minWidth, minLength, maxWidth, maxLength;
};

// Each capability fills a pair, width before length. The element type must match the capability:
// 16-bit for 13 and 14, 32-bit for 124 and 125. The pairs start at zero, so a maximum that was not
// filled in admits no size at all.
CustomRange CustomSizeRange(DriverContext* ctx) {
  if (ApiGetVersion() < 16) {
    int16_t largest[2] = {}, smallest[2] = {};
    ApiAskCaps(ctx, 13, largest);
    ApiAskCaps(ctx, 14, smallest);
    return {smallest[0], smallest[1], largest[0], largest[1]};
  }
  int32_t largest[2] = {}, smallest[2] = {};
  ApiAskCaps(ctx, 124, largest);
  ApiAskCaps(ctx, 125, smallest);
  return {smallest[0], smallest[1], largest[0], largest[1]};
}

// A caller's length in tenths of a millimetre: under inches its hundredths
// are converted, rounded up for the test against a minimum and down for the
// one against a maximum, so that a size on an inch limit of the range is
// never pushed outside it by the conversion.
int64_t CallerToMm10(DriverContext* ctx, LONG value, bool roundUp) {
  // A hundredth of an inch is 2.54 tenths of a millimetre, hence 254 / 100. A width of 827 gives
  // 210058 / 100, which is 2101 rounded up and 2100 rounded down, so it passes both a minimum of
  // 2101 and a maximum of 2100. The 64-bit product cannot overflow for any LONG.
  if (ItemIsUnitMm(ctx)) return value;
  const int64_t scaled = int64_t{value} * 254;
  return roundUp ? (scaled + 99) / 100 : scaled / 100;
}

// A custom size in the caller's display unit within the model's custom-size
// range. Below version 16 the sizes count as the 16-bit values the short
// capabilities hold; a zero size never fits.
bool CustomSizeFits(DriverContext* ctx, LONG width, LONG length) {
  // A size too large for 16 bits does not pass by accident: 40000 becomes -25536 and fails the
  // positive test below.
  if (ApiGetVersion() < 16) {
    width = static_cast<int16_t>(width);
    length = static_cast<int16_t>(length);
  }
  if (width <= 0 || length <= 0) return false;
  const CustomRange r = CustomSizeRange(ctx);
  return CallerToMm10(ctx, width, true) >= r.minWidth && CallerToMm10(ctx, width, false) <= r.maxWidth &&
         CallerToMm10(ctx, length, true) >= r.minLength && CallerToMm10(ctx, length, false) <= r.maxLength;
}

// With the settings lock built and some setting locked, a paper is refused
// when choosing it would raise the rules' alert on a locked setting.
constexpr WORD kLockedPaperAlert = 10205;

// Only when the feature is on and at least one lock bit is set is the alert tried for this paper
// code. In other cases the paper is not refused on this ground.
bool LockRefusesPaper(DriverContext* ctx, LONG code) {
  if (!SysIsFeatureOn(ctx, 2) || !ItemAnyLockBitSet(ctx)) return false;
  return ApiTestAlertMessage(ctx, ItemId::dmPaperSize, kLockedPaperAlert, code, true) == 1;
}

LONG SetPaper(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const uint32_t version = Version(record);
  if (version >= 2 && ApiGetVersion() < 12) return -1;
  const LONG code = Field(record, kOffValue);
  // The checks that need only the paper code come before the devmode is touched. The custom size
  // has its own checks below, also ahead of the first write.
  if (!Passes(ctx, ItemId::dmPaperSize, code)) return -1;
  if (LockRefusesPaper(ctx, code)) return -1;
  BYTE* dm = CtxGetDevmode(ctx);
  DEVMODEW pub{};
  memcpy(&pub, dm, sizeof pub);
  if (code == DMPAPER_USER) {
    LONG width = Field(record, 8), length = Field(record, 12);
    // The size is tested as the caller gave it, before the swap below. The width is thus held
    // against the width limits even when it is the longer side.
    if (!CustomSizeFits(ctx, width, length)) return -1;
    if (version >= 2 && !Passes(ctx, ItemId::zdmPaperFreeSizeOrient, Field(record, 16))) return -1;
    // The old code must be read before the new one is set. The devmode copy kept further down is
    // made after that write, so it could not supply the old code.
    const LONG oldCode = Get(ctx, ItemId::dmPaperSize);
    Set(ctx, ItemId::dmPaperSize, code);
    // The shorter side becomes the width, so 2970 by 2100 is kept as 2100 by 2970. The swapped
    // sizes are also written back to the caller's record, because VerifyPaper later compares that
    // same record with the settings and would otherwise find the sides exchanged.
    if (width > length) {
      std::swap(width, length);
      Put(record, 8, width);
      Put(record, 12, length);
    }
    // The devmode keeps tenths of a millimetre whatever the display unit:
    // a size given in inches is converted, or the sizes re-derived from the
    // devmode would not be the ones set.
    const LONG dmWidth = ApiDisplayToDevmodeLength(ctx, width), dmLength = ApiDisplayToDevmodeLength(ctx, length);
    // The devmode holds its paper sides as 16-bit signed numbers, which end at 32767. A longer
    // side is marked with zdmFuncSelectFreeShortOver, and the size is then kept only in the
    // free-size items.
    const bool over = dmWidth > 32760 || dmLength > 32760;
    // What the paper-fitting condition's refusal puts back.
    DEVMODEW oldPub{};
    memcpy(&oldPub, dm, sizeof oldPub);
    const LONG oldOver = Get(ctx, ItemId::zdmFuncSelectFreeShortOver);
    const LONG oldWidthDots = Get(ctx, ItemId::zdmPaperFreeSizeWidth);
    const LONG oldLengthDots = Get(ctx, ItemId::zdmPaperFreeSizeLength);
    Set(ctx, ItemId::zdmFuncSelectFreeShortOver, over ? 1 : 0);
    // The public part is read again, since the item writes above may have changed the devmode
    // after the first copy. Writing the stale copy back would undo them.
    memcpy(&pub, dm, sizeof pub);
    if (over) {
      // For an oversized paper the devmode sides are zeroed and their flags taken away, so that
      // the devmode offers no size it cannot hold. GetPaper turns to the free-size items in this
      // case.
      pub.dmPaperWidth = 0;
      pub.dmPaperLength = 0;
      pub.dmFields = (pub.dmFields & ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH)) | DM_PAPERSIZE;
    } else {
      pub.dmPaperWidth = static_cast<short>(dmWidth);
      pub.dmPaperLength = static_cast<short>(dmLength);
      // An explicit width and length replace the paper-size flag. The two ways of naming a paper
      // are kept exclusive in dmFields, here and for standard papers below.
      pub.dmFields = (pub.dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
    }
    memcpy(dm, &pub, sizeof pub);
    Set(ctx, ItemId::zdmPaperFreeSizeWidth, ItemDisplayToDots(ctx, ItemId::zdmPaperFreeSizeWidth, width));
    Set(ctx, ItemId::zdmPaperFreeSizeLength, ItemDisplayToDots(ctx, ItemId::zdmPaperFreeSizeLength, length));
    // The condition can be asked only now, with the code, the devmode sides and the free-size
    // items all holding the new paper. That is why a refusal here has to undo writes, while the
    // earlier checks did not.
    if (ApiIsPaperFitting(ctx)) {
      // The paper-fitting condition refuses the size: the paper items go
      // back to what they were (the set core's rollback then restores the
      // geometry items with the rest).
      memcpy(&pub, dm, sizeof pub);
      pub.dmPaperWidth = oldPub.dmPaperWidth;
      pub.dmPaperLength = oldPub.dmPaperLength;
      pub.dmFields = oldPub.dmFields;
      memcpy(dm, &pub, sizeof pub);
      Set(ctx, ItemId::dmPaperSize, oldCode);
      Set(ctx, ItemId::zdmFuncSelectFreeShortOver, oldOver);
      Set(ctx, ItemId::zdmPaperFreeSizeWidth, oldWidthDots);
      Set(ctx, ItemId::zdmPaperFreeSizeLength, oldLengthDots);
      ApiSetLastError(ctx, kStsErrCondition);
      return -1;
    }
    if (version >= 2) Set(ctx, ItemId::zdmPaperFreeSizeOrient, Field(record, 16));
  } else {
    // For a paper with a code of its own, any earlier custom size must stop counting. The width
    // and length flags are therefore removed and the paper-size flag is set. The devmode is read
    // after the code was written, so the copy back keeps it.
    Set(ctx, ItemId::dmPaperSize, code);
    memcpy(&pub, dm, sizeof pub);
    pub.dmFields = (pub.dmFields & ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH)) | DM_PAPERSIZE;
    memcpy(dm, &pub, sizeof pub);
  }
  // The synchronisation comes last, when the code, the flags and the sizes agree. Run earlier, it
  // would derive the remaining paper settings from a half-written paper.
  ItemSyncPaperSettings(ctx, 1);
  return 1;
}

LONG VerifyPaper(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG code = Field(record, kOffValue);
  if (Get(ctx, ItemId::dmPaperSize) != code) return -1;
  // Only a custom paper carries sizes. Those in the record are already ordered by SetPaper,
  // shorter side first, so they are compared directly.
  if (code != DMPAPER_USER) return 1;
  const LONG width = Field(record, 8), length = Field(record, 12);
  if (Get(ctx, ItemId::zdmFuncSelectFreeShortOver) == 0 &&
      (Get(ctx, ItemId::dmPaperWidth) != ApiDisplayToDevmodeLength(ctx, width) ||
       Get(ctx, ItemId::dmPaperLength) != ApiDisplayToDevmodeLength(ctx, length)))
    return -1;
  // Compared in the caller's unit: the paper settings re-derive the sizes
  // in dots from the devmode's tenths of a millimetre, rounding up, so the
  // dots may differ by one from the set's own conversion.
  // Under inches the devmode's tenths of a millimetre hold the size to the
  // nearest, so the size read back may differ by one hundredth too.
  const LONG slack = ItemIsUnitMm(ctx) ? 0 : 1;
  // The two differences are tested separately so that the order of the arguments does not matter.
  // With a slack of 0 this is plain equality; with 1 a size of 850 accepts 849 to 851.
  const auto near = [slack](LONG a, LONG b) { return a - b <= slack && b - a <= slack; };
  if (!near(ItemDotsToDisplay(ctx, ItemId::zdmPaperFreeSizeWidth, Get(ctx, ItemId::zdmPaperFreeSizeWidth)), width) ||
      !near(ItemDotsToDisplay(ctx, ItemId::zdmPaperFreeSizeLength, Get(ctx, ItemId::zdmPaperFreeSizeLength)), length))
    return -1;
  if (Version(record) >= 2 && Get(ctx, ItemId::zdmPaperFreeSizeOrient) != Field(record, 16)) return -1;
  return 1;
}

LONG GetPaper(DriverContext* ctx, uint32_t, void* record, uint32_t version) {
  if (version >= 2 && ApiGetVersion() < 12) {
    ApiSetLastError(ctx, kStsErrVersion);
    return -1;
  }
  if (!record) return kSimpleRecordBytes;
  const LONG code = Get(ctx, ItemId::dmPaperSize);
  Put(record, kOffValue, code);
  Put(record, 8, Get(ctx, ItemId::dmPaperWidth));
  Put(record, 12, Get(ctx, ItemId::dmPaperLength));
  Put(record, 16, 0);
  // These ten codes get their sizes and orientation from the wdm items, whereas DMPAPER_USER uses
  // the zdm free-size items.
  const bool registered = code >= 384 && code <= 393;
  // An oversized custom paper has zeros in the devmode, so the sizes put above are replaced with
  // the values of the size items. Other papers keep the devmode's sizes.
  if (Get(ctx, ItemId::zdmFuncSelectFreeShortOver) != 0) {
    if (code == DMPAPER_USER) {
      Put(record, 8, ItemDotsToDisplay(ctx, ItemId::zdmPaperFreeSizeWidth, Get(ctx, ItemId::zdmPaperFreeSizeWidth)));
      Put(record, 12, ItemDotsToDisplay(ctx, ItemId::zdmPaperFreeSizeLength, Get(ctx, ItemId::zdmPaperFreeSizeLength)));
    } else if (registered) {
      Put(record, 8, ItemGetShownById(ctx, ItemId::wdmFreeSizeWidth));
      Put(record, 12, ItemGetShownById(ctx, ItemId::wdmFreeSizeLength));
    }
  }
  if (version >= 2) {
    if (code == DMPAPER_USER) Put(record, 16, Get(ctx, ItemId::zdmPaperFreeSizeOrient));
    else if (registered) Put(record, 16, Get(ctx, ItemId::wdmSrcFreeSizeOrient));
  }
  return kSimpleRecordBytes;
}

// ---------------------------------------------------------------------------
// Other functions.

LONG SetManualTray(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  // This record carries its switch in the value field at offset 4, not at offset 28. Switching off
  // ignores the orientation field and leaves the stored orientation as it is.
  const LONG on = Field(record, kOffValue);
  if (on == 0) {
    Set(ctx, ItemId::zdmExtOutput2OrientationManualTray, 0);
    return 1;
  }
  const LONG orient = Field(record, 8);
  if (!Passes(ctx, ItemId::zdmExtOutput2OrientationManualTray, on) ||
      !Passes(ctx, ItemId::zdmOrientationManualTray, orient))
    return -1;
  Set(ctx, ItemId::zdmExtOutput2OrientationManualTray, on);
  Set(ctx, ItemId::zdmOrientationManualTray, orient);
  return 1;
}

LONG VerifyManualTray(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG on = Field(record, kOffValue);
  if (Get(ctx, ItemId::zdmExtOutput2OrientationManualTray) != on) return -1;
  // The orientation has to match only when the function is on, since the set did not write it for
  // off.
  return on == 0 || Get(ctx, ItemId::zdmOrientationManualTray) == Field(record, 8) ? 1 : -1;
}

LONG GetManualTray(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  Put(record, kOffValue, Get(ctx, ItemId::zdmExtOutput2OrientationManualTray));
  Put(record, 8, Get(ctx, ItemId::zdmOrientationManualTray));
  return kSimpleRecordBytes;
}

// Index rotation: 0 off, 1 rotate, 2 rotate and shift; only on index media.
constexpr LONG kIndexMedia = 272;

LONG SetIndexRotation(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG v = Field(record, kOffValue);
  // A value out of range is refused without a last error, while the wrong media also sets the
  // condition error. The media test covers value 0 too, so even switching off needs index media.
  if (v < 0 || v > 2) return -1;
  if (Get(ctx, ItemId::zdmMediaType) != kIndexMedia) {
    ApiSetLastError(ctx, kStsErrCondition);
    return -1;
  }
  // One value is spread over two switches: 0 gives rotation 0 and shift 0, 1 gives 1 and 0, and 2
  // gives 1 and 1. Shift is thus never set here without rotation.
  Set(ctx, ItemId::zdmExtOutputIndexRotation, v >= 1 ? 1 : 0);
  Set(ctx, ItemId::zdmExtOutputShiftPrint, v == 2 ? 1 : 0);
  return 1;
}

LONG VerifyIndexRotation(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG v = Field(record, kOffValue);
  const LONG rot = Get(ctx, ItemId::zdmExtOutputIndexRotation), shift = Get(ctx, ItemId::zdmExtOutputShiftPrint);
  if (v == 0) return rot == 0 && shift == 0 ? 1 : -1;
  if (v == 1) return rot != 0 && shift == 0 ? 1 : -1;
  if (v == 2) return rot != 0 && shift != 0 ? 1 : -1;
  return 1;
}

LONG GetIndexRotation(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  LONG v = 0;
  // The shift counts only together with rotation. If a shift stands alone in the settings, the
  // value reported is 0.
  if (Get(ctx, ItemId::zdmExtOutputIndexRotation) != 0) v = Get(ctx, ItemId::zdmExtOutputShiftPrint) != 0 ? 2 : 1;
  Put(record, kOffValue, v);
  return kSimpleRecordBytes;
}

LONG SetInsertMedia(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG v = Field(record, kOffValue);
  // Only the cover's media item is checked, and the accepted value then goes to all five insert
  // items. The get for this id reads one of them, zdmMPInputMediaType, as GetItemOf selects.
  if (!Passes(ctx, ItemId::zdmCoverMediaType, v)) return -1;
  for (WORD item : {ItemId::zdmCoverMediaType, ItemId::zdmBackCoverMediaType, ItemId::zdmMPInputMediaType,
                    ItemId::zdmChapterMediaType, ItemId::zdmReverseCoverMediaType})
    Set(ctx, item, v);
  return 1;
}

// Functions that live inside the margin function: its feature must exist
// and not be cautioned.
bool MarginUsable(DriverContext* ctx) {
  // The value asked about is 0, so this is a test of the function itself and not of the value a
  // record wants. Without a feature record the margin functions are refused.
  const DWORD ui = ApiGetUiRecordForItem(ctx, ItemId::zdmFuncSelectMargin);
  return ui && RuleIsValueCautioned(ui, 0, ctx) != 1;
}

LONG SetEdgeCorner(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  // The test comes before the switch is read, so a record that switches the function off is
  // refused as well while the margin function cannot be used.
  if (!MarginUsable(ctx)) return -1;
  const LONG on = Field(record, kOffOnOff);
  if (on == 0) {
    Set(ctx, ItemId::zdmFunc2SelectEdgeCorner, 0);
    return 1;
  }
  if (!Passes(ctx, ItemId::zdmCornerPosi, Field(record, kOffValue))) return -1;
  // The margin function is switched on along with its part. Switching the corner off, above,
  // leaves the margin function alone, as other margin settings may still need it.
  Set(ctx, ItemId::zdmFuncSelectMargin, 1);
  Set(ctx, ItemId::zdmFunc2SelectEdgeCorner, on);
  Set(ctx, ItemId::zdmCornerPosi, Field(record, kOffValue));
  return 1;
}

LONG VerifyEdgeCorner(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (Field(record, kOffOnOff) == 0) return 1;
  return Get(ctx, ItemId::zdmFunc2SelectEdgeCorner) != 0 && Get(ctx, ItemId::zdmCornerPosi) == Field(record, kOffValue)
             ? 1
             : -1;
}

LONG GetEdgeCorner(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  Put(record, kOffValue, Get(ctx, ItemId::zdmCornerPosi));
  Put(record, kOffOnOff, Get(ctx, ItemId::zdmFunc2SelectEdgeCorner));
  return kSimpleRecordBytes;
}

LONG SetMarginOverlap(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  // The value field is both the setting and its own switch. A value of 0 still turns the margin
  // function on once it has been accepted.
  if (!MarginUsable(ctx) || !Passes(ctx, ItemId::zdmFuncSelectMarginOverlap, Field(record, kOffValue))) return -1;
  Set(ctx, ItemId::zdmFuncSelectMarginOverlap, Field(record, kOffValue));
  Set(ctx, ItemId::zdmFuncSelectMargin, 1);
  return 1;
}

LONG SetCrops(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG crops = Field(record, kOffValue), first = Field(record, 8);
  // The first-page field is looked at only for crops 1. VerifyCrops uses the same condition, so
  // with another value the field may hold anything.
  if (!MarginUsable(ctx) || !Passes(ctx, ItemId::zdmFuncSelectCrops, crops) ||
      (crops == 1 && !Passes(ctx, ItemId::zdmFuncSelectCropsFirst, first)))
    return -1;
  Set(ctx, ItemId::zdmFuncSelectCrops, crops);
  if (crops == 1) Set(ctx, ItemId::zdmFuncSelectCropsFirst, first);
  Set(ctx, ItemId::zdmFuncSelectMargin, 1);
  return 1;
}

LONG VerifyCrops(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG crops = Field(record, kOffValue);
  if (Get(ctx, ItemId::zdmFuncSelectCrops) != crops) return -1;
  return crops != 1 || Get(ctx, ItemId::zdmFuncSelectCropsFirst) == Field(record, 8) ? 1 : -1;
}

LONG GetCrops(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  Put(record, kOffValue, Get(ctx, ItemId::zdmFuncSelectCrops));
  Put(record, 8, Get(ctx, ItemId::zdmFuncSelectCropsFirst));
  return kSimpleRecordBytes;
}

LONG SetCreep(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  // This record has no type in front: its two lengths stand at offsets 4 and 8, the first of them
  // where other records keep their value. VerifyCreep and GetCreep use the same offsets.
  const LONG inside = static_cast<LONG>(GeoUnitsToDots(1, static_cast<DWORD>(Field(record, 4)), 1200));
  const LONG outside = static_cast<LONG>(GeoUnitsToDots(1, static_cast<DWORD>(Field(record, 8)), 1200));
  if (!MarginUsable(ctx) || !Passes(ctx, ItemId::zdmCreepMarginInside, inside) ||
      !Passes(ctx, ItemId::zdmCreepMarginOutside, outside))
    return -1;
  Set(ctx, ItemId::zdmCreepMarginInside, inside);
  Set(ctx, ItemId::zdmCreepMarginOutside, outside);
  Set(ctx, ItemId::zdmFuncSelectMargin, 1);
  return 1;
}

LONG VerifyCreep(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  // The settings hold dots, so they are converted back to the record's unit and compared there and
  // not in dots.
  return ToUnits(ctx, ItemId::zdmCreepMarginInside) == Field(record, 4) &&
                 ToUnits(ctx, ItemId::zdmCreepMarginOutside) == Field(record, 8)
             ? 1
             : -1;
}

LONG GetCreep(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  const bool margin = Get(ctx, ItemId::zdmFuncSelectMargin) != 0;
  Put(record, 4, margin ? ToUnits(ctx, ItemId::zdmCreepMarginInside) : 0);
  Put(record, 8, margin ? ToUnits(ctx, ItemId::zdmCreepMarginOutside) : 0);
  return kSimpleRecordBytes;
}

LONG SetPageSeparation(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG v = Field(record, kOffValue);
  // The value is limited to 0 and 1 here directly and not through Passes. The function switch
  // 0x200 has to be there for the get as well.
  if (!ApiTestFuncSwitch(ctx, 0x200) || (v != 0 && v != 1)) return -1;
  Set(ctx, ItemId::zdmFunc2SelectPageSeparation, v);
  return 1;
}

LONG GetPageSeparation(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!ApiTestFuncSwitch(ctx, 0x200)) return -1;
  if (!record) return kSimpleRecordBytes;
  Put(record, kOffValue, Get(ctx, ItemId::zdmFunc2SelectPageSeparation));
  return kSimpleRecordBytes;
}

// Folding: type (255 off), sub-type for types 5-7, flags (punch, corner).
WORD FoldingSubItem(LONG type) {
  // Only types 5, 6 and 7 have a sub-type, each with its own item. For other types the zero makes
  // the set ignore the record's sub field and the get report 0.
  switch (type) {
    case 5: return ItemId::zdmFoldingLongFanType;
    case 6: return ItemId::zdmFoldingCustomType;
    case 7: return ItemId::zdmFoldingProgramType;
    default: return 0;
  }
}

LONG SetFolding(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG type = Field(record, kOffValue), sub = Field(record, 8), flags = Field(record, 12);
  // 255 switches folding off and leaves the stored type, sub-type and flags as they were.
  if (type == 255) {
    Set(ctx, ItemId::zdmFunc2SelectFolding, 0);
    return 1;
  }
  const WORD subItem = FoldingSubItem(type);
  // Every part is checked before the first write. Bit 0 of the flags is the punch and bit 1 the
  // corner, so flags 2 ask for punch 0 and corner 1, and flags 3 ask for both. Higher bits are
  // ignored.
  if (!Passes(ctx, ItemId::zdmFunc2SelectFolding, 1) || !Passes(ctx, ItemId::zdmFunc2SelectFoldingPunch, flags & 1) ||
      !Passes(ctx, ItemId::zdmFunc2SelectFoldingCorner, (flags >> 1) & 1) ||
      !Passes(ctx, ItemId::zdmFoldingType, type) || (subItem && !Passes(ctx, subItem, sub)))
    return -1;
  Set(ctx, ItemId::zdmFunc2SelectFolding, 1);
  Set(ctx, ItemId::zdmFunc2SelectFoldingPunch, flags & 1);
  Set(ctx, ItemId::zdmFunc2SelectFoldingCorner, (flags >> 1) & 1);
  Set(ctx, ItemId::zdmFoldingType, type);
  if (subItem) Set(ctx, subItem, sub);
  return 1;
}

LONG VerifyFolding(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (Field(record, kOffValue) == 255) return 1;
  return Get(ctx, ItemId::zdmFunc2SelectFolding) != 0 ? 1 : -1;
}

LONG GetFolding(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  const bool on = Get(ctx, ItemId::zdmFunc2SelectFolding) != 0;
  const LONG type = Get(ctx, ItemId::zdmFoldingType);
  // The stored type survives while folding is off, so the switch decides whether the type or 255
  // is shown. The sub-type and the flags are still reported from the settings in both cases.
  Put(record, kOffValue, on ? type : 255);
  const WORD sub = FoldingSubItem(type);
  Put(record, 8, sub ? Get(ctx, sub) : 0);
  Put(record, 12, (Get(ctx, ItemId::zdmFunc2SelectFoldingPunch) == 1 ? 1 : 0) |
                      (Get(ctx, ItemId::zdmFunc2SelectFoldingCorner) == 1 ? 2 : 0));
  return kSimpleRecordBytes;
}

// Rotation: version 1 the rotation alone; from version 2 a mode, and for
// version 3 the N-up and booklet layouts of mode 1.
LONG SetRotation(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const uint32_t version = Version(record);
  // Version 2 records need API version 12 and version 3 records need 14. GetRotation has the same
  // limits and sets the version error as well.
  if ((version == 2 && ApiGetVersion() < 12) || (version == 3 && ApiGetVersion() < 14)) return -1;
  const LONG rotation = Field(record, kOffValue), mode = Field(record, 8);
  if (version == 1) {
    if (!Passes(ctx, ItemId::zdmExtOutputPaperRotation, rotation)) return -1;
    Set(ctx, ItemId::zdmExtOutputPaperRotation, rotation);
    return 1;
  }
  // A version other than 1, 2 or 3 is accepted without any change to the settings, and
  // VerifyRotation accepts it in the same way.
  if (version != 2 && version != 3) return 1;
  if (!Passes(ctx, ItemId::zdmRotationMode, mode)) return -1;
  // Mode 2 is the one mode that carries a rotation value, and it is handled alike for versions 2
  // and 3. The rotation is checked before either item is written.
  if (mode == 2) {
    if (!Passes(ctx, ItemId::zdmExtOutputPaperRotation, rotation)) return -1;
    Set(ctx, ItemId::zdmExtOutputPaperRotation, rotation);
    Set(ctx, ItemId::zdmRotationMode, mode);
    return 1;
  }
  if (version == 2) {
    Set(ctx, ItemId::zdmRotationMode, mode);
    return 1;
  }
  // Only version 3 gets this far. A mode other than 1 or 2 has passed the rules' check, yet it is
  // answered with success and nothing is written, which is why VerifyRotation skips the comparison
  // for it.
  if (mode != 1) return 1;
  Set(ctx, ItemId::zdmRotationMode, mode);
  // The N-up layout is read at offset 12 and the booklet layout at 16, and a layout whose item is
  // not available is passed over. Here the mode, and perhaps the first layout, is already written
  // when the second is refused, so undoing them falls to the set core.
  for (auto [item, offset] : {std::pair<WORD, size_t>{ItemId::zdmNupLayout, 12}, {ItemId::zdmBookLayout, 16}}) {
    if (!ApiIsItemAvailable(ctx, item)) continue;
    if (!Passes(ctx, item, Field(record, offset))) return -1;
    Set(ctx, item, Field(record, offset));
  }
  return 1;
}

LONG VerifyRotation(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const uint32_t version = Version(record);
  const LONG mode = Field(record, 8);
  if (version == 1) return Get(ctx, ItemId::zdmExtOutputPaperRotation) == Field(record, kOffValue) ? 1 : -1;
  if (version != 2 && version != 3) return 1;
  if (mode == 2 && Get(ctx, ItemId::zdmExtOutputPaperRotation) != Field(record, kOffValue)) return -1;
  // Mirrors SetRotation: for version 3 a mode other than 1 or 2 was not stored, so comparing it
  // would reject a request that was accepted.
  if (version == 3 && mode != 1 && mode != 2) return 1;
  if (Get(ctx, ItemId::zdmRotationMode) != mode) return -1;
  if (version == 3 && mode == 1)
    for (auto [item, offset] : {std::pair<WORD, size_t>{ItemId::zdmNupLayout, 12}, {ItemId::zdmBookLayout, 16}})
      if (ApiIsItemAvailable(ctx, item) && Get(ctx, item) != Field(record, offset)) return -1;
  return 1;
}

LONG GetRotation(DriverContext* ctx, uint32_t, void* record, uint32_t version) {
  if ((version == 2 && ApiGetVersion() < 12) || (version == 3 && ApiGetVersion() < 14)) {
    ApiSetLastError(ctx, kStsErrVersion);
    return -1;
  }
  if (!record) return kSimpleRecordBytes;
  // The record's version field is filled here, which most of the simple gets leave to the caller.
  // The layouts are written only when their items are available, so otherwise those fields keep
  // what the caller had in them.
  Put(record, 0, static_cast<LONG>(version));
  Put(record, kOffValue, Get(ctx, ItemId::zdmExtOutputPaperRotation));
  if (version >= 2) Put(record, 8, Get(ctx, ItemId::zdmRotationMode));
  if (version >= 3) {
    if (ApiIsItemAvailable(ctx, ItemId::zdmNupLayout)) Put(record, 12, Get(ctx, ItemId::zdmNupLayout));
    if (ApiIsItemAvailable(ctx, ItemId::zdmBookLayout)) Put(record, 16, Get(ctx, ItemId::zdmBookLayout));
  }
  return kSimpleRecordBytes;
}

// Resolution: the kind of resolution item the model has decides.
int ResolutionKind(DriverContext* ctx) {
  // Without a loaded image or without a feature record for the item there is nothing to choose
  // from, and -1 makes both handlers fail with the general error.
  const DWORD ui = ctx && ctx->image ? ImgGetUiRecord(ItemId::zdmDstResolutionW, ctx) : 0;
  if (!ui) return -1;
  const UiRecord r = ImgRec<UiRecord>(ctx->image, ui);
  const WORD kind = r.type & kUiKindMask;
  // A pick list counts only when it has options, and it is recognised by the low byte of the kind.
  // The numeric kind has to match as a whole.
  if ((kind & 0xFF) == kUiPickOne && r.options) return 0;
  if (kind == kUiNumeric) return 1;
  return -1;
}

LONG SetResolution(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const int kind = ResolutionKind(ctx);
  const LONG v = Field(record, kOffValue);
  if (kind < 0) {
    ApiSetLastError(ctx, kStsErrGeneral);
    return -1;
  }
  if (kind == 1) {
    // On a numeric model the value is the resolution itself and goes to zdmDstResolutionBoth. The
    // transaction has to follow the write so that it works on the new value.
    if (!Passes(ctx, ItemId::zdmDstResolutionBoth, v)) return -1;
    Set(ctx, ItemId::zdmDstResolutionBoth, v);
    ApiApplyResolutionTransact(ctx);
  } else {
    // On a pick-list model the value is an id from the resolution table, not a number of dots. The
    // row found gives the dpi that is checked and stored, and an id without a row is a general
    // error.
    const ResolutionEntry* row = DmFindResolution(static_cast<WORD>(v));
    if (!row) {
      ApiSetLastError(ctx, kStsErrGeneral);
      return -1;
    }
    if (!Passes(ctx, ItemId::zdmDstResolutionW, row->xDpi)) return -1;
    Set(ctx, ItemId::zdmDstResolutionW, row->xDpi);
  }
  // Both branches meet here because the quality setting has to follow the resolution, however it
  // was chosen.
  GeoSyncQualityFromResolution(CtxGetDevmode(ctx), ctx);
  return 1;
}

LONG GetResolution(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const int kind = ResolutionKind(ctx);
  if (kind < 0) {
    ApiSetLastError(ctx, kStsErrGeneral);
    return -1;
  }
  LONG v = 0;
  if (kind == 1) {
    v = Get(ctx, ItemId::zdmDstResolutionBoth);
  } else {
    const WORD dpi = static_cast<WORD>(Get(ctx, ItemId::zdmDstResolutionW));
    // Only one dpi is stored, so it is looked up as a square resolution, the same in both
    // directions. A dpi without an id gives -1 even when the caller only asks for the size.
    const WORD resId = DmResolutionIdOfDpi(dpi, dpi);
    if (!resId) return -1;
    // The id is widened with its sign, so an id with the top bit set is reported as a negative
    // number. SetResolution cuts the value back to 16 bits and so finds the same row.
    v = static_cast<int16_t>(resId);
  }
  if (record) Put(record, kOffValue, v);
  return kSimpleRecordBytes;
}

// User id: up to 8 letters and digits of ANSI text at offset 12 of the
// record, read only inside the record's 32 bytes.
constexpr size_t kUserIdOffset = 12;
constexpr size_t kUserIdChars = 8;
// The get reports this larger size, although it fills only the flag at offset 8 and the text at
// offset 12. The set handler reads no further than the first 32 bytes.
constexpr int32_t kUserIdRecordBytes = 392;

LONG SetUserId(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const char* text = static_cast<const char*>(record) + kUserIdOffset;
  size_t n = 0;
  while (n < kSimpleRecordBytes - kUserIdOffset && text[n]) ++n;
  // The scan above stops after 20 bytes, the room between offset 12 and the record's end at 32. A
  // text without an end inside the record is therefore refused, and so is one of more than 8
  // characters.
  if (n > kUserIdChars || n == kSimpleRecordBytes - kUserIdOffset) return -1;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return -1;
  }
  const LONG method = Get(ctx, ItemId::zdmPrnMethod);
  // An empty id is accepted in general, but not while zdmPrnMethod is 1 or 2.
  if (n == 0 && (method == 1 || method == 2)) return -1;
  ItemRecord* rec = ItemFindById(ctx, ItemId::zdmUserID);
  BYTE* at = rec ? ItemValueAddress(ctx, rec) : nullptr;
  if (!at) return -1;
  const size_t room = ItemDescSize(rec->desc);
  // The whole field is cleared first, so no tail of a longer earlier id remains. The copy stops at
  // room - 1 when the text would fill the field, which leaves a zero at the end.
  memset(at, 0, room);
  memcpy(at, text, n < room ? n : room - 1);
  return 1;
}

LONG GetUserId(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kUserIdRecordBytes;
  // The flag and the nine text bytes are cleared before anything can return early. A caller thus
  // sees flag 0 and an empty id whenever none is found.
  Put(record, 8, 0);
  memset(static_cast<BYTE*>(record) + kUserIdOffset, 0, kUserIdChars + 1);
  // The job values are fetched before the item is read, so the id reported is the one that holds
  // after them.
  ApiPullJobValues(ctx, 8);
  ItemRecord* rec = ItemFindById(ctx, ItemId::zdmUserID);
  const BYTE* at = rec ? ItemValueAddress(ctx, rec) : nullptr;
  if (!at) return kUserIdRecordBytes;
  size_t n = 0;
  const size_t room = ItemDescSize(rec->desc);
  while (n < room && at[n]) ++n;
  // An id of 1 to 8 characters is copied and flagged with 1. A longer stored text is reported as
  // no id and not cut short, and the cleared ninth byte ends a full one.
  if (n >= 1 && n <= kUserIdChars) {
    memcpy(static_cast<BYTE*>(record) + kUserIdOffset, at, n);
    Put(record, 8, 1);
  }
  return kUserIdRecordBytes;
}

// ---------------------------------------------------------------------------
// Output paper.

constexpr LONG kOutSameAsDocument = 1024;
constexpr LONG kOutCustom = 448;

LONG SetOutPaper(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const uint32_t version = Version(record);
  if ((version == 2 && ApiGetVersion() < 10) || (version >= 3 && ApiGetVersion() < 12)) return -1;
  const LONG code = Field(record, kOffValue);
  if (!Passes(ctx, ItemId::zdmOutPaperSize, code)) return -1;
  // The code for the document's own paper is exempt from this stricter check, which refuses a
  // cautioned value that Passes would let through.
  if (code != kOutSameAsDocument && ApiCheckItemValue(ctx, ItemId::zdmOutPaperSize, code) != 1) return -1;
  const bool custom = code == kOutCustom;
  // A version 1 record is not read for sizes, so it cannot ask for the custom paper. GetOutPaper
  // refuses the same combination with the version error.
  if (custom && version < 2) return -1;
  // The sizes are converted to dots once, and the same numbers are checked and stored. For other
  // codes they stay 0 and unused, so the size fields of such a record have no effect.
  const LONG w = custom ? ItemDisplayToDots(ctx, ItemId::zdmPrintFreeSizeWidth, Field(record, 8)) : 0;
  const LONG l = custom ? ItemDisplayToDots(ctx, ItemId::zdmPrintFreeSizeLength, Field(record, 12)) : 0;
  if (custom && (DmCheckItem(ItemId::zdmPrintFreeSizeWidth, w, ctx) != 1 ||
                 DmCheckItem(ItemId::zdmPrintFreeSizeLength, l, ctx) != 1 ||
                 (version >= 3 && !Passes(ctx, ItemId::zdmPrintFreeSizeOrient, Field(record, 16)))))
    return -1;
  const LONG oldCode = Get(ctx, ItemId::zdmOutPaperSize);
  Set(ctx, ItemId::zdmOutPaperSize, code);
  if (custom) {
    const LONG oldWidth = Get(ctx, ItemId::zdmPrintFreeSizeWidth);
    const LONG oldLength = Get(ctx, ItemId::zdmPrintFreeSizeLength);
    Set(ctx, ItemId::zdmPrintFreeSizeWidth, w);
    Set(ctx, ItemId::zdmPrintFreeSizeLength, l);
    // Fitting is asked with the new code and sizes in place, since it is judged from the settings.
    // Only a custom size can be refused here; other codes go straight on to the synchronisation.
    if (ApiIsPaperFitting(ctx)) {
      // Refused by the paper-fitting condition: the output paper and its
      // sizes go back.
      Set(ctx, ItemId::zdmOutPaperSize, oldCode);
      Set(ctx, ItemId::zdmPrintFreeSizeWidth, oldWidth);
      Set(ctx, ItemId::zdmPrintFreeSizeLength, oldLength);
      ApiSetLastError(ctx, kStsErrCondition);
      return -1;
    }
    if (version >= 3) Set(ctx, ItemId::zdmPrintFreeSizeOrient, Field(record, 16));
  }
  ApiSyncPaperSettings(ctx, 1);
  return 1;
}

LONG VerifyOutPaper(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG code = Field(record, kOffValue);
  if (Get(ctx, ItemId::zdmOutPaperSize) != code) return -1;
  const uint32_t version = Version(record);
  // Sizes are compared only where SetOutPaper stores them, for the custom code from version 2 on.
  // The orientation joins from version 3.
  if (code != kOutCustom || version < 2) return 1;
  if (ItemDotsToDisplay(ctx, ItemId::zdmPrintFreeSizeWidth, Get(ctx, ItemId::zdmPrintFreeSizeWidth)) !=
          Field(record, 8) ||
      ItemDotsToDisplay(ctx, ItemId::zdmPrintFreeSizeLength, Get(ctx, ItemId::zdmPrintFreeSizeLength)) !=
          Field(record, 12))
    return -1;
  return version < 3 || Get(ctx, ItemId::zdmPrintFreeSizeOrient) == Field(record, 16) ? 1 : -1;
}

// Gives an item kept in dots as the caller sees it, in the display unit.
LONG Shown(DriverContext* ctx, WORD item) { return ItemDotsToDisplay(ctx, item, Get(ctx, item)); }

LONG GetOutPaper(DriverContext* ctx, uint32_t, void* record, uint32_t version) {
  if ((version == 2 && ApiGetVersion() < 10) || (version >= 3 && ApiGetVersion() < 12)) {
    ApiSetLastError(ctx, kStsErrVersion);
    return -1;
  }
  if (!record) return kSimpleRecordBytes;
  const LONG code = Get(ctx, ItemId::zdmOutPaperSize);
  // A version 1 record has no way to say how large the custom paper is, so the get fails and does
  // not return the code without its size.
  if (code == kOutCustom && version == 1) {
    ApiSetLastError(ctx, kStsErrVersion);
    return -1;
  }
  Put(record, kOffValue, code);
  Put(record, 16, 0);
  if (version < 2) return kSimpleRecordBytes;
  if (code == kOutSameAsDocument) {
    // When the output follows the document, the sizes come from the document's paper. The
    // devmode's values are put first and replaced only for an oversized custom or registered
    // paper, as in GetPaper. The orientation stays at the 0 written above.
    const LONG paper = Get(ctx, ItemId::dmPaperSize);
    Put(record, 8, Get(ctx, ItemId::dmPaperWidth));
    Put(record, 12, Get(ctx, ItemId::dmPaperLength));
    if (Get(ctx, ItemId::zdmFuncSelectFreeShortOver) != 0 && paper == DMPAPER_USER) {
      Put(record, 8, Shown(ctx, ItemId::zdmPaperFreeSizeWidth));
      Put(record, 12, Shown(ctx, ItemId::zdmPaperFreeSizeLength));
    } else if (Get(ctx, ItemId::zdmFuncSelectFreeShortOver) != 0 && paper >= 384 && paper <= 393) {
      Put(record, 8, ItemGetShownById(ctx, ItemId::wdmFreeSizeWidth));
      Put(record, 12, ItemGetShownById(ctx, ItemId::wdmFreeSizeLength));
    }
  } else if (code == kOutCustom) {
    Put(record, 8, Shown(ctx, ItemId::zdmPrintFreeSizeWidth));
    Put(record, 12, Shown(ctx, ItemId::zdmPrintFreeSizeLength));
    if (version >= 3) Put(record, 16, Get(ctx, ItemId::zdmPrintFreeSizeOrient));
  } else if (GeoIsUserPaperCode(code, ctx)) {
    Put(record, 8, ItemGetShownById(ctx, ItemId::wdmFreeSizeWidth));
    Put(record, 12, ItemGetShownById(ctx, ItemId::wdmFreeSizeLength));
    if (version >= 3) Put(record, 16, Get(ctx, ItemId::wdmFreeSizeOrient));
  } else {
    // For the remaining codes the sizes are looked up from the code itself. Both start at 0, so a
    // lookup that fills nothing reports an empty size.
    LONG w = 0, l = 0;
    ApiGetPaperDims(ctx, ItemId::zdmOutPaperSize, code, &w, &l);
    Put(record, 8, w);
    Put(record, 12, l);
  }
  return kSimpleRecordBytes;
}

// ---------------------------------------------------------------------------
// Covers and inserted sheets. Trials run on a copy of the devmode that is
// put back before the values are written.

class DevmodeCopy {
 public:
  // Holds the devmode's address and a full copy of its bytes. If there is no devmode or no memory
  // the general error is set and ok() is false. A caller has to test that before it writes trial
  // values, since nothing would undo them.
  explicit DevmodeCopy(DriverContext* ctx) : dm_(CtxGetDevmode(ctx)) {
    copy_ = dm_ ? static_cast<BYTE*>(SysAllocZeroed(DmTotalSize())) : nullptr;
    if (copy_) memcpy(copy_, dm_, DmTotalSize());
    else ApiSetLastError(ctx, kStsErrGeneral);
  }
  // The destructor puts the devmode back, so every return inside the trial's block undoes the
  // trial writes. Values meant to stay must be written after the block closes.
  ~DevmodeCopy() {
    Restore();
    SysFree(copy_);
  }
  // Two objects holding the same buffer would free it twice and restore the devmode twice, so
  // copying is ruled out.
  DevmodeCopy(const DevmodeCopy&) = delete;
  DevmodeCopy& operator=(const DevmodeCopy&) = delete;
  bool ok() const { return copy_ != nullptr; }
  void Restore() {
    if (copy_) memcpy(dm_, copy_, DmTotalSize());
  }

 private:
  BYTE* dm_;
  BYTE* copy_ = nullptr;
};

// A value the rules neither disable nor caution (its feature defined).
bool Allowed(DriverContext* ctx, WORD item, LONG value) { return ApiCheckItemValue(ctx, item, value) == 1; }
// The answer 1 stands for a value that is allowed and 5 for one that is cautioned. Passes does not
// tell them apart, which is why the cover handlers ask these two in addition.
bool Cautioned(DriverContext* ctx, WORD item, LONG value) { return ApiCheckItemValue(ctx, item, value) == 5; }
// A function whose feature is defined and neither disabled nor cautioned.
bool FunctionAllowed(DriverContext* ctx, WORD item) {
  const DWORD ui = ApiGetUiRecordForItem(ctx, item);
  return ui && RuleIsValueDisabled(ui, 0, ctx) != 1 && RuleIsValueCautioned(ui, 0, ctx) != 1;
}

// Duplex types 17 to 19 count only while the function is on, as the type item keeps its value
// after duplex has been switched off.
bool DuplexBookletOn(DriverContext* ctx) {
  const LONG type = Get(ctx, ItemId::zdmDuplexType);
  return Get(ctx, ItemId::zdmFuncSelectDuplex) != 0 && type >= 17 && type <= 19;
}

LONG SetCover(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG on = Field(record, kOffOnOff);
  if (on == 0) {
    Set(ctx, ItemId::zdmFuncSelectCover, 0);
    return 1;
  }
  const LONG type = Field(record, kOffValue), tray = Field(record, 8);
  if (!Passes(ctx, ItemId::zdmCoverType, type) || !Passes(ctx, ItemId::zdmCoverInputTray, tray)) return -1;
  {
    // The tray is put in as a trial so that the rules judge the cover type against the tray the
    // record asks for. Each refusal in the block leaves through the destructor, and so does
    // success, which is why the tray is written again below.
    DevmodeCopy trial(ctx);
    if (!trial.ok()) return -1;
    Set(ctx, ItemId::zdmCoverInputTray, tray);
    // Type 3 is refused when it is merely cautioned, while other types may be cautioned as long as
    // no booklet duplex is on. With one on, the type has to be fully allowed.
    if (type == 3 && Cautioned(ctx, ItemId::zdmCoverType, type)) return -1;
    if (DuplexBookletOn(ctx) && !Allowed(ctx, ItemId::zdmCoverType, type)) return -1;
  }
  Set(ctx, ItemId::zdmCoverType, type);
  Set(ctx, ItemId::zdmCoverInputTray, tray);
  Set(ctx, ItemId::zdmFuncSelectCover, on);
  return 1;
}

LONG SetMarkPaper(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG on = Field(record, kOffOnOff);
  if (on == 0) {
    Set(ctx, ItemId::zdmFuncSelectMark, 0);
    return 1;
  }
  const LONG type = Field(record, kOffValue), tray = Field(record, 8);
  // The type has to satisfy both checks: Passes wants it to be listed, and Allowed also refuses a
  // value that is only cautioned.
  if (!Passes(ctx, ItemId::zdmMarkPaperType, type) || !Passes(ctx, ItemId::zdmMPInputTray, tray) ||
      !Allowed(ctx, ItemId::zdmMarkPaperType, type))
    return -1;
  Set(ctx, ItemId::zdmMarkPaperType, type);
  Set(ctx, ItemId::zdmMPInputTray, tray);
  Set(ctx, ItemId::zdmFuncSelectMark, on);
  return 1;
}

// Cover (12) and slip sheets (13): on/off, then type and tray.
struct SheetItems {
  WORD type, tray;
};
// Every id other than 12 gets the slip-sheet items, so only rows for ids 12 and 13 may use these
// handlers.
SheetItems SheetItemsOf(uint32_t id) {
  return id == 12 ? SheetItems{ItemId::zdmCoverType, ItemId::zdmCoverInputTray}
                  : SheetItems{ItemId::zdmMarkPaperType, ItemId::zdmMPInputTray};
}

LONG VerifySheet(DriverContext* ctx, uint32_t id, void* record, uint32_t mode) {
  const WORD onOff = OnOffItem(id);
  // A missing on/off item fails before the record is read, so even a record that asks for off does
  // not pass then.
  if (!onOff) return -1;
  if (Field(record, kOffOnOff) == 0) return 1;
  if (VerifyOnOff(ctx, id, record, mode) != 1) return -1;
  const SheetItems items = SheetItemsOf(id);
  return Get(ctx, items.type) == Field(record, kOffValue) && Get(ctx, items.tray) == Field(record, 8) ? 1 : -1;
}

LONG GetSheet(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  const SheetItems items = SheetItemsOf(id);
  Put(record, kOffValue, Get(ctx, items.type));
  Put(record, 8, Get(ctx, items.tray));
  Put(record, kOffOnOff, Get(ctx, OnOffItem(id)));
  return kSimpleRecordBytes;
}

// Back cover (64) and reverse cover (65): a kind (0 off), a tray and the
// outside printing.
struct CoverKind {
  WORD function, type, tray;
  // The highest kind the record may name, 3 for the back cover and 2 for the reverse cover.
  // SetCoverKind refuses larger and negative kinds.
  LONG maxKind;
};
CoverKind CoverKindOf(uint32_t id) {
  return id == 64 ? CoverKind{ItemId::zdmFuncSelectBack, ItemId::zdmBackCoverType, ItemId::zdmBackCoverInputTray, 3}
                  : CoverKind{ItemId::zdmFuncSelectReverseCover, ItemId::zdmReverseCoverType,
                              ItemId::zdmReverseCoverInputTray, 2};
}
// The type value of a kind: back cover 1, 2, 3 -> 0, 2, 3; reverse cover
// 1, 2 -> 1, 2.
LONG TypeOfKind(uint32_t id, LONG kind) { return id == 64 && kind == 1 ? 0 : kind; }

LONG SetCoverKind(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  const CoverKind k = CoverKindOf(id);
  const LONG kind = Field(record, kOffValue), tray = Field(record, 8), outside = Field(record, 12);
  if (kind == 0) {
    Set(ctx, k.function, 0);
    return 1;
  }
  if (kind < 0 || kind > k.maxKind) return -1;
  // Back cover kind 3 needs duplex to be on already. The handler does not switch duplex on itself
  // and answers with the condition error.
  if (id == 64 && kind == 3 && Get(ctx, ItemId::zdmFuncSelectDuplex) == 0) {
    ApiSetLastError(ctx, kStsErrCondition);
    return -1;
  }
  if (!Passes(ctx, k.tray, tray)) return -1;
  const LONG type = TypeOfKind(id, kind);
  // Declared outside the trial block because the decision has to outlive the restore. The rules
  // are asked while the trial's function, tray and type are in place, and the answer is used after
  // they have been undone.
  bool withOutside = false;
  {
    DevmodeCopy trial(ctx);
    if (!trial.ok()) return -1;
    Set(ctx, k.function, 1);
    Set(ctx, k.tray, tray);
    // The caution has to be asked before the type is written, with only the function and the tray
    // of the request in place.
    if (id == 64 && kind == 3 && Cautioned(ctx, k.type, 3)) {
      ApiSetLastError(ctx, kStsErrCondition);
      return -1;
    }
    Set(ctx, k.type, type);
    withOutside = FunctionAllowed(ctx, ItemId::zdmExtOutput2ReverseCoverOutside);
    // The outside value is checked only when its function is allowed for this cover. Otherwise the
    // field is ignored and the stored value stays.
    if (withOutside && !Passes(ctx, ItemId::zdmExtOutput2ReverseCoverOutside, outside)) return -1;
  }
  Set(ctx, k.function, 1);
  Set(ctx, k.type, type);
  Set(ctx, k.tray, tray);
  if (withOutside) Set(ctx, ItemId::zdmExtOutput2ReverseCoverOutside, outside);
  return 1;
}

LONG VerifyCoverKind(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  const CoverKind k = CoverKindOf(id);
  const LONG kind = Field(record, kOffValue);
  if (kind == 0) return Get(ctx, k.function) == 0 ? 1 : -1;
  // The record's kind is translated as in the set, so back cover kind 1 is compared with a stored
  // type 0.
  if (Get(ctx, k.type) != TypeOfKind(id, kind) || Get(ctx, k.tray) != Field(record, 8)) return -1;
  if (FunctionAllowed(ctx, ItemId::zdmExtOutput2ReverseCoverOutside) &&
      Get(ctx, ItemId::zdmExtOutput2ReverseCoverOutside) != Field(record, 12))
    return -1;
  return 1;
}

LONG GetCoverKind(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  const CoverKind k = CoverKindOf(id);
  if (Get(ctx, k.function) == 0) {
    Put(record, kOffValue, 0);
  } else {
    const LONG type = Get(ctx, k.type);
    // This turns TypeOfKind round: back cover types 0, 2 and 3 are reported as kinds 1, 2 and 3.
    // Reverse cover types are reported unchanged. A type outside these lists leaves the caller's
    // value field as it was.
    if (id == 64 && (type == 0 || type == 2 || type == 3)) Put(record, kOffValue, type == 0 ? 1 : type);
    if (id == 65 && (type == 1 || type == 2)) Put(record, kOffValue, type);
  }
  Put(record, 8, Get(ctx, k.tray));
  Put(record, 12, Get(ctx, ItemId::zdmExtOutput2ReverseCoverOutside));
  return kSimpleRecordBytes;
}

// ---------------------------------------------------------------------------
// Watermark selection: 256 the handle's own stamp, else a stored stamp's
// number (its zdmWmID + 1) that capability 32 lists.

constexpr LONG kOwnStamp = 256;

LONG SetWatermark(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG on = Field(record, kOffOnOff);
  if (on == 0) {
    Set(ctx, ItemId::zdmFuncSelectWaterMark, 0);
    return 1;
  }
  const LONG n = Field(record, kOffValue);
  if (n == kOwnStamp) {
    // The handle's own stamp is accepted only when the handle has one. It is not looked up in the
    // capability list and is stored as 256 without the shift by one.
    if (!ApiHasCustomStamp(ctx)) return -1;
    Set(ctx, ItemId::zdmWmID, kOwnStamp);
  } else {
    const int32_t count = ApiAskCaps(ctx, 32, nullptr);
    if (count <= 0) return -1;
    std::vector<LONG> listed(static_cast<size_t>(count));
    // The list is asked twice, first for its count and then for its entries. A different count the
    // second time means that the buffer and the list no longer agree, and the request fails.
    if (ApiAskCaps(ctx, 32, listed.data()) != count) {
      ApiSetLastError(ctx, kStsErrGeneral);
      return -1;
    }
    if (std::find(listed.begin(), listed.end(), n) == listed.end()) return -1;
    // The caller counts stamps from 1 and the item from 0, so stamp 3 is stored as 2. GetWatermark
    // adds the one back and leaves 256 alone.
    Set(ctx, ItemId::zdmWmID, n - 1);
  }
  Set(ctx, ItemId::zdmFuncSelectWaterMark, on);
  return 1;
}

LONG GetWatermark(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  const LONG wm = Get(ctx, ItemId::zdmWmID);
  Put(record, kOffValue, wm == kOwnStamp ? kOwnStamp : wm + 1);
  Put(record, kOffOnOff, Get(ctx, ItemId::zdmFuncSelectWaterMark));
  return kSimpleRecordBytes;
}

// ---------------------------------------------------------------------------
// Presets: only the 824-byte record of version 2, the number at 816.

constexpr int32_t kPresetRecordBytes = 824;
constexpr size_t kPresetNumberOffset = 816;
// The name takes 37 bytes from 264, so it ends where the comment starts at 301. The comment's 513
// bytes end at 814, just before the number at 816.
constexpr size_t kPresetNameOffset = 264;
constexpr size_t kPresetNameBytes = 37;
constexpr size_t kPresetCommentOffset = 301;
constexpr size_t kPresetCommentBytes = 513;

LONG SetPreset(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (Version(record) != 2 || ApiGetVersion() < 11) return -1;
  const LONG n = Field(record, kPresetNumberOffset);
  // The record numbers presets from 1 to the count, while the item and PresetApply count from 0.
  // With five presets, number 5 is stored and applied as 4.
  if (n < 1 || n > PresetGetCount(ctx)) return -1;
  Set(ctx, ItemId::zdmPresetNo, n - 1);
  PresetApply(ctx, n - 1);
  // The user store is deferred with item 0, after the preset has been applied.
  StsDeferStore(ctx, 0, kStsStoreUser);
  return 1;
}

LONG VerifyPreset(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  return Field(record, kPresetNumberOffset) == Get(ctx, ItemId::zdmPresetNo) + 1 ? 1 : -1;
}

LONG GetPreset(DriverContext* ctx, uint32_t, void* record, uint32_t version) {
  if (!CapsOn(ctx, 85)) return -1;
  if (version == 2 && ApiGetVersion() < 11) {
    ApiSetLastError(ctx, kStsErrVersion);
    return -1;
  }
  if (!record) return kPresetRecordBytes;
  Put(record, 0, static_cast<LONG>(version));
  // The number is input here: the caller names the preset whose texts it wants. From API version
  // 14 on, 0 stands for the current preset, and below that it is a value error.
  LONG n = Field(record, kPresetNumberOffset);
  if (n == 0 && ApiGetVersion() < 14) {
    ApiSetLastError(ctx, kStsErrValue);
    return -1;
  }
  if (n == 0) {
    const LONG current = Get(ctx, ItemId::zdmPresetNo);
    // No preset is current. The call still succeeds with the record size, but the name and comment
    // fields are not filled.
    if (current < 0) return kPresetRecordBytes;
    n = current + 1;
  }
  if (n < 1 || n > PresetGetCount(ctx)) {
    ApiSetLastError(ctx, kStsErrValue);
    return -1;
  }
  ApiReadPresetTexts(ctx, n - 1, static_cast<char*>(record) + kPresetNameOffset, kPresetNameBytes,
                     static_cast<char*>(record) + kPresetCommentOffset, kPresetCommentBytes);
  return kPresetRecordBytes;
}

// ---------------------------------------------------------------------------
// Load share: a code of the load-share table; the first offered row with
// it gives the kind, unless the paper-fitting condition then holds.

LONG SetLoadShare(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const uint32_t code = static_cast<uint32_t>(Field(record, kOffValue));
  const ApiLoadShareRow* rows = ApiGetLoadShareTable();
  for (int i = 0; i < ApiGetLoadShareCount(); ++i) {
    // Rows that are not offered are passed over even if their code matches, so the same code may
    // still be found in a later row. A code with no offered row ends in -1.
    if (rows[i].code != code || !rows[i].offered) continue;
    const LONG old = Get(ctx, ItemId::zdmLoadShare);
    Set(ctx, ItemId::zdmLoadShare, static_cast<LONG>(rows[i].kind));
    // Fitting can be judged only with the new kind stored, so a refusal has to write the old kind
    // back. It also ends the search: a later row with the same code is not tried.
    if (ApiIsPaperFitting(ctx)) {
      Set(ctx, ItemId::zdmLoadShare, old);
      ApiSetLastError(ctx, kStsErrCondition);
      return -1;
    }
    return 1;
  }
  return -1;
}

// The kind the set wrote must have stuck: that of the first offered row
// with the code. (Held against every offered row of the code, a code that
// two offered rows share, a local and a remote kind, could never pass.)
LONG VerifyLoadShare(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const uint32_t code = static_cast<uint32_t>(Field(record, kOffValue));
  const ApiLoadShareRow* rows = ApiGetLoadShareTable();
  for (int i = 0; i < ApiGetLoadShareCount(); ++i)
    if (rows[i].code == code && rows[i].offered)
      return Get(ctx, ItemId::zdmLoadShare) == static_cast<LONG>(rows[i].kind) ? 1 : -1;
  return -1;
}

LONG GetLoadShare(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  const ApiLoadShareRow* rows = ApiGetLoadShareTable();
  const LONG kind = Get(ctx, ItemId::zdmLoadShare);
  // The search goes by kind and does not stop at a match, so of several offered rows with the
  // current kind the last one's code stays in the record. With no match the field is left as the
  // caller had it.
  for (int i = 0; i < ApiGetLoadShareCount(); ++i)
    if (rows[i].offered && static_cast<LONG>(rows[i].kind) == kind)
      Put(record, kOffValue, static_cast<LONG>(rows[i].code));
  return kSimpleRecordBytes;
}

// ---------------------------------------------------------------------------
// The user quality macro: print and balance macros where offered, or the
// user's own print macro (160 the handle's own quality set).

constexpr LONG kQualityMacroBase = 32;

LONG SetUserMacro(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const bool print = CapsOn(ctx, 266), balance = CapsOn(ctx, 268);
  const LONG use = Field(record, kOffOnOff);
  const LONG printMacro = Field(record, 4), balanceMacro = Field(record, 8), user = Field(record, 12);
  if (use == 0) {
    // A macro that the model does not offer is neither checked nor written. Both checks come
    // before the first write, so a bad balance macro does not leave a new print macro behind.
    if ((print && !Passes(ctx, ItemId::zdmPrintMacro, printMacro)) ||
        (balance && !Passes(ctx, ItemId::zdmBalanceMacro, balanceMacro)))
      return -1;
    Set(ctx, ItemId::zdmUseUserMacro, 0);
    if (print) Set(ctx, ItemId::zdmPrintMacro, printMacro);
    if (balance) {
      // wdmUIStart is 1 only while the media type's transactions run and must be put back to 0
      // straight after them. The balance macro is written after the transactions, so they cannot
      // replace the requested value.
      Set(ctx, ItemId::wdmUIStart, 1);
      Set(ctx, ItemId::zdmUserPrintMacro, kQualityMacroBase);
      StsApplyItemTransacts(ctx, ItemId::zdmMediaType);
      Set(ctx, ItemId::wdmUIStart, 0);
      Set(ctx, ItemId::zdmBalanceMacro, balanceMacro);
      // The quality set's index is the macro less 32, so a user print macro of 34 would apply set
      // 2. The item is read again here because the transactions may have changed it since it was
      // set to 32.
      if (balanceMacro == kQualityMacroBase) QualityApply(ctx, Get(ctx, ItemId::zdmUserPrintMacro) - kQualityMacroBase);
    }
    return 1;
  }
  if (!Passes(ctx, ItemId::zdmUserPrintMacro, user)) return -1;
  // The handle's own quality set is not applied here, only registered for a deferred store. Any
  // other macro needs the item to be available and is applied at once, less the base of 32.
  if (user == kOwnQualityMacro) {
    StsDeferStore(ctx, static_cast<WORD>(kOwnQualitySet), kStsStoreQuality);
  } else {
    if (!ApiIsItemAvailable(ctx, ItemId::zdmUserPrintMacro)) return -1;
    QualityApply(ctx, user - kQualityMacroBase);
  }
  Set(ctx, ItemId::zdmUseUserMacro, use);
  Set(ctx, ItemId::zdmUserPrintMacro, user);
  // On a model that offers only the balance macro, choosing a user macro sets the balance macro
  // back to the base value.
  if (balance && !print) Set(ctx, ItemId::zdmBalanceMacro, kQualityMacroBase);
  return 1;
}

LONG VerifyUserMacro(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG use = Field(record, kOffOnOff);
  // Which fields count depends on the switch: with a user macro only the field at 12 is compared.
  // Without one, only the print and balance macros that the model offers are.
  if (use != 0) {
    if (Get(ctx, ItemId::zdmUserPrintMacro) != Field(record, 12)) return -1;
  } else {
    if (CapsOn(ctx, 266) && Get(ctx, ItemId::zdmPrintMacro) != Field(record, 4)) return -1;
    if (CapsOn(ctx, 268)) {
      if (Get(ctx, ItemId::zdmBalanceMacro) == kQualityMacroBase) return 1;
      if (Get(ctx, ItemId::zdmBalanceMacro) != Field(record, 8)) return -1;
    }
  }
  return Get(ctx, ItemId::zdmUseUserMacro) == use ? 1 : -1;
}

LONG GetUserMacro(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  Put(record, 4, Get(ctx, ItemId::zdmPrintMacro));
  Put(record, 8, Get(ctx, ItemId::zdmBalanceMacro));
  Put(record, 12, Get(ctx, ItemId::zdmUserPrintMacro));
  LONG use = Get(ctx, ItemId::zdmUseUserMacro);
  // On a model with the balance macro alone, a user macro other than the handle's own is reported
  // as not in use, whatever the switch item holds.
  if (!CapsOn(ctx, 266) && CapsOn(ctx, 268) && Get(ctx, ItemId::zdmUserPrintMacro) != kOwnQualityMacro) use = 0;
  Put(record, kOffOnOff, use);
  return kSimpleRecordBytes;
}

// ---------------------------------------------------------------------------
// Toner save: capability 274 says where it is offered (0 nowhere, 2 only
// under the custom user quality macro), 275 its levels.

LONG SetTonerSave(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  const int32_t where = ApiAskCaps(ctx, 274, nullptr);
  if (where != 1 && where != 2) return -1;
  const bool ownMacro =
      Get(ctx, ItemId::zdmUseUserMacro) != 0 && Get(ctx, ItemId::zdmUserPrintMacro) == kOwnQualityMacro;
  // Answer 2 ties toner save to the handle's own quality macro. It has to be both selected and in
  // use, and its absence gets an error code of its own.
  if (where == 2 && !ownMacro) {
    ApiSetLastError(ctx, kStsErrUserMacro);
    return -1;
  }
  const WORD onOff = OnOffItem(id);
  const LONG on = Field(record, kOffOnOff), level = Field(record, kOffValue);
  // The level matters when the function is being switched on, and also when the id has no on/off
  // item, as the level is then the whole setting.
  if (on != 0 || !onOff) {
    // If capability 275 answers 1, the level cannot be changed: the record must name the current
    // level, and nothing is written.
    if (ApiAskCaps(ctx, 275, nullptr) == 1) {
      if (level != Get(ctx, ItemId::zdmTonerSave)) return -1;
    } else {
      if (!Passes(ctx, ItemId::zdmTonerSave, level)) return -1;
      Set(ctx, ItemId::zdmTonerSave, level);
    }
  }
  if (onOff) Set(ctx, onOff, on);
  return 1;
}

LONG VerifyTonerSave(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  const WORD onOff = OnOffItem(id);
  if (!onOff) return -1;
  const LONG on = Field(record, kOffOnOff);
  if (on == 0) return 1;
  // The switch is compared exactly here, unlike in VerifyOnOff, and the level has to match too. A
  // record that asks for off passed above.
  return Get(ctx, onOff) == on && Get(ctx, ItemId::zdmTonerSave) == Field(record, kOffValue) ? 1 : -1;
}

LONG GetTonerSave(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSimpleRecordBytes;
  Put(record, kOffValue, Get(ctx, ItemId::zdmTonerSave));
  Put(record, kOffOnOff, Get(ctx, ItemId::zdmFuncSelectTonerSave));
  return kSimpleRecordBytes;
}

// ---------------------------------------------------------------------------
// The handler table, by id.

constexpr StsHandlerRow kHandlers[] = {
    {1, StsSetSettingsFile, nullptr, StsGetSettingsFile},
    {2, SetSimple, VerifyValue, GetSimple},
    {3, SetSimple, VerifyValue, GetSimple},
    {4, SetSimple, VerifyValue, GetSimple},
    {5, SetSimple, VerifyValue, GetSimple},
    {6, SetSimple, VerifyValue, GetSimple},
    {7, SetPaper, VerifyPaper, GetPaper},
    {8, SetOutPaper, VerifyOutPaper, GetOutPaper},
    {9, SetSimple, VerifyValue, GetSimple},
    {10, StsSetPrintMethod, StsVerifyPrintMethod, StsGetPrintMethod},
    {11, SetScale, VerifyScale, GetScale},
    {12, SetCover, VerifySheet, GetSheet},
    {13, SetMarkPaper, VerifySheet, GetSheet},
    {14, SetNup, VerifyNup, GetNup},
    {15, SetDuplex, VerifyOnOff, GetDuplex},
    {16, StsSetWatermarkEdit, nullptr, StsGetWatermarkEdit},
    {17, SetWatermark, VerifyNone, GetWatermark},
    {18, SetMargin, VerifyMargin, GetMargin},
    {19, SetSort, VerifySort, GetSort},
    {20, SetTrialSwitch, VerifyOnOff, GetOnOffRecord},
    {21, SetTrialSwitch, VerifyOnOff, GetOnOffRecord},
    {22, SetSimple, VerifyValue, GetSimple},
    {23, SetSimple, VerifyValue, GetSimple},
    {24, SetSimple, VerifyValue, GetSimple},
    {25, SetSimple, VerifyValue, GetSimple},
    {26, SetUserId, VerifyNone, GetUserId},
    {27, SetSimple, VerifyValue, GetSimple},
    {28, SetRotation, VerifyRotation, GetRotation},
    {29, SetActionMerge, VerifyValue, GetSimple},
    {30, SetAction, VerifyValue, GetSimple},
    {31, SetAction, VerifyValue, GetSimple},
    {32, SetAction, VerifyValue, GetSimple},
    {33, SetAction, VerifyValue, GetSimple},
    {34, SetResolution, VerifyNone, GetResolution},
    {35, SetPlanes, VerifyPlanes, GetPlanes},
    {38, SetSimple, VerifyValue, GetSimple},
    {39, SetAdjusted, VerifyAdjusted, GetAdjusted},
    {40, SetAdjusted, VerifyAdjusted, GetAdjusted},
    {41, SetAdjusted, VerifyAdjusted, GetAdjusted},
    {42, SetAdjusted, VerifyAdjusted, GetAdjusted},
    {43, SetBalance, VerifyBalance, GetBalance},
    {45, SetSimple, VerifyValue, GetSimple},
    {46, SetAdjusted, VerifyAdjusted, GetAdjusted},
    {47, StsSetHeaderFooter, StsVerifyHeaderFooter, StsGetHeaderFooter},
    {48, SetSimple, VerifyValue, GetSimple},
    {49, SetSimple, VerifyValue, GetSimple},
    {50, StsSetMisc, StsVerifyMisc, StsGetMisc},
    {51, SetTrialSwitch, VerifyOnOff, GetOnOffRecord},
    {52, SetSimple, VerifyValue, GetSimple},
    {53, SetSimple, VerifyValue, GetSimple},
    {54, nullptr, nullptr, StsGetAuthMode},
    {55, StsSetCopyProtect, StsVerifyCopyProtect, StsGetCopyProtect},
    {56, SetPreset, VerifyPreset, GetPreset},
    {57, SetSimple, VerifyValue, GetSimple},
    {58, SetManualTray, VerifyManualTray, GetManualTray},
    {59, StsSetAuthUser, nullptr, StsGetAuthMode},
    {60, StsSetNetworkKey, StsVerifyNetworkKey, StsGetAuthMode},
    {61, SetLoadShare, VerifyLoadShare, GetLoadShare},
    {62, SetIndexRotation, VerifyIndexRotation, GetIndexRotation},
    {63, nullptr, nullptr, StsGetTrayInfo},
    {64, SetCoverKind, VerifyCoverKind, GetCoverKind},
    {65, SetCoverKind, VerifyCoverKind, GetCoverKind},
    {66, SetInsertMedia, VerifyNone, GetSimple},
    {67, StsSetChapter, StsVerifyChapter, StsGetChapter},
    {68, SetEdgeCorner, VerifyEdgeCorner, GetEdgeCorner},
    {69, SetMarginOverlap, VerifyValue, GetSimple},
    {70, SetCrops, VerifyCrops, GetCrops},
    {71, SetCreep, VerifyCreep, GetCreep},
    {72, SetSimple, VerifyValue, GetSimple},
    {73, SetPageSeparation, VerifyValue, GetPageSeparation},
    {74, SetSimple, VerifyValue, GetSimple},
    {75, nullptr, nullptr, GetSimple},
    {76, SetAction, VerifyValue, GetSimple},
    {77, SetAction, VerifyValue, GetSimple},
    {78, SetAction, VerifyValue, GetSimple},
    {79, SetFolding, VerifyFolding, GetFolding},
    {257, SetSimple, VerifyValue, GetSimple},
    {262, SetUserMacro, VerifyUserMacro, GetUserMacro},
    {263, SetSimple, VerifyValue, GetSimple},
    {264, SetTonerSave, VerifyTonerSave, GetTonerSave},
    {265, SetSimple, VerifyValue, GetSimple},
    {266, SetSimple, VerifyValue, GetSimple},
    {267, SetAdjusted, VerifyAdjusted, GetAdjusted},
    {268, SetSimple, VerifyValue, GetSimple},
    {269, SetAdjusted, VerifyAdjusted, GetAdjusted},
};

}  // namespace

// Ids have gaps, such as 36, 37 and 44, and an id without a row gives null. A row itself may hold
// null for set or verify, as 54 and 63 do for both, so a caller must test each pointer before
// using it.
const StsHandlerRow* StsFindHandlers(uint32_t id) {
  for (const StsHandlerRow& r : kHandlers)
    if (r.id == id) return &r;
  return nullptr;
}

// The count may be left out by passing null. It is computed from the array, so a new row is
// included without a change here. The table is constant and lives as long as the program, so the
// pointer may be kept.
const StsHandlerRow* StsHandlerTable(int* count) {
  if (count) *count = static_cast<int>(sizeof(kHandlers) / sizeof(kHandlers[0]));
  return kHandlers;
}
