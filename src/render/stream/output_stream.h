// OutputStream: the one way out for everything the graphics library sends to
// the printer. It buffers a page's display list in chunks (the first inside
// the stream, more from the stream's arena), sends it as 245 records, writes
// top-level spool records and hands every byte to the bound write function
// in pieces of at most 4,096 bytes, latching the first failure. The device
// record embeds one stream and binds it at the start of a document.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/stream/arena.h"
#include "render/stream/spool_format.h"
#include "win/types.h"

struct Pdev;
struct DriverContext;

// Chunks grow in whole units of this many data bytes; the first chunk has one.
constexpr uint32_t kStreamChunkUnit = 10240;
// Further chunks emptied by a flush are kept for the next reservations (no
// allocation, no zeroing) up to this many data bytes in all; a chunk larger
// than this is freed at the flush.
constexpr size_t kStreamSpareMax = 0x300000;
// More than this many pending bytes flush the display list in mid-page when a
// reservation needs a new chunk, which bounds a page's buffer near 1 MB.
constexpr uint32_t kStreamFlushThreshold = 0x100000;
// No single call of the write function carries more than this.
constexpr uint32_t kStreamWriteMax = 4096;

// Stream flags. The output-failed bit is the device's own output-failed bit
// (0x8), so the device can take the latch over with one OR.
constexpr DWORD kStreamOutputFailed = 0x8;  // a write failed; stays set
constexpr DWORD kStreamDiscardList = 0x1;   // flushes send nothing (pass-through on page 1)
constexpr DWORD kStreamGreyImages = 0x2;    // 24-bit images become 8-bit grey (no colour output)
constexpr DWORD kStreamWholeImages = 0x4;   // images in one reservation, never grey
                                            // (print method 5 or 7, API use, preview ready)
constexpr DWORD kStreamPageOpen = 0x10;     // a page is open: its display list will be
                                            // flushed, never thrown away (see StreamSendLent)

// The output library's DrvSplWritePrinter or a filter's FilterWrite: success
// means *written == count.
typedef BOOL (*StreamWriteFn)(HANDLE spool, const void* bytes, DWORD count, DWORD* written);
// The output library's export as it is defined: its buffer is LPVOID. It is
// called through this type, as calling a function through another function
// type is undefined.
typedef BOOL (*StreamSplWriteFn)(HANDLE spool, LPVOID bytes, DWORD count, DWORD* written);

// A PJL generator: with no buffer (or size 0) it measures into *length; with
// a buffer of size bytes it writes at most size bytes and reports how many.
// A negative result fails the record.
typedef INT (*PjlGenerator)(DriverContext* context, DWORD size, BYTE* buffer, DWORD* length);

// Header of one display-list chunk; the data area follows it directly.
struct StreamChunk {
  StreamChunk* next;  // the chunk after this one, or null
  BYTE* pos;          // write position
  BYTE* end;          // one past the last usable byte
  size_t capacity;    // data bytes allocated (a kept chunk may have more than end allows)
  // The chunk's first lentBytes data bytes still lie in the caller's memory
  // at lent (StreamLend), or lent is null. Only inside the call that lent
  // them: StreamSettle copies them in before that call returns.
  const BYTE* lent;
  size_t lentBytes;
  // Room for the 245 record header right in front of the data, so a flush
  // hands the header and the chunk's first bytes over in one write.
  BYTE record[kSpoolRecordHeaderSize];
};
static_assert(sizeof(StreamChunk) % alignof(StreamChunk) == 0 &&
                  offsetof(StreamChunk, record) + kSpoolRecordHeaderSize == sizeof(StreamChunk),
              "the record header slot must end where the chunk data starts");

// The first chunk lives inside the stream, so a small page needs no heap.
struct StreamFirstChunk {
  StreamChunk chunk;
  BYTE data[kStreamChunkUnit];
};
static_assert(offsetof(StreamFirstChunk, data) == sizeof(StreamChunk),
              "chunk data must follow the chunk header directly");

struct OutputStream {
  HANDLE printer;          // the device's printer handle
  Pdev* owner;             // the device, once it embeds the stream; never read here
  Arena* arena;            // the stream's own arena: further chunks, template blocks
  DWORD flags;             // kStream* bits
  StreamFirstChunk first;  // always the head of the chunk list after a reset
  StreamChunk* head;       // first chunk
  StreamChunk* tail;       // current chunk
  StreamChunk* spare;      // emptied further chunks kept for reuse, or null
  size_t spareBytes;       // data bytes held by the spare chunks
  DWORD pending;           // bytes reserved since the last flush
  HMODULE module;          // output library or filter plug-in; null when none
  HANDLE spool;            // handle returned at the start of the document
  StreamWriteFn write;     // null (and splWrite null): bytes are dropped and counted as sent
  StreamSplWriteFn splWrite;  // the output library's DrvSplWritePrinter; used before write
  // A flush begun before its time by StreamSendLent: the first chunk of the
  // display list not sent yet (null: none was sent), and the last bytes
  // sent that did not fill a piece, which go out with the next ones.
  StreamChunk* unsent;
  DWORD staged;
  BYTE stage[kStreamWriteMax];
};

