// Display-list encoders: the exact bytes of every record, the cases that
// cannot be encoded, the image record (palette, grey conversion, row groups)
// and the path writer with its overrun check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "render/stream/display_list.h"
#include "render/stream/le_bytes.h"
#include "support/stream_capture.h"

namespace {

// Owns one stream for one test. The constructor uses EXPECT_TRUE because gtest's ASSERT macros
// return from the function and cannot be used in a constructor. The destructor body runs before
// the unique_ptr is destroyed, so StreamFree still sees a live OutputStream.
struct StreamHolder {
  std::unique_ptr<OutputStream> s{new OutputStream};
  StreamHolder() { EXPECT_TRUE(StreamInit(s.get(), nullptr)); }
  ~StreamHolder() { StreamFree(s.get()); }
  OutputStream* get() { return s.get(); }
};

// The display-list bytes of a stream that never needed a second chunk.
Bytes ListBytes(OutputStream* s) {
  // Equal head and tail mean a single chunk is in use, so head->pos is the length of the whole
  // list. With more chunks the copy below would not be the complete list, hence the check first.
  EXPECT_EQ(s->head, s->tail);
  return Bytes(s->first.data, s->head->pos);
}

// Four different edges, so that a swapped pair shows up in the expected bytes.
const RECT kR{1, 2, 3, 4};
const Bytes kRb = Rect4(1, 2, 3, 4);

// Counts up from the first value and wraps after 255: Seq(0x40, 128) ends at 0xBF, and Seq(0, 768)
// runs through 0 to 255 three times.
Bytes Seq(uint8_t from, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}

// Face names in a 32-byte buffer, as the font code keeps them.
struct Face {
  // The copy below leaves out the terminator; the zeros set here supply it. A name must therefore
  // stay under 32 characters, which nothing checks.
  char bytes[32] = {};
  explicit Face(const char* s) { memcpy(bytes, s, strlen(s)); }
};

// One golden case: the flags the stream has during the call, the call itself, which returns false
// when the encoder refuses, and the complete list it must leave behind.
struct Case {
  const char* name;
  DWORD streamFlags;
  std::function<bool(OutputStream*)> emit;
  Bytes want;
};

// Test names carry the case; gtest prints only its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DlGolden : public ::testing::TestWithParam<Case> {};

TEST_P(DlGolden, WritesExactBytes) {
  const Case& c = GetParam();
  StreamHolder s;
  // Assigned, not or-ed in, so the encoder sees just the flags of the case.
  s.get()->flags = c.streamFlags;
  ASSERT_TRUE(c.emit(s.get()));
  EXPECT_EQ(ListBytes(s.get()), c.want);
  // Records are padded to whole 4-byte units, so the next one starts aligned; an encoder that
  // forgets its padding fails here even if the expected bytes have the same mistake.
  EXPECT_EQ(ListBytes(s.get()).size() % 4, 0u);
}

// The result points into face.bytes and does not own the name, so the face must outlive it; the
// callers pass the namespace constants below. The values differ from each other so that exchanged
// fields are noticed.
DlFontSelect Font(const Face& face) {
  return DlFontSelect{128, 0x31, 0x2004, 700, 90, 25, 50, 3, 0x20, face.bytes, sizeof(face.bytes)};
}

const Face kFace4("Mono"), kFace5("Serif"), kFace6("Gothic");
// Bytes 4 to 13 of both font records (80 and 86), just before the length at 14. The two differ in
// front of it: 80 carries 128 and 0x31 at bytes 2 and 3, 86 at bytes 1 and 2.
const Bytes kFontHead = Cat({U16(0x2004), U16(700), U16(90), U16(25), U16(50)});

// The sizes follow from the pixels: 16 x 16 / 8 = 32 bytes, 32 x 32 / 8 = 128 and 16 x 16 x 3 =
// 768.
const Bytes kHatch = Seq(0x10, 32);        // 16 x 16 at 1 bit
const Bytes kPattern1 = Seq(0x40, 128);    // 32 x 32 at 1 bit
const Bytes kPattern24 = Seq(0x00, 768);   // 16 x 16 at 24 bits
const Bytes kGlyph3 = {0xF0, 0x0F, 0xAA};
// The 99 is there to be lost: with an advance per character the last is sent as 0, and with one
// advance for all the first entry, 10, is the one sent. A 99 in the output would mean the wrong
// entry was read.
const SHORT kAdv[3] = {10, 11, 99};
const WCHAR kAbc[3] = {u'A', u'b', u'\u3042'};

// Must stay below the constants above: the initialisers copy kRb, kFontHead and the patterns, and
// objects of one source file are initialised in the order of their definition. A case moved
// elsewhere in the table changes its test name, which ends in its index.
const Case kCases[] = {
    {"rect fill", 0, [](OutputStream* s) { return DlPutRect(s, 1, kR, kR) != nullptr; },
     Cat({{16, 0, 1, 0}, U32(40), kRb, kRb})},
    {"rect clip", 0, [](OutputStream* s) { return DlPutRect(s, 5, kR, RECT{9, 9, 9, 9}) != nullptr; },
     Cat({{16, 0, 5, 0}, U32(24), kRb})},
    {"rect fill single", 0, [](OutputStream* s) { return DlPutRect(s, 6, kR, kR) != nullptr; },
     Cat({{16, 0, 6, 0}, U32(24), kRb})},
    {"rect list", 0,
     [](OutputStream* s) { return DlPutRectList(s, 1, kR, "\x01\x02\x03\x04\x05", 5) != nullptr; },
     Cat({{19, 0, 1, 0}, U32(32), kRb, {1, 2, 3, 4, 5, 0, 0, 0}})},
    {"clip reset", 0, [](OutputStream* s) { return DlPutClipReset(s) != nullptr; }, {55, 0, 0, 0}},
    {"colours foreground", 0,
     [](OutputStream* s) { return DlPutColors(s, 0, 0x00332211, 0xFFFFFF, 0x445566) != nullptr; },
     {48, 8, 0x01, 0, 0x11, 0x22, 0x33, 0}},
    {"colours all three, text, host ICM", 0,
     [](OutputStream* s) {
       // A colour goes out low byte first, so 0x00332211 becomes 11 22 33. The colours follow each
       // other without gaps, three bytes each: 4 + 3 x 3 = 13, padded to 16, which is also the
       // length in byte 1.
       return DlPutColors(s, kDlColorsBackground | kDlColorsThird | kDlColorsText | kDlColorsHostIcm,
                          0x00332211, 0x00665544, 0x00998877) != nullptr;
     },
     {48, 16, 0xD9, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0, 0, 0}},
    {"colours foreground and third", 0,
     [](OutputStream* s) { return DlPutColors(s, kDlColorsThird, 0x010203, 0, 0x040506) != nullptr; },
     {48, 12, 0x11, 0, 3, 2, 1, 6, 5, 4, 0, 0}},
    {"rop3 PATCOPY goes out as SRCCOPY", 0,
     [](OutputStream* s) { return DlPutRop3(s, 0xF0) && DlPutRop3(s, 0x66); },
     {49, 0xCC, 0, 0, 49, 0x66, 0, 0}},
    {"background mode", 0, [](OutputStream* s) { return DlPutBackMode(s, 2) != nullptr; },
     {50, 2, 0, 0}},
    {"line width and dash", 0,
     [](OutputStream* s) { return DlPutLineWidth(s, 3, 0x0105, 0xFFFF0000) != nullptr; },
     {51, 3, 0x05, 0x01, 0, 0, 0xFF, 0xFF}},
    {"dash offset", 0, [](OutputStream* s) { return DlPutDashOffset(s, 7) != nullptr; },
     {52, 7, 0, 0}},
    {"line cap keeps 1 and 2, else 0", 0,
     [](OutputStream* s) { return DlPutLineCap(s, 2) && DlPutLineCap(s, 1) && DlPutLineCap(s, 3); },
     {53, 2, 0, 0, 53, 1, 0, 0, 53, 0, 0, 0}},
    {"line join and miter limit", 0,
     [](OutputStream* s) { return DlPutLineJoin(s, 1, 0xA00) && DlPutLineJoin(s, 7, 256); },
     Cat({{54, 1, 0, 0}, U32(0xA00), {54, 0, 0, 0}, U32(256)})},
    {"brush solid", 0,
     [](OutputStream* s) { return DlPutBrush(s, 0, 24, 0, FALSE, nullptr) != nullptr; },
     {64, 0, 0, 1, 0, 0, 0, 0}},
    {"brush hatch 16 at 1 bit", 0,
     [](OutputStream* s) { return DlPutBrush(s, 2, 1, 16, FALSE, kHatch.data()) != nullptr; },
     Cat({{64, 0x80, 16, 1}, U16(32), kHatch, Zeros(2)})},
    {"brush pattern 32 at 1 bit", 0,
     [](OutputStream* s) { return DlPutBrush(s, 3, 1, 32, FALSE, kPattern1.data()) != nullptr; },
     Cat({{64, 0x80, 32, 1}, U16(128), kPattern1, Zeros(2)})},
    {"brush pattern 16 at 24 bits, host ICM", 0,
     [](OutputStream* s) { return DlPutBrush(s, 3, 24, 16, TRUE, kPattern24.data()) != nullptr; },
     Cat({{64, 0xC1, 16, 1}, U16(768), kPattern24, Zeros(2)})},
    {"font select, face of 4 bytes", 0,
     [](OutputStream* s) { return DlPutFontSelect(s, Font(kFace4)) != nullptr; },
     Cat({{80, 0, 128, 0x31}, kFontHead, U16(32), U32(0), U16(3), U16(0x20), Text("Mono"),
          Zeros(4)})},
    {"font select, face of 5 bytes carries its zero", 0,
     [](OutputStream* s) { return DlPutFontSelect(s, Font(kFace5)) != nullptr; },
     Cat({{80, 0, 128, 0x31}, kFontHead, U16(32), U32(0), U16(3), U16(0x20), Text("Serif"),
          Zeros(3)})},
    {"font select, face of 6 bytes", 0,
     [](OutputStream* s) { return DlPutFontSelect(s, Font(kFace6)) != nullptr; },
     Cat({{80, 0, 128, 0x31}, kFontHead, U16(32), U32(0), U16(3), U16(0x20), Text("Gothic"),
          Zeros(2)})},
    {"downloaded font select", 0,
     [](OutputStream* s) { return DlPutDownloadFontSelect(s, Font(kFace5)) != nullptr; },
     Cat({{86, 128, 0x31, 0}, kFontHead, U16(40), U32(0), U16(3), U16(0x20), Zeros(8),
          Text("Serif"), Zeros(3)})},
    {"character", 0,
     [](OutputStream* s) { return DlPutChar(s, kR, -5, 7, 0x8140) != nullptr; },
     Cat({{81, 0, 0, 0}, U32(36), kRb, U32(uint32_t(-5)), U32(7), U16(0x8140), Zeros(2)})},
    {"character outline", 0,
     [](OutputStream* s) {
       // The outline is appended as it stands behind the 36 bytes of a plain character: 36 + 24 =
       // 60. Its words have the form of a sub-path in a path record: segment count 1, start point
       // (16, 32), then 0 for a line and its end (48, 32).
       const Bytes outline = Cat({U32(1), U32(16), U32(32), U32(0), U32(48), U32(32)});
       return DlPutCharOutline(s, kR, 5, 6, 'A', outline.data(), DWORD(outline.size())) != nullptr;
     },
     Cat({{81, 0, 1, 0}, U32(60), kRb, U32(5), U32(6), U16('A'), Zeros(2), U32(1), U32(16),
          U32(32), U32(0), U32(48), U32(32)})},
    {"string, one advance each, the last sent as 0", 0,
     [](OutputStream* s) { return DlPutString(s, kR, 100, 200, TRUE, kAdv, kAbc, 3) != nullptr; },
     Cat({{82, 0, 0x80, 0}, U32(48), kRb, U32(100), U32(200), U16(3), U16(0), U16(10), U16(11),
          U16(0), U16('A'), U16('b'), U16(0x3042)})},
    {"string, one advance for all", 0,
     [](OutputStream* s) { return DlPutString(s, kR, 100, 200, FALSE, kAdv, kAbc, 3) != nullptr; },
     Cat({{82, 0, 0, 0}, U32(44), kRb, U32(100), U32(200), U16(3), U16(0), U16(10), U16('A'),
          U16('b'), U16(0x3042)})},
    {"glyph kept by the printer", 0,
     [](OutputStream* s) {
       // The 64 after the position is the offset of the bitmap inside the record; its three bytes
       // and one of padding make the length 68. The -2 is sent as a 32-bit two's complement value.
       DlGlyph g{FALSE, kDlGlyphCodes, kR, 10, 20, 1, -2, 8, 3, 0x41, 0, kGlyph3.data(), 3};
       return DlPutGlyph(s, g) != nullptr;
     },
     Cat({{83, 0, 0x08, 0}, U32(68), kRb, U32(10), U32(20), U32(64), U32(1), U32(uint32_t(-2)),
          U32(8), U32(3), U32(3), U32(0), U16(0x41), {0, 0}, kGlyph3, Zeros(1)})},
    {"glyph used once, already held", 0,
     [](OutputStream* s) {
       // A held glyph has no bitmap to send, so the offset, the metrics and the size are zero and
       // the record ends at 64. The leading TRUE selects record 87 where the case above has 83,
       // and byte 2 joins 0x04 for indices with 0x40 for held.
       DlGlyph g{TRUE, kDlGlyphIndices | kDlGlyphHeld, kR, 10, 20, 0, 0, 0, 0, 7, 2, nullptr, 0};
       return DlPutGlyph(s, g) != nullptr;
     },
     Cat({{87, 0, 0x44, 0}, U32(64), kRb, U32(10), U32(20), U32(0), Zeros(20), U32(0), U16(7),
          {2, 0}})},
    {"glyph bitmap", 0,
     [](OutputStream* s) {
       // Three rows of 8 pixels at 1 bit are one byte each. They start at offset 28, and one zero
       // byte brings the record from 31 to 32.
       return DlPutGlyphBitmap(s, kDlGlyphCodes, 8, 3, 0x42, 0, kGlyph3.data(), 3) != nullptr;
     },
     Cat({{84, 0, 0x08, 0}, U32(32), U32(3), U32(8), U32(3), U32(0), U16(0x42), {0, 0}, kGlyph3,
          Zeros(1)})},
    {"glyph run", 0,
     [](OutputStream* s) {
       // Each entry takes three 16-bit values, so two of them add 12 bytes to the 36 in front: 48.
       // The offset -3 goes out as 0xFFFD.
       const DlGlyphRunEntry e[2] = {{0, 0, 5}, {-3, 4, 6}};
       return DlPutGlyphRun(s, kDlGlyphIndices, kR, 11, 12, e, 2) != nullptr;
     },
     Cat({{85, 0, 0x04, 0}, U32(48), kRb, U32(11), U32(12), U16(2), U16(0), U16(0), U16(0), U16(5),
          U16(uint16_t(-3)), U16(4), U16(6)})},
    {"begin and end page", 0,
     [](OutputStream* s) { return DlPutBeginPage(s, 4760, 6776, 600, 300) && DlPutEndPage(s); },
     Cat({{96, 0, 0, 0}, U32(4760), U32(6776), U16(600), U16(300), {97, 0, 0, 0}})},
    {"1-bit image: palette at 56, rows at 62", 0,
     [](OutputStream* s) {
       // A row of 8 pixels needs one byte but occupies four in the source, and all four are sent.
       // Two colours of three bytes fill 56 to 61, the rows end at 70, and two zeros round the
       // record up to 72.
       const Bytes bits = {0xF0, 0, 0, 0, 0x0F, 0, 0, 0};
       const Bytes pal = {0, 0, 0, 255, 255, 255};
       DlImage img{10, 20, 8, 2, 0, 0, 8, 2, 0x80, bits.data(), pal.data(), FALSE};
       return DlPutImage(s, img) != FALSE;
     },
     Cat({{32, 0, 0x80, 0}, U32(72), Rect4(10, 20, 18, 22), U32(0), U32(0), U32(8), U32(2),
          U32(10), U32(20), U32(8), U32(2), {0, 0, 0, 255, 255, 255}, {0xF0, 0, 0, 0, 0x0F, 0, 0, 0},
          Zeros(2)})},
    {"24-bit image of 3 pixels to grey: 4-byte rows", kStreamGreyImages,
     [](OutputStream* s) {
       // B, G, R: pure red, pure green, pure blue.
       const Bytes bits = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
       // Grey follows the usual weights 0.299, 0.587 and 0.114: 255 x 0.587 = 149.7 gives 149. The
       // format byte changes from 4 to 0x32 with the conversion, and the three grey bytes are
       // padded to a row of 4, so the record is 56 + 4 = 60 bytes.
       DlImage img{0, 0, 3, 1, 0, 0, 3, 1, kImgFormat24, bits.data(), nullptr, FALSE};
       return DlPutImage(s, img) != FALSE;
     },
     Cat({{32, 0, 0x32, 0}, U32(60), Rect4(0, 0, 3, 1), U32(0), U32(0), U32(3), U32(1), U32(0),
          U32(0), U32(3), U32(1), {76, 149, 29, 0}})},
    {"24-bit image stays colour on a colour device; row padding sent as zeros", 0,
     [](OutputStream* s) {
       // The source padding holds 10, 11 and 12, which must not reach the stream: whatever a
       // caller has in its padding would otherwise change the output.
       const Bytes bits = Seq(1, 12);  // 9 pixel bytes, then 3 bytes of source padding
       DlImage img{0, 0, 3, 1, 0, 0, 3, 1, kImgFormat24, bits.data(), nullptr, FALSE};
       return DlPutImage(s, img) != FALSE;
     },
     Cat({{32, 0, 4, 0}, U32(68), Rect4(0, 0, 3, 1), U32(0), U32(0), U32(3), U32(1), U32(0), U32(0),
          U32(3), U32(1), Seq(1, 9), Zeros(3)})},
    {"24-bit image with other flags is never grey; flag bytes split", kStreamGreyImages,
     [](OutputStream* s) {
       const Bytes bits = Seq(1, 12);
       // The flag word 0x20884 is spread over the record head out of order: bits 0 to 7 (0x84) go
       // to byte 2, bits 8 to 15 (0x08) to byte 3 and bits 16 to 23 (0x02) to byte 1.
       DlImage img{0, 0, 3, 1, 0, 0, 3, 1, 0x20884, bits.data(), nullptr, FALSE};
       return DlPutImage(s, img) != FALSE;
     },
     Cat({{32, 0x02, 0x84, 0x08}, U32(68), Rect4(0, 0, 3, 1), U32(0), U32(0), U32(3), U32(1),
          U32(0), U32(0), U32(3), U32(1), Seq(1, 9), Zeros(3)})},
    {"whole-record images are never grey", kStreamGreyImages | kStreamWholeImages,
     [](OutputStream* s) {
       const Bytes bits = Seq(1, 12);
       // The same image as the grey case takes, on a stream that asks for grey; kStreamWholeImages
       // has to win, leaving format 4 and rows of 12 bytes.
       DlImage img{0, 0, 3, 1, 0, 0, 3, 1, kImgFormat24, bits.data(), nullptr, FALSE};
       return DlPutImage(s, img) != FALSE;
     },
     Cat({{32, 0, 4, 0}, U32(68), Rect4(0, 0, 3, 1), U32(0), U32(0), U32(3), U32(1), U32(0), U32(0),
          U32(3), U32(1), Seq(1, 9), Zeros(3)})},
    {"row-by-row image: no grey, raster-mode mark dropped", kStreamGreyImages,
     [](OutputStream* s) {
       const Bytes bits = Seq(1, 24);  // two rows of 12
       // The record must show format byte 4 alone, without a trace of kImgRasterMode. Two rows are
       // used so that the padding is seen to be cleared in each: the second starts at 13 and its
       // 22, 23 and 24 become zeros.
       DlImage img{0, 0, 3, 2, 0, 0, 3, 2, kImgFormat24 | kImgRasterMode, bits.data(), nullptr, FALSE};
       return DlPutImageRows(s, img) != FALSE;
     },
     Cat({{32, 0, 4, 0}, U32(56 + 24), Rect4(0, 0, 3, 2), U32(0), U32(0), U32(3), U32(2), U32(0),
          U32(0), U32(3), U32(2), Seq(1, 9), Zeros(3), Seq(13, 9), Zeros(3)})},
    {"whole image of a sub-rectangle: rows by the bitmap's step, never grey", kStreamGreyImages,
     [](OutputStream* s) {
       static const Bytes bitmap = Seq(1, 32);  // rows of 16 bytes; take 1 pixel at byte 3
       // The last value is the distance between rows in bytes. With it the second pixel is read at
       // 3 + 16 = 19, giving 20 21 22; stepping by the image's own row of 4 bytes would read at 7
       // and give 8 9 10.
       DlImage img{5, 6, 1, 2, 0, 0, 1, 2, kImgFormat24, bitmap.data() + 3, nullptr, FALSE, 16};
       return DlPutImageWhole(s, img) != FALSE;
     },
     Cat({{32, 0, 4, 0}, U32(56 + 8), Rect4(5, 6, 6, 8), U32(0), U32(0), U32(1), U32(2), U32(5),
          U32(6), U32(1), U32(2), {4, 5, 6, 0, 20, 21, 22, 0}})},
    {"rows from a callback are padded by the encoder", 0,
     [](OutputStream* s) {
       // There is no source pointer, so the rows can come from nowhere but the callback. It writes
       // just the 3 bytes of its pixel, row + 7 in each, and leaves the fourth byte of the row to
       // the encoder.
       DlImage img{0, 0, 1, 2, 0, 0, 1, 2, kImgFormat24 | 0x20, nullptr, nullptr, FALSE, 0,
                   [](void*, DWORD row, BYTE* out) { memset(out, static_cast<int>(row + 7), 3); }, nullptr};
       return DlPutImageRows(s, img) != FALSE;
     },
     Cat({{32, 0, 0x24, 0}, U32(56 + 8), Rect4(0, 0, 1, 2), U32(0), U32(0), U32(1), U32(2), U32(0),
          U32(0), U32(1), U32(2), {7, 7, 7, 0, 8, 8, 8, 0}})},
    {"bottom-up 8-bit image walks back through memory", 0,
     [](OutputStream* s) {
       static const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8};  // two rows of 4 in memory
       static const Bytes pal(768, 0);
       // For a bottom-up image the pointer names the row that is sent first, here the last one in
       // memory, and the encoder steps backwards from it. A pointer to the start of the buffer
       // would make it read in front of the buffer.
       DlImage img{0, 0, 4, 2, 0, 0, 4, 2, 2, rows.data() + 4, pal.data(), TRUE};
       return DlPutImage(s, img) != FALSE;
     },
     Cat({{32, 0, 2, 0}, U32(56 + 768 + 8), Rect4(0, 0, 4, 2), U32(0), U32(0), U32(4), U32(2),
          U32(0), U32(0), U32(4), U32(2), Zeros(768), {5, 6, 7, 8, 1, 2, 3, 4}})},
    {"path of lines, closed", 0,
     [](OutputStream* s) {
       DWORD size = 0;
       // Reserves for an estimated two curves before the real length is known: 40 + 2 x 40 = 120
       // bytes. The unused rest has to be given back with StreamTrim.
       BYTE* rec = DlReservePath(s, 2, &size);
       if (!rec || size != 120) return false;
       DlPathWriter w;
       // The writer starts behind the record header, which DlPathFinish fills in at the end, and
       // gets the end of the reservation as its limit.
       DlPathBegin(&w, DlPathFirstSubpath(rec), rec + size);
       // Coordinates are in sixteenths. The points are sent unchanged, while the bounds given to
       // DlPathFinish are brought to whole units: 16, 32, 48, 64 become 1, 2, 3, 4.
       const POINT pts[2] = {{48, 32}, {48, 64}};
       DlPathStartSubpath(&w, POINT{16, 32}, 0, 0);
       DlPathAddLines(&w, pts, 2, 0, 0);
       // Closing adds no segment: the sub-path still counts 2, and the length is 28 for the
       // header, 12 for the count and start point, and 2 x 12 for the lines, 64 in all.
       DlPathClose(&w);
       DlPathEndSubpath(&w);
       const DWORD length = DlPathFinish(&w, rec, 1, RECT{16, 32, 48, 64}, FALSE);
       // Trimming has to come after DlPathFinish, whose result says where the record ends. Without
       // it the 56 unused bytes would remain in the list, and the next record would not follow
       // directly.
       StreamTrim(s, rec + length);
       return length == 64;
     },
     Cat({{18, 0, 0x09, 0}, U32(64), Rect4(1, 2, 3, 4), U32(9), U32(2), U32(16), U32(32), U32(0),
          U32(48), U32(32), U32(0), U32(48), U32(64)})},
    {"path of two sub-paths with a Bezier, offset", 0,
     [](OutputStream* s) {
       DWORD size = 0;
       BYTE* rec = DlReservePath(s, 2, &size);
       if (!rec) return false;
       DlPathWriter w;
       DlPathBegin(&w, DlPathFirstSubpath(rec), rec + size);
       // The offset is added to each coordinate as it is written, so (1, 2) with the offset (100,
       // 200) goes out as (101, 202). The bounds are not moved by it.
       const POINT bez[3] = {{1, 2}, {3, 4}, {5, 6}};
       const POINT line[1] = {{7, 8}};
       DlPathStartSubpath(&w, POINT{0, 0}, 100, 200);
       DlPathAddBeziers(&w, bez, 3, 100, 200);
       DlPathEndSubpath(&w);
       DlPathStartSubpath(&w, POINT{9, 9}, 100, 200);
       DlPathAddLines(&w, line, 1, 100, 200);
       // The second sub-path is left open here, yet its count of 1 must be in the record. The
       // bounds round down, also below zero: -17 / 16 gives -2, 31 / 16 gives 1. The word after
       // them is 17 although (92 - 28) / 4 = 16 words follow, so a reader must step by the length
       // at byte 4.
       const DWORD length = DlPathFinish(&w, rec, 2, RECT{-17, 0, 31, 33}, FALSE);
       StreamTrim(s, rec + length);
       return length == 92;
     },
     Cat({{17, 0, 0x12, 0}, U32(92), Rect4(-2, 0, 1, 2), U32(3 + 7 + 3 + 3 + 1),
          U32(1), U32(100), U32(200), U32(1), U32(101), U32(202), U32(103), U32(204), U32(105),
          U32(206),
          U32(1), U32(109), U32(209), U32(0), U32(107), U32(208)})},
};

