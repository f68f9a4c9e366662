// OutputStream: display-list chunks, the 245 flush, spool records and the
// writer with its failure latch. See output_stream.h for the interface.
#include "render/stream/output_stream.h"

#include <algorithm>
#include <cstring>

#include "render/stream/le_bytes.h"

namespace {

BYTE* ChunkData(StreamChunk* chunk) { return reinterpret_cast<BYTE*>(chunk + 1); }

// Puts an emptied further chunk on the spare list, or frees it when the
// spares would then hold more than kStreamSpareMax data bytes.
void ReleaseChunk(OutputStream* stream, StreamChunk* chunk) {
  if (chunk->capacity <= kStreamSpareMax - stream->spareBytes) {
    chunk->next = stream->spare;
    stream->spare = chunk;
    stream->spareBytes += chunk->capacity;
  } else {
    ArenaFree(stream->arena, chunk);
  }
}

// Gives back every chunk after the first (kept as spares or freed).
void ReleaseFurtherChunks(OutputStream* stream) {
  StreamChunk* chunk = stream->first.chunk.next;
  while (chunk) {
    StreamChunk* next = chunk->next;
    ReleaseChunk(stream, chunk);
    chunk = next;
  }
  stream->first.chunk.next = nullptr;
}

// A chunk with at least data bytes: a spare one when one is large enough
// (its bytes are not cleared: every reservation is filled by its caller),
// else a new one from the arena. Null when out of memory.
StreamChunk* TakeChunk(OutputStream* stream, size_t data) {
  for (StreamChunk** link = &stream->spare; *link; link = &(*link)->next) {
    StreamChunk* chunk = *link;
    if (chunk->capacity >= data) {
      *link = chunk->next;
      stream->spareBytes -= chunk->capacity;
      return chunk;
    }
  }
  auto* chunk = static_cast<StreamChunk*>(ArenaAlloc(stream->arena, sizeof(StreamChunk) + data));
  if (chunk) chunk->capacity = data;
  return chunk;
}

}  // namespace

BOOL StreamInit(OutputStream* stream, HANDLE printer) {
  memset(stream, 0, sizeof(*stream));
  stream->printer = printer;
  stream->arena = ArenaCreate();
  if (!stream->arena) return FALSE;
  StreamReset(stream);
  return TRUE;
}

void StreamFree(OutputStream* stream) {
  if (!stream->arena) return;
  // Every further chunk, spare or in use, is a block of the arena.
  ArenaFreeAll(stream->arena);
  stream->arena = nullptr;
  stream->first.chunk.next = nullptr;
  stream->head = stream->tail = nullptr;
  stream->spare = nullptr;
  stream->spareBytes = 0;
  stream->pending = 0;
}

void StreamReset(OutputStream* stream) {
  ReleaseFurtherChunks(stream);
  StreamChunk* first = &stream->first.chunk;
  first->next = nullptr;
  first->pos = stream->first.data;
  first->end = stream->first.data + kStreamChunkUnit;
  first->capacity = kStreamChunkUnit;
  first->lent = nullptr;
  first->lentBytes = 0;
  stream->head = stream->tail = first;
  stream->pending = 0;
  stream->unsent = nullptr;
  stream->staged = 0;
}

BYTE* StreamReserveSlow(OutputStream* stream, DWORD n) {
  if (!stream->tail) return nullptr;
  if (n > UINT32_MAX - stream->pending) return nullptr;
  StreamChunk* tail = stream->tail;
  // The last byte of a chunk is never used: a reservation needs pos + n < end.
  if (static_cast<size_t>(tail->end - tail->pos) <= n) {
    if (stream->pending > kStreamFlushThreshold && !StreamFlush(stream)) return nullptr;
    // Whole units, computed in 64 bits so a reservation near 4 GB cannot wrap.
    const uint64_t units = (uint64_t{n} - 1) / kStreamChunkUnit + 1;
    const size_t data = static_cast<size_t>(units * kStreamChunkUnit);
    StreamChunk* chunk = TakeChunk(stream, data);
    if (!chunk) return nullptr;
    chunk->next = nullptr;
    chunk->pos = ChunkData(chunk);
    chunk->end = ChunkData(chunk) + data;
    chunk->lent = nullptr;
    chunk->lentBytes = 0;
    // After a mid-page flush the tail is the emptied first chunk; the new
    // chunk still goes after it, so the next flush sends an empty 245 first.
    stream->tail->next = chunk;
    stream->tail = chunk;
    tail = chunk;
  }
  BYTE* p = tail->pos;
  tail->pos += n;
  stream->pending += n;
  return p;
}

