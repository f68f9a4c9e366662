// The static item catalogue: id lookup at the edges of both runs, descriptor
// packing, region sums, the devmode byte map of region 1, the storage-keyed
// items and the items the documents name.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_names.h"
#include "settings/item_table.h"

namespace {

// Each character is cut to one byte, so a comparison is only exact for plain ASCII text. A null
// pointer gives an empty string, which lets callers pass a missing name, section or key directly.
std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s != nullptr && *s != 0; ++s) out += static_cast<char>(*s);
  return out;
}

// The ids form two runs, 1 to 1555 and 10001 to 10434. The cases sit on both sides of each end,
// plus 0 and the largest 16-bit id, and an id outside the runs must give null instead of a
// neighbouring record.
TEST(ItemCatalogue, FindByIdAtRunEdges) {
  struct Case { uint16_t id; bool found; };
  const Case cases[] = {{0, false},     {1, true},      {2, true},      {1554, true},
                        {1555, true},   {1556, false},  {9999, false},  {10000, false},
                        {10001, true},  {10002, true},  {10433, true},  {10434, true},
                        {10435, false}, {65535, false}};
  for (const Case& c : cases) {
    const ItemStaticRecord* r = ItemFindStaticById(c.id);
    EXPECT_EQ(r != nullptr, c.found) << c.id;
    if (r != nullptr) {
      EXPECT_EQ(r->id, c.id);
    }
  }
}

// Pins the position of each record: id n is at index n - 1 in the first run, and id n is at 1555 +
// (n - 10001) in the second. The last id, 10434, therefore lands at index 1988, the end of the
// 1989 records. A record inserted or left out in the middle shifts the rest and stops the loop at
// the first mismatch.
TEST(ItemCatalogue, RecordsAreDenseAndSorted) {
  const auto records = ItemStaticRecords();
  ASSERT_EQ(records.size(), 1989u);
  EXPECT_EQ(ItemGetStaticTable().count, 1989);
  // Same address, not just equal content: both accessors must expose one array.
  EXPECT_EQ(ItemGetStaticTable().records, records.data());
  for (size_t n = 0; n < 1555; ++n) ASSERT_EQ(records[n].id, n + 1) << n;  // record n-1 holds id n
  for (size_t n = 1555; n < records.size(); ++n) ASSERT_EQ(records[n].id, 10001 + (n - 1555)) << n;
}

TEST(ItemCatalogue, DescriptorBitsKeepTheirPlaces) {
  // Size sits in the low bits, type from bit 24 and region from bit 30. Here 64 is 0x40, type 11
  // is 0x0B and region 1 adds 0x40, which makes the top byte 0x4B.
  EXPECT_EQ(ItemMakeDesc(64, 11, 1), 0x4B000040u);
  EXPECT_EQ(ItemMakeDesc(2, 45, 3), 0xED000002u);
  // A size of 513 (0x201) does not fit in eight bits, so this also proves that the size getter
  // keeps the higher ones.
  const uint32_t d = ItemMakeDesc(513, 10, 3);
  EXPECT_EQ(ItemDescSize(d), 513u);
  EXPECT_EQ(ItemDescType(d), 10u);
  EXPECT_EQ(ItemDescRegion(d), 3u);
  EXPECT_EQ(d & 0x00FF0000u, 0u);  // bits 16-23 stay zero
}