// The name function turns each case into a legal gtest name, so that a single record can be chosen
// with a filter: "clip reset" becomes clip_reset_4.
INSTANTIATE_TEST_SUITE_P(Records, DlGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p)
                             n.push_back(isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           // The index keeps names unique, as gtest demands, even if two texts
                           // become equal once their punctuation is replaced.
                           return n + "_" + std::to_string(info.index);
                         });

// A refusal must happen before a byte is reserved, since a partial record would spoil the list for
// a reader that steps from length to length.
TEST(DlRefused, RecordsThatCannotBeEncodedWriteNothing) {
  // The buffers are much smaller than some cases claim: a 256 x 256 brush at 24 bits would be
  // 196,608 bytes, more than the 16-bit length can hold and more than the 12,288 here. The size
  // check must therefore come before any copying.
  const Bytes pattern(64 * 64 * 3, 0);
  const Bytes bits(16, 0);
  struct Refusal { const char* name; std::function<bool(OutputStream*)> emit; } cases[] = {
      {"brush kind 3 at 8 bits", [&](OutputStream* s) { return DlPutBrush(s, 3, 8, 16, FALSE, pattern.data()) != nullptr; }},
      {"brush kind 1", [&](OutputStream* s) { return DlPutBrush(s, 1, 1, 16, FALSE, pattern.data()) != nullptr; }},
      {"brush pattern without bits", [&](OutputStream* s) { return DlPutBrush(s, 2, 1, 16, FALSE, nullptr) != nullptr; }},
      {"brush too large for its length field", [&](OutputStream* s) { return DlPutBrush(s, 3, 24, 256, FALSE, pattern.data()) != nullptr; }},
      {"image of zero width", [&](OutputStream* s) {
         DlImage img{0, 0, 1, 1, 0, 0, 0, 1, kImgFormat24, bits.data(), nullptr, FALSE};
         return DlPutImage(s, img) != FALSE; }},
      {"image whose row size overflows 32 bits", [&](OutputStream* s) {
         // Three bytes for each of 0xFFFFFFF0 pixels do not fit in 32 bits; a wrapped product
         // would pass for a plausible row size while the source has 16 bytes.
         DlImage img{0, 0, 1, 1, 0, 0, 0xFFFFFFF0u, 1, kImgFormat24, bits.data(), nullptr, FALSE};
         return DlPutImage(s, img) != FALSE; }},
      {"glyph bitmap without bytes", [&](OutputStream* s) { return DlPutGlyphBitmap(s, 0, 8, 8, 1, 0, nullptr, 0) != nullptr; }},
      {"string of more than 65535 characters", [&](OutputStream* s) {
         // One character and one advance stand for 70,000: the count is too large for its 16-bit
         // field and must be refused before the text is read.
         static const SHORT adv = 1; static const WCHAR c = u'a';
         return DlPutString(s, kR, 0, 0, FALSE, &adv, &c, 70000) != nullptr; }},
  };
  for (auto& c : cases) {
    // A new stream for each case, so that pending shows what this case alone wrote.
    StreamHolder s;
    EXPECT_FALSE(c.emit(s.get())) << c.name;
    EXPECT_EQ(s.get()->pending, 0u) << c.name;
  }
}

