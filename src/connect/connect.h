// Clients of the device query, the terminal-server connection service, the
// job-control service and the plug-ins, as far as the engine calls them.
// The device query is in bidi_query.h, the terminal-server import in
// ts_import.h; the other clients' real code comes with their connections,
// and until then every call gives the answer of an absent service (no
// library, nothing stored) and changes nothing.
#pragma once

#include "connect/bidi_query.h"
#include "settings/context.h"

// JcKind mask bits named by the engine.
constexpr DWORD kJcMaskUserCode = 0x1;
constexpr DWORD kJcMaskOwner = 0x2;
constexpr DWORD kJcMaskUserId = 0x8;
constexpr DWORD kJcMaskAuthUser = 0x800;
constexpr DWORD kJcMaskNetworkKey = 0x2000;
// The graphics library's mask (kinds 1-5 and 8-11) and the administrator push.
constexpr DWORD kJcMaskGraphics = 0x389F;
constexpr DWORD kJcMaskAdminPush = 14494;
// Answer of JcResetItem for a kind it does not reset.
constexpr DWORD kJcNotAccepted = 0x20000001;

// Device query.
int BidiIniFlagIsSet(DriverContext* ctx);
int BidiIniHasFlag(DriverContext* ctx);
int BidiPrnFlagIsSet(HANDLE printer, DriverContext* ctx);
int BidiIniLoadResults(DriverContext* ctx);
int BidiIniClear(DriverContext* ctx);
int BidiIniSecure(DriverContext* ctx);
int BidiPrnDataWritable(DriverContext* ctx);
// A full device query without the wait dialog; FALSE when it fails.
BOOL BidiQueryQuiet(DriverContext* ctx);

// Terminal-server connection service: 0 not a terminal server / service
// off / library missing, 1 the connection flag is already set, 2 import.
int TsImportState(DriverContext* ctx);
LONG TsImportByConnectEx(DriverContext* ctx);
BOOL TsGetServerType(HANDLE printer, const WCHAR* printerName, BYTE* serverType);
BOOL TsClearServerSavedInfo(DriverContext* ctx);
// One printer-data value of the client's printer through the connection:
// when its size is the expected size it is stored locally under regType,
// copied into buffer and 1 is returned; otherwise 0 and nothing changes.
BOOL TsFetchPrinterDataValue(HANDLE printer, const WCHAR* name, DWORD* type, BYTE* buffer,
                             DWORD size, DWORD* got, DWORD regType, HANDLE connection);

// Job-control client.
int JcConnect(DriverContext* ctx);
void JcDisconnect(DriverContext* ctx);
void JcPullSettings(DriverContext* ctx, DWORD mask);
void JcPushSettings(DriverContext* ctx, DWORD mask);
void JcPullSettingsOnce(DriverContext* ctx, DWORD mask);
void JcPushSettingsOnce(DriverContext* ctx, DWORD mask);
void JcClearSettings(DriverContext* ctx, DWORD mask);
void JcClearValue(DriverContext* ctx, DWORD kind);
void JcResetItems(DriverContext* ctx, DWORD mask);
DWORD JcResetItem(DriverContext* ctx, DWORD kind);
int JcLoadItemsFromPrinterData(DriverContext* ctx, DWORD mask);
void JcSaveItemsToPrinterData(DriverContext* ctx, DWORD mask);
void JcInitPrinter(DriverContext* ctx);
void JcRegisterPrinter(DriverContext* ctx);
// The graphics library's pull of a job's values at the start of a document
// (user code, names, passwords, authentication) for the kinds of mask, read
// for the job's user and stored into their items. FALSE, nothing changed,
// when the service cannot be reached.
BOOL JcPullJobValues(DriverContext* ctx, HANDLE printer, DWORD jobId, DWORD mask);

// Plug-ins and user code.
struct PluginRecord {
  const char* id;           // plug-in id, may be null
  const char* installPath;  // ANSI path of the plug-in library, may be null
  DWORD forceRaw;           // non-zero forces RAW spooling
};
struct PluginCatalogue {
  DWORD count;
  PluginRecord** records;
};
PluginCatalogue* PluginLoadCatalogue(const char* category, const char* driverDir);
void PluginFreeCatalogue(PluginCatalogue* catalogue);
// The toolbar plug-in: listed for the printer in its printer data, and
// installed (the catalogue names its library; the path goes into the
// optional buffer of kPluginPathBytes).
inline constexpr DWORD kPluginPathBytes = 260;
BOOL PluginTbuiListed(DriverContext* ctx);
BOOL PluginFindTbuiPath(DriverContext* ctx, char* path);
// Asks the UI-control plug-ins whether they take over the copy guard or the
// watermark, and records the answers in items 541 and 542 (switching the
// functions they take over off).
void PluginQueryUiControls(DriverContext* ctx);
void UserCodeSaveToIni(DriverContext* ctx);
void UserCodeInitAtInstall(DriverContext* ctx);
void UserCodeQueryProvider(DriverContext* ctx);
