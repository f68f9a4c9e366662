// Printer-data wrappers and fixed values, the driver's registry keys, the
// INI access helpers, the IniImage, and file and path helpers. Everything
// here reaches the machine only through the Windows calls.
#include "storage/store_access.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plat/load.h"
#include "settings/build_constants.h"
#include "settings/res_text.h"
#include "settings/sys_memory.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/sysinfo.h"
#include "win/wcrt.h"
#include "win/winspool.h"

const WCHAR kRegDriverKey[] = u"SOFTWARE\\NORVA\\ZemaDrv";
const WCHAR kRegCustomSetupKey[] = u"Software\\NORVA\\ZemaDrvCustomSetup";
const WCHAR kRegPrintLogKey[] = u"Software\\NORVA\\PrintLog";

namespace {

// The buffer a name is turned into for an image: a name takes at most one
// byte less, its terminator included.
constexpr size_t kNameBytes = kNameChars * 4;

// In UTF-8 and in code page 1252 an ASCII character is one byte, its own:
// a text of them is turned either way as it is, without a conversion.
bool AsciiIsOwnByte(const IniImage* image) {
  return image->codePage == CP_UTF8 || (image->codePage == CP_ACP && GetACP() == 1252);
}
bool AsciiBytes(const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}
bool AsciiChars(const WCHAR* text, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (text[i] >= 0x80) return false;
  return true;
}

// Scratch text of kNameChars (261) wide characters, zero-filled, freed on
// every path.
struct Scratch {
  WCHAR text[kNameChars] = {};
};

DWORD WBytes(const WCHAR* s, bool withTerminator) {
  return static_cast<DWORD>((WStrLen(s) + (withTerminator ? 1 : 0)) * sizeof(WCHAR));
}

// The driver information of the context's printer, level 3, or null; the
// caller frees it with SysFree.
DRIVER_INFO_3W* FetchDriverInfo(HANDLE printer) {
  return reinterpret_cast<DRIVER_INFO_3W*>(SysGetPrinterDriver(printer, 3));
}

int CopyFileNamePart(const WCHAR* path, WCHAR* buffer) {
  if (!path || !buffer) return 0;
  const WCHAR* slash = nullptr;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\') slash = p;
  if (!slash) return 0;
  return WStrCopy(buffer, kPathChars, slash + 1) ? 1 : 0;
}

// Section copy for the INI helpers: escaped, at most 260 characters.
bool MakeSection(const WCHAR* section, WCHAR (&out)[kNameChars]) {
  if (!section) return false;
  if (WStrLen(section) >= static_cast<size_t>(kNameChars)) return false;
  WStrCopy(out, kNameChars, section);
  IniEscapeSection(out);
  return true;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == 0; }

// Start of the line after pos (or the end of the text).
DWORD NextLine(const IniImage* image, DWORD pos) {
  const char* t = image->text;
  while (pos < image->length && t[pos] != '\n') ++pos;
  return pos < image->length ? pos + 1 : image->length;
}

bool NameMatchesAt(const IniImage* image, DWORD pos, const char* name, size_t n) {
  if (pos + n > image->length) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = image->text[pos + i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The key in the image's code page (bounded), empty on failure.
std::string KeyToAnsi(const WCHAR* key, UINT codePage) { return IniImageText(key, codePage); }

// A key line at pos: the key followed at once by '='. Returns the value's
// start, or -1.
LONG KeyLineValue(const IniImage* image, DWORD pos, const std::string& key) {
  if (!NameMatchesAt(image, pos, key.data(), key.size())) return -1;
  DWORD eq = pos + static_cast<DWORD>(key.size());
  if (eq >= image->length || image->text[eq] != '=') return -1;
  return static_cast<LONG>(eq + 1);
}

int CopyDefault(const WCHAR* def, WCHAR* out, DWORD size) {
  if (!out || size == 0) return 0;
  memset(out, 0, size * sizeof(WCHAR));
  if (!def) return 0;
  WStrCopy(out, size, def);
  return static_cast<int>(WStrLen(out));
}

// The driver folder (ending in '\') of the context's printer into buffer of
// kPathChars; false when the driver information cannot be had.
bool DriverFolderOf(DriverContext* ctx, WCHAR* buffer) {
  const DRIVER_INFO_3W* cached = ctx && ctx->work ? ctx->work->driverInfo : nullptr;
  DRIVER_INFO_3W* fetched = nullptr;
  if (!cached && ctx) cached = fetched = FetchDriverInfo(ctx->printer);
  bool ok = false;
  if (cached && cached->pDriverPath) {
    const WCHAR* path = cached->pDriverPath;
    const WCHAR* slash = nullptr;
    for (const WCHAR* p = path; *p; ++p)
      if (*p == u'\\') slash = p;
    size_t n = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (n > 0 && n < static_cast<size_t>(kPathChars)) {
      memcpy(buffer, path, n * sizeof(WCHAR));
      buffer[n] = 0;
      ok = true;
    }
  }
  SysFree(fetched);
  return ok;
}

// Joins folder and name into out (kPathChars); false when it would not fit.
bool Join(WCHAR* out, const WCHAR* folder, const WCHAR* name) {
  size_t a = WStrLen(folder), b = WStrLen(name);
  if (a + b + 1 > static_cast<size_t>(kPathChars)) return false;
  memmove(out, folder, a * sizeof(WCHAR));
  memcpy(out + a, name, b * sizeof(WCHAR));
  out[a + b] = 0;
  return true;
}

// The copy rule shared by the driver-folder copies.
int CopyByRule(const WCHAR* source, const WCHAR* destination, int type, int timeMode) {
  if (WStrICmp(source, destination) == 0) return 1;
  if (type == 1) {
    if (!FileExists(source)) return 0;
    if (FileExists(destination)) return 1;
    return FileCopy(source, destination, TRUE);
  }
  // The source is opened once, for whether it is there and for its time.
  ULONGLONG sourceTime = 0;
  bool known = false;
  if (!FileOpenTime(source, &sourceTime, &known) || FileCompareTimeTo(sourceTime, known, destination, timeMode))
    return 0;
  FileDelete(destination);
  return FileCopy(source, destination, FALSE);
}

bool StartsWithI(const WCHAR* text, const WCHAR* prefix) {
  size_t n = WStrLen(prefix);
  return WStrLen(text) >= n && WStrNICmp(text, prefix, n) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Printer data.

int PrnGetData(HANDLE printer, void* buffer, DWORD size, const WCHAR* name) {
  if (!buffer || !name || size == 0) return 0;
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, static_cast<LPBYTE>(buffer),
                         size, &needed) == ERROR_SUCCESS;
}

int PrnSetTyped(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* name) {
  if (!data || !name || size == 0) return 0;
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), type,
                         static_cast<LPBYTE>(const_cast<void*>(data)), size) == ERROR_SUCCESS;
}

int PrnSetBinary(HANDLE printer, const void* data, DWORD size, const WCHAR* name) {
  return PrnSetTyped(printer, data, size, REG_BINARY, name);
}

int PrnSetString(HANDLE printer, const WCHAR* text, DWORD bytes, const WCHAR* name) {
  return PrnSetTyped(printer, text, bytes, REG_SZ, name);
}

int PrnWriteDriverFileNames(DriverContext* ctx) {
  if (!ctx || !ctx->model) return 0;
  const ModelRecord* m = ctx->model;
  // The first two are written without their terminator, as the spooler's
  // readers of these two values expect.
  int ok = PrnSetString(ctx->printer, m->portDllName, WBytes(m->portDllName, false),
                        u"SPLUserModePrinterDriver") &&
           PrnSetString(ctx->printer, m->printerIniName, WBytes(m->printerIniName, false),
                        u"DriverIniFileName");
  PrnWriteGrFileName(ctx);
  PrnWriteDriverEDFileName(ctx);
  return ok;
}

int PrnWriteGrFileName(DriverContext* ctx) {
  WCHAR name[kPathChars] = {};
  if (!ctx || !PathGetDriverFileName(ctx, name)) return 0;
  return PrnSetString(ctx->printer, name, WBytes(name, true), u"DriverGRFileName");
}

int PrnWriteDriverEDFileName(DriverContext* ctx) {
  if (!ctx) return 0;
  WCHAR value[26] = {};
  IniGetString(u"DriversFileName", u"DriverEDFileName", u"", value, 26, PathGetDriverIni(ctx));
  return PrnSetString(ctx->printer, value, WBytes(value, true), u"DriverEDFileName");
}

int PrnWriteHelpFileName(DriverContext* ctx) {
  WCHAR name[kPathChars] = {};
  if (!ctx || !PathGetDriverHelpFileName(ctx, name)) return 0;
  return PrnSetString(ctx->printer, name, WBytes(name, true), u"HelpFileName");
}

int PrnWriteLogFileName(int flag, DriverContext* ctx) {
  RegEnsurePrintLogDefaults();
  if (!flag || !ctx) return 0;
  WCHAR name[kPathChars] = {}, log[kPathChars] = {};
  if (!PathGetDriverFileName(ctx, name) || !PathReplaceExtension(log, name, u"log")) return 0;
  return PrnSetString(ctx->printer, log, WBytes(log, true), u"LogFileName");
}

int PrnWriteDriverName(DriverContext* ctx) {
  if (!ctx) return 0;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(ctx->printer, 2));
  int ok = 0;
  if (info && info->pDriverName)
    ok = PrnSetString(ctx->printer, info->pDriverName, WBytes(info->pDriverName, true),
                      u"DriverName");
  SysFree(info);
  return ok;
}