// The three region counts add up to the 1989 records, so moving an item between regions changes
// two of them.
TEST(ItemCatalogue, RegionsAndCounts) {
  std::map<unsigned, int> perRegion;
  for (const ItemStaticRecord& r : ItemStaticRecords()) ++perRegion[ItemDescRegion(r.desc)];
  EXPECT_EQ(perRegion[1], 722);
  // The colour profile's path (991, a text of 261 bytes) lives in the
  // device region: the user region has no room for it.
  EXPECT_EQ(perRegion[2], 526);
  EXPECT_EQ(perRegion[3], 741);
  EXPECT_EQ(perRegion[0], 0);
  // Region 1 must come out at exactly its full size: item 722, one byte at 1235, ends at 1236. The
  // other two regions may have room left, so they only get an upper limit.
  EXPECT_EQ(ItemRegionBytesUsed(1), kDmTotalSize);
  EXPECT_LE(ItemRegionBytesUsed(2), kDmDeviceRegionSize);
  EXPECT_LE(ItemRegionBytesUsed(3), kDmUserRegionSize);
  // Every value fits its region, recomputed here rather than trusted.
  for (const ItemStaticRecord& r : ItemStaticRecords()) {
    const unsigned region = ItemDescRegion(r.desc);
    // Offsets count from the start of the item's own region, so the bound is the region size and
    // not a position in the whole buffer. DmRegionSize gives 0 for an unknown region, which makes
    // an item with a bad region fail here as well.
    EXPECT_LE(r.offset + ItemDescSize(r.desc), DmRegionSize(region)) << r.id;
  }
}

// Walks the bytes of each item and remembers who claimed them first. A second claim passes only
// when both items are bit items whose words start at the same offset; a bit word starting at 22
// inside one starting at 20 would fail.
TEST(ItemCatalogue, RegionThreeBitWordsDoNotOverlapValues) {
  // Bytes of regions 2 and 3 are owned by one value or one shared bit word.
  for (unsigned region : {2u, 3u}) {
    std::map<uint32_t, uint16_t> owner;  // byte -> first item
    std::map<uint32_t, uint32_t> wordOf; // byte -> word start (bit items)
    for (const ItemStaticRecord& r : ItemStaticRecords()) {
      if (ItemDescRegion(r.desc) != region) continue;
      const bool bit = ItemIsBitType(ItemDescType(r.desc));
      for (uint32_t b = r.offset; b < r.offset + ItemDescSize(r.desc); ++b) {
        auto it = owner.find(b);
        if (it == owner.end()) {
          owner[b] = r.id;
          if (bit) wordOf[b] = r.offset;
        } else {
          EXPECT_TRUE(bit && wordOf.count(b) && wordOf[b] == r.offset)
              << "item " << r.id << " overlaps item " << it->second << " in region " << region;
        }
      }
    }
  }
}

// Spot checks of the byte map. For bit items the type carries the bit number plus 16, so items 55
// (type 16) and 86 (type 47) are bits 0 and 31 of the same four bytes at 436.
TEST(ItemCatalogue, DevmodeFieldsAtTheirOffsets) {
  struct Case { uint16_t id; uint16_t offset; unsigned size; unsigned type; const char* name; };
  const Case cases[] = {
      {1, 0, 64, 11, "dmDeviceName"},        {7, 76, 2, 2, "dmOrientation"},
      {15, 92, 2, 2, "dmColor"},             {20, 102, 64, 11, "dmFormName"},
      {34, 216, 4, 6, "dmPanningHeight"},    {35, 368, 1, 4, "zdmMachineID"},
      {37, 370, 1, 1, "zdmPresetNo"},        {55, 436, 4, 16, "zdmFuncSelectScale"},
      {86, 436, 4, 47, "zdmFuncSelectReserve1"}, {88, 441, 1, 16, "zdmScaleCentering"},
      {114, 469, 33, 10, "zdmHFString"},     {166, 576, 2, 29, "zdmQualityFuncTextBitmapSupport"},
      {203, 606, 9, 10, "zdmUserCode"},      {242, 811, 1, 4, "zdmDriverType"},
      {348, 852, 4, 6, "zdmFrontFunc"},      {689, 1178, 1, 4, "zdmLockPrnMethod"},
      {697, 228, 16, 10, "zdmIniFileName"},  {701, 284, 1, 4, "zdmNcomVersion"},
      {703, 317, 32, 10, "zdmNcomCaps"},     {704, 224, 4, 6, nullptr},
      {705, 1218, 1, 4, nullptr},            {722, 1235, 1, 4, nullptr},
  };
  for (const Case& c : cases) {
    const ItemStaticRecord* r = ItemFindStaticById(c.id);
    ASSERT_NE(r, nullptr) << c.id;
    EXPECT_EQ(ItemDescRegion(r->desc), 1u) << c.id;
    EXPECT_EQ(r->offset, c.offset) << c.id;
    EXPECT_EQ(ItemDescSize(r->desc), c.size) << c.id;
    EXPECT_EQ(ItemDescType(r->desc), c.type) << c.id;
    if (c.name != nullptr) {
      EXPECT_EQ(Narrow(ItemStaticName(*r)), c.name) << c.id;
    } else {
      // Checked as a null pointer because Narrow would make a null name and an empty one look the
      // same.
      EXPECT_EQ(ItemStaticName(*r), nullptr) << c.id;
    }
  }
}

