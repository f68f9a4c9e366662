// The image checker against corrupted copies of a sound image: each case
// breaks one thing a reader would follow and names the result expected.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "datafile/image_check.h"
#include "datafile/image_compile.h"
#include "support/fixtures.h"
#include "image_samples.h"

namespace {

using Bytes = std::vector<BYTE>;

DWORD Get(const Bytes& b, DWORD off) {
  DWORD v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}
void Set(Bytes& b, DWORD off, DWORD v) { std::memcpy(b.data() + off, &v, 4); }
void Set16(Bytes& b, DWORD off, WORD v) { std::memcpy(b.data() + off, &v, 2); }

struct Case {
  const char* name;
  std::function<void(Bytes&)> corrupt;
  int expected;
};

// A used value slot at slot made to disagree with its row: its value id,
// or its disabling judge's form.
Case SlotValueNotItsRows(DWORD slot) {
  return {"index slot value is not its row's",
          [slot](Bytes& b) { Set16(b, slot + offsetof(ValueRuleSlot, valueId), 0xFFFF); }, IMG_BAD_LINK};
}
Case SlotFormNotItsRows(DWORD slot) {
  return {"index slot judge form is not its row's", [slot](Bytes& b) {
            const DWORD at = slot + offsetof(ValueRuleSlot, forms);
            Set16(b, at, static_cast<WORD>(b[at] ^ 1));
          }, IMG_BAD_LINK};
}

// Each case, applied to a copy of the sound image, is refused with its reason
// (by the check of a just-sealed image too, unless only its checksum tells).
template <size_t N>
void ExpectEachRefused(const Bytes& sound, const Case (&cases)[N]) {
  for (const Case& c : cases) {
    Bytes b = sound;
    c.corrupt(b);
    EXPECT_EQ(ImgCheck(b.data(), b.size()), c.expected)
        << c.name << ": " << ImgCheckText(ImgCheck(b.data(), b.size()));
    // The check of an image just sealed takes every step but the checksum.
    EXPECT_EQ(ImgCheckSealed(b.data(), b.size()), c.expected == IMG_BAD_CHECKSUM ? IMG_OK : c.expected)
        << c.name << " (sealed): " << ImgCheckText(ImgCheckSealed(b.data(), b.size()));
  }
}

}  // namespace

TEST(ImageCheck, SoundSampleImagePasses) {
  Bytes b = imgtest::SampleImageBytes();
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(ImgCheck(b.data(), b.size()), IMG_OK);
}

