// The terminal-server configuration import: on a terminal server, a
// printer that stands for a client machine's printer takes the client's
// device settings, device-query results, list entries and their files, and
// its default devmode through the connection library ("norvatsbidi.dll").
// The state of the import is kept per printer so that each step runs once.
// Every answer of the library is untrusted: sizes are checked before data
// is fetched into a caller's buffer, texts are bounded and terminated, and
// file names taken from the client are refused unless they are plain names
// (no "..", no separators), so nothing is written outside the download
// folder. The public entry points the engine calls are in connect.h.
#pragma once

#include "connect/connect.h"
#include "connect/ts_api.h"

// Printer data and INI names of the import state.
inline constexpr WCHAR kTsKeyConnection[] = u"TslinkConnection";  // 1 = imported
inline constexpr WCHAR kTsKeyIni[] = u"TslinkIni";                // 1 downloaded, 2 taken into user data
inline constexpr WCHAR kTsKeyFlg[] = u"TslinkFlg";                // the same in the downloaded PrinterIni
inline constexpr WCHAR kTsSectionTslink[] = u"tslink";
inline constexpr WCHAR kTsRegistryKey[] = u"Software\\NORVA\\Velora Printer Driver";
inline constexpr WCHAR kTsRegistryFlag[] = u"NMBIDI_FLG";

// The registry flag reads 1 and the library exists in the system directory.
BOOL TsServiceAvailable();
// Available, and the printer is on a terminal server.
BOOL TsServiceUsable(HANDLE printer);

// Loads the library into conn->module and binds all fifteen exports; FALSE
// (nothing left loaded) when the library is missing or any export is.
BOOL TsBindServiceApi(TsConnection* conn);
// NMGetServerType for the printer name: the type into conn->serverType, the
// server printer name (wide and ANSI) into conn. FALSE when the name comes
// back unterminated, of kTsNameChars characters or more, or not
// representable in kTsAnsiBytes ANSI bytes.
BOOL TsQueryServerType(TsConnection* conn, const WCHAR* printerName);

// The printer name without the characters a folder name cannot hold (" * /
// < > ? \ |) into out (kTsNameChars). FALSE for a name of kTsNameChars
// characters or more, and for a result that is empty or only dots (it would
// name no folder or a folder above).
BOOL TsStripPathChars(const WCHAR* name, WCHAR* out);
// A file name from the client usable in the download folder: not empty,
// not "." or "..", no path separator, drive colon or control character.
BOOL TsIsPlainFileName(const WCHAR* name);
// The local download folder of the printer ("<drive of the Windows
// directory>\_zema\<stripped name>\", kPathChars); FALSE when the name is
// refused or the path does not fit.
BOOL TsDownloadFolder(DriverContext* ctx, WCHAR* folder);

// The import at installation without the state test: binding, server type,
// clear, connect, downloads, device items, disconnect, devmode hand-over and
// "TslinkFlg" = "1". 1 on success.
int TsImportClientConfig(DriverContext* ctx);
// The client's BidiIni, PrinterIni and the preset and quality-set files its
// lists name, into the download folder.
int TsDownloadFiles(TsConnection* conn, DriverContext* ctx);
// One transfer of a client file to a local path; 1 when the last service
// call succeeded.
int TsDownloadFile(TsConnection* conn, const WCHAR* remote, const WCHAR* local, const WCHAR* fileName,
                   DriverContext* ctx);

// The per-user import at a user's first use of the printer.
BOOL TsImportUserDataSets(DriverContext* ctx);
// The lists of the downloaded PrinterIni into the user's PrinterIni and
// the listed files into the user's lists; 0 when the user's PrinterIni is
// the machine one.
int TsCopyUserDataSets(TsConnection* conn, DriverContext* ctx);
// The downloaded device-query results into the local BidiIni.
int TsLoadDownloadedBidiIni(TsConnection* conn, DriverContext* ctx);
// The client's default devmode (type 18 only, and only of the driver's
// total devmode size) into buffer (kDmTotalSize bytes); the server type
// into *serverType when given.
BOOL TsGetClientDevmode(DriverContext* ctx, BYTE* buffer, BYTE* serverType);