int PrnWriteSavedName(DriverContext* ctx) {
  if (!ctx) return 0;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(ctx->printer, 2));
  int ok = 0;
  if (info && info->pPrinterName)
    ok = PrnSetString(ctx->printer, info->pPrinterName, WBytes(info->pPrinterName, true),
                      u"ZEMAPrinterName");
  SysFree(info);
  return ok;
}

int PrnReadSavedName(HANDLE printer, WCHAR* buffer, DWORD bytes) {
  if (!buffer || bytes < sizeof(WCHAR)) return 0;
  if (bytes > kNameChars * sizeof(WCHAR)) bytes = kNameChars * sizeof(WCHAR);
  memset(buffer, 0, bytes);
  // Read one character short so a stored name that fills the buffer still
  // comes back terminated.
  int ok = PrnGetData(printer, buffer, bytes - sizeof(WCHAR), u"ZEMAPrinterName");
  buffer[bytes / sizeof(WCHAR) - 1] = 0;
  return ok;
}

int PrnReadSavedNameInto(DriverContext* ctx, WCHAR* buffer) {
  if (!ctx) return 0;
  WCHAR* target = buffer ? buffer : (ctx->work ? ctx->work->printerName : nullptr);
  if (!target) return 0;
  return PrnReadSavedName(ctx->printer, target, kNameChars * sizeof(WCHAR));
}

