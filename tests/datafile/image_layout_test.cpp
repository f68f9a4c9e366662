// The compiled image's bytes: header offsets and slot formulas, the order of
// the feature list, index slots, command nodes, empty arrays, shared rule
// rows, the trailer, determinism, and that every image the serialiser makes
// passes the checker.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/df_alloc.h"
#include "datafile/image_check.h"
#include "datafile/image_compile.h"
#include "datafile/image_query.h"
#include "image_samples.h"
#include "support/parse_builder.h"
#include "plat/plat.h"
#include "win/kernel.h"

using imgtest::ParseBuilder;

namespace {

// Owns an image for the length of a test.
struct Image {
  DataImage* p;
  explicit Image(DataImage* image) : p(image) {}
  ~Image() { ImgFree(p); }
  operator const DataImage*() const { return p; }
  std::string Bytes() const { return std::string(reinterpret_cast<const char*>(p), ImgTotalSize(p)); }
};

DWORD HeaderU32(const DataImage* image, DWORD off) { return ImgU32(image, off); }

// Feature list as (key, variant) in list order.
std::vector<std::pair<int, int>> ListOrder(const DataImage* image) {
  std::vector<std::pair<int, int>> out;
  for (DWORD off = HeaderU32(image, kHdrFeatureHead); off; off = ImgRec<UiRecord>(image, off).next) {
    UiRecord r = ImgRec<UiRecord>(image, off);
    out.emplace_back(r.key, r.variant);
  }
  return out;
}

}  // namespace

TEST(ImageLayout, HeaderFieldsAndSlotFormulas) {
  EXPECT_EQ(ImgSlotOffset(1), 40u);      // 36 + 4n
  EXPECT_EQ(ImgSlotOffset(696), 2820u);
  EXPECT_EQ(ImgSlotOffset(10001), 2824u);  // 4n - 37180
  EXPECT_EQ(ImgSlotOffset(10434), 4556u);
  EXPECT_EQ(ImgSlotOffset(697), 4560u);    // 4n + 1772
  EXPECT_EQ(ImgSlotOffset(1543), 7944u);
  for (DWORD id : {0u, 1544u, 5000u, 10000u, 10435u}) EXPECT_EQ(ImgSlotOffset(id), 0u) << id;

  ParseBuilder b;
  const WORD ids[] = {1, 696, 697, 1543, 10001, 10434};
  for (WORD id : ids) b.Feature(static_cast<uint16_t>(id % 1000 + 1), id, kUiPickOne);
  // Ids without a slot are found by a walk of the list. No feature of the
  // built-in model has such an item (its walks all end without a record),
  // so a built image stands in for the case of one found.
  const WORD unslotted[] = {1544, 10435};
  for (WORD id : unslotted) b.Feature(static_cast<uint16_t>(id % 1000 + 1), id, kUiPickOne);
  Image image(ImgSerialize(b.st));
  ASSERT_TRUE(image.p);
  for (WORD id : ids) {
    const DWORD rec = HeaderU32(image, ImgSlotOffset(id));
    ASSERT_NE(rec, 0u) << id;
    EXPECT_EQ(ImgRec<UiRecord>(image, rec).itemId, id);
    EXPECT_EQ(ImgLookupUiRecord(image, id), rec);
  }
  for (WORD id : unslotted) {
    const DWORD rec = ImgLookupUiRecord(image, id);
    ASSERT_NE(rec, 0u) << id;
    EXPECT_EQ(ImgRec<UiRecord>(image, rec).itemId, id);
  }
  for (WORD id : {WORD{0}, WORD{1545}, WORD{60000}}) EXPECT_EQ(ImgLookupUiRecord(image, id), 0u) << id;
}

