// The job-stream decoder behind `zema dump`. It walks the top-level spool
// records, prints their PJL text and devmode fields, joins the payloads of
// consecutive 245 records into the page's display list and decodes that
// record by record. Every length is checked against the bytes that are
// really there before anything is read; a problem is reported with its
// offset and the walk stops where it can no longer find the next record.
#include "zemadump/stream_dump.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/draw/text_rle.h"
#include "render/stream/le_bytes.h"
#include "render/stream/spool_format.h"
#include "settings/devmode_layout.h"

namespace {

// The sum is done in 64 bits, so a 32-bit length close to its maximum still rounds up instead of
// wrapping to a small number. 9 becomes 12, and 12 stays 12.
constexpr uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// RecordLength's answer when the record's length field is not all there yet.
constexpr uint64_t kLengthNotYet = UINT64_MAX;

// Null is more than a missing label: Run takes it to mean that the byte is no record tag and stops
// the walk. A tag added here is therefore accepted by Run, and needs its own case in Run's payload
// switch and in CheckOrder as well.
const char* TagName(uint8_t tag) {
  switch (tag) {
    case kSpoolPageDataStart: return "page data start";
    case kSpoolPageEnd: return "page end";
    case kSpoolJobHeader: return "job header";
    case kSpoolPageHeader: return "page header";
    case kSpoolDisplayList: return "display list";
    case kSpoolDevmode: return "devmode";
    default: return nullptr;
  }
}

// Holds the same opcodes as RecordLength, and the two must stay in step: DecodeList prints this
// name through %s once RecordLength has recognised the opcode, without testing it for null.
const char* OpcodeName(uint8_t op) {
  switch (op) {
    case kDlRect: return "rectangle";
    case kDlPathBezier: return "path (Beziers)";
    case kDlPathLines: return "path (lines)";
    case kDlRectList: return "rectangle list";
    case kDlImage: return "image";
    case kDlColors: return "colours";
    case kDlRop3: return "ROP3";
    case kDlBackMode: return "background mode";
    case kDlLineWidth: return "line width and dash";
    case kDlDashOffset: return "dash offset";
    case kDlLineCap: return "line cap";
    case kDlLineJoin: return "line join";
    case kDlClipReset: return "clip reset";
    case kDlBrush: return "brush";
    case kDlFontSelect: return "font select";
    case kDlChar: return "character";
    case kDlString: return "string run";
    case kDlGlyph: return "glyph";
    case kDlGlyphBitmap: return "glyph bitmap";
    case kDlGlyphRun: return "glyph run";
    case kDlDownloadFontSelect: return "downloaded font select";
    case kDlGlyphOnce: return "glyph (once)";
    case kDlBeginPage: return "begin page";
    case kDlEndPage: return "end page";
    default: return nullptr;
  }
}

// Coordinates are listed in one unit, device pixels ("px"). Path and
// outline points travel as 28.4 fixed point (1/16 px): they are converted
// exactly, with up to four decimals.
std::string Px16(int32_t v) {
  // The negation is done on unsigned values because INT32_MIN has no positive counterpart in
  // int32_t. The sign is printed apart from the whole part, so -8 comes out as "-0.5", although
  // its whole part is 0.
  const uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  char buf[32];
  int n = snprintf(buf, sizeof(buf), "%s%u", v < 0 ? "-" : "", magnitude >> 4);
  if (const uint32_t frac = magnitude & 15) {
    char digits[8];
    // One sixteenth is 625 ten-thousandths. The padding to four digits matters: 1/16 gives "0625"
    // and so ".0625", where a bare 625 would read as ".625". Trailing zeros are dropped
    // afterwards, so 8/16 goes from "5000" to ".5".
    snprintf(digits, sizeof(digits), "%04u", frac * 625);  // sixteenths as 1/10000
    std::string d(digits);
    while (!d.empty() && d.back() == '0') d.pop_back();
    snprintf(buf + n, sizeof(buf) - static_cast<size_t>(n), ".%s", d.c_str());
  }
  return buf;
}

// Reads eight bytes, x and then y, without a check of its own; the caller must have made sure that
// they lie inside the record.
std::string Point16(const uint8_t* p) { return "(" + Px16(LeGetS32(p)) + ", " + Px16(LeGetS32(p + 4)) + ")"; }

// A code with its name: "2 (winding fill)", or "9 (unknown)".
struct CodeName {
  // A whole value when the table is searched by Named, but a bit mask when it is used by Flags, so
  // the two kinds of table cannot be swapped.
  uint32_t code;
  const char* name;
};

// The layout, code first, then one space, then the name in parentheses, is relied on elsewhere:
// the ROP3 and rectangle list cases in CheckRecord cut this text at its first space to put their
// own form of the code in front.
std::string Named(uint32_t code, const CodeName* table, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].code == code) return std::to_string(code) + " (" + table[i].name + ")";
  return std::to_string(code) + " (unknown)";
}
// Takes the entry count from the array's type, so a table can gain rows without a count to be kept
// in step.
template <size_t N>
std::string Named(uint32_t code, const CodeName (&table)[N]) {
  return Named(code, table, N);
}

// Flag bits with their names: "0x09 (always, background)"; bits without a
// name are listed as a hex remainder.
template <size_t N>
std::string Flags(uint32_t value, const CodeName (&bits)[N], int width = 2) {
  char hex[16];
  snprintf(hex, sizeof(hex), "0x%0*X", width, value);
  std::string names;
  uint32_t rest = value;
  for (const CodeName& b : bits) {
    // A name counts only when all bits of its mask are set. A mask of 0 would match every value,
    // so such an entry is skipped.
    if ((value & b.code) != b.code || b.code == 0) continue;
    if (!names.empty()) names += ", ";
    names += b.name;
    // What is left in rest after the loop are the bits no entry explains. With the colour flags,
    // 0x0B matches "always" (0x01) and "background" (0x08) and leaves 0x02, which gives "0x0B
    // (always, background, 0x2)".
    rest &= ~b.code;
  }
  if (rest) {
    char more[24];
    snprintf(more, sizeof(more), "%s0x%X", names.empty() ? "" : ", ", rest);
    names += more;
  }
  // No names at this point means that value was 0, since a bit without a name would have been
  // added as hex just above.
  return std::string(hex) + " (" + (names.empty() ? "none" : names) + ")";
}

// Modes 5 and 6 are also the ones for which CheckRecord expects the short rectangle record; a new
// mode here needs a look at that test too.
constexpr CodeName kFillModes[] = {{1, "fill"}, {5, "clip"}, {6, "fill, one rectangle"}};
constexpr CodeName kPathModes[] = {{0, "stroke"},
                                   {1, "alternate fill"},
                                   {2, "winding fill"},
                                   {3, "stroke and alternate fill"},
                                   {4, "stroke and winding fill"},
                                   {5, "clip"}};
// A span list's mode says where the record stands in its run of records
// (a run holds at most 2,000 spans); bit 0x10 marks 32-bit entries.
constexpr CodeName kSpanModes[] = {{2, "first of several"}, {4, "next of several"}, {10, "only"},
                                   {12, "last of several"}};
// Shares the mode byte with the codes of kSpanModes, so it has to be masked off before the table
// is searched; otherwise a wide entry would be listed as unknown.
constexpr uint32_t kSpanWide = 0x10;
constexpr CodeName kPathFlags[] = {{kDlPathClosed, "closed"}, {kDlPathSubpaths, "sub-paths"}};
constexpr CodeName kColourFlags[] = {{0x01, "always"}, {0x08, "background"}, {0x10, "third colour"},
                                     {0x40, "text"}, {0x80, "host ICM"}};