TEST(ImageCheck, EveryCorruptionIsRefusedWithItsReason) {
  const Bytes sound = imgtest::SampleImageBytes();
  ASSERT_FALSE(sound.empty());
  const DWORD excl = Get(sound, kHdrExclusiveHead);
  const DWORD head = Get(sound, kHdrFeatureHead);
  ASSERT_NE(excl, 0u);
  const DWORD transact = ImgRuleTarget(Get(sound, excl + offsetof(ExclusiveEntry, transact1)));
  ASSERT_NE(transact, 0u);
  // The first Item list of more than one row.
  DWORD items = 0;
  for (DWORD e = excl; e && !items; e = Get(sound, e)) {
    const DWORD first = ImgRuleTarget(Get(sound, e + offsetof(ExclusiveEntry, items)));
    if (first && Get(sound, first)) items = first;
  }
  ASSERT_NE(items, 0u);
  // The print-area rows of the paper feature's first option (two).
  const DWORD paperOption = Get(sound, Get(sound, ImgSlotOffset(8)) + offsetof(UiRecord, options));
  const DWORD paperRows = Get(sound, paperOption + offsetof(PageOptionNode, rows));
  ASSERT_NE(paperRows, 0u);
  const DWORD jobStart = Get(sound, kHdrJobStart);
  const DWORD firstNode = Get(sound, jobStart + 4);
  // The value-rule index: its entry slot count and region size, its first
  // used entry slot, and that entry's first used value slot.
  const DWORD indexAt = static_cast<DWORD>(sound.size()) - kImgTrailerSize + kImgTrailerIndexAt;
  const DWORD index = Get(sound, indexAt);
  ASSERT_NE(index, 0u);
  const DWORD regionEnd = index + Get(sound, index + 4);
  DWORD entrySlot = 0;
  for (DWORD i = 0; i < Get(sound, index) && !entrySlot; ++i) {
    const DWORD at = index + kImgIndexHeadSize + i * sizeof(EntryRuleSlot);
    if (Get(sound, at + offsetof(EntryRuleSlot, entry))) entrySlot = at;
  }
  ASSERT_NE(entrySlot, 0u);
  const DWORD table = Get(sound, entrySlot + offsetof(EntryRuleSlot, table));
  DWORD usedSlot = 0;
  for (DWORD i = 0; i <= Get(sound, entrySlot + offsetof(EntryRuleSlot, mask)) && !usedSlot; ++i)
    if (Get(sound, table + i * sizeof(ValueRuleSlot) + offsetof(ValueRuleSlot, row)))
      usedSlot = table + i * sizeof(ValueRuleSlot);
  ASSERT_NE(usedSlot, 0u);
  const DWORD tableAt = entrySlot + offsetof(EntryRuleSlot, table);
  const DWORD maskAt = entrySlot + offsetof(EntryRuleSlot, mask);

  const Case cases[] = {
      {"index outside the image", [indexAt](Bytes& b) { Set(b, indexAt, static_cast<DWORD>(b.size())); }, IMG_BAD_LINK},
      {"index misaligned", [indexAt, index](Bytes& b) { Set(b, indexAt, index + 2); }, IMG_BAD_LINK},
      {"index slot count not a power of two", [index](Bytes& b) { Set(b, index, Get(b, index) + 1); }, IMG_BAD_COUNT},
      {"index slots run past the region", [index](Bytes& b) { Set(b, index, 1u << 24); }, IMG_BAD_COUNT},
      {"index region runs past the image", [index](Bytes& b) { Set(b, index + 4, 1u << 24); }, IMG_BAD_COUNT},
      {"index region shorter than its head", [index](Bytes& b) { Set(b, index + 4, 4); }, IMG_BAD_COUNT},
      {"index entry slot on an item row", [entrySlot, usedSlot](Bytes& b) {
         Set(b, entrySlot + offsetof(EntryRuleSlot, entry), Get(b, usedSlot + offsetof(ValueRuleSlot, row)));
       }, IMG_BAD_LINK},
      {"index free entry slot not zero", [index, entrySlot](Bytes& b) {
         // Free slots lie either side of the used one, or the table would be full.
         for (DWORD i = 0; i < Get(b, index); ++i) {
           const DWORD at = index + kImgIndexHeadSize + i * sizeof(EntryRuleSlot);
           if (at != entrySlot && !Get(b, at)) return Set(b, at + offsetof(EntryRuleSlot, mask), 1);
         }
       }, IMG_BAD_LINK},
      {"value table mask not a power of two less one",
       [maskAt](Bytes& b) { Set(b, maskAt, Get(b, maskAt) + 1 == 2 ? 2 : Get(b, maskAt) - 1); }, IMG_BAD_COUNT},
      {"value table mask of all ones", [maskAt](Bytes& b) { Set(b, maskAt, 0xFFFFFFFFu); }, IMG_BAD_LINK},
      {"value table past the region's end",
       [tableAt, regionEnd](Bytes& b) { Set(b, tableAt, regionEnd - sizeof(ValueRuleSlot)); }, IMG_BAD_LINK},
      {"value table over the entry slots", [tableAt, index](Bytes& b) { Set(b, tableAt, index); }, IMG_BAD_LINK},
      {"value table outside the image",
       [tableAt](Bytes& b) { Set(b, tableAt, static_cast<DWORD>(b.size()) + 64); }, IMG_BAD_LINK},
      {"value table misaligned", [tableAt, table](Bytes& b) { Set(b, tableAt, table + 2); }, IMG_BAD_LINK},
      {"value tables larger than the region together", [index, maskAt](Bytes& b) {
         // Every free entry slot names the same sound table as the used one:
         // each fits the region, all of them together do not.
         const DWORD used = maskAt - offsetof(EntryRuleSlot, mask);
         for (DWORD i = 0; i < Get(b, index); ++i) {
           const DWORD at = index + kImgIndexHeadSize + i * sizeof(EntryRuleSlot);
           if (!Get(b, at)) std::memcpy(b.data() + at, b.data() + used, sizeof(EntryRuleSlot));
         }
       }, IMG_BAD_COUNT},
      {"index slot row outside the image",
       [usedSlot](Bytes& b) { Set(b, usedSlot + offsetof(ValueRuleSlot, row), static_cast<DWORD>(b.size()) + 64); },
       IMG_BAD_LINK},
      {"index slot row on a judge code",
       [usedSlot](Bytes& b) { Set(b, usedSlot + offsetof(ValueRuleSlot, row), kImgHeaderSize); }, IMG_BAD_LINK},
      {"index slot row misaligned", [usedSlot](Bytes& b) {
         Set(b, usedSlot + offsetof(ValueRuleSlot, row), Get(b, usedSlot + offsetof(ValueRuleSlot, row)) + 2);
       }, IMG_BAD_LINK},
      SlotValueNotItsRows(usedSlot),
      // Whatever forms the slot's judges take, each of these makes the slot
      // disagree with its row's codes.
      SlotFormNotItsRows(usedSlot),
      {"index slot held item is not its code's", [usedSlot](Bytes& b) {
         const DWORD at = usedSlot + offsetof(ValueRuleSlot, cautionItem);
         Set16(b, at, static_cast<WORD>((b[at] | b[at + 1] << 8) ^ 1));
       }, IMG_BAD_LINK},
      {"index slot held literal is not its code's", [usedSlot](Bytes& b) {
         const DWORD at = usedSlot + offsetof(ValueRuleSlot, disableLiteral);
         Set16(b, at, static_cast<WORD>((b[at] | b[at + 1] << 8) ^ 0x100));
       }, IMG_BAD_LINK},
      {"free value slot holds a judge", [table, maskAt](Bytes& b) {
         for (DWORD i = 0; i <= Get(b, maskAt); ++i)
           if (!Get(b, table + i * sizeof(ValueRuleSlot) + offsetof(ValueRuleSlot, row)))
             return Set16(b, table + i * sizeof(ValueRuleSlot) + offsetof(ValueRuleSlot, forms), kSlotJudgeHeld);
       }, IMG_BAD_LINK},
      {"free value slot not zero", [table, maskAt](Bytes& b) {
         for (DWORD i = 0; i <= Get(b, maskAt); ++i)
           if (!Get(b, table + i * sizeof(ValueRuleSlot) + offsetof(ValueRuleSlot, row)))
             return Set16(b, table + i * sizeof(ValueRuleSlot) + offsetof(ValueRuleSlot, valueId), 7);
       }, IMG_BAD_LINK},
      {"one byte short", [](Bytes& b) { b.pop_back(); }, IMG_BAD_SIZE},
      {"one byte long", [](Bytes& b) { b.push_back(0); }, IMG_BAD_SIZE},
      {"header only", [](Bytes& b) { b.resize(kImgHeaderSize); Set(b, kHdrTotalSize, kImgHeaderSize); }, IMG_BAD_SIZE},
      {"total size lies", [](Bytes& b) { Set(b, kHdrTotalSize, static_cast<DWORD>(b.size()) - 4); }, IMG_BAD_SIZE},
      {"no magic", [](Bytes& b) { b[b.size() - kImgTrailerSize] = 'X'; }, IMG_BAD_MAGIC},
      {"other format",
       [](Bytes& b) { Set(b, static_cast<DWORD>(b.size()) - kImgTrailerSize + kImgTrailerVersionAt, kImgFormatVersion + 1); },
       IMG_BAD_FORMAT},
      // Each link stays sound: only the checksum tells these from the original.
      {"text byte flipped", [jobStart](Bytes& b) {
         const DWORD text = Get(b, Get(b, jobStart + 4) + 12);
         b[text] ^= 0x01;
       }, IMG_BAD_CHECKSUM},
      {"version padding flipped", [](Bytes& b) { b[kHdrFileVersion + 28] ^= 0x40; }, IMG_BAD_CHECKSUM},
      {"checksum flipped", [](Bytes& b) { b[b.size() - 1] ^= 0x80; }, IMG_BAD_CHECKSUM},
      {"version unterminated", [](Bytes& b) { for (int i = 0; i < 16; ++i) Set16(b, 2 * i, u'9'); }, IMG_BAD_VERSION},
      {"feature head past end", [](Bytes& b) { Set(b, kHdrFeatureHead, static_cast<DWORD>(b.size()) + 64); }, IMG_BAD_LINK},
      {"feature head in header", [](Bytes& b) { Set(b, kHdrFeatureHead, 100); }, IMG_BAD_LINK},
      {"feature head on trailer", [](Bytes& b) { Set(b, kHdrFeatureHead, static_cast<DWORD>(b.size()) - kImgTrailerSize); }, IMG_BAD_LINK},
      {"feature list loops", [head](Bytes& b) { Set(b, head, head); }, IMG_BAD_CYCLE},
      {"feature list loops from its last record to its head", [head](Bytes& b) {
         DWORD last = head;
         while (Get(b, last)) last = Get(b, last);
         Set(b, last, head);
       }, IMG_BAD_CYCLE},
      {"exclusive entry loops", [excl](Bytes& b) { Set(b, excl, excl); }, IMG_BAD_CYCLE},
      // The second Transact list is walked after the first, whose Action
      // rows are then known as Action rows.
      {"transact list names action rows", [excl, transact](Bytes& b) {
         Set(b, excl + offsetof(ExclusiveEntry, transact2), Get(b, transact + offsetof(TransactRow, actions)));
       }, IMG_BAD_LINK},
      {"exclusive head misaligned", [excl](Bytes& b) { Set(b, kHdrExclusiveHead, excl + 2); }, IMG_BAD_LINK},
      {"rule link untagged", [excl](Bytes& b) { Set(b, excl + 8, kImgHeaderSize << 4); }, IMG_BAD_RULE_LINK},
      {"rule link misaligned", [excl](Bytes& b) { Set(b, excl + 8, ((kImgHeaderSize + 2) << 4) | 1); }, IMG_BAD_RULE_LINK},
      {"rule link past end", [excl](Bytes& b) { Set(b, excl + 8, ImgRuleLink((static_cast<DWORD>(b.size()) + 4) & ~3u)); }, IMG_BAD_LINK},
      {"transact rows loop", [transact](Bytes& b) { Set(b, transact, ImgRuleLink(transact)); }, IMG_BAD_CYCLE},
      {"item rows loop from their last row to their first", [items](Bytes& b) {
         DWORD last = items;
         while (Get(b, last)) last = ImgRuleTarget(Get(b, last));
         Set(b, last, ImgRuleLink(items));
       }, IMG_BAD_CYCLE},
      {"print-area rows loop from their last row to their first", [paperRows](Bytes& b) {
         DWORD last = paperRows;
         while (Get(b, last)) last = Get(b, last);
         Set(b, last, paperRows);
       }, IMG_BAD_CYCLE},
      // Rule records lie before the value-rule index.
      {"exclusive head past the rule records", [index](Bytes& b) { Set(b, kHdrExclusiveHead, index + 4); }, IMG_BAD_LINK},
      {"judge link past the rule records",
       [excl, index](Bytes& b) { Set(b, excl + offsetof(ExclusiveEntry, disable), ImgRuleLink(index + 4)); }, IMG_BAD_LINK},
      {"print-area row links past the image", [paperRows](Bytes& b) { Set(b, paperRows, static_cast<DWORD>(b.size())); },
       IMG_BAD_LINK},
      // Judge 1 at 7996 is item 8, literal 5, ==, end.
      {"code pops below its frame", [](Bytes& b) { Set16(b, kImgHeaderSize, 3); Set16(b, kImgHeaderSize + 2, 1); }, IMG_BAD_CODE},
      {"code without end pair", [](Bytes& b) { Set16(b, kImgHeaderSize + 12, 2); }, IMG_BAD_CODE},
      {"code leaves two operands", [](Bytes& b) { Set16(b, kImgHeaderSize + 8, 2); }, IMG_BAD_CODE},
      {"code of kind 4", [](Bytes& b) { Set16(b, kImgHeaderSize, 4); }, IMG_BAD_CODE},
      {"slot names another item", [](Bytes& b) { Set(b, ImgSlotOffset(8), Get(b, ImgSlotOffset(13))); }, IMG_BAD_SLOT},
      {"slot off the list", [](Bytes& b) { Set(b, ImgSlotOffset(8), Get(b, ImgSlotOffset(8)) + 1); }, IMG_BAD_SLOT},
      {"slot past the image", [](Bytes& b) { Set(b, ImgSlotOffset(8), static_cast<DWORD>(b.size()) + 64); }, IMG_BAD_SLOT},
      {"negative font count", [](Bytes& b) { Set(b, kHdrDeviceFontCount, 0xFFFFFFFFu); }, IMG_BAD_COUNT},
      {"huge font count", [](Bytes& b) { Set(b, kHdrDeviceFontCount, 0x10000000u); }, IMG_BAD_COUNT},
      {"font array past end", [](Bytes& b) { Set(b, kHdrDeviceFonts, static_cast<DWORD>(b.size()) - 10); }, IMG_BAD_LINK},
      {"command node of no kind", [firstNode](Bytes& b) { Set16(b, firstNode + 4, 9); }, IMG_BAD_LINK},
      {"command text longer than the image",
       [firstNode](Bytes& b) { Set(b, firstNode + 8, static_cast<DWORD>(b.size())); }, IMG_BAD_STRING},
      {"command list nests into itself", [firstNode, jobStart](Bytes& b) {
         // Turn the string node into a nested list that names its own list.
         Set16(b, firstNode + 4, kCmdNested);
         Set(b, firstNode + 8, jobStart);
       }, IMG_BAD_DEPTH},
      {"wide name runs off", [](Bytes& b) {
         const DWORD end = static_cast<DWORD>(b.size()) - kImgTrailerSize;
         b[end - 1] = 0x41; b[end - 2] = 0x41;
         Set(b, kHdrUiResDllName, end - 2);
       }, IMG_BAD_STRING},
  };
  ExpectEachRefused(sound, cases);
}

