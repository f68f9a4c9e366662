// Device reply mapping through the device-query stand-in: reply scripts of
// the simulated printer in, device-region items out, on contexts of the
// built-in model. The chapters and job-type modules that answer the tray
// events (21, 8) are not part of this build yet, so a small module plays
// their answers; without it no module answers, which is the "option data
// not wanted" case.
#include "connect/bidi_reply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "connect/bidi_device.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "support/model_image.h"
#include "win/loader.h"

namespace {

std::vector<LONG> g_events;
bool g_answerOptions = true;

// Plays the job-type module (event 21: option data wanted) and the chapters
// module (event 8: kind 1/2/3 from attribute bits 0x20/0x40/0x80, kind 0
// any of them; event 9 sets BidiFunc bit 0x20 so that its pointer is seen).
LONG PlayModules(DriverContext*, LONG event, void* args, void*) {
  g_events.push_back(event);
  if (event == kModEvDeviceOptionQuery && g_answerOptions) {
    static_cast<ModEvResultArgs*>(args)->result = 1;
  } else if (event == kModEvTrayFlagKind) {
    auto* a = static_cast<ModEvTrayFlagKindArgs*>(args);
    const DWORD mask = a->kind == 0 ? 0xE0 : 0x10u << a->kind;
    a->result = (a->trayFlags & mask) != 0;
  } else if (event == kModEvSetChapterTray) {
    *static_cast<ModEvSetChapterTrayArgs*>(args)->flagByte |= 0x20;
  }
  return 0;
}
const FeatureModule kPlayers[1] = {{0, nullptr, nullptr, nullptr, PlayModules}};

const ValueMapRow kMap[] = {{1, 1}, {3, 2}, {5, 3}, {263, 4}, {269, kValueMapNotOffered}, {0, kValueMapEnd}};

int g_batch = 0;
int g_resets = 0;
int HasBatch(DriverContext*) { return g_batch; }
void ResetCustomMedia(DriverContext*) { ++g_resets; }
const BidiReplyServices kServices = {HasBatch, ResetCustomMedia};

class BidiReplyTest : public dmtest::ModelImageTest {
 protected:
  void SetUp() override {
    dmtest::ModelImageTest::SetUp();
    ModSetTable(kPlayers, 1);
    g_events.clear();
    g_answerOptions = true;
    g_batch = 0;
    g_resets = 0;
    ctx_ = Create();
    ASSERT_NE(ctx_, nullptr);
    // The built catalogue carries no value maps yet, so no paper or media
    // value would count as listed and every tray would read 0. The tray
    // paper and media items get a small map here: A4 (1), Letter (3),
    // A5 (5), mark sheet 263 and plain 1 offered, 269 not offered.
    for (WORD id : {ItemId::zdmTray1Paper, static_cast<WORD>(ItemId::zdmTray1Paper + 2), ItemId::zdmMediaType}) {
      ItemRecord* rec = nullptr;
      ItemGetById(ctx_, id, &rec);
      ASSERT_NE(rec, nullptr);
      rec->extra->valueMap = kMap;
    }
  }
  void TearDown() override {
    Close();
    CtxReleaseEx(ctx_, kReleaseDestroy);
    ModSetTable(nullptr, 0);
    dmtest::ModelImageTest::TearDown();
  }

  // Loads the stand-in with the script and opens printer and request as the
  // query does.
  void Open(const std::string& script) {
    device_.Script(script);
    lib_ = LoadLibraryW(kBidiDllName);
    ASSERT_NE(lib_, nullptr);
    auto init = reinterpret_cast<BidiInitializeFn>(GetProcAddress(lib_, kBidiInitV2Name));
    ASSERT_NE(init, nullptr);
    ASSERT_TRUE(init(&api_));
    DWORD ready = 0, out = 0;
    ASSERT_TRUE(api_.openPrinter(u"Office", &src_.printer, &ready));
    ASSERT_TRUE(api_.openRequest(src_.printer, &src_.request, 0x2011C, &out));
    src_.api = &api_;
    src_.services = &kServices;
  }
  void Close() {
    if (!lib_) return;
    api_.closePrinter(src_.printer);
    FreeLibrary(lib_);
    lib_ = nullptr;
  }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }
  std::string Text(WORD id) {
    ItemRecord* rec = nullptr;
    ItemGetById(ctx_, id, &rec);
    WCHAR buffer[300] = {};
    ItemGetString(ctx_, rec, buffer, 300);
    std::string out;
    for (const WCHAR* p = buffer; *p; ++p) out.push_back(static_cast<char>(*p));
    return out;
  }
  bool Heard(LONG event) { return std::find(g_events.begin(), g_events.end(), event) != g_events.end(); }
  bool Listed(WORD id, LONG value) {
    ItemRecord* rec = nullptr;
    ItemGetById(ctx_, id, &rec);
    return ItemIsValueListed(ctx_, rec, value) != 0;
  }

