// The terminal-server configuration import (ts_import.h). Each operation
// binds the connection library into a zero-filled TsConnection of its own,
// and the Session below frees the library on every path; once a connection
// is open, it is closed exactly once whatever happens after.
#include "connect/ts_import.h"

#include "connect/connect_paths.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "connect/bidi_query.h"
#include "settings/build_constants.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/snapshots.h"
#include "settings/sys_version.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/nls.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/sysinfo.h"
#include "win/winspool.h"

namespace {

// Passed as the key both when asking for a value's size and when fetching it, so the two calls
// address the same value.
constexpr char kPrinterDriverData[] = "PrinterDriverData";
// Names the file on the client and in the download folder alike; it is also the one name for which
// a reported size of 0 resets the local copy.
constexpr WCHAR kBidiIniFile[] = u"norvadevinfo.ini";
constexpr WCHAR kPresetRefresh[] = u"PresetRefresh";
// Goes between a bare drive and the stripped printer name: "C:" and "P1" become "C:\_zema\P1\"
// once the closing backslash is added.
constexpr WCHAR kDataFolder[] = u"\\_zema\\";
// List counts read from a client's INI are bounded: the lists of this
// driver are far shorter, and an absurd count must not make the copy walk
// billions of empty keys.
constexpr UINT kMaxListEntries = 1024;

// Looks at no more than max characters. A result equal to max means that no terminator was found
// in that range, which callers take as "too long".
size_t WideLen(const WCHAR* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

// Widens character by character without a code page, so it is only right for 7-bit text such as
// the key formats here.
std::u16string Ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// The format must consume exactly one long, and its output is cut at 63 characters. The tail is
// appended afterwards and does not count against that limit: "Stamp%ld" with 2 and the tail "X"
// gives "Stamp2X".
std::u16string Format(const char* format, long n, const std::u16string& tail = u"") {
  char text[64];
  std::snprintf(text, sizeof text, format, n);
  return Ascii(text) + tail;
}

// Folds only A to Z; all other characters, accented letters included, must match exactly.
bool SameNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto low = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; };
    if (low(a[i]) != low(b[i])) return false;
  }
  return true;
}

// A wide text into a kTsAnsiBytes ANSI buffer; false when it does not fit
// whole (a cut path would name another file).
bool ToAnsi(const WCHAR* text, char* out) {
  out[0] = 0;
  // The character count is only a first filter. In a multi-byte code page fewer characters can
  // still need more than 260 bytes, and then the conversion itself returns 0.
  if (WideLen(text, kPathChars) >= static_cast<size_t>(kTsAnsiBytes)) return false;
  // With length -1 the terminator is converted and counted too, so an empty text yields 1 and
  // counts as success.
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, kTsAnsiBytes, nullptr, nullptr);
  out[kTsAnsiBytes - 1] = 0;
  return n > 0;
}

