// Output stream: chunking, the writer and its failure latch, the 245 flush,
// template records and a property test over random record sequences.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "render/stream/arena.h"
#include "render/stream/display_list.h"
#include "render/stream/le_bytes.h"
#include "render/stream/output_stream.h"
#include "support/stream_capture.h"
#include "plat/plat.h"
#include "zemadump/stream_dump.h"

namespace {

// A stream record is ~10 KB; keep it off the test's stack frame.
struct StreamHolder {
  std::unique_ptr<OutputStream> s{new OutputStream};
  StreamHolder() { EXPECT_TRUE(StreamInit(s.get(), nullptr)); }
  ~StreamHolder() { StreamFree(s.get()); }
  OutputStream* operator->() { return s.get(); }
  OutputStream* get() { return s.get(); }
};

size_t ChunkSize(const StreamChunk* c) {
  return static_cast<size_t>(c->end - reinterpret_cast<const BYTE*>(c + 1));
}
size_t ChunkUsed(const StreamChunk* c) {
  return static_cast<size_t>(c->pos - reinterpret_cast<const BYTE*>(c + 1));
}

// The top-level records of a captured stream: (tag, payload).
std::vector<std::pair<int, Bytes>> Records(const Bytes& b) {
  std::vector<std::pair<int, Bytes>> out;
  size_t at = 0;
  while (at + 8 <= b.size()) {
    const uint32_t len = LeGet32(&b[at + 4]);
    if (at + 8 + len > b.size()) break;
    out.push_back({b[at], Bytes(b.begin() + at + 8, b.begin() + at + 8 + len)});
    at += 8 + len;
  }
  EXPECT_EQ(at, b.size()) << "stream does not end on a record boundary";
  return out;
}

TEST(StreamChunks, ReservationsUpToOneByteShortStayInTheFirstChunk) {
  StreamHolder s;
  ASSERT_NE(StreamReserve(s.get(), 100), nullptr);
  ASSERT_NE(StreamReserve(s.get(), kStreamChunkUnit - 101), nullptr);
  EXPECT_EQ(s->tail, s->head);
  EXPECT_EQ(s->pending, kStreamChunkUnit - 1);
}

TEST(StreamChunks, ExactFreeSpaceStartsANewChunk) {
  // The last byte of a chunk is never used, so a reservation of exactly the
  // space left goes to a new chunk and the first keeps its 100 bytes.
  StreamHolder s;
  ASSERT_NE(StreamReserve(s.get(), 100), nullptr);
  BYTE* p = StreamReserve(s.get(), kStreamChunkUnit - 100);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(s->tail, s->head);
  EXPECT_EQ(ChunkUsed(s->head), 100u);
  EXPECT_EQ(ChunkSize(s->tail), kStreamChunkUnit);
  EXPECT_EQ(p, reinterpret_cast<BYTE*>(s->tail + 1));
  EXPECT_EQ(s->pending, kStreamChunkUnit);
}

TEST(StreamChunks, NewChunksGrowInWholeUnits) {
  struct Case { DWORD n; size_t chunk; } cases[] = {
      {10241, 20480}, {20480, 20480}, {20481, 30720}, {kStreamChunkUnit, kStreamChunkUnit}};
  for (const Case& c : cases) {
    StreamHolder s;
    ASSERT_NE(StreamReserve(s.get(), c.n), nullptr) << c.n;
    EXPECT_EQ(ChunkSize(s->tail), c.chunk) << c.n;
    EXPECT_EQ(ChunkUsed(s->head), 0u) << c.n;
  }
}

TEST(StreamChunks, TrimGivesBackWholeUnitsOfTheLastReservation) {
  StreamHolder s;
  BYTE* p = StreamReserve(s.get(), 200);
  ASSERT_NE(p, nullptr);
  StreamTrim(s.get(), p + 40);
  EXPECT_EQ(s->pending, 40u);
  EXPECT_EQ(ChunkUsed(s->head), 40u);
  StreamTrim(s.get(), p + 100);  // past the write position: ignored
  EXPECT_EQ(s->pending, 40u);
  StreamTrim(s.get(), p + 37);  // gives back 3 bytes? no: only whole units
  EXPECT_EQ(s->pending, 40u);
  StreamTrim(s.get(), p);
  EXPECT_EQ(s->pending, 0u);
}

TEST(StreamChunks, HugeReservationFailsCleanly) {
  StreamHolder s;
  ASSERT_NE(StreamReserve(s.get(), 16), nullptr);
  EXPECT_EQ(StreamReserve(s.get(), UINT32_MAX), nullptr);  // would wrap the pending count
  EXPECT_EQ(s->pending, 16u);
}

TEST(StreamWriter, SplitsIntoPiecesOfAtMost4096) {
  StreamHolder s;
  StreamCapture cap;
  BindCapture(s.get(), &cap);
  Bytes data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(StreamWrite(s.get(), data.data(), 10000));
  EXPECT_EQ(cap.calls, (std::vector<DWORD>{4096, 4096, 1808}));
  EXPECT_EQ(cap.bytes, data);
  EXPECT_FALSE(StreamFailed(s.get()));
}

TEST(StreamWriter, FailureLatchesAndStopsTheWrite) {
  struct Case { const char* name; int failAt; int shortAt; size_t calls; };
  const Case cases[] = {{"short write of 4095", -1, 0, 1},
                        {"write returns FALSE", 1, -1, 2}};
  for (const Case& c : cases) {
    StreamHolder s;
    StreamCapture cap;
    cap.failAtCall = c.failAt;
    cap.shortAtCall = c.shortAt;
    BindCapture(s.get(), &cap);
    Bytes data(10000, 0x55);
    EXPECT_FALSE(StreamWrite(s.get(), data.data(), 10000)) << c.name;
    EXPECT_EQ(cap.calls.size(), c.calls) << c.name;
    EXPECT_EQ(cap.calls[0], 4096u) << c.name;
    EXPECT_EQ(s->flags & kStreamOutputFailed, kStreamOutputFailed) << c.name;
    // The latch stays set after a later good write.
    cap.failAtCall = cap.shortAtCall = -1;
    EXPECT_TRUE(StreamWrite(s.get(), data.data(), 4));
    EXPECT_TRUE(StreamFailed(s.get())) << c.name;
  }
}

TEST(StreamWriter, WithoutModuleOrWriteFunctionBytesAreDroppedAsSent) {
  StreamHolder s;
  StreamCapture cap;
  s->spool = &cap;
  s->write = CaptureWrite;  // no module: not called
  EXPECT_TRUE(StreamWrite(s.get(), "abcd", 4));
  BindCapture(s.get(), &cap);
  s->write = nullptr;  // module without a write export
  EXPECT_TRUE(StreamWrite(s.get(), "abcd", 4));
  EXPECT_TRUE(cap.calls.empty());
  EXPECT_FALSE(StreamFailed(s.get()));
}

TEST(StreamFlush, EmptyPageSendsOne245RecordOf20Bytes) {
  StreamHolder s;
  StreamCapture cap;
  BindCapture(s.get(), &cap);
  ASSERT_NE(DlPutBeginPage(s.get(), 4800, 6800, 600, 600), nullptr);
  ASSERT_NE(DlPutEndPage(s.get()), nullptr);
  ASSERT_TRUE(StreamFlush(s.get()));
  const Bytes want = Cat({{245, 0, 0, 0}, U32(20), {96, 0, 0, 0}, U32(4800), U32(6800),
                          U16(600), U16(600), {97, 0, 0, 0}});
  EXPECT_EQ(cap.bytes, want);
  EXPECT_EQ(s->pending, 0u);
  // Nothing pending: a second flush sends nothing.
  ASSERT_TRUE(StreamFlush(s.get()));
  EXPECT_EQ(cap.bytes.size(), want.size());
}

TEST(StreamFlush, DiscardedListSendsNothingUntilTheFlagIsCleared) {
  StreamHolder s;
  StreamCapture cap;
  BindCapture(s.get(), &cap);
  s->flags |= kStreamDiscardList;
  ASSERT_NE(DlPutBeginPage(s.get(), 1, 1, 600, 600), nullptr);
  ASSERT_NE(StreamReserve(s.get(), 20000), nullptr);
  EXPECT_TRUE(StreamFlush(s.get()));
  EXPECT_TRUE(cap.calls.empty());
  EXPECT_EQ(s->head->next, nullptr);
  EXPECT_EQ(s->pending, 0u);
  // The next page's list goes out normally once the device clears the flag.
  s->flags &= ~kStreamDiscardList;
  ASSERT_NE(DlPutEndPage(s.get()), nullptr);
  EXPECT_TRUE(StreamFlush(s.get()));
  EXPECT_EQ(cap.bytes, Cat({{245, 0, 0, 0}, U32(4), {97, 0, 0, 0}}));
}

TEST(StreamFlush, OneRecordPerChunk) {
  StreamHolder s;
  StreamCapture cap;
  BindCapture(s.get(), &cap);
  BYTE* a = StreamReserve(s.get(), 8000);
  BYTE* b = StreamReserve(s.get(), 8000);  // does not fit: second chunk
  ASSERT_TRUE(a && b);
  memset(a, 1, 8000);
  memset(b, 2, 8000);
  ASSERT_TRUE(StreamFlush(s.get()));
  auto recs = Records(cap.bytes);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].first, 245);
  EXPECT_EQ(recs[0].second, Bytes(8000, 1));
  EXPECT_EQ(recs[1].second, Bytes(8000, 2));
  for (DWORD c : cap.calls) EXPECT_LE(c, kStreamWriteMax);
}

