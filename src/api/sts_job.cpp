// The set and verify handlers of the status ids whose records carry texts:
// loading a settings file, the print method with its user, passwords and
// file names, the handle's own watermark (stamp 256), header and footer,
// the misc keys, copy protection, the authentication user and the network
// key. Every text of these records is ANSI in the process code page; a text
// is read only up to its field's end and a field without a terminator is
// refused, whatever lies behind it in the caller's memory.
#include <cstring>
#include <string>
#include <vector>

#include "api/api_helpers.h"
#include "api/sts_job.h"
#include "api/sts_status.h"
#include "connect/connect.h"
#include "devmode/geometry.h"
#include "rules/dm_repair.h"
#include "rules/rule_eval.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/page_records.h"
#include "settings/snapshots.h"
#include "settings/sys_version.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "win/files.h"
#include "win/font_family.h"
#include "win/nls.h"
#include "win/winspool.h"

namespace {

// ---------------------------------------------------------------------------
// Record layouts (offsets in bytes; every record starts with its version).

constexpr uint32_t kPrintMethodBytes[] = {392, 408, 484};
// Indexed by version - 1. A version 1 record stops just before linePitch at 372, version 2 just
// before twoPlane at 412, and version 3 is the whole struct. A new field must go at the end, with
// its own size here.
constexpr uint32_t kWatermarkEditBytes[] = {372, 412, 420};
// Version 1 ends before order at offset 104; version 2 adds those four bytes.
constexpr uint32_t kHeaderFooterBytes[] = {104, 108};

// StsPrintMethod.
struct PrintMethodRecord {
  // Laid out byte for byte as the caller passes it, since Copy moves the raw bytes in. Version 1
  // is 392 bytes, so it ends two bytes into jobPassword8 at 390; those bytes are padding there,
  // and FieldsUsed reads the field only from version 2 on.
  uint32_t version;
  int32_t method;
  uint32_t flags;
  char userId[9];
  char jobPassword4[5];
  char storedPassword4[5];
  char ownerName[17];
  // Shared by several methods: 3 takes it under kDocumentName, 8 under kDocumentHold, 9 under
  // kDocumentSave and 10 under kDocumentPrintSave.
  char documentName[17];
  char mergeFile[65];
  char overlayPath[260];
  char jobPassword8[9];     // version 2
  // Serves method 3 under kStoredPassword8, method 9 under kStoredSave and method 10 under
  // kStoredPrintSave.
  char storedPassword8[9];  // version 2
  // Fills the gap from the end of version 2 at 408 up to sharedData at 480; its size is part of
  // the layout.
  char unused[72];
  int32_t sharedData;  // version 3
};
// The asserts stop the build when a changed member or packing moves a field, because the callers'
// records would then be read at the wrong offsets.
static_assert(sizeof(PrintMethodRecord) == 484);
static_assert(offsetof(PrintMethodRecord, userId) == 12 && offsetof(PrintMethodRecord, jobPassword4) == 21 &&
              offsetof(PrintMethodRecord, storedPassword4) == 26 && offsetof(PrintMethodRecord, ownerName) == 31 &&
              offsetof(PrintMethodRecord, documentName) == 48 && offsetof(PrintMethodRecord, mergeFile) == 65 &&
              offsetof(PrintMethodRecord, overlayPath) == 130 && offsetof(PrintMethodRecord, jobPassword8) == 390 &&
              offsetof(PrintMethodRecord, storedPassword8) == 399 && offsetof(PrintMethodRecord, sharedData) == 480);

// The flags of StsPrintMethod: which fields the caller gives.
namespace PmFlag {
// When a flag is clear its field is not looked at, and the setting that stands is kept or, for
// some methods, pulled from the job-control service.
constexpr uint32_t kUserId = 0x1;
constexpr uint32_t kJobPassword4 = 0x2;
constexpr uint32_t kStoredPassword4 = 0x4;
constexpr uint32_t kOwnerName = 0x8;
constexpr uint32_t kDocumentName = 0x10;
constexpr uint32_t kMergeFile = 0x20;
constexpr uint32_t kOverlayPath = 0x40;
constexpr uint32_t kJobPassword8 = 0x80;
constexpr uint32_t kStoredPassword8 = 0x100;
// This bit and the next four have no fields of their own: each selects documentName or
// storedPassword8 for one method, hold for 8, save for 9 and print-and-save for 10.
constexpr uint32_t kDocumentHold = 0x200;
constexpr uint32_t kDocumentSave = 0x400;
constexpr uint32_t kStoredSave = 0x800;
constexpr uint32_t kDocumentPrintSave = 0x1000;
constexpr uint32_t kStoredPrintSave = 0x2000;
constexpr uint32_t kSharedData = 0x4000;
// The bits a version 1 and a version 2 record do not carry.
constexpr uint32_t kNotInVersion1 = 0x7F80;
// 0x7E00 covers 0x200 to 0x4000, so version 2 keeps the two 8-character passwords at 0x80 and
// 0x100, which the version 1 mask 0x7F80 removes as well.
constexpr uint32_t kNotInVersion2 = 0x7E00;
}  // namespace PmFlag

// StsWatermarkEdit.
struct WatermarkEditRecord {
  uint32_t version;
  // Ten numbers after the version, which puts text at 4 + 10 * 4 = 44. The unit of size depends on
  // kind: a font size for text, a scale for a bitmap.
  int32_t kind, position, opaque, firstPage, fontStyle, effect, color, density, size, angle;
  char text[33];
  char fontName[32];
  // A file path for kinds 2 and 3, which must name an existing file; for kind 128 it is only held
  // to 32 characters.
  char image[263];
  int32_t linePitch, textPattern, tilePattern, tileColor, tileDensity, tileMask, tileRotate, secretPattern;  // v2
  int32_t reserved[2];
  // Looked at only when the capabilities allow it: twoPlane when capability 77 lists the kind,
  // order when capability 78 is on.
  int32_t twoPlane, order;  // v3
};
static_assert(sizeof(WatermarkEditRecord) == 420);
static_assert(offsetof(WatermarkEditRecord, text) == 44 && offsetof(WatermarkEditRecord, fontName) == 77 &&
              offsetof(WatermarkEditRecord, image) == 109 && offsetof(WatermarkEditRecord, linePitch) == 372 &&
              offsetof(WatermarkEditRecord, tileRotate) == 396 &&
              offsetof(WatermarkEditRecord, secretPattern) == 400 && offsetof(WatermarkEditRecord, twoPlane) == 412 &&
              offsetof(WatermarkEditRecord, order) == 416);

// StsHeaderFooter.
struct HeaderFooterRecord {
  uint32_t version;
  uint32_t parts;  // bit 0 date, bit 1 page number, bit 2 text
  char fontName[32];
  int32_t fontPoint;
  // The row number equals the bit number in parts and the row of kHfPlace, so the three must keep
  // the same order.
  int32_t position[3][2];  // date, page number, text: position and form
  char text[33];
  char unused[3];
  int32_t order;  // version 2
};
static_assert(sizeof(HeaderFooterRecord) == 108);
static_assert(offsetof(HeaderFooterRecord, fontPoint) == 40 && offsetof(HeaderFooterRecord, position) == 44 &&
              offsetof(HeaderFooterRecord, text) == 68 && offsetof(HeaderFooterRecord, order) == 104);

// StsMisc.
struct MiscRecord {
  uint32_t version;
  // Selects the action in SetMisc; number and text have a meaning only for the keys that read
  // them.
  uint32_t key;
  char unused[16];
  int32_t number;
  char unused2[12];
  char text[260];
};
static_assert(sizeof(MiscRecord) == 300);
static_assert(offsetof(MiscRecord, key) == 4 && offsetof(MiscRecord, number) == 24 &&
              offsetof(MiscRecord, text) == 40);

// StsCopyProtect.
struct CopyProtectRecord {
  uint32_t version;
  int32_t mode, color, density, tileMask, switchPattern;
  char text[65];
  // The handlers read only the first 32 of these 35 bytes, so a name has at most 31 bytes; the
  // rest pads fontPoint to offset 124.
  char fontName[35];
  int32_t fontPoint, fontStyle, angle, position, linePitch, reverse, outline;
  char unused[20];
};
static_assert(sizeof(CopyProtectRecord) == 172);
static_assert(offsetof(CopyProtectRecord, text) == 24 && offsetof(CopyProtectRecord, fontName) == 89 &&
              offsetof(CopyProtectRecord, fontPoint) == 124 && offsetof(CopyProtectRecord, position) == 136 &&
              offsetof(CopyProtectRecord, outline) == 148);

// StsAuthUser.
struct AuthUserRecord {
  uint32_t version;
  int32_t mode;
  char userName[257];
  // 259 bytes bring the record to 524. The length really accepted is the one capability 91
  // answers.
  char password[259];
};
static_assert(sizeof(AuthUserRecord) == 524);
static_assert(offsetof(AuthUserRecord, userName) == 8 && offsetof(AuthUserRecord, password) == 265);

// StsAuthNetworkKey.
struct NetworkKeyRecord {
  uint32_t version;
  int32_t mode;  // 0 off, 1 user authentication, 2 with secure mode and key
  // Used in mode 2 only, with at most 32 characters before the terminator.
  char key[36];
};
static_assert(sizeof(NetworkKeyRecord) == 44);
static_assert(offsetof(NetworkKeyRecord, key) == 8);

// StsSettingsFile: the path of the file at 4.
constexpr size_t kSettingsFilePathOffset = 4;
// The terminator counts, so the longest path has 259 bytes.
constexpr size_t kSettingsFilePathBytes = 260;

// Error codes of these handlers beside the dispatcher's.
constexpr int32_t kErrFont = 8;
// Set when a text holds a character its field does not allow. Wrong lengths are refused without
// this code, so a caller can tell the two apart.
constexpr int32_t kErrCharacters = 11;
constexpr int32_t kErrRefusedKey = 12;
constexpr int32_t kErrNotAdmin = 14;
constexpr int32_t kErrFileTransfer = 1001;

// ---------------------------------------------------------------------------
// Small helpers.

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
void Set(DriverContext* ctx, WORD id, LONG v) { ItemSetById(ctx, id, v); }

// Copies a caller's record into a local one that starts zeroed. Fields past the given byte count
// read as 0: a version 1 print method copies 392 of 484 bytes and sharedData stays 0.
template <typename T>
T Copy(const void* record, uint32_t bytes) {
  T r{};
  // The smaller of the two sizes is taken, so neither the caller's record nor the local struct is
  // overrun.
  memcpy(&r, record, bytes < sizeof(T) ? bytes : sizeof(T));
  return r;
}

// A value passes when it is listed and the rules do not disable it.
bool Passes(DriverContext* ctx, WORD item, LONG value) { return DmCheckItem(item, value, ctx) == 1; }
// Asks only about the item and the value, without the handle. The stored watermark uses this test,
// while values that go into the live settings mostly use Passes.
bool Valid(WORD item, LONG value) { return ItemIsValidValue(item, value) != 0; }

// With no output buffer the answer is the count of a list or the value itself; -1 and 0 are both
// taken as "not there".
int32_t Caps(DriverContext* ctx, uint32_t id) { return ApiAskCaps(ctx, id, nullptr); }
bool CapsOn(DriverContext* ctx, uint32_t id) {
  const int32_t r = Caps(ctx, id);
  return r != -1 && r != 0;
}

// The list a capability answers; false when the list could not be had
// (memory short). An empty list is a list.
bool CapsList(DriverContext* ctx, uint32_t id, std::vector<int32_t>* out) {
  // Asks twice: first for the count, then for the values. A count of 0 or -1 gives an empty list
  // and true, so callers see "nothing listed" and not a failure.
  out->clear();
  const int32_t n = Caps(ctx, id);
  if (n <= 0) return true;
  try {
    out->resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int32_t got = ApiAskCaps(ctx, id, out->data());
  if (got < 0) return false;
  // The second answer may be shorter than the first count; cutting the vector keeps its zero
  // filler from passing as listed values.
  if (static_cast<size_t>(got) < out->size()) out->resize(static_cast<size_t>(got));
  return true;
}
bool Lists(const std::vector<int32_t>& list, int32_t v) {
  for (int32_t x : list)
    if (x == v) return true;
  return false;
}

// A text field of the caller's record: its characters up to the first NUL
// within the field. False for a field that holds no NUL at all, which is
// not a text and is refused rather than read past its end.
bool FieldText(const char* field, size_t width, std::string* out) {
  // strnlen returns the width when it finds no NUL. A 5-byte field with "1234" and a NUL gives 4
  // and is taken; five digits give 5 and are refused, and out stays unchanged.
  const size_t n = strnlen(field, width);
  if (n == width) return false;
  out->assign(field, n);
  return true;
}

// Converts with the explicit length, so the terminator is not converted and the result is exactly
// n units long. A failed conversion returns 0 and gives an empty string, which callers treat like
// a missing text.
std::u16string Wide(const std::string& ansi) {
  if (ansi.empty()) return {};
  std::vector<WCHAR> w(ansi.size() + 1, 0);
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), static_cast<int>(ansi.size()), w.data(),
                                    static_cast<int>(w.size()));
  return std::u16string(w.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

void SetText(DriverContext* ctx, WORD item, const std::string& ansi) {
  // An item this handle does not have is passed over silently; the caller gets no sign of it.
  if (ItemRecord* rec = ItemFindById(ctx, item)) ItemSetString(ctx, rec, Wide(ansi).c_str());
}
std::u16string ItemText(DriverContext* ctx, WORD item) {
  // The buffer starts zeroed, so an item that does not exist reads as an empty text.
  WCHAR buffer[300] = {};
  if (ItemRecord* rec = ItemFindById(ctx, item)) ItemGetString(ctx, rec, buffer, 300);
  return buffer;
}

// An empty string passes, as there is no character to refuse. Callers that need a digit test the
// length as well.
bool AllDigits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
// ASCII letters and digits only; bytes of 0x80 and above fail, so a user id cannot hold DBCS text.
// Empty passes here too and is judged by the callers.
bool Alnum(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}
// Both ends count: 4 and 8 take "1234" and "12345678" but neither "123" nor "123456789". With a
// low end above 0 an empty text is refused.
bool DigitsOfLength(const std::string& s, size_t low, size_t high) {
  return s.size() >= low && s.size() <= high && AllDigits(s);
}

// Characters of a text, a DBCS pair counting once.
size_t CharCount(const std::string& s) {
  size_t n = 0;
  // A lead byte takes the byte after it along, so a 2-byte pair adds 1. A lead byte at the very
  // end has no partner and counts as one character.
  for (size_t i = 0; i < s.size(); ++i, ++n)
    if (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size()) ++i;
  return n;
}

// The record's version is one the process's API version allows.
bool VersionAllowed(uint32_t version, const uint32_t* lowestApi, uint32_t count) {
  // The range test comes first because it guards the index. Callers rely on it too: after a true
  // answer they use version - 1 in their size tables. With lowestApi {1, 10, 14} and API version
  // 12, versions 1 and 2 pass and 3 does not.
  return version >= 1 && version <= count && ApiGetVersion() >= static_cast<int32_t>(lowestApi[version - 1]);
}

// The job-control service's values: pulled into the settings, or the
// settings' values of a kind handed to it.
void Push(DriverContext* ctx, DWORD mask) { JcPushSettingsOnce(ctx, mask); }

// ---------------------------------------------------------------------------
// Fonts and files.

// The font type bit of a TrueType family.
constexpr LONG kTrueTypeFamily = 0x4;

}  // namespace

// Answers 1 only for a face whose type has the TrueType bit; null, an empty name and an unknown
// face give 0.
int ApiIsFontInstalled(const WCHAR* face) {
  if (!face || !face[0]) return 0;
  const LONG type = GetFontFamilyTypeW(face);
  // The test for a positive type is needed beside the bit test: a negative answer such as -1 has
  // all bits set and would pass for TrueType.
  return type > 0 && (type & kTrueTypeFamily) ? 1 : 0;
}

namespace {

bool FontInstalled(const std::string& ansi) { return ApiIsFontInstalled(Wide(ansi).c_str()) != 0; }

// ext must be given in lower case without the dot. The path may use either case.
bool HasExtension(const std::string& path, const char* ext) {
  const size_t dot = path.rfind('.');
  // A backslash behind the last dot means the dot belongs to a folder name, as in C:\a.b\file, and
  // the file has no extension.
  if (dot == std::string::npos || path.find('\\', dot) != std::string::npos) return false;
  const std::string e = path.substr(dot + 1);
  if (e.size() != strlen(ext)) return false;
  // Setting bit 0x20 turns an ASCII capital into its small letter, so "ZPO" matches "zpo".
  for (size_t i = 0; i < e.size(); ++i)
    if ((e[i] | 0x20) != ext[i]) return false;
  return true;
}

// A bitmap file that opens: an absolute path whose file starts with "BM".
bool BitmapOpens(const std::u16string& path) {
  if (!ApiPathIsAbsolute(path.c_str())) return false;
  // Sharing for reading lets the open succeed while other programs read the bitmap.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char head[2] = {};
  DWORD got = 0;
  // A file shorter than two bytes fails on the count. The result is kept in a variable so that the
  // handle is closed on either outcome.
  const bool ok = ReadFile(f, head, 2, &got, nullptr) && got == 2 && head[0] == 'B' && head[1] == 'M';
  CloseHandle(f);
  return ok;
}

// The folder of path (up to its last backslash), empty without one.
std::u16string FolderOf(const std::u16string& path) {
  // The backslash itself is left out: C:\ovl\a.zpo gives C:\ovl.
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

}  // namespace

// Tells whether a file can exist at this path by making it and deleting it again. The answer is 1
// or 0, and the disk is meant to look the same afterwards.
int ApiProbeFilePath(const WCHAR* path) {
  if (!path || !ApiPathIsAbsolute(path)) return 0;
  const std::u16string file(path);
  const std::u16string folder = FolderOf(file);
  // An existing file is enough; it is not opened for writing, so the probe never touches its
  // contents.
  if (FileExists(path)) return 1;
  // One missing folder level may be made for the probe and is taken away
  // again; the folder above it must exist.
  bool madeFolder = false;
  if (!folder.empty() && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // CreateDirectoryW makes one level only, so a path with two missing levels ends here with
    // nothing created.
    if (!CreateDirectoryW(folder.c_str(), nullptr)) return 0;
    madeFolder = true;
  }
  // CREATE_NEW fails if the file has appeared since the check above, so a file made by another
  // process is neither emptied nor deleted.
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  const bool ok = f != INVALID_HANDLE_VALUE;
  if (ok) {
    // The handle must be closed before the folder is removed: it was opened without sharing, and
    // the folder has to be empty for RemoveDirectoryW.
    CloseHandle(f);
    DeleteFileW(path);
  }
  if (madeFolder) RemoveDirectoryW(folder.c_str());
  return ok ? 1 : 0;
}

namespace {

// ---------------------------------------------------------------------------
// 1: a settings file.

LONG SetSettingsFile(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  // Methods 3, 5 and 7 refuse a settings file outright. After that come the path, the printer's
  // locks and the load itself, and only a finished load goes on to the job-control values.
  const LONG method = Get(ctx, ItemId::zdmPrnMethod);
  if (method == 3 || method == 5 || method == 7) return -1;
  std::string ansi;
  if (!FieldText(static_cast<const char*>(record) + kSettingsFilePathOffset, kSettingsFilePathBytes, &ansi))
    return -1;
  const std::u16string path = Wide(ansi);
  // Empty, relative and missing paths share one error code, set before anything in the settings
  // changes.
  if (path.empty() || !ApiPathIsAbsolute(path.c_str()) || !FileExists(path.c_str())) {
    ApiSetLastError(ctx, kStsErrFile);
    return -1;
  }
  // The printer's locks hold against the file's values.
  if (SysIsFeatureOn(ctx, 2) && ItemAnyLockBitSet(ctx)) {
    // The lock check needs the printer's name as the section to look in. Without a name the locks
    // cannot be checked, so the load is refused.
    const WCHAR* section = PrnGetName(ctx);
    if (!section || !StoreCheckFileLocks(ctx, path.c_str(), section, 0)) return -1;
  }
  // The file's chapter list is the one to keep: the chapter module must not
  // read its list from the INI over it.
  if (WorkArea* work = CtxWork(ctx)) work->chapterListLoaded = 1;
  // The outcome is read from the handle's file status afterwards and not from this call.
  StoreLoadSettingsFile(ctx->printer, path.c_str(), 0, ctx);
  const LONG status = CtxGetFileStatus(ctx);
  // Only a rejected file reports error 1001; the other failures return -1 without a code of their
  // own.
  if (status == kFileStatusRejected) {
    ApiSetLastError(ctx, kErrFileTransfer);
    return -1;
  }
  // An unreadable file or one the locks refuse loaded nothing: that is no
  // success either.
  if (status != kFileStatusDone) return -1;
  // With the margin function off in the loaded values, the margin items are reset so that the file
  // leaves no unused margins behind.
  if (Get(ctx, ItemId::zdmFuncSelectMargin) == 0) ApiResetMarginItems(ctx);
  // The user code goes the other way from the rest: it is pulled from the service into the
  // settings, while owner, user id, authentication user and the kinds 0x4, 0x10 and 0x80 are
  // handed to the service from the loaded values.
  ApiPullJobValues(ctx, kJcMaskUserCode);
  for (DWORD mask : {kJcMaskOwner, DWORD{0x4}, kJcMaskUserId, DWORD{0x10}, DWORD{0x80}, kJcMaskAuthUser})
    Push(ctx, mask);
  // Storing is deferred and not done here; this line only notes that the user's settings are to be
  // written.
  StsDeferStore(ctx, 0, kStsStoreUser);
  return 1;
}

// ---------------------------------------------------------------------------
// 10: the print method.

// The texts of a print-method record, each read within its field.
struct PrintMethodTexts {
  // A text the request does not take stays empty. The flags, and not emptiness, tell whether it
  // was given.
  std::string userId, jobPassword4, storedPassword4, owner, document, merge, overlay, jobPassword8,
      storedPassword8;
};

// Reads the text fields the method takes under the flags, each within its
// field; a field the request reads without a terminator refuses it. Fields
// the request does not take are not looked at.
bool FieldsUsed(int32_t m, uint32_t f, uint32_t version, const PrintMethodRecord& r, PrintMethodTexts* t) {
  // One row per text field: whether this method and these flags take it, where it lies, its width
  // and where it goes. Method 9 with flags 0xC00 reads documentName and storedPassword8 and
  // nothing else.
  struct Use {
    bool used;
    const char* field;
    size_t width;
    std::string* out;
  };
  // The 8-character passwords need this test because a version 1 copy holds at most two padding
  // bytes of them.
  const bool v2 = version >= 2;
  const Use uses[] = {
      {(f & PmFlag::kUserId) != 0, r.userId, sizeof r.userId, &t->userId},
      {m == 1 && (f & PmFlag::kJobPassword4), r.jobPassword4, sizeof r.jobPassword4, &t->jobPassword4},
      {m == 3 && (f & PmFlag::kStoredPassword4), r.storedPassword4, sizeof r.storedPassword4, &t->storedPassword4},
      {m == 3 && (f & PmFlag::kOwnerName), r.ownerName, sizeof r.ownerName, &t->owner},
      {(m == 3 && (f & PmFlag::kDocumentName)) || (m == 8 && (f & PmFlag::kDocumentHold)) ||
           (m == 9 && (f & PmFlag::kDocumentSave)) || (m == 10 && (f & PmFlag::kDocumentPrintSave)),
       r.documentName, sizeof r.documentName, &t->document},
      {m == 5 && (f & PmFlag::kMergeFile), r.mergeFile, sizeof r.mergeFile, &t->merge},
      {m == 7 && (f & PmFlag::kOverlayPath), r.overlayPath, sizeof r.overlayPath, &t->overlay},
      {v2 && m == 1 && (f & PmFlag::kJobPassword8), r.jobPassword8, sizeof r.jobPassword8, &t->jobPassword8},
      {v2 && ((m == 3 && (f & PmFlag::kStoredPassword8)) || (m == 9 && (f & PmFlag::kStoredSave)) ||
              (m == 10 && (f & PmFlag::kStoredPrintSave))),
       r.storedPassword8, sizeof r.storedPassword8, &t->storedPassword8},
  };
  // Stops at the first taken field that is not a proper text. This runs before the settings are
  // changed, so a refusal here leaves them alone.
  for (const Use& u : uses)
    if (u.used && !FieldText(u.field, u.width, u.out)) return false;
  return true;
}

// The user id of methods 1, 2, 8, 9 and 10: given (non-empty, letters and
// digits) or taken from the job-control service.
bool UserIdForMethod(DriverContext* ctx, uint32_t flags, const std::string& userId, bool charError) {
  // A given id is judged as it is; the service is not asked, even when the id turns out empty and
  // is refused.
  if (flags & PmFlag::kUserId) {
    if (userId.empty()) return false;
    if (!Alnum(userId)) {
      // charError decides only whether error 11 is set, not the verdict: methods 1 and 2 refuse
      // without a code, methods 8, 9 and 10 with it.
      if (charError) ApiSetLastError(ctx, kErrCharacters);
      return false;
    }
    return true;
  }
  // The pull puts the service's user id into the settings, so the test on the next line sees the
  // current value and not an older one.
  ApiPullJobValues(ctx, kJcMaskUserId);
  return !ItemText(ctx, ItemId::zdmUserID).empty();
}

// The stored password of save and print-and-save: empty, or 4-8
// characters that are all digits (else error 11).
bool StoredPasswordOfSave(DriverContext* ctx, const std::string& s) {
  if (s.empty()) return true;
  // The length is tested before the characters, so "12a" is refused without a code and "12a4" with
  // error 11.
  if (s.size() < 4 || s.size() > 8) return false;
  if (!AllDigits(s)) {
    ApiSetLastError(ctx, kErrCharacters);
    return false;
  }
  return true;
}

bool DocumentName(DriverContext* ctx, const std::string& s) {
  // A double quote is refused with error 11 for methods 8, 9 and 10. Method 3 makes the same test
  // itself and sets no code. An empty name passes.
  if (ApiHasCharacter(s.c_str(), '"')) {
    ApiSetLastError(ctx, kErrCharacters);
    return false;
  }
  return true;
}

// Method 3 on a user-size output paper: refused when the rules would raise
// their alert 10075 for it.
bool StoredPrintFitsPaper(DriverContext* ctx) {
  LONG paper = Get(ctx, ItemId::zdmOutPaperSize);
  // An output size of 1024 is not judged itself; the document's own paper size is taken in its
  // place.
  if (paper == 1024) paper = Get(ctx, ItemId::dmPaperSize);
  if (!GeoIsCustomOrFreeSize(paper)) return true;
  const DWORD ui = ApiGetUiRecordForItem(ctx, ItemId::zdmPrnMethod);
  // Without a UI record there are no rules to ask, and the method is accepted.
  if (!ui) return true;
  constexpr WORD kStoredOnUserSizeAlert = 10075;
  // The rules judge the settings as they stand, so method 3 is set for the question and the old
  // method put back right after it. No return may come between the two Set calls, or the handle
  // would keep method 3.
  const LONG before = Get(ctx, ItemId::zdmPrnMethod);
  Set(ctx, ItemId::zdmPrnMethod, 3);
  const bool alert = RuleGetAlertMessage(ui, ctx) == kStoredOnUserSizeAlert;
  Set(ctx, ItemId::zdmPrnMethod, before);
  return !alert;
}

// The overlay path of method 7 made absolute against the current folder.
std::u16string AbsolutePath(const std::string& ansi) {
  // "sub\a.zpo" with the current folder C:\work becomes C:\work\sub\a.zpo. A path that is already
  // absolute is returned as given.
  const std::u16string given = Wide(ansi);
  if (ApiPathIsAbsolute(given.c_str())) return given;
  WCHAR full[kPathChars] = {};
  const DWORD n = GetFullPathNameW(given.c_str(), kPathChars, full, nullptr);
  // GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small. Both
  // give an empty path, which CheckPrintMethod refuses.
  return n > 0 && n < kPathChars ? std::u16string(full) : std::u16string();
}

// Decides whether the method may be set with these texts. It leaves the new values to
// SetPrintMethod; overlay is filled for method 7 only, and t must come from FieldsUsed with the
// same method and flags.
bool CheckPrintMethod(DriverContext* ctx, int32_t method, uint32_t flags, int32_t width,
                      const PrintMethodRecord& r, const PrintMethodTexts& t, std::u16string* overlay) {
  switch (method) {
    case 0:
      // Method 0 may carry an empty user id, which SetPrintMethod then uses to clear the setting.
      return !(flags & PmFlag::kUserId) || t.userId.empty() || Alnum(t.userId);
    case 1:
    case 2: {
      if (!UserIdForMethod(ctx, flags, t.userId, false)) return false;
      // Method 2 needs nothing beyond a user id; the password rules below are for method 1.
      if (method == 2) return true;
      // The 4-digit field wins when both password flags are set, and SetPrintMethod picks by the
      // same order. The two must agree, or a password would be stored that was not checked.
      if (flags & PmFlag::kJobPassword4) return DigitsOfLength(t.jobPassword4, 4, 4);
      // The wide field takes 4 to 8 digits, but no more than 4 on a printer of width 4: "123456"
      // passes with width 8 and fails with width 4.
      if (flags & PmFlag::kJobPassword8)
        return DigitsOfLength(t.jobPassword8, 4, 8) && (width != 4 || t.jobPassword8.size() <= 4);
      // With no password in the request, the one the service holds is pulled, and it must have at
      // least 4 characters.
      ApiPullJobValues(ctx, 0x4);
      return ItemText(ctx, ItemId::zdmJOBPassword).size() >= 4;
    }
    case 3:
      // Unlike methods 1 and 2, method 3 accepts an empty user id and does not pull one when the
      // flag is clear.
      if ((flags & PmFlag::kUserId) && !t.userId.empty() && !Alnum(t.userId)) return false;
      if (flags & PmFlag::kStoredPassword4) {
        // An empty stored password is allowed and clears the setting; otherwise exactly four
        // digits are needed.
        if (!t.storedPassword4.empty() && !DigitsOfLength(t.storedPassword4, 4, 4)) return false;
      } else if (flags & PmFlag::kStoredPassword8) {
        if (!t.storedPassword8.empty() && !DigitsOfLength(t.storedPassword8, 4, 8)) return false;
        if (width == 4 && t.storedPassword8.size() > 4) return false;
      }
      if ((flags & PmFlag::kOwnerName) && ApiHasCharacter(t.owner.c_str(), '"')) return false;
      if ((flags & PmFlag::kDocumentName) && ApiHasCharacter(t.document.c_str(), '"')) return false;
      return true;
    case 5:
      return !(flags & PmFlag::kMergeFile) || ApiIsValidFileName(t.merge.c_str());
    case 7: {
      // The overlay method and the watermark function exclude each other: while the watermark is
      // on, method 7 is refused.
      if (Get(ctx, ItemId::zdmFuncSelectWaterMark) != 0) return false;
      // Without a path in the request, the handle must already have one.
      if (!(flags & PmFlag::kOverlayPath)) return !ItemText(ctx, ItemId::wdmOvlPath).empty();
      const std::string& p = t.overlay;
      // At least one backslash is required, so a bare file name is refused while "sub\a.zpo" goes
      // on. This also ensures that rfind below finds a position.
      if (p.empty() || !ApiIsValidPathName(p.c_str()) || p.find('\\') == std::string::npos) return false;
      if (!ApiIsValidFileName(p.c_str() + p.rfind('\\') + 1) || !HasExtension(p, "zpo")) return false;
      *overlay = AbsolutePath(p);
      // The probe creates and deletes a file when none exists yet, so an overlay path that cannot
      // be written is refused now and not at print time.
      return !overlay->empty() && ApiProbeFilePath(overlay->c_str());
    }
    case 8:
      if (!UserIdForMethod(ctx, flags, t.userId, true)) return false;
      return !(flags & PmFlag::kDocumentHold) || DocumentName(ctx, t.document);
    case 9:
    case 10: {
      if (!UserIdForMethod(ctx, flags, t.userId, true)) return false;
      // Methods 9 and 10 obey the same rules and differ only in which flag names the document and
      // which the password.
      const uint32_t docFlag = method == 9 ? PmFlag::kDocumentSave : PmFlag::kDocumentPrintSave;
      const uint32_t storedFlag = method == 9 ? PmFlag::kStoredSave : PmFlag::kStoredPrintSave;
      if ((flags & docFlag) && !DocumentName(ctx, t.document)) return false;
      if ((flags & storedFlag) && !StoredPasswordOfSave(ctx, t.storedPassword8)) return false;
      // On a printer without this item the flag is ignored and not refused. SetPrintMethod repeats
      // the availability test, so an unchecked value is not stored.
      if ((flags & PmFlag::kSharedData) && ApiIsItemAvailable(ctx, ItemId::zdmSharedPrnData) &&
          !Passes(ctx, ItemId::zdmSharedPrnData, r.sharedData))
        return false;
      return true;
    }
    default:  // 4, 6 and anything else
      return false;
  }
}

void SetUserIdPushed(DriverContext* ctx, uint32_t flags, const std::string& userId) {
  // Without the flag the standing user id is kept and nothing is handed to the service.
  if (!(flags & PmFlag::kUserId)) return;
  SetText(ctx, ItemId::zdmUserID, userId);
  // The text must be in the settings first, because the push hands over what the settings hold.
  Push(ctx, kJcMaskUserId);
}

LONG SetPrintMethod(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  // Only the version is read at first. It decides how long the record is, and copying the full 484
  // bytes could read past a version 1 record.
  const uint32_t version = static_cast<uint32_t>(Copy<uint32_t>(record, 4));
  static constexpr uint32_t kLowestApi[] = {1, 10, 14};
  if (!VersionAllowed(version, kLowestApi, 3)) return -1;
  const PrintMethodRecord r = Copy<PrintMethodRecord>(record, kPrintMethodBytes[version - 1]);
  int32_t width = Caps(ctx, 83);
  // Capability 83 gives the password width; a printer that does not answer it counts as 4 digits
  // wide.
  if (width == -1 || width == 0) width = 4;
  // A version 1 record has no room for 8-character passwords, so it is refused on a printer of
  // that width.
  if (version == 1 && width == 8) return -1;
  const int32_t method = r.method;
  if (method == 4 || method == 6 || !Passes(ctx, ItemId::zdmPrnMethod, method)) return -1;
  // Asked before the texts are read, since the answer depends only on the paper and the rules.
  if (method == 3 && !StoredPrintFitsPaper(ctx)) return -1;
  uint32_t flags = r.flags;
  // Flags for fields the record does not have are dropped, not refused: 0x4081 becomes 0x1 in
  // version 1 and 0x81 in version 2.
  if (version == 1) flags &= ~PmFlag::kNotInVersion1;
  if (version == 2) flags &= ~PmFlag::kNotInVersion2;
  PrintMethodTexts t;
  // First the texts are read, then judged, then stored. The method itself is not set until both
  // steps have accepted the request.
  if (!FieldsUsed(method, flags, version, r, &t)) return -1;
  std::u16string overlay;
  if (!CheckPrintMethod(ctx, method, flags, width, r, t, &overlay)) return -1;

  Set(ctx, ItemId::zdmPrnMethod, method);
  // Marks the item for a store that the dispatcher side carries out later; the settings already
  // hold the new method.
  StsDeferStore(ctx, ItemId::zdmPrnMethod, kStsStoreItem);
  switch (method) {
    case 0:
    case 2:
      SetUserIdPushed(ctx, flags, t.userId);
      break;
    case 1:
      SetUserIdPushed(ctx, flags, t.userId);
      if (flags & (PmFlag::kJobPassword4 | PmFlag::kJobPassword8)) {
        // One setting takes both password forms, and the 4-digit field has precedence as in
        // CheckPrintMethod.
        SetText(ctx, ItemId::zdmJOBPassword, (flags & PmFlag::kJobPassword4) ? t.jobPassword4 : t.jobPassword8);
        Push(ctx, 0x4);
      }
      break;
    case 3:
      SetUserIdPushed(ctx, flags, t.userId);
      if (flags & PmFlag::kStoredPassword4) {
        SetText(ctx, ItemId::zdmStoredPassword, t.storedPassword4);
        Push(ctx, 0x80);
      }
      if (flags & PmFlag::kOwnerName) {
        SetText(ctx, ItemId::zdmOwnerName, t.owner);
        Push(ctx, kJcMaskOwner);
      }
      if (flags & PmFlag::kDocumentName) {
        SetText(ctx, ItemId::zdmDocumentName, t.document);
        Push(ctx, 0x10);
      }
      if (flags & PmFlag::kStoredPassword8) {
        SetText(ctx, ItemId::zdmStoredPassword, t.storedPassword8);
        Push(ctx, 0x80);
      }
      break;
    case 5:
      // The merge file name stays in the settings; no push and no deferred store follow it.
      if (flags & PmFlag::kMergeFile) SetText(ctx, ItemId::zdmMergeFileName, t.merge);
      break;
    case 7:
      if (flags & PmFlag::kOverlayPath) {
        // The absolute path is stored and not the caller's text, so a later change of the current
        // folder does not move the overlay. It is already wide, hence no SetText.
        if (ItemRecord* rec = ItemFindById(ctx, ItemId::wdmOvlPath)) ItemSetString(ctx, rec, overlay.c_str());
        StsDeferStore(ctx, ItemId::wdmOvlPath, kStsStoreItem);
      }
      break;
    case 8:
      SetUserIdPushed(ctx, flags, t.userId);
      // For methods 8, 9 and 10 only the user id is handed to the service here; document name and
      // password are just set.
      if (flags & PmFlag::kDocumentHold) SetText(ctx, ItemId::zdmDocumentName, t.document);
      break;
    case 9:
    case 10: {
      SetUserIdPushed(ctx, flags, t.userId);
      if (flags & (method == 9 ? PmFlag::kDocumentSave : PmFlag::kDocumentPrintSave))
        SetText(ctx, ItemId::zdmDocumentName, t.document);
      if (flags & (method == 9 ? PmFlag::kStoredSave : PmFlag::kStoredPrintSave))
        SetText(ctx, ItemId::zdmStoredPassword, t.storedPassword8);
      // The same condition as in CheckPrintMethod, which has judged r.sharedData under it.
      if ((flags & PmFlag::kSharedData) && ApiIsItemAvailable(ctx, ItemId::zdmSharedPrnData)) {
        Set(ctx, ItemId::zdmSharedPrnData, r.sharedData);
        StsDeferStore(ctx, ItemId::zdmSharedPrnData, kStsStoreItem);
      }
      break;
    }
    default:
      break;
  }
  return 1;
}

LONG VerifyPrintMethod(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  // Eight bytes cover version and method, which is all the comparison needs. Texts and flags are
  // not verified.
  return Get(ctx, ItemId::zdmPrnMethod) == Copy<PrintMethodRecord>(record, 8).method ? 1 : -1;
}

// ---------------------------------------------------------------------------
// 16: the handle's own watermark, stored as stamp 256.

constexpr int32_t kWmText = 1, kWmBitmap = 2, kWmOverlay = 3, kWmSecret = 128;

// The three color items must have consecutive ids in the order red, green, blue, starting at red.
void SetColorRgb(DriverContext* ctx, int32_t code, WORD red) {
  const ApiColorRow* c = ApiFindColor(static_cast<uint32_t>(code));
  // A code without a row leaves the three values as they are.
  if (!c) return;
  Set(ctx, red, c->red);
  Set(ctx, static_cast<WORD>(red + 1), c->green);
  Set(ctx, static_cast<WORD>(red + 2), c->blue);
}

// Checks the record by kind, then writes it through the settings into the handle's own stamp. Text
// and secret pattern with text share most checks, so textLike and patternText steer them.
LONG SetWatermarkEdit(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const uint32_t version = Copy<uint32_t>(record, 4);
  static constexpr uint32_t kLowestApi[] = {1, 3, 10};
  if (!VersionAllowed(version, kLowestApi, 3)) return -1;
  // Not const, because a two-plane text has its color replaced further down.
  WatermarkEditRecord r = Copy<WatermarkEditRecord>(record, kWatermarkEditBytes[version - 1]);
  const int32_t kind = r.kind;
  std::vector<int32_t> twoPlaneKinds;
  // Capability 77 lists the kinds that can print in two planes. It is asked only where it matters,
  // and short memory gives the general error in place of a wrong "not listed".
  if (version >= 3 && (kind == kWmText || kind == kWmBitmap) && !CapsList(ctx, 77, &twoPlaneKinds)) {
    ApiSetLastError(ctx, kStsErrGeneral);
    return -1;
  }
  if (!Valid(ItemId::zdmWmKind, kind)) return -1;
  std::string text, font, image;
  if (!FieldText(r.text, sizeof r.text, &text) || !FieldText(r.fontName, sizeof r.fontName, &font) ||
      !FieldText(r.image, sizeof r.image, &image))
    return -1;
  // The secret pattern needs three things: API version 3, a record of version 2 that has the
  // pattern fields, and the printer's function switch.
  if (kind == kWmSecret && (ApiGetVersion() < 3 || version < 2 || !ApiIsFuncSwitch0(ctx))) return -1;
  // A secret pattern may come without text. Then font, size and position are not checked, as there
  // is nothing to draw with them.
  const bool patternText = kind == kWmSecret && !text.empty();
  const bool textLike = kind == kWmText || patternText;

  for (WORD item : {ItemId::wdmWmChar, ItemId::wdmWmImage}) SetText(ctx, item, "");

  if ((kind == kWmText || kind == kWmBitmap || patternText) && !Valid(ItemId::wdmWmPosi, r.position)) return -1;
  // Clearing bit 0 and testing the rest accepts exactly 0 and 1 and also refuses negative numbers.
  if ((kind == kWmText || kind == kWmBitmap || kind == kWmOverlay || patternText) && (r.opaque & ~1)) return -1;
  if (r.firstPage & ~1) return -1;
  if (textLike) {
    // The cast to unsigned makes one comparison cover both ends: -1 becomes 4294967295 and fails
    // like 101 does.
    if (!Valid(ItemId::wdmWmFontStyle, r.fontStyle) || !Valid(ItemId::wdmWmEffect, r.effect) ||
        !Valid(ItemId::wdmWmColor, r.color) || static_cast<uint32_t>(r.density) > 100)
      return -1;
    // Where text can print in two planes the caller's color is not used and 0 is stored.
    if (version >= 3 && kind == kWmText && Lists(twoPlaneKinds, kWmText)) r.color = 0;
    // Text in a secret pattern may only have the colors 0, 4 and 5, even if others are listed.
    if (patternText && r.color != 0 && r.color != 4 && r.color != 5) return -1;
  }
  // For text the size is a point size from 6 to 999; for a bitmap it is a scale from 30 to 999.
  // The item it goes to is chosen below by kind.
  if (textLike && (r.size < 6 || r.size > 999)) return -1;
  if (kind == kWmBitmap && (r.size < 30 || r.size > 999)) return -1;
  if (static_cast<uint32_t>(r.angle) > 359) return -1;
  if (kind == kWmText && text.empty()) return -1;
  if (textLike) {
    if (font.empty()) return -1;
    if (!FontInstalled(font)) {
      ApiSetLastError(ctx, kErrFont);
      return -1;
    }
  }
  if (kind == kWmBitmap || kind == kWmOverlay) {
    const std::u16string path = Wide(image);
    const bool good = kind == kWmBitmap ? BitmapOpens(path)
                                        : ApiPathIsAbsolute(path.c_str()) && HasExtension(image, "zpo") &&
                                              FileExists(path.c_str());
    // A bitmap must start with "BM"; an overlay must be an absolute path to an existing .zpo file.
    // Both failures share the file error.
    if (image.empty() || !good) {
      ApiSetLastError(ctx, kStsErrFile);
      return -1;
    }
  }
  // Counted in characters, so 32 DBCS pairs, 64 bytes, still pass.
  if (kind == kWmSecret && CharCount(image) > 32) return -1;
  // A turned text is possible only at positions 0 and 64; elsewhere the angle must be 0.
  if (textLike && r.position != 0 && r.position != 64 && r.angle != 0) return -1;
  if (patternText && (r.linePitch < 0 || r.linePitch >= 1000 || !Valid(ItemId::wdmWmTextPattern, r.textPattern) ||
                      !Valid(ItemId::wdmWmTilePattern, r.tilePattern) || !Valid(ItemId::wdmWmTileColor, r.tileColor) ||
                      static_cast<uint32_t>(r.tileDensity) > 100 || !Valid(ItemId::wdmWmTileMask, r.tileMask)))
    return -1;
  if (kind == kWmSecret && !Valid(ItemId::wdmWmSecretPattern, r.secretPattern)) return -1;
  // The list was filled under the same version and kind condition, so an older record finds it
  // empty and its absent twoPlane is not used.
  const bool twoPlane = version >= 3 && (kind == kWmText || kind == kWmBitmap) && Lists(twoPlaneKinds, kind);
  const bool ordered = version >= 3 && (kind == kWmText || kind == kWmBitmap) && CapsOn(ctx, 78);
  if (twoPlane && (r.twoPlane & ~1)) return -1;
  if (ordered && (r.order & ~1)) return -1;

  // The stamp is written through the settings under an undo level, so the
  // settings the caller sees keep their values.
  CtxPushSnapshot(ctx);
  // From here to CtxPopSnapshot there is no return, and none may be added: the undo level would
  // stay open and the stamp's values would remain in the settings.
  Set(ctx, ItemId::zdmWmKind, kind);
  Set(ctx, ItemId::wdmWmPosi, r.position);
  Set(ctx, ItemId::wdmWmOpaque, r.opaque);
  Set(ctx, ItemId::wdmWmPage, r.firstPage);
  Set(ctx, ItemId::wdmWmFontStyle, r.fontStyle);
  Set(ctx, ItemId::wdmWmEffect, r.effect);
  Set(ctx, ItemId::wdmWmColor, r.color);
  Set(ctx, ItemId::wdmWmDensity, r.density);
  // Bitmaps are sized by scale, the other kinds by point size, so the one number goes to different
  // items.
  Set(ctx, kind == kWmBitmap ? ItemId::wdmWmFontScale : ItemId::wdmWmFontPoint, r.size);
  Set(ctx, ItemId::wdmWmAngle, r.angle);
  SetText(ctx, ItemId::wdmWmChar, text);
  SetText(ctx, ItemId::wdmWmFontName, font);
  SetText(ctx, ItemId::wdmWmImage, image);
  if (textLike) Set(ctx, ItemId::wdmWmUnit, 0);
  Set(ctx, ItemId::wdmWmStartPage, 1);
  Set(ctx, ItemId::wdmWmEndPage, 1);
  SetColorRgb(ctx, r.color, ItemId::wdmWmColorR);
  // An older record has no such fields; its zeros must not be stored as if the caller had given
  // them.
  if (version >= 2) {
    Set(ctx, ItemId::wdmWmLinePitch, r.linePitch);
    Set(ctx, ItemId::wdmWmTextPattern, r.textPattern);
    Set(ctx, ItemId::wdmWmTilePattern, r.tilePattern);
    Set(ctx, ItemId::wdmWmTileColor, r.tileColor);
    Set(ctx, ItemId::wdmWmTileDensity, r.tileDensity);
    Set(ctx, ItemId::wdmWmTileMask, r.tileMask);
    // Only bit 0 counts and is stored as 2: a tileRotate of 1 gives 2, and 0 gives 0.
    Set(ctx, ItemId::wdmWmTileRotate, (r.tileRotate & 1) ? 2 : 0);
    Set(ctx, ItemId::wdmWmSecretPattern, r.secretPattern);
    SetColorRgb(ctx, r.tileColor, ItemId::wdmWmTileColorR);
  }
  if (twoPlane) Set(ctx, ItemId::wdmWMPrinterStamp2PlanePrint, r.twoPlane);
  if (ordered) Set(ctx, ItemId::wdmWMFuncSelectOrder, r.order);
  // The stamp must be saved before the pop, which takes the settings back to their values from
  // before the push. The result is kept in a variable for that reason.
  const int saved = ListSaveStamp(ctx, kScratchStamp);
  CtxPopSnapshot(ctx, 1);
  return saved ? 1 : -1;
}

// ---------------------------------------------------------------------------
// 47: header and footer.

constexpr WORD kHfSwitch[3] = {ItemId::zdmHFFuncSelectDate, ItemId::zdmHFFuncSelectPage,
                               ItemId::zdmHFFuncSelectString};
// One row per bit of parts, the place first and the form second, matching
// HeaderFooterRecord::position.
constexpr WORD kHfPlace[3][2] = {{ItemId::zdmHFDatePosi, ItemId::zdmHFDateForm},
                                 {ItemId::zdmHFPagePosi, ItemId::zdmHFPageForm},
                                 {ItemId::zdmHFStrPosi, ItemId::zdmHFStrForm}};
// The form of the text part that prints the caller's own text; with the other forms the text is
// not needed and not stored.
constexpr int32_t kHfOwnText = 2;

// Both the record and the printer must know the order. Set and verify share this test, so an order
// that was not stored is not compared either.
bool HfOrdered(DriverContext* ctx, uint32_t version) { return version >= 2 && CapsOn(ctx, 79); }

LONG SetHeaderFooter(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const uint32_t version = Copy<uint32_t>(record, 4);
  static constexpr uint32_t kLowestApi[] = {8, 10};
  if (!VersionAllowed(version, kLowestApi, 2)) return -1;
  const HeaderFooterRecord r = Copy<HeaderFooterRecord>(record, kHeaderFooterBytes[version - 1]);
  const DWORD ui = ApiGetUiRecordForItem(ctx, ItemId::zdmFuncSelectMargin);
  if (ui && RuleIsValueCautioned(ui, 0, ctx) == 1) return -1;
  // Bits above the three parts are ignored and not refused.
  const uint32_t parts = r.parts & 7;
  std::string text, font;
  if (!FieldText(r.text, sizeof r.text, &text) || !FieldText(r.fontName, sizeof r.fontName, &font)) return -1;
  for (int i = 0; i < 3; ++i) {
    if (!(parts & (1u << i))) continue;
    // Places are checked only for the parts that are on, so a caller need not fill in the others.
    if (!Passes(ctx, kHfPlace[i][0], r.position[i][0]) || !Passes(ctx, kHfPlace[i][1], r.position[i][1])) return -1;
  }
  if ((parts & 4) && r.position[2][1] == kHfOwnText && text.empty()) return -1;
  // With no part on, neither font nor order matters, and the record simply switches everything
  // off.
  if (parts) {
    if (font.empty()) return -1;
    if (!FontInstalled(font)) {
      ApiSetLastError(ctx, kErrFont);
      return -1;
    }
    if (!Passes(ctx, ItemId::zdmHFFontPoint, r.fontPoint)) return -1;
    if (HfOrdered(ctx, version) && !Passes(ctx, ItemId::zdmHFFuncSelectOrder, r.order)) return -1;
  }
  // Checking is finished here, and the settings change only from this loop on. Parts of 5 turn
  // date and text on and the page number off; the part turned off keeps its old place and form.
  for (int i = 0; i < 3; ++i) {
    const bool on = (parts & (1u << i)) != 0;
    Set(ctx, kHfSwitch[i], on ? 1 : 0);
    if (!on) continue;
    Set(ctx, kHfPlace[i][0], r.position[i][0]);
    Set(ctx, kHfPlace[i][1], r.position[i][1]);
  }
  if ((parts & 4) && r.position[2][1] == kHfOwnText) SetText(ctx, ItemId::zdmHFString, text);
  if (parts) {
    // The margin function is turned on along with header and footer, but it is not turned off when
    // parts is 0.
    Set(ctx, ItemId::zdmFuncSelectMargin, 1);
    SetText(ctx, ItemId::zdmHFFontName, font);
    Set(ctx, ItemId::zdmHFFontPoint, r.fontPoint);
    if (HfOrdered(ctx, version)) Set(ctx, ItemId::zdmHFFuncSelectOrder, r.order);
  }
  return 1;
}

LONG VerifyHeaderFooter(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const uint32_t version = Copy<uint32_t>(record, 4);
  // The size depends on the version, so order is not read from a version 1 record and stays 0.
  const HeaderFooterRecord r = Copy<HeaderFooterRecord>(record, version >= 2 ? 108 : 104);
  const uint32_t parts = r.parts & 7;
  std::string text, font;
  FieldText(r.text, sizeof r.text, &text);
  FieldText(r.fontName, sizeof r.fontName, &font);
  for (int i = 0; i < 3; ++i) {
    const bool on = (parts & (1u << i)) != 0;
    // A part that is off is checked too: its switch must be 0, not merely unmentioned.
    if (Get(ctx, kHfSwitch[i]) != (on ? 1 : 0)) return -1;
    if (!on) continue;
    if (Get(ctx, kHfPlace[i][0]) != r.position[i][0] || Get(ctx, kHfPlace[i][1]) != r.position[i][1]) return -1;
    // The text is compared only under the form that made SetHeaderFooter store it.
    if (i == 2 && r.position[2][1] == kHfOwnText && ItemText(ctx, ItemId::zdmHFString) != Wide(text)) return -1;
  }
  if (parts) {
    if (ItemText(ctx, ItemId::zdmHFFontName) != Wide(font) || Get(ctx, ItemId::zdmHFFontPoint) != r.fontPoint)
      return -1;
    if (HfOrdered(ctx, version) && Get(ctx, ItemId::zdmHFFuncSelectOrder) != r.order) return -1;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// 50: the misc keys.

// The user-code edit of this system's pages (the device sheet's user-code
// page).
constexpr WORD kUserCodePage = 1008, kUserCodeControl = 2571;

// The user-code control exists and the rules do not hide it: a feature
// without rules of its own is always shown.
bool UserCodeControlShown(DriverContext* ctx) {
  // The way goes from page to control to the rules of the control's feature. A missing page counts
  // like a missing control: not shown.
  PageRecord* page = CtxFindPageById(ctx, kUserCodePage);
  ControlRecord* control = page ? CtxFindControlById(ctx, page, kUserCodeControl) : nullptr;
  if (!control) return false;
  const DWORD entry = ImgFindExclusive(control->featureKey, ctx);
  return !entry || RuleEvalDisableJudge(entry, 0, ctx) == 0;
}
constexpr size_t kUserCodeDigits = 8;
constexpr size_t kTrackIdChars = 20;

// Checks run from the control to the administrator right to the text, and the first that fails
// decides the error: 14 without the right, 11 for a character that is not a digit, no code for a
// wrong length.
LONG SetUserCode(DriverContext* ctx, const MiscRecord& r) {
  if (!UserCodeControlShown(ctx)) return -1;
  if (!SysCheckAdminToken()) {
    ApiSetLastError(ctx, kErrNotAdmin);
    return -1;
  }
  std::string code;
  if (!FieldText(r.text, sizeof r.text, &code)) return -1;
  if (!AllDigits(code)) {
    ApiSetLastError(ctx, kErrCharacters);
    return -1;
  }
  // AllDigits lets an empty code through, so emptiness is tested here together with the limit of
  // 8.
  if (code.empty() || code.size() > kUserCodeDigits) return -1;
  SetText(ctx, ItemId::zdmUserCode, code);
  // A printer whose user code the job-control service keeps gets the code
  // as printer data the service reads; otherwise the service is handed it.
  WCHAR held[kJcUserCodeChars] = {};
  // Text held by the service for kind 1 means that it keeps the code itself; an empty answer leads
  // to the push.
  if (JcGetKindText(ctx, 1, held, kJcUserCodeChars) && held[0]) {
    const std::u16string wide = Wide(code);
    // A REG_SZ length is given in bytes with its terminator: "1234" needs (4 + 1) * 2 = 10.
    const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
    std::vector<WCHAR> data(wide.begin(), wide.end());
    data.push_back(0);
    // A local array, because the call takes a pointer to non-const characters.
    WCHAR name[] = u"JCUserCode";
    if (SetPrinterDataW(ctx->printer, name, REG_SZ, reinterpret_cast<LPBYTE>(data.data()), bytes) != ERROR_SUCCESS)
      return -1;
  } else {
    Push(ctx, kJcMaskUserCode);
  }
  return 1;
}

// 247: a stored watermark copied into the handle's own slot.
LONG CopyWatermark(DriverContext* ctx, const MiscRecord& r) {
  // 256 is the target slot, so copying it would be a copy onto itself.
  if (r.number == kScratchStamp) return -1;
  std::vector<int32_t> stamps;
  if (!CapsList(ctx, 32, &stamps)) {
    ApiSetLastError(ctx, kStsErrGeneral);
    return -1;
  }
  // Capability 32 lists the stamps that exist; a number outside the list never reaches the loader.
  if (!Lists(stamps, r.number)) return -1;
  CtxPushSnapshot(ctx);
  for (WORD item : {ItemId::wdmWmChar, ItemId::wdmWmImage}) SetText(ctx, item, "");
  // The caller's numbers start at 1 and the loader's at 0, so stamp 3 is loaded as 2. Saving is
  // skipped when loading fails. Both run under the undo level, which is closed on either outcome.
  const int ok = ListLoadStamp(ctx, r.number - 1) && ListSaveStamp(ctx, kScratchStamp);
  CtxPopSnapshot(ctx, 1);
  return ok ? 1 : -1;
}

// A key newer than the process's API version returns 1 without doing anything, and so does an
// unknown key, so older programs get no new failures.
LONG SetMisc(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const MiscRecord r = Copy<MiscRecord>(record, sizeof(MiscRecord));
  const int32_t api = ApiGetVersion();
  switch (r.key) {
    case 246:
      return api < 13 ? 1 : SetUserCode(ctx, r);
    case 247:
      return api < 12 ? 1 : CopyWatermark(ctx, r);
    case 248:
    case 249:
    case 250:
    case 251:
    case 252:
    case 253:
      if (api < 12) return 1;
      // Keys 248 to 253 are known but not accepted: from API version 12 on they report error 12.
      ApiSetLastError(ctx, kErrRefusedKey);
      return -1;
    case 254:
      if (api < 12) return 1;
      if (!Passes(ctx, ItemId::zdmKavelo, r.number)) return -1;
      Set(ctx, ItemId::zdmKavelo, r.number);
      return 1;
    case 256: {
      if (api < 10) return 1;
      std::string text;
      if (!FieldText(r.text, sizeof r.text, &text)) return -1;
      // A longer text is cut to 20 bytes and accepted, not refused.
      if (text.size() > kTrackIdChars) text.resize(kTrackIdChars);
      SetText(ctx, ItemId::zdmTrackID, text);
      return 1;
    }
    default:
      return 1;
  }
}

LONG VerifyMisc(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const MiscRecord r = Copy<MiscRecord>(record, sizeof(MiscRecord));
  // Key 254 is the only one compared. The version test matches SetMisc, which does not store the
  // value below API version 12.
  if (r.key != 254 || ApiGetVersion() < 12) return 1;
  return Get(ctx, ItemId::zdmKavelo) == r.number ? 1 : -1;
}

// ---------------------------------------------------------------------------
// 55: copy protection.

constexpr int32_t kCpRepeat = 64;
// The three accepted values of outline. kCpOutline and kCpWhite exclude each other in the
// settings: setting one switch clears the other.
constexpr int32_t kCpPlain = 0, kCpOutline = 3, kCpWhite = 255;

// Mode 0 switches copy protection off, 1 uses the copy guard without text, 2 a text with its own
// color and pattern, and 3 the copy guard with text. Modes 2 and 3 share the font, position and
// angle checks.
LONG SetCopyProtect(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const CopyProtectRecord r = Copy<CopyProtectRecord>(record, sizeof(CopyProtectRecord));
  if (r.mode == 0) {
    Set(ctx, ItemId::zdmFuncSelectCopyProtect, 0);
    return 1;
  }
  Set(ctx, ItemId::zdmFuncSelectCopyProtect, 1);
  if (r.mode == 1) {
    Set(ctx, ItemId::zdmCopyProtectFuncSelectCopyGuard, 1);
    // The empty text is what marks mode 1: VerifyCopyProtect expects it, and a text left from an
    // earlier mode would make it fail.
    SetText(ctx, ItemId::zdmCopyProtectChar, "");
    return 1;
  }
  if (r.mode != 2 && r.mode != 3) return -1;
  // Color, density, mask and pattern switch belong to mode 2 only; mode 3 ignores what the record
  // holds there. A tileMask of 0 means no mask and is not checked against the list.
  if (r.mode == 2 && (!Passes(ctx, ItemId::zdmCopyProtectColor, r.color) ||
                      !Passes(ctx, ItemId::zdmCopyProtectDensity, r.density) ||
                      (r.tileMask != 0 && !Passes(ctx, ItemId::zdmCopyProtectTileMask, r.tileMask)) ||
                      (r.switchPattern & ~1)))
    return -1;
  std::string text, font;
  if (!FieldText(r.text, sizeof r.text, &text) || !FieldText(r.fontName, 32, &font)) return -1;
  if (CharCount(text) > 64) return -1;
  if (font.empty()) return -1;
  if (!FontInstalled(font)) {
    ApiSetLastError(ctx, kErrFont);
    return -1;
  }
  if (!Passes(ctx, ItemId::zdmCopyProtectFontPoint, r.fontPoint) ||
      !Passes(ctx, ItemId::zdmCopyProtectFontStyle, r.fontStyle))
    return -1;
  // Position 64 means repeated over the page. It is kept as the repeat switch and is not written
  // to the position item.
  const bool repeat = r.position == kCpRepeat;
  if (!repeat && !Passes(ctx, ItemId::zdmCopyProtectPosi, r.position)) return -1;
  if (repeat && (!Passes(ctx, ItemId::zdmCopyProtectLinePitch, r.linePitch) || (r.reverse & ~1))) return -1;
  // An angle applies to repeated text and to position 0. For other positions the record's angle is
  // neither checked nor stored.
  const bool angled = repeat || r.position == 0;
  if (angled && !Passes(ctx, ItemId::zdmCopyProtectAngle, r.angle)) return -1;
  if (r.outline != kCpPlain && r.outline != kCpOutline && r.outline != kCpWhite) return -1;

  Set(ctx, ItemId::zdmCopyProtectFuncSelectCopyGuard, r.mode == 3 ? 1 : 0);
  if (r.mode == 2) {
    Set(ctx, ItemId::zdmCopyProtectColor, r.color);
    Set(ctx, ItemId::zdmCopyProtectDensity, r.density);
    Set(ctx, ItemId::zdmCopyProtectFuncSelectMaskPattern, r.tileMask != 0 ? 1 : 0);
    if (r.tileMask != 0) Set(ctx, ItemId::zdmCopyProtectTileMask, r.tileMask);
    Set(ctx, ItemId::zdmCopyProtectFuncSelectSwitchPattern, r.switchPattern);
    // The white background is set in mode 2 only. In mode 3 the value 255 passes the check above
    // but leaves both switches as they stand.
    if (r.outline == kCpWhite) {
      Set(ctx, ItemId::zdmCopyProtectFuncSelectWhiteBackground, 1);
      Set(ctx, ItemId::zdmCopyProtectFuncSelectOutline, 0);
    }
  }
  if (repeat) {
    Set(ctx, ItemId::zdmCopyProtectFuncSelectRepeat, 1);
    Set(ctx, ItemId::zdmCopyProtectFuncSelectReverse, r.reverse);
    Set(ctx, ItemId::zdmCopyProtectLinePitch, r.linePitch);
  } else {
    Set(ctx, ItemId::zdmCopyProtectPosi, r.position);
    Set(ctx, ItemId::zdmCopyProtectFuncSelectRepeat, 0);
  }
  // Positions without an angle store 0, so a value from an earlier request does not linger.
  Set(ctx, ItemId::zdmCopyProtectAngle, angled ? r.angle : 0);
  if (r.outline == kCpOutline) {
    Set(ctx, ItemId::zdmCopyProtectFuncSelectOutline, 1);
    Set(ctx, ItemId::zdmCopyProtectFuncSelectWhiteBackground, 0);
  } else if (r.outline == kCpPlain) {
    Set(ctx, ItemId::zdmCopyProtectFuncSelectOutline, 0);
    Set(ctx, ItemId::zdmCopyProtectFuncSelectWhiteBackground, 0);
  }
  SetText(ctx, ItemId::zdmCopyProtectChar, text);
  SetText(ctx, ItemId::zdmCopyProtectFontName, font);
  Set(ctx, ItemId::zdmCopyProtectFontPoint, r.fontPoint);
  Set(ctx, ItemId::zdmCopyProtectFontStyle, r.fontStyle);
  return 1;
}

// Compares field by field under the same conditions SetCopyProtect stores by, so that values it
// did not take are not held against the caller.
LONG VerifyCopyProtect(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const CopyProtectRecord r = Copy<CopyProtectRecord>(record, sizeof(CopyProtectRecord));
  if (!ItemFindById(ctx, ItemId::zdmFuncSelectCopyProtect)) return -1;
  if (r.mode == 0) return 1;
  if (Get(ctx, ItemId::zdmFuncSelectCopyProtect) == 0) return -1;
  const std::u16string text = ItemText(ctx, ItemId::zdmCopyProtectChar);
  if (r.mode == 1) return Get(ctx, ItemId::zdmCopyProtectFuncSelectCopyGuard) != 0 && text.empty() ? 1 : -1;
  if (r.mode == 3 && Get(ctx, ItemId::zdmCopyProtectFuncSelectCopyGuard) == 0) return -1;
  if (text.empty()) return -1;
  if (r.mode == 2) {
    if (Get(ctx, ItemId::zdmCopyProtectColor) != r.color || Get(ctx, ItemId::zdmCopyProtectDensity) != r.density ||
        Get(ctx, ItemId::zdmCopyProtectFuncSelectSwitchPattern) != r.switchPattern)
      return -1;
    // With a mask the mask itself is compared; without one it is enough that the mask pattern is
    // switched off.
    if (r.tileMask != 0 ? Get(ctx, ItemId::zdmCopyProtectTileMask) != r.tileMask
                        : Get(ctx, ItemId::zdmCopyProtectFuncSelectMaskPattern) != 0)
      return -1;
    if (r.outline == kCpWhite && Get(ctx, ItemId::zdmCopyProtectFuncSelectWhiteBackground) == 0) return -1;
  }
  if (r.position == kCpRepeat) {
    if (Get(ctx, ItemId::zdmCopyProtectFuncSelectRepeat) == 0 ||
        Get(ctx, ItemId::zdmCopyProtectFuncSelectReverse) != r.reverse ||
        Get(ctx, ItemId::zdmCopyProtectLinePitch) != r.linePitch)
      return -1;
  } else if (Get(ctx, ItemId::zdmCopyProtectPosi) != r.position) {
    return -1;
  }
  // For other positions the stored angle is 0 whatever the record says, so it is not compared.
  if ((r.position == kCpRepeat || r.position == 0) && Get(ctx, ItemId::zdmCopyProtectAngle) != r.angle) return -1;
  const LONG outline = Get(ctx, ItemId::zdmCopyProtectFuncSelectOutline);
  const LONG white = Get(ctx, ItemId::zdmCopyProtectFuncSelectWhiteBackground);
  // The two switches must agree with outline as a pair: 3 needs outline on and white off, and 0
  // needs both off.
  if (r.outline == kCpOutline && (white != 0 || outline == 0)) return -1;
  if (r.outline == kCpPlain && (white != 0 || outline != 0)) return -1;
  std::string want, font;
  FieldText(r.text, sizeof r.text, &want);
  FieldText(r.fontName, 32, &font);
  return text == Wide(want) && ItemText(ctx, ItemId::zdmCopyProtectFontName) == Wide(font) &&
                 Get(ctx, ItemId::zdmCopyProtectFontPoint) == r.fontPoint &&
                 Get(ctx, ItemId::zdmCopyProtectFontStyle) == r.fontStyle
             ? 1
             : -1;
}

// ---------------------------------------------------------------------------
// 59 and 60: authentication.

// Each character allowed for its kind (1 user name, 2 password) and no DBCS
// lead byte; otherwise error 11.
bool AuthChars(DriverContext* ctx, const std::string& s, int kind) {
  for (char c : s) {
    // Without the unsigned cast a byte such as 0xE9 would be sign-extended where char is signed
    // and reach the check as 0xFFE9.
    const BYTE b = static_cast<BYTE>(c);
    if (IsDBCSLeadByte(b) || !ItemIsValidAuthChar(static_cast<WCHAR>(b), kind)) {
      ApiSetLastError(ctx, kErrCharacters);
      return false;
    }
  }
  return true;
}

LONG SetAuthUser(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  // Capability 89 must be on, and 90 and 91 give the longest name and password. Testing them first
  // keeps a -1 from becoming a huge limit in the casts below.
  if (!CapsOn(ctx, 89) || !CapsOn(ctx, 90) || !CapsOn(ctx, 91)) return -1;
  const auto longestName = static_cast<size_t>(Caps(ctx, 90));
  const auto longestPassword = static_cast<size_t>(Caps(ctx, 91));
  const AuthUserRecord r = Copy<AuthUserRecord>(record, sizeof(AuthUserRecord));
  std::string name, password;
  if (!FieldText(r.userName, sizeof r.userName, &name) || !FieldText(r.password, sizeof r.password, &password))
    return -1;
  // Lengths are counted in bytes. As AuthChars refuses lead bytes, bytes and characters agree for
  // an accepted name.
  if (name.empty() || name.size() > longestName || !AuthChars(ctx, name, 1)) return -1;
  // The mode as it stands (the read of id 59): with secure mode a password
  // must be given.
  AuthUserRecord current{};
  current.version = 1;
  // An empty password is refused only in mode 2 from API version 12 on. If the mode cannot be
  // read, the rule does not apply.
  if (StsGetAuthMode(ctx, 59, &current, 1) > 0 && ApiGetVersion() >= 12 && current.mode == 2 && password.empty())
    return -1;
  if (password.size() > longestPassword || !AuthChars(ctx, password, 2)) return -1;
  SetText(ctx, ItemId::wdmAuthenticationUserName, name);
  SetText(ctx, ItemId::wdmAuthenticationPassword, password);
  // Name and password are both set before the first push, so the service is not handed a new name
  // with an old password.
  Push(ctx, kJcMaskAuthUser);
  Push(ctx, 0x1000);
  return 1;
}

// The field has 36 bytes, so a longer text can still be properly terminated; hence a limit of its
// own.
constexpr size_t kNetworkKeyChars = 32;

}  // namespace

// Writes one item's current value to the given printer's data, and returns 0 when the item does
// not exist or has neither key nor name.
int ApiWriteItemPrinterData(DriverContext* ctx, HANDLE printer, WORD item) {
  ItemRecord* rec = ItemFindById(ctx, item);
  if (!rec) return 0;
  // An item without a key of its own is kept under its name.
  const WCHAR* key = rec->storageKey;
  // The name is lent to the record for this one write, since StoreWriteItemPrinterData gets only
  // the record. The old key is put back afterwards, null included.
  if (!key) rec->storageKey = ItemGetName(ctx, item);
  const int ok = rec->storageKey ? StoreWriteItemPrinterData(printer, ctx, rec) : 0;
  rec->storageKey = key;
  return ok;
}

namespace {

// Both authentication items to printer data. A failed write leaves the
// stored pair and the settings as they were before this request.
bool WriteAuthItems(DriverContext* ctx, LONG oldMode, LONG oldSecure) {
  constexpr WORD kMode = ItemId::zdmPrnFuncAuthenticationMode;
  constexpr WORD kSecure = ItemId::zdmPrnFuncAuthenticationSecureMode;
  const bool first = ApiWriteItemPrinterData(ctx, ctx->printer, kMode) != 0;
  // The second item is written only after the first succeeded, so at most one item has to be taken
  // back.
  const bool second = first && ApiWriteItemPrinterData(ctx, ctx->printer, kSecure) != 0;
  if (first && second) {
    // A refusal further on writes the old pair back.
    StsDeferStore(ctx, ItemId::zdmPrnFuncAuthenticationMode, kStsStorePrinterData);
    StsDeferStore(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode, kStsStorePrinterData);
    return true;
  }
  // The old values go into the settings first, because the write below takes its value from there.
  // It is needed only when the mode was written; a failed first write changed nothing to undo.
  Set(ctx, ItemId::zdmPrnFuncAuthenticationMode, oldMode);
  Set(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode, oldSecure);
  if (first) ApiWriteItemPrinterData(ctx, ctx->printer, kMode);
  return false;
}

// Checks everything, writes the two mode items to printer data, and hands over the key only when
// that worked.
LONG SetNetworkKey(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!CapsOn(ctx, 82)) return -1;
  if (!SysCheckAdminToken()) {
    ApiSetLastError(ctx, kErrNotAdmin);
    return -1;
  }
  const NetworkKeyRecord r = Copy<NetworkKeyRecord>(record, sizeof(NetworkKeyRecord));
  if (r.mode < 0 || r.mode > 2) return -1;
  std::string key;
  if (r.mode == 2) {
    // Capability 82 is a level: 1 allows modes 0 and 1, and 2 is needed for secure mode with a
    // key.
    if (Caps(ctx, 82) < 2) return -1;
    if (!FieldText(r.key, sizeof r.key, &key) || key.size() > kNetworkKeyChars) return -1;
    for (char c : key) {
      const BYTE b = static_cast<BYTE>(c);
      // Printable ASCII only, from space (0x20) to tilde (0x7E). An empty key passes, as the loop
      // has nothing to refuse.
      if (b < 0x20 || b > 0x7E || IsDBCSLeadByte(b)) {
        ApiSetLastError(ctx, kErrCharacters);
        return -1;
      }
    }
  }
  const LONG oldMode = Get(ctx, ItemId::zdmPrnFuncAuthenticationMode);
  const LONG oldSecure = Get(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode);
  // One mode becomes two switches: 0 gives 0 and 0, 1 gives 1 and 0, 2 gives 1 and 1.
  // VerifyNetworkKey reads them back by the same mapping.
  Set(ctx, ItemId::zdmPrnFuncAuthenticationMode, r.mode >= 1 ? 1 : 0);
  Set(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode, r.mode == 2 ? 1 : 0);
  if (!WriteAuthItems(ctx, oldMode, oldSecure)) return -1;
  // In modes 0 and 1 a key set earlier is left as it is.
  if (r.mode == 2) {
    SetText(ctx, ItemId::wdmAuthenticationNetworkKey, key);
    Push(ctx, kJcMaskNetworkKey);
  }
  return 1;
}

LONG VerifyNetworkKey(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const NetworkKeyRecord r = Copy<NetworkKeyRecord>(record, sizeof(NetworkKeyRecord));
  const LONG mode = Get(ctx, ItemId::zdmPrnFuncAuthenticationMode);
  const LONG secure = Get(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode);
  // Only the two switches are compared; the key is not verified.
  switch (r.mode) {
    case 0: return mode == 0 && secure == 0 ? 1 : -1;
    case 1: return mode != 0 && secure == 0 ? 1 : -1;
    case 2: return mode != 0 && secure != 0 ? 1 : -1;
    default: return 1;
  }
}

}  // namespace

// The handlers as the handler table names them.
LONG StsSetSettingsFile(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  // The work is done in the unnamed namespace, whose functions other sources cannot name; these
  // wrappers give them linkage. The signature is the same for all handlers, so id and arg are
  // passed on although the handlers do not use them.
  return SetSettingsFile(ctx, id, record, arg);
}
LONG StsSetPrintMethod(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return SetPrintMethod(ctx, id, record, arg);
}
LONG StsVerifyPrintMethod(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return VerifyPrintMethod(ctx, id, record, arg);
}
LONG StsSetWatermarkEdit(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return SetWatermarkEdit(ctx, id, record, arg);
}
LONG StsSetHeaderFooter(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return SetHeaderFooter(ctx, id, record, arg);
}
LONG StsVerifyHeaderFooter(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return VerifyHeaderFooter(ctx, id, record, arg);
}
LONG StsSetMisc(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return SetMisc(ctx, id, record, arg);
}
LONG StsVerifyMisc(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return VerifyMisc(ctx, id, record, arg);
}
LONG StsSetCopyProtect(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return SetCopyProtect(ctx, id, record, arg);
}
LONG StsVerifyCopyProtect(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return VerifyCopyProtect(ctx, id, record, arg);
}
LONG StsSetAuthUser(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return SetAuthUser(ctx, id, record, arg);
}
LONG StsSetNetworkKey(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return SetNetworkKey(ctx, id, record, arg);
}
LONG StsVerifyNetworkKey(DriverContext* ctx, uint32_t id, void* record, uint32_t arg) {
  return VerifyNetworkKey(ctx, id, record, arg);
}

// Gives other sources the same test SetUserCode starts with, so both agree on whether the user
// code can be set.
int ApiIsUserCodeShown(DriverContext* ctx) { return UserCodeControlShown(ctx) ? 1 : 0; }
