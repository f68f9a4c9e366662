// The compiler's allocation: the arena of one parse hands out zero-filled,
// aligned blocks that stay until the arena goes, takes very large blocks
// from the heap (which DfFree gives back at once), and a parse's arena goes
// with its state, its chunks kept for the next parse until released. Also the line named for an overflow, now counted only when
// a message needs it, across the three kinds of line break.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/df_alloc.h"
#include "datafile/parse_model.h"
#include "parse_helpers.h"
#include "plat/plat.h"

using dftest::Fixture;
using dftest::Parse;
using dftest::StatePtr;

namespace {

bool AllZero(const void* block, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i)
    if (p[i]) return false;
  return true;
}

TEST(DfArena, BlocksAreZeroedAlignedApartAndGoWithTheArena) {
  DfArenaReleaseSpares();
  const LONG before = PlatGlobalBlocks();
  DfArena* arena = DfArenaCreate();
  ASSERT_NE(arena, nullptr);
  DfArena* outer = DfArenaEnter(arena);
  std::vector<std::pair<unsigned char*, size_t>> blocks;
  // Sizes from one byte to past the first chunk, so that chunks follow
  // chunks; each block is filled, freed (which leaves it in place) and
  // checked again at the end.
  for (size_t i = 0; i < 3000; ++i) {
    const size_t bytes = 1 + (i * 37) % 700;
    auto* p = static_cast<unsigned char*>(DfAlloc(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_TRUE(AllZero(p, bytes)) << i;
    std::memset(p, static_cast<int>(i % 251) + 1, bytes);
    blocks.emplace_back(p, bytes);
    if (i % 3 == 0) DfFree(p);
  }
  for (size_t i = 0; i < blocks.size(); ++i)
    EXPECT_EQ(blocks[i].first[blocks[i].second - 1], static_cast<unsigned char>(i % 251 + 1)) << i;
  // A very large block is the heap's, and DfFree gives it back at once.
  const LONG withArena = PlatGlobalBlocks();
  void* large = DfAlloc(4u << 20);
  ASSERT_NE(large, nullptr);
  EXPECT_TRUE(AllZero(large, 4u << 20));
  EXPECT_EQ(PlatGlobalBlocks(), withArena + 1);
  DfFree(large);
  EXPECT_EQ(PlatGlobalBlocks(), withArena);
  EXPECT_EQ(DfArenaEnter(outer), arena);
  // Outside the arena a block is the heap's again.
  void* own = DfAlloc(16);
  EXPECT_EQ(PlatGlobalBlocks(), withArena + 1);
  DfFree(own);
  // The arena's chunks are kept for the next arena until they are released.
  DfArenaFree(arena);
  EXPECT_GT(PlatGlobalBlocks(), before);
  DfArenaReleaseSpares();
  EXPECT_EQ(PlatGlobalBlocks(), before);
}

// A freed arena's chunks serve the next arena: it asks the heap for no
// chunk the first one had, and its blocks start zeroed although the first
// arena filled every byte of them. The release gives every chunk back.
TEST(DfArena, KeptChunksServeTheNextArenaZeroedUntilReleased) {
  DfArenaReleaseSpares();
  const LONG before = PlatGlobalBlocks();
  auto fill = [](size_t count, bool checkZero) {
    DfArena* arena = DfArenaCreate();
    EXPECT_NE(arena, nullptr);
    DfArena* outer = DfArenaEnter(arena);
    for (size_t i = 0; i < count; ++i) {
      const size_t bytes = 1 + (i * 53) % 900;
      auto* p = static_cast<unsigned char*>(DfAlloc(bytes));
      EXPECT_NE(p, nullptr);
      if (!p) break;
      if (checkZero) {
        EXPECT_TRUE(AllZero(p, bytes)) << i;
      }
      std::memset(p, 0xA5, bytes);
    }
    DfArenaEnter(outer);
    return arena;
  };
  DfArenaFree(fill(4000, false));
  const LONG kept = PlatGlobalBlocks();
  ASSERT_GT(kept, before);
  // The same sizes again: every chunk comes from the kept ones.
  const LONG refused = PlatGlobalAllocRefused();
  PlatFailGlobalAllocAfter(1);  // the arena record only: no chunk may be asked for
  DfArena* second = fill(4000, true);
  PlatFailGlobalAllocAfter(-1);
  EXPECT_EQ(PlatGlobalAllocRefused(), refused);
  DfArenaFree(second);
  EXPECT_EQ(PlatGlobalBlocks(), kept);
  DfArenaReleaseSpares();
  EXPECT_EQ(PlatGlobalBlocks(), before);
}

TEST(DfArena, InjectedFailuresCountArenaBlocksLikeHeapBlocks) {
  DfArena* arena = DfArenaCreate();
  ASSERT_NE(arena, nullptr);
  DfArena* outer = DfArenaEnter(arena);
  DfAllocFailAfter(2);
  EXPECT_NE(DfAlloc(8), nullptr);
  EXPECT_NE(DfAlloc(8), nullptr);
  EXPECT_EQ(DfAlloc(8), nullptr);
  DfAllocFailAfter(-1);
  EXPECT_NE(DfAlloc(8), nullptr);
  DfArenaEnter(outer);
  DfArenaFree(arena);
}

// The image writer's scratch: a block given back serves the next take of
// that size without a heap call, a take with nothing kept fails cleanly
// when memory runs out, and the release gives every block back.
TEST(DfScratch, AGivenBlockServesTheNextTakeUntilReleased) {
  DfArenaReleaseSpares();
  const LONG before = PlatGlobalBlocks();
  PlatFailGlobalAllocAfter(0);
  size_t size = 7;
  EXPECT_EQ(DfScratchTake(300000, &size), nullptr);
  PlatFailGlobalAllocAfter(-1);
  EXPECT_EQ(PlatGlobalBlocks(), before);
  auto* block = static_cast<unsigned char*>(DfScratchTake(300000, &size));
  ASSERT_NE(block, nullptr);
  EXPECT_GE(size, 300000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  std::memset(block, 0x5A, size);  // every byte usable
  DfScratchGive(block);
  EXPECT_EQ(PlatGlobalBlocks(), before + 1);  // kept
  const LONG refused = PlatGlobalAllocRefused();
  PlatFailGlobalAllocAfter(0);
  size_t again = 0;
  void* second = DfScratchTake(200000, &again);
  PlatFailGlobalAllocAfter(-1);
  EXPECT_EQ(second, block);
  EXPECT_EQ(again, size);
  EXPECT_EQ(PlatGlobalAllocRefused(), refused);
  DfScratchGive(second);
  DfScratchGive(nullptr);
  DfArenaReleaseSpares();
  EXPECT_EQ(PlatGlobalBlocks(), before);
}

// Once its state is freed a parse holds only the chunks kept for the next
// parse, which takes them all again; the release gives every block back.
// A parse whose records all lie in its arena goes with the arena; a record
// from the heap (one too large for the arena's chunks, or one added to the
// finished parse) is freed with the state like the others.
TEST(DfArena, AParseLeavesNoBlockOnceItsStateIsFreedAndTheSparesReleased) {
  const std::string fixture = Fixture("rules_every_kind.zpd");
  ASSERT_FALSE(fixture.empty());
  struct Case {
    const char* name;
    std::string text;
    bool addAfter;  // a block added to the finished parse
  };
  const Case cases[] = {
      {"records in the arena only", fixture, false},
      {"a block added after the parse", fixture, true},
      {"a record too large for the arena", fixture + "*CommandString 9: \"" + std::string(80000, 'x') + "\"\n",
       false},
  };
  for (const Case& c : cases) {
    DfArenaReleaseSpares();
    const LONG before = PlatGlobalBlocks();
    LONG kept = 0;
    for (int round = 0; round < 2; ++round) {
      {
        StatePtr s = Parse(c.text);
        ASSERT_TRUE(s) << c.name;
        ASSERT_NE(s->arena, nullptr) << c.name;
        if (c.addAfter) {
          DfFree(s->openName);
          s->openName = DfStrDup("ZPD_dmPaperSize");
        }
      }
      if (round == 0) kept = PlatGlobalBlocks();
      EXPECT_EQ(PlatGlobalBlocks(), kept) << c.name << " " << round;
    }
    DfArenaReleaseSpares();
    EXPECT_EQ(PlatGlobalBlocks(), before) << c.name;
  }
}

// The line of the first value out of range, with LF, CR LF and lone CR
// breaks before it, and with none of them counted after it.
TEST(DfParseLines, OverflowLineCountsEveryKindOfBreak) {
  struct Case {
    const char* name;
    const char* breaks;  // the break after each of the three lines before
    uint32_t line;
  } cases[] = {
      {"LF", "\n", 4},
      {"CR LF", "\r\n", 4},
      {"lone CR", "\r", 4},
  };
  for (const Case& c : cases) {
    const std::string br = c.breaks;
    const std::string text = "*FileVersion: 9.00" + br + "*OpenUI *ZPD_zdmScale: Numeric" + br + "*% scale" + br +
                             "*NumericValue: \"1 99999999999 0 0\"" + br + "*% after" + br +
                             "*NumericValue: \"1 99999999999 0 0\"" + br + "*CloseUI" + br;
    StatePtr s = Parse(text);
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(s->stats.overflows, 2u) << c.name;
    EXPECT_EQ(s->stats.firstOverflowLine, c.line) << c.name;
  }
  // A blank line and a line without an asterisk count too.
  StatePtr s = Parse("*FileVersion: 9.00\r\n\r\nnot a statement\n*OpenUI *ZPD_zdmScale: Numeric\r"
                     "*NumericValue: \"1 99999999999 0 0\"\n*CloseUI\n");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->stats.firstOverflowLine, 5u);
}

}  // namespace