constexpr CodeName kBackModes[] = {{1, "transparent"}, {2, "opaque"}};
constexpr CodeName kLineCaps[] = {{0, "round"}, {1, "butt"}, {2, "square"}};
constexpr CodeName kLineJoins[] = {{0, "round"}, {1, "bevel"}, {2, "miter"}};
constexpr CodeName kBrushFlags[] = {{0x01, "24-bit pattern"}, {0x40, "host ICM"}, {0x80, "pattern follows"}};
constexpr CodeName kFontFlags[] = {{0x0001, "italic"}, {0x0002, "bold"}, {0x0004, "kind 1"}, {0x0008, "kind 2"},
                                   {0x0010, "kind 3 or glyph indices"}, {0x0020, "bold (set with 0x0002)"},
                                   {0x0040, "reserved"}, {0x0080, "vertical"}, {0x0200, "kind 4"},
                                   {0x2000, "not kind 2"}};
constexpr CodeName kCharForms[] = {{0, "cell"}, {1, "outline"}};
constexpr CodeName kGlyphFlags[] = {{0x04, "glyph indices"}, {0x08, "character codes"}, {0x40, "held by the printer"}};
constexpr CodeName kGlyphEncodings[] = {{0, "uncompressed"}, {2, "run-length"}};
constexpr CodeName kImageFlags1[] = {{0x02, "reduced resolution"}};
// The pixel format sits in the same byte. CheckRecord masks it out before calling Flags, or the
// format bits would show up as an unexplained remainder.
constexpr CodeName kImageFlags2[] = {{kImgGrey, "grey"}, {kImgNoPalette, "no palette"}, {0x80, "from BitBlt"}};
constexpr CodeName kImageFlags3[] = {{0x04, "raster mode"}, {0x08, "host ICM"}};
// Ends at 2 on purpose of the lookup: CheckRecord names larger format values itself, as 24 bits,
// and does not search this table for them.
constexpr CodeName kImageFormats[] = {{0, "1 bit"}, {1, "4 bits"}, {2, "8 bits"}};
// These are the operation index bytes of the Windows raster operations, that is bits 16 to 23 of
// the full code: SRCCOPY is 0x00CC0020 there and 0xCC here.
constexpr CodeName kRop3Names[] = {{0x00, "BLACKNESS"}, {0x11, "NOTSRCERASE"}, {0x33, "NOTSRCCOPY"},
                                   {0x44, "SRCERASE"}, {0x55, "DSTINVERT"}, {0x5A, "PATINVERT"},
                                   {0x66, "SRCINVERT"}, {0x88, "SRCAND"}, {0xAA, "destination"},
                                   {0xBB, "MERGEPAINT"}, {0xC0, "MERGECOPY"}, {0xCC, "SRCCOPY"},
                                   {0xEE, "SRCPAINT"}, {0xF0, "PATCOPY"}, {0xFB, "PATPAINT"},
                                   {0xFF, "WHITENESS"}};

// UTF-16 unit c as UTF-8 (a lone surrogate as U+FFFD).
void AppendUtf8(std::string* out, uint32_t c) {
  // Units are converted one at a time with no look at their neighbours, so a valid surrogate pair
  // comes out as two U+FFFD. As no unit exceeds 0xFFFF, the three-byte form below is the longest
  // one needed.
  if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  if (c < 0x20) {
    // A tab or line feed inside a string run would break up the listing, so it is shown as a
    // question mark.
    out->push_back('?');
  } else if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // Five bits go in the first byte and six in the second: U+00E9 becomes C3 A9.
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // Four, six and six bits: U+20AC becomes E2 82 AC. The replacement character for surrogates
    // takes this path too, as EF BF BD.
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Reads a glyph bitmap back (raw rows of (width + 7) / 8 bytes, or the
// run-length code) and counts its inked pixels; why it cannot be read, or null.
const char* GlyphInk(const uint8_t* data, uint32_t length, uint32_t width, uint32_t height, uint8_t encoding,
                     uint64_t* ink) {
  *ink = 0;
  const uint64_t raw = uint64_t{(width + 7) / 8} * height;
  if (raw > (64u << 20)) return "glyph bitmap larger than 64 MB";
  std::vector<uint8_t> rows(static_cast<size_t>(raw));
  if (encoding == 0) {
    // The length here is the bitmap's own, without the padding that rounds the record up to 4
    // bytes. A raw bitmap 10 pixels wide and 3 rows high needs 2 bytes per row, so exactly 6
    // bytes.
    if (length != raw) return "raw glyph bitmap length is not rows x bytes per row";
    if (raw) memcpy(rows.data(), data, static_cast<size_t>(raw));
  } else if (encoding == 2) {
    // The decoder is given the exact size of the unpacked rows as its target, so width and height
    // must agree with what the runs produce.
    if (!GlyphDecodeRuns(data, length, rows.data(), rows.size())) return "run-length glyph bitmap does not decode";
  } else {
    return "unknown glyph bitmap encoding";
  }
  const uint32_t bpr = (width + 7) / 8;
  // The leftmost pixel is the top bit of its byte. Only bits within the width are counted: for a
  // 10-pixel row the second byte contributes its 0x80 and 0x40 bits, and the six padding bits are
  // ignored whatever they hold.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      if (rows[size_t{y} * bpr + x / 8] & (0x80 >> (x % 8))) ++*ink;
  return nullptr;
}

// Decodes one stream. Run walks the spool records and hands each 245 payload to AddListPiece,
// which appends it to list_ and lets DecodeList consume the records that are complete. The first
// record with another tag, or the end of the walk, closes the list through EndList. The problem
// and page counters are not reset anywhere, so a second stream needs a new object.
class Dumper {
 public:
  Dumper(std::string* out, DumpMode mode) : out_(out), mode_(mode) {}

  // Returns the number of problems reported, 0 when there were none. The listing, errors included,
  // is appended to the string given to the constructor.
  int Run(const uint8_t* data, size_t size);

 private:
  // One 245 record's share of the display list.
  struct Piece {
    uint64_t fileOffset;  // of the 245 record header
    uint64_t listOffset;  // where its payload starts in the list
    // May be 0: a 245 record without payload still gets a piece, and then shares its listOffset
    // with the piece after it.
    uint64_t length;
  };

  // The attribute lets the compiler check arguments against the format. The format counts as
  // argument 2 because the hidden this pointer is argument 1.
  void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void Error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  void PrintText(const uint8_t* p, size_t n);
  void DumpDevmode(const uint8_t* p, size_t n);
  void AddListPiece(uint64_t fileOffset, const uint8_t* p, size_t n);
  // With final false, an incomplete record at the end of the list is left for the next 245 record
  // to finish. With final true nothing more will come, and the same situation is an error.
  void DecodeList(bool final);
  void EndList();
  // Needs at least one piece in pieces_, and an offset that lies inside the list for the result to
  // be meaningful.
  uint64_t FileOffsetOf(uint64_t listOffset) const;
  size_t PieceOf(uint64_t listOffset) const;
  // Length of the record at the list position as its fields give it;
  // kLengthNotYet when they are not all there yet; *known false for an
  // unknown opcode.
  uint64_t RecordLength(const uint8_t* p, size_t avail, bool* known);
  // Expects all length bytes at p to be present, which DecodeList makes sure of. When it answers
  // false the error has been reported and counted already.
  bool CheckRecord(const uint8_t* p, uint32_t length, uint64_t at);
  void PrintRecord(const uint8_t* p, uint32_t length);
  bool DecodeSubpaths(const uint8_t* p, uint32_t length, bool beziersAllowed, const char* what,
                      uint32_t* lines, uint32_t* beziers, uint32_t* subpaths);

  // Checks that a record with this tag may come where it stands in a job,
  // and notes it as the last one.
  void CheckOrder(uint8_t tag, uint64_t at);
  // At the end of the stream: a job ends right after a page end record.
  void CheckEnd(uint64_t size);

  // Borrowed, not owned: the string must outlive the Dumper. Text is only appended to it.
  std::string* out_;
  // Only kDumpJob turns on the checks of record order, of the stream's end and of begin page and
  // end page; the walk and the checks inside records are the same in either case.
  DumpMode mode_;
  // Raised in Error alone. Remarks written with Printf, such as the "note:" lines, do not count
  // and so do not change the exit status of `zema dump`.
  int problems_ = 0;
  // The last record's tag and offset; 0 before the first record.
  uint8_t lastTag_ = 0;
  // Kept so that an order error can point at the earlier record as well as at the one that does
  // not fit after it.
  uint64_t lastAt_ = 0;
  // The first and last opcodes decoded from the current page's list.
  int firstOp_ = -1, lastOp_ = -1;
  // Holds the joined payloads of the current page until EndList clears it. Appending may move the
  // bytes, so a pointer into it must not be kept across AddListPiece.
  std::vector<uint8_t> list_;
  std::vector<Piece> pieces_;
  // List offset of the first byte not yet consumed. It moves by whole records, so it marks the
  // start of a record whenever DecodeList returns and broken_ is not set.
  uint64_t decoded_ = 0;
  // Set when the start of the next record cannot be worked out. Later 245 payloads of the page are
  // still collected for the totals, but are not decoded until EndList clears the flag for the next
  // page.
  bool broken_ = false;
  int pageLists_ = 0;
};

void Dumper::Printf(const char* fmt, ...) {
  // Output beyond 511 characters is cut off by vsnprintf. A caller with text of open length has to
  // split or limit it first, as PrintText does at 400 characters.
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  out_->append(buf);
}

// Formats into its own buffer, since a variable argument list cannot be passed on to Printf. Every
// call counts as one problem, so a fault should be reported through here once, at the place that
// knows its offset.
void Dumper::Error(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  out_->append("error: ");
  out_->append(buf);
  out_->append("\n");
  ++problems_;
}

// PJL text, one line per output line; CR LF shown as the line end, other
// control bytes and bytes above 126 as \xNN so that nothing of the stream
// reaches the terminal raw.
void Dumper::PrintText(const uint8_t* p, size_t n) {
  std::string line;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c == '\n') {
      // Printed for an empty line as well, so blank lines of the PJL text remain visible in the
      // listing.
      Printf("    | %s\n", line.c_str());
      line.clear();
    } else if (c == '\r' && i + 1 < n && p[i + 1] == '\n') {
      // Only a CR directly before an LF is dropped. A CR by itself, or one as the last byte of the
      // record, falls through to the escape below and appears as \x0D.
      continue;
    } else if (c >= 32 && c < 127) {
      line.push_back(static_cast<char>(c));
    } else {
      char esc[16];
      snprintf(esc, sizeof(esc), "\\x%02X", c);
      line += esc;
    }
    // Tested after every byte, and one byte adds at most four characters, so a line has at most
    // 404 when it is flushed and fits Printf's buffer with its prefix. The dots mark that the same
    // text line goes on in the next output line.
    if (line.size() > 400) {
      Printf("    | %s ...\n", line.c_str());
      line.clear();
    }
  }
  // What remains here was not closed by an LF; saying so tells a cut or unterminated text apart
  // from a complete one.
  if (!line.empty()) Printf("    | %s (no line end)\n", line.c_str());
}