  bidtest::SimulatedPrinter device_;
  HMODULE lib_ = nullptr;
  BidiApiTable api_{};
  BidiReplySource src_{};
  DriverContext* ctx_ = nullptr;
};

TEST_F(BidiReplyTest, TraysTable) {
  struct Case {
    const char* name;
    std::string script;
    bool options;  // a module wants option data
    // expected items (id, value); -1 for "left as the sentinel"
    std::vector<std::pair<WORD, LONG>> items;
    BYTE funcSet, funcClear;
  };
  const LONG a4 = 1;  // paper value of printer code 23 (and rotated 22)
  const std::vector<Case> cases = {
      {"codes 3/5/101, attributes 4/4/0: cover from the first in priority",
       "trays = 3,5,101\npaper = 23,23,23\ntraymedia = 1,1,1\nattributes = 4,4,0\n", true,
       {{ItemId::zdmTrayField0, 1}, {ItemId::zdmTrayField0 + 2, 1}, {ItemId::zdmTrayField0 + 29, 1},
        {ItemId::zdmCoverDefTray, 1}, {ItemId::zdmTrayLock0, 0}},
       0x1, 0x40},
      {"no cover candidate: code 3's source, bit 0x1 clear",
       "trays = 5,4\npaper = 23,23\ntraymedia = 1,1\nattributes = 0,0\n", true,
       {{ItemId::zdmCoverDefTray, 1}, {ItemId::zdmMPDefTray, 1}, {ItemId::zdmReverseCoverDefTray, 1}},
       0, 0x1 | 0x2 | 0x40},
      {"reverse cover and mark sheet candidates; a locked tray",
       "trays = 3,5\npaper = 23,23\ntraymedia = 1,1\nattributes = 0x208,0x201\n", true,
       {{ItemId::zdmMPDefTray, 1}, {ItemId::zdmReverseCoverDefTray, 1}, {ItemId::zdmTrayLock0, 0},
        {ItemId::zdmTrayLock0 + 2, 1}},
       0x2 | 0x40, 0x1},
      {"rotated-only paper: value and orientation bit 1; unknown code: 0 and bit 1",
       "trays = 3,5\npaper = 22,999\ntraymedia = 1,1\nattributes = 0,0\n", true,
       {{ItemId::zdmTray1Paper, a4}, {ItemId::zdmTrayOrient0, 1}, {ItemId::zdmTray1Paper + 2, 0},
        {ItemId::zdmTrayOrient0 + 2, 1}},
       0, 0},
      {"paper code 0 stored as 0, not rotated",
       "trays = 3\npaper = 0\ntraymedia = 0\nattributes = 0\n", true,
       {{ItemId::zdmTray1Paper, 0}, {ItemId::zdmTrayOrient0, 0}, {ItemId::zdmTray1Media, 0}},
       0, 0},
      {"media: listed value kept, unlisted and unknown codes 0",
       "trays = 3,5,6\npaper = 23,58,73\ntraymedia = 4,15,999\nattributes = 0,0,0\n", true,
       {{ItemId::zdmTray1Media, 263}, {ItemId::zdmTray1Media + 2, 0}, {ItemId::zdmTray1Media + 3, 0},
        {ItemId::zdmTray1Paper + 2, 3}},
       0, 0},
      {"chapter separator kinds through the chapters module",
       "trays = 3,5,6\npaper = 23,23,23\ntraymedia = 1,1,1\nattributes = 0x20,0x40,0xA0\n", true,
       {{ItemId::zdmTrayChapterSep1, (1 << 0) | (1 << 3)}, {ItemId::zdmTrayChapterSep2, 1 << 2},
        {ItemId::zdmTrayChapterSep3, 1 << 3}},
       0x4 | 0x8 | 0x10 | 0x20, 0},
      {"option data not wanted: installed bits only",
       "trays = 3,5\npaper = 23,23\ntraymedia = 1,1\nattributes = 4,4\n", false,
       {{ItemId::zdmTrayField0, 1}, {ItemId::zdmTrayField0 + 2, 1}, {ItemId::zdmCoverDefTray, -1},
        {ItemId::zdmTray1Paper, -1}},
       0, 0xFF},
      {"a count beyond the codes delivered is bounded by the block",
       "trays = 3,5\ncount.1 = 1000000\npaper = 23\ntraymedia = 1\nattributes = 4\n", true,
       {{ItemId::zdmTrayField0, 1}, {ItemId::zdmTrayField0 + 2, 1}, {ItemId::zdmTray1Paper, a4},
        {ItemId::zdmTray1Paper + 2, -1}, {ItemId::zdmCoverDefTray, 1}},
       0x1, 0},
      {"size 0 for the attributes: no tray applied at all",
       "trays = 3,5\npaper = 23,23\ntraymedia = 1,1\nattributes = 4,4\nsize.23 = 0\n", true,
       {{ItemId::zdmTrayField0, -1}, {ItemId::zdmCoverDefTray, -1}},
       0, 0xFF},
      {"a failing read of the tray codes applies nothing",
       "trays = 3,5\npaper = 23,23\ntraymedia = 1,1\nattributes = 4,4\nfail.1 = 1\n", true,
       {{ItemId::zdmTrayField0, -1}, {ItemId::zdmCoverDefTray, 1}},
       0, 0x1},
  };
  constexpr LONG kSentinel = 77;
  const WORD watched[] = {ItemId::zdmTrayField0,    ItemId::zdmTrayField0 + 2, ItemId::zdmCoverDefTray,
                          ItemId::zdmTray1Paper,    ItemId::zdmTray1Paper + 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Listed(ItemId::zdmTray1Paper, a4));
    // Installed bits start clear, the other watched items at a value no
    // reply gives; -1 in a case expects the value from before the reply.
    std::map<WORD, LONG> before;
    for (WORD id : watched) {
      Set(id, id == ItemId::zdmTrayField0 || id == ItemId::zdmTrayField0 + 2 ? 0 : kSentinel);
      before[id] = Get(id);
    }
    CtxSetEnvBidiFunc(ctx_, 0x80);
    g_answerOptions = c.options;
    Open(c.script);
    EXPECT_EQ(BidiReadTrays(src_, ctx_), 1);
    for (auto [id, value] : c.items) EXPECT_EQ(Get(id), value == -1 ? before.at(id) : value) << "item " << id;
    const BYTE func = CtxGetEnvBidiFunc(ctx_);
    if (c.funcClear == 0xFF) {
      EXPECT_EQ(func, 0x80) << "the BidiFunc byte is not touched";
    } else {
      EXPECT_EQ(func & c.funcSet, c.funcSet);
      EXPECT_EQ(func & c.funcClear, 0);
    }
    Close();
  }
}

