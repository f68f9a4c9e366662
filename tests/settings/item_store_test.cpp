// Item lookup, typed access, write side effects, value maps and string
// items of the item store.
#include <cstring>
#include <string>
#include <vector>

#include "support/context_fixture.h"
#include "settings/devmode_layout.h"
#include "settings/item_values.h"
#include "settings/item_ids.h"

using ItemStoreTest = EngineTest;

TEST_F(ItemStoreTest, FindByIdAtTheEdgesOfEachRun) {
  struct Case {
    WORD id;
    bool found;
  } cases[] = {{1, true},     {1555, true},   {10001, true}, {10434, true}, {0, false},
               {1556, false}, {5000, false},  {10000, false}, {10435, false}, {65535, false}};
  for (const Case& c : cases) {
    ItemRecord* r = ItemFindById(ctx_, c.id);
    if (c.found) {
      ASSERT_NE(r, nullptr) << c.id;
      EXPECT_EQ(r->id, c.id);
    } else {
      EXPECT_EQ(r, nullptr) << c.id;
    }
  }
  // 10001 sits at index 1555 (the gap index), 10434 is the last record.
  EXPECT_EQ(ItemFindById(ctx_, ItemId::zdmServerLogCode), &ctx_->items->records[1555]);
  EXPECT_EQ(ItemFindById(ctx_, ItemId::zdmLockDstResolutionBoth), &ctx_->items->records[ctx_->items->count - 1]);
  // A null context means the template.
  EXPECT_EQ(ItemFindById(nullptr, ItemId::dmOrientation)->id, 7);
}

TEST_F(ItemStoreTest, TypedReadsAndWritesOfEveryType) {
  struct Case {
    unsigned type;
    ItemValue write;
    ItemValue expect;
  } cases[] = {
      {1, -5, -5},          {1, 0x1FF, -1},        // signed byte: low byte, sign-extended
      {2, -300, -300},      {2, 0x18000, -32768},  // signed word
      {4, -1, 255},         {4, 0x123, 0x23},      // unsigned byte: zero-extended
      {5, -1, 65535},       {5, 0x12345, 0x2345},  // unsigned word
      {6, 0xFFFFFFFF, static_cast<ItemValue>(0xFFFFFFFFu)},
  };
  for (const Case& c : cases) {
    ItemRecord* r = FirstOfType(c.type);
    ASSERT_NE(r, nullptr) << "type " << c.type;
    ItemWrite(ctx_, r, c.write);
    EXPECT_EQ(ItemRead(ctx_, r), c.expect) << "type " << c.type << " item " << r->id;
  }
  ItemRecord* s32 = FirstOfType(3);
  ASSERT_NE(s32, nullptr);
  ItemWrite(ctx_, s32, -7);
  EXPECT_EQ(ItemRead(ctx_, s32), -7);
}

TEST_F(ItemStoreTest, BitItemsTouchOnlyTheirBit) {
  // Items 55-60 are bits 0-5 of the 32-bit word at devmode offset 436.
  for (WORD id = 55; id <= 60; ++id) ItemSetById(ctx_, id, 1);
  ItemSetById(ctx_, ItemId::zdmFuncSelectPoster, 0);
  EXPECT_EQ(DmLoadU32(ctx_->settings, 436), 0x3Bu);
  ItemSetById(ctx_, ItemId::zdmFuncSelectPoster, 7);  // any non-zero value sets the bit
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFuncSelectPoster), 1);
  EXPECT_EQ(DmLoadU32(ctx_->settings, 436), 0x3Fu);
  // A bit in each of the four bytes of a word: find bit types 16, 24, 32, 40.
  for (unsigned t : {16u, 24u + 3, 32u + 5, 40u + 7}) {
    ItemRecord* r = FirstOfType(t);
    ASSERT_NE(r, nullptr) << "no item of bit type " << t;
    BYTE* word = ItemValueAddress(ctx_, r);
    BYTE before[4];
    std::memcpy(before, word, 4);
    ItemWrite(ctx_, r, 1);
    EXPECT_EQ(ItemRead(ctx_, r), 1) << r->id;
    unsigned n = t - 16;
    before[n / 8] = static_cast<BYTE>(before[n / 8] | (1u << (n % 8)));
    EXPECT_EQ(std::memcmp(before, word, 4), 0) << r->id;
    ItemWrite(ctx_, r, 0);
    EXPECT_EQ(ItemRead(ctx_, r), 0) << r->id;
  }
}