TEST(ImageLayout, NoRulesPutsFeaturesAt7996AndTrailerAtEnd) {
  ParseBuilder b;
  b.Version(u"9.00");
  b.Feature(108, 8, kUiPickOne);
  Image image(ImgSerialize(b.st));
  ASSERT_TRUE(image.p);
  EXPECT_EQ(HeaderU32(image, kHdrFeatureHead), kImgHeaderSize);
  EXPECT_EQ(HeaderU32(image, kHdrExclusiveHead), 0u);
  const DWORD total = ImgTotalSize(image);
  EXPECT_EQ(total, kImgHeaderSize + sizeof(UiRecord) + kImgTrailerSize);
  EXPECT_EQ(GlobalSize(reinterpret_cast<HGLOBAL>(image.p)), total);
  const std::string bytes = image.Bytes();
  EXPECT_EQ(bytes.substr(total - kImgTrailerSize, 4), "ZBCS");
  EXPECT_EQ(ImgU32(image, total - kImgTrailerSize + kImgTrailerVersionAt), kImgFormatVersion);
  EXPECT_EQ(ImgU32(image, total - 4), ImgHash32(reinterpret_cast<const BYTE*>(image.p), total - 4));
  EXPECT_EQ(bytes[0], '9');
  EXPECT_EQ(bytes[2], '.');
}

// The checksum is the XXH3 hash whichever variant of it a processor runs,
// so a BcsFile written on one machine passes on another: the hash of inputs
// in each of XXH3's length classes (up to 16, 128 and 240 bytes, then whole
// stripes and blocks with their tails) equals the shared library's.
TEST(ImageLayout, ChecksumIsTheSharedXxh3HashForEveryLengthClass) {
  std::vector<BYTE> bytes(300000);
  uint32_t x = 12345;
  for (BYTE& b : bytes) b = static_cast<BYTE>((x = x * 1103515245u + 12345u) >> 24);
  for (size_t size : {size_t{0}, size_t{1}, size_t{3}, size_t{16}, size_t{17}, size_t{128}, size_t{129},
                      size_t{240}, size_t{241}, size_t{1024}, size_t{1025}, size_t{4096 + 7}, bytes.size()})
    EXPECT_EQ(ImgHash32(bytes.data(), size), static_cast<DWORD>(XXH3_64bits(bytes.data(), size))) << size;
}

TEST(ImageLayout, RowsWithoutExclusiveStayAndPushFeaturesBack) {
  ParseBuilder b;
  b.Judge(1, {{1, 8}, {2, 5}, {3, 1}});  // 16 bytes
  auto* item = b.Entry(b.st->items, 1);
  b.AddRow(item, DfItemRow{nullptr, 5, 1, 0, 0});  // 20 bytes
  b.Feature(108, 8, kUiPickOne);
  Image image(ImgSerialize(b.st));
  ASSERT_TRUE(image.p);
  EXPECT_EQ(HeaderU32(image, kHdrExclusiveHead), 0u);
  EXPECT_EQ(HeaderU32(image, kHdrFeatureHead), kImgHeaderSize + 16 + 20);
  EXPECT_EQ(ImgRec<UiRecord>(image, HeaderU32(image, kHdrFeatureHead)).exclusive, 0u);
}

TEST(ImageLayout, VariantsComeFirstLatestFirst) {
  ParseBuilder b;
  auto* a = b.Feature(10, 38, kUiPickOne);
  b.Option(a, 600);
  b.Feature(20, 39, kUiPickOne);
  b.Variant(a, 1);
  b.Variant(a, 2);
  b.Feature(30, 40, kUiPickOne);
  Image image(ImgSerialize(b.st));
  ASSERT_TRUE(image.p);
  using P = std::pair<int, int>;
  EXPECT_EQ(ListOrder(image), (std::vector<P>{{10, 2}, {10, 1}, {10, 0}, {20, 0}, {30, 0}}));
  // A key lookup finds the latest variant; the item slot keeps the base.
  const DWORD byKey = ImgFindUiRecordByKey(image, 10);
  EXPECT_EQ(ImgRec<UiRecord>(image, byKey).variant, 2);
  EXPECT_EQ(ImgRec<UiRecord>(image, ImgLookupUiRecord(image, 38)).variant, 0);
  // The variants share the base's option data.
  EXPECT_EQ(ImgRec<UiRecord>(image, byKey).options, ImgRec<UiRecord>(image, ImgLookupUiRecord(image, 38)).options);
  EXPECT_NE(ImgRec<UiRecord>(image, byKey).options, 0u);
}