// Works in stages, each with its own length condition: the public fields, then the record length
// against the sizes the devmode states, then the private header. A record that fails a later stage
// still has its earlier fields listed.
void Dumper::DumpDevmode(const uint8_t* p, size_t n) {
  // The public fields are read at fixed offsets without further tests, so this check has to come
  // first.
  if (n < kDevmodePublicSize) {
    Error("devmode record of %zu bytes is shorter than the %u-byte public part", n,
          kDevmodePublicSize);
    return;
  }
  std::string name;
  // The name ends at a zero unit or at the end of its field; a name that fills the field
  // completely has no terminator.
  for (uint32_t i = 0; i < kDmDeviceNameChars; ++i) {
    const uint32_t c = LeGet16(p + kDmOffDeviceName + 2 * i);
    if (c == 0) break;
    if (c >= 32 && c < 127) {
      name.push_back(static_cast<char>(c));
    } else {
      char esc[16];
      snprintf(esc, sizeof(esc), "\\u%04X", c);
      name += esc;
    }
  }
  const uint32_t dmSize = LeGet16(p + kDmOffSize), extra = LeGet16(p + kDmOffDriverExtra);
  Printf("    dmDeviceName \"%s\"\n", name.c_str());
  Printf("    dmSpecVersion 0x%X dmDriverVersion 0x%X dmSize %u dmDriverExtra %u dmFields 0x%08X\n",
         LeGet16(p + kDmOffSpecVersion), LeGet16(p + kDmOffDriverVersion), dmSize, extra,
         LeGet32(p + kDmOffFields));
  Printf("    dmOrientation %d dmPaperSize %d dmPaperLength %d dmPaperWidth %d dmCopies %d\n",
         LeGetS16(p + kDmOffOrientation), LeGetS16(p + kDmOffPaperSize),
         LeGetS16(p + kDmOffPaperLength), LeGetS16(p + kDmOffPaperWidth),
         LeGetS16(p + kDmOffCopies));
  // Read as signed because Windows uses negative dmPrintQuality values for the general quality
  // levels (DMRES_DRAFT is -1, DMRES_HIGH is -4), while positive ones are dots per inch.
  Printf("    dmPrintQuality %d dmColor %d dmDuplex %d\n", LeGetS16(p + kDmOffPrintQuality),
         LeGetS16(p + kDmOffColor), LeGetS16(p + kDmOffDuplex));
  // Stated sizes that add up to less than the full devmode do not lower the expectation: the
  // record must still have kDevmodeFullSize bytes. A mismatch is counted as a problem but does not
  // stop the listing.
  const uint64_t want = std::max<uint64_t>(uint64_t{dmSize} + extra, kDevmodeFullSize);
  if (n != want)
    Error("devmode record length %zu, expected %llu (the larger of dmSize + dmDriverExtra and %u)",
          n, static_cast<unsigned long long>(want), kDevmodeFullSize);
  // No message is needed here: the expected length is at least kDevmodeFullSize, so a record this
  // short has just been reported.
  if (n < kDevmodeFullSize) return;
  // The private header: product tag, signature, size and version.
  const uint8_t* tag = p + kDmOffProductTag;
  const uint8_t* sig = p + kDmOffPrivSignature;
  // The two marks are four bytes with no terminator, so they cannot be given to %s directly. Bytes
  // that are not printable ASCII become dots, which keeps the text four characters long.
  auto printable = [](const uint8_t* q) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(q[i] >= 32 && q[i] < 127 ? static_cast<char>(q[i]) : '.');
    return s;
  };
  const uint32_t version = LeGet32(p + kDmOffPrivVersion);
  // The version is stored in hundredths: 105 is shown as 1.05, which is why the second part is
  // padded to two digits.
  Printf("    private tag \"%s\" signature \"%s\" size %u version %u.%02u model %u\n",
         printable(tag).c_str(), printable(sig).c_str(), LeGet32(p + kDmOffPrivSize),
         version / 100, version % 100, p[kDmOffModelCode]);
  // Written with Printf rather than Error, so a different tag or signature is mentioned without
  // being counted as a problem.
  if (memcmp(tag, kDmProductTag, sizeof(kDmProductTag)) != 0)
    Printf("    note: private tag is not \"ZEMA\"\n");
  if (sig[0] != 'p' || sig[1] != 'r' || sig[2] != 'i' || sig[3] != 'v')
    Printf("    note: private signature is not \"priv\"\n");
}