TEST(DlFontSelect, UnterminatedFaceStopsAtTheBuffer) {
  StreamHolder s;
  // The array is exactly as long as the name, so the encoder must go by the size passed with it; a
  // search for the zero would run past the end. The six bytes end at 30 and two zeros bring the
  // record to 32.
  char face[6] = {'A', 'B', 'C', 'D', 'E', 'F'};  // no zero anywhere
  DlFontSelect f{0, 0, 0, 400, 0, 1, 1, 0, 0, face, sizeof(face)};
  BYTE* p = DlPutFontSelect(s.get(), f);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(LeGet16(p + 14), 32u);
  EXPECT_EQ(Bytes(p + 24, p + 32), Cat({Text("ABCDEF"), Zeros(2)}));
}

TEST(DlImage, LargeImageIsSentInRowGroupsAcrossChunks) {
  // 2,000 rows of 1,200 bytes (400 pixels at 24 bits): 873 rows per group.
  StreamHolder s;
  // Declared after the stream and therefore destroyed before it, so nothing may be left to send
  // when the test ends; the flush below sees to that.
  StreamCapture cap;
  BindCapture(s.get(), &cap);
  // 873 rows are 1,047,600 bytes, the most whole rows that fit in 1,048,576. The 2,000 rows make
  // two such groups and a last one of 254.
  const DWORD width = 400, rows = 2000, row = 1200;
  Bytes bits(size_t{row} * rows);
  // 251 is prime and does not divide the row size, so neighbouring rows differ, and a row lost,
  // repeated or out of place is found by the comparison.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i % 251);
  DlImage img{0, 0, 400, 2000, 0, 0, width, rows, kImgFormat24, bits.data(), nullptr, FALSE};
  ASSERT_TRUE(DlPutImage(s.get(), img));
  // Sends what is still pending; without it the capture would lack the end of the image.
  ASSERT_TRUE(StreamFlush(s.get()));
  // Join the 245 payloads: the record is the header and the rows, unchanged.
  Bytes list;
  size_t at = 0, records = 0;
  while (at < cap.bytes.size()) {
    ASSERT_EQ(cap.bytes[at], 245);
    // Each captured record has an 8-byte head with the payload length at byte 4. The pieces may
    // split the image anywhere, so they are joined before the display list is looked at.
    const uint32_t len = LeGet32(&cap.bytes[at + 4]);
    list.insert(list.end(), cap.bytes.begin() + at + 8, cap.bytes.begin() + at + 8 + len);
    at += 8 + len;
    ++records;
  }
  EXPECT_GE(records, 3u);  // header chunk + at least two row groups
  ASSERT_EQ(list.size(), 56u + bits.size());
  // The image's own length covers all its rows, 2,400,056 bytes, although they travel in several
  // 245 records.
  EXPECT_EQ(LeGet32(&list[4]), 56u + bits.size());
  EXPECT_TRUE(std::equal(bits.begin(), bits.end(), list.begin() + 56));
}