TEST(ImageLayout, LeadingVariantStaysAndIdentityOfOtherKindGetsNoOptions) {
  ParseBuilder b;
  auto* src = b.Feature(10, 38, kUiPickOne);
  b.Option(src, 600);
  // An Identity of another kind must not read PickOne nodes as paper nodes.
  DfUiRecord* id = b.Feature(11, 39, kUiPickPage | kUiIdentity, 10);
  id->options = src->options;
  Image image(ImgSerialize(b.st));
  ASSERT_TRUE(image.p);
  EXPECT_EQ(ImgRec<UiRecord>(image, ImgLookupUiRecord(image, 39)).options, 0u);
  EXPECT_EQ(ImgCheck(reinterpret_cast<const BYTE*>(image.p), ImgTotalSize(image)), IMG_OK);
}

TEST(ImageLayout, FirstDeclaredOfOneItemIdHoldsTheSlot) {
  ParseBuilder b;
  b.Feature(50, 340, kUiNumeric);
  b.Feature(51, 340, kUiNumeric);
  b.Feature(52, 2000, kUiPickOne);  // no slot: found by walking
  b.Feature(53, 2000, kUiPickOne);
  Image image(ImgSerialize(b.st));
  ASSERT_TRUE(image.p);
  EXPECT_EQ(ImgRec<UiRecord>(image, ImgLookupUiRecord(image, 340)).key, 50);
  EXPECT_EQ(ImgRec<UiRecord>(image, ImgLookupUiRecord(image, 2000)).key, 52);
}

// The look-ups by key and by unslotted item id answer from tables of the
// image's list, kept by the image's address and each built at its first
// question: another image given the same address (here two images copied
// in turn into one block, as a freed image's memory is handed to the next)
// is answered from its own records, never from a table of the one before,
// whichever look-up it is asked first.
TEST(ImageLayout, LookUpsAnswerTheImageNowAtTheirAddress) {
  ParseBuilder first;
  first.Feature(60, 2000, kUiPickOne);
  first.Feature(61, 2001, kUiPickOne);
  Image a(ImgSerialize(first.st));
  ParseBuilder second;
  second.Feature(70, 2001, kUiPickOne);
  second.Feature(71, 2002, kUiNumeric);
  second.Feature(72, 2003, kUiNumeric);
  Image b(ImgSerialize(second.st));
  ASSERT_TRUE(a.p && b.p);
  std::vector<BYTE> block(std::max(ImgTotalSize(a), ImgTotalSize(b)));
  const auto* at = reinterpret_cast<const DataImage*>(block.data());
  struct Case {
    const Image& source;
    WORD key, item;
    int keyOfItem;  // the key of the record found for item, -1 for none
    bool keyFound;
    bool itemFirst;  // the item is asked before the key
  };
  const Case cases[] = {
      {a, 60, 2000, 60, true, false}, {b, 60, 2000, -1, false, false}, {b, 72, 2001, 70, true, false},
      {a, 72, 2002, -1, false, true}, {b, 71, 2002, 71, true, true},   {a, 61, 2003, -1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << ", item " << c.item);
    std::memcpy(block.data(), c.source.p, ImgTotalSize(c.source));
    const auto checkItem = [&] {
      const DWORD byItem = ImgLookupUiRecord(at, c.item);
      EXPECT_EQ(byItem ? ImgRec<UiRecord>(at, byItem).key : -1, c.keyOfItem);
    };
    if (c.itemFirst) checkItem();
    const DWORD byKey = ImgFindUiRecordByKey(at, c.key);
    EXPECT_EQ(byKey != 0, c.keyFound);
    if (byKey) EXPECT_EQ(ImgRec<UiRecord>(at, byKey).key, c.key);
    if (!c.itemFirst) checkItem();
  }
  ImgForgetQueryIndex(at);
}

