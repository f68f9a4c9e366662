// Dispatch of commands, page hooks and events over a recording module
// table: table order, the first answer stops the walk.
#include <string>
#include <vector>

#include "support/context_fixture.h"
#include "plat/plat.h"

namespace {

std::vector<std::string> g_calls;
// Which module (index) answers which event; -1 none.
int g_answerer = -1;

template <int N>
LONG RecordEvent(DriverContext*, LONG event, void*, void*) {
  g_calls.push_back("ev" + std::to_string(event) + "@" + std::to_string(N));
  return N == g_answerer ? 1 : 0;
}
template <int N>
LONG RecordCommand(DriverContext*, WORD command, void*) {
  g_calls.push_back("cmd" + std::to_string(command) + "@" + std::to_string(N));
  return N == g_answerer ? 1 : 0;
}
template <int N>
LONG RecordHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void* priv) {
  g_calls.push_back("hook@" + std::to_string(N));
  return N == g_answerer ? 42 : 0;
}

const FeatureModule kRecording[3] = {
    {0, nullptr, RecordCommand<0>, RecordHook<0>, RecordEvent<0>},
    {4, nullptr, RecordCommand<1>, RecordHook<1>, RecordEvent<1>},
    {0, nullptr, RecordCommand<2>, RecordHook<2>, RecordEvent<2>},
};

class ModulesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ModSetTable(kRecording, 3);
    g_answerer = -1;
    g_calls.clear();
    rec_ = zematest::NewContext(4);
    ASSERT_NE(rec_, nullptr);
  }
  void TearDown() override {
    CtxReleaseEx(rec_, kReleaseDestroy);
    EngineTest::TearDown();
  }
  DriverContext* rec_ = nullptr;
};

}  // namespace

TEST_F(ModulesTest, LoadedEventReachesEveryModuleInOrder) {
  // Creation broadcast event 1, nobody answering, as the first event.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ev1@0", "ev1@1", "ev1@2"}));
}

TEST_F(ModulesTest, FirstAnswerStopsTheWalk) {
  struct Case {
    int answerer;
    std::vector<std::string> calls;
  } cases[] = {
      {0, {"ev3@0"}},
      {1, {"ev3@0", "ev3@1"}},
      {-1, {"ev3@0", "ev3@1", "ev3@2"}},
  };
  for (const Case& c : cases) {
    g_answerer = c.answerer;
    g_calls.clear();
    ModBroadcast(rec_, kModEvControlEnable, nullptr);
    EXPECT_EQ(g_calls, c.calls) << c.answerer;
  }
  g_answerer = 1;
  g_calls.clear();
  ModSendCommand(rec_, 7);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"cmd7@0", "cmd7@1"}));
  g_calls.clear();
  EXPECT_EQ(ModDispatchPageHook(rec_, nullptr, nullptr, 0, 0, 0), 42);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hook@0", "hook@1"}));
}

TEST_F(ModulesTest, PrivateDataAndLoadData) {
  ModuleList* list = rec_->work->modules;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 3);
  EXPECT_EQ(list->modules[0].privateData, nullptr);
  EXPECT_NE(list->modules[1].privateData, nullptr);
  EXPECT_EQ(ModLoadData(rec_), 1);  // nobody answers event 12
}

TEST_F(ModulesTest, UnloadBroadcastsEventTwoLast) {
  g_calls.clear();
  ModUnloadAll(rec_);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ev2@0", "ev2@1", "ev2@2"}));
  g_calls.clear();
  ModBroadcast(rec_, kModEvLoaded, nullptr);  // no list any more: nothing is called
  EXPECT_TRUE(g_calls.empty());
}

// A list whose records cannot be had holds no modules; a module whose
// private data cannot be had is left out and the others are still asked.
TEST_F(ModulesTest, RefusedAllocationsWhileLoading) {
  struct Case {
    LONG allowed;  // allocations that succeed: the list, its records, module 1's data
    LONG count;
    std::vector<std::string> calls;
  } cases[] = {
      {0, 0, {}},
      {1, 0, {}},
      {2, 3, {"ev1@0", "ev1@2"}},
      {3, 3, {"ev1@0", "ev1@1", "ev1@2"}},
  };
  for (const Case& c : cases) {
    ModUnloadAll(rec_);
    g_calls.clear();
    PlatFailGlobalAllocAfter(c.allowed);
    ModLoadAll(rec_);
    PlatFailGlobalAllocAfter(-1);
    EXPECT_EQ(g_calls, c.calls) << c.allowed;
    ModuleList* list = rec_->work->modules;
    EXPECT_EQ(list ? list->count : 0, c.count) << c.allowed;
    g_calls.clear();
    ModSendCommand(rec_, 7);
    EXPECT_EQ(g_calls.size(), c.calls.size()) << c.allowed;
  }
}