// The records of one flush go out as one run of bytes: every piece is full
// but the last, a piece spanning the end of one record and the start of
// the next, so the output library is not handed a short piece per chunk.
TEST(StreamFlush, SeveralChunksGoOutInFullPiecesUntilTheLast) {
  struct Case { std::vector<DWORD> sizes; std::vector<DWORD> calls; } cases[] = {
      {{8000, 8000}, {4096, 4096, 4096, 3728}},        // two records of 8,008 bytes
      {{4088, 8000}, {4096, 4096, 3912}},              // the first record is one whole piece
      {{8184, 8184}, {4096, 4096, 4096, 4096}},        // a run of whole pieces has no short one
      {{10000, 10000, 10000}, {4096, 4096, 4096, 4096, 4096, 4096, 4096, 1352}},
  };
  for (const Case& c : cases) {
    StreamHolder s;
    StreamCapture cap;
    BindCapture(s.get(), &cap);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      BYTE* p = StreamReserve(s.get(), c.sizes[i]);
      ASSERT_NE(p, nullptr);
      memset(p, static_cast<int>(0x41 + i), c.sizes[i]);
    }
    ASSERT_TRUE(StreamFlush(s.get()));
    EXPECT_EQ(cap.calls, c.calls) << c.sizes.size() << " chunks, first " << c.sizes[0];
    auto recs = Records(cap.bytes);
    ASSERT_EQ(recs.size(), c.sizes.size());
    for (size_t i = 0; i < recs.size(); ++i) {
      EXPECT_EQ(recs[i].first, 245);
      EXPECT_EQ(recs[i].second, Bytes(c.sizes[i], static_cast<BYTE>(0x41 + i))) << i;
    }
  }
}