// Rows that lie packed in the source go out from there while the call runs
// (and, on an open page, the finished groups as it ends; the rows still
// pending then are copied in): the output library must see the very bytes
// and pieces it sees when every row is copied, and nothing may depend on
// the source once the call has returned.
struct RowSource {
  // What the callback needs to deliver the rows that the direct path reads by pointer. It does not
  // own the bytes, and row is the size of a row in bytes.
  const Bytes* bits;
  DWORD row;
  bool bottomUp;
  DWORD rows;
};
void FillFromSource(void* context, DWORD row, BYTE* out) {
  const auto* src = static_cast<const RowSource*>(context);
  // Rows are asked for in the order they are sent. For a bottom-up source of 600 rows, row 0 is
  // therefore number 599 in memory, the same row the direct path gets its pointer to.
  const DWORD at = src->bottomUp ? src->rows - 1 - row : row;
  memcpy(out, src->bits->data() + size_t{at} * src->row, src->row);
}

// Each case is played twice, once with the rows lent by pointer and once with the same rows
// delivered by FillFromSource, and the two captures are compared call by call.
TEST(DlImage, RowsSentFromTheSourceMatchCopiedRows) {
  // 600 rows of 6,000 bytes: groups of 174 rows, flushed inside the call;
  // with a page open the pieces 510-763 go out as the call ends.
  const DWORD width = 2000, rows = 600, row = 6000;
  struct Case {
    const char* name;
    BOOL bottomUp;
    LONG rowStep;
    DWORD pendingBefore;  // bytes of other records in front of the image
    // Call 300 lies among the pieces that go out while rows are still being added, on both paths.
    // Call 600 lies in 510 to 763, which the lent rows send as the call ends and the copied rows
    // at the flush.
    int failAtCall;       // the output library fails this call (-1: never)
    DWORD flags;          // stream flags while the image is drawn
    bool sentEarly;       // finished groups leave before the call returns
  } cases[] = {
      {"packed", FALSE, 0, 0, -1, 0, false},
      {"explicit step", FALSE, LONG{row}, 0, -1, 0, false},
      {"after other records", FALSE, 0, 700000, -1, 0, false},
      {"bottom-up", TRUE, 0, 0, -1, 0, false},
      {"output fails inside the image", FALSE, 0, 0, 300, 0, false},
      {"page open", FALSE, 0, 0, -1, kStreamPageOpen, true},
      {"page open, only the last group lent at the end", FALSE, 0, 700000, -1, kStreamPageOpen, false},
      {"page open, bottom-up (copied)", TRUE, 0, 0, -1, kStreamPageOpen, false},
      {"page open, output fails inside the image", FALSE, 0, 0, 300, kStreamPageOpen, false},
      {"page open, output fails in the groups sent as the call ends", FALSE, 0, 0, 600, kStreamPageOpen,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bits(size_t{row} * rows);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i % 253);
    // The working copy is overwritten after each call, so the callback and the restoring at the
    // end of the loop both use this one.
    const Bytes original = bits;
    RowSource source{&original, row, c.bottomUp != FALSE, rows};
    StreamCapture sent[2];
    BOOL results[2];
    size_t callsInside[2];
    bool flushed[2];
    for (int copied = 0; copied < 2; ++copied) {
      StreamHolder s;
      StreamCapture& cap = sent[copied];
      cap.failAtCall = c.failAtCall;
      BindCapture(s.get(), &cap);
      // Or-ed in, unlike in the golden cases, so that the flags set by StreamInit remain.
      s.get()->flags |= c.flags;
      if (c.pendingBefore) {
        BYTE* p = StreamReserve(s.get(), c.pendingBefore);
        ASSERT_NE(p, nullptr);
        // Reserved space is filled by its user; left unset, it could differ between the two passes
        // and spoil the comparison.
        memset(p, 0x5A, c.pendingBefore);
      }
      DlImage img{0, 0, LONG{width}, LONG{rows}, 0, 0, width, rows, kImgFormat24,
                  c.bottomUp ? bits.data() + size_t{row} * (rows - 1) : bits.data(), nullptr, c.bottomUp,
                  c.rowStep, nullptr, nullptr};
      // Pass 1 changes nothing but the way the rows arrive, so a difference in the output can come
      // from nothing else.
      if (copied) {
        img.fillRow = FillFromSource;
        img.fillContext = &source;
      }
      results[copied] = DlPutImage(s.get(), img);
      // Taken before anything else is written, to tell the pieces sent during the call from those
      // sent at the flush.
      callsInside[copied] = cap.calls.size();
      // The source is the caller's again: what is still pending is the
      // stream's own copy.
      std::fill(bits.begin(), bits.end(), uint8_t{0xEE});
      // The stream must still accept a record behind the image, even when the output library has
      // already failed.
      ASSERT_NE(DlPutRop3(s.get(), 0xF0), nullptr);
      // After a failed image no flush is tried, and flushed stays false; the checks below rely on
      // that.
      flushed[copied] = results[copied] && StreamFlush(s.get());
      bits = original;
    }
    // Every piece the lent rows send, the copied rows send too, in order.
    EXPECT_TRUE(sent[0].calls == sent[1].calls);
    EXPECT_TRUE(sent[0].bytes == sent[1].bytes);
    if (c.failAtCall >= 0 && c.sentEarly) {
      // The failing piece is one of those sent as the call ends: the lent
      // rows' call reports it, the copied rows' flush does.
      EXPECT_FALSE(results[0]);
      EXPECT_TRUE(results[1]);
      EXPECT_FALSE(flushed[1]);
      // The copied rows' call returned before it reached the failing piece, which is why it could
      // report success.
      EXPECT_LT(callsInside[1], static_cast<size_t>(c.failAtCall));
      continue;
    }
    // In the remaining cases a failure happens inside the call on both paths, so both must report
    // it in the same way.
    EXPECT_EQ(results[0], c.failAtCall < 0 ? TRUE : FALSE);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(flushed[0], c.failAtCall < 0);
    // A complete job is longer than the rows alone, because of its headers. A failed one must at
    // least have sent something, or the comparison of the captures above would prove nothing.
    EXPECT_GT(sent[0].bytes.size(), c.failAtCall < 0 ? bits.size() : 0);
    // Lent groups that went before the call returned are pieces the copied
    // rows send only at the flush.
    if (c.sentEarly) {
      EXPECT_GT(callsInside[0], callsInside[1]);
    } else {
      EXPECT_EQ(callsInside[0], callsInside[1]);
    }
  }
}