uint64_t Dumper::FileOffsetOf(uint64_t listOffset) const {
  // The offset within the piece is added behind that piece's record header. With pieces starting
  // at list offsets 0 and 100, list offset 130 is byte 30 of the second payload, so the headers
  // between the payloads do not distort the result.
  const Piece& piece = pieces_[PieceOf(listOffset)];
  return piece.fileOffset + kSpoolRecordHeaderSize + (listOffset - piece.listOffset);
}

size_t Dumper::PieceOf(uint64_t listOffset) const {
  // Empty pieces share their list offset with the next one; take the last
  // piece that starts at or before the offset and has bytes.
  size_t found = 0;
  // The pieces are in rising order of listOffset, since they are only appended, so the search can
  // stop at the first one that starts later. With pieces (offset 0, 100 bytes), (100, empty) and
  // (100, 40 bytes), offset 99 finds the first and offset 100 the third.
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (pieces_[i].listOffset > listOffset) break;
    if (pieces_[i].length > 0 || i == 0) found = i;
  }
  return found;
}

void Dumper::AddListPiece(uint64_t fileOffset, const uint8_t* p, size_t n) {
  // Must come before the insertion below, because the list's size at this moment is where the new
  // payload will start.
  pieces_.push_back({fileOffset, list_.size(), n});
  list_.insert(list_.end(), p, p + n);
  // Decoding straight away puts each display list record in the listing under the 245 record that
  // completed it.
  DecodeList(false);
}

// Three kinds of record are told apart: those of fixed size, those whose size follows from a short
// field, and those that store their full length. The result is what the record claims; DecodeList
// tests it for zero, for alignment and against the bytes present. The caller must supply at least
// one byte.
uint64_t Dumper::RecordLength(const uint8_t* p, size_t avail, bool* known) {
  *known = true;
  switch (p[0]) {
    case kDlRop3: case kDlBackMode: case kDlDashOffset: case kDlLineCap:
    case kDlClipReset: case kDlEndPage:
      return kDlStateSize;
    case kDlLineWidth: case kDlLineJoin:
      return kDlLineWidthSize;
    case kDlBeginPage:
      return kDlBeginPageSize;
    case kDlColors:
      return avail >= 2 ? p[1] : kLengthNotYet;
    case kDlBrush:
      // The field at byte 4 counts the pattern alone, so header and padding are added here, and
      // six bytes must be present to read it. Since the result already depends on the pattern
      // length, CheckRecord has no separate length test for brushes.
      return avail >= 6 ? RoundUp4(kDlBrushHeaderSize + uint64_t{LeGet16(p + 4)}) : kLengthNotYet;
    case kDlFontSelect: case kDlDownloadFontSelect:
      return avail >= 16 ? LeGet16(p + 14) : kLengthNotYet;
    case kDlRect: case kDlPathBezier: case kDlPathLines: case kDlRectList: case kDlImage:
    case kDlChar: case kDlString: case kDlGlyph: case kDlGlyphBitmap: case kDlGlyphRun:
    case kDlGlyphOnce:
      return avail >= 8 ? LeGet32(p + 4) : kLengthNotYet;
    default:
      *known = false;
      // The 0 has no meaning of its own; the caller must look at *known first.
      return 0;
  }
}

// Called after each 245 payload and once more from EndList. It resumes at decoded_, and a return
// with an incomplete record leaves decoded_ at that record's start, so the record is examined
// again from its first byte when more data has arrived.
void Dumper::DecodeList(bool final) {
  while (!broken_ && decoded_ < list_.size()) {
    const uint64_t at = decoded_;
    const uint8_t* p = list_.data() + at;
    const size_t avail = list_.size() - at;
    bool known = false;
    const uint64_t length = RecordLength(p, avail, &known);
    if (!known) {
      Error("display list +0x%llx (file offset %llu): unknown opcode %u; the rest of this page's "
            "list cannot be followed",
            static_cast<unsigned long long>(at),
            static_cast<unsigned long long>(FileOffsetOf(at)), p[0]);
      // Without a known opcode there is no length, and so no way to tell where the next record
      // starts. Going on would read the middle of a record as opcodes and report errors that do
      // not exist.
      broken_ = true;
      return;
    }
    if (length == kLengthNotYet) {
      // When this is the final pass, the break below leads to the error after the loop instead of
      // waiting.
      if (!final) return;  // its length field is in the next 245 record
      break;
    }
    // A length of 0 would leave decoded_ where it is and repeat the same record forever. The
    // multiple of 4 keeps the start of the following record aligned.
    if (length < 4 || length % kDlAlign != 0) {
      Error("display list +0x%llx (file offset %llu): %s record length %llu is not a positive "
            "multiple of 4",
            static_cast<unsigned long long>(at), static_cast<unsigned long long>(FileOffsetOf(at)),
            OpcodeName(p[0]), static_cast<unsigned long long>(length));
      broken_ = true;
      return;
    }
    if (length > avail) {
      // If 40 bytes of a 64-byte record are present, nothing is printed or consumed yet; a next
      // payload of 24 bytes or more completes it.
      if (!final) return;  // continues in a later 245 record
      break;
    }
    // Looks up the last byte of the record, not the one after it. For a 64-byte record that
    // exactly fills a 64-byte piece, offset 64 would belong to the next piece and the record would
    // wrongly be listed as spanning both.
    const size_t first = PieceOf(at), last = PieceOf(at + length - 1);
    Printf("  +0x%06llx %3u %s, %llu bytes", static_cast<unsigned long long>(at), p[0],
           OpcodeName(p[0]), static_cast<unsigned long long>(length));
    if (first != last)
      Printf(" (spans the 245 records at offsets %llu to %llu)",
             static_cast<unsigned long long>(pieces_[first].fileOffset),
             static_cast<unsigned long long>(pieces_[last].fileOffset));
    Printf("\n");
    if (firstOp_ < 0) firstOp_ = p[0];
    lastOp_ = p[0];
    if (!CheckRecord(p, static_cast<uint32_t>(length), at)) {
      // The length was checked against the record's own fields; a record
      // whose fields disagree with it still has a known end, so go on.
    }
    decoded_ += length;
  }
  // Reached with bytes left over only when the loop stopped at a record whose length field or body
  // is incomplete. An unknown opcode or a bad length has set broken_ and been reported already.
  if (final && !broken_ && decoded_ < list_.size()) {
    Error("display list +0x%llx (file offset %llu): the page's display list ends inside a %s "
          "record (%llu of its bytes present)",
          static_cast<unsigned long long>(decoded_),
          static_cast<unsigned long long>(FileOffsetOf(decoded_)),
          OpcodeName(list_[decoded_]) ? OpcodeName(list_[decoded_]) : "?",
          static_cast<unsigned long long>(list_.size() - decoded_));
  }
}

// Closes the current page's list, and does nothing when no list is open. Run can therefore call it
// before every record of another kind and before each of its error messages without tracking
// whether a list was in progress.
void Dumper::EndList() {
  if (pieces_.empty()) return;
  // The last pass has to run before the totals and the framing check, which use what it decoded,
  // and before the list is cleared.
  DecodeList(true);
  Printf("  (display list of %zu bytes in %zu record(s) of tag 245)\n", list_.size(),
         pieces_.size());
  // A page's list is framed by its begin page and end page records; one
  // without its end is a page that was cut off.
  if (mode_ == kDumpJob && !broken_) {
    // firstOp_ is still -1 when not one record was decoded, so an empty list ends up here too. The
    // end page test comes second, so a list gets at most one of the two messages; it also fails
    // when bytes remain after the last decoded record.
    if (firstOp_ != kDlBeginPage)
      Error("offset %llu: the page's display list does not begin with a begin page record (96)",
            static_cast<unsigned long long>(pieces_.front().fileOffset));
    else if (lastOp_ != kDlEndPage || decoded_ != list_.size())
      Error("offset %llu: the page's display list does not end with an end page record (97)",
            static_cast<unsigned long long>(pieces_.back().fileOffset));
  }
  firstOp_ = lastOp_ = -1;
  list_.clear();
  pieces_.clear();
  decoded_ = 0;
  broken_ = false;
  // Counts lists, whether or not they could be decoded to the end.
  ++pageLists_;
}

