// Expected display-list records of the job goldens, built from the record
// layouts the printer reads (opcode, fields, zero filler, lengths) and not
// from the encoders, so a golden that drifts from the format is caught even
// when it was regenerated. Coordinates are device pixels; path points go out
// as 28.4 fixed point.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/stream_capture.h"

namespace expect {

// 96 begin page: printable width and length in dots, the resolution twice.
inline Bytes BeginPage(uint32_t width, uint32_t length, uint16_t dpi) {
  return Cat({{96, 0, 0, 0}, U32(width), U32(length), U16(dpi), U16(dpi)});
}
// 97 end page.
inline Bytes EndPage() { return {97, 0, 0, 0}; }

// 51 line width and dash (8 bytes), 52 dash offset, 53 cap, 54 join (8 bytes).
inline Bytes LineWidth(uint8_t dashUnit, uint16_t width, uint32_t dashMask) {
  return Cat({{51, dashUnit}, U16(width), U32(dashMask)});
}
inline Bytes DashOffset(uint8_t offset) { return {52, offset, 0, 0}; }
inline Bytes LineCap(uint8_t cap) { return {53, cap, 0, 0}; }
inline Bytes LineJoin(uint8_t join, uint32_t miter88) { return Cat({{54, join, 0, 0}, U32(miter88)}); }
// The four line records of a cosmetic pen (round join and cap, miter 10.0).
inline Bytes CosmeticPen(uint8_t dashUnit = 0, uint32_t dashMask = 0xFFFFFFFF) {
  return Cat({LineWidth(dashUnit, 1, dashMask), DashOffset(0), LineCap(0), LineJoin(0, 10 * 256)});
}

// 64 brush of a solid colour: no pattern, length 8.
inline Bytes SolidBrush() { return {64, 0, 0, 1, 0, 0, 0, 0}; }
// 50 background mode (1 transparent, 2 opaque); 49 ROP3 with PATCOPY sent as SRCCOPY.
inline Bytes BackMode(uint8_t mode) { return {50, mode, 0, 0}; }
inline Bytes Rop3(uint8_t rop) { return {49, rop == 0xF0 ? uint8_t{0xCC} : rop, 0, 0}; }

// 48 colours. Colours are given as 0xRRGGBB and go out red, green, blue;
// the background only for an opaque background, the third colour only for
// stroke-and-fill; length 8, 12 or 16.
inline Bytes Colors(uint32_t fg, std::optional<uint32_t> bg, std::optional<uint32_t> third = {}) {
  auto rgb = [](uint32_t c) { return Bytes{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; };
  uint8_t flags = 0x01;
  Bytes colours = rgb(fg);
  if (bg) {
    flags |= 0x08;
    colours = Cat({colours, rgb(*bg)});
  }
  if (third) {
    flags |= 0x10;
    colours = Cat({colours, rgb(*third)});
  }
  const size_t length = (4 + colours.size() + 3) / 4 * 4;
  Bytes r = Cat({{48, uint8_t(length), flags, 0}, colours});
  r.resize(length, 0);
  return r;
}

// 16 with mode 5: the clip is this rectangle (length 24).
inline Bytes ClipRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Cat({{16, 0, 5, 0}, U32(24), Rect4(l, t, r, b)});
}
// 55 clip reset.
inline Bytes ClipReset() { return {55, 0, 0, 0}; }

// A figure of a path record: its start and segments, in pixels.
struct Point {
  int32_t x, y;
};
struct Segment {
  bool bezier;
  std::vector<Point> points;  // one for a line point, three for a Bezier
};
struct Figure {
  Point start;
  std::vector<Segment> segments;
  bool closed;
};
inline Segment Line(int32_t x, int32_t y) { return {false, {{x, y}}}; }
inline Segment Bezier(Point a, Point b, Point c) { return {true, {a, b, c}}; }
// A closed rectangle figure as the engine makes it for a clip region.
inline Figure RectFigure(int32_t l, int32_t t, int32_t r, int32_t b) {
  return {{l, t}, {Line(r, t), Line(r, b), Line(l, b)}, true};
}

// The path's bounds: every point, control points included, in pixels.
inline Bytes Bounds(const std::vector<Figure>& figures) {
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  auto bound = [&](Point p) {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    r = std::max(r, p.x);
    b = std::max(b, p.y);
  };
  for (const Figure& f : figures) {
    bound(f.start);
    for (const Segment& s : f.segments)
      for (Point p : s.points) bound(p);
  }
  return Rect4(l, t, r, b);
}

// 17 (any Bezier) or 18 path record of the figures `written` of a path of
// the figures `whole`, whose bounds it carries. mode: 0 stroke, 1 alternate
// fill, 2 winding fill, 3 and 4 stroke-and-fill, 5 clip. bezierMark forces
// 17 (a later figure of a stroke written one figure a record).
inline Bytes PathPart(uint8_t mode, const std::vector<Figure>& whole, const std::vector<Figure>& written,
                      bool bezierMark) {
  uint32_t lines = 0, beziers = 0;
  bool closed = false;
  Bytes subpaths;
  for (const Figure& f : written) {
    closed = closed || f.closed;
    subpaths = Cat({subpaths, U32(uint32_t(f.segments.size())), U32(uint32_t(f.start.x * 16)),
                    U32(uint32_t(f.start.y * 16))});
    for (const Segment& s : f.segments) {
      (s.bezier ? beziers : lines) += 1;
      subpaths = Cat({subpaths, U32(s.bezier ? 1 : 0)});
      for (Point p : s.points) subpaths = Cat({subpaths, U32(uint32_t(p.x * 16)), U32(uint32_t(p.y * 16))});
    }
  }
  const uint32_t k = uint32_t(written.size()) - 1;  // sub-paths after the first
  const uint32_t estimate = 3 * lines + 7 * beziers + 3 * k + 3 + (k > 0 ? 1 : 0);
  uint8_t flags = mode;
  if (k > 0) flags |= 0x10;
  if (closed) flags |= 0x08;
  const uint8_t op = (beziers > 0 || bezierMark) ? 17 : 18;
  return Cat({{op, 0, flags, 0}, U32(uint32_t(28 + subpaths.size())), Bounds(whole), U32(estimate),
              subpaths});
}

// The record of a whole path.
inline Bytes Path(uint8_t mode, const std::vector<Figure>& figures) {
  return PathPart(mode, figures, figures, false);
}

// 32 image of one band in raster mode: 1-bit rows sent through the image
// copy path without a colour table (mark 0x20, no palette: the printer's
// black and white), so the rows start at 56, placed at (x, y).
inline Bytes BandImage(int32_t x, int32_t y, uint32_t width, uint32_t rows, const Bytes& bits) {
  const uint32_t rowBytes = (width + 31) / 32 * 4;
  const uint32_t length = (56 + rowBytes * rows + 3) / 4 * 4;
  Bytes r = Cat({{32, 0, 0x20, 0x04}, U32(length), Rect4(x, y, x + int32_t(width), y + int32_t(rows)),
                 U32(0), U32(0), U32(width), U32(rows), U32(uint32_t(x)), U32(uint32_t(y)), U32(width),
                 U32(rows), bits});
  r.resize(length, 0);
  return r;
}

// 16 with mode 1: fill this rectangle (length 40, the rectangle twice).
inline Bytes FillRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Cat({{16, 0, 1, 0}, U32(40), Rect4(l, t, r, b), Rect4(l, t, r, b)});
}