int PrnGetHelpFileNameFor(HANDLE printer, WCHAR* buffer, DWORD chars) {
  if (!buffer || chars == 0) return 0;
  memset(buffer, 0, chars * sizeof(WCHAR));
  if (chars < 2) return 0;
  int ok = PrnGetData(printer, buffer, (chars - 1) * sizeof(WCHAR), u"HelpFileName");
  buffer[chars - 1] = 0;
  return ok;
}

int PrnGetHelpFileName(DriverContext* ctx, WCHAR* buffer, DWORD chars) {
  return ctx ? PrnGetHelpFileNameFor(ctx->printer, buffer, chars) : 0;
}

int PrnSetPermission(HANDLE printer, const void* data, DWORD size) {
  return PrnSetTyped(printer, data, size, REG_DWORD, u"Permission");
}

int PathGetDriverFileName(DriverContext* ctx, WCHAR* buffer) {
  if (!ctx || !buffer) return 0;
  DRIVER_INFO_3W* info = FetchDriverInfo(ctx->printer);
  int ok = info ? CopyFileNamePart(info->pDriverPath, buffer) : 0;
  SysFree(info);
  return ok;
}

int PathGetDriverHelpFileName(DriverContext* ctx, WCHAR* buffer) {
  if (!ctx || !buffer) return 0;
  DRIVER_INFO_3W* info = FetchDriverInfo(ctx->printer);
  int ok = info ? CopyFileNamePart(info->pHelpFile, buffer) : 0;
  SysFree(info);
  return ok;
}

// ---------------------------------------------------------------------------
// Registry.

