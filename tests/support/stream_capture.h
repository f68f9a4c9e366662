// Test helpers for the output stream: a write function that keeps every
// piece it is given (and can fail on demand), and little-endian byte builders
// for expected records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "render/stream/output_stream.h"

// Plays the output library's write call. The stream's spool handle points at
// the capture, so the plain function can find it.
struct StreamCapture {
  std::vector<uint8_t> bytes;         // everything taken, in order
  std::vector<DWORD> calls;           // size of each call
  int failAtCall = -1;                // this call returns FALSE
  int shortAtCall = -1;               // this call reports one byte fewer
};

inline BOOL CaptureWrite(HANDLE spool, const void* bytes, DWORD count, DWORD* written) {
  auto* cap = static_cast<StreamCapture*>(spool);
  const int call = static_cast<int>(cap->calls.size());
  cap->calls.push_back(count);
  if (call == cap->failAtCall) {
    *written = 0;
    return FALSE;
  }
  DWORD taken = call == cap->shortAtCall ? count - 1 : count;
  const auto* p = static_cast<const uint8_t*>(bytes);
  cap->bytes.insert(cap->bytes.end(), p, p + taken);
  *written = taken;
  return TRUE;
}

// Binds a stream to a capture as the start of a document would.
inline void BindCapture(OutputStream* s, StreamCapture* cap) {
  s->module = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(1));
  s->spool = cap;
  s->write = CaptureWrite;
}

// Expected bytes, built from pieces.
using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline Bytes U16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
inline Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
inline Bytes Zeros(size_t n) { return Bytes(n, 0); }
inline Bytes Rect4(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Cat({U32(uint32_t(l)), U32(uint32_t(t)), U32(uint32_t(r)), U32(uint32_t(b))});
}
inline Bytes Text(const char* s) { return Bytes(s, s + __builtin_strlen(s)); }