TEST_F(ItemStoreTest, WriteSideEffects) {
  struct Case {
    LONG scaleType;
    bool coupled;
  } cases[] = {{1, true}, {2, false}};
  for (const Case& c : cases) {
    ItemSetById(ctx_, ItemId::zdmScaleType, c.scaleType);
    ItemSetById(ctx_, ItemId::zdmScaleV, 100);
    for (int i = 0; i < ctx_->items->count; ++i) ctx_->items->records[i].state &= ~kItemChangeMarkMask;
    ctx_->work->changed = 0;
    ItemSetById(ctx_, ItemId::zdmScaleH, 150);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmScaleH), 150);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmScaleV), c.coupled ? 150 : 100);
    EXPECT_EQ(ItemFindById(ctx_, ItemId::zdmScaleH)->state & kItemChangeMarkMask, 1);
    EXPECT_EQ(ItemFindById(ctx_, ItemId::zdmScaleV)->state & kItemChangeMarkMask, c.coupled ? 1 : 0);
    EXPECT_EQ(ctx_->work->changed, 1);
  }
  // Writing the value already there still marks the item.
  ItemRecord* r = ItemFindById(ctx_, ItemId::zdmDspUnit);
  r->state = 0;
  ItemWrite(ctx_, r, ItemRead(ctx_, r));
  EXPECT_EQ(r->state & kItemChangeMarkMask, 1);
}

TEST_F(ItemStoreTest, WritesRaiseOnlyTheRefreshGroupBits) {
  ItemRecord* a = ItemFindById(ctx_, ItemId::zdmDspUnit);
  a->runtimeFlags = 0x00010000 | kItemRtLengthInDots | 0x5;  // low bits are no group
  ItemWrite(ctx_, a, 1);
  EXPECT_EQ(CtxGetRefreshFlags(ctx_), 0x00010000u);
  // The low half holds one code at a time, set directly; the high half accumulates.
  CtxSetRefreshFlags(ctx_, 0x00020003);
  EXPECT_EQ(CtxGetRefreshFlags(ctx_), 0x00030003u);
  CtxSetRefreshFlags(ctx_, 0x00000005);
  EXPECT_EQ(CtxGetRefreshFlags(ctx_), 0x00030005u);
  CtxClearRefreshFlags(ctx_, 0x00010000);
  EXPECT_EQ(CtxGetRefreshFlags(ctx_), 0x00020005u);
  CtxSetRefreshFlags(ctx_, 0);
  EXPECT_EQ(CtxGetRefreshFlags(ctx_), 0u);
}

TEST_F(ItemStoreTest, ValueMaps) {
  ItemRecord* orient = ItemFindById(ctx_, ItemId::dmOrientation);
  struct Case {
    LONG stored;
    LONG shown;
  } toShown[] = {{1, 2026}, {2, 2027}, {3, 3}};
  for (const Case& c : toShown) EXPECT_EQ(ItemStoredToShown(ctx_, orient, c.stored), c.shown);
  EXPECT_EQ(ItemShownToStored(ctx_, orient, 2027), 2);
  EXPECT_EQ(ItemShownToStored(ctx_, orient, 4444), 4444);
  EXPECT_EQ(ItemIsValueListed(ctx_, orient, 2), 1);
  EXPECT_EQ(ItemIsValueListed(ctx_, orient, 3), 0);
  // Item 94 maps through its second block in landscape.
  ItemRecord* duplex = ItemFindById(ctx_, ItemId::zdmDuplexType);
  ItemSetById(ctx_, ItemId::dmOrientation, 1);
  EXPECT_EQ(ItemStoredToShown(ctx_, duplex, 1), 3219);
  ItemSetById(ctx_, ItemId::dmOrientation, 2);
  EXPECT_EQ(ItemStoredToShown(ctx_, duplex, 1), 3229);
  EXPECT_EQ(ItemShownToStored(ctx_, duplex, 3232), 17);
  ItemSetShownById(ctx_, ItemId::zdmDuplexType, 3233);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmDuplexType), 18);
}