// A file found by fuzzing: several option chains of different kinds start a
// byte or two apart, and one of them links an option text far past the end.
// Each chain is checked once per start and kind; a key too narrow for the
// kind took that chain for an already checked one and let the file through.
TEST(ImageCheck, OptionChainsOfOtherKindsAreEachWalked) {
  const std::string text = imgtest::Fixture("option_chains_of_two_kinds.bcs");
  ASSERT_FALSE(text.empty());
  Bytes b(text.begin(), text.end());
  // Found under an older format version: stamped with today's, it reaches
  // the link check it was found for.
  ASSERT_GE(b.size(), kImgTrailerSize);
  Set(b, static_cast<DWORD>(b.size()) - kImgTrailerSize + kImgTrailerVersionAt, kImgFormatVersion);
  EXPECT_EQ(ImgCheck(b.data(), b.size()), IMG_BAD_LINK) << ImgCheckText(ImgCheck(b.data(), b.size()));
}

TEST(ImageCheck, CodeCheckerOperandRule) {
  struct CodeCase {
    std::vector<WORD> pairs;  // kind, value, kind, value ...
    bool valid;
  } cases[] = {
      {{1, 8, 3, 10}, true},
      {{1, 8, 3, 5, 3, 10}, true},          // !F
      {{3, 5, 3, 10}, false},               // ! with nothing
      {{1, 8, 2, 5, 3, 1, 3, 10}, true},
      {{1, 8, 3, 1, 3, 10}, false},         // == with one operand
      {{2, 1, 2, 2, 3, 10}, false},         // two left at the end
      {{0, 0, 3, 10}, false},
      {{2, 1, 3, 42, 3, 10}, false},        // no operator 42
      {}, 
  };
  for (const CodeCase& c : cases) {
    std::vector<BYTE> code(c.pairs.size() * 2);
    if (!code.empty()) std::memcpy(code.data(), c.pairs.data(), code.size());
    EXPECT_EQ(ImgCheckCode(code.data(), code.size()) != 0, c.valid) << c.pairs.size();
  }
  // 127 operands on the stack are allowed, 128 are not.
  for (int n : {127, 128}) {
    std::vector<WORD> p;
    for (int i = 0; i < n; ++i) p.insert(p.end(), {2, 1});
    for (int i = 1; i < n; ++i) p.insert(p.end(), {3, 4});
    p.insert(p.end(), {3, 10});
    EXPECT_EQ(ImgCheckCode(reinterpret_cast<const BYTE*>(p.data()), p.size() * 2) != 0, n == 127) << n;
  }
}

