// Settings-version steps (upgrade_steps.h).
#include "storage/upgrade_steps.h"
#include "settings/item_ids.h"
#include "settings/item_names.h"

#include "rules/rule_eval.h"
#include "settings/build_constants.h"
#include "settings/devmode_layout.h"
#include "settings/dm_convert.h"
#include "settings/item_store.h"
#include "settings/item_table.h"

namespace {

// The private version sits this far behind the end of the public part.
constexpr uint32_t kPrivVersionFromPublicEnd = kDmOffPrivVersion - kDmPublicSize;  // 137
constexpr uint32_t kPrivSignatureFromPublicEnd = kDmOffPrivSignature - kDmPublicSize;  // 129

}  // namespace

int UpgradeCompareVersions(DWORD a, DWORD b) {
  const DWORD aMajor = a / 100;
  const DWORD bMajor = b / 100;
  if ((aMajor <= 2 && bMajor <= 2) || aMajor < bMajor) return 2;
  if (aMajor == bMajor && a % 100 < b % 100) return 1;
  return 0;
}

int UpgradeCheckDevmodeVersion(const BYTE* devmode) {
  if (devmode == nullptr) return -1;
  const WORD size = DmLoadU16(devmode, kDmOffSize);
  if (size != kDmSize351 && size != kDmSize400 && size != kDmSize401) return 2;
  // The private version lies inside the private part only when the devmode
  // says it carries that much, and means this driver's version only behind
  // this driver's signature: a short or foreign private part is not read.
  if (DmLoadU16(devmode, kDmOffDriverExtra) < kPrivVersionFromPublicEnd + 4) return 2;
  if (DmLoadU32(devmode, size + kPrivSignatureFromPublicEnd) != kDmPrivSignature) return 2;
  return UpgradeCompareVersions(DmLoadU32(devmode, size + kPrivVersionFromPublicEnd),
                                TabGetModelRecord()->privVersion);
}

int UpgradeConvertDevmode(const BYTE* devmode, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || UpgradeCheckDevmodeVersion(devmode) != 1) return 0;
  const WORD size = DmLoadU16(devmode, kDmOffSize);
  const DWORD build = TabGetModelRecord()->privVersion;
  UpgradeRunConvertRules(DmLoadU32(devmode, size + kPrivVersionFromPublicEnd), build, ctx);
  DmStoreU32(ctx->settings, kDmOffPrivVersion, build);
  return 1;
}

int UpgradeRunConvertRules(DWORD from, DWORD to, DriverContext* ctx) {
  const FeatureNameEntry* feature = ItemFindFeatureName("ZPD_ConvertDevmode");
  if (feature == nullptr || feature->itemId == 0) return 0;
  for (DWORD v = from + 1; v <= to; ++v) {
    ItemSetById(ctx, ItemId::wdmConvertVersion, static_cast<LONG>(v));
    RuleApplyTransactByKey(feature->key, ctx);
    if (static_cast<DWORD>(ItemGetById(ctx, ItemId::wdmConvertVersion)) >= to) break;
  }
  return 1;
}
