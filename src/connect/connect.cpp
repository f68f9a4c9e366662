// Answers of absent device, connection, job-control and plug-in services
// (connect.h): what the engine sees on a machine where none of the maker's
// service libraries is installed. The clients proper replace these bodies.
#include "connect/connect.h"

int BidiIniFlagIsSet(DriverContext*) { return 0; }
int BidiIniHasFlag(DriverContext*) { return 0; }
int BidiPrnFlagIsSet(HANDLE, DriverContext*) { return 0; }
int BidiIniLoadResults(DriverContext*) { return 0; }
int BidiIniClear(DriverContext*) { return 0; }
int BidiIniSecure(DriverContext*) { return 0; }
int BidiPrnDataWritable(DriverContext*) { return 0; }
void BidiRestoreState(DriverContext*) {}
BOOL BidiQueryQuiet(DriverContext*) { return FALSE; }

int TsImportState(DriverContext*) { return 0; }
LONG TsImportByConnectEx(DriverContext*) { return 0; }
BOOL TsGetServerType(HANDLE, const WCHAR*, BYTE* serverType) {
  if (serverType) *serverType = 0;
  return FALSE;
}
void TsClearServerSavedInfo(DriverContext*) {}
BOOL TsFetchPrinterDataValue(HANDLE, const WCHAR*, DWORD*, BYTE*, DWORD, DWORD*, DWORD, HANDLE) {
  return FALSE;
}

int JcConnect(DriverContext*) { return 0; }
void JcDisconnect(DriverContext*) {}
void JcPullSettings(DriverContext*, DWORD) {}
void JcPushSettings(DriverContext*, DWORD) {}
void JcPullSettingsOnce(DriverContext*, DWORD) {}
void JcPushSettingsOnce(DriverContext*, DWORD) {}
void JcClearSettings(DriverContext*, DWORD) {}
void JcClearValue(DriverContext*, DWORD) {}
void JcResetItems(DriverContext*, DWORD) {}
DWORD JcResetItem(DriverContext*, DWORD) { return kJcNotAccepted; }
int JcLoadItemsFromPrinterData(DriverContext*, DWORD) { return 0; }
void JcSaveItemsToPrinterData(DriverContext*, DWORD) {}
void JcInitPrinter(DriverContext*) {}
void JcRegisterPrinter(DriverContext*) {}

PluginCatalogue* PluginLoadCatalogue(const char*, const char*) { return nullptr; }
void PluginFreeCatalogue(PluginCatalogue*) {}
void UserCodeSaveToIni(DriverContext*) {}
void UserCodeInitAtInstall(DriverContext*) {}
void UserCodeQueryProvider(DriverContext*) {}