TEST(ItemCatalogue, EveryPrivateByteIsOwnedOrListedUnused) {
  // Gaps between the items. When an item is added, moved or resized, this list has to change with
  // it.
  std::set<uint32_t> unused = {371, 402, 403, 430, 431, 447, 453, 537, 545, 549, 553, 565,
                               739, 813, 814, 815, 886, 887, 895, 1014, 1015, 1061, 1117,
                               1126, 1127, 1171};
  for (uint32_t b = 1188; b <= 1217; ++b) unused.insert(b);
  std::set<uint32_t> owned;
  for (const ItemStaticRecord& r : ItemStaticRecords()) {
    if (ItemDescRegion(r.desc) != 1) continue;
    for (uint32_t b = r.offset; b < r.offset + ItemDescSize(r.desc); ++b) owned.insert(b);
  }
  // The private header fields 220-223 and 349-367 belong to no item.
  for (uint32_t b = kDmPublicSize; b < kDmTotalSize; ++b) {
    // The header writer's tag spans 220 to 227, but item 704 owns 224 to 227, so the exclusion
    // stops before 224.
    const bool header = b < 224 || (b >= 349 && b <= 367);
    if (header) continue;
    // The two flags must differ: a byte that is neither owned nor listed fails, and so does a
    // listed byte that an item has taken.
    EXPECT_NE(owned.count(b) != 0, unused.count(b) != 0) << "devmode byte " << b;
  }
  // The public part allows no gaps, up to item 34, whose four bytes end at 220.
  for (uint32_t b = 0; b < kDmPublicSize; ++b) EXPECT_TRUE(owned.count(b)) << b;
}

TEST(ItemCatalogue, BitItemsShareTheirWord) {
  // Items 211-226 are the sixteen bits of the word at 734.
  for (uint16_t id = 211; id <= 226; ++id) {
    const ItemStaticRecord* r = ItemFindStaticById(id);
    EXPECT_EQ(r->offset, 734) << id;
    EXPECT_EQ(ItemDescSize(r->desc), 2u) << id;
    EXPECT_EQ(ItemDescType(r->desc), 16u + (id - 211)) << id;
  }
  // The computed condition items fill six 32-bit words of the user region.
  const ItemStaticRecord* first = ItemFindStaticById(723);
  const ItemStaticRecord* last = ItemFindStaticById(914);
  // Items 723 to 914 are 192 bits, or six words of 32, so the last word starts 5 * 4 = 20 bytes
  // after the first.
  EXPECT_EQ(last->offset - first->offset, 20);
  EXPECT_EQ(ItemDescType(last->desc), 47u);
}

