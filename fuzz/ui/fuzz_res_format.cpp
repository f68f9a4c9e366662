// Fuzz target: the bounded formatter of formats that come from a language
// library. Input: one byte of buffer size, one byte of argument count (0-8) and
// kinds, eight 32-bit numbers, then UTF-16 text: the format, a NUL, and the
// text argument. The result must stay inside its buffer, be terminated,
// and never be longer than the buffer allows; the same input gives the
// same text whatever room follows the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/res_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 + 32) return 0;
  const int capacity = data[0];
  const int count = (data[1] & 0x0F) % 9;  // 0-8 arguments, all in args
  const unsigned textMask = data[1] >> 4;  // arguments 0-3 that are texts
  LONG numbers[8];
  std::memcpy(numbers, data + 2, sizeof numbers);
  std::u16string rest((size - 34) / 2, u'\0');
  std::memcpy(rest.data(), data + 34, rest.size() * 2);
  const size_t nul = rest.find(u'\0');
  const std::u16string format = rest.substr(0, nul);
  const std::u16string text = nul == std::u16string::npos ? u"" : rest.substr(nul + 1);

  ResFormatArg args[8];
  for (int i = 0; i < 8; ++i) args[i] = {(i < 4 && (textMask >> i) & 1) ? text.c_str() : nullptr, numbers[i]};

  // The buffer sits between guards that must stay untouched.
  constexpr int kGuard = 16;
  std::vector<WCHAR> buf(static_cast<size_t>(capacity) + 2 * kGuard, u'\xA5A5');
  int n = ResFormatBounded(buf.data() + kGuard, capacity, format.c_str(), args, count);
  for (int i = 0; i < kGuard; ++i) {
    if (buf[static_cast<size_t>(i)] != u'\xA5A5' || buf[static_cast<size_t>(kGuard + capacity + i)] != u'\xA5A5') abort();
  }
  if (capacity == 0) {
    if (n != 0) abort();
    return 0;
  }
  if (n < 0 || n > capacity - 1 || buf[static_cast<size_t>(kGuard + n)] != 0) abort();
  // A larger buffer gives a text that starts with the smaller one's.
  std::vector<WCHAR> big(static_cast<size_t>(capacity) + 4096);
  int m = ResFormatBounded(big.data(), static_cast<int>(big.size()), format.c_str(), args, count);
  if (m < n || std::memcmp(big.data(), buf.data() + kGuard, static_cast<size_t>(n) * sizeof(WCHAR)) != 0) abort();
  return 0;
}
