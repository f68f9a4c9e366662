// The process state of the status interface (versions and supported-id
// bitmaps), the per-handle ApiState and the last error.
#include "api/api_frame.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "settings/build_constants.h"
#include "settings/devmode_layout.h"
#include "settings/context.h"
#include "settings/sys_memory.h"

namespace {

ApiSupportBlock g_support = {{}, {}, kApiInitialVersion, kApiNewestVersion};

// The state of each live handle. The engine's WorkArea has no field for
// it, so the interface keeps its own map; a context absent from it (a
// PJL-line context) has no state.
std::mutex g_statesMu;
// A plain static: the library may be unloaded and loaded again, and its
// objects go with it.
std::unordered_map<const DriverContext*, ApiState*>& States() {
  static std::unordered_map<const DriverContext*, ApiState*> states;
  return states;
}

struct IdRange {
  uint32_t first, last;
};

void SetRanges(BYTE* bits, const IdRange* ranges, size_t n) {
  for (size_t i = 0; i < n; ++i)
    for (uint32_t id = ranges[i].first; id <= ranges[i].last; ++id) ApiBitSet(bits, id);
}

void ClearBit(BYTE* bits, uint32_t id) {
  if (id >= 1 && id <= kApiBitmapBytes * 8) bits[(id - 1) / 8] &= static_cast<BYTE>(~(0x80u >> ((id - 1) % 8)));
}

// Build feature switches: 0 job control, 1 print notification.
constexpr uint16_t kFeatureJobControl = 0;
constexpr uint16_t kFeatureNotification = 1;

}  // namespace

ApiSupportBlock* ApiGetSupportBlock() { return &g_support; }
int32_t ApiGetVersion() { return g_support.version; }
int32_t ApiGetMaxVersion() { return g_support.maxVersion; }
void ApiSetVersion(int32_t version) { g_support.version = version; }
void ApiSetMaxVersion(int32_t version) { g_support.maxVersion = version; }

void ApiResetProcessState() {
  memset(&g_support, 0, sizeof g_support);
  g_support.version = kApiInitialVersion;
  g_support.maxVersion = kApiNewestVersion;
  ApiLoadShareRow* rows = ApiGetLoadShareTable();
  for (int i = 0; i < ApiGetLoadShareCount(); ++i) rows[i].offered = 0;
}

const BYTE* ApiGetModelSupportBits(DriverContext* ctx, int kind) {
  static BYTE caps[kApiBitmapBytes];
  static BYTE status[kApiBitmapBytes];
  BYTE* bits = kind == 1 ? status : caps;
  memset(bits, 0, kApiBitmapBytes);
  if (kind == 1) {
    static constexpr IdRange kStatus[] = {{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}};
    SetRanges(bits, kStatus, sizeof kStatus / sizeof kStatus[0]);
    if (!SysIsFeatureOn(ctx, kFeatureNotification)) {
      ClearBit(bits, 52);
      ClearBit(bits, 53);
    }
    if (!SysIsFeatureOn(ctx, kFeatureJobControl)) ClearBit(bits, 54);
  } else {
    static constexpr IdRange kCaps[] = {{1, 57}, {60, 67}, {69, 127}, {257, 272}, {274, 282}};
    SetRanges(bits, kCaps, sizeof kCaps / sizeof kCaps[0]);
    if (!SysIsFeatureOn(ctx, kFeatureNotification)) {
      ClearBit(bits, 80);
      ClearBit(bits, 81);
    }
    if (!SysIsFeatureOn(ctx, kFeatureJobControl)) ClearBit(bits, 82);
  }
  return bits;
}

namespace {

// The bitmaps depend on nothing but the version: the id tables are made
// once and the build's feature switches are constants (whatever the
// context). Each version's are
// built once and copied after that (every enable asks for them, and the
// walk looks up some 560 ids).
struct BuiltBits {
  bool built;
  BYTE caps[kApiBitmapBytes];
  BYTE status[kApiBitmapBytes];
};
std::mutex g_builtMu;
BuiltBits g_built[kApiNewestVersion + 1];

}  // namespace