// 64 with a 32 x 32 pattern: flags 0x80 (pattern follows) plus 0x01 for 24
// bits, side 32, byte 3 1, the 16-bit pattern length, the pattern, zeros to
// a multiple of 4.
inline Bytes PatternBrush(bool colour, const Bytes& pattern) {
  Bytes r = Cat({{64, uint8_t(colour ? 0x81 : 0x80), 32, 1}, U16(uint16_t(pattern.size())), pattern});
  r.resize((r.size() + 3) / 4 * 4, 0);
  return r;
}

// A 32 x 32 one-bit pattern (rows of 4 bytes, most significant bit leftmost)
// with the pixels for which on(x, y) holds set.
template <typename Fn>
Bytes Pattern1(Fn on) {
  Bytes bits(128, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (on(x, y)) bits[size_t(y) * 4 + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
  return bits;
}

// A 32 x 32 24-bit pattern of blue, green, red bytes; colour(x, y) gives 0xRRGGBB.
template <typename Fn>
Bytes Pattern24(Fn colour) {
  Bytes bits;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint32_t c = colour(x, y);
      bits.insert(bits.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
  return bits;
}

// 32 image: flag bytes 1-3, the destination rectangle, source origin,
// width and rows, the placement, the palette (3 bytes an entry, may be
// empty), the rows as given (each already padded to its 4-byte size), and
// zeros to a multiple of 4.
inline Bytes Image(uint8_t flags1, uint8_t flags2, uint8_t flags3, int32_t x, int32_t y, int32_t w, int32_t h,
                   uint32_t width, uint32_t rows, const Bytes& palette, const Bytes& bits) {
  Bytes r = Cat({{32, flags1, flags2, flags3}, U32(0), Rect4(x, y, x + w, y + h), U32(0), U32(0), U32(width),
                 U32(rows), U32(uint32_t(x)), U32(uint32_t(y)), U32(uint32_t(w)), U32(uint32_t(h)), palette,
                 bits});
  r.resize((r.size() + 3) / 4 * 4, 0);
  const Bytes length = U32(uint32_t(r.size()));
  std::copy(length.begin(), length.end(), r.begin() + 4);
  return r;
}

// 19 rectangle list of spans: the mark (2 first, 4 next, 10 only, 12 last;
// 0x10 for 32-bit entries), length 24 + entries, the bounds, then entries
// (y, left, right - 1) of 16 bits each.
inline Bytes Spans(uint8_t mark, int32_t l, int32_t t, int32_t r, int32_t b,
                   const std::vector<std::array<uint16_t, 3>>& entries) {
  Bytes data;
  for (const auto& e : entries) data = Cat({data, U16(e[0]), U16(e[1]), U16(e[2])});
  Bytes rec = Cat({{19, 0, mark, 0}, U32(uint32_t((24 + data.size() + 3) / 4 * 4)), Rect4(l, t, r, b), data});
  rec.resize((rec.size() + 3) / 4 * 4, 0);
  return rec;
}

}  // namespace expect
