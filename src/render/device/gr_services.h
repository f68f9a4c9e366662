// The graphics library's road into the settings engine and its neighbours:
// the device's DriverContext, item reads and writes by id, the context's
// per-printer INI path, the output library name, the devmode merge, the
// filter-plug-in catalogue and the engine's process start and end. The
// device code calls only these, so it never depends on how the engine lays
// out a context. gr_services.cpp binds them to the engine.
#pragma once

#include "win/types.h"

struct DriverContext;
struct DEVMODEW;

// ContextKind the graphics library passes when it builds a context.
constexpr DWORD kGrContextKind = 0x10000;
// MergeFlags of the merge at DrvEnablePDEV.
constexpr DWORD kGrMergeEnable = 0x10008;

// The device's context for a printer, built from (printer, printer, 0) with
// the graphics library's kind; null when it cannot be built.
DriverContext* GrContextCreate(HANDLE printer);
// Releases a device's context into the engine's cache; null does nothing.
void GrContextRelease(DriverContext* ctx);

// Merges a caller's devmode into the context (the devmode merge, in the
// graphics library's variant) with the given MergeFlags. A null devmode
// revalidates the context's own settings. A devmode whose dmSize +
// dmDriverExtra exceeds maxBytes (the bytes the caller can read) is refused
// (FALSE); so is a merge that runs out of memory.
BOOL GrMergeDevmode(DriverContext* ctx, const DEVMODEW* dm, DWORD maxBytes, DWORD flags);

// An item's value by id (numbers sign- or zero-extended by type; 0 for an
// unknown id or an item without a value).
LONG GrItemGet(DriverContext* ctx, WORD id);
// Stores a number by id with the item store's side effects; FALSE for an
// unknown id or an item without a value.
BOOL GrItemSet(DriverContext* ctx, WORD id, LONG value);
// Stores a text item from bytes bytes of text (ANSI for ANSI items, UTF-16
// for wide items): copied up to its first terminator and never past bytes,
// cut to the field with a terminator, the rest of the field zero. FALSE for
// an unknown id or a non-text item.
BOOL GrItemSetText(DriverContext* ctx, WORD id, const void* text, DWORD bytes);
// True when the item holds UTF-16 text.
bool GrItemIsWideText(DriverContext* ctx, WORD id);
// Copies an item's value (any type) from one context to another.
BOOL GrItemCopy(DriverContext* from, DriverContext* to, WORD id);

// The context's per-printer INI path (the first string of its work area)
// and its capacity in characters, terminator included.
WCHAR* GrContextIniPath(DriverContext* ctx, DWORD* capacityChars);
// The build's output library file name, or null.
const WCHAR* GrOutputLibraryName(DriverContext* ctx);
// Size of the current paper in 0.1 mm, as the data image's paper query
// gives it; both 0 when unknown.
void GrPaperSize(DriverContext* ctx, LONG* width, LONG* length);
// The running program's full path (the module path of the executable) into
// buffer of chars characters; FALSE when it cannot be had.
BOOL GrGetExecutablePath(WCHAR* buffer, DWORD chars);

// The printer's driver path (DRIVER_INFO_2's pDriverPath) into buffer of
// chars characters; FALSE when it cannot be had or does not fit.
BOOL GrGetDriverPath(HANDLE printer, WCHAR* buffer, DWORD chars);

// True when the job-control feature switch is on (the authentication
// strings wdmAuthenticationUserName, -Password and -NetworkKey).
bool GrJobControlEnabled(DriverContext* ctx);

// The plug-in catalogue of the filter category for a driver directory
// (multibyte text): null when none is configured; *forceRaw is 1 when a
// catalogued filter asks for RAW output. Freed with GrFilterCatalogueFree.
void* GrFilterCatalogueLoad(const char* driverDir, DWORD* forceRaw);
void GrFilterCatalogueFree(void* catalogue);

// The engine's process state: empty context cache and its locks (attach and
// DrvEnableDriver; safe to run again), and its teardown at detach (parked
// contexts, images, the context template, the handle table, locks, mutex
// handle).
void GrProcessStart();
void GrProcessEnd();
// True once the process has begun to end (its static objects are being
// destroyed): an unload then leaves the state, as at the end of a process
// that never called DllMain's detach.
bool GrProcessEnding();