void ApiBuildSupportBitmaps(DriverContext* ctx) {
  const int32_t version = g_support.version;
  const bool keep = version >= 0 && version <= kApiNewestVersion;
  if (keep) {
    std::lock_guard<std::mutex> lock(g_builtMu);
    const BuiltBits& b = g_built[version];
    if (b.built) {
      memcpy(g_support.capsBits, b.caps, kApiBitmapBytes);
      memcpy(g_support.statusBits, b.status, kApiBitmapBytes);
      return;
    }
  }
  memset(g_support.capsBits, 0, kApiBitmapBytes);
  memset(g_support.statusBits, 0, kApiBitmapBytes);
  const BYTE* capsModel = ApiGetModelSupportBits(ctx, 0);
  // Only the ids the model offers are looked up: the gap between the low
  // and the high ids would each search the extra table in vain.
  for (uint32_t id = 1; id <= kCapsHighLast; ++id) {
    if (!ApiBitTest(capsModel, id)) continue;
    if (ApiIsCapsRecordEnabled(id)) ApiBitSet(g_support.capsBits, id);
  }
  const BYTE* statusModel = ApiGetModelSupportBits(ctx, 1);
  for (uint32_t id = 1; id <= kStatusHighLast; ++id) {
    if (!ApiBitTest(statusModel, id)) continue;
    if (ApiIsStatusRecordEnabled(id)) ApiBitSet(g_support.statusBits, id);
  }
  if (keep) {
    std::lock_guard<std::mutex> lock(g_builtMu);
    BuiltBits& b = g_built[version];
    memcpy(b.caps, g_support.capsBits, kApiBitmapBytes);
    memcpy(b.status, g_support.statusBits, kApiBitmapBytes);
    b.built = true;
  }
}

bool ApiIsIdSupported(int kind, uint32_t id) {
  if (kind == 0 && ApiFindExtraCapsRecord(id)) return true;
  return ApiBitTest(kind == 1 ? g_support.statusBits : g_support.capsBits, id);
}

// ---------------------------------------------------------------------------
// Per-handle state.

ApiState* ApiGetState(DriverContext* ctx) {
  if (!ctx) return nullptr;
  std::lock_guard<std::mutex> lock(g_statesMu);
  auto it = States().find(ctx);
  return it == States().end() ? nullptr : it->second;
}

ApiState* ApiAttachState(DriverContext* ctx) {
  if (!ctx) return nullptr;
  auto* state = static_cast<ApiState*>(SysAllocZeroed(sizeof(ApiState)));
  if (!state) return nullptr;
  // The lock table is sized for the newest version, whatever the process's
  // maximum is now: another printer's enable or version check may raise
  // the maximum (and with it the current version) later, and the rows in
  // use never pass this count.
  state->lockRows = ApiStatusLimitAt(kApiNewestVersion, 1);
  // Not cleared: the first rebuild of the table clears it whole
  // (lockFilled), and no row is read before.
  state->lockTable = static_cast<BYTE*>(SysAllocUncleared(static_cast<SIZE_T>(state->lockRows) * kLockRowBytes));
  // Not cleared first: the settings are copied into it whole below.
  state->quality = static_cast<BYTE*>(SysAllocUncleared(DmSettingsBufferSize()));
  BYTE* settings = CtxGetDevmode(ctx);
  if (!state->lockTable || !state->quality || !settings) {
    SysFree(state->lockTable);
    SysFree(state->quality);
    SysFree(state);
    return nullptr;
  }
  memcpy(state->quality, settings, DmSettingsBufferSize());
  state->lastError = 0;
  std::lock_guard<std::mutex> lock(g_statesMu);
  States()[ctx] = state;
  return state;
}

void ApiDetachState(DriverContext* ctx) {
  ApiState* state = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_statesMu);
    auto it = States().find(ctx);
    if (it == States().end()) return;
    state = it->second;
    States().erase(it);
  }
  SysFree(state->lockTable);
  SysFree(state->quality);
  SysFree(state);
}

void ApiSetLastError(DriverContext* ctx, int32_t code) {
  if (ApiGetVersion() <= 8) return;
  if (ApiState* s = ApiGetState(ctx)) s->lastError = code;
}

int32_t ApiGetLastErrorOf(DriverContext* ctx) {
  ApiState* s = ApiGetState(ctx);
  if (!s || ApiGetVersion() <= 8) return -1;
  return s->lastError;
}
