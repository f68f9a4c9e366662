// Writers and checks of the DriverDevmode's private header; the layout
// itself is in devmode_layout.h.
#include "settings/devmode_layout.h"

#include "settings/build_constants.h"
#include "settings/context.h"

void DmWriteRegionOffsets(void* devmode) {
  DmStoreU16(devmode, kDmOffRegion1Start, static_cast<uint16_t>(kDmRegion1Start));
  DmStoreU16(devmode, kDmOffRegion2Start, static_cast<uint16_t>(kDmRegion2Start));
  DmStoreU16(devmode, kDmOffRegion3Start, static_cast<uint16_t>(kDmRegion3Start));
}

bool DmRegionOffsetsValid(const void* devmode) {
  return DmLoadU16(devmode, kDmOffRegion1Start) == kDmRegion1Start &&
         DmLoadU16(devmode, kDmOffRegion2Start) == kDmRegion2Start &&
         DmLoadU16(devmode, kDmOffRegion3Start) == kDmRegion3Start;
}

void DmWriteHeaderFields(void* devmode, uint32_t signature, uint32_t privSize, uint32_t version) {
  std::memcpy(static_cast<uint8_t*>(devmode) + kDmOffProductTag, kDmProductTag,
              sizeof kDmProductTag);
  DmStoreU32(devmode, kDmOffHeaderWord, 0);
  DmStoreU32(devmode, kDmOffPrivSignature, signature);
  DmStoreU32(devmode, kDmOffPrivSize, privSize);
  DmStoreU32(devmode, kDmOffPrivVersion, version);
  DmWriteRegionOffsets(devmode);
}

void DmWritePrivateHeader(void* devmode, DriverContext* ctx) {
  if (devmode == nullptr) return;
  const ModelRecord* model = (ctx != nullptr && ctx->model != nullptr) ? ctx->model : TabGetModelRecord();
  // The record's field after the signature is 0 in this build, not a size:
  // the private size written is the layout's own 1016.
  DmWriteHeaderFields(devmode, model->privSignature, kDmPrivateSize, model->privVersion);
}
