// The events each feature module's record names are all its callback acts
// on: a broadcast passes a module by for any other event, so the callback,
// asked with such an event on a context of the built-in model, must answer
// 0 and leave the settings, the work area, the item records, its private
// data and the argument record as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "modules/module_table.h"
#include "settings/devmode_layout.h"
#include "settings/item_table.h"
#include "settings/modules.h"
#include "support/context_fixture.h"

namespace {

const char* const kModuleNames[kFeatureModuleCount] = {"presets", "stamps",  "colour",  "custom paper", "chapters",
                                                       "options", "fonts",   "summary", "settings lock", "job type"};

// Everything of the context a callback could change, as bytes.
std::vector<BYTE> StateOf(DriverContext* ctx, const FeatureModule& m) {
  std::vector<BYTE> bytes;
  auto add = [&bytes](const void* p, size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  add(ctx, sizeof(DriverContext));
  add(ctx->settings, DmSettingsBufferSize());
  add(ctx->work, sizeof(WorkArea));
  add(ctx->items->records, sizeof(ItemRecord) * static_cast<size_t>(ctx->items->count));
  if (m.privateData != nullptr) add(m.privateData, static_cast<size_t>(m.privateSize));
  return bytes;
}

class ModuleEventsTest : public ModelPrinterTest {
 protected:
  ModuleEventsTest() : ModelPrinterTest(u"Module Events Printer") {}
};

}  // namespace

TEST_F(ModuleEventsTest, EventsOutsideARecordsSetAreNotActedOn) {
  const ModuleList* list = ctx_->work->modules;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, kFeatureModuleCount);
  // The codes 0-127 and a few beyond them.
  std::vector<LONG> codes = {-1, 128, 1000};
  for (LONG e = 0; e <= 127; ++e) codes.push_back(e);

  for (LONG i = 0; i < list->count; ++i) {
    const FeatureModule& m = list->modules[i];
    ASSERT_EQ(m.fnEvent, kFeatureModuleTable[i].fnEvent) << kModuleNames[i];
    ASSERT_EQ(m.events.callback, m.fnEvent) << kModuleNames[i] << ": the set describes another callback";
    for (LONG code : codes) {
      if (m.events.Has(code)) continue;
      SCOPED_TRACE(testing::Message() << kModuleNames[i] << ", event " << code);
      // Three argument records: none, all zero, and one whose every word
      // points at a zero block (a control, page or item of id 0).
      alignas(16) BYTE zeros[512] = {};
      alignas(16) BYTE target[4096] = {};
      void* pointers[64];
      for (void*& p : pointers) p = target;
      for (void* args : {static_cast<void*>(nullptr), static_cast<void*>(zeros), static_cast<void*>(pointers)}) {
        const std::vector<BYTE> before = StateOf(ctx_, m);
        EXPECT_EQ(m.fnEvent(ctx_, code, args, m.privateData), 0);
        EXPECT_TRUE(StateOf(ctx_, m) == before) << "the context changed";
        const auto zero = [](BYTE b) { return b == 0; };
        EXPECT_TRUE(std::all_of(zeros, zeros + sizeof zeros, zero) && std::all_of(target, target + sizeof target, zero))
            << "the argument record changed";
        EXPECT_TRUE(std::all_of(pointers, pointers + 64, [&target](void* p) { return p == target; }))
            << "the argument record changed";
      }
    }
  }
}
