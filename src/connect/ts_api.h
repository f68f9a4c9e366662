// The terminal-server connection library ("norvatsbidi.dll" in the system
// directory): fifteen exports bound by name, all of which must resolve.
// Every function returns 0 on success unless noted. Texts marked ANSI are
// 260-byte ANSI strings; "type" is the 8-bit server type widened to a DWORD.
// Nothing the library hands back is trusted: sizes and texts are checked by
// the import before use.
#pragma once

#include "win/sysinfo.h"
#include "win/types.h"

// 1: the size of a file of the client (remote path as the client expands
// it); serverPrinter only for paths beginning with "%Driver%".
typedef DWORD (*NMRegFileGetSizeFn)(HANDLE conn, DWORD type, const char* remote, DWORD one,
                                    const char* serverPrinter, DWORD* size);
// 2 and 8 and 11: bound but never called.
typedef DWORD (*NMUncalledFn)();
// 3: one printer-data value of the client's printer into buffer (size bytes).
typedef DWORD (*NMGetPrinterDataFn)(HANDLE conn, DWORD type, const char* serverPrinter, const char* key,
                                    const char* value, DWORD size, BYTE* buffer);
// 4: the size of that value.
typedef DWORD (*NMGetPrinterDataSizeFn)(HANDLE conn, DWORD type, const char* serverPrinter, const char* key,
                                        const char* value, DWORD* size);
// 5: the client's default devmode into devmode (size bytes).
typedef DWORD (*NMDevmodeFn)(HANDLE conn, DWORD type, const char* serverPrinter, DWORD size, BYTE* devmode);
// 6: its size.
typedef DWORD (*NMDevmodeSizeFn)(HANDLE conn, DWORD type, const char* serverPrinter, DWORD* size);
// 7: has the server take the client devmode through the named export of
// the printer interface library.
typedef DWORD (*NMSetDevmodeFn)(DWORD type, const WCHAR* printer, const WCHAR* uiLibrary, const WCHAR* exportName,
                                DWORD zero1, DWORD zero2);
// 9: copies a file of the client (remote) to a local path.
typedef DWORD (*NMGetDataFileFn)(HANDLE conn, DWORD type, const char* remote, const char* local, DWORD zero1,
                                 DWORD zero2, DWORD size);
// 10: closes the connection.
typedef DWORD (*NMPrintConfigDisConnectFn)(HANDLE conn, BYTE* connectData, DWORD type);
// 12: opens the connection; connectData and serverBlock are 512 bytes.
typedef DWORD (*NMPrintConfigConnectExFn)(DWORD type, HANDLE* conn, BYTE* connectData, BYTE* serverBlock,
                                          DWORD* out);
// 13: forgets what the server saved for the printer.
typedef DWORD (*NMSaveInformationClearFn)(const WCHAR* printer, DWORD type);
// 14: the client's system version.
typedef DWORD (*NMClientOSTypeFn)(HANDLE conn, DWORD type, OSVERSIONINFOW* info);
// 15: the server type in the low byte of the result; the server printer
// name (nameBytes bytes) and the 512-byte block.
typedef DWORD (*NMGetServerTypeFn)(const WCHAR* printer, DWORD nameBytes, DWORD blockBytes, WCHAR* serverPrinter,
                                   BYTE* block);

inline constexpr WCHAR kTsDllName[] = u"norvatsbidi.dll";
inline constexpr int kTsExportCount = 15;
// The export names in binding order.
inline constexpr const char* kTsExportNames[kTsExportCount] = {
    "NMRegFileGetSize",     "NMRegFileGetData",        "NMGetPrinterData",     "NMGetPrinterDataSize",
    "NMDevmode",            "NMDevmodeSize",           "NMSetDevmode",         "NMSaveDevmodeClear",
    "NMGetDataFile",        "NMPrintConfigDisConnect", "NMPrintConfigConnect", "NMPrintConfigConnectEx",
    "NMSaveInformationClear", "NMClientOSType",        "NMGetServerType",
};

// Server types; 19 is handled as 17 for the clear and ends the import.
inline constexpr BYTE kTsServerClient = 17;
inline constexpr BYTE kTsServerImport = 18;
inline constexpr BYTE kTsServerClearOnly = 19;

// Fixed sizes of the exchange.
inline constexpr int kTsNameChars = 260;   // wide server printer name
inline constexpr int kTsAnsiBytes = 260;   // ANSI names and paths
inline constexpr int kTsBlockBytes = 512;  // connect data and the server type's block

// The bound functions in binding order.
struct TsServiceApi {
  NMRegFileGetSizeFn regFileGetSize;
  NMUncalledFn regFileGetData;
  NMGetPrinterDataFn getPrinterData;
  NMGetPrinterDataSizeFn getPrinterDataSize;
  NMDevmodeFn devmode;
  NMDevmodeSizeFn devmodeSize;
  NMSetDevmodeFn setDevmode;
  NMUncalledFn saveDevmodeClear;
  NMGetDataFileFn getDataFile;
  NMPrintConfigDisConnectFn disconnect;
  NMUncalledFn connect;
  NMPrintConfigConnectExFn connectEx;
  NMSaveInformationClearFn saveInformationClear;
  NMClientOSTypeFn clientOsType;
  NMGetServerTypeFn getServerType;
};
static_assert(sizeof(TsServiceApi) == kTsExportCount * sizeof(void*), "one slot per export");

// One import's state, zero-filled before the binding.
struct TsConnection {
  TsServiceApi api;
  HMODULE module;
  BYTE serverType;
  WCHAR serverPrinter[kTsNameChars];
  char serverPrinterAnsi[kTsAnsiBytes];
  BYTE serverBlock[kTsBlockBytes];
  BYTE connectData[kTsBlockBytes];
  HANDLE conn;
  OSVERSIONINFOW client;
  char remote[kTsAnsiBytes];
  char local[kTsAnsiBytes];
  WCHAR scratch1[kTsNameChars];
  WCHAR scratch2[kTsNameChars];
};