std::u16string PrinterIni(DriverContext* ctx) { return ConnectPrinterIni(ctx); }
std::u16string PrinterName(DriverContext* ctx) { return ConnectPrinterName(ctx); }
// Only a backslash separates. "C:\a\b.ini" gives "b.ini", a text without a backslash comes back
// whole, and one ending in a backslash gives an empty name.
std::u16string LastComponent(const std::u16string& path) {
  const size_t cut = path.find_last_of(u'\\');
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// A missing key and an empty value both come back as an empty string, so callers cannot tell them
// apart.
std::u16string IniText(const std::u16string& section, const std::u16string& key, const std::u16string& file) {
  WCHAR value[kPathChars + 1] = {};
  GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", value, kPathChars, file.c_str());
  value[kPathChars] = 0;
  return value;
}
// A missing key counts as 0, and a count of 5000 is read as 1024.
UINT IniCount(const std::u16string& section, const WCHAR* key, const std::u16string& file) {
  const UINT n = GetPrivateProfileIntW(section.c_str(), key, 0, file.c_str());
  return n > kMaxListEntries ? kMaxListEntries : n;
}

// 4-byte printer-data values of the import state.
bool ReadState(HANDLE printer, const WCHAR* name, DWORD* value) {
  DWORD type = 0, needed = 0, v = 0;
  // The size test refuses a shorter value, which the spooler would deliver successfully while
  // leaving the remaining bytes of v at zero. The stored type is not checked. On failure the
  // caller's value is set to 0, so it may be used without looking at the result.
  const bool ok = printer && GetPrinterDataW(printer, const_cast<WCHAR*>(name), &type, reinterpret_cast<BYTE*>(&v),
                                             sizeof v, &needed) == ERROR_SUCCESS &&
                  needed == sizeof v;
  *value = ok ? v : 0;
  return ok;
}
// Stores the four bytes as REG_BINARY; ReadState goes by size alone and so reads them back.
bool WriteState(HANDLE printer, const WCHAR* name, DWORD value) {
  return printer && SetPrinterDataW(printer, const_cast<WCHAR*>(name), REG_BINARY, reinterpret_cast<BYTE*>(&value),
                                    sizeof value) == ERROR_SUCCESS;
}

// "PresetRefresh": device items or device-query results were imported.
void MarkPresetRefresh(DriverContext* ctx) {
  // The mark goes to the printer data and to the printer's INI section. The two writes are
  // independent: a refused printer-data write does not stop the INI one.
  WriteState(ctx->printer, kPresetRefresh, 1);
  const std::u16string ini = PrinterIni(ctx);
  if (!ini.empty()) WritePrivateProfileStringW(PrinterName(ctx).c_str(), kPresetRefresh, u"1", ini.c_str());
}

// Builds a full path so that loading does not depend on the library search order. The buffer must
// hold kPathChars characters.
bool SystemDllPath(WCHAR* path) {
  const UINT n = GetSystemDirectoryW(path, kPathChars);
  const size_t name = WideLen(kTsDllName, 32);
  // The 1 allows for a backslash that may have to be added, and >= keeps room for the terminator.
  // "C:\Windows\system32" has 19 characters, so 19 + 1 + 15 = 35 plus the terminator. A buffer too
  // small for the directory fails here as well, since the call then returns the size it needs.
  if (n == 0 || n + 1 + name >= static_cast<size_t>(kPathChars)) return false;
  size_t at = n;
  if (path[at - 1] != u'\\') path[at++] = u'\\';
  std::memcpy(path + at, kTsDllName, (name + 1) * sizeof(WCHAR));
  return true;
}

// One operation's connection block and library. The library is freed when
// the session ends; Disconnect closes an open connection once.
class Session {
 public:
  // The zero fill leaves module null, which is what the destructor and the other functions test,
  // so a session whose binding failed needs no cleanup.
  Session() : conn_(std::make_unique<TsConnection>()) { std::memset(conn_.get(), 0, sizeof(TsConnection)); }
  // Frees the library but does not close a connection. Whoever called Connect must call Disconnect
  // before the session ends, because the disconnect function lives in that library.
  ~Session() {
    if (conn_->module) FreeLibrary(conn_->module);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  TsConnection* get() { return conn_.get(); }
  TsConnection* operator->() { return conn_.get(); }
  // Needs a bound library and a server type already set. The handle is stored only on success;
  // connectData must stay unchanged afterwards, as Disconnect hands it back.
  bool Connect() {
    HANDLE h = nullptr;
    DWORD out = 0;
    const DWORD rc =
        conn_->api.connectEx(conn_->serverType, &h, conn_->connectData, conn_->serverBlock, &out);
    if (rc != 0) return false;
    conn_->conn = h;
    connected_ = true;
    return true;
  }
  // 0 when not connected or the disconnect succeeded.
  DWORD Disconnect() {
    if (!connected_) return 0;
    // Cleared before the call, so a disconnect that fails is not tried again and a second call
    // simply returns 0.
    connected_ = false;
    return conn_->api.disconnect(conn_->conn, conn_->connectData, conn_->serverType);
  }
  bool connected() const { return connected_; }

 private:
  std::unique_ptr<TsConnection> conn_;
  bool connected_ = false;
};

// Borrows the context's printer-name slot for the server printer name, as
// the settings-file and results loads name their section by it.
class BorrowPrinterName {
 public:
  // There is a single save slot in the work area, so borrows must not be nested: an inner one
  // would overwrite the saved name with the borrowed one. Without a work area both constructor and
  // destructor do nothing.
  BorrowPrinterName(DriverContext* ctx, const WCHAR* name) : wa_(CtxWork(ctx)) {
    if (!wa_) return;
    std::memcpy(wa_->savedPrinterName, wa_->printerName, sizeof wa_->printerName);
    // A longer name is cut to kNameChars - 1 characters to leave room for the terminator.
    const size_t n = WideLen(name, kNameChars - 1);
    std::memcpy(wa_->printerName, name, n * sizeof(WCHAR));
    wa_->printerName[n] = 0;
  }
  ~BorrowPrinterName() {
    // Runs at the end of the enclosing block, which is why callers put the borrow in braces of its
    // own: code after the brace sees the user's printer name again.
    if (wa_) std::memcpy(wa_->printerName, wa_->savedPrinterName, sizeof wa_->printerName);
  }

 private:
  WorkArea* wa_;
};

// The remote path of a client file for the client's system.
std::u16string RemotePath(const TsConnection* conn, const std::u16string& file) {
  // The client's version must have been queried before. For "p.ini", version 6 gives
  // "%SystemDrive%\_zema\p.ini" and version 4 gives "%SystemRoot%\p.ini"; the variables are sent
  // as text, since they mean the client's folders, not the server's.
  if (conn->client.dwMajorVersion >= 5) return u"%SystemDrive%\\_zema\\" + file;
  return u"%SystemRoot%\\" + file;
}

bool CreateFolder(const std::u16string& path) {
  // The result is ignored because the call also fails when the folder already exists. The
  // attributes decide instead, and a plain file of that name counts as failure.
  CreateDirectoryW(path.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The machine folder and the printer's download folder below it.
bool CreateImportFolder(const std::u16string& folder) {
  // The folder must end in a backslash, and the search starts just before it. In "C:\_zema\P1\" it
  // begins at index 10 and finds the backslash at 8, giving the parent "C:\_zema".
  const size_t cut = folder.rfind(u'\\', folder.size() - 2);
  if (cut == std::u16string::npos) return false;
  // The parent comes first because CreateDirectoryW makes only the last level of a path.
  return CreateFolder(folder.substr(0, cut)) && CreateFolder(folder.substr(0, folder.size() - 1));
}

// Leaves an empty file where an earlier import may have left results. TsLoadDownloadedBidiIni then
// finds no flag in it and clears the results instead of loading old ones.
void ResetLocalFile(const WCHAR* local) {
  DeleteFileW(local);
  HANDLE h = CreateFileW(local, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// The downloads of one list ("Count"/"PresetList%d" or
// "QualityCount"/"QualityList%d"): 1 all done, 2 an entry without a
// backslash ended the downloads (the result so far stands), 0 failure.
int DownloadList(TsConnection* conn, DriverContext* ctx, const std::u16string& ini, const std::u16string& folder,
                 const WCHAR* countKey, const char* entryFormat) {
  // The INI was written on the client, so its sections carry the server printer name and not the
  // local one.
  const std::u16string section = conn->serverPrinter;
  const UINT count = IniCount(section, countKey, ini);
  for (UINT i = 0; i < count; ++i) {
    const std::u16string remote = IniText(section, Format(entryFormat, static_cast<long>(i)), ini);
    const size_t cut = remote.find_last_of(u'\\');
    // A missing entry reads as empty and therefore also ends here.
    if (cut == std::u16string::npos) return 2;
    const std::u16string file = remote.substr(cut + 1);
    // The name comes from the client: a name that would leave the folder
    // ("..", separators) is refused and ends the downloads as a failure.
    if (!TsIsPlainFileName(file.c_str())) return 0;
    // One failed file fails the whole list; files fetched before it stay in the folder.
    if (!TsDownloadFile(conn, remote.c_str(), (folder + file).c_str(), file.c_str(), ctx)) return 0;
  }
  return 1;
}

// The key a list copy uses for an item: its INI key, else its name.
const WCHAR* ItemKey(DriverContext* ctx, WORD id) {
  // The pointer returned belongs to the item record and must not be freed. Null, for an unknown
  // item or one without either name, makes CopyKey skip it.
  const ItemRecord* rec = ItemFindById(ctx, id);
  if (rec == nullptr) return nullptr;
  if (rec->storageKey && rec->storageKey[0]) return rec->storageKey;
  return rec->extra && rec->extra->name && rec->extra->name[0] ? rec->extra->name : nullptr;
}

void CopyKey(const std::u16string& fromSection, const std::u16string& toSection, const WCHAR* key,
             const std::u16string& from, const std::u16string& to, bool skipEmpty = false) {
  if (key == nullptr) return;
  // A key missing from the source reads as empty and is still written, replacing an older value at
  // the destination, unless skipEmpty is set.
  const std::u16string value = IniText(fromSection, key, from);
  if (skipEmpty && value.empty()) return;
  WritePrivateProfileStringW(toSection.c_str(), key, value.c_str(), to.c_str());
}

// Free sizes or stamps: the count of the language section, then per entry
// "ZstVersion" when not empty and the keys of the given items.
void CopyNumberedSections(DriverContext* ctx, const std::u16string& from, const std::u16string& to,
                          const WCHAR* countKey, const char* sectionFormat, const WORD* ids, size_t idCount) {
  const std::u16string language = CtxStepTable().languageSection ? CtxStepTable().languageSection(ctx) : u"";
  const UINT count = IniCount(language, countKey, from);
  // Writes the bounded count, so the destination announces no more entries than the loop below
  // goes through.
  WritePrivateProfileStringW(language.c_str(), countKey, Format("%ld", count).c_str(), to.c_str());
  for (UINT i = 0; i < count; ++i) {
    // Entry number and language section together name the section: entry 0 with a language section
    // "ABC" is "FreeSize0ABC".
    const std::u16string section = Format(sectionFormat, static_cast<long>(i), language);
    CopyKey(section, section, u"ZstVersion", from, to, true);
    for (size_t k = 0; k < idCount; ++k) CopyKey(section, section, ItemKey(ctx, ids[k]), from, to);
  }
}

// A list ("Count"/"PresetList%d" or "QualityCount"/"QualityList%d") of the
// server printer's section into the user's printer section, each file
// re-based into the machine data folder. As the download stops at an
// entry without a backslash, so does the copy; an entry whose file name is
// not a plain name ends it too. "Count" says how many were copied.
UINT CopyList(DriverContext* ctx, TsConnection* conn, const std::u16string& from, const std::u16string& to,
              const std::u16string& machineFolder, const WCHAR* countKey, const char* entryFormat, bool withComment) {
  const std::u16string source = conn->serverPrinter;
  const std::u16string dest = PrinterName(ctx);
  const UINT count = IniCount(source, countKey, from);
  UINT copied = 0;
  // The index doubles as the result. If the third of five entries is refused, the loop ends with
  // copied at 2, and 2 is what gets written and returned.
  for (; copied < count; ++copied) {
    const std::u16string key = Format(entryFormat, static_cast<long>(copied));
    const std::u16string path = IniText(source, key, from);
    if (path.find(u'\\') == std::u16string::npos) break;
    const std::u16string file = LastComponent(path);
    if (!TsIsPlainFileName(file.c_str())) break;
    // Only the path is rewritten here, the file itself is not copied: "C:\x\a.dat" becomes the
    // machine folder followed by "a.dat".
    WritePrivateProfileStringW(dest.c_str(), key.c_str(), (machineFolder + file).c_str(), to.c_str());
    CopyKey(source, dest, (key + u"Name").c_str(), from, to);
    if (withComment) CopyKey(source, dest, (key + u"Comment").c_str(), from, to);
  }
  // Written after the loop because only then is the real count known. Higher entries left from an
  // earlier copy are not deleted, they merely fall outside the count.
  WritePrivateProfileStringW(dest.c_str(), countKey, Format("%ld", copied).c_str(), to.c_str());
  return copied;
}

// Each listed file of the download folder through the context into the
// user's list entry (list 0 presets, 1 quality sets), under an undo
// snapshot so the context's own settings come back afterwards.
void CopyListFiles(DriverContext* ctx, TsConnection* conn, const std::u16string& from, const std::u16string& folder,
                   UINT count, const char* entryFormat, DWORD flags, int list) {
  // Leaves before the snapshot is pushed, so that each push is matched by the pop at the end; the
  // break inside the loop reaches that pop too.
  if (count == 0 || !CtxStepTable().loadSettingsFile) return;
  CtxPushSnapshot(ctx);
  for (UINT i = 0; i < count; ++i) {
    const std::u16string file = LastComponent(IniText(conn->serverPrinter, Format(entryFormat, i), from));
    if (!TsIsPlainFileName(file.c_str())) break;
    int loaded = 0;
    {
      // The file's section bears the server printer name, so the load needs it in place. The
      // borrow ends before the values are saved, which belongs to the user's own printer.
      BorrowPrinterName borrow(ctx, conn->serverPrinter);
      loaded = CtxStepTable().loadSettingsFile(ctx, (folder + file).c_str(), flags);
    }
    // A file that did not load is skipped, but the index still advances, so the user's list
    // entries keep the numbers of the INI entries.
    if (loaded && CtxStepTable().saveUserListValues) CtxStepTable().saveUserListValues(ctx, list, static_cast<int>(i));
  }
  CtxPopSnapshot(ctx, 1);
}

// Prefers the driver information already held in the work area and asks the spooler only without
// it. An empty result means the path could not be found.
std::u16string UiLibraryPath(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa && wa->driverInfo && wa->driverInfo->pConfigFile) return wa->driverInfo->pConfigFile;
  DWORD needed = 0;
  // Called without a buffer just to learn the size; its failure is expected, and only needed
  // matters.
  GetPrinterDriverW(ctx->printer, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) return u"";
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(ctx->printer, nullptr, 3, buffer.data(), needed, &needed)) return u"";
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  // The path lies inside the local buffer, so it has to be copied into the returned string before
  // the buffer goes away.
  return info->pConfigFile ? info->pConfigFile : u"";
}

// The bound library and the server type for the printer; the name is the
// context's printer name.
bool BindAndQuery(Session& s, DriverContext* ctx) {
  // The order matters: the query calls through the table that the binding fills.
  return TsBindServiceApi(s.get()) && TsQueryServerType(s.get(), PrinterName(ctx).c_str());
}

}  // namespace

// Needs both the registry flag and the library file. The library is only looked for, not loaded,
// so a later binding can still fail.
BOOL TsServiceAvailable() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTsRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  DWORD value = 0, type = 0, size = sizeof value;
  const LONG rc = RegQueryValueExW(key, kTsRegistryFlag, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // The value must be a REG_DWORD of exactly 1; four binary bytes with the same content do not
  // count. A longer value already fails in the query for lack of room.
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value || value != 1) return FALSE;
  WCHAR path[kPathChars];
  if (!SystemDllPath(path)) return FALSE;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL TsServiceUsable(HANDLE printer) { return TsServiceAvailable() && SysTestTerminalServer(printer) ? TRUE : FALSE; }

// All or nothing: on failure no module stays loaded. On success the module belongs to the
// connection and its owner must free it. Expects a connection without a module, as a second
// binding would overwrite the handle.
BOOL TsBindServiceApi(TsConnection* conn) {
  WCHAR path[kPathChars];
  if (conn == nullptr || !SystemDllPath(path)) return FALSE;
  conn->module = LoadLibraryW(path);
  if (conn->module == nullptr) return FALSE;
  // Collected locally first, so the connection's table is not touched until every name has
  // resolved.
  FARPROC slots[kTsExportCount] = {};
  for (int i = 0; i < kTsExportCount; ++i) {
    slots[i] = GetProcAddress(conn->module, kTsExportNames[i]);
    if (slots[i] == nullptr) {
      FreeLibrary(conn->module);
      // Nulled so that the Session destructor does not free the library a second time.
      conn->module = nullptr;
      return FALSE;
    }
  }
  static_assert(sizeof slots == sizeof conn->api);
  // Slots are matched by position alone, so the name list and the fields of TsServiceApi must keep
  // the same order. The assertion compares only sizes and would not notice two entries swapped.
  std::memcpy(&conn->api, slots, sizeof slots);
  return TRUE;
}

// The server type is stored even when the name is refused and FALSE returned; callers that need
// only the type rely on this and ignore the result.
BOOL TsQueryServerType(TsConnection* conn, const WCHAR* printerName) {
  if (conn == nullptr || conn->module == nullptr || printerName == nullptr) return FALSE;
  std::memset(conn->serverPrinter, 0, sizeof conn->serverPrinter);
  const DWORD type = conn->api.getServerType(printerName, sizeof conn->serverPrinter, sizeof conn->serverBlock,
                                             conn->serverPrinter, conn->serverBlock);
  // Only the low byte is the type: a result of 0x0112 gives 0x12, which is 18.
  conn->serverType = static_cast<BYTE>(type & 0xFF);
  // The name must end inside its 260 characters: an unterminated name is
  // one of 260 characters or more, which no path or section here can hold.
  const size_t n = WideLen(conn->serverPrinter, kTsNameChars);
  if (n >= static_cast<size_t>(kTsNameChars)) {
    conn->serverPrinter[kTsNameChars - 1] = 0;
    conn->serverPrinter[0] = 0;
    return FALSE;
  }
  // An empty name converts successfully and so returns TRUE; a name too long for the ANSI buffer
  // does not.
  return ToAnsi(conn->serverPrinter, conn->serverPrinterAnsi) ? TRUE : FALSE;
}

// The out buffer must hold kTsNameChars characters. Characters are dropped, not replaced, so
// "\\srv\P1" becomes "srvP1" and names one folder instead of several levels.
BOOL TsStripPathChars(const WCHAR* name, WCHAR* out) {
  out[0] = 0;
  if (name == nullptr || WideLen(name, kTsNameChars) >= static_cast<size_t>(kTsNameChars)) return FALSE;
  size_t n = 0;
  bool onlyDots = true;
  for (const WCHAR* p = name; *p; ++p) {
    switch (*p) {
      // The continue belongs to the for loop, so it skips the copy below.
      case u'"': case u'*': case u'/': case u'<': case u'>': case u'?': case u'\\': case u'|': continue;
      default: break;
    }
    if (*p != u'.') onlyDots = false;
    out[n++] = *p;
  }
  out[n] = 0;
  // A name of dots alone, such as "..", would mean the current or the parent folder, so it is
  // refused like an empty one.
  if (n == 0 || onlyDots) {
    out[0] = 0;
    return FALSE;
  }
  return TRUE;
}

// Refuses a name instead of repairing it. "a.dat" passes, "..\a.dat" fails at the backslash, and
// ".." passes the loop but fails for being only dots.
BOOL TsIsPlainFileName(const WCHAR* name) {
  if (name == nullptr || name[0] == 0) return FALSE;
  const size_t n = WideLen(name, kTsNameChars);
  if (n >= static_cast<size_t>(kTsNameChars)) return FALSE;
  bool onlyDots = true;
  for (size_t i = 0; i < n; ++i) {
    const WCHAR c = name[i];
    // A colon would introduce a drive or a stream of a file, so it is refused together with the
    // separators and control characters.
    if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return FALSE;
    if (c != u'.') onlyDots = false;
  }
  return onlyDots ? FALSE : TRUE;
}

// Computes the path without creating anything. The same printer name gives the same folder, which
// is how the later user copy finds what the import downloaded. On failure the result is empty.
BOOL TsDownloadFolder(DriverContext* ctx, WCHAR* folder) {
  folder[0] = 0;
  WCHAR stripped[kTsNameChars];
  if (!TsStripPathChars(PrinterName(ctx).c_str(), stripped)) return FALSE;
  // "%SystemDrive%" is the drive of the Windows directory.
  WCHAR windows[kPathChars] = {};
  // Needs a drive letter path; a Windows directory on a network share has no drive to take.
  if (GetWindowsDirectoryW(windows, kPathChars) < 2 || windows[1] != u':') return FALSE;
  const std::u16string path = std::u16string(windows, 2) + kDataFolder + stripped + u"\\";
  // The limit is that of the ANSI buffers the library calls use. Once a file name is appended,
  // ToAnsi checks the length again.
  if (path.size() >= static_cast<size_t>(kTsAnsiBytes)) return FALSE;
  std::memcpy(folder, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

int TsImportState(DriverContext* ctx) {
  if (ctx == nullptr || !TsServiceUsable(ctx->printer)) return 0;
  DWORD connected = 0;
  // A value that cannot be read counts as not yet imported. So 0 means not usable here, 1 already
  // imported and 2 still to do.
  return ReadState(ctx->printer, kTsKeyConnection, &connected) && connected == 1 ? 1 : 2;
}

LONG TsImportByConnectEx(DriverContext* ctx) {
  const int state = TsImportState(ctx);
  // Passes 0 and 1 straight on, so an import done earlier is reported as success without
  // contacting the client again.
  if (state != 2) return state;
  if (!TsImportClientConfig(ctx)) return 0;
  // Both marks follow a complete import only, so a failed one is tried again on the next call. The
  // INI mark of 1 means downloaded but not yet copied for the user; TsImportUserDataSets raises it
  // to 2.
  WriteState(ctx->printer, kTsKeyConnection, 1);
  WriteState(ctx->printer, kTsKeyIni, 1);
  return 1;
}

int TsImportClientConfig(DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  Session s;
  const std::u16string name = PrinterName(ctx);
  // A server printer name that is refused ends the import before the
  // service is asked to change anything.
  if (!TsBindServiceApi(s.get()) || !TsQueryServerType(s.get(), name.c_str())) return 0;
  // 19 is cleared as 17 and then ends the import.
  const bool clearOnly = s->serverType == kTsServerClearOnly;
  if (clearOnly) s->serverType = kTsServerClient;
  if (s->serverType != kTsServerClient && s->serverType != kTsServerImport) return 0;
  // The clear comes first in the condition, so it also runs for type 19, and only then does
  // clearOnly end the import with 0.
  if (s->api.saveInformationClear(name.c_str(), s->serverType) != 0 || clearOnly) return 0;
  // Each step needs the one before: the system version is asked over the open connection, and the
  // downloads need that version to build the remote paths.
  bool ok = s.Connect() && s->api.clientOsType(s->conn, s->serverType, &s->client) == 0 &&
            TsDownloadFiles(s.get(), ctx) != 0;
  if (ok) {
    // The connection travels as an opaque HANDLE, the form in which TsFetchPrinterDataValue takes
    // it and casts it back. It must happen while the connection is open.
    if (CtxStepTable().loadClientDeviceItems) CtxStepTable().loadClientDeviceItems(ctx, reinterpret_cast<HANDLE>(s.get()));
    MarkPresetRefresh(ctx);
  }
  // Reached after success and failure alike. A failed disconnect turns the import into a failure,
  // though the downloaded files and the refresh mark remain.
  if (s.Disconnect() != 0) ok = false;
  if (!ok) return 0;
  const std::u16string ui = UiLibraryPath(ctx);
  // Takes no connection handle, so it can follow the disconnect, but the library must still be
  // loaded.
  if (s->api.setDevmode(s->serverType, name.c_str(), ui.c_str(), u"DrvConvertDevMode", 0, 0) != 0) return 0;
  WCHAR folder[kPathChars];
  if (!TsDownloadFolder(ctx, folder)) return 0;
  const std::u16string ini = std::u16string(folder) + LastComponent(PrinterIni(ctx));
  // Set last, in the downloaded INI: it tells TsImportUserDataSets that the folder holds a
  // finished import.
  WritePrivateProfileStringW(kTsSectionTslink, kTsKeyFlg, u"1", ini.c_str());
  return 1;
}

// The order is fixed: the folder must exist before any file arrives, and the printer INI must be
// there before its lists can be read.
int TsDownloadFiles(TsConnection* conn, DriverContext* ctx) {
  WCHAR folderBuffer[kPathChars];
  if (!TsDownloadFolder(ctx, folderBuffer)) return 0;
  const std::u16string folder = folderBuffer;
  if (!CreateImportFolder(folder)) return 0;
  const std::u16string iniName = LastComponent(PrinterIni(ctx));
  if (!TsIsPlainFileName(iniName.c_str())) return 0;
  if (!TsDownloadFile(conn, RemotePath(conn, kBidiIniFile).c_str(), (folder + kBidiIniFile).c_str(), kBidiIniFile,
                      ctx))
    return 0;
  if (!TsDownloadFile(conn, RemotePath(conn, iniName).c_str(), (folder + iniName).c_str(), iniName.c_str(), ctx))
    return 0;
  const std::u16string ini = folder + iniName;
  const int presets = DownloadList(conn, ctx, ini, folder, u"Count", "PresetList%ld");
  // An early end of the preset list counts as success but skips the quality list too.
  if (presets != 1) return presets == 2 ? 1 : 0;
  const int qualities = DownloadList(conn, ctx, ini, folder, u"QualityCount", "QualityList%ld");
  return qualities != 0 ? 1 : 0;
}

int TsDownloadFile(TsConnection* conn, const WCHAR* remote, const WCHAR* local, const WCHAR* fileName,
                   DriverContext*) {
  if (conn == nullptr || conn->module == nullptr) return 0;
  // Both paths go into buffers of the connection that the next download overwrites.
  if (!ToAnsi(remote, conn->remote) || !ToAnsi(local, conn->local)) return 0;
  // Case counts in this comparison. RemotePath does not produce such paths, but a list entry from
  // the client's INI can be one.
  const bool driverPath = std::strncmp(conn->remote, "%Driver%", 8) == 0;
  DWORD size = 0;
  DWORD rc = conn->api.regFileGetSize(conn->conn, conn->serverType, conn->remote, 1,
                                      driverPath ? conn->serverPrinterAnsi : nullptr, &size);
  if (rc != 0) return 0;
  if (size > 0) {
    // An empty client file is not fetched, yet counts as success; only the device-query INI then
    // has its local copy reset.
    rc = conn->api.getDataFile(conn->conn, conn->serverType, conn->remote, conn->local, 0, 0, size);
  } else if (fileName && SameNoCase(fileName, kBidiIniFile)) {
    ResetLocalFile(local);
  }
  return rc == 0 ? 1 : 0;
}

// Reads one value from the client, stores it for the given printer and hands it to the caller. The
// type reported is the regType passed in, not one learned from the client. Needs an open
// connection.
BOOL TsFetchPrinterDataValue(HANDLE printer, const WCHAR* name, DWORD* type, BYTE* buffer, DWORD size, DWORD* got,
                             DWORD regType, HANDLE connection) {
  auto* conn = reinterpret_cast<TsConnection*>(connection);
  if (conn == nullptr || conn->module == nullptr || name == nullptr || buffer == nullptr || size == 0) return FALSE;
  char value[kTsAnsiBytes];
  if (!ToAnsi(name, value)) return FALSE;
  DWORD reported = 0;
  if (conn->api.getPrinterDataSize(conn->conn, conn->serverType, conn->serverPrinterAnsi, kPrinterDriverData, value,
                                   &reported) != 0)
    return FALSE;
  // The size is checked before anything is fetched, and the fetch goes to
  // a block of the expected size: the caller's buffer only ever receives a
  // value of exactly the size it asked for.
  if (reported != size) return FALSE;
  std::vector<BYTE> data(size, 0);
  if (conn->api.getPrinterData(conn->conn, conn->serverType, conn->serverPrinterAnsi, kPrinterDriverData, value, size,
                               data.data()) != 0)
    return FALSE;
  // The result is ignored: the caller gets the value even if it could not be stored.
  SetPrinterDataW(printer, const_cast<WCHAR*>(name), regType, data.data(), size);
  std::memcpy(buffer, data.data(), size);
  if (type) *type = regType;
  if (got) *got = size;
  return TRUE;
}

// TRUE does not mean that something was copied, only that the service is usable and the folder
// could be named. Progress is kept in the INI flag: 0 no import, 1 downloaded, 2 copied.
BOOL TsImportUserDataSets(DriverContext* ctx) {
  if (ctx == nullptr || !TsServiceUsable(ctx->printer)) return FALSE;
  WCHAR folder[kPathChars];
  if (!TsDownloadFolder(ctx, folder)) return FALSE;
  const std::u16string ini = std::u16string(folder) + LastComponent(PrinterIni(ctx));
  const UINT flag = GetPrivateProfileIntW(kTsSectionTslink, kTsKeyFlg, 0, ini.c_str());
  DWORD connected = 0;
  ReadState(ctx->printer, kTsKeyConnection, &connected);
  // The printer data does not record an import, but the flag in the download folder may: then the
  // printer's marks are brought up to the flag. With flag 2 the marks are set and nothing is
  // copied.
  if (connected != 1) {
    if (flag != 0) {
      WriteState(ctx->printer, kTsKeyConnection, 1);
      WriteState(ctx->printer, kTsKeyIni, flag);
    }
    if (flag != 1) return TRUE;
  }
  DWORD state = 0;
  // Fills in only a missing or zero state; a state already recorded is kept.
  if ((!ReadState(ctx->printer, kTsKeyIni, &state) || state == 0) && flag != 0) WriteState(ctx->printer, kTsKeyIni, flag);
  if (flag != 1) return TRUE;
  Session s;
  // No connection is opened: the files are local by now, and only the server printer name is
  // needed to find their sections.
  if (!BindAndQuery(s, ctx)) return TRUE;
  if (TsCopyUserDataSets(s.get(), ctx)) {
    TsLoadDownloadedBidiIni(s.get(), ctx);
    // Both marks move to 2 only after the copy succeeded, so a refused copy leaves the flag at 1
    // and is tried again on the next call.
    WriteState(ctx->printer, kTsKeyIni, 2);
    WritePrivateProfileStringW(kTsSectionTslink, kTsKeyFlg, u"2", ini.c_str());
  }
  return TRUE;
}

// Merges the downloaded INI into the user's. The connection serves only for its server printer
// name, so it need not be open.
int TsCopyUserDataSets(TsConnection* conn, DriverContext* ctx) {
  WCHAR folderBuffer[kPathChars];
  if (conn == nullptr || ctx == nullptr || !TsDownloadFolder(ctx, folderBuffer)) return 0;
  const std::u16string folder = folderBuffer;
  const std::u16string to = PrinterIni(ctx);
  const std::u16string iniName = LastComponent(to);
  const std::u16string from = folder + iniName;
  WCHAR machineIni[kPathChars] = {};
  if (CtxStepTable().machineDataPath) CtxStepTable().machineDataPath(ctx, iniName.c_str(), machineIni);
  machineIni[kPathChars - 1] = 0;
  // If the user's INI is the machine's own, there is no separate user file to copy into. The 0
  // keeps the caller from marking the copy as done.
  if (to.empty() || machineIni[0] == 0 || SameNoCase(to, machineIni)) return 0;
  // Cuts the file name off the end and keeps the backslash: "D:\data\p.ini" without "p.ini" is
  // "D:\data\". This relies on the path ending in the name passed in.
  const std::u16string machineFolder = std::u16string(machineIni).substr(0, std::u16string(machineIni).size() - iniName.size());

  // The items supply only key names, through ItemKey; the values are copied as text from one INI
  // to the other.
  static constexpr WORD kFreeSizeItems[] = {ItemId::wdmFreeSizeName, ItemId::wdmFreeSizeWidth,
                                            ItemId::wdmFreeSizeLength, ItemId::wdmFreeSizeTray,
                                            ItemId::wdmFreeSizeOrient};
  static constexpr WORD kStampItems[] = {
      ItemId::zdmWmKind,       ItemId::wdmWmOpaque,     ItemId::wdmWmUnit,      ItemId::wdmWmDensity,
      ItemId::wdmWmEffect,     ItemId::wdmWmPosi,       ItemId::wdmWmPosiTile,  ItemId::wdmWmPage,
      ItemId::wdmWmStartPage,  ItemId::wdmWmEndPage,    ItemId::wdmWmAngle,     ItemId::zdmWmID,
      ItemId::wdmWmFontName,   ItemId::wdmWmFontPoint,  ItemId::wdmWmColor,     ItemId::wdmWmColorR,
      ItemId::wdmWmColorG,     ItemId::wdmWmColorB,     ItemId::wdmWmFontStyle, ItemId::wdmWmFontScale,
      ItemId::wdmWmChar,       ItemId::wdmWmImage,      ItemId::wdmWmCharName,  ItemId::wdmWmImageName,
      ItemId::wdmWmFont,       ItemId::wdmWMPrinterStamp2PlanePrint,           ItemId::wdmWMFuncSelectOrder};
  static_assert(std::size(kStampItems) == 27);
  CopyNumberedSections(ctx, from, to, u"FreeSizeCount", "FreeSize%ld", kFreeSizeItems, std::size(kFreeSizeItems));
  CopyNumberedSections(ctx, from, to, u"StampCount", "Stamp%ld", kStampItems, std::size(kStampItems));
  const UINT presets = CopyList(ctx, conn, from, to, machineFolder, u"Count", "PresetList%ld", true);
  const UINT qualities = CopyList(ctx, conn, from, to, machineFolder, u"QualityCount", "QualityList%ld", false);
  // Uses the count CopyList returned, not the one in the INI, so entries behind a refused one are
  // not loaded.
  CopyListFiles(ctx, conn, from, folder, presets, "PresetList%ld", 0x8004, 0);
  CopyListFiles(ctx, conn, from, folder, qualities, "QualityList%ld", 0x10, 1);
  return 1;
}

int TsLoadDownloadedBidiIni(TsConnection* conn, DriverContext* ctx) {
  WCHAR folder[kPathChars];
  if (conn == nullptr || ctx == nullptr || !TsDownloadFolder(ctx, folder)) return 0;
  const std::u16string file = std::u16string(folder) + kBidiIniFile;
  // The default equals the value that means no results, so a missing file, an emptied one and an
  // explicit 7 all clear the stored results.
  if (GetPrivateProfileIntW(conn->serverPrinter, u"BidiFlag", 7, file.c_str()) == 7) {
    BidiIniClear(ctx);
    return 1;
  }
  {
    // The downloaded file names its section by the server printer. The borrow ends before the
    // results are saved, so they are stored under the user's own printer name.
    BorrowPrinterName borrow(ctx, conn->serverPrinter);
    BidiIniLoadResultsFrom(ctx, file.c_str());
  }
  BidiIniSaveResults(ctx);
  MarkPresetRefresh(ctx);
  return 1;
}

// The buffer must hold DmTotalSize() bytes. It may be null when only the server type is wanted;
// the type is then filled in and FALSE returned without connecting.
BOOL TsGetClientDevmode(DriverContext* ctx, BYTE* buffer, BYTE* serverType) {
  if (ctx == nullptr || !TsServiceUsable(ctx->printer)) return FALSE;
  Session s;
  if (!TsBindServiceApi(s.get())) return FALSE;
  // Kept instead of tested at once, so that the server type is still reported when the name is
  // refused.
  const BOOL named = TsQueryServerType(s.get(), PrinterName(ctx).c_str());
  if (serverType) *serverType = s->serverType;
  if (s->serverType != kTsServerImport || !named || buffer == nullptr) return FALSE;
  bool ok = false;
  if (s.Connect()) {
    DWORD size = 0;
    // The devmode is read only when the client's is exactly the driver's
    // size, into a block of that size; the caller's buffer is written only
    // after the whole read succeeded.
    if (s->api.devmodeSize(s->conn, s->serverType, s->serverPrinterAnsi, &size) == 0 && size == DmTotalSize()) {
      std::vector<BYTE> dm(size, 0);
      if (s->api.devmode(s->conn, s->serverType, s->serverPrinterAnsi, size, dm.data()) == 0) {
        std::memcpy(buffer, dm.data(), size);
        ok = true;
      }
    }
  }
  // Does nothing if the connection was not opened. Its result is ignored because the devmode has
  // already been copied.
  s.Disconnect();
  return ok ? TRUE : FALSE;
}

BOOL TsClearServerSavedInfo(DriverContext* ctx) {
  if (ctx == nullptr) return FALSE;
  Session s;
  const std::u16string name = PrinterName(ctx);
  if (!TsBindServiceApi(s.get())) return FALSE;
  // The result is ignored because only the type matters here: the clear is addressed by the local
  // printer name, not the server's.
  TsQueryServerType(s.get(), name.c_str());
  BYTE type = s->serverType;
  const bool clearOnly = type == kTsServerClearOnly;
  if (clearOnly) type = kTsServerClient;
  if (type != kTsServerClient && type != kTsServerImport) return FALSE;
  // Type 19 is cleared as 17 but still returns FALSE, in line with the import, which it also ends.
  return s->api.saveInformationClear(name.c_str(), type) == 0 && !clearOnly ? TRUE : FALSE;
}

// TRUE means that the library was asked, not that the type is one of the known ones. When it
// returns FALSE, the caller's serverType is left untouched.
BOOL TsGetServerType(HANDLE printer, const WCHAR* printerName, BYTE* serverType) {
  if (printerName == nullptr || serverType == nullptr) return FALSE;
  if (!SysIsTerminalServer(printer) || !TsServiceAvailable()) return FALSE;
  Session s;
  if (!TsBindServiceApi(s.get())) return FALSE;
  // A refused name does not matter here, since the type has been stored by then.
  TsQueryServerType(s.get(), printerName);
  *serverType = s->serverType;
  return TRUE;
}