// Walks sub-paths until the length is used up exactly; a length of 0 is accepted with no
// sub-paths. A fault is printed but not counted, so the caller decides its weight: the path
// records turn it into an error, while a character outline only gets a remark.
bool Dumper::DecodeSubpaths(const uint8_t* p, uint32_t length, bool beziersAllowed,
                            const char* what, uint32_t* lines, uint32_t* beziers,
                            uint32_t* subpaths) {
  uint32_t at = 0;
  *lines = *beziers = *subpaths = 0;
  while (at < length) {
    // Comparing what is left, length - at, cannot wrap because at does not pass length; adding the
    // head size to at first would not have that property for every value.
    if (length - at < kDlSubpathHeadSize) {
      Printf("    bad %s: %u stray bytes after the last sub-path\n", what, length - at);
      return false;
    }
    const uint32_t count = LeGet32(p + at);
    Printf("    sub-path %u: %u segment(s) from %s px\n", *subpaths, count, Point16(p + at + 4).c_str());
    at += kDlSubpathHeadSize;
    ++*subpaths;
    // The segment count is the stream's claim and may be far too large. The bytes left are tested
    // before each segment, so an excessive count ends with a message at the end of the record.
    for (uint32_t i = 0; i < count; ++i) {
      if (length - at < 4) {
        Printf("    bad %s: sub-path %u claims %u segments, the record ends after %u\n", what,
               *subpaths - 1, count, i);
        return false;
      }
      const uint32_t type = LeGet32(p + at);
      // Size 0 stands for an unknown segment type, which the next test rejects. That matters for
      // progress too, as at would otherwise not advance.
      const uint32_t size = type == kDlSegmentLine     ? kDlLineSegmentSize
                            : type == kDlSegmentBezier ? kDlBezierSegmentSize
                                                       : 0;
      // A Bezier segment is also refused when the caller does not allow it, as for the path record
      // that may hold lines only.
      if (size == 0 || (type == kDlSegmentBezier && !beziersAllowed)) {
        Printf("    bad %s: segment %u of sub-path %u has type %u\n", what, i, *subpaths - 1, type);
        return false;
      }
      if (length - at < size) {
        Printf("    bad %s: segment %u of sub-path %u runs past the record\n", what, i,
               *subpaths - 1);
        return false;
      }
      // The first few segments of each sub-path are shown; long paths
      // would otherwise bury the rest of the listing.
      if (i < 8) {
        if (type == kDlSegmentLine) {
          Printf("      line to %s px\n", Point16(p + at + 4).c_str());
        } else {
          Printf("      Bezier %s %s %s px\n", Point16(p + at + 4).c_str(), Point16(p + at + 12).c_str(),
                 Point16(p + at + 20).c_str());
        }
      } else if (i == 8) {
        // Printed once, at the ninth segment. The index is below count, so count is at least 9
        // here and the subtraction cannot wrap: for 20 segments it says 12 more. The segments left
        // out of the listing are still walked and checked.
        Printf("      ... %u more segment(s)\n", count - 8);
      }
      if (type == kDlSegmentLine) {
        ++*lines;
      } else {
        ++*beziers;
      }
      at += size;
    }
  }
  return true;
}