TEST(ImageLayout, MissingCommandStringKeepsIdAndLinksNoText) {
  ParseBuilder b;
  b.CommandString(1, "@PJL ENTER LANGUAGE=ZEMA\r\n");
  b.st->header->groups[DF_GROUP_PAGESTART] =
      ParseBuilder::List(0, {ParseBuilder::Node(kCmdString, 0, 1), ParseBuilder::Node(kCmdString, 0, 77)});
  Image image(ImgSerialize(b.st));
  ASSERT_TRUE(image.p);
  const CommandList list = ImgRec<CommandList>(image, HeaderU32(image, kHdrPageStart));
  const CommandNode first = ImgCommandNode(image, list.thenFirst);
  ASSERT_EQ(first.kind, kCmdString);
  EXPECT_STREQ(ImgStr(image, first.text), "@PJL ENTER LANGUAGE=ZEMA\r\n");
  EXPECT_EQ(first.length, 27u);
  const CommandNode second = ImgCommandNode(image, first.next);
  EXPECT_EQ(second.kind, kCmdString);
  EXPECT_EQ(second.text, 0u);
  EXPECT_EQ(second.length, 77u);
  EXPECT_EQ(second.next, 0u);
}

TEST(ImageLayout, EmptyPaperListAndFontPairsGiveCountAndLinkZero) {
  ParseBuilder b;
  b.Option(b.Feature(113, 13, kUiPickSlot), 7);
  b.Option(b.Feature(900, 1200, kUiFontTbl), 41);
  Image image(ImgSerialize(b.st));
  ASSERT_TRUE(image.p);
  const auto slot = ImgRec<SlotOptionNode>(image, ImgGetOptionList(image, 13, nullptr));
  EXPECT_EQ(slot.head.valueId, 7);
  EXPECT_EQ(slot.paperCount, 0);
  EXPECT_EQ(slot.papers, 0u);
  const auto font = ImgRec<FontTblOptionNode>(image, ImgGetOptionList(image, 1200, nullptr));
  EXPECT_EQ(font.pairCount, 0);
  EXPECT_EQ(font.trueTypeNames, 0u);
  EXPECT_EQ(font.deviceNames, 0u);
  EXPECT_EQ(HeaderU32(image, kHdrDeviceFontCount), 0u);
  EXPECT_EQ(HeaderU32(image, kHdrDeviceFonts), 0u);
}

TEST(ImageLayout, SharedTransactListIsWrittenOnceAndLinkedFromEveryUser) {
  ParseBuilder b;
  auto* transact = b.Entry(b.st->transacts, 4);
  b.AddRow(transact, DfTransactRow{nullptr, 0, 0});
  b.AddRow(transact, DfTransactRow{nullptr, 0, 0});
  auto* aa = b.Entry(b.st->alertActions, 1);
  b.AddRow(aa, DfAlertActionRow{nullptr, 1, 4, 0, 0});
  b.Exclusive(108, 0, 0, 0, 0, 4);
  b.Exclusive(113, 0, 0, 0, 0, 4, 4);
  Image image(ImgSerialize(b.st));
  ASSERT_TRUE(image.p);
  // Rule region: 2 TransactRows, 1 AlertActionRow, 2 entries.
  const DWORD t = kImgHeaderSize;
  const DWORD e1 = t + 24 + 16;
  EXPECT_EQ(HeaderU32(image, kHdrExclusiveHead), e1);
  const auto x1 = ImgRec<ExclusiveEntry>(image, e1);
  const auto x2 = ImgRec<ExclusiveEntry>(image, x1.next);
  EXPECT_EQ(x1.next, e1 + 36);
  EXPECT_EQ(x1.transact1, ImgRuleLink(t));
  EXPECT_EQ(x2.transact1, ImgRuleLink(t));
  EXPECT_EQ(x2.transact2, ImgRuleLink(t));
  EXPECT_EQ(ImgRec<AlertActionRow>(image, t + 24).transact, ImgRuleLink(t));
  EXPECT_EQ(ImgRec<TransactRow>(image, t).next, ImgRuleLink(t + 12));
  EXPECT_EQ(ImgRec<TransactRow>(image, t + 12).next, 0u);
  EXPECT_EQ(ImgCheck(reinterpret_cast<const BYTE*>(image.p), ImgTotalSize(image)), IMG_OK);
}

