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

// An INI-mode walk asks the vetoes only about the run of ids the modules
// name: every item of the built-in model's table outside that run must be
// one the vetoes leave alone, for a load and a save alike, or the walk
// would drop an item the vetoes let through.
TEST_F(ModuleEventsTest, IniModeRunHoldsEveryItemTheVetoesLetThrough) {
  ModEvIniModeItemsArgs run{0, 0xFFFF};
  ModBroadcast(ctx_, kModEvIniModeItems, &run);
  int through = 0;
  for (int i = 0; i < ctx_->items->count; ++i) {
    ItemRecord* rec = &ctx_->items->records[i];
    for (LONG event : {static_cast<LONG>(kModEvVetoItemSave), static_cast<LONG>(kModEvVetoItemLoad)}) {
      ModEvVetoItemArgs veto{2, rec, 0};
      ModBroadcast(ctx_, event, &veto);
      if (veto.skip == 1) continue;
      ++through;
      EXPECT_TRUE(rec->id >= run.first && rec->id <= run.last)
          << "item " << rec->id << " passes the vetoes of event " << event << " outside the run " << run.first
          << "-" << run.last;
    }
  }
  EXPECT_GT(through, 0) << "the vetoes let no item through";
}