// Prepares an unused stream record: zero binding, own arena, empty list.
// FALSE when the arena cannot be allocated.
BOOL StreamInit(OutputStream* stream, HANDLE printer);

// Frees the further chunks and the stream's arena; the record can then be
// thrown away or initialised again.
void StreamFree(OutputStream* stream);

// Empties the stream: the first chunk is the only one, its write position at
// its start, nothing pending. Further chunks are kept as spares for the next
// reservations (within kStreamSpareMax), the rest freed.
void StreamReset(OutputStream* stream);

// The reservation that needs a new chunk (and maybe a mid-page flush); see
// StreamReserve.
BYTE* StreamReserveSlow(OutputStream* stream, DWORD n);

// n writable bytes at the end of the display list, or null when no chunk can
// be had, the mid-page flush failed, or n would overflow the pending count.
// The caller fills every byte at once. A reservation that fits the current
// chunk is a few instructions, inline; the rest is StreamReserveSlow.
inline BYTE* StreamReserve(OutputStream* stream, DWORD n) {
  StreamChunk* tail = stream->tail;
  // The last byte of a chunk is never used: a reservation needs pos + n < end.
  if (tail && n <= UINT32_MAX - stream->pending && static_cast<size_t>(tail->end - tail->pos) > n) {
    BYTE* p = tail->pos;
    tail->pos += n;
    stream->pending += n;
    return p;
  }
  return StreamReserveSlow(stream, n);
}

// Gives back the spare end of the last reservation: the write position moves
// back to p, rounded so that the bytes given back are a multiple of 4 (the
// stream stays 4-aligned). A p outside the last chunk's used bytes is ignored.
// Inline: every path record is trimmed to its length.
inline void StreamTrim(OutputStream* stream, BYTE* p) {
  StreamChunk* tail = stream->tail;
  // The chunk's data follows its header directly.
  if (!tail || p < reinterpret_cast<BYTE*>(tail + 1) || p > tail->pos) return;
  // Give back a multiple of 4: the reservation ended on a record boundary,
  // so the new end does too, wherever the chunk itself started.
  const size_t back = static_cast<size_t>(tail->pos - p) & ~size_t{3};
  tail->pos -= back;
  stream->pending -= static_cast<DWORD>(back < stream->pending ? back : stream->pending);
}

// Gives back the last n bytes of the reservation just made (nothing reserved
// since): what StreamTrim does for an end inside it, when n is a multiple of
// 4 and at most the reservation's size.
inline void StreamGiveBack(OutputStream* stream, DWORD n) {
  stream->tail->pos -= n;
  stream->pending -= n;
}

// Marks the n bytes at p, a reservation that starts its chunk's data and is
// not filled, as lying at from: a flush sends them from there, so large
// image rows reach the output library without a copy into the chunk. The
// caller keeps from readable and unchanged until StreamSettle, which it
// calls before it returns whatever happens.
void StreamLend(OutputStream* stream, BYTE* p, const BYTE* from, DWORD n);

// Copies lent bytes still pending into their chunks: the display list then
// holds every byte itself again.
void StreamSettle(OutputStream* stream);

// Ends a drawing call that lent bytes to the stream. While a page is open
// (kStreamPageOpen, and the list is not discarded), the finished chunks in
// front of the last one that holds lent bytes go to the output library now,
// from where they lie: the flush would send them as they are, in the same
// pieces, so this saves copying them in. What stays pending is then settled.
// FALSE when a write failed; the display list is then emptied, as by a
// failed flush.
BOOL StreamSendLent(OutputStream* stream);

// Sends bytes now, bypassing the display list, in pieces of at most 4,096
// bytes. A failed or short piece sets kStreamOutputFailed and ends the write.
BOOL StreamWrite(OutputStream* stream, const void* bytes, DWORD n);

// Sends the buffered display list as 245 records (one per chunk, an empty one
// for an empty chunk; those StreamSendLent sent already are not sent again)
// and empties the stream. Nothing pending: TRUE at once.
// Each record's header goes out with the chunk's bytes in the same pieces,
// and the records of one flush as one run: every piece holds 4,096 bytes but
// the last, so the output library is not handed a short piece per chunk.
BOOL StreamFlush(OutputStream* stream);

// True once a write has failed.
inline bool StreamFailed(const OutputStream* stream) {
  return (stream->flags & kStreamOutputFailed) != 0;
}

// Lays one 8-byte spool record header (tag, three zero bytes, length) at
// `at`, in front of a payload that follows it in the same block.
void SpoolPutHeader(BYTE* at, BYTE tag, DWORD length);

// Writes one 8-byte spool record header (tag, three zero bytes, length).
BOOL SpoolWriteHeader(OutputStream* stream, BYTE tag, DWORD length);

// Writes one whole spool record: its header, then the payload.
BOOL SpoolWriteRecord(OutputStream* stream, BYTE tag, const void* payload, DWORD length);

// Writes one record whose payload a PJL generator produces. The generator
// measures first, then writes into a block of exactly the measured size; a
// second pass that reports another length (the settings changed in between)
// fails the record and nothing is sent.
BOOL SpoolWriteTemplate(OutputStream* stream, DriverContext* context, BYTE tag,
                        PjlGenerator generator);
