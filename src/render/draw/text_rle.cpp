// Run-length code of glyph bitmaps. A token is a repeat (three or more equal
// bytes, one data byte) or a literal (bytes up to a zero or the next run
// worth a repeat); the zeros in front of a token travel in its control byte.
#include "render/draw/text_rle.h"

#include <cstring>

namespace {

// Equal bytes from in[at] on.
size_t RunAt(const BYTE* in, size_t n, size_t at) {
  size_t r = 1;
  while (at + r < n && in[at + r] == in[at]) ++r;
  return r;
}

class Writer {
 public:
  Writer(BYTE* out, size_t size) : out_(out), size_(size) {}
  bool Put(BYTE b) {
    if (written_ >= size_) return false;
    out_[written_++] = b;
    return true;
  }
  // A count above the control byte's 3 or 4 bits: 0xFF per whole 255, then the rest.
  bool PutExtension(size_t v) {
    for (; v >= 255; v -= 255)
      if (!Put(0xFF)) return false;
    return Put(static_cast<BYTE>(v));
  }
  bool PutBytes(const BYTE* p, size_t n) {
    if (n > size_ - written_) return false;  // a literal fits whole or not at all
    memcpy(out_ + written_, p, n);
    written_ += n;
    return true;
  }
  size_t written() const { return written_; }

 private:
  BYTE* out_;
  size_t size_;
  size_t written_ = 0;
};

}  // namespace

WORD GlyphEncodeRuns(const BYTE* in, size_t n, BYTE* out, size_t outSize) {
  if (!in || !out) return 0;
  Writer w(out, outSize);
  size_t at = 0;
  for (;;) {
    size_t zeros = 0;
    while (at < n && in[at] == 0) ++zeros, ++at;
    if (at == n) break;  // trailing zeros are implied by the bitmap's size
    const size_t run = RunAt(in, n, at);
    const bool repeat = run >= 3;
    size_t length = run;
    if (!repeat) {
      // A literal stops at a zero, at the end, or where a run worth its own
      // token starts: four equal bytes, or three with a zero after them.
      size_t end = at + 1;
      while (end < n && in[end] != 0) {
        const size_t r = RunAt(in, n, end);
        if (r >= 4 || (r == 3 && end + 3 < n && in[end + 3] == 0)) break;
        ++end;
      }
      length = end - at;
    }
    const size_t value = repeat ? length - 2 : length - 1;
    const BYTE control = static_cast<BYTE>((repeat ? 0x80 : 0) | ((zeros >= 15 ? 15 : zeros) << 3) |
                                           (value >= 7 ? 7 : value));
    if (!w.Put(control)) return 0;
    if (zeros >= 15 && !w.PutExtension(zeros - 15)) return 0;
    if (value >= 7 && !w.PutExtension(value - 7)) return 0;
    if (repeat ? !w.Put(in[at]) : !w.PutBytes(in + at, length)) return 0;
    at += length;
  }
  return w.written() > 0xFFFF ? 0 : static_cast<WORD>(w.written());
}

WORD GlyphCompress(const BYTE* bitmap, BYTE* buffer, size_t bufferSize, DWORD rows, DWORD bytesPerRow) {
  return GlyphEncodeRuns(bitmap, size_t{rows} * bytesPerRow, buffer, bufferSize);
}

BOOL GlyphDecodeRuns(const BYTE* in, size_t n, BYTE* out, size_t outSize) {
  if ((!in && n) || (!out && outSize)) return FALSE;
  if (outSize) memset(out, 0, outSize);
  size_t at = 0, pos = 0;
  auto extension = [&](size_t* v) -> bool {
    for (;;) {
      if (at >= n) return false;
      const BYTE b = in[at++];
      *v += b;
      if (b != 0xFF) return true;
    }
  };
  while (at < n) {
    const BYTE control = in[at++];
    const bool repeat = (control & 0x80) != 0;
    size_t zeros = (control >> 3) & 15;
    size_t value = control & 7;
    if (zeros == 15 && !extension(&zeros)) return FALSE;
    if (value == 7 && !extension(&value)) return FALSE;
    const size_t length = repeat ? value + 2 : value + 1;
    if (zeros > outSize - pos) return FALSE;
    pos += zeros;
    if (length > outSize - pos) return FALSE;
    if (repeat) {
      if (at >= n) return FALSE;
      memset(out + pos, in[at++], length);
    } else {
      if (length > n - at) return FALSE;
      memcpy(out + pos, in + at, length);
      at += length;
    }
    pos += length;
  }
  return TRUE;
}