// A module is offered only the events its record's set names; a record
// whose callback is not the one its set describes (a listener put in its
// place), or that has no set, is offered every event; the first answer
// still stops the walk.
TEST_F(ModulesTest, EventSetsChooseWhoIsAsked) {
  const FeatureModule stated[4] = {
      {0, nullptr, nullptr, nullptr, RecordEvent<0>, ModEventSetOf(RecordEvent<0>, {kModEvControlEnable})},
      {0, nullptr, nullptr, nullptr, RecordEvent<1>},
      {0, nullptr, nullptr, nullptr, RecordEvent<2>,
       ModEventSetOf(RecordEvent<2>, {kModEvControlEnable, kModEvVetoItemLoad})},
      {0, nullptr, nullptr, nullptr, RecordEvent<3>, ModEventSetOf(RecordEvent<0>, {kModEvControlEnable})},
  };
  struct Case {
    LONG event;
    int answerer;
    std::vector<std::string> calls;
  } cases[] = {
      {kModEvVetoItemLoad, -1, {"ev5@1", "ev5@2", "ev5@3"}},
      {kModEvControlEnable, -1, {"ev3@0", "ev3@1", "ev3@2", "ev3@3"}},
      {kModEvControlEnable, 1, {"ev3@0", "ev3@1"}},
      {kModEvVetoFileItem, -1, {"ev6@1", "ev6@3"}},
      {200, -1, {"ev200@1", "ev200@3"}},
  };
  CtxReleaseEx(rec_, kReleaseDestroy);
  ModSetTable(stated, 4);
  rec_ = zematest::NewContext(4);
  ASSERT_NE(rec_, nullptr);
  for (const Case& c : cases) {
    g_answerer = c.answerer;
    g_calls.clear();
    ModBroadcast(rec_, c.event, nullptr);
    EXPECT_EQ(g_calls, c.calls) << "event " << c.event << ", answerer " << c.answerer;
  }
  // The listener a test puts in place of a callback on the live list hears
  // what its set leaves out.
  rec_->work->modules->modules[0].fnEvent = RecordEvent<2>;
  g_answerer = -1;
  g_calls.clear();
  ModBroadcast(rec_, kModEvVetoFileItem, nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ev6@2", "ev6@1", "ev6@3"}));
}

// A hook is offered only the control messages its record's set names; a
// message without a control, a page's own message (0x400 and up), a record
// whose hook is not the one its set describes, or that has no set, reach
// every hook; the first answer still stops the walk.
TEST_F(ModulesTest, PageMessageSetsChooseWhoIsAsked) {
  constexpr UINT kOwnMessage = 0x8001;
  const ModulePageMessageSet paintOnly = ModPageMessageSetOf(RecordHook<0>, {ModMsg::kPaint});
  const ModulePageMessageSet paintOrCommand = ModPageMessageSetOf(RecordHook<2>, {ModMsg::kPaint, ModMsg::kCommand});
  const ModulePageMessageSet othersPaint = ModPageMessageSetOf(RecordHook<0>, {ModMsg::kPaint});
  const FeatureModule stated[4] = {
      {0, nullptr, nullptr, RecordHook<0>, nullptr, {}, &paintOnly},
      {0, nullptr, nullptr, RecordHook<1>, nullptr},
      {0, nullptr, nullptr, RecordHook<2>, nullptr, {}, &paintOrCommand},
      {0, nullptr, nullptr, RecordHook<3>, nullptr, {}, &othersPaint},
  };
  CtxReleaseEx(rec_, kReleaseDestroy);
  ModSetTable(stated, 4);
  rec_ = zematest::NewContext(4);
  ASSERT_NE(rec_, nullptr);
  ControlRecord control{};
  struct Case {
    UINT message;
    bool withControl;
    int answerer;
    std::vector<std::string> calls;
  } cases[] = {
      {ModMsg::kPaint, true, -1, {"hook@0", "hook@1", "hook@2", "hook@3"}},
      {ModMsg::kPaint, true, 1, {"hook@0", "hook@1"}},
      {ModMsg::kCommand, true, -1, {"hook@1", "hook@2", "hook@3"}},
      {ModMsg::kDrawItem, true, -1, {"hook@1", "hook@3"}},
      {ModMsg::kDrawItem, false, -1, {"hook@0", "hook@1", "hook@2", "hook@3"}},
      {kOwnMessage, true, -1, {"hook@0", "hook@1", "hook@2", "hook@3"}},
  };
  for (const Case& c : cases) {
    g_answerer = c.answerer;
    g_calls.clear();
    ModDispatchPageHook(rec_, nullptr, c.withControl ? &control : nullptr, c.message, 0, 0);
    EXPECT_EQ(g_calls, c.calls) << "message " << c.message << (c.withControl ? " with" : " without")
                                << " a control, answerer " << c.answerer;
  }
  // The listener a test puts in place of a hook on the live list hears
  // what its set leaves out.
  rec_->work->modules->modules[0].fnPageHook = RecordHook<2>;
  g_answerer = -1;
  g_calls.clear();
  ModDispatchPageHook(rec_, nullptr, &control, ModMsg::kDrawItem, 0, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hook@2", "hook@1", "hook@3"}));
}

TEST_F(EngineTest, BuildTableAnswersTheEngineEvents) {
  ModuleTableHeader h{};
  ModGetTable(&h);
  EXPECT_EQ(h.count, 10);
  ModEvStandardPaperSmallArgs small{0};
  ModBroadcast(ctx_, kModEvStandardPaperSmall, &small);
  EXPECT_EQ(small.answer, 1);
  ModEvListAllArgs listAll{5};
  ModBroadcast(ctx_, kModEvResolutionList, &listAll);
  EXPECT_EQ(listAll.answer, 0);
  ModEvListAllArgs bins{0};
  ModBroadcast(ctx_, kModEvBinList, &bins);
  EXPECT_EQ(bins.answer, 0);
  EXPECT_EQ(ModJudgeHook(ctx_, 1292), 1) << "no profile selected: the colour module's item holds";
  EXPECT_EQ(ModJudgeHook(ctx_, 1293), 0);
  EXPECT_EQ(ModJudgeHook(ctx_, 5), 0);
}