// A value table of more than 64 slots, whose slots the check takes in runs
// of 64: a free slot and a used one past the first run are each held to
// what the first run's are.
TEST(ImageCheck, SlotsPastTheFirst64OfAValueTableAreChecked) {
  imgtest::ParseBuilder p = imgtest::SampleParse();
  auto* many = p.Entry(p.st->items, 2);
  for (WORD value = 100; value < 160; ++value) p.AddRow(many, DfItemRow{nullptr, value, value % 3 ? 1u : 2u, 0, 0});
  p.Exclusive(120, 0, 0, 2, 0, 0);
  DataImage* image = ImgSerialize(p.st);
  ASSERT_NE(image, nullptr);
  const Bytes sound(ImgBytes(image), ImgBytes(image) + ImgTotalSize(image));
  ImgFree(image);
  ASSERT_EQ(ImgCheck(sound.data(), sound.size()), IMG_OK);

  // The large table, and in it a free and a used slot past the first 64.
  const DWORD index = Get(sound, static_cast<DWORD>(sound.size()) - kImgTrailerSize + kImgTrailerIndexAt);
  DWORD table = 0, mask = 0;
  for (DWORD i = 0; i < Get(sound, index); ++i) {
    const DWORD at = index + kImgIndexHeadSize + i * sizeof(EntryRuleSlot);
    if (Get(sound, at + offsetof(EntryRuleSlot, mask)) >= 64) {
      table = Get(sound, at + offsetof(EntryRuleSlot, table));
      mask = Get(sound, at + offsetof(EntryRuleSlot, mask));
    }
  }
  ASSERT_NE(table, 0u);
  DWORD freeSlot = 0, usedSlot = 0;
  for (DWORD i = 64; i <= mask; ++i) {
    const DWORD at = table + i * sizeof(ValueRuleSlot);
    (Get(sound, at + offsetof(ValueRuleSlot, row)) ? usedSlot : freeSlot) = at;
  }
  ASSERT_NE(freeSlot, 0u);
  ASSERT_NE(usedSlot, 0u);

  const Case cases[] = {
      {"free value slot not zero", [freeSlot](Bytes& b) { Set16(b, freeSlot + offsetof(ValueRuleSlot, valueId), 7); },
       IMG_BAD_LINK},
      {"free value slot holds a literal",
       [freeSlot](Bytes& b) { Set16(b, freeSlot + offsetof(ValueRuleSlot, cautionLiteral), 1); }, IMG_BAD_LINK},
      SlotValueNotItsRows(usedSlot),
      SlotFormNotItsRows(usedSlot),
  };
  ExpectEachRefused(sound, cases);
}