// Prints the record's fields and checks them against its length; false
// (with an error) when they disagree.
bool Dumper::CheckRecord(const uint8_t* p, uint32_t length, uint64_t at) {
  const unsigned long long fileAt = FileOffsetOf(at);
  const unsigned long long listAt = at;
  // Answers false in every case, so that a failing test can report and leave with a single return
  // statement.
  auto bad = [&](const char* why) {
    Error("display list +0x%llx (file offset %llu): %s record: %s", listAt, fileAt,
          OpcodeName(p[0]), why);
    return false;
  };
  // These are whole pixels, unlike the points of paths and outlines, which go through Px16. It
  // reads 16 bytes from off, so the record's length has to be tested before it is used.
  auto rect = [&](uint32_t off) {
    char buf[96];
    snprintf(buf, sizeof(buf), "(%d, %d, %d, %d) px", LeGetS32(p + off), LeGetS32(p + off + 4),
             LeGetS32(p + off + 8), LeGetS32(p + off + 12));
    return std::string(buf);
  };
  switch (p[0]) {
    case kDlRect: {
      // Clip and single-rectangle fill carry one rectangle; the remaining modes carry a second one
      // at byte 24. The length test must stay ahead of the printing, which reads that second
      // rectangle.
      const uint32_t want = (p[2] == 5 || p[2] == 6) ? kDlRectShortSize : kDlRectLongSize;
      if (length != want) return bad("length does not match its mode");
      Printf("    mode %s rect %s", Named(p[2], kFillModes).c_str(), rect(8).c_str());
      if (length == kDlRectLongSize) Printf(" second %s", rect(24).c_str());
      Printf("\n");
      return true;
    }
    case kDlPathBezier:
    case kDlPathLines: {
      if (length < kDlPathHeaderSize) return bad("shorter than its 28-byte header");
      // Byte 2 holds both: the low three bits are the mode and the others are flags, so each part
      // is masked before it is named.
      Printf("    mode %s flags %s bounds %s estimate %u\n", Named(p[2] & 0x07, kPathModes).c_str(),
             Flags(p[2] & ~0x07u, kPathFlags).c_str(), rect(8).c_str(), LeGet32(p + 24));
      uint32_t lines, beziers, subpaths;
      if (!DecodeSubpaths(p + kDlPathHeaderSize, length - kDlPathHeaderSize,
                          p[0] == kDlPathBezier, "path", &lines, &beziers, &subpaths))
        return bad("its sub-paths do not fill the record exactly");
      return true;
    }
    case kDlRectList: {
      if (length < kDlRectListHeaderSize) return bad("shorter than its 24-byte header");
      // "18 (first of several, 32-bit entries)": the code as written, named.
      std::string mode = Named(p[2] & ~kSpanWide, kSpanModes);
      // The name was looked up without the width bit, so the number in front is replaced by the
      // byte as stored. For 28 the lookup of 12 gives "12 (last of several)", which becomes "28
      // (last of several)", and the next step inserts the entry width before the closing
      // parenthesis.
      mode = std::to_string(p[2]) + mode.substr(mode.find(' '));
      if (p[2] & kSpanWide) mode.insert(mode.size() - 1, ", 32-bit entries");
      Printf("    mode %s bounds %s, %u data bytes\n", mode.c_str(), rect(8).c_str(),
             length - kDlRectListHeaderSize);
      return true;
    }
    case kDlImage: {
      if (length < kDlImageHeaderSize) return bad("shorter than its 56-byte header");
      const uint32_t format = p[2] & kImgFormatMask;
      const bool grey = (p[2] & kImgGrey) != 0;
      // The grey flag overrides the format field: such an image has 8 bits per pixel and no
      // palette. Format values above 2 are taken as 24 bits.
      const uint32_t bits = grey ? 8 : format == 0 ? 1 : format == 1 ? 4 : format == 2 ? 8 : 24;
      // Three bytes for each of the 2^bits colours: 6 bytes for 1 bit, 48 for 4 bits and 768 for 8
      // bits.
      const uint32_t palette = (grey || format > 2) ? 0 : 3u << bits;
      const uint32_t width = LeGet32(p + 32), rows = LeGet32(p + 36);
      Printf("    pixel format %s; flags: byte 1 %s, byte 2 %s, byte 3 %s\n",
             format > 2 ? (std::to_string(format) + " (24 bits)").c_str() : Named(format, kImageFormats).c_str(),
             Flags(p[1], kImageFlags1).c_str(), Flags(p[2] & ~kImgFormatMask, kImageFlags2).c_str(),
             Flags(p[3], kImageFlags3).c_str());
      Printf("    dest %s source (%d, %d) px, %u x %u pixels of %u bits%s\n", rect(8).c_str(),
             LeGetS32(p + 24), LeGetS32(p + 28), width, rows, bits, grey ? " grey" : "");
      Printf("    placed at (%d, %d) px size %d x %d px\n", LeGetS32(p + 40), LeGetS32(p + 44),
             LeGetS32(p + 48), LeGetS32(p + 52));
      // Rows are padded to 32 bits. Ten pixels of 24 bits are 240 bits, which round up to 8 words
      // or 32 bytes; ten pixels of 1 bit take 4 bytes. The product is formed in 64 bits, as width
      // can be any 32-bit value.
      const uint64_t row = (uint64_t{width} * bits + 31) / 32 * 4;
      auto total = [&](uint32_t pal) -> uint64_t {
        // Keeps row * rows from wrapping to a small number that might match by chance. The answer
        // given instead cannot equal a 32-bit record length.
        if (row != 0 && rows > UINT32_MAX / row) return UINT64_MAX;  // beyond any 32-bit length
        return RoundUp4(uint64_t{kDlImageHeaderSize} + pal) + row * rows;
      };
      // The length decides whether a palette is there. For a 1-bit image of 10 x 5 pixels the rows
      // take 20 bytes, so 84 bytes means header, palette and padding (64) plus rows, and 76 means
      // the 56-byte header plus rows. If neither fits, the record is reported.
      if (palette && !(p[2] & kImgNoPalette) && total(palette) == length) {
        Printf("    palette of %u entries, rows of %llu bytes at offset %u\n", palette / 3,
               static_cast<unsigned long long>(row), kDlImageHeaderSize + palette);
        return true;
      }
      if (total(0) == length) {
        Printf("    no palette, rows of %llu bytes at offset %u\n",
               static_cast<unsigned long long>(row), kDlImageHeaderSize);
        return true;
      }
      return bad("length does not match its width, rows and pixel format");
    }
    case kDlColors: {
      const uint8_t flags = p[2];
      // The foreground is always counted, and the other two depend on their flags. With 0x10 but
      // not 0x08 there are two colours and the second one is the third colour, which is why the
      // label below tests the flag as well as the index.
      const uint32_t colours = 1 + ((flags & 0x08) ? 1 : 0) + ((flags & 0x10) ? 1 : 0);
      Printf("    flags %s", Flags(flags, kColourFlags).c_str());
      for (uint32_t i = 0; i < colours && 4 + 3 * i + 3 <= length; ++i)
        Printf(" %s #%02X%02X%02X", i == 0 ? "fg" : (i == 1 && (flags & 0x08)) ? "bg" : "third",
               p[4 + 3 * i], p[5 + 3 * i], p[6 + 3 * i]);
      Printf("\n");
      // Comes after the printing, whose loop stops at the record's end, so a record of the wrong
      // length still shows the colours it holds. One, two and three colours need 8, 12 and 16
      // bytes.
      if (length != RoundUp4(4 + 3 * colours)) return bad("length does not match its flags");
      if (!(flags & 0x01)) return bad("flag 0x01 is not set");
      return true;
    }
    case kDlRop3: {
      char hex[8];
      snprintf(hex, sizeof(hex), "0x%02X", p[1]);
      // Named writes the code in decimal; cutting at the first space keeps only the name, so that
      // 0xCC is listed as "0xCC (SRCCOPY)".
      const std::string named = Named(p[1], kRop3Names);
      Printf("    rop3 %s%s\n", hex, named.substr(named.find(' ')).c_str());
      return true;
    }
    case kDlBackMode: Printf("    mode %s\n", Named(p[1], kBackModes).c_str()); return true;
    case kDlLineWidth:
      Printf("    dash unit %u width %u px dash mask 0x%08X\n", p[1], LeGet16(p + 2), LeGet32(p + 4));
      return true;
    case kDlDashOffset: Printf("    offset %u\n", p[1]); return true;
    case kDlLineCap: Printf("    cap %s\n", Named(p[1], kLineCaps).c_str()); return true;
    case kDlLineJoin:
      Printf("    join %s miter limit %u/256\n", Named(p[1], kLineJoins).c_str(), LeGet32(p + 4));
      return true;
    case kDlClipReset:
    case kDlEndPage:
      return true;
    case kDlBrush: {
      const uint32_t patternLength = LeGet16(p + 4);
      Printf("    flags %s side %u px pattern %u bytes\n", Flags(p[1], kBrushFlags).c_str(), p[2], patternLength);
      if (p[3] != 1) return bad("byte 3 is not 1");
      // Flag and length must both be present or both be absent; either one alone is an error.
      if (((p[1] & 0x80) != 0) != (patternLength != 0))
        return bad("pattern flag 0x80 and pattern length disagree");
      return true;
    }
    case kDlFontSelect:
    case kDlDownloadFontSelect: {
      // The two font records differ in their header size and in the place of the character set and
      // pitch bytes, which sit one byte earlier in the downloaded form. The other fields are read
      // at the same offsets for both.
      const bool download = p[0] == kDlDownloadFontSelect;
      const uint32_t faceAt = download ? kDlDownloadFontSelectHeaderSize : kDlFontSelectHeaderSize;
      if (length < faceAt + 4) return bad("too short for its header and a terminated face name");
      std::string face;
      // Stops at the record's end even without a zero byte, so a name that is not terminated can
      // be shown before the error below reports it.
      for (uint32_t i = faceAt; i < length && p[i]; ++i)
        face.push_back(p[i] >= 32 && p[i] < 127 ? static_cast<char>(p[i]) : '?');
      Printf("    charset %u pitch/family 0x%02X flags %s weight %u escapement %u em %u x %u px "
             "leading %u px default 0x%04X face \"%s\"\n",
             download ? p[1] : p[2], download ? p[2] : p[3], Flags(LeGet16(p + 4), kFontFlags, 4).c_str(),
             LeGet16(p + 6),
             LeGet16(p + 8), LeGet16(p + 10), LeGet16(p + 12), LeGet16(p + 20), LeGet16(p + 22),
             face.c_str());
      if (p[length - 1] != 0 || p[length - 2] != 0) return bad("face name is not terminated");
      return true;
    }
    case kDlChar:
      // Form 0 must have exactly the fixed size, whereas other forms may be longer; the second
      // test makes sure for all of them that the fields printed next are present.
      if (p[2] == 0 && length != kDlCharSize) return bad("form 0 is not 36 bytes");
      if (length < kDlCharSize) return bad("shorter than 36 bytes");
      Printf("    form %s cell %s at (%d, %d) px code 0x%04X\n", Named(p[2], kCharForms).c_str(), rect(8).c_str(),
             LeGetS32(p + 24), LeGetS32(p + 28), LeGet16(p + 32));
      if (p[2] == 1 && length > kDlCharSize) {
        // The outline as a path record's tail: the 32-bit size estimate,
        // then the sub-paths.
        uint32_t lines, beziers, subpaths;
        // The fixed part is 36 bytes, so the estimate occupies bytes 36 to 39 and the sub-paths
        // start at 40. Faults in the outline are only remarked on, and the record still counts as
        // good.
        if (length < kDlCharSize + 4) {
          Printf("    (the outline has no size estimate)\n");
        } else {
          Printf("    outline size estimate %u\n", LeGet32(p + kDlCharSize));
          if (!DecodeSubpaths(p + kDlCharSize + 4, length - kDlCharSize - 4, true, "outline", &lines, &beziers,
                              &subpaths))
            Printf("    (the outline's padding or data is not in sub-path form)\n");
        }
      }
      return true;
    case kDlString: {
      if (length < kDlStringHeaderSize) return bad("shorter than its 36-byte header");
      const uint32_t count = LeGet16(p + 32);
      // The advances stand between the header and the characters, so their number also decides
      // where the text begins.
      const uint32_t advances = (p[2] & 0x80) ? count : 1;
      Printf("    background %s start (%d, %d) px %u character(s), %s\n", rect(8).c_str(),
             LeGetS32(p + 24), LeGetS32(p + 28), count,
             (p[2] & 0x80) ? "one advance each" : "one advance for all");
      // Advances and characters are two bytes each and are padded together. Five characters with a
      // common advance take 2 + 10 = 12 bytes, 48 with the header; with one advance each it is 10
      // + 10 = 20, so 56.
      if (length != kDlStringHeaderSize + RoundUp4(2ull * advances + 2ull * count))
        return bad("length does not match its character count");
      std::string text;
      // The limit is tested before a character of up to three bytes is added, so the text stops at
      // 202 bytes at most and does not overflow Printf's buffer.
      for (uint32_t i = 0; i < count && text.size() < 200; ++i)
        AppendUtf8(&text, LeGet16(p + kDlStringHeaderSize + 2 * advances + 2 * i));
      Printf("    text \"%s\" first advance %d px\n", text.c_str(), LeGetS16(p + kDlStringHeaderSize));
      return true;
    }
    case kDlGlyph:
    case kDlGlyphOnce: {
      if (length < kDlGlyphHeaderSize) return bad("shorter than its 64-byte header");
      const uint32_t bitmapLength = LeGet32(p + 52), offset = LeGet32(p + 32);
      Printf("    flags %s rect %s ref (%d, %d) px bitmap at byte %u: (%d, %d) px %u x %u px, %u bytes, "
             "encoding %s, code 0x%04X\n",
             Flags(p[2], kGlyphFlags).c_str(), rect(8).c_str(), LeGetS32(p + 24), LeGetS32(p + 28), offset,
             LeGetS32(p + 36), LeGetS32(p + 40), LeGet32(p + 44), LeGet32(p + 48), bitmapLength,
             Named(p[62], kGlyphEncodings).c_str(), LeGet16(p + 60));
      // The stored bitmap length excludes the padding: a 5-byte bitmap takes 8 bytes, which makes
      // a 72-byte record.
      if (length != kDlGlyphHeaderSize + RoundUp4(bitmapLength))
        return bad("length does not match its bitmap length");
      // A record with a bitmap must point right behind its header, and one without a bitmap must
      // not point there.
      if ((bitmapLength != 0) != (offset == kDlGlyphHeaderSize))
        return bad("bitmap offset and bitmap length disagree");
      if (bitmapLength) {
        uint64_t ink = 0;
        const char* why = GlyphInk(p + kDlGlyphHeaderSize, bitmapLength, LeGet32(p + 44), LeGet32(p + 48), p[62], &ink);
        // A bitmap that cannot be unpacked is only remarked on; the record's own fields agree, so
        // it is not counted as a problem.
        if (why) Printf("    (the bitmap does not read back: %s)\n", why);
        else Printf("    bitmap reads back: %llu of %llu pixels inked\n", static_cast<unsigned long long>(ink),
               static_cast<unsigned long long>(uint64_t{LeGet32(p + 44)} * LeGet32(p + 48)));
      }
      return true;
    }
    case kDlGlyphBitmap: {
      if (length < kDlGlyphBitmapHeaderSize) return bad("shorter than its 28-byte header");
      const uint32_t bitmapLength = LeGet32(p + 8);
      Printf("    flags %s %u x %u px, %u bytes, encoding %s, code 0x%04X\n", Flags(p[2], kGlyphFlags).c_str(),
             LeGet32(p + 12), LeGet32(p + 16), bitmapLength, Named(p[26], kGlyphEncodings).c_str(),
             LeGet16(p + 24));
      if (length != kDlGlyphBitmapHeaderSize + RoundUp4(bitmapLength))
        return bad("length does not match its bitmap length");
      uint64_t ink = 0;
      // Unlike the two glyph records above, this one is read back even when the bitmap length is
      // 0. An uncompressed bitmap then passes only if its rows also come to 0 bytes.
      if (const char* why = GlyphInk(p + kDlGlyphBitmapHeaderSize, bitmapLength, LeGet32(p + 12),
                                     LeGet32(p + 16), p[26], &ink))
        Printf("    (the bitmap does not read back: %s)\n", why);
      else
        Printf("    bitmap reads back: %llu of %llu pixels inked\n", static_cast<unsigned long long>(ink),
             static_cast<unsigned long long>(uint64_t{LeGet32(p + 12)} * LeGet32(p + 16)));
      return true;
    }
    case kDlGlyphRun: {
      if (length < kDlGlyphRunHeaderSize) return bad("shorter than its 36-byte header");
      const uint32_t count = LeGet16(p + 32);
      Printf("    flags %s background %s first at (%d, %d) px, %u glyph(s)\n",
             Flags(p[2], kGlyphFlags).c_str(), rect(8).c_str(), LeGetS32(p + 24), LeGetS32(p + 28), count);
      // The size is computed in 64 bits and compared before any entry is read, so the loop below
      // stays inside the record whatever the count says.
      if (length != kDlGlyphRunHeaderSize + RoundUp4(uint64_t{kDlGlyphRunEntrySize} * count))
        return bad("length does not match its glyph count");
      for (uint32_t i = 0; i < count && i < 16; ++i) {
        const uint8_t* e = p + kDlGlyphRunHeaderSize + kDlGlyphRunEntrySize * i;
        Printf("    glyph %u: (%+d, %+d) px code 0x%04X\n", i, LeGetS16(e), LeGetS16(e + 2),
               LeGet16(e + 4));
      }
      // Only the first 16 entries are listed: a run of 20 glyphs ends with "... 4 more".
      if (count > 16) Printf("    ... %u more\n", count - 16);
      return true;
    }
    case kDlBeginPage:
      Printf("    printable %u x %u px at %u x %u dpi\n", LeGet32(p + 4), LeGet32(p + 8),
             LeGet16(p + 12), LeGet16(p + 14));
      return true;
    default:
      return true;
  }
}