TEST(DlImage, DiscardedListSendsNoLentRowsEarly) {
  // A pass-through page throws its display list away: rows lent on it never
  // reach the output library, not even the groups finished as the call ends.
  const DWORD width = 2000, rows = 600, row = 6000;
  Bytes bits(size_t{row} * rows, 0x33);
  StreamHolder s;
  StreamCapture cap;
  BindCapture(s.get(), &cap);
  s.get()->flags |= kStreamPageOpen | kStreamDiscardList;
  DlImage img{0, 0, LONG{width}, LONG{rows}, 0, 0, width, rows, kImgFormat24, bits.data(), nullptr, FALSE};
  ASSERT_TRUE(DlPutImage(s.get(), img));
  // With the list discarded there is nothing to send, and the flush must still succeed.
  ASSERT_TRUE(StreamFlush(s.get()));
  EXPECT_TRUE(cap.calls.empty());
  EXPECT_TRUE(cap.bytes.empty());
}

TEST(DlPath, SinglePointFiguresOverrunTheEstimateAndAreCaught) {
  // A path of four one-point figures has no curves: the estimate reserves
  // 40 bytes, but the record needs 28 + 4 x 12. The writer must stop at the
  // end of its space and count what it would need.
  Bytes space(40 + 16, 0xEE);  // 16 guard bytes after the 40
  DlPathWriter w;
  // Of the 40 bytes the header takes 28, which leaves room for one figure of 12 bytes; the second
  // is the first that does not fit.
  DlPathBegin(&w, space.data() + kDlPathHeaderSize, space.data() + 40);
  for (int i = 0; i < 4; ++i) {
    DlPathStartSubpath(&w, POINT{i, i}, 0, 0);
    DlPathEndSubpath(&w);
  }
  EXPECT_TRUE(w.overrun);
  // Four figures of 12 bytes; the header is not part of needed, so a caller sizing a buffer by it
  // has to add the header.
  EXPECT_EQ(w.needed, 48u);
  // A length of 0 is the sign of failure, so it must be checked before the result is used to trim
  // the stream.
  EXPECT_EQ(DlPathFinish(&w, space.data(), 2, RECT{0, 0, 0, 0}, FALSE), 0u);
  for (size_t i = 40; i < space.size(); ++i) ASSERT_EQ(space[i], 0xEE) << i;
}

