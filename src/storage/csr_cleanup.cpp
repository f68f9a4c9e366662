// Clean-up of client-side-rendering data (see csr_cleanup.h).
#include "storage/csr_cleanup.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "plat/load.h"
#include "settings/context.h"
#include "settings/sys_memory.h"
#include "settings/sys_mutex.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/store_access.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

// The prefix of a client-side-rendering name, as bytes and as text.
constexpr BYTE kPrefixBytes[6] = {'\\', '\\', 'C', 'S', 'R', '|'};
constexpr WCHAR kPrefix[] = u"\\\\CSR|";
constexpr size_t kPrefixLength = 6;

constexpr WCHAR kMarkerSection[] = u"COMMON";
constexpr WCHAR kMarkerKey[] = u"CSRIniCorrectDone";
constexpr WCHAR kInitIniName[] = u"norvauser.ini";
constexpr WCHAR kAdminIniName[] = u"ZEMA.ini";

const WCHAR* const kUserJobCodeKeys[] = {
    u"SOFTWARE\\NORVA\\JOBCODE\\JCBillingCode", u"SOFTWARE\\NORVA\\JOBCODE\\JCDocBoxPassword",
    u"SOFTWARE\\NORVA\\JOBCODE\\JCInfo1",       u"SOFTWARE\\NORVA\\JOBCODE\\JCJobID",
    u"SOFTWARE\\NORVA\\JOBCODE\\JCOwnerID",     u"SOFTWARE\\NORVA\\JOBCODE\\JCPrintPassword",
    u"SOFTWARE\\NORVA\\JOBCODE\\JCUserID",      u"SOFTWARE\\NORVA\\JOBCODE\\JCUserName",
};
const WCHAR* const kDriverJobCodeKeys[] = {
    u"SOFTWARE\\NORVA\\JOBCODE\\JCDriverLanguage",
    u"SOFTWARE\\NORVA\\JOBCODE\\JCDriverPDL",
    u"SOFTWARE\\NORVA\\JOBCODE\\JCDriverVersion",
};
constexpr int kUserKeyCount = sizeof(kUserJobCodeKeys) / sizeof(kUserJobCodeKeys[0]);
constexpr int kDriverKeyCount = sizeof(kDriverJobCodeKeys) / sizeof(kDriverJobCodeKeys[0]);

// A replaced file is tried again when another writer changed it between the
// read and the replace; after this many tries it is left as it is.
constexpr int kReplaceTries = 3;