TEST(StreamFlush, FlushInsideAReservationIsFollowedByAnEmpty245) {
  StreamHolder s;
  StreamCapture cap;
  BindCapture(s.get(), &cap);
  // Each 10,000-byte record takes a chunk of its own (the first one the
  // first chunk); the 106th finds more than 1 MB pending and flushes before
  // taking its chunk.
  int reservations = 0;
  while (s->pending <= kStreamFlushThreshold) {
    BYTE* p = StreamReserve(s.get(), 10000);
    ASSERT_NE(p, nullptr);
    memset(p, 0xA0, 10000);
    ++reservations;
  }
  EXPECT_TRUE(cap.bytes.empty());
  BYTE* p = StreamReserve(s.get(), 10000);
  ASSERT_NE(p, nullptr);
  memset(p, 0xB0, 10000);
  auto sent = Records(cap.bytes);
  ASSERT_EQ(sent.size(), static_cast<size_t>(reservations));  // one per chunk
  EXPECT_EQ(reservations, 105);
  EXPECT_EQ(sent[0].second, Bytes(10000, 0xA0));
  EXPECT_EQ(s->pending, 10000u);
  cap.bytes.clear();
  ASSERT_TRUE(StreamFlush(s.get()));
  auto rest = Records(cap.bytes);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].first, 245);
  EXPECT_TRUE(rest[0].second.empty());
  EXPECT_EQ(rest[1].second, Bytes(10000, 0xB0));
}