TEST(DlPath, MalformedBatchesFail) {
  Bytes space(400);
  DlPathWriter w;
  DlPathBegin(&w, space.data() + kDlPathHeaderSize, space.data() + space.size());
  const POINT pts[4] = {};
  EXPECT_EQ(DlPathAddLines(&w, pts, 1, 0, 0), nullptr) << "points before any sub-path";
  // Starting again clears the failure of the first half; otherwise the next refusal would prove
  // nothing about the Bezier count.
  DlPathBegin(&w, space.data() + kDlPathHeaderSize, space.data() + space.size());
  DlPathStartSubpath(&w, POINT{0, 0}, 0, 0);
  // A Bezier segment takes three points, so a batch must be a multiple of three; with four, one
  // point would be left without a segment.
  EXPECT_EQ(DlPathAddBeziers(&w, pts, 4, 0, 0), nullptr) << "4 Bezier points";
  // The failure stays with the writer: one refused batch makes the whole path unusable, although
  // its sub-path was started correctly.
  EXPECT_EQ(DlPathFinish(&w, space.data(), 0, RECT{}, FALSE), 0u);
}

TEST(DlPath, MeasuringPassCountsWithoutWriting) {
  DlPathWriter w;
  // Null for start and end selects counting: the same calls as for a real path can be made first
  // to learn the space it needs.
  DlPathBegin(&w, nullptr, nullptr);
  const POINT pts[3] = {};
  DlPathStartSubpath(&w, POINT{0, 0}, 0, 0);
  DlPathAddBeziers(&w, pts, 3, 0, 0);
  DlPathStartSubpath(&w, POINT{0, 0}, 0, 0);
  DlPathAddLines(&w, pts, 2, 0, 0);
  // In bytes: 12 for each count with its start point, 28 for a Bezier (a kind word and three
  // points) and 12 for each line, 76 together.
  EXPECT_EQ(w.needed, 12u + 28u + 12u + 24u);
  // In words the same path is 76 / 4 = 19, and the estimate is 20: the Bezier path further up also
  // has one more than its words. Do not use it as an exact size.
  EXPECT_EQ(DlPathEstimate(&w), 3u * 2 + 7u + 3u + 3u + 1u);
}

