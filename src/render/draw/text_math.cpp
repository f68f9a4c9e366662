// Text arithmetic: lengths with an integer square root, a sine table of whole
// degrees and an arctangent from a table of tangents in tenths of a degree.
#include "render/draw/text_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "win/kernel.h"

LONG MathScale(float f, LONG u) { return static_cast<LONG>(static_cast<double>(f) * u); }

LONG MathLength(LONG x, LONG y) {
  const uint64_t ax = static_cast<uint64_t>(std::llabs(static_cast<long long>(x)));
  const uint64_t ay = static_cast<uint64_t>(std::llabs(static_cast<long long>(y)));
  uint64_t m;
  if (ax == 0) {
    m = ay;
  } else if (ay == 0) {
    m = ax;
  } else {
    // The smallest m with m x m >= s; s < 2^63, so m < 2^32 and m x m fits.
    const uint64_t s = ax * ax + ay * ay;
    m = static_cast<uint64_t>(std::sqrt(static_cast<double>(s)));
    while (m * m < s) ++m;
    while (m > 0 && (m - 1) * (m - 1) >= s) --m;
  }
  return m > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(m);
}

namespace {

// sin(d) x 16384 for d = 0..90.
struct SineTable {
  LONG v[91];
  SineTable() {
    for (int d = 0; d <= 90; ++d) v[d] = static_cast<LONG>(std::lround(std::sin(d * M_PI / 180.0) * 16384.0));
  }
};
const SineTable& Sines() {
  static const SineTable t;
  return t;
}

// round(tan(i / 10 degrees) x 32767) for i = 0..449.
struct TangentTable {
  LONG v[450];
  TangentTable() {
    for (int i = 0; i < 450; ++i) v[i] = static_cast<LONG>(std::lround(std::tan(i * M_PI / 1800.0) * 32767.0));
  }
};
const TangentTable& Tangents() {
  static const TangentTable t;
  return t;
}

}  // namespace

LONG MathSin(LONG degrees) {
  LONG d = degrees % 360;
  if (d < 0) d += 360;
  const LONG* s = Sines().v;
  if (d <= 90) return s[d];
  if (d <= 180) return s[180 - d];
  if (d <= 270) return -s[d - 180];
  return -s[360 - d];
}

LONG MathCos(LONG degrees) { return MathSin(degrees + 90); }

LONG MathAtanDegrees(SHORT x, SHORT y) {
  if (y == 0) return x >= 0 ? 0 : 180;
  if (x == 0) return y >= 0 ? 90 : -90;
  LONG base, a, b;
  if (y > 0 && x > 0) {
    base = 0, a = x, b = y;
  } else if (y > 0) {
    base = 90, a = y, b = -x;
  } else if (x > 0) {
    base = -90, a = -y, b = x;
  } else {
    base = -180, a = -x, b = -y;
  }
  if (a == b) return base + 45;
  // Both scaled up as far as 15 bits allow (a component of -32768 folds
  // to 32768, which allows no scaling at all).
  LONG k = std::min(32767 / a, 32767 / b);
  if (k < 1) k = 1;
  a *= k;
  b *= k;
  const LONG r = a < b ? MulDiv(a, 32767, b) : MulDiv(b, 32767, a);
  LONG t = 0;
  const LONG* tan = Tangents().v;
  for (LONG i = 449; i >= 0; --i)
    if (tan[i] < r) {
      t = i;
      break;
    }
  if (a < b) t = 900 - t;
  return base + (t + 5) / 10;
}

WORD MathEscapement(float m11, float m12) {
  const auto x = static_cast<SHORT>(MathScale(m11, 5000));
  const auto y = static_cast<SHORT>(MathScale(m12, 5000));
  const LONG a = MathAtanDegrees(x, y);
  return static_cast<WORD>(a <= 0 ? -a : 360 - a);
}
