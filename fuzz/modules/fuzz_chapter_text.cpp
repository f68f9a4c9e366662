// Fuzz target: the chapter page parser and merge. The first six bytes are
// the values given to new chapters (kind, tray, print, capacity, tray
// maximum, printed cover); the rest is two page texts split at the first
// NUL, the second merged into the list the first made. A refused merge must
// leave the list byte for byte, and a list must stay sorted and inside its
// capacity.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "modules/chapter_module.h"

namespace {

LONG Add(const std::vector<WCHAR>& text, const ChapterAddParams& p, ChapterEntry* list, int allocated, int* count) {
  static ChapterPageValues values;
  LONG error = ChapterPageParse(text.data(), p, &values);
  if (error != 0) return error;
  for (int i = 1; i < values.count; ++i)
    if (values.page[i - 1] > values.page[i]) abort();
  std::vector<ChapterEntry> before(list, list + allocated);
  const int countBefore = *count;
  ChapterTrayUse use{};
  error = ChapterPageMergeList(list, allocated, count, values, p, &use);
  if (error != 0 && (memcmp(before.data(), list, before.size() * sizeof(ChapterEntry)) != 0 || *count != countBefore))
    abort();
  if (error == 0) {
    if (*count > p.capacity || *count >= allocated) abort();
    for (int i = 1; i < *count; ++i)
      if (list[i - 1].page >= list[i].page) abort();
    if (use.count > p.trayMax) abort();
  }
  return error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  ChapterAddParams p{};
  p.kind = data[0] % 5;
  p.tray = data[1] % 8;
  p.print = data[2] % 3;
  p.capacity = (data[3] * 2) % 520;  // also above the limit: the parser keeps its own
  p.trayMax = data[4] % 10;
  p.printedCover = data[5] & 1;
  if (p.capacity > kChapterMaxLimit) p.capacity = kChapterMaxLimit;
  if (p.trayMax > kChapterTrayLimit) p.trayMax = kChapterTrayLimit;
  std::vector<WCHAR> first, second;
  size_t i = 6;
  for (; i < size && data[i] != 0; ++i) first.push_back(static_cast<WCHAR>(data[i]));
  for (++i; i < size; ++i) second.push_back(static_cast<WCHAR>(data[i]));
  first.push_back(0);
  second.push_back(0);
  const int allocated = p.capacity + 1;
  std::vector<ChapterEntry> list(static_cast<size_t>(allocated));
  int count = 0;
  Add(first, p, list.data(), allocated, &count);
  p.kind = (p.kind + 3) % 4;
  Add(second, p, list.data(), allocated, &count);
  return 0;
}