int RegReadMachineValue(const WCHAR* key, const WCHAR* name, void* buffer, DWORD bytes) {
  if (!key || !buffer) return 0;
  HKEY h = nullptr;
  if (RegOpenKeyW(HKEY_LOCAL_MACHINE, key, &h) != ERROR_SUCCESS) return 0;
  DWORD type = 0, size = bytes;
  LONG rc = RegQueryValueExW(h, name, nullptr, &type, static_cast<LPBYTE>(buffer), &size);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

int RegReadMachineValueCtx(const WCHAR* key, const WCHAR* name, void* buffer, DWORD bytes) {
  return RegReadMachineValue(key, name, buffer, bytes);
}

int RegWriteMachineValue(const WCHAR* key, const WCHAR* name, const void* data, DWORD bytes,
                         DWORD type) {
  if (!key || !data) return 0;
  HKEY h = nullptr;
  if (RegCreateKeyW(HKEY_LOCAL_MACHINE, key, &h) != ERROR_SUCCESS) return 0;
  LONG rc = RegSetValueExW(h, name, 0, type, static_cast<const BYTE*>(data), bytes);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

namespace {

// The last answer of a driver-key read, kept with the registry's number
// (PlatRegistryGeneration) taken before the read: every data-folder path
// asks for the same value, some twenty times in a print and a hundred in
// an install, and while the number stays the same the registry would
// answer the same. The files this process writes meanwhile (an install
// writes many) leave the number, and so does the identity an install runs
// under: the driver key is the machine's, read alike by every user.
// What is kept is what the read did to the caller's buffer: the value's
// bytes it wrote, or nothing (a value or key that is not there). It holds
// no heap block: the library may be unloaded before the process ends.
struct DriverValueMemo {
  std::mutex mu;
  bool kept = false;
  WCHAR name[64] = {};
  DWORD bytes = 0;
  ULONGLONG generation = 0;
  bool found = false;
  DWORD size = 0;  // bytes of value written
  BYTE value[1024] = {};
};
DriverValueMemo g_driverValue;

}  // namespace

int RegReadDriverValue(const WCHAR* name, void* buffer, DWORD bytes) {
  if (!name || !buffer) return RegReadMachineValue(kRegDriverKey, name, buffer, bytes);
  const ULONGLONG generation = PlatRegistryGeneration();
  DriverValueMemo& memo = g_driverValue;
  {
    std::lock_guard<std::mutex> lock(memo.mu);
    if (memo.kept && generation != 0 && memo.generation == generation && memo.bytes == bytes &&
        WStrCmp(memo.name, name) == 0) {
      if (memo.found) std::memcpy(buffer, memo.value, memo.size);
      return memo.found ? 1 : 0;
    }
  }
  HKEY h = nullptr;
  bool found = false;
  DWORD size = bytes;
  if (RegOpenKeyW(HKEY_LOCAL_MACHINE, kRegDriverKey, &h) == ERROR_SUCCESS) {
    DWORD type = 0;
    found = RegQueryValueExW(h, name, nullptr, &type, static_cast<LPBYTE>(buffer), &size) == ERROR_SUCCESS;
    RegCloseKey(h);
    // A value that does not fit the buffer is not kept: what the failed
    // read leaves in the buffer is not known here.
    if (!found && size > bytes) return 0;
  }
  const bool fits = WStrLen(name) < sizeof memo.name / sizeof(WCHAR) && (!found || size <= sizeof memo.value);
  if (generation == 0 || (found && size > bytes) || !fits) return found ? 1 : 0;
  std::lock_guard<std::mutex> lock(memo.mu);
  memo.kept = true;
  WStrCopy(memo.name, sizeof memo.name / sizeof(WCHAR), name);
  memo.bytes = bytes;
  memo.generation = generation;
  memo.found = found;
  memo.size = found ? size : 0;
  if (found) std::memcpy(memo.value, buffer, size);
  return found ? 1 : 0;
}

int RegWriteDriverValue(const WCHAR* name, const void* data, DWORD bytes) {
  return RegWriteMachineValue(kRegDriverKey, name, data, bytes, REG_SZ);
}

int RegIsSaveDeviceSetup() {
  DWORD value = 0;
  if (!RegReadMachineValue(kRegCustomSetupKey, u"SaveDeviceSetup", &value, sizeof value)) return 0;
  return (value & 0xFFFF) == 1;
}

int RegIsCompanionInstalled(int kind) {
  const WCHAR* key;
  const WCHAR* name;
  if (kind == 2) {
    key = u"Software\\NORVA\\Tandema\\Kavelo";
    name = u"INSTALL_COUNT";
  } else if (kind == 8) {
    key = u"Software\\NORVA\\Tandema\\Preview";
    name = u"VERSION";
  } else {
    return 0;
  }
  DWORD value = 0;
  return RegReadMachineValue(key, name, &value, sizeof value) && value != 0;
}

void RegEnsurePrintLogDefaults() {
  WCHAR folder[kPathChars] = {};
  if (!RegReadMachineValue(kRegPrintLogKey, u"LogFileDirectory", folder,
                           sizeof folder - sizeof(WCHAR)) ||
      folder[0] == 0) {
    WCHAR path[kPathChars] = {};
    if (PathInWindowsDir(path, kPathChars, u"temp\\PrintLog")[0])
      RegWriteMachineValue(kRegPrintLogKey, u"LogFileDirectory", path, WBytes(path, true), REG_SZ);
  }
  DWORD size = 0;
  if (!RegReadMachineValue(kRegPrintLogKey, u"MaxLogFileSize", &size, sizeof size)) {
    DWORD def = 64;
    RegWriteMachineValue(kRegPrintLogKey, u"MaxLogFileSize", &def, sizeof def, REG_DWORD);
  }
}

// ---------------------------------------------------------------------------
// INI access helpers.

void IniEscapeSection(WCHAR* text) {
  if (!text) return;
  for (; *text; ++text)
    if (*text == u'[' || *text == u']') *text = u',';
}

UINT IniGetInt(const WCHAR* section, const WCHAR* key, INT def, const WCHAR* file) {
  WCHAR sec[kNameChars];
  if (!MakeSection(section, sec)) return static_cast<UINT>(def);
  return GetPrivateProfileIntW(sec, key, def, file);
}

DWORD IniGetString(const WCHAR* section, const WCHAR* key, const WCHAR* def, WCHAR* buffer,
                   DWORD size, const WCHAR* file) {
  WCHAR sec[kNameChars];
  if (!section || !MakeSection(section, sec)) {
    // A null section lists the file's sections; an over-long one is refused.
    if (!section && buffer) return GetPrivateProfileStringW(nullptr, key, def, buffer, size, file);
    return static_cast<DWORD>(CopyDefault(def, buffer, size));
  }
  return GetPrivateProfileStringW(sec, key, def, buffer, size, file);
}

BOOL IniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* text, const WCHAR* file) {
  WCHAR sec[kNameChars];
  if (!MakeSection(section, sec)) return FALSE;
  BOOL ok = WritePrivateProfileStringW(sec, key, text, file);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  return ok;
}

// ---------------------------------------------------------------------------
// IniImage.

namespace {

// An empty image with room for capacity bytes, left as allocated but for
// its first byte and the byte past its capacity, both 0: a load fills the
// text, and appends end it as they go.
IniImage* NewImage(DWORD capacity) {
  if (capacity > 0x7FFFFFF0u) return nullptr;
  auto* image = static_cast<IniImage*>(SysAllocZeroed(sizeof(IniImage)));
  if (!image) return nullptr;
  image->text = static_cast<char*>(SysAllocUncleared(capacity + 1));
  if (!image->text) {
    SysFree(image);
    return nullptr;
  }
  image->text[0] = 0;
  image->text[capacity] = 0;
  image->capacity = capacity;
  return image;
}

// After an append that moved the text's end: the text ends at its length
// again (the block has a byte past its capacity for that).
void EndAt(DWORD cursor, IniImage* image) {
  if (cursor > image->length) {
    image->length = cursor;
    image->text[cursor] = 0;
  }
}

}  // namespace

IniImage* IniImageCreate(DWORD capacity) { return NewImage(capacity); }

IniImage* IniImageLoad(const WCHAR* path, int onlyLarge) {
  if (!path || WStrLen(path) < 2 || path[1] != u':') return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD size = GetFileSize(file, nullptr);
  IniImage* image = nullptr;
  if (size != INVALID_FILE_SIZE && !(onlyLarge && size < 65536)) {
    // The text is read over whole: it needs no clearing, only its end.
    image = NewImage(size);
    if (image && size > 0) {
      DWORD got = 0;
      if (!ReadFile(file, image->text, size, &got, nullptr) || got != size) {
        IniImageFree(image);
        image = nullptr;
      }
    }
    if (image) {
      image->length = size;
      image->text[size] = 0;
    }
    if (image && size >= 3 && std::memcmp(image->text, "\xEF\xBB\xBF", 3) == 0) {
      std::memmove(image->text, image->text + 3, size - 3);
      image->length = size - 3;
      image->text[image->length] = 0;
      image->codePage = CP_UTF8;
    }
  }
  CloseHandle(file);
  return image;
}

int IniImageWiden(const IniImage* image, DWORD from, DWORD n, WCHAR* out) {
  if (!image || !out || n == 0 || from > image->length || n > image->length - from) return 0;
  const char* bytes = image->text + from;
  if (AsciiBytes(bytes, n) && AsciiIsOwnByte(image)) {
    for (DWORD i = 0; i < n; ++i) out[i] = static_cast<WCHAR>(bytes[i]);
    return static_cast<int>(n);
  }
  return MultiByteToWideChar(image->codePage, 0, bytes, static_cast<int>(n), out, static_cast<int>(n));
}

bool IniImageAsciiName(const IniImage* image, const WCHAR* name, char* out, size_t size) {
  if (!image || !name || !out || !AsciiIsOwnByte(image)) return false;
  size_t n = 0;
  for (; name[n] != 0; ++n)
    if (name[n] >= 0x80 || n + 1 >= size) return false;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(name[i]);
  out[n] = 0;
  return true;
}

std::string IniImageText(const WCHAR* text, UINT codePage) {
  if (!text) return {};
  // A conversion that succeeds ends its text; only a name that does not fit
  // needs the cleared buffer, to keep as much of it as the conversion left.
  char buf[kNameBytes];
  if (WideCharToMultiByte(codePage, 0, text, -1, buf, sizeof buf - 1, nullptr, nullptr) > 0) return buf;
  std::memset(buf, 0, sizeof buf);
  WideCharToMultiByte(codePage, 0, text, -1, buf, sizeof buf - 1, nullptr, nullptr);
  return buf;
}

int IniImageFree(IniImage* image) {
  if (image) {
    SysFree(image->text);
    SysFree(image);
  }
  return 1;
}

LONG IniImageFindSection(const WCHAR* section, const IniImage* image) {
  if (!section || !image) return -1;
  std::string name = KeyToAnsi(section, image->codePage);
  for (DWORD pos = 0; pos < image->length; pos = NextLine(image, pos)) {
    if (image->text[pos] != '[') continue;
    if (NameMatchesAt(image, pos + 1, name.data(), name.size()) &&
        pos + 1 + name.size() < image->length && image->text[pos + 1 + name.size()] == ']')
      return static_cast<LONG>(NextLine(image, pos));
  }
  return -1;
}

namespace {

// The value's start when the line at pos is key's, found without turning
// the key into the image's text: in UTF-8 and in code page 1252 a key of
// letters, digits and '_' has a byte a character, the character's own, so
// it is compared as it is, case folded as KeyLineValue folds it. -1 for
// another code page, a key of other characters or one too long to turn
// whole, or another line. A settings read finds each key's line in an
// index first and reads the value at it.
LONG PlainKeyLineValue(const IniImage* image, DWORD pos, const WCHAR* key) {
  if (!AsciiIsOwnByte(image)) return -1;
  DWORD at = pos;
  for (const WCHAR* p = key; *p; ++p, ++at) {
    if (at - pos >= static_cast<DWORD>(kNameChars)) return -1;
    char b;
    if (*p >= u'A' && *p <= u'Z') {
      b = static_cast<char>(*p - u'A' + u'a');
    } else if ((*p >= u'a' && *p <= u'z') || (*p >= u'0' && *p <= u'9') || *p == u'_') {
      b = static_cast<char>(*p);
    } else {
      return -1;
    }
    if (at >= image->length) return -1;
    char a = image->text[at];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return -1;
  }
  if (at == pos || at >= image->length || image->text[at] != '=') return -1;
  return static_cast<LONG>(at + 1);
}

// Where key's value starts, searched from the cursor with the second pass
// (IniImageGetString); -1 when the key is not found.
LONG FindKeyValue(const WCHAR* key, const IniImage* image, DWORD start) {
  if (start < image->length) {
    const LONG value = PlainKeyLineValue(image, start, key);
    if (value >= 0) return value;
  }
  const std::string k = KeyToAnsi(key, image->codePage);
  if (k.empty()) return -1;
  LONG value = -1;
  DWORD line = start;
  // First pass: from the cursor to the next section header or the end.
  while (line < image->length && image->text[line] != '[') {
    if ((value = KeyLineValue(image, line, k)) >= 0) return value;
    line = NextLine(image, line);
  }
  // Second pass: from the top of the block, up to the first header or
  // back to where the first pass began.
  // The block's first line is taken even when it is a section header, so
  // the first section is searched again.
  line = 0;
  while (line < image->length && (line == 0 || image->text[line] != '[') && line != start) {
    if ((value = KeyLineValue(image, line, k)) >= 0) return value;
    line = NextLine(image, line);
  }
  return -1;
}

}  // namespace

DWORD IniImageGetString(const WCHAR* key, const WCHAR* def, WCHAR* out, DWORD size,
                        const IniImage* image, DWORD* cursor) {
  if (image && cursor && key && *cursor <= image->length) {
    const LONG value = FindKeyValue(key, image, *cursor);
    if (value >= 0 && out && size > 0) {
      DWORD end = static_cast<DWORD>(value);
      while (end < image->length && !IsLineEnd(image->text[end])) ++end;
      // The whole value is converted and then cut at size - 1 characters:
      // cutting the bytes instead would halve a double-byte text.
      const DWORD n = end - static_cast<DWORD>(value);
      memset(out, 0, size * sizeof(WCHAR));
      if (n < size) {
        // The whole value fits: turned straight into out (a failed turn
        // leaves it empty).
        if (n > 0 && IniImageWiden(image, static_cast<DWORD>(value), n, out) <= 0)
          memset(out, 0, size * sizeof(WCHAR));
      } else {
        std::vector<WCHAR> wide(static_cast<size_t>(n) + 1, 0);
        const int got = IniImageWiden(image, static_cast<DWORD>(value), n, wide.data());
        const DWORD keep =
            got > 0 ? (static_cast<DWORD>(got) < size - 1 ? static_cast<DWORD>(got) : size - 1) : 0;
        memcpy(out, wide.data(), keep * sizeof(WCHAR));
      }
      *cursor = NextLine(image, static_cast<DWORD>(value));
      return static_cast<DWORD>(WStrLen(out)) & 0xFFFF;
    }
    if (value >= 0) {
      *cursor = NextLine(image, static_cast<DWORD>(value));
      return 0;
    }
  }
  if (cursor) *cursor = 0;
  return static_cast<DWORD>(CopyDefault(def, out, size)) & 0xFFFF;
}

INT IniImageGetInt(const WCHAR* key, INT def, const IniImage* image, DWORD* cursor) {
  WCHAR text[11] = {};
  DWORD n = IniImageGetString(key, u"", text, 11, image, cursor);
  if ((n & 0xFFFF) == 0 || text[0] == 0) return def;
  return WToI(text);
}

int IniImageAppend(DWORD* cursor, const WCHAR* key, const WCHAR* value, IniImage* image) {
  if (!cursor || !image || !key || key[0] == 0) return 0;
  // A key (short enough to be taken whole, as a converted key must) and a
  // value of ASCII characters go in as they are: the line a settings file
  // mostly holds, without a conversion or a string made for it.
  const size_t keyLength = WStrLen(key);
  const size_t valueLength = value ? WStrLen(value) : 0;
  if (keyLength + 2 <= kNameBytes && AsciiChars(key, keyLength) &&
      AsciiChars(value, valueLength) && AsciiIsOwnByte(image)) {
    const size_t need = keyLength + 1 + valueLength + 2;
    if (*cursor > image->capacity || need > image->capacity - *cursor) return 0;
    char* at = image->text + *cursor;
    for (size_t i = 0; i < keyLength; ++i) *at++ = static_cast<char>(key[i]);
    *at++ = '=';
    for (size_t i = 0; i < valueLength; ++i) *at++ = static_cast<char>(value[i]);
    *at++ = '\r';
    *at = '\n';
    *cursor += static_cast<DWORD>(need);
    EndAt(*cursor, image);
    return 1;
  }
  std::string line = KeyToAnsi(key, image->codePage) + "=";
  if (value && value[0]) {
    // The whole value, however long: the capacity test below refuses a
    // line that does not fit instead of storing a cut value.
    int bytes = WideCharToMultiByte(image->codePage, 0, value, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return 0;
    std::string ansi(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(image->codePage, 0, value, -1, ansi.data(), bytes, nullptr, nullptr);
    line += ansi.c_str();
  }
  line += "\r\n";
  if (*cursor > image->capacity || line.size() > image->capacity - *cursor) return 0;
  memcpy(image->text + *cursor, line.data(), line.size());
  *cursor += static_cast<DWORD>(line.size());
  EndAt(*cursor, image);
  return 1;
}

// ---------------------------------------------------------------------------
// Files.

int FileExists(const WCHAR* name) { return FileOpenTime(name, nullptr, nullptr); }

int FileOpenTime(const WCHAR* name, ULONGLONG* time, bool* known) {
  if (known) *known = false;
  if (!name) return 0;
  HANDLE f = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  if (time && known) {
    FILETIME t{};
    *known = GetFileTime(f, nullptr, nullptr, &t) != FALSE;
    *time = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  }
  CloseHandle(f);
  return 1;
}

int FileDelete(const WCHAR* name) {
  if (!name || !SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL)) return 0;
  DeleteFileW(name);
  return 1;
}

int FileDeleteMatching(const WCHAR* pattern) {
  if (!pattern) return 0;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  // Entries are named relative to the pattern's folder.
  WCHAR folder[kPathChars] = {};
  const WCHAR* leaf = PathFindFileName(pattern);
  size_t folderLen = static_cast<size_t>(leaf - pattern);
  if (folderLen < static_cast<size_t>(kPathChars)) memcpy(folder, pattern, folderLen * sizeof(WCHAR));
  int any = 0;
  do {
    if (WStrCmp(data.cFileName, u".") == 0 || WStrCmp(data.cFileName, u"..") == 0) continue;
    WCHAR path[kPathChars];
    if (!Join(path, folder, data.cFileName)) continue;
    if (SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL) && DeleteFileW(path)) any = 1;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return any;
}

int FileCopy(const WCHAR* from, const WCHAR* to, BOOL failIfExists) {
  if (!from || !to || !CopyFileW(from, to, failIfExists)) return 0;
  // Archive alone replaces every attribute the copy brought (read-only
  // too), as normal followed by archive would: one attribute write.
  return SetFileAttributesW(to, FILE_ATTRIBUTE_ARCHIVE);
}

int FileClearReadOnly(const WCHAR* name) {
  if (name) SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL);
  return 1;
}

int FileCompareTimes(const WCHAR* a, const WCHAR* b, int mode) {
  ULONGLONG ta = 0;
  bool known = false;
  if (!a || !FileOpenTime(a, &ta, &known)) return 0;
  return FileCompareTimeTo(ta, known, b, mode);
}

int FileCompareTimeTo(ULONGLONG aTime, bool aKnown, const WCHAR* b, int mode) {
  ULONGLONG tb = 0;
  bool known = false;
  if (!aKnown || !b || !FileOpenTime(b, &tb, &known) || !known) return 0;
  return mode == 0 ? aTime == tb : aTime <= tb;
}

LONG FileRead(HANDLE file, void* buffer, DWORD count) {
  DWORD got = 0;
  if (!ReadFile(file, buffer, count, &got, nullptr)) return -1;
  return static_cast<LONG>(count);
}

int DirCreate(const WCHAR* path) {
  if (!path) return 0;
  if (CreateDirectoryW(path, nullptr)) return 1;
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

int FileCopyFromDriverDir(const WCHAR* destination, const WCHAR* sourceName, int type,
                          DriverContext* ctx, int timeMode) {
  if (!destination) return 0;
  if (WStrLen(destination) < 2 || destination[1] != u':')
    return FileCopyDriverToSystemDir(destination, sourceName, type, ctx);
  WCHAR folder[kPathChars] = {}, source[kPathChars] = {};
  if (!DriverFolderOf(ctx, folder)) return 0;
  if (!Join(source, folder, sourceName ? sourceName : PathFindFileName(destination))) return 0;
  return CopyByRule(source, destination, type, timeMode);
}

int FileCopyDriverToSystemDir(const WCHAR* name, const WCHAR* sourceName, int type,
                              DriverContext* ctx) {
  if (!name) return 0;
  WCHAR folder[kPathChars] = {}, source[kPathChars] = {}, destination[kPathChars] = {};
  if (!DriverFolderOf(ctx, folder)) return 0;
  if (!Join(source, folder, sourceName ? sourceName : name)) return 0;
  if (!PathInSystemDir(destination, kPathChars, name)[0]) return 0;
  return CopyByRule(source, destination, type, 1);
}

int FileCopyBetweenDirs(const WCHAR* name, const WCHAR* fromDir, const WCHAR* toDir, int type) {
  if (!name || !fromDir || !toDir) return 0;
  WCHAR source[kPathChars] = {}, destination[kPathChars] = {};
  if (!Join(source, fromDir, name) || !Join(destination, toDir, name)) return 0;
  return CopyByRule(source, destination, type, 1);
}

int FileSyncAbsolute(const WCHAR* destination, const WCHAR* source, int type) {
  if (!destination || !source || WStrLen(destination) < 2 || destination[1] != u':' ||
      WStrLen(source) < 2 || source[1] != u':')
    return 0;
  return CopyByRule(source, destination, type, 0);
}

// ---------------------------------------------------------------------------
// Paths.

const WCHAR* PathFindFileName(const WCHAR* path) {
  if (!path) return nullptr;
  const WCHAR* leaf = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\') leaf = p + 1;
  return leaf;
}

const WCHAR* PathFindExtension(const WCHAR* path, size_t* length) {
  const WCHAR* leaf = PathFindFileName(path);
  if (!leaf) {
    if (length) *length = 0;
    return nullptr;
  }
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = leaf; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot) {
    if (length) *length = 0;
    return leaf;
  }
  if (length) *length = WStrLen(dot + 1);
  return dot + 1;
}

const WCHAR* PathFindBaseName(const WCHAR* path, size_t* baseLength) {
  const WCHAR* leaf = PathFindFileName(path);
  size_t n = 0;
  if (leaf)
    while (leaf[n] && leaf[n] != u'.') ++n;
  if (baseLength) *baseLength = n;
  return leaf;
}

int PathHasShortExtension(const WCHAR* path) {
  size_t base = 0, ext = 0;
  PathFindBaseName(path, &base);
  const WCHAR* e = PathFindExtension(path, &ext);
  bool hasDot = e && e != PathFindFileName(path);
  return base > 0 && hasDot && ext >= 1 && ext <= 3;
}

int PathReplaceExtension(WCHAR* out, const WCHAR* path, const WCHAR* extension) {
  if (!out || !path || !extension) return 0;
  const WCHAR* ext = PathFindExtension(path, nullptr);
  size_t keep = static_cast<size_t>(ext - path);
  size_t add = WStrLen(extension);
  if (keep + add + 1 > static_cast<size_t>(kPathChars)) {
    out[0] = 0;
    return 0;
  }
  memmove(out, path, keep * sizeof(WCHAR));
  memcpy(out + keep, extension, add * sizeof(WCHAR));
  out[keep + add] = 0;
  return 1;
}

int PathWithZsqExtension(WCHAR* out, const WCHAR* path) {
  return PathReplaceExtension(out, path, u"zsq");
}

int PathWithZsdExtension(WCHAR* out, const WCHAR* path) {
  return PathReplaceExtension(out, path, u"zsd");
}

int PathClientSettingsFile(WCHAR* out, const WCHAR* path, DWORD size, DriverContext* ctx) {
  if (!out || !path || size == 0) return 0;
  out[0] = 0;
  WCHAR folder[kPathChars] = {}, leaf[kPathChars] = {};
  DWORD n;
  if (!SysIsWin2000OrLater())
    n = DirGetSystem(folder, kPathChars);
  else if (!SysIsTerminalServer(ctx ? ctx->printer : nullptr) ||
           (ctx && ctx->work && (ctx->work->kind & kCtxKindInstall)))
    n = DirGetMachineData(ctx, folder, kPathChars);
  else
    n = DirGetUserData(ctx, folder, kPathChars);
  if (n == 0 || !PathReplaceExtension(leaf, PathFindFileName(path), u"zsr")) return 0;
  size_t a = WStrLen(folder), b = WStrLen(leaf);
  if (a + 1 + b + 1 > size) return 0;
  memcpy(out, folder, a * sizeof(WCHAR));
  out[a] = u'\\';
  memcpy(out + a + 1, leaf, b * sizeof(WCHAR));
  out[a + 1 + b] = 0;
  return 1;
}

int PathExpandSystemVars(WCHAR* path, DWORD size, DriverContext* ctx) {
  if (!path || size == 0) return 0;
  size_t len = WStrLen(path);
  if (len >= 2 && path[1] == u':') return 1;
  if (len >= static_cast<size_t>(kPathChars)) return 0;
  static const WCHAR kDrive[] = u"%SYSTEMDRIVE%";
  static const WCHAR kRoot[] = u"%SYSTEMROOT%";
  WCHAR result[kPathChars * 2] = {};
  if (StartsWithI(path, kDrive)) {
    const WCHAR* rest = path + WStrLen(kDrive);
    WCHAR sys[kPathChars] = {};
    UINT n = GetSystemDirectoryW(sys, kPathChars);
    size_t restLen = WStrLen(rest);
    if (n < 3 || n >= kPathChars || size < restLen + 4) {
      path[0] = 0;
      return 0;
    }
    memcpy(result, sys, 3 * sizeof(WCHAR));
    memcpy(result + 3, rest, restLen * sizeof(WCHAR));
  } else if (StartsWithI(path, kRoot)) {
    const WCHAR* rest = path + WStrLen(kRoot);
    WCHAR win[kPathChars] = {};
    UINT n = GetWindowsDirectoryW(win, kPathChars);
    size_t restLen = WStrLen(rest);
    if (n == 0 || n >= kPathChars || n + 1 + restLen + 1 > size) {
      path[0] = 0;
      return 0;
    }
    memcpy(result, win, n * sizeof(WCHAR));
    result[n] = u'\\';
    memcpy(result + n + 1, rest, restLen * sizeof(WCHAR));
  } else {
    return 0;
  }
  WStrCopy(path, size, result);
  return path[0] != 0;
}

int DirFromPrinterDataWithInfo(HANDLE printer, const WCHAR* name, WCHAR* out, DWORD size,
                               const PRINTER_INFO_2W* info) {
  auto value = std::make_unique<Scratch>();
  auto result = std::make_unique<Scratch>();
  if (!value || !result) return -1;
  if (!PrnGetData(printer, value->text, 520, name) || value->text[0] == 0) return 0;
  static const WCHAR kRoot[] = u"%SYSTEMROOT%";
  static const WCHAR kProfile[] = u"%USERPROFILE%";
  bool mustExist = true;
  if (StartsWithI(value->text, kRoot)) {
    const WCHAR* rest = value->text + WStrLen(kRoot);
    UINT n = GetWindowsDirectoryW(result->text, kPathChars);
    size_t total = n + WStrLen(rest);
    if (n == 0 || total >= static_cast<size_t>(kPathChars) || total + 47 >= kPathChars) return 0;
    memcpy(result->text + n, rest, WStrLen(rest) * sizeof(WCHAR));
  } else if (StartsWithI(value->text, kProfile)) {
    DWORD n = info ? DirGetUserDataForInfo(printer, info, result->text, kPathChars)
                   : DirGetUserDataFor(printer, result->text, kPathChars);
    if (n == 0 || n + 41 >= static_cast<DWORD>(kPathChars)) return 0;
    mustExist = false;
  } else {
    if (WStrLen(value->text) + 47 >= static_cast<size_t>(kPathChars)) return 0;
    WStrCopy(result->text, kNameChars, value->text);
  }
  if (mustExist) {
    WIN32_FIND_DATAW data;
    // A trailing '\' would make the search look inside the folder.
    size_t n = WStrLen(result->text);
    WCHAR probe[kNameChars] = {};
    WStrCopy(probe, kNameChars, result->text);
    if (n > 0 && probe[n - 1] == u'\\') probe[n - 1] = 0;
    HANDLE find = FindFirstFileW(probe, &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    FindClose(find);
    if (n > 0 && result->text[n - 1] != u'\\') ResWideAppend(result->text, kNameChars, u"\\");
    ResWideAppend(result->text, kNameChars, kDataFolderName);
  }
  if (WStrLen(result->text) + 1 > size) return 0;
  WStrCopy(out, size, result->text);
  return 1;
}

int DirFromPrinterData(HANDLE printer, const WCHAR* name, WCHAR* out, DWORD size) {
  return DirFromPrinterDataWithInfo(printer, name, out, size, nullptr);
}