// The order of a job's records: one or more job header records (243) and
// devmode records (247) open the job; each page is a page header (244), an
// empty page data start (240), one or more display list records (245) and a
// page end (241). After a page end comes the next page's header, or job
// header records again (the first page after a device reset), or the end.
void Dumper::CheckOrder(uint8_t tag, uint64_t at) {
  const uint8_t last = lastTag_;
  // Recorded before anything can return, and also when the record is out of place. The next record
  // is then judged against this one, so a single misplaced record does not make all later ones
  // look wrong.
  lastTag_ = tag;
  const uint64_t lastAt = lastAt_;
  lastAt_ = at;
  if (mode_ != kDumpJob) return;
  bool fits = false;
  const char* want = "";
  switch (last) {
    case 0:
      fits = tag == kSpoolJobHeader;
      want = "a job begins with a job header record (243)";
      break;
    case kSpoolJobHeader:
    case kSpoolDevmode:
      fits = tag == kSpoolJobHeader || tag == kSpoolDevmode || tag == kSpoolPageHeader;
      want = "job header or devmode records are followed by more of them or a page header (244)";
      break;
    case kSpoolPageHeader:
      fits = tag == kSpoolPageDataStart;
      want = "a page header is followed by a page data start record (240)";
      break;
    case kSpoolPageDataStart:
      fits = tag == kSpoolDisplayList;
      want = "a page data start record is followed by the page's display list (245)";
      break;
    case kSpoolDisplayList:
      fits = tag == kSpoolDisplayList || tag == kSpoolPageEnd;
      want = "a display list record is followed by more of the list or a page end (241)";
      break;
    case kSpoolPageEnd:
      fits = tag == kSpoolPageHeader || tag == kSpoolJobHeader;
      want = "a page end is followed by a page header (244), a job header (243) or the end";
      break;
    default:
      // The cases above cover all the tags TagName knows, and Run stops at any other, so this does
      // not complain about a state it has no rule for.
      fits = true;
      break;
  }
  if (fits) return;
  if (last == 0)
    Error("offset %llu: record %u out of order: %s", static_cast<unsigned long long>(at), tag, want);
  else
    Error("offset %llu: record %u after record %u at offset %llu is out of order: %s",
          static_cast<unsigned long long>(at), tag, last, static_cast<unsigned long long>(lastAt), want);
}