void StreamLend(OutputStream* stream, BYTE* p, const BYTE* from, DWORD n) {
  StreamChunk* tail = stream->tail;
  // Only a reservation at the start of the last chunk's data, and only
  // once per chunk; anything else is copied in at once.
  if (!tail || tail->lent || p != ChunkData(tail) || static_cast<size_t>(tail->pos - p) < n) {
    memcpy(p, from, n);
    return;
  }
  tail->lent = from;
  tail->lentBytes = n;
}

void StreamSettle(OutputStream* stream) {
  for (StreamChunk* chunk = stream->head; chunk; chunk = chunk->next) {
    if (!chunk->lent) continue;
    memcpy(ChunkData(chunk), chunk->lent, chunk->lentBytes);
    chunk->lent = nullptr;
    chunk->lentBytes = 0;
  }
}

BOOL StreamWrite(OutputStream* stream, const void* bytes, DWORD n) {
  const auto* p = static_cast<const BYTE*>(bytes);
  while (n > 0) {
    const DWORD piece = std::min(n, kStreamWriteMax);
    if (stream->module && (stream->splWrite || stream->write)) {
      DWORD written = 0;
      const BOOL ok = stream->splWrite
                          ? stream->splWrite(stream->spool, const_cast<BYTE*>(p), piece, &written)
                          : stream->write(stream->spool, p, piece, &written);
      if (!ok || written != piece) {
        stream->flags |= kStreamOutputFailed;
        return FALSE;
      }
    }
    // Without a module or write function the piece is dropped and counted
    // as sent: an output library without a write export prints nothing.
    p += piece;
    n -= piece;
  }
  return TRUE;
}

namespace {

// The bytes of one flush as one run cut into pieces of kStreamWriteMax: a
// piece that spans the end of one record and the start of the next is
// gathered in the stream's stage, every other goes out from the chunk where
// it lies. The output library then sees full pieces up to the last one of
// the flush, rather than a short piece at the end of every chunk. The stage
// lives in the stream, so a flush begun by StreamSendLent goes on where it
// stopped, in the same pieces.
struct FlushPieces {
  OutputStream* stream;

  bool Put(const BYTE* p, size_t n) {
    BYTE* stage = stream->stage;
    DWORD& staged = stream->staged;
    if (staged) {
      const size_t take = std::min<size_t>(n, kStreamWriteMax - staged);
      memcpy(stage + staged, p, take);
      staged += static_cast<DWORD>(take);
      p += take;
      n -= take;
      if (staged < kStreamWriteMax) return true;
      staged = 0;
      if (!StreamWrite(stream, stage, kStreamWriteMax)) return false;
    }
    const size_t whole = n - n % kStreamWriteMax;
    if (whole) {
      // StreamWrite takes at most 4 GB at a time; its pieces are all full.
      for (size_t done = 0; done < whole;) {
        const size_t part = std::min<size_t>(whole - done, size_t{UINT32_MAX} - UINT32_MAX % kStreamWriteMax);
        if (!StreamWrite(stream, p + done, static_cast<DWORD>(part))) return false;
        done += part;
      }
    }
    memcpy(stage, p + whole, n - whole);
    staged = static_cast<DWORD>(n - whole);
    return true;
  }
  // Sends one chunk as its 245 record. The header sits in the slot right in
  // front of the data, so it goes out in the same pieces as the bytes it
  // announces. Lent bytes go out from where they lie, the rest of the chunk
  // after them; the pieces the output library sees are the same.
  bool PutChunk(StreamChunk* chunk) {
    const size_t used = static_cast<size_t>(chunk->pos - ChunkData(chunk));
    BYTE* header = chunk->record;
    header[0] = kSpoolDisplayList;
    header[1] = header[2] = header[3] = 0;
    LePut32(header + 4, static_cast<DWORD>(used));
    const size_t lent = chunk->lent ? std::min(chunk->lentBytes, used) : 0;
    const bool sent = lent ? Put(header, kSpoolRecordHeaderSize) && Put(chunk->lent, lent) &&
                                 Put(ChunkData(chunk) + lent, used - lent)
                           : Put(header, kSpoolRecordHeaderSize + used);
    chunk->lent = nullptr;
    chunk->lentBytes = 0;
    return sent;
  }
  bool Finish() {
    const DWORD n = stream->staged;
    stream->staged = 0;
    return n == 0 || StreamWrite(stream, stream->stage, n);
  }
};

}  // namespace

