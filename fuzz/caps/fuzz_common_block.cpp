// Fuzz target: any bytes as the work devmode a merge hands to the common
// settings block (laid over the context's own devmode, which keeps the
// buffer at its 1236 bytes), then the capability block built from settings
// that hold those bytes. The settings block is read whatever the rest of the
// devmode says; a block not marked present must leave the work devmode as
// it came, an applied block must give the context its own devmode back, and
// every capability block carries its fixed bytes.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rules/rule_eval.h"
#include "model_context.h"
#include "plat/plat.h"
#include "scratch_root.h"
#include "devmode/common_block.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"

namespace {

DriverContext* Setup() {
  static DriverContext* ctx = [] {
    const char* root = MakeScratchRoot("zema-fuzz-common");
    if (!root || !PlatInit(root)) abort();
    CtxStepTable() = CtxStepDefaults();
    return FuzzModelContext(CAPS_MODEL_FILE);
  }();
  return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DriverContext* ctx = Setup();
  // Every run starts from the same settings.
  static const std::vector<BYTE> fresh(ctx->settings, ctx->settings + kDmSettingsBufferSize);
  std::memcpy(ctx->settings, fresh.data(), fresh.size());

  std::vector<BYTE> work(fresh.begin(), fresh.begin() + kDmTotalSize);
  std::memcpy(work.data(), data, std::min<size_t>(size, kDmTotalSize));
  const std::vector<BYTE> incoming = work;
  const BYTE mode = work[kDmOffNcomMember + kCommonMode];
  const bool present = work[kDmOffNcomMember + kCommonPresent] == 1;

  const int r = CommonApply(ctx, work.data());
  if (r != 0 && r != 1) abort();
  if (!present && work != incoming) abort();
  const bool resets = mode == kCommonModeDefaults || mode == kCommonModeDefaultsAndDevice;
  if (present && !resets && mode != kCommonModeDevice &&
      std::memcmp(ctx->settings, fresh.data(), kDmTotalSize) != 0) {
    abort();
  }

  // The capability block of settings that hold the incoming bytes.
  std::memcpy(ctx->settings, work.data(), kDmTotalSize);
  CommonBuildCapsBlock(ctx);
  const BYTE* caps = ctx->settings + kDmOffNcomCaps;
  if (caps[3] != 3 || caps[11] != 1 || caps[12] != 0x3F || caps[17] != 1) abort();
  for (uint32_t i = 0; i < kCommonBlockBytes; ++i) {
    if (ctx->settings[kDmOffNcomMember + i] != 0) abort();
  }
  return 0;
}