TEST(StreamFlush, EachHeaderGoesOutWithItsChunkInPiecesOfAtMost4096) {
  // Chunk sizes around the 4,096-byte piece: the header and the data share
  // the pieces, so a chunk costs ceil((8 + used) / 4096) calls.
  struct Case { DWORD used; std::vector<DWORD> calls; } cases[] = {
      {100, {108}}, {4088, {4096}}, {4089, {4096, 1}}, {10000, {4096, 4096, 1816}}};
  for (const Case& c : cases) {
    StreamHolder s;
    StreamCapture cap;
    BindCapture(s.get(), &cap);
    BYTE* p = StreamReserve(s.get(), c.used);
    ASSERT_NE(p, nullptr);
    memset(p, 0x3C, c.used);
    ASSERT_TRUE(StreamFlush(s.get()));
    EXPECT_EQ(cap.calls, c.calls) << c.used;
    auto recs = Records(cap.bytes);
    ASSERT_FALSE(recs.empty()) << c.used;
    EXPECT_EQ(recs.back().second, Bytes(c.used, 0x3C)) << c.used;
  }
}

TEST(StreamFlush, FurtherChunksAreKeptForTheNextPageWithinTheSpareLimit) {
  StreamHolder s;
  StreamCapture cap;
  BindCapture(s.get(), &cap);
  // Page 1: two further chunks of one unit each.
  ASSERT_NE(StreamReserve(s.get(), kStreamChunkUnit - 1), nullptr);
  BYTE* a = StreamReserve(s.get(), 5000);
  BYTE* b = StreamReserve(s.get(), 6000);
  ASSERT_TRUE(a && b);
  memset(a, 1, 5000);
  memset(b, 2, 6000);
  ASSERT_TRUE(StreamFlush(s.get()));
  EXPECT_EQ(s->head->next, nullptr);
  EXPECT_EQ(s->spareBytes, 2u * kStreamChunkUnit);
  // Page 2 takes them again instead of allocating; their old bytes never
  // reach the stream, and each chunk's usable size is what the reservation
  // asked for.
  cap.bytes.clear();
  const LONG blocks = PlatGlobalBlocks();
  ASSERT_NE(StreamReserve(s.get(), kStreamChunkUnit - 1), nullptr);
  BYTE* c = StreamReserve(s.get(), 4);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c == a || c == b);
  memcpy(c, "\x61\0\0\0", 4);
  EXPECT_EQ(ChunkSize(s->tail), kStreamChunkUnit);
  EXPECT_EQ(PlatGlobalBlocks(), blocks);
  ASSERT_TRUE(StreamFlush(s.get()));
  auto recs = Records(cap.bytes);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].second, Cat({{0x61, 0, 0, 0}}));
  // A reservation larger than every spare gets a chunk of its own size.
  ASSERT_NE(StreamReserve(s.get(), kStreamChunkUnit + 1), nullptr);
  EXPECT_EQ(ChunkSize(s->tail), 2u * kStreamChunkUnit);
  StreamReset(s.get());
  // A chunk larger than the spare limit is freed at the reset.
  ASSERT_NE(StreamReserve(s.get(), DWORD(kStreamSpareMax) + 1), nullptr);
  const LONG withBig = PlatGlobalBlocks();
  StreamReset(s.get());
  EXPECT_EQ(PlatGlobalBlocks(), withBig - 1);
  EXPECT_LE(s->spareBytes, kStreamSpareMax);
}

TEST(StreamFlush, FailedMidPageFlushFailsTheReservation) {
  StreamHolder s;
  StreamCapture cap;
  cap.failAtCall = 0;
  BindCapture(s.get(), &cap);
  while (s->pending <= kStreamFlushThreshold) ASSERT_NE(StreamReserve(s.get(), 10000), nullptr);
  EXPECT_EQ(StreamReserve(s.get(), 10000), nullptr);
  EXPECT_TRUE(StreamFailed(s.get()));
}

// PJL generator stand-in: writes `text`, or `second` on its second pass when
// set (the settings changed between the passes). Never writes past size.
struct FakePjl {
  std::string text;
  std::string second;
  int calls = 0;
  int measureResult = 1;
};
FakePjl* g_pjl = nullptr;

INT FakeGenerator(DriverContext*, DWORD size, BYTE* buffer, DWORD* length) {
  FakePjl& f = *g_pjl;
  const std::string& t = (f.calls++ > 0 && !f.second.empty()) ? f.second : f.text;
  if (!buffer || size == 0) {
    *length = static_cast<DWORD>(t.size());
    return f.measureResult;
  }
  const size_t n = std::min<size_t>(size, t.size());
  memcpy(buffer, t.data(), n);
  *length = static_cast<DWORD>(t.size());  // what it would have needed
  return 0;
}

