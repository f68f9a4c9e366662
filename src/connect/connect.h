// Clients of the device query, the terminal-server connection service, the
// job-control service, the plug-ins and the user code, as far as the engine
// calls them. The device query is in bidi_query.h, the terminal-server
// import in ts_import.h, the job-control client in job_control.cpp and
// job_values.cpp, the user code in user_code.cpp, the plug-in catalogue, the
// toolbar plug-in's listing and the UI-control plug-ins in plugins.cpp.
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

// Job-control client (the job-control library "norvajc.dll", jc_api.h).
// Every sender does nothing unless job control is built; a missing library
// or export, a refused negotiation or a failed session leave every item as
// it was.
struct JcInterface;
constexpr DWORD kJcMaskIdentity = 0x700;  // driver type, version and language
constexpr int kJcUserCodeChars = 9;

// One kind of value exchanged with the library: its mask bit, its setting
// item (0 for the driver type) and the item's characters with the
// terminator (0 for the number kinds); a text kind travels in a wide buffer
// of that many characters. Every mask is walked in this table's order.
struct JcKindRow {
  DWORD kind;
  DWORD mask;
  WORD item;
  WORD itemChars;
};
constexpr int kJcKindCount = 14;
extern const JcKindRow kJcKinds[kJcKindCount];
const JcKindRow* JcFindKind(DWORD kind);

// Loads the library (when the state holds none: zeroing the whole state
// first), binds its two exports and negotiates the newest interface
// version it accepts; 0, or the system error or the last refusal (the
// library released). Release disposes of the table and frees the library;
// the session field is left, but counts no more once the table is gone.
DWORD JcLoadInterface(JcBlock* state);
DWORD JcReleaseInterface(JcBlock* state);
// The event interface: 0x30001 register, 0x10004 connect, 0x20008
// disconnect, 256 pull, 512 push, 1024 clear (reset and push), 0x30040 pull
// once, 0x30080 push once. Returns the load or open result (the notify
// result for 0x30001), else 0.
DWORD JcDispatchEvent(DriverContext* ctx, DWORD code, DWORD mask);
int JcConnect(DriverContext* ctx);
void JcDisconnect(DriverContext* ctx);
void JcPullSettings(DriverContext* ctx, DWORD mask);
void JcPushSettings(DriverContext* ctx, DWORD mask);
void JcPullSettingsOnce(DriverContext* ctx, DWORD mask);
void JcPushSettingsOnce(DriverContext* ctx, DWORD mask);
void JcClearSettings(DriverContext* ctx, DWORD mask);
// One kind on the open session (0 without one): the library's value into
// its item (cut to the item, an empty value changing nothing), or the
// item's value to the library (code 1024 resets the item first).
DWORD JcPullKind(DriverContext* ctx, DWORD kind);
// The text the service holds for kind, through a session of its own, into
// out (at most chars - 1 characters and a terminator); 1 when the service
// holds a value of the kind, else 0 with out empty. No item changes.
int JcGetKindText(DriverContext* ctx, DWORD kind, WCHAR* out, DWORD chars);
DWORD JcPushKind(DriverContext* ctx, DWORD kind, DWORD code);
DWORD JcClearValue(DriverContext* ctx, DWORD kind);
DWORD JcSendLanguage(DriverContext* ctx);
void JcResetItems(DriverContext* ctx, DWORD mask);
DWORD JcResetItem(DriverContext* ctx, DWORD kind);
int JcLoadItemsFromPrinterData(DriverContext* ctx, DWORD mask);
void JcSaveItemsToPrinterData(DriverContext* ctx, DWORD mask);
// Kind 9's flags (0 when the query fails); 0x100: the library takes over
// authentication.
DWORD JcGetAuthCaps(const JcInterface* api, HANDLE session);
int JcHasAuthSupport(DriverContext* ctx);
// 1 when a session for the printer can be opened (the library released).
int JcProbeSession(DriverContext* ctx);
int JcSeedUserCode(DriverContext* ctx);
void JcInitPrinter(DriverContext* ctx);
void JcRegisterPrinter(DriverContext* ctx);
// The StartDoc exchange of the document events, without a context.
void JcAuthAtStartDoc(HANDLE printer);
// The printer information of a level in a zero-filled block the caller
// frees with SysFree; null on any failure.
BYTE* JcGetPrinterInfo(HANDLE printer, DWORD level);
// The graphics library's pull of a job's values at the start of a document
// (user code, names, passwords, authentication) for the kinds of mask, read
// for the job's user and stored into their items. FALSE, nothing changed,
// when the service cannot be reached.
BOOL JcPullJobValues(DriverContext* ctx, HANDLE printer, DWORD jobId, DWORD mask);
struct JcTransformInterface;
// The job's password through the library's transform (printer data
// "AuthenticationSecureMode" bit 0 selects mode 2, else 4): 0 with the
// password and its terminator in output (kJcPasswordBytes); a failure
// leaves output untouched. A result that does not fit is refused whole.
constexpr DWORD kJcPasswordBytes = 257;
DWORD JcConvertPassword(HANDLE printer, char* output, const JcTransformInterface* transform,
                        const JcInterface* api, HANDLE session);

