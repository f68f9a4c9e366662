// A status or capability record of zemaexc as a caller builds it: the
// largest record of any id, its version in the first four bytes and
// 32-bit fields at their offsets.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "win/types.h"

namespace zematest {

constexpr size_t kStatusRecordBytes = 824;  // the largest record of any id

using StatusRecord = std::array<BYTE, kStatusRecordBytes>;

struct StatusField {
  size_t offset;
  int32_t value;
};

inline StatusRecord StatusRec(uint32_t version, std::initializer_list<StatusField> fields) {
  StatusRecord r{};
  memcpy(r.data(), &version, 4);
  for (const StatusField& f : fields) memcpy(r.data() + f.offset, &f.value, 4);
  return r;
}

inline int32_t StatusAt(const StatusRecord& r, size_t offset) {
  int32_t v = 0;
  memcpy(&v, r.data() + offset, 4);
  return v;
}

}  // namespace zematest