TEST_F(BidiReplyTest, MediaMapKeepsTheFirstValueOfADuplicateCode) {
  EXPECT_EQ(BidiMediaOfCode(6), 257);  // listed again later as 292
  EXPECT_EQ(BidiMediaOfCode(4), 263);
  EXPECT_EQ(BidiMediaOfCode(0), 0);
  EXPECT_EQ(BidiMediaOfCode(107), 1032);
  EXPECT_EQ(BidiMediaOfCode(999), 0);
  int rotated = -1;
  EXPECT_EQ(BidiPaperOfCode(0, &rotated), 0);
  EXPECT_EQ(rotated, 0);
  EXPECT_EQ(BidiPaperOfCode(1, &rotated), 0);  // 2049: no value
  const DWORD none[] = {0, 77, 0};
  EXPECT_EQ(BidiPickTrayByPriority(none, 3), 0u);
  const DWORD some[] = {101, 0, 5, 4};
  EXPECT_EQ(BidiPickTrayByPriority(some, 4), 4u);
}

TEST_F(BidiReplyTest, BatchInstallFileSuppressesTheChapterEvents) {
  for (int batch : {0, 1}) {
    SCOPED_TRACE(batch);
    g_batch = batch;
    g_events.clear();
    Set(ItemId::zdmCoverDefTray, 77);
    Open("trays = 3,5\npaper = 23,23\ntraymedia = 1,1\nattributes = 0xE4,4\n");
    EXPECT_EQ(BidiReadTrays(src_, ctx_), 1);
    for (LONG ev : {kModEvResetChapterTrays, kModEvTrayFlagKind, kModEvSetChapterTray})
      EXPECT_EQ(Heard(ev), batch == 0) << "event " << ev;
    // Under a batch-install file the tray roles are left as they were.
    EXPECT_EQ(Get(ItemId::zdmCoverDefTray), batch ? 77 : 1);
    EXPECT_EQ(Get(ItemId::zdmTrayField0), 1);
    Close();
  }
}

TEST_F(BidiReplyTest, OptionsMemoryAndSystemVersion) {
  Open("options = 1,16,3,105,999\nmemory = 268435456\nversion = SYS 1.20\n");
  EXPECT_EQ(BidiReadOptions(src_, ctx_), 1);
  EXPECT_EQ(BidiReadMemory(src_, ctx_), 1);
  EXPECT_EQ(BidiReadSystemVersion(src_, ctx_), 1);
  EXPECT_EQ(Get(ItemId::zdmSourceOptionTypeDuplex), 1);
  EXPECT_EQ(Get(ItemId::zdmSourceOptionTypeManual), 1);
  EXPECT_EQ(Get(ItemId::zdmOutputOptionTypeHDD), 1);
  EXPECT_EQ(Get(ItemId::zdmSourceOptionType1Step), 1);
  EXPECT_EQ(Get(ItemId::zdmPrinterMemory), 262144);
  EXPECT_EQ(Text(ItemId::zdmSystemVersion), "SYS 1.20");
  Close();
}