TEST(ImageLayout, RuleLinksResolveToTheFirstStatementOfANumber) {
  ParseBuilder b;
  b.Judge(3, {{2, 1}});
  b.Judge(3, {{2, 0}});  // same number: stored, never linked
  auto* item = b.Entry(b.st->items, 1);
  b.AddRow(item, DfItemRow{nullptr, 5, RULE_TAG_JUDGE | 3, 0, 0});
  b.Exclusive(108, RULE_TAG_JUDGE | 3, 0, RULE_TAG_ITEM | 1, 0, 0);
  Image image(ImgSerialize(b.st));
  ASSERT_TRUE(image.p);
  const auto e = ImgRec<ExclusiveEntry>(image, HeaderU32(image, kHdrExclusiveHead));
  EXPECT_EQ(e.disable, ImgRuleLink(kImgHeaderSize));
  EXPECT_EQ(ImgRec<ItemRow>(image, ImgRuleTarget(e.items)).disable, ImgRuleLink(kImgHeaderSize));
}

TEST(ImageLayout, CompilingTwiceGivesIdenticalBytesThatPassTheCheck) {
  Image one(ImgSerialize(imgtest::SampleParse().st));
  Image two(ImgSerialize(imgtest::SampleParse().st));
  ASSERT_TRUE(one.p && two.p);
  EXPECT_EQ(one.Bytes(), two.Bytes());
  EXPECT_EQ(ImgCheck(reinterpret_cast<const BYTE*>(one.p), ImgTotalSize(one)), IMG_OK);
}

// The writer grows its block as it goes: an image several times the first
// block (strings of many sizes, so growth falls at odd places) comes out
// whole, in a block of exactly its size, and the same as a second compile.
TEST(ImageLayout, ImageFarLargerThanTheWritersFirstBlockComesOutWhole) {
  constexpr int kStrings = 600;
  const auto text = [](int i) { return std::string(static_cast<size_t>(1 + (i * 7919) % 5000), static_cast<char>('A' + i % 26)); };
  const auto build = [&] {
    ParseBuilder b;
    for (int i = 1; i <= kStrings; ++i) b.CommandString(i, text(i).c_str());
    b.st->header->groups[DF_GROUP_JOBSTART] =
        ParseBuilder::List(0, {ParseBuilder::Node(kCmdString, 0, 1), ParseBuilder::Node(kCmdString, 0, kStrings)});
    return b;
  };
  Image image(ImgSerialize(build().st));
  Image again(ImgSerialize(build().st));
  ASSERT_TRUE(image.p && again.p);
  EXPECT_GT(ImgTotalSize(image), 1024u * 1024u);
  EXPECT_EQ(GlobalSize(reinterpret_cast<HGLOBAL>(image.p)), ImgTotalSize(image));
  EXPECT_EQ(ImgCheck(reinterpret_cast<const BYTE*>(image.p), ImgTotalSize(image)), IMG_OK);
  EXPECT_EQ(image.Bytes(), again.Bytes());
  const CommandList list = ImgRec<CommandList>(image, HeaderU32(image, kHdrJobStart));
  const CommandNode first = ImgCommandNode(image, list.thenFirst);
  const CommandNode last = ImgCommandNode(image, first.next);
  EXPECT_EQ(ImgStr(image, first.text), text(1));
  EXPECT_EQ(ImgStr(image, last.text), text(kStrings));
}

