// Document and printer events: what GDI tells zemaui at each step of a print
// job on a printer device context (DrvDocumentEvent), and what the spooler
// tells it when a printer or a connection to it is added, initialised,
// deleted or refreshed (DrvPrinterEvent). At the start of every document the
// texts of the help-text library go to the graphics library through private
// escape 122 on the same device context.
#pragma once

#include "devmode/doc_strings.h"
#include "settings/context.h"
#include "win/types.h"

// DrvDocumentEvent codes (low 16 bits of iEsc) and answers.
constexpr INT kDocEventCreateDcPre = 1;
constexpr INT kDocEventCreateDcPost = 2;
constexpr INT kDocEventResetDcPre = 3;
constexpr INT kDocEventResetDcPost = 4;
constexpr INT kDocEventStartDoc = 5;
constexpr INT kDocEventStartPage = 6;
constexpr INT kDocEventEndPage = 7;
constexpr INT kDocEventEndDoc = 8;
constexpr INT kDocEventAbortDoc = 9;
constexpr INT kDocEventDeleteDc = 10;
constexpr INT kDocEventEscape = 11;
constexpr INT kDocEventEndDocPost = 12;
constexpr INT kDocEventStartDocPost = 13;
constexpr INT kDocEventQueryFilter = 14;
constexpr INT kDocEventSuccess = 1;
constexpr INT kDocEventUnsupported = 0;

// DrvPrinterEvent codes.
constexpr INT kPrinterEventConfigurationChange = 0;
constexpr INT kPrinterEventAddConnection = 1;
constexpr INT kPrinterEventDeleteConnection = 2;
constexpr INT kPrinterEventInitialize = 3;
constexpr INT kPrinterEventDelete = 4;
constexpr INT kPrinterEventCacheRefresh = 5;

// The private escape that carries the document strings, and its input: the
// three records of keys 731, 733 and 735 and an all-zero end record.
constexpr INT kDocStringsEscape = 122;
constexpr size_t kDocStringsEscapeBytes = (kDocStringCount + 1) * kDocStringRecordSize;
static_assert(kDocStringsEscapeBytes == 2104);

// The GDI call that hands an escape to the graphics library of a device
// context. zemaui takes it from "gdi32.dll" when it sends the escape.
typedef int (*PFN_ExtEscape)(HDC hdc, int escape, int cbInput, LPCSTR input, int cbOutput, LPSTR output);

// The exported entries (declared here for the tests and the print system's
// players that link zemaui's code).
extern "C" INT DrvDocumentEvent(HANDLE printer, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                PVOID pvOut);
extern "C" BOOL DrvPrinterEvent(LPWSTR printerName, int driverEvent, DWORD flags, LPARAM lParam);

// Fills the document-string records (texts of string ids 15000-15002 of the
// printer's help-text library, empty when it or a string is missing) into
// records, which holds kDocStringCount + 1 entries.
void UiFillDocStrings(HANDLE printer, DocStringEntry* records);
// Fills the records and sends them with escape 122 on hdc; the escape's
// answer is not looked at.
void UiSendDocStrings(HANDLE printer, HDC hdc);

// 1 when STARTDOC runs the job-control authentication: job control built
// and on, the stored print method (in the printer's machine INI) not job
// merge (5) or overlay (7), its "APIUseFlag" 0 (or unreadable) and a
// non-zero "AuthenticationMode".
int UiWantsAuthAtStartDoc(HANDLE printer);

// The spooler's identity switch; a null token does nothing.
HANDLE UiRevertToPrinterSelf();
void UiImpersonatePrinterClient(HANDLE token);

// The work of the printer events, on the printer named.
BOOL UiOnAddConnection(const WCHAR* name);
BOOL UiOnDeleteConnection(const WCHAR* name);
BOOL UiOnInitialize(const WCHAR* name);
BOOL UiOnDelete(const WCHAR* name);
BOOL UiOnCacheRefresh(const WCHAR* name);