TEST_F(ItemStoreTest, StringItemsStayInsideTheirField) {
  ItemRecord* name = ItemFindById(ctx_, ItemId::wdmFreeSizeName);  // ANSI text of 33 bytes
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(ItemDescSize(name->desc), 33u);
  // 40 characters: the field keeps 33 bytes and no terminator.
  const WCHAR* longText = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  BYTE* p = ItemSetString(ctx_, name, longText);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", 33), 0);
  // The next bytes of the buffer are not part of the text read back.
  BYTE saved = p[33];
  p[33] = 'X';
  WCHAR out[64];
  ItemGetString(ctx_, name, out, 64);
  EXPECT_EQ(std::u16string(out), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456");
  p[33] = saved;
  // A small destination is cut and terminated.
  WCHAR small[5];
  ItemGetString(ctx_, name, small, 5);
  EXPECT_EQ(std::u16string(small), u"ABCD");
  // A numeric item reads as "wrong"; a null record leaves the buffer alone.
  ItemGetString(ctx_, ItemFindById(ctx_, ItemId::zdmDspUnit), out, 64);
  EXPECT_EQ(std::u16string(out), u"wrong");
  out[0] = u'Q';
  EXPECT_EQ(ItemGetString(ctx_, nullptr, out, 64), nullptr);
  EXPECT_EQ(out[0], u'Q');
  // A null source zero-fills.
  ItemWrite(ctx_, name, 0);
  EXPECT_EQ(p[0], 0);
}

TEST_F(ItemStoreTest, WideStringItemsStayInsideTheirField) {
  int tried = 0;
  for (unsigned type : {8u, 11u}) {
    ItemRecord* r = FirstOfType(type);
    if (r == nullptr) continue;  // not every wide type is in the catalogue
    ++tried;
    const int chars = ItemStringCapacity(r);
    ASSERT_GT(chars, 0) << r->id;
    // One character more than the field holds: the field is filled, no
    // terminator, and the byte after it does not leak into the read.
    std::u16string text(static_cast<size_t>(chars) + 1, u'W');
    BYTE* p = ItemSetString(ctx_, r, text.c_str());
    ASSERT_NE(p, nullptr) << r->id;
    EXPECT_EQ(DmLoadU16(p, static_cast<uint32_t>(chars - 1) * 2), u'W');
    std::vector<WCHAR> out(static_cast<size_t>(chars) + 8, u'?');
    ItemGetString(ctx_, r, out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(std::u16string(out.data()), std::u16string(static_cast<size_t>(chars), u'W')) << r->id;
    // A shorter text leaves zeros after it.
    ItemSetString(ctx_, r, u"ab");
    EXPECT_EQ(DmLoadU16(p, 4), 0) << r->id;
    ItemGetString(ctx_, r, out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(std::u16string(out.data()), u"ab");
  }
  EXPECT_GT(tried, 0);
}

TEST_F(ItemStoreTest, RegionStartsInTheBufferAreNotTrusted) {
  // A devmode taken in from outside may carry anything at 361/363/365.
  DmStoreU16(ctx_->settings, kDmOffRegion2Start, 0xFFFF);
  DmStoreU16(ctx_->settings, kDmOffRegion3Start, 0xFFF0);
  ItemRecord* device = ItemFindById(ctx_, ItemId::zdmFontTableNum);
  ItemRecord* user = ItemFindById(ctx_, ItemId::wdmFreeSizeWidth);
  BYTE* a = ItemValueAddress(ctx_, device);
  BYTE* b = ItemValueAddress(ctx_, user);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_GE(a, ctx_->settings + kDmRegion2Start);
  EXPECT_LT(a, ctx_->settings + kDmRegion3Start);
  EXPECT_GE(b, ctx_->settings + kDmRegion3Start);
  EXPECT_LT(b, ctx_->settings + kDmSettingsBufferSize);
  ItemSetById(ctx_, ItemId::wdmFreeSizeWidth, 1234);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmFreeSizeWidth), 1234);
}

TEST_F(ItemStoreTest, ReadsWithoutAValueAreZero) {
  EXPECT_EQ(ItemRead(ctx_, nullptr), 0);
  EXPECT_EQ(ItemSetById(ctx_, 5000, 1), 0);
  EXPECT_EQ(ItemGetById(nullptr, ItemId::dmOrientation), 0);  // the template holds no settings
  ItemRecord* out = reinterpret_cast<ItemRecord*>(1);
  ItemGetById(ctx_, 1556, &out);
  EXPECT_EQ(out, nullptr);
}
