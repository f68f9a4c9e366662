// The exchange formats of the job-control library ("norvajc.dll"): its two
// exports, the main function table it hands out for an interface version
// (0x101-0x105) and the password-transform table it hands out for the
// interface id 0x181. No slot takes a table as an argument; status 0 is
// success everywhere.
#pragma once

#include "win/types.h"

inline constexpr WCHAR kJcDllName[] = u"norvajc.dll";
inline constexpr char kJcGetInterfaceName[] = "JCGetInterface";
inline constexpr char kJcDisposeInterfaceName[] = "JCDisposeInterface";

// Interface versions, newest first, and the transform table's id.
inline constexpr WORD kJcVersions[] = {0x105, 0x104, 0x103, 0x102, 0x101};
inline constexpr WORD kJcTransformInterfaceId = 0x181;

// Status values the client gives a meaning to.
inline constexpr DWORD kJcNoValue = 13;             // a kind without a value
inline constexpr DWORD kJcSizeAnswer = 0x20000001;  // a size query's answer; a kind outside the table

// Value formats.
inline constexpr DWORD kJcFormatText = 1;   // zero-terminated wide text, full buffer size passed
inline constexpr DWORD kJcFormatDword = 4;  // one DWORD, size 4

// The language record of slot 8 (code 1).
struct JcLanguageRecord {
  DWORD size;  // 8
  WORD primary;
  WORD sub;
};
static_assert(sizeof(JcLanguageRecord) == 8, "JcLanguageRecord layout");

typedef DWORD (*JcOpNotifyPrinterFn)(const WCHAR* printer);
typedef DWORD (*JcOpOpenSessionFn)(const WCHAR* serverSideName, HANDLE* session);
typedef DWORD (*JcOpCloseSessionFn)(HANDLE session);
// flags bit 0: the library holds a value of the kind.
typedef DWORD (*JcOpQueryKindFn)(HANDLE session, DWORD kind, DWORD* flags);
// A null buffer and size 0 ask for the size in *needed (bytes).
typedef DWORD (*JcOpGetValueFn)(HANDLE session, DWORD kind, DWORD format, void* buffer, DWORD size, DWORD* needed);
typedef DWORD (*JcOpSetValueFn)(HANDLE session, DWORD kind, DWORD format, const void* data, DWORD size);
typedef DWORD (*JcOpClearValueFn)(HANDLE session, DWORD kind);
typedef DWORD (*JcOpSetLanguageFn)(HANDLE session, DWORD code, const JcLanguageRecord* record);
typedef void (*JcOpUnusedFn)();
// The value of a kind for a named user (versions 0x103 and later).
typedef DWORD (*JcOpGetUserValueFn)(HANDLE session, DWORD kind, DWORD format, const WCHAR* user, void* buffer,
                                    DWORD size, DWORD* needed);
typedef DWORD (*JcOpSwitchModeFn)(HANDLE session, DWORD newMode, DWORD previousMode);
// One DWORD of a kind: (session, kind, 1, 4, value, 4, needed).
typedef DWORD (*JcOpQueryDwordFn)(HANDLE session, DWORD kind, DWORD format, DWORD size, DWORD* value,
                                  DWORD valueSize, DWORD* needed);

struct JcInterface {
  JcOpNotifyPrinterFn notifyPrinter;    // 0
  JcOpNotifyPrinterFn notifyPrinter2;   // 1, not called
  JcOpOpenSessionFn openSession;        // 2
  JcOpCloseSessionFn closeSession;      // 3
  JcOpQueryKindFn queryKind;            // 4
  JcOpGetValueFn getValue;              // 5
  JcOpSetValueFn setValue;              // 6
  JcOpClearValueFn clearValue;          // 7
  JcOpSetLanguageFn setLanguage;        // 8
  JcOpUnusedFn slot9;                   // 9, not called
  JcOpGetUserValueFn getUserValue;      // 10
  JcOpSwitchModeFn switchMode;          // 11
  JcOpQueryDwordFn queryDword;          // 12
};
static_assert(sizeof(JcInterface) == 13 * sizeof(void*), "JcInterface layout");

typedef DWORD (*JcTxOpenFn)(DWORD mode, HANDLE* handle);
typedef DWORD (*JcTxCloseFn)(HANDLE handle);
typedef DWORD (*JcTxSetKeyFn)(HANDLE handle, DWORD keyId, const void* key, DWORD size);
// A null out and size 0 ask for the output length.
typedef DWORD (*JcTxTransformFn)(HANDLE handle, const void* in, DWORD inLength, void* out, DWORD outSize,
                                 DWORD* outLength);

struct JcTransformInterface {
  JcTxOpenFn open;            // 0
  JcTxCloseFn close;          // 1
  JcTxSetKeyFn setKey;        // 2
  JcTxTransformFn transform;  // 3
};
static_assert(sizeof(JcTransformInterface) == 4 * sizeof(void*), "JcTransformInterface layout");

// The exports: a table for a version (or the transform id) into *table,
// 0 on success; and its return.
typedef DWORD (*JcGetInterfaceFn)(WORD version, void** table);
typedef DWORD (*JcDisposeInterfaceFn)(void* table);