TEST(DlPath, ReservationSizesAreChecked) {
  StreamHolder s;
  DWORD size = 0;
  // 0x10000000 x 40 is 0x280000000; cut to 32 bits it would be 0x80000000, a wrong size that looks
  // valid.
  EXPECT_EQ(DlReservePath(s.get(), 0x10000000u, &size), nullptr);  // 40 x curves overflows 32 bits
  Arena* arena = ArenaCreate();
  ASSERT_NE(arena, nullptr);
  BYTE* buf = DlAllocPathBuffer(arena, 3, &size);
  EXPECT_NE(buf, nullptr);
  EXPECT_EQ(size, 136u);
  EXPECT_EQ(DlAllocPathBuffer(arena, 0x10000000u, &size), nullptr);
  // The buffer belongs to the arena and is released with it, so it has no free of its own.
  ArenaFreeAll(arena);
}

TEST(ArenaList, FreeUnlinksAnyBlockAndIgnoresStrangers) {
  Arena* arena = ArenaCreate();
  ASSERT_NE(arena, nullptr);
  // New blocks are linked in at the head, so the list now reads c, b, a.
  void* a = ArenaAlloc(arena, 10);
  void* b = ArenaAlloc(arena, 20);
  void* c = ArenaAlloc(arena, 30);
  ASSERT_TRUE(a && b && c);
  int stranger = 0;
  // An address the arena did not hand out must be found missing by comparing pointers, and must
  // not be read as if a block header stood in front of it.
  ArenaFree(arena, &stranger);
  ArenaFree(arena, b);  // inner block
  // With b gone the list is c, a: the block after the head is the last one.
  EXPECT_EQ(arena->head->next->next, nullptr);
  ArenaFree(arena, c);  // head block
  // The caller's memory starts directly behind the block header, so head + 1 is the pointer
  // ArenaAlloc returned. Equality with a shows that the head moved on to the remaining block.
  EXPECT_EQ(static_cast<void*>(arena->head + 1), a);
  // Adding the block header to SIZE_MAX would wrap around to a tiny allocation, so the request
  // must be refused instead.
  EXPECT_EQ(ArenaAlloc(arena, SIZE_MAX), nullptr);
  ArenaFreeAll(arena);  // frees a; LeakSanitizer checks the rest
}

}  // namespace
