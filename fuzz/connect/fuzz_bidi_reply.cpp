// Fuzz target: any bytes as the device's answers to the reply mapping. The
// input is a list of answers, each "kind (1 byte: 0 data id, 1 channel sub
// id), id (2 bytes), reported size (2 bytes), result (4 bytes), flags (1
// byte: bit 0 the read or channel call fails, bit 1 the size query fails
// with last error 5), length (2 bytes), that many bytes"; the first byte
// says whether option data is wanted (bit 0) and a batch-install file
// governs (bit 1). The library this plays copies at most the size it is
// given, so whatever the sizes, counts and texts say, every read of the
// mapping must stay inside its blocks (ASan checks) and every text item
// must stay terminated within its field.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "connect/bidi_reply.h"
#include "model_context.h"
#include "plat/plat.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "win/kernel.h"

namespace {

struct Answer {
  DWORD size = 0;
  DWORD result = 0;
  BYTE flags = 0;
  std::string bytes;
};
std::map<std::pair<int, DWORD>, Answer> g_answers;
int g_wanted = 0;
int g_batch = 0;

const Answer* Find(int kind, DWORD id) {
  auto it = g_answers.find({kind, id});
  return it == g_answers.end() ? nullptr : &it->second;
}

void CopyOut(const Answer& a, BYTE* buffer, DWORD size) {
  std::memcpy(buffer, a.bytes.data(), std::min<size_t>(a.bytes.size(), size));
}

BOOL OpenChannel(HANDLE, HANDLE* channel, DWORD, DWORD) {
  *channel = reinterpret_cast<HANDLE>(0x53);
  return TRUE;
}
DWORD GetData(HANDLE, DWORD id, BYTE* buffer, DWORD size, DWORD* needed) {
  const Answer* a = Find(0, id);
  *needed = a ? a->size : 0;
  if (!buffer || !a) return 0;
  if (a->flags & 1) return static_cast<DWORD>(-1);
  CopyOut(*a, buffer, size);
  return a->result;
}
BOOL GetChannelData(HANDLE, DWORD, DWORD sub, BYTE* buffer, DWORD size, DWORD* needed) {
  const Answer* a = Find(1, sub);
  *needed = a ? a->size : 0;
  if (!a) return TRUE;
  if (!buffer && (a->flags & 2)) {
    SetLastError(5);
    return FALSE;
  }
  if (buffer && (a->flags & 1)) return FALSE;
  if (buffer) CopyOut(*a, buffer, size);
  return TRUE;
}

LONG Modules(DriverContext*, LONG event, void* args, void*) {
  if (event == kModEvDeviceOptionQuery) static_cast<ModEvResultArgs*>(args)->result = g_wanted;
  if (event == kModEvTrayFlagKind) {
    auto* a = static_cast<ModEvTrayFlagKindArgs*>(args);
    a->result = (a->trayFlags & (a->kind == 0 ? 0xE0u : 0x10u << a->kind)) != 0;
  }
  return 0;
}
const FeatureModule kModules[1] = {{0, nullptr, nullptr, nullptr, Modules}};
int HasBatch(DriverContext*) { return g_batch; }
void ResetMedia(DriverContext*) {}
const BidiReplyServices kServices = {HasBatch, ResetMedia};

DriverContext* Setup() {
  static DriverContext* ctx = [] {
    char tmpl[] = "/tmp/zema-fuzz-bidi-XXXXXX";
    const char* root = mkdtemp(tmpl);
    if (!root || !PlatInit(root)) abort();
    CtxStepTable() = CtxStepDefaults();
    ModSetTable(kModules, 1);
    return FuzzModelContext(BIDI_MODEL_FILE);
  }();
  return ctx;
}

uint32_t Take(const uint8_t*& p, const uint8_t* end, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes && p < end; ++i) v |= static_cast<uint32_t>(*p++) << (8 * i);
  return v;
}

// A text item's field must hold a terminator.
void CheckTerminated(DriverContext* ctx, WORD id) {
  ItemRecord* rec = nullptr;
  ItemGetById(ctx, id, &rec);
  const BYTE* p = rec ? ItemValueAddress(ctx, rec) : nullptr;
  if (p && !std::memchr(p, 0, ItemDescSize(rec->desc))) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DriverContext* ctx = Setup();
  static const std::vector<BYTE> fresh(ctx->settings, ctx->settings + kDmSettingsBufferSize);
  std::memcpy(ctx->settings, fresh.data(), fresh.size());

  const uint8_t* p = data;
  const uint8_t* end = data + size;
  const uint32_t mode = Take(p, end, 1);
  g_wanted = mode & 1;
  g_batch = (mode >> 1) & 1;
  g_answers.clear();
  while (p < end) {
    const int kind = static_cast<int>(Take(p, end, 1) & 1);
    const DWORD id = Take(p, end, 2);
    Answer a;
    a.size = Take(p, end, 2);
    a.result = Take(p, end, 4);
    a.flags = static_cast<BYTE>(Take(p, end, 1));
    const size_t length = std::min<size_t>(Take(p, end, 2), static_cast<size_t>(end - p));
    a.bytes.assign(reinterpret_cast<const char*>(p), length);
    p += length;
    g_answers[{kind, id}] = a;
  }

  BidiApiTable api{};
  api.openChannel = OpenChannel;
  api.getData = GetData;
  api.getChannelData = GetChannelData;
  const BidiReplySource src{&api, reinterpret_cast<HANDLE>(0x51), reinterpret_cast<HANDLE>(0x52), &kServices};
  BidiReadTrays(src, ctx);
  BidiReadOptions(src, ctx);
  BidiReadMemory(src, ctx);
  BidiReadSystemVersion(src, ctx);
  BidiReadCustomMedia(src, ctx);
  BidiReadChannel(src, ctx);
  BidiReadEmulationVersion(src, ctx);
  for (WORD id : {ItemId::zdmSystemVersion, ItemId::zdmEmulationVersion, ItemId::zdmOther}) CheckTerminated(ctx, id);
  for (WORD k = 0; k < 16; ++k) CheckTerminated(ctx, static_cast<WORD>(ItemId::wdmCustomMedia1Name + k));
  return 0;
}
