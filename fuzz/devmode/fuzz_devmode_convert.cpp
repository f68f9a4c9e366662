// Fuzz target: any bytes as an application's devmode, through the
// conversion request (each mode, into targets of each form), copy-in into a
// context's devmode followed by the repair pass, copy-out with the bytes as
// the caller's template, and the devmode merge into a context of this
// build. The first byte steers (target form, merge
// flags); the rest is the devmode, placed in a buffer exactly as long as the
// bytes its own header lets a reader take (at most 220 public bytes, and a
// private part of at most 1016 only behind a 188/212/220-byte public part),
// so AddressSanitizer catches any read beyond that. A malformed result of
// this driver's own devmode aborts.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "datafile/image_compile.h"
#include "rules/rule_eval.h"
#include "support/parse_builder.h"
#include "plat/plat.h"
#include "scratch_root.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/dm_convert.h"
#include "devmode/dm_defaults.h"
#include "devmode/dm_merge.h"
#include "rules/dm_repair.h"
#include "settings/item_store.h"
#include "settings/lookup_tables.h"
#include "win/kernel.h"
#include "win/winspool.h"
#include "settings/item_ids.h"

namespace {

DriverContext* Setup() {
  static DriverContext* ctx = [] {
    const char* root = MakeScratchRoot("zema-fuzz-dm");
    if (!root || !PlatInit(root)) abort();
    CtxStepTable() = CtxStepDefaults();
    DriverContext* c = CtxCreateWithFlags(nullptr, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
    if (!c) abort();
    // Item 89 Numeric 25..400, item 37 a preset list, item 399 a pick list
    // 1..9 with value 3 disabled and 4 cautioned, item 92 an N-up list with
    // its switch 56 Boolean.
    imgtest::ParseBuilder b;
    b.Judge(1, {{2, 1}});
    b.Numeric(b.Feature(99, 89, kUiNumeric), 100, 25, 400);
    auto* preset = b.Feature(46, 37, kUiPickOne);
    b.Option(preset, 119);
    b.Option(preset, 120);
    auto* gamma = b.Feature(408, 399, kUiPickOne);
    for (uint16_t v = 1; v <= 9; ++v) b.Option(gamma, v);
    auto* rows = b.Entry(b.st->items, 1);
    b.AddRow(rows, DfItemRow{nullptr, 3, 1, 0, 0});
    b.AddRow(rows, DfItemRow{nullptr, 4, 0, 1, 0});
    b.Exclusive(408, 0, 0, 1, 0, 0);
    b.Boolean(b.Feature(65, 56, kUiBoolean), 1, "ON", "OFF");
    auto* nup = b.Feature(102, 92, kUiPickOne);
    for (uint16_t v : {1, 2, 3, 33, 34, 65, 97, 129, 130, 161, 163}) b.Option(nup, v);
    DataImage* image = ImgSerialize(b.st);
    if (!image) abort();
    c->image = image;
    if (RuleStackAlloc(c) != 0) abort();
    return c;
  }();
  return ctx;
}

bool KnownSize(uint16_t s) { return s == 188 || s == 212 || s == 220; }

// Bytes a reader may take from a devmode with this header.
size_t ReadableBytes(const uint8_t* header) {
  const uint16_t size = DmLoadU16(header, kDmOffSize);
  const uint16_t extra = DmLoadU16(header, kDmOffDriverExtra);
  size_t n = std::min<size_t>(size, kDmPublicSize);
  if (KnownSize(size)) n = size_t{size} + std::min<size_t>(extra, kDmPrivateSize);
  return std::max<size_t>(n, kDmHeaderBytes);
}

// The context's devmode keeps its own form whatever came in. (A partial
// private part may bring foreign region starts along; those copies are
// never used to address a value, so they are not checked here.)
void CheckOwnDevmode(const BYTE* dm) {
  if (DmLoadU16(dm, kDmOffSize) != 220 || DmLoadU16(dm, kDmOffDriverExtra) != 1016 ||
      DmLoadU16(dm, kDmOffSpecVersion) != 0x401 ||
      DmLoadU16(dm, kDmOffDriverVersion) != kDmDriverVersion) {
    abort();
  }
}

void ResetOwnDevmode(BYTE* dm) {
  std::memset(dm, 0, kDmTotalSize);
  DmStoreU16(dm, kDmOffSpecVersion, 0x401);
  DmStoreU16(dm, kDmOffDriverVersion, kDmDriverVersion);
  DmStoreU16(dm, kDmOffSize, 220);
  DmStoreU16(dm, kDmOffDriverExtra, 1016);
  DmWriteRegionOffsets(dm);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  DriverContext* ctx = Setup();
  const uint8_t control = data[0];
  ++data;
  --size;

  // The devmode: the input bytes in a buffer exactly as long as its header
  // lets anyone read (zero-padded when the input is shorter).
  uint8_t header[kDmHeaderBytes] = {};
  std::memcpy(header, data, std::min<size_t>(size, sizeof header));
  std::vector<uint8_t> dm(ReadableBytes(header), 0);
  std::memcpy(dm.data(), data, std::min(size, dm.size()));

  // The conversion request in each mode, into a target of the chosen form.
  static const uint16_t kForms[][2] = {{220, 1016}, {188, 1016}, {212, 0}, {220, 0}, {212, 1016}};
  const auto& form = kForms[control % 5];
  for (DWORD mode : {DWORD{CDM_CONVERT}, DWORD{CDM_CONVERT351}, DWORD{CDM_DRIVER_DEFAULT}, DWORD{3}}) {
    const size_t n = mode == CDM_CONVERT351 ? kDmConvert351Size : size_t{form[0]} + form[1];
    std::vector<uint8_t> out(n, 0);
    DmStoreU16(out.data(), kDmOffSize, form[0]);
    DmStoreU16(out.data(), kDmOffDriverExtra, form[1]);
    DWORD cb = static_cast<DWORD>(n);
    const int ret = DmConvertDevModeCore(u"P", dm.data(), out.data(), &cb, mode);
    if (ret < 0 || ret > 2 || (ret != 0 && cb > n)) abort();
  }

  // Copy-in and the repair pass under the chosen merge flags.
  BYTE* own = CtxGetDevmode(ctx);
  ResetOwnDevmode(own);
  DmCopyInDevmode(dm.data(), own);
  CheckOwnDevmode(own);
  static const DWORD kFlags[] = {0, kMergeKeepDisabled, kMergeClampScale,
                                 kMergeKeepDisabled | kMergeClampScale};
  ctx->work->mergeFlags = kFlags[(control >> 3) & 3];
  DmRunRepairPass(own, ctx, (control & 0x20) ? kDmPassDefaults : kDmPassMerge);
  CheckOwnDevmode(own);
  const LONG scale = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmScaleH));
  if (scale < 25 || scale > 400) abort();