TEST_F(BidiReplyTest, TextsAreBoundedAndTerminated) {
  // 20 characters with no terminator into a 16-byte item: 15 kept.
  Open("unterminated = 1\nversion = ABCDEFGHIJKLMNOPQRST\nemulation = 0123456789abcdefXYZ\n"
       "other = 0123456789012345678901234567890123456789\nmemorytype = 1\n");
  EXPECT_EQ(BidiReadSystemVersion(src_, ctx_), 1);
  EXPECT_EQ(Text(ItemId::zdmSystemVersion), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(BidiReadChannel(src_, ctx_), 1);
  EXPECT_EQ(Text(ItemId::zdmEmulationVersion), "0123456789abcde");
  EXPECT_EQ(Text(ItemId::zdmOther), "01234567890123456789012345678901");
  Close();
}

TEST_F(BidiReplyTest, ChannelMemoryType) {
  const struct {
    const char* line;
    LONG expected;
  } cases[] = {{"memorytype = 1\n", 1}, {"memorytype = 2\n", 0}, {"memorytype = 7\n", 1}, {"", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Set(ItemId::zdmMemoryType, 5);
    Open(std::string(c.line) + "emulation = E1\n");
    EXPECT_EQ(BidiReadChannel(src_, ctx_), 1);
    EXPECT_EQ(Get(ItemId::zdmMemoryType), c.expected);
    Close();
  }
}

TEST_F(BidiReplyTest, ChannelSizeQueryFailingWith5StillReads) {
  for (const char* channel : {"ok", "fail102", "fail"}) {
    SCOPED_TRACE(channel);
    ItemRecord* rec = nullptr;
    ItemGetById(ctx_, ItemId::zdmEmulationVersion, &rec);
    ItemSetString(ctx_, rec, u"");
    Open(std::string("channel = ") + channel + "\nchannelsize5 = 1\nemulation = EMU 7\nmemorytype = 1\n");
    EXPECT_EQ(BidiReadEmulationVersion(src_, ctx_), 1);
    EXPECT_EQ(Text(ItemId::zdmEmulationVersion), std::string(channel) == "fail" ? "" : "EMU 7");
    Close();
  }
}

TEST_F(BidiReplyTest, CustomMedia) {
  std::string media = "media = ";
  for (int k = 1; k <= 20; ++k) media += "Media " + std::to_string(k) + ":" + std::to_string(k == 2 ? 999 : 1) + ":" + std::to_string(k) + ";";
  Open(media + "\n");
  EXPECT_EQ(BidiReadCustomMedia(src_, ctx_), 1);
  EXPECT_EQ(g_resets, 1);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::wdmCustomMediaDataNum), 20);
  EXPECT_EQ(Text(ItemId::wdmCustomMedia1Name), "Media 1");
  EXPECT_EQ(Text(ItemId::wdmCustomMedia1Name + 15), "Media 16");
  EXPECT_EQ(Get(ItemId::wdmMedia1NameCharSet + 15), 16);
  EXPECT_EQ(Get(ItemId::wdmCustomMedia1Quot + 1), 1) << "an unknown media code is quoted as 1";
  Close();
}

TEST_F(BidiReplyTest, CustomMediaFromUntrustedBlocks) {
  // Count far beyond the codes, names without terminators: only what the
  // blocks hold is used and every name stays inside its block.
  Open("unterminated = 1\ncount.80 = 4000000\nmedia = AAAA:1:1;BBBB:1:2;CCCC:1:3\n");
  EXPECT_EQ(BidiReadCustomMedia(src_, ctx_), 1);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::wdmCustomMediaDataNum), 3);
  EXPECT_EQ(Text(ItemId::wdmCustomMedia1Name), "AAAABBBBCCCC");
  Close();
  // A size 0 for the names ends the step with nothing applied.
  Open("size.82 = 0\nmedia = AAAA:1:1\n");
  ItemSetShownById(ctx_, ItemId::wdmCustomMediaDataNum, 0);
  EXPECT_EQ(BidiReadCustomMedia(src_, ctx_), 1);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::wdmCustomMediaDataNum), 0);
  Close();
  // A size beyond any real answer fails the step, as an allocation would.
  Open("size.80 = 0x7FFFFFFF\nmedia = AAAA:1:1\n");
  EXPECT_EQ(BidiReadCustomMedia(src_, ctx_), 0);
  Close();
}

}  // namespace
