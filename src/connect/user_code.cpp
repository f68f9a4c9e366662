// The user code for the printer's accounting: the code an administrator
// fixed for the printer on the server, or else the code this machine keeps
// for the printer in the InitIni ("norvauser.ini", the most recently used
// code as the fallback). It goes into items 10002 (use the code) and 10003
// (the code), from which the job-control client seeds the job's user code.
// The user-code provider library is not part of this build: its steps
// return at once.
#include "connect/connect.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_text.h"
#include "settings/sys_printer.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kInitIni[] = u"norvauser.ini";
constexpr WCHAR kMruSection[] = u"NORVA UserCode";
constexpr int kIniTextChars = 260;
// The server's code: at most 8 characters and a terminator.
constexpr DWORD kServerCodeBytes = 9;

// A printer-data value of at most size bytes; false when it cannot be read.
bool ReadPrinterBytes(HANDLE printer, const WCHAR* name, BYTE* value, DWORD size) {
  DWORD type = 0, needed = 0;
  return printer && GetPrinterDataW(printer, const_cast<WCHAR*>(name), &type, value, size, &needed) ==
                        ERROR_SUCCESS;
}

BYTE PrinterByte(HANDLE printer, const WCHAR* name) {
  BYTE value = 0;
  return ReadPrinterBytes(printer, name, &value, 1) ? value : 0;
}

void SetText(DriverContext* ctx, WORD id, const WCHAR* text) { ItemSetString(ctx, ItemFindById(ctx, id), text); }

bool FileThere(const WCHAR* path) { return path[0] && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int UserCodeServerSettings(DriverContext* ctx) {
  if (!ctx || SysIsConnection(ctx)) return 0;
  if (!PrinterByte(ctx->printer, u"ServerUse")) return UserCodeLoadFromIni(ctx);
  ItemSetById(ctx, ItemId::zdmLogCodeUse, PrinterByte(ctx->printer, u"UserCodeUse"));
  // One byte more than the value, so the text read is always terminated.
  char code[kServerCodeBytes + 1] = {};
  WCHAR wide[kServerCodeBytes] = {};
  if (ReadPrinterBytes(ctx->printer, u"UserCode", reinterpret_cast<BYTE*>(code), kServerCodeBytes))
    ResAnsiToWide(wide, code, static_cast<int>(kServerCodeBytes));
  SetText(ctx, ItemId::zdmLogCode, wide);
  return 1;
}

int UserCodeLoadFromIni(DriverContext* ctx) {
  if (!ctx) return 0;
  const CtxSteps& steps = CtxStepTable();
  WCHAR path[kPathChars] = {};
  if (steps.machineDataPath) steps.machineDataPath(ctx, kInitIni, path);
  path[kPathChars - 1] = 0;
  WCHAR section[kNameChars] = {};
  if (steps.printerName) steps.printerName(ctx, section);
  section[kNameChars - 1] = 0;

  LONG use = 0;
  WCHAR code[kIniTextChars] = {};
  if (FileThere(path)) {
    WCHAR flag[kIniTextChars] = {};
    WCHAR mru[kIniTextChars] = {};
    steps.iniGetString(section, u"UserCode", u"", flag, kIniTextChars, path);
    steps.iniGetString(kMruSection, u"MRUUserCode", u"", mru, kIniTextChars, path);
    if (flag[0]) {
      use = static_cast<LONG>(steps.iniGetInt(section, u"UserCode", 0, path));
      steps.iniGetString(section, u"UserCodeString", u"", code, kIniTextChars, path);
    } else {
      ResWideCopy(code, kIniTextChars, mru);
      steps.iniWriteString(section, u"UserCode", u"0", path);
      steps.iniWriteString(section, u"UserCodeString", code, path);
    }
  } else if (path[0]) {
    steps.iniWriteString(section, u"UserCode", u"0", path);
    steps.iniWriteString(section, u"UserCodeString", u"", path);
    steps.iniWriteString(kMruSection, u"MRUUserCode", u"", path);
  }
  const LONG fixed = path[0] ? static_cast<LONG>(steps.iniGetInt(section, u"UserCodeFIX", 0, path)) : 0;
  ItemSetById(ctx, ItemId::zdmLogCodeUse, use);
  SetText(ctx, ItemId::zdmLogCode, code);
  SetText(ctx, ItemId::zdmDllLogCode, code);
  ItemSetById(ctx, ItemId::zdmUserCodeFIX, fixed);
  return 1;
}

void UserCodeSaveToIni(DriverContext*) {}
int UserCodeInitAtInstall(DriverContext*) { return 1; }
int UserCodeLoadForDevmode(DriverContext*) { return 1; }
void UserCodeQueryProvider(DriverContext*) {}