void Dumper::CheckEnd(uint64_t size) {
  // With no record read there is nothing to complain about, so an empty stream yields no problem.
  if (mode_ != kDumpJob || lastTag_ == 0 || lastTag_ == kSpoolPageEnd) return;
  Error("offset %llu: the stream stops after record %u at offset %llu; a job ends with a page end "
        "record (241): the job was cut off or aborted",
        static_cast<unsigned long long>(size), lastTag_, static_cast<unsigned long long>(lastAt_));
}

// Each pass handles one record: header, name, order, length, then payload. Damage inside a payload
// is reported and the walk goes on, because the header still tells where the next record starts.
// Damage to the tag or an impossible length ends it, since that position is lost.
int Dumper::Run(const uint8_t* data, size_t size) {
  uint64_t at = 0;
  int records = 0;
  while (at < size) {
    const uint64_t left = size - at;
    if (left < kSpoolRecordHeaderSize) {
      EndList();
      Error("offset %llu: %llu stray byte(s) at the end, too few for a record header",
            static_cast<unsigned long long>(at), static_cast<unsigned long long>(left));
      break;
    }
    const uint8_t* h = data + at;
    const uint8_t tag = h[0];
    const uint32_t length = LeGet32(h + 4);
    const char* name = TagName(tag);
    if (!name) {
      EndList();
      Error("offset %llu: byte %u is not a spool record tag (pass-through data or damage); "
            "the rest of the stream cannot be followed",
            static_cast<unsigned long long>(at), tag);
      break;
    }
    // Closing the list before the next record's line is printed keeps the page's last records and
    // totals above it. Consecutive 245 records leave the list open and add to it.
    if (tag != kSpoolDisplayList) EndList();
    Printf("%08llu  %3u %s, %u bytes\n", static_cast<unsigned long long>(at), tag, name, length);
    CheckOrder(tag, at);
    if (h[1] || h[2] || h[3])
      Error("offset %llu: reserved header bytes are not zero", static_cast<unsigned long long>(at));
    // The header is known to be present, so the subtraction cannot wrap, while adding the header
    // size to a 32-bit length near its maximum could.
    if (length > left - kSpoolRecordHeaderSize) {
      // Matters when the cut record is itself a 245: the payloads gathered before it are finished
      // first, and the bytes of the cut one are not decoded. For other tags the list is already
      // closed and this does nothing.
      EndList();
      Error("offset %llu: record length %u runs past the end of the stream (%llu bytes left)",
            static_cast<unsigned long long>(at), length,
            static_cast<unsigned long long>(left - kSpoolRecordHeaderSize));
      break;
    }
    const uint8_t* payload = h + kSpoolRecordHeaderSize;
    switch (tag) {
      case kSpoolPageDataStart:
        if (length != 0) Error("offset %llu: record 240 carries %u bytes, expected none",
                               static_cast<unsigned long long>(at), length);
        break;
      case kSpoolJobHeader:
      case kSpoolPageHeader:
      case kSpoolPageEnd:
        PrintText(payload, length);
        break;
      case kSpoolDevmode:
        DumpDevmode(payload, length);
        break;
      case kSpoolDisplayList:
        AddListPiece(at, payload, length);
        break;
      default:
        break;
    }
    // Widened before the addition, so a length close to 4 GiB moves the position forward instead
    // of wrapping.
    at += kSpoolRecordHeaderSize + uint64_t{length};
    ++records;
  }
  // Closes a list that runs up to the end of the stream. After a break the list is already closed
  // and the call has no effect.
  EndList();
  // A walk stopped by damage has said where already.
  if (at == size) CheckEnd(size);
  Printf("%d record(s), %d page display list(s), %d problem(s)\n", records, pageLists_, problems_);
  return problems_;
}

}  // namespace

// Appends to *out without clearing it, and returns the number of problems. Each call has its own
// Dumper, so nothing carries over from one stream to the next.
int DumpStream(const uint8_t* data, size_t size, std::string* out, DumpMode mode) {
  Dumper dumper(out, mode);
  return dumper.Run(data, size);
}

// Reads the whole file, or fails with the reason in *why. Pipes and devices are accepted too,
// under a limit of their own because their size is not known in advance. After a read error *data
// may hold the part that was read, so the caller must go by the return value.
bool ReadStreamFile(const std::string& path, std::vector<uint8_t>* data, std::string* why) {
  data->clear();
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    *why = "cannot open " + path + ": " + strerror(errno);
    return false;
  }
  struct stat st {};
  // If fstat fails, the input is treated like a pipe: no size is assumed, and the limit is
  // enforced while reading.
  const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
  const size_t limit = regular ? kDumpMaxFileBytes : kDumpMaxStreamBytes;
  // Closes the file and gives up the buffer, so its callers must return at once and not touch f
  // again.
  auto tooLong = [&] {
    fclose(f);
    data->clear();
    data->shrink_to_fit();
    *why = path + " is longer than the " + std::to_string(limit >> 20) + " MiB `zema dump` reads" +
           (regular ? "" : " from a pipe or device");
    return false;
  };
  // Refuses a file that is too long before reading or reserving anything for it.
  if (regular && static_cast<uint64_t>(st.st_size) > limit) return tooLong();
  if (regular) data->reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
    // Applies to regular files as well, since a file can grow after its size was taken. The size
    // of *data does not pass limit, so the subtraction cannot wrap.
    if (n > limit - data->size()) return tooLong();
    data->insert(data->end(), buf, buf + n);
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart, and it has to
  // be asked before the stream is closed.
  const bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) {
    *why = "cannot read " + path;
    return false;
  }
  return true;
}

// The return value is the exit status: 0 for a stream without problems, 1 when the listing reports
// some, and 2 when there is no listing because the arguments are wrong or the file cannot be read.
int ZemaDumpMain(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    fprintf(stderr, "usage: zema dump FILE\n");
    return 2;
  }
  std::vector<uint8_t> data;
  std::string why;
  if (!ReadStreamFile(args[0], &data, &why)) {
    fprintf(stderr, "zema dump: %s\n", why.c_str());
    return 2;
  }
  std::string out;
  const int problems = DumpStream(data.data(), data.size(), &out);
  // Written by length in one piece once decoding is over; the error lines are part of the listing
  // and go to standard output with it.
  fwrite(out.data(), 1, out.size(), stdout);
  return problems ? 1 : 0;
}