  // Copy-out with the bytes as the caller's template: never more than the
  // context's own devmode.
  std::vector<uint8_t> out(kDmTotalSize, 0);
  DmCopyOutDevmode(own, dm.data(), out.data(), ctx);

  // The merge into settings of this build: whatever came in, the result is
  // this build's layout with its public fields in range.
  ResetOwnDevmode(own);
  DmWriteHeaderFields(own, kDmPrivSignature, kDmPrivateSize, kDmPrivVersion);
  DmStoreU8(own, kDmOffModelCode, kDmModelCode);
  static const DWORD kMergeFlags[] = {kMergeInBuffer, 0x10008, 0x1000008, kMergeDocProps | kMergePrompt,
                                      0x4000008, 0x40080008, 0x10000008, 0x20008};
  if (!DmMergeInput(ctx, (control & 0x40) ? nullptr : dm.data(), kMergeFlags[(control >> 1) & 7])) abort();
  CheckOwnDevmode(own);
  if (!DmPrivateIsSameLayout(own)) abort();
  const LONG orientation = DmLoadI16(own, kDmOffOrientation);
  const LONG dmScale = DmLoadI16(own, kDmOffScale);
  const LONG copies = DmLoadI16(own, kDmOffCopies);
  // The print quality is a valid one, or (after a resynchronisation from
  // the items) what the resolution item holds: this image gives that item
  // no feature, so nothing constrains it.
  const LONG quality = DmLoadI16(own, kDmOffPrintQuality);
  const bool qualityOk = ItemIsValidValue(14, quality) || quality == static_cast<LONG>(ItemGetById(ctx, ItemId::zdmDstResolutionW));
  if ((orientation != 1 && orientation != 2) || dmScale < 1 || dmScale > 1000 || copies < 1 || copies > 999 ||
      (DmLoadU32(own, kDmOffFields) & DM_SCALE) || DmLoadI16(own, kDmOffYResolution) != quality || !qualityOk) {
    abort();
  }
  return 0;
}