// Memory running out at any block the writer asks for gives no image and
// leaves no block behind.
// The writer's scratch block is kept for the next compile: once it is
// released (as library detach does), every block is back, whichever
// allocation failed. Starting each round with none kept makes the writer
// ask the heap for every block, so each of them can be the one that fails.
TEST(ImageLayout, MemoryRunningOutWhileWritingGivesNoImageAndLeaksNothing) {
  int failures = 0;
  for (LONG allowed = 0; allowed < 8; ++allowed) {
    DfArenaReleaseSpares();
    const LONG before = PlatGlobalBlocks();
    ParseBuilder b;
    for (int i = 1; i <= 300; ++i) b.CommandString(i, std::string(3000, 'x').c_str());
    PlatFailGlobalAllocAfter(allowed);
    DataImage* image = ImgSerialize(b.st);  // frees the state
    PlatFailGlobalAllocAfter(-1);
    if (!image) ++failures;
    ImgFree(image);
    DfArenaReleaseSpares();
    EXPECT_EQ(PlatGlobalBlocks(), before) << allowed;
  }
  EXPECT_GT(failures, 0);
}

TEST(ImageLayout, NullParseGivesNoImage) { EXPECT_EQ(ImgSerialize(nullptr), nullptr); }

// A value table is probed from the id's home slot on, to the id's own slot
// or to a free one, wrapping at the table's end, and never past its slots.
// The tables are laid out by hand: the compiler gives every table at least
// twice as many slots as rows, so it never writes a one-slot table, a full
// one, or a run of collisions long enough to wrap past a second probe.
TEST(ImageLayout, ValueTableProbesEndAtTheIdsOwnSlotOrAFreeOne) {
  constexpr DWORD kTable = 64;  // the table's offset in the bytes below
  // Ids whose home slot in a table of `slots` slots is `home`, in order.
  const auto idsAt = [](DWORD slots, DWORD home, int count) {
    std::vector<WORD> ids;
    for (DWORD id = 1; static_cast<int>(ids.size()) < count; ++id)
      if ((ImgValueRuleHash(static_cast<WORD>(id)) & (slots - 1)) == home) ids.push_back(static_cast<WORD>(id));
    return ids;
  };
  const std::vector<WORD> at3 = idsAt(4, 3, 4), at1 = idsAt(4, 1, 1), at2 = idsAt(4, 2, 1);
  const std::vector<WORD> inTwo = idsAt(2, 0, 3), inOne = idsAt(1, 0, 2);
  struct Case {
    const char* name;
    DWORD slots;
    std::vector<WORD> layout;  // value id per slot, 0 = free
    WORD asked;
    int expected;  // the slot answered, -1 = none
  };
  const Case cases[] = {
      {"at its home slot", 4, {at3[1], at3[2], 0, at3[0]}, at3[0], 3},
      {"second probe, wrapped to the first slot", 4, {at3[1], at3[2], 0, at3[0]}, at3[1], 0},
      {"third probe", 4, {at3[1], at3[2], 0, at3[0]}, at3[2], 1},
      {"missing, ended by a free slot after three probes", 4, {at3[1], at3[2], 0, at3[0]}, at3[3], -1},
      {"missing, its home slot free", 4, {at3[1], at3[2], 0, at3[0]}, at2[0], -1},
      {"missing, ended by a free second probe", 4, {at3[1], at3[2], 0, at3[0]}, at1[0], -1},
      {"missing from a full table", 2, {inTwo[0], inTwo[1]}, inTwo[2], -1},
      {"second slot of a full table", 2, {inTwo[0], inTwo[1]}, inTwo[1], 1},
      {"one slot, its id", 1, {inOne[0]}, inOne[0], 0},
      {"one slot, another id", 1, {inOne[0]}, inOne[1], -1},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes(kTable + c.slots * sizeof(ValueRuleSlot), 0);
    for (DWORD v = 0; v < c.slots; ++v) {
      if (!c.layout[v]) continue;
      ValueRuleSlot slot{};
      slot.valueId = c.layout[v];
      slot.row = 1000 + v;
      std::memcpy(bytes.data() + kTable + v * sizeof(ValueRuleSlot), &slot, sizeof slot);
    }
    const DataImage* image = reinterpret_cast<const DataImage*>(bytes.data());
    const DWORD expected = c.expected < 0 ? 0 : kTable + static_cast<DWORD>(c.expected) * sizeof(ValueRuleSlot);
    EXPECT_EQ(ImgIndexSlotInTable(image, ValueRuleTable{kTable, c.slots - 1}, c.asked), expected) << c.name;
  }
}