TEST(SpoolTemplate, MeasuresThenWritesOneRecord) {
  StreamHolder s;
  StreamCapture cap;
  BindCapture(s.get(), &cap);
  FakePjl pjl{"@PJL SET COPIES = 1 \r\n"};
  g_pjl = &pjl;
  ASSERT_TRUE(SpoolWriteTemplate(s.get(), nullptr, kSpoolJobHeader, FakeGenerator));
  EXPECT_EQ(cap.bytes, Cat({{243, 0, 0, 0}, U32(22), Text("@PJL SET COPIES = 1 \r\n")}));
  EXPECT_EQ(cap.calls.size(), 1u);  // header and payload in one write
  EXPECT_EQ(pjl.calls, 2);
}

TEST(SpoolTemplate, PassesThatDisagreeFailWithNothingSent) {
  struct Case { const char* name; std::string second; int measure; };
  const Case cases[] = {{"longer on the second pass", "@PJL SET COPIES = 100 \r\n", 1},
                        {"shorter on the second pass", "@PJL\r\n", 1},
                        {"measure fails", "", -1}};
  for (const Case& c : cases) {
    StreamHolder s;
    StreamCapture cap;
    BindCapture(s.get(), &cap);
    FakePjl pjl{"@PJL SET COPIES = 1 \r\n", c.second, 0, c.measure};
    g_pjl = &pjl;
    EXPECT_FALSE(SpoolWriteTemplate(s.get(), nullptr, kSpoolPageHeader, FakeGenerator)) << c.name;
    EXPECT_TRUE(cap.bytes.empty()) << c.name;
  }
}

TEST(SpoolRecords, HeaderAndRecordBytes) {
  StreamHolder s;
  StreamCapture cap;
  BindCapture(s.get(), &cap);
  ASSERT_TRUE(SpoolWriteHeader(s.get(), kSpoolPageDataStart, 0));
  ASSERT_TRUE(SpoolWriteRecord(s.get(), kSpoolPageEnd, "@PJL\r\n", 6));
  EXPECT_EQ(cap.bytes, Cat({{240, 0, 0, 0}, U32(0), {241, 0, 0, 0}, U32(6), Text("@PJL\r\n")}));
}