BOOL StreamFlush(OutputStream* stream) {
  if (stream->pending == 0) return TRUE;
  BOOL ok = TRUE;
  if (!(stream->flags & kStreamDiscardList)) {
    FlushPieces out{stream};
    for (StreamChunk* chunk = stream->unsent ? stream->unsent : stream->head; chunk; chunk = chunk->next) {
      if (!out.PutChunk(chunk)) {
        ok = FALSE;
        break;
      }
    }
    if (ok && !out.Finish()) ok = FALSE;
  }
  StreamReset(stream);
  return ok;
}

BOOL StreamSendLent(OutputStream* stream) {
  if ((stream->flags & kStreamPageOpen) && !(stream->flags & kStreamDiscardList)) {
    // Every chunk but the last is finished: reservations only go to the
    // last, so their records are final and the flush would send them as
    // they lie now. They go up to the last one holding lent bytes.
    StreamChunk* from = stream->unsent ? stream->unsent : stream->head;
    StreamChunk* last = nullptr;
    for (StreamChunk* chunk = from; chunk && chunk != stream->tail; chunk = chunk->next) {
      if (chunk->lent) last = chunk;
    }
    if (last) {
      FlushPieces out{stream};
      for (StreamChunk* chunk = from;; chunk = chunk->next) {
        if (!out.PutChunk(chunk)) {
          // As a failed flush: the list is gone, and with it every
          // reference to the caller's memory.
          StreamReset(stream);
          return FALSE;
        }
        if (chunk == last) break;
      }
      stream->unsent = last->next;
    }
  }
  StreamSettle(stream);
  return TRUE;
}

void SpoolPutHeader(BYTE* at, BYTE tag, DWORD length) {
  at[0] = tag;
  at[1] = at[2] = at[3] = 0;
  LePut32(at + 4, length);
}

BOOL SpoolWriteHeader(OutputStream* stream, BYTE tag, DWORD length) {
  BYTE header[kSpoolRecordHeaderSize];
  SpoolPutHeader(header, tag, length);
  return StreamWrite(stream, header, sizeof(header));
}

BOOL SpoolWriteRecord(OutputStream* stream, BYTE tag, const void* payload, DWORD length) {
  if (length > 0 && !payload) return FALSE;
  return SpoolWriteHeader(stream, tag, length) && StreamWrite(stream, payload, length);
}

BOOL SpoolWriteTemplate(OutputStream* stream, DriverContext* context, BYTE tag,
                        PjlGenerator generator) {
  if (!generator) return FALSE;
  DWORD measured = 0;
  if (generator(context, 0, nullptr, &measured) < 0) return FALSE;
  if (measured > UINT32_MAX - kSpoolRecordHeaderSize) return FALSE;
  // The block holds the header and exactly the measured payload. The
  // generator is told that size and must stay inside it; a second pass that
  // produces another length means the settings changed between the passes,
  // and the record is refused rather than sent with a wrong length.
  auto* block = static_cast<BYTE*>(ArenaAlloc(stream->arena, kSpoolRecordHeaderSize + measured));
  if (!block) return FALSE;
  SpoolPutHeader(block, tag, measured);
  DWORD written = 0;
  BOOL ok = FALSE;
  if (generator(context, measured, measured ? block + kSpoolRecordHeaderSize : nullptr,
                &written) >= 0 &&
      written == measured) {
    ok = StreamWrite(stream, block, kSpoolRecordHeaderSize + measured);
  }
  ArenaFree(stream->arena, block);
  return ok;
}