// A storage key and a storage place go together: an item has both or neither.
TEST(ItemCatalogue, StorageKeyedItems) {
  int keyed = 0;
  for (const ItemStaticRecord& r : ItemStaticRecords()) {
    if (ItemStaticStorageKey(r) != nullptr) {
      ++keyed;
      EXPECT_NE(r.storage, ItemStorage::kNone) << r.id;
    } else {
      EXPECT_EQ(r.storage, ItemStorage::kNone) << r.id;
    }
  }
  EXPECT_EQ(keyed, 128);
  struct Case { uint16_t id; uint16_t storage; const char* section; const char* key; };
  const Case cases[] = {
      {203, ItemStorage::kPrinterData, "PRINTLOG", "UserCode"},
      {209, ItemStorage::kIni, nullptr, "PrnMethod"},
      {214, ItemStorage::kNone, nullptr, nullptr},  // no key: never loaded or stored
      {953, ItemStorage::kIni, nullptr, "OverlayDataPath"},
      {1494, ItemStorage::kPrinterData, nullptr, "CustomMediaMax"},
      {10242, ItemStorage::kPrinterData, "TRAYLOCK", "Tray4Lock"},
      {10267, ItemStorage::kPrinterData, "LOCK", "MultiTrayLock"},
      {10434, ItemStorage::kPrinterData, nullptr, "LockResolutionBoth"},
  };
  for (const Case& c : cases) {
    const ItemStaticRecord* r = ItemFindStaticById(c.id);
    EXPECT_EQ(r->storage, c.storage) << c.id;
    // A null section or key in the table is compared as empty text, matching what Narrow returns
    // for null.
    EXPECT_EQ(Narrow(ItemStaticSection(*r)), c.section ? c.section : "") << c.id;
    EXPECT_EQ(Narrow(ItemStaticStorageKey(*r)), c.key ? c.key : "") << c.id;
  }
}

// Bits 18, 20 and 22 of the attributes mark the preset, quality and stamp classes. They are
// counted independently, so one item may belong to several.
TEST(ItemCatalogue, ClassBitsSelectPresetQualityAndStampItems) {
  int preset = 0, quality = 0, stamp = 0;
  for (const ItemStaticRecord& r : ItemStaticRecords()) {
    EXPECT_EQ(r.attributes & 0x00030000u, 0u) << r.id;  // no item starts out changed
    EXPECT_EQ(r.attributes & 0xFC000000u, 0u) << r.id;
    preset += (r.attributes >> 18) & 1;
    quality += (r.attributes >> 20) & 1;
    stamp += (r.attributes >> 22) & 1;
  }
  EXPECT_EQ(preset, 103);
  EXPECT_EQ(quality, 61);
  EXPECT_EQ(stamp, 26);
  EXPECT_TRUE(ItemFindStaticById(7)->attributes & 0x40000u);     // orientation is in presets
  EXPECT_TRUE(ItemFindStaticById(137)->attributes & 0x100000u);  // dither type in quality sets
  // The colour matching of each drawing object, which only a quality set keeps.
  for (WORD id : {ItemId::wdmColorMatchingText, ItemId::wdmColorMatchingLine, ItemId::wdmColorMatchingImage})
    EXPECT_TRUE(ItemFindStaticById(id)->attributes & 0x100000u) << id;
  // So are the other values of each object the colour sheet edits.
  for (WORD id = 958; id <= 987; ++id) EXPECT_TRUE(ItemFindStaticById(id)->attributes & 0x100000u) << id;
  for (WORD id : {1043, 1059, 1075}) EXPECT_TRUE(ItemFindStaticById(id)->attributes & 0x100000u) << id;
  EXPECT_TRUE(ItemFindStaticById(929)->attributes & 0x400000u);  // watermark text in stamps
}

TEST(ItemCatalogue, ItemsTheDocumentsNameAreThere) {
  std::ifstream in(std::string(ZEMA_TABLES_FIXTURES) + "/quoted_items.tsv");
  ASSERT_TRUE(in.good());
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with # carry no item. On the others only the first two
    // fields, id and name, are read.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int id;
    std::string name;
    fields >> id >> name;
    const ItemStaticRecord* r = ItemFindStaticById(static_cast<uint16_t>(id));
    ASSERT_NE(r, nullptr) << id;
    EXPECT_EQ(Narrow(ItemStaticName(*r)), name) << id;
    ++checked;
  }
  // Keeps the test from passing on an empty or cut-off list, where the loop would have little or
  // nothing to compare.
  EXPECT_GT(checked, 800);
}

}  // namespace