bool IsLeadByte(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool StartsDroppedSection(const BYTE* in, size_t size, size_t at) {
  if (in[at] != '[' || size - at <= kPrefixLength) return false;
  for (size_t k = 0; k < kPrefixLength; ++k)
    if (in[at + 1 + k] != kPrefixBytes[k]) return false;
  return true;
}

// Whether the bytes hold a dropped section's header ('[' and the prefix)
// anywhere, whatever comes before it.
bool HoldsDroppedHeader(const std::vector<BYTE>& bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text.find("[\\\\CSR|") != std::string_view::npos;
}

// Closes a file handle when the scope ends.
struct FileHandle {
  HANDLE h;
  explicit FileHandle(HANDLE handle) : h(handle) {}
  ~FileHandle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// The whole file into bytes; false when it cannot be opened or read whole.
bool ReadWhole(const WCHAR* file, std::vector<BYTE>* bytes) {
  FileHandle f(CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(f.h, &high);
  if (size == INVALID_FILE_SIZE || high != 0) return false;
  bytes->assign(size, 0);
  DWORD done = 0;
  if (size != 0 && (!ReadFile(f.h, bytes->data(), size, &done, nullptr) || done != size)) return false;
  // A file that grew after its size was taken is read again by the caller's
  // next try rather than cut here.
  BYTE extra = 0;
  return ReadFile(f.h, &extra, 1, &done, nullptr) && done == 0;
}

// A temporary name beside file, unique to this process and thread.
bool TempNameFor(const WCHAR* file, WCHAR* out, size_t chars) {
  WCHAR suffix[48];
  WFormat(suffix, 48, u".%lu.%lu.zematmp", static_cast<DWORD>(GetCurrentProcessId()),
          static_cast<DWORD>(GetCurrentThreadId()));
  const size_t a = WStrLen(file), b = WStrLen(suffix);
  if (a == 0 || a + b + 1 > chars) return false;
  for (size_t i = 0; i < a; ++i) out[i] = file[i];
  for (size_t i = 0; i < b; ++i) out[a + i] = suffix[i];
  out[a + b] = 0;
  return true;
}

// Writes bytes to a temporary beside file and renames it over file, unless
// file no longer holds expected (another writer got there first: false
// with *raced set). The file's attributes go to the replacement.
bool ReplaceWhole(const WCHAR* file, const std::vector<BYTE>& expected, const BYTE* bytes, size_t size,
                  bool* raced) {
  *raced = false;
  WCHAR temp[kNameChars + 48];
  if (!TempNameFor(file, temp, sizeof temp / sizeof temp[0])) return false;
  bool written = false;
  {
    FileHandle f(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) return false;
    DWORD done = 0;
    written = (size == 0 || (WriteFile(f.h, bytes, static_cast<DWORD>(size), &done, nullptr) && done == size)) &&
              FlushFileBuffers(f.h);
  }
  std::vector<BYTE> now;
  if (written && (!ReadWhole(file, &now) || now != expected)) {
    *raced = true;
    written = false;
  }
  if (written) {
    const DWORD attributes = GetFileAttributesW(file);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      written = false;  // a read-only file is not rewritten, as a direct write would be refused
    } else if (attributes != INVALID_FILE_ATTRIBUTES && attributes != FILE_ATTRIBUTE_NORMAL) {
      SetFileAttributesW(temp, attributes);
    }
  }
  if (!written || !MoveFileExW(temp, file, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temp);
    return false;
  }
  return true;
}

// Folder part of path (without the last '\') into out; false when none.
bool FolderOf(const WCHAR* path, WCHAR* out, size_t chars) {
  const WCHAR* name = PathFindFileName(path);
  if (name == path) return false;
  const size_t n = static_cast<size_t>(name - path) - 1;
  if (n == 0 || n + 1 > chars) return false;
  for (size_t i = 0; i < n; ++i) out[i] = path[i];
  out[n] = 0;
  return true;
}

// folder + '\' + name into out; false when it does not fit.
bool JoinPath(WCHAR* out, size_t chars, const WCHAR* folder, const WCHAR* name) {
  const size_t a = WStrLen(folder), b = WStrLen(name);
  if (a == 0 || b == 0) return false;
  const bool slash = folder[a - 1] != u'\\';
  if (a + (slash ? 1 : 0) + b + 1 > chars) return false;
  size_t at = 0;
  for (size_t i = 0; i < a; ++i) out[at++] = folder[i];
  if (slash) out[at++] = u'\\';
  for (size_t i = 0; i < b; ++i) out[at++] = name[i];
  out[at] = 0;
  return true;
}

// The printer information to work on: the caller's, or fetched (and then
// owned by this holder).
class InfoHolder {
 public:
  InfoHolder(HANDLE printer, const PRINTER_INFO_2W* given) : info_(given) {
    if (info_ == nullptr && printer != nullptr) {
      owned_ = SysGetPrinter(printer, 2);
      info_ = reinterpret_cast<const PRINTER_INFO_2W*>(owned_);
    }
  }
  ~InfoHolder() { SysFree(owned_); }
  InfoHolder(const InfoHolder&) = delete;
  InfoHolder& operator=(const InfoHolder&) = delete;
  const PRINTER_INFO_2W* get() const { return info_; }

 private:
  const PRINTER_INFO_2W* info_;
  BYTE* owned_ = nullptr;
};

// The last per-printer INIs whose clean-up changed nothing, each kept with
// the machine's store generation and the process's state stamp taken before
// its files were read, the marker asked for and the answer: every job's
// start and page events and every entry of the settings sheet clean the
// same INIs (the machine's and the user's) and their companions again, and
// while both numbers stay the same the files would be found as they were.
// A clean-up that wrote the marker is not kept: inside a profile batch that
// write is held, and the numbers do not move until the batch ends. Holds no
// heap block: the library may be unloaded before the process ends.
struct CleanSlot {
  ULONGLONG generation = 0;  // 0: nothing kept
  ULONGLONG stamp = 0;
  int marker = 0;
  int answer = 0;
  WCHAR ini[kPathChars] = {};
};
struct CleanMemo {
  std::mutex mu;
  CleanSlot slots[4];
  unsigned next = 0;  // the slot a new INI takes
};
CleanMemo g_cleanMemo;

// The numbers a clean-up would be kept with; false when nothing can be
// kept (the machine cannot tell, or the thread acts for another user).
struct CleanKey {
  ULONGLONG generation;
  ULONGLONG stamp;
};
bool KeyOfClean(CleanKey* key) {
  key->generation = PlatStoreGeneration();
  key->stamp = PlatStateStamp();
  return key->generation != 0 && key->stamp != 0;
}

CleanSlot* SlotOf(CleanMemo& memo, const WCHAR* ini, int marker) {
  for (CleanSlot& slot : memo.slots)
    if (slot.generation != 0 && slot.marker == marker && WStrCmp(slot.ini, ini) == 0) return &slot;
  return nullptr;
}

bool FoundClean(const CleanKey& key, const WCHAR* ini, int marker, int* answer) {
  CleanMemo& memo = g_cleanMemo;
  std::lock_guard<std::mutex> lock(memo.mu);
  const CleanSlot* slot = SlotOf(memo, ini, marker);
  if (!slot || slot->generation != key.generation || slot->stamp != key.stamp) return false;
  *answer = slot->answer;
  return true;
}

void KeepClean(const CleanKey& key, const WCHAR* ini, int marker, int answer) {
  CleanMemo& memo = g_cleanMemo;
  std::lock_guard<std::mutex> lock(memo.mu);
  CleanSlot* slot = SlotOf(memo, ini, marker);
  if (!slot) {
    slot = &memo.slots[memo.next];
    memo.next = (memo.next + 1) % (sizeof memo.slots / sizeof memo.slots[0]);
    slot->marker = marker;
    WStrCopy(slot->ini, kPathChars, ini);
  }
  slot->generation = key.generation;
  slot->stamp = key.stamp;
  slot->answer = answer;
}

}  // namespace

size_t CleanCsrStripSections(const BYTE* in, size_t size, BYTE* out, bool* changed) {
  *changed = false;
  size_t kept = 0;
  size_t i = 0;
  while (i < size && in[i] != 0) {
    const BYTE b = in[i];
    if (IsLeadByte(b)) {
      // A lead byte and its trail byte are one character; a lead byte at
      // the end (or before the terminator) stands alone.
      out[kept++] = b;
      ++i;
      if (i < size && in[i] != 0) out[kept++] = in[i++];
    } else if (StartsDroppedSection(in, size, i)) {
      *changed = true;
      ++i;  // past the '[' that opened the dropped section
      while (i < size && in[i] != 0 && in[i] != '[') {
        if (IsLeadByte(in[i]) && i + 1 < size && in[i + 1] != 0) ++i;
        ++i;
      }
    } else {
      out[kept++] = b;
      ++i;
    }
  }
  // What follows a zero byte is not text the scan understands: it stays.
  for (; i < size; ++i) out[kept++] = in[i];
  return kept;
}

int CleanCsrSectionsInFile(const WCHAR* file) {
  if (file == nullptr || file[0] == 0) return 0;
  for (int attempt = 0; attempt < kReplaceTries; ++attempt) {
    std::vector<BYTE> bytes;
    if (!ReadWhole(file, &bytes)) return 0;
    // A section is dropped only where its header's bytes stand: a file
    // without them anywhere has nothing to drop (a file is checked at every
    // job, and almost never holds one).
    if (!HoldsDroppedHeader(bytes)) return 1;
    std::vector<BYTE> kept(bytes.size(), 0);
    bool changed = false;
    const size_t n = bytes.empty() ? 0 : CleanCsrStripSections(bytes.data(), bytes.size(), kept.data(), &changed);
    if (!changed) return 1;
    bool raced = false;
    if (ReplaceWhole(file, bytes, kept.data(), n, &raced)) return 1;
    if (!raced) return 0;
  }
  return 0;
}

int CleanGetCsrIniState(HANDLE printer, const PRINTER_INFO_2W* info, int which) {
  if (info == nullptr) return 0;
  WCHAR ini[kPathChars] = {};
  if (!PathGetPrinterIniForInfo(ini, 0, which == 1 ? 1 : 0, printer, info) || ini[0] == 0) return 1;
  if (GetFileAttributesW(ini) == INVALID_FILE_ATTRIBUTES) return 0;
  WCHAR value[8] = {};
  IniGetString(kMarkerSection, kMarkerKey, u"", value, 8, ini);
  return value[0] == 0 ? 2 : 0;
}

namespace {

// CleanCsrIniFiles once its INI's path is known; *wrote says whether it
// wrote the marker.
int CleanIniAndCompanions(const WCHAR* ini, int marker, bool* wrote) {
  WCHAR folder[kPathChars] = {};
  if (!FolderOf(ini, folder, kPathChars)) return 1;
  if (!CleanCsrSectionsInFile(ini)) return 0;

  // Companions: the first four characters of the INI's name, then "*.zsr".
  WCHAR pattern[kNameChars] = {};
  WCHAR head[16] = {};
  const WCHAR* name = PathFindFileName(ini);
  size_t n = 0;
  for (; n < 4 && name[n]; ++n) head[n] = name[n];
  WStrCopy(head + n, 16 - n, u"*.zsr");
  if (!JoinPath(pattern, kNameChars, folder, head)) return 1;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;  // no companions: the marker stays as it is
  bool all = true;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    WCHAR path[kNameChars] = {};
    if (!JoinPath(path, kNameChars, folder, found.cFileName) || !CleanCsrSectionsInFile(path)) {
      all = false;
      break;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  if (all) {
    IniWriteString(kMarkerSection, kMarkerKey, marker ? u"1" : nullptr, ini);
    *wrote = true;
  }
  return 0;
}

}  // namespace

int CleanCsrIniFiles(HANDLE printer, const PRINTER_INFO_2W* info, int which, int marker) {
  CleanKey key;
  const bool keyed = KeyOfClean(&key);
  WCHAR ini[kPathChars] = {};
  if (!PathGetPrinterIniForInfo(ini, 0, which == 1 ? 1 : 0, printer, info) || ini[0] == 0) return 1;
  int answer = 0;
  if (keyed && FoundClean(key, ini, marker, &answer)) return answer;
  bool wrote = false;
  answer = CleanIniAndCompanions(ini, marker, &wrote);
  if (keyed && !wrote) KeepClean(key, ini, marker, answer);
  return answer;
}

int CleanCsrInitIni(HANDLE printer, const PRINTER_INFO_2W* info, int mode) {
  WCHAR folder[kPathChars] = {};
  WCHAR path[kNameChars] = {};
  if (mode == 0) {
    if (printer == nullptr || info == nullptr) return 1;
    if (DirGetMachineDataForInfo(printer, info, folder, kPathChars) == 0) return 1;
    if (!JoinPath(path, kNameChars, folder, kInitIniName)) return 1;
  } else {
    if (DirGetSystem(folder, kPathChars) == 0) return 1;
    if (!JoinPath(path, kNameChars, folder, kAdminIniName)) return 1;
  }
  // A missing file has nothing to clean.
  CleanCsrSectionsInFile(path);
  return 0;
}

int CleanCsrRegistryValues(const WCHAR* keyPath, HKEY root) {
  HKEY key = nullptr;
  if (keyPath == nullptr || RegOpenKeyExW(root, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  DWORD longest = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return 0;
  }
  std::vector<WCHAR> name(longest + 1, 0);
  std::vector<char> ansi((longest + 1) * 2 + 1, 0);
  DWORD index = 0;
  for (;;) {
    DWORD chars = longest + 1;
    if (RegEnumValueW(key, index, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Names compare as the ANSI text they become.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(chars), ansi.data(),
                                          static_cast<int>(ansi.size() - 1), nullptr, nullptr);
    bool match = bytes >= static_cast<int>(kPrefixLength);
    for (size_t k = 0; match && k < kPrefixLength; ++k)
      match = static_cast<BYTE>(ansi[k]) == kPrefixBytes[k];
    if (!match) {
      ++index;
      continue;
    }
    if (RegDeleteValueW(key, name.data()) != ERROR_SUCCESS) break;
    index = 0;  // the values after it moved up: start again
  }
  RegCloseKey(key);
  return 1;
}

int CleanCsrUserJobCodes() {
  for (int i = 0; i < kUserKeyCount; ++i)
    if (!CleanCsrRegistryValues(kUserJobCodeKeys[i], HKEY_CURRENT_USER)) break;
  return 0;
}

int CleanCsrDriverJobCodes() {
  for (int i = 0; i < kDriverKeyCount; ++i)
    if (!CleanCsrRegistryValues(kDriverJobCodeKeys[i], HKEY_LOCAL_MACHINE)) break;
  return 0;
}

int RegDeleteOneValue(const WCHAR* keyPath, HKEY root, const WCHAR* valueName) {
  HKEY key = nullptr;
  if (keyPath == nullptr || valueName == nullptr ||
      RegOpenKeyExW(root, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return 0;
  const bool deleted = RegDeleteValueW(key, valueName) == ERROR_SUCCESS;
  RegCloseKey(key);
  return deleted ? 1 : 0;
}

int CleanPrinterUserJobCodes(const WCHAR* printerName) {
  if (printerName == nullptr) return 0;
  for (int i = 0; i < kUserKeyCount; ++i) RegDeleteOneValue(kUserJobCodeKeys[i], HKEY_CURRENT_USER, printerName);
  return 1;
}

int CleanPrinterDriverJobCodes(const WCHAR* printerName) {
  if (printerName == nullptr) return 0;
  for (int i = 0; i < kDriverKeyCount; ++i)
    RegDeleteOneValue(kDriverJobCodeKeys[i], HKEY_LOCAL_MACHINE, printerName);
  return 1;
}

const WCHAR* CleanUserJobCodeKey(int index) {
  return index >= 0 && index < kUserKeyCount ? kUserJobCodeKeys[index] : nullptr;
}

const WCHAR* CleanDriverJobCodeKey(int index) {
  return index >= 0 && index < kDriverKeyCount ? kDriverJobCodeKeys[index] : nullptr;
}

DWORD CleanCsrData(HANDLE printer, const PRINTER_INFO_2W* info, int marker, DWORD type) {
  if (printer == nullptr) return 1;
  InfoHolder holder(printer, info);
  const PRINTER_INFO_2W* pi = holder.get();
  if (pi == nullptr) return 1;
  if (type == CsrCleanType::kPrinterJobCodes) {
    CleanPrinterDriverJobCodes(pi->pPrinterName);
    CleanPrinterUserJobCodes(pi->pPrinterName);
    return 0;
  }
  if (type > CsrCleanType::kAll) return 0;
  const bool perUser = type != CsrCleanType::kMachine;
  const bool initIni = type != CsrCleanType::kConnection;
  CleanCsrIniFiles(printer, pi, 0, marker);
  if (perUser) CleanCsrIniFiles(printer, pi, 1, marker);
  if (initIni) {
    CleanCsrInitIni(printer, pi, 0);
    CleanCsrInitIni(printer, pi, 1);
  }
  CleanCsrDriverJobCodes();
  if (perUser) CleanCsrUserJobCodes();
  return 0;
}

DWORD CleanCsrDataLocked(HANDLE printer, const PRINTER_INFO_2W* info) {
  SysWaitMutex(nullptr);
  const DWORD result = CleanCsrData(printer, info, 0, CsrCleanType::kAll);
  SysReleaseMutex(nullptr);
  return result;
}

DWORD CleanPrinterJobCodes(HANDLE printer, const PRINTER_INFO_2W* info) {
  return CleanCsrData(printer, info, 0, CsrCleanType::kPrinterJobCodes);
}

int CleanIsCsrPrinter(HANDLE printer, const PRINTER_INFO_2W* info) {
  if (!SysIsVistaOrLater()) return 0;
  InfoHolder holder(printer, info);
  const PRINTER_INFO_2W* pi = holder.get();
  if (pi == nullptr || pi->pPrinterName == nullptr) return 0;
  return WStrNICmp(pi->pPrinterName, kPrefix, kPrefixLength) == 0 ? 1 : 0;
}

int CleanIsDsNameMissing(HANDLE printer) {
  if (printer == nullptr || !SysIsVistaOrLater()) return 0;
  const DWORD before = GetLastError();
  DWORD type = 0, needed = 0;
  WCHAR name[kNameChars];
  const DWORD err = GetPrinterDataExW(printer, u"DsSpooler", u"printerName", &type, reinterpret_cast<BYTE*>(name),
                                      sizeof name, &needed);
  SetLastError(before);
  // A name longer than the buffer is there all the same.
  return err == ERROR_SUCCESS || err == ERROR_MORE_DATA ? 0 : 1;
}