// Plug-ins and user code.
//
// The plug-in catalogue of a category ("TolvaUI", "UIControl",
// "iZEMAFilter"): the registry's subkeys of HKEY_LOCAL_MACHINE
// "Software\NORVA\ZemaPlugins\<category>" first, in enumeration order,
// then the ids of "ZEMAPLUG.ini" in the driver folder that the registry does
// not list (compared without regard to case). Registry keys are opened for
// reading only, so a user without administrator rights sees them too.
struct PluginRecord {
  char* id;           // plug-in id
  char* name;         // "Name", may be null
  char* installPath;  // "InstallPath" (the INI's relative to the driver folder), may be null
  DWORD forceRaw;     // "ForceRAW", 0 when absent
  DWORD perPrinter;   // "PerPrinter", 0 when absent
};
struct PluginCatalogue {
  DWORD count;
  PluginRecord** records;
};
// Limits of the catalogue's texts: subkey names of at most 250 characters,
// registry strings shorter than 252 bytes, INI strings of at most 250
// characters.
inline constexpr DWORD kPluginIdChars = 250;
inline constexpr DWORD kPluginRegValueBytes = 252;
inline constexpr DWORD kPluginIniChars = 250;
// The INI's "Count" is read up to this many ids.
inline constexpr int kPluginIniMaxCount = 256;
// Null when neither source lists anything (or memory is short).
PluginCatalogue* PluginLoadCatalogue(const char* category, const char* driverDir);
void PluginFreeCatalogue(PluginCatalogue* catalogue);
// Printer data "NCapability" := value (REG_DWORD).
BOOL PluginWriteCapability(DriverContext* ctx, DWORD value);
// The toolbar plug-in: listed for the printer in its printer data, and
// installed (the catalogue names its library; the path goes into the
// optional buffer of kPluginPathBytes).
inline constexpr DWORD kPluginPathBytes = 260;
BOOL PluginTbuiListed(DriverContext* ctx);
BOOL PluginFindTbuiPath(DriverContext* ctx, char* path);
// The toolbar plug-in of a device sheet, from its page's adding to the
// sheet's close; the context's WorkArea points to it (pluginBlock) while
// the plug-in is loaded.
struct TbuiState {
  LONG listed;           // the printer's data lists the plug-in
  LONG found;            // the catalogue names its library
  HMODULE module;        // the loaded library, or null
  FARPROC getInterface;  // "TBUIGetInterface"
  FARPROC dispose;       // "TBUIDisposeInterface"
  void* api;             // the function table it handed out (TbuiInterface)
  HANDLE handle;         // the plug-in's handle from its open
};
// The toolbar plug-in's page on the device sheet: when the printer lists
// the plug-in and the catalogue names its library, the library is loaded,
// asked for its interface, opened and given the page record; the page it
// creates goes to the sheet through the sheet's common callback, and the
// library stays loaded until PluginUnloadTbui. TRUE when a page was added;
// on any failed step whatever the plug-in handed out is given back and the
// library freed. The plug-in gets its page only for a driver of the
// build's model list.
BOOL PluginAddTbuiPage(DriverContext* ctx);
// When the device sheet closes: closes the plug-in's handle, gives its
// table back and frees its library (nothing when none is loaded).
void PluginUnloadTbui(DriverContext* ctx);
// Asks the UI-control plug-ins whether they take over the copy guard or the
// watermark, and records the answers in items 541 and 542 (switching the
// functions they take over off).
void PluginQueryUiControls(DriverContext* ctx);
// User code: the server's code for the printer (printer data "ServerUse",
// "UserCodeUse", "UserCode") or the machine's (the InitIni
// "norvauser.ini"), into items 10002, 10003 (and 10273) and the fixed flag.
// 0 for a printer connection, changing nothing.
int UserCodeServerSettings(DriverContext* ctx);
int UserCodeLoadFromIni(DriverContext* ctx);
// The user-code provider's steps: the provider is not built, so each
// returns at once (the install and merge steps with 1).
void UserCodeSaveToIni(DriverContext* ctx);
int UserCodeInitAtInstall(DriverContext* ctx);
int UserCodeLoadForDevmode(DriverContext* ctx);
void UserCodeQueryProvider(DriverContext* ctx);