// Property: whatever the drawing code sends, the stream is well formed:
// every display-list record is a whole number of 4-byte units and the 245
// payloads join into whole records (checked by the decoder), and no write
// exceeds 4,096 bytes.
TEST(StreamProperty, RandomRecordSequencesDecodeCleanly) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    auto rnd = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    StreamHolder s;
    StreamCapture cap;
    BindCapture(s.get(), &cap);
    if (seed % 2) s->flags |= kStreamGreyImages;
    if (seed % 5 == 0) s->flags |= kStreamWholeImages;
    size_t emitted = 0;
    Bytes pixels(65536);  // enough for any pattern, glyph or image below
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(rng());
    Bytes palette(768, 0x11);
    for (int page = 0; page < 3; ++page) {
      ASSERT_TRUE(DlPutBeginPage(s.get(), 4800, 6800, 600, 600));
      ++emitted;
      const int n = 50 + static_cast<int>(rnd(400));
      for (int k = 0; k < n; ++k) {
        const RECT r{LONG(rnd(5000)), LONG(rnd(5000)), LONG(rnd(5000)), LONG(rnd(5000))};
        bool ok = true;
        switch (rnd(12)) {
          case 0: ok = DlPutRect(s.get(), BYTE(1 + 4 * rnd(2)), r, r); break;
          case 1: ok = DlPutColors(s.get(), BYTE(rnd(256)), rng(), rng(), rng()); break;
          case 2: ok = DlPutRop3(s.get(), BYTE(rng())) && DlPutBackMode(s.get(), 2) &&
                       DlPutLineCap(s.get(), 2) && DlPutClipReset(s.get());
                  emitted += 3; break;
          case 3: ok = DlPutLineWidth(s.get(), 1, 3, rng()) && DlPutLineJoin(s.get(), 2, 0xA00);
                  ++emitted; break;
          case 4: {
            const DWORD side = 16u << rnd(3);
            ok = DlPutBrush(s.get(), WORD(rnd(2) ? 3 : 2), rnd(2) ? 24 : 1, side, FALSE,
                            pixels.data());
            break;
          }
          case 5: {
            char face[16] = {};
            const uint32_t len = rnd(15);
            for (uint32_t q = 0; q < len; ++q) face[q] = char('A' + rnd(26));
            DlFontSelect f{1, 2, 0x10, 400, 0, 10, 20, 2, 32, face, sizeof(face)};
            ok = rnd(2) ? DlPutFontSelect(s.get(), f) : DlPutDownloadFontSelect(s.get(), f);
            break;
          }
          case 6: {
            const WCHAR text[] = u"Hello, world";
            const SHORT adv[12] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            ok = DlPutString(s.get(), r, 1, 2, BOOL(rnd(2)), adv, text, rnd(13));
            break;
          }
          case 7: {
            DlGlyph g{BOOL(rnd(2)), kDlGlyphCodes, r, 1, 2, 3, 4, 8, 8, 65, 0,
                      rnd(3) ? pixels.data() : nullptr, rnd(40)};
            ok = DlPutGlyph(s.get(), g);
            break;
          }
          case 8: {
            DlGlyphRunEntry e[5] = {{0, 0, 1}, {3, 0, 2}, {3, 1, 3}, {-2, 0, 4}, {1, 1, 5}};
            ok = DlPutGlyphRun(s.get(), kDlGlyphIndices, r, 5, 6, e, rnd(6));
            break;
          }
          case 9: {
            const DWORD format = rnd(4) == 3 ? kImgFormat24 : rnd(3);
            const DWORD width = 1 + rnd(format == kImgFormat24 ? 1200 : 3000);
            DlImage img{1, 2, 30, 40, 0, 0, width, 1 + rnd(4), format, pixels.data(),
                        rnd(2) ? palette.data() : nullptr, FALSE};
            ok = DlPutImage(s.get(), img);
            break;
          }
          case 10: {
            // A path of random figures, some of a single point, which the
            // worst-case estimate of 40 bytes per curve does not cover.
            struct Figure { int kind; DWORD points; };
            std::vector<Figure> figures(1 + rnd(5));
            DWORD curves = 0;
            for (Figure& f : figures) {
              f.kind = int(rnd(2));
              f.points = f.kind ? 3 * rnd(2) : rnd(3);
              curves += f.kind ? f.points / 3 : f.points;
            }
            const POINT pts[4] = {{16, 16}, {32, 16}, {32, 32}, {48, 48}};
            auto write = [&](DlPathWriter* w, BYTE* rec, DWORD size) {
              DlPathBegin(w, DlPathFirstSubpath(rec), rec + size);
              for (const Figure& f : figures) {
                DlPathStartSubpath(w, pts[0], 0, 0);
                if (f.kind) DlPathAddBeziers(w, pts + 1, f.points, 0, 0);
                else DlPathAddLines(w, pts + 1, f.points, 0, 0);
                DlPathEndSubpath(w);
              }
              return DlPathFinish(w, rec, 1, RECT{0, 0, 1280, 1280}, FALSE);
            };
            DWORD size = 0;
            BYTE* rec = DlReservePath(s.get(), curves, &size);
            ASSERT_NE(rec, nullptr);
            DlPathWriter w;
            DWORD length = write(&w, rec, size);
            if (length == 0) {
              ASSERT_TRUE(w.overrun);
              StreamTrim(s.get(), rec);
              const DWORD need = DWORD(kDlPathHeaderSize + w.needed);
              rec = StreamReserve(s.get(), need);
              ASSERT_NE(rec, nullptr);
              length = write(&w, rec, need);
              ASSERT_EQ(length, need);
            }
            StreamTrim(s.get(), rec + length);
            break;
          }
          default: ok = DlPutChar(s.get(), r, 7, 8, 'A'); break;
        }
        ASSERT_TRUE(ok) << "seed " << seed << " step " << k;
        ++emitted;
      }
      ASSERT_TRUE(DlPutEndPage(s.get()));
      ++emitted;
      ASSERT_TRUE(StreamFlush(s.get()));
      ASSERT_TRUE(SpoolWriteRecord(s.get(), kSpoolPageEnd, "@PJL\r\n", 6));
    }
    for (DWORD c : cap.calls) ASSERT_LE(c, kStreamWriteMax) << "seed " << seed;
    std::string out;
    // Display lists and page ends without the job's headers: records only.
    EXPECT_EQ(DumpStream(cap.bytes.data(), cap.bytes.size(), &out, kDumpRecords), 0)
        << "seed " << seed << "\n" << out.substr(0, 4000);
    size_t decoded = 0;
    for (size_t at = out.find("\n  +0x"); at != std::string::npos; at = out.find("\n  +0x", at + 1))
      ++decoded;
    EXPECT_EQ(decoded, emitted) << "seed " << seed;
  }
}

}  // namespace
