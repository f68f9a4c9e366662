// Control of the stand-in OS for a program that reads stored state as one
// whole: a load. Unlike the other plat/ headers, the deliverables call
// these (the storage layer, around a load of stored settings).
#pragma once

#include "win/types.h"

// Between PlatLoadBegin and PlatLoadEnd on one thread, the profile reads of
// that thread form one load: each INI file is read as it stood when the
// load first read it (found missing, it stays missing), so the load sees
// one version of every file and checks each file once. A change this
// process makes to a file (a profile write, a file written, copied, moved
// or deleted) is seen by the next read, on any thread; a change another
// process makes is seen by the next load. Loads nest: the outermost
// PlatLoadEnd ends the load. Reads outside a load check the file each time.
WINBASEAPI void PlatLoadBegin();
WINBASEAPI void PlatLoadEnd();

// One load for the life of the object: PlatLoadBegin when it is made,
// PlatLoadEnd when it goes.
class PlatLoadScope {
 public:
  PlatLoadScope() { PlatLoadBegin(); }
  ~PlatLoadScope() { PlatLoadEnd(); }
  PlatLoadScope(const PlatLoadScope&) = delete;
  PlatLoadScope& operator=(const PlatLoadScope&) = delete;
};

// A number that every change of stored state moves, made by any process
// of the machine (a file written, created, copied, moved or deleted, its
// times or attributes set, printer data or a registry value stored): the
// same number read again means nothing was changed in between. A caller
// reads it before reading the state it keeps, and keeps the number with
// its answer; later, an equal number lets it answer without asking the
// state again. 0 when the machine cannot tell: then check everything.
WINBASEAPI ULONGLONG PlatStoreGeneration();

// A number that moves whenever this process's own answers may change apart
// from stored state: its identity or configuration set, its code pages or
// clock fixed, its root changed, its library search path set or a module
// double registered. Kept beside the store generation, an equal
// pair means that what was read from the machine would be read the same
// again. 0 when the calling thread impersonates another user (its answers
// are its token's): then keep nothing.
WINBASEAPI ULONGLONG PlatStateStamp();

// A number for answers read from the registry alone: it moves when this
// process changes the registry (a key made or deleted, a value set or
// deleted) and when another process of the machine changes any stored
// state, but not when this process changes its files, profiles or printer
// data. A root set anew moves it too. Read before the registry, the same
// number later means that HKEY_LOCAL_MACHINE would answer the same again,
// on any thread: its keys read alike under every identity. An answer that
// depends on the thread's user (HKEY_CURRENT_USER) is kept beside
// PlatStateStamp as well. 0 when the machine cannot tell: then keep
// nothing.
WINBASEAPI ULONGLONG PlatRegistryGeneration();

// Inside a load, a block of bytes a library of this process has read and
// checked, kept for the other libraries of the same load: each library has
// its own copy of the code that reads and checks it, and the block is read
// and checked once. The stamp says which version of the block's source it
// is (a file's write time, say); a block is given back only under the same
// name, stamp and size. Kept blocks go when this process changes a file
// and when the load ends; outside a load nothing is kept.
WINBASEAPI void PlatLoadKeep(LPCWSTR name, ULONGLONG stamp, const void* bytes, DWORD size);
// TRUE inside a load of this thread, where PlatLoadKeep keeps what it is
// given; a caller asks before it prepares a block worth keeping.
WINBASEAPI BOOL PlatLoadIsOpen();
// Copies the block kept under name, stamp and size into out (size bytes);
// FALSE, out untouched, when there is none.
WINBASEAPI BOOL PlatLoadCopyKept(LPCWSTR name, ULONGLONG stamp, void* out, DWORD size);
// Compares bytes with the block kept under name, stamp and size, without
// copying it: 1 when they are the same bytes, 0 when no such block is kept
// (outside a load, say), -1 when one is kept and its bytes differ.
WINBASEAPI int PlatLoadMatchKept(LPCWSTR name, ULONGLONG stamp, const void* bytes, DWORD size);

// What an open printer handle stands for, for a caller that keeps answers
// it built through one handle and would give them to another: the printer
// it names, as a text that every handle of that printer shares (server and
// printer, with the name's case folded), at most kPlatPrinterIdentityChars
// units with its terminator; and in *may_write whether the handle may write
// that printer's data and settings (its rights, or the caller being an
// administrator). Two handles with the same text and right read and write
// the same stored state with the same outcome. FALSE, with
// ERROR_INVALID_HANDLE and nothing written, for a handle that is not an
// open printer; ERROR_INSUFFICIENT_BUFFER when the text does not fit.
inline constexpr DWORD kPlatPrinterIdentityChars = 288;
WINBASEAPI BOOL PlatPrinterIdentity(HANDLE printer, WCHAR* identity, DWORD chars, BOOL* may_write);

// Between PlatDataBatchBegin and PlatDataBatchEnd, the printer-data values
// this process sets are held and written when the batch ends, one rewrite
// of each key's stored values for the whole batch: a walk that stores a few
// hundred values of one key replaces its file once. Each key is updated
// then under its lock, as a single write is, so what another process wrote
// meanwhile is kept; every thread of this process reads a held value as
// set; a removal, a listing, or a write outside the batch to a key with
// values held writes them first. Batches nest: the outermost end writes.
// PlatDataBatchEnd is FALSE when a held value could not be written.
WINBASEAPI void PlatDataBatchBegin();
WINBASEAPI BOOL PlatDataBatchEnd();

// One batch for the life of the object.
class PlatDataBatchScope {
 public:
  PlatDataBatchScope() { PlatDataBatchBegin(); }
  ~PlatDataBatchScope() { PlatDataBatchEnd(); }
  PlatDataBatchScope(const PlatDataBatchScope&) = delete;
  PlatDataBatchScope& operator=(const PlatDataBatchScope&) = delete;
};

// Between PlatIniBatchBegin and PlatIniBatchEnd, the profile (INI) writes
// this process makes are held by file and written when the batch ends, one
// rewrite of each file for the whole batch: an install that sets some fifty
// keys of one file replaces it once. Each file is updated then under its
// lock, its writes applied in order to the file as it stands, as single
// writes are, so what another process wrote meanwhile is kept; every thread
// of this process reads the file with its held writes made. Deleting or
// renaming the file writes them first. Batches nest: the outermost end
// writes. PlatIniBatchEnd is FALSE when a held write could not be made.
WINBASEAPI void PlatIniBatchBegin();
WINBASEAPI BOOL PlatIniBatchEnd();

// One profile batch for the life of the object.
class PlatIniBatchScope {
 public:
  PlatIniBatchScope() { PlatIniBatchBegin(); }
  ~PlatIniBatchScope() { PlatIniBatchEnd(); }
  PlatIniBatchScope(const PlatIniBatchScope&) = delete;
  PlatIniBatchScope& operator=(const PlatIniBatchScope&) = delete;
};
