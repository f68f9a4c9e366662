// The graphics library's exchange with the job-control library at the start
// of a document: the job's values (user code, names, passwords and the
// authentication strings) are read for the job's user and stored into
// their items; the authentication password goes through the library's
// transform table (interface id 0x181) first. The library is loaded from
// the system folder and released within the one call.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "connect/connect.h"
#include "connect/jc_api.h"
#include "settings/build_constants.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_text.h"
#include "settings/sys_memory.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/security.h"
#include "win/sysinfo.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

constexpr DWORD kJcAuthTakenOver = 0x100;
// Bytes of the transform's intermediate result and of the password read.
constexpr DWORD kJcTransformBytes = 512;
// The key buffers of the secure mode (kinds 9 and 11).
constexpr DWORD kJcKeyBytes = 258;
// Authentication values whose reported size less 2 passes this are refused.
constexpr DWORD kJcAuthMaxBytes = 257;
constexpr DWORD kUserNameChars = 256;

// Wide buffer bytes of each kind the job reads (terminator included).
DWORD ReadBytes(DWORD kind) {
  switch (kind) {
    case 1: case 3: case 4: case 7: case 8: return 18;
    case 2: case 5: return 34;
    case 6: return 130;
    case 9: return 258;
    case 10: return 386;
    case 11: return 66;
    default: return 0;
  }
}

// The library, its tables and the job's session for one exchange; every
// table obtained is disposed of and the library freed on every path.
struct Exchange {
  HMODULE module = nullptr;
  JcGetInterfaceFn get = nullptr;
  JcDisposeInterfaceFn dispose = nullptr;
  JcInterface* api = nullptr;
  JcTransformInterface* transform = nullptr;
  WORD version = 0;
  HANDLE session = nullptr;

  ~Exchange() {
    if (session) api->closeSession(session);
    if (dispose && transform) dispose(transform);
    if (dispose && api) dispose(api);
    if (module) FreeLibrary(module);
  }

  bool Load() {
    WCHAR path[kPathChars] = {};
    const UINT n = GetSystemDirectoryW(path, kPathChars);
    if (n == 0 || n >= static_cast<UINT>(kPathChars)) return false;
    ResWideAppend(path, kPathChars, u"\\");
    ResWideAppend(path, kPathChars, kJcDllName);
    module = LoadLibraryW(path);
    if (!module) return false;
    get = reinterpret_cast<JcGetInterfaceFn>(GetProcAddress(module, kJcGetInterfaceName));
    dispose = reinterpret_cast<JcDisposeInterfaceFn>(GetProcAddress(module, kJcDisposeInterfaceName));
    return get && dispose;
  }

  // The newest version the library accepts and, from 0x104 on with the
  // authentication feature, the transform table; false when either is
  // refused.
  bool Negotiate(DriverContext* ctx) {
    for (WORD v : kJcVersions) {
      void* table = nullptr;
      if (get(v, &table) == 0 && table) {
        api = static_cast<JcInterface*>(table);
        version = v;
        break;
      }
    }
    if (!api) return false;
    if (version >= 0x104 && SysIsFeatureOn(ctx, 0)) {
      void* table = nullptr;
      if (get(kJcTransformInterfaceId, &table) != 0 || !table) return false;
      transform = static_cast<JcTransformInterface*>(table);
    }
    return true;
  }
};

// The job's user: its spooler user name, or the process's user for a job
// without one or with "UNKNOWN"; empty when neither is known.
std::u16string JobUser(HANDLE printer, DWORD jobId) {
  std::u16string user;
  DWORD needed = 0;
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  if (needed) {
    std::vector<BYTE> block(needed, 0);
    if (GetJobW(printer, jobId, 1, block.data(), needed, &needed)) {
      JOB_INFO_1W info{};
      std::memcpy(&info, block.data(), sizeof info);
      if (info.pUserName) user = info.pUserName;
    }
  }
  if (user.empty() || user == u"UNKNOWN") {
    WCHAR name[kUserNameChars + 1] = {};
    DWORD chars = kUserNameChars;
    user = GetUserNameW(name, &chars) ? std::u16string(name) : std::u16string();
  }
  return user;
}

// A value read whole through a size query and cut to chars characters,
// always terminated. 0 on success with *reported the size the library
// gave; kJcNoValue for no value.
DWORD ReadValue(const Exchange& x, DWORD kind, const WCHAR* user, WCHAR* out, DWORD chars, DWORD* reported) {
  DWORD needed = 0;
  DWORD r = user ? x.api->getUserValue(x.session, kind, kJcFormatText, user, nullptr, 0, &needed)
                 : x.api->getValue(x.session, kind, kJcFormatText, nullptr, 0, &needed);
  if (r == kJcNoValue || ((r == 0 || r == kJcSizeAnswer) && needed == 0)) return kJcNoValue;
  if (r != 0 && r != kJcSizeAnswer) return r;
  std::vector<BYTE> block(needed, 0);
  DWORD got = needed;
  r = user ? x.api->getUserValue(x.session, kind, kJcFormatText, user, block.data(), needed, &got)
           : x.api->getValue(x.session, kind, kJcFormatText, block.data(), needed, &got);
  if (r == kJcNoValue) return kJcNoValue;
  if (r != 0) return r;
  std::memset(out, 0, chars * sizeof(WCHAR));
  std::memcpy(out, block.data(), std::min<size_t>(needed, (chars - 1) * sizeof(WCHAR)));
  out[chars - 1] = 0;
  *reported = needed;
  return 0;
}

// The transformed password (ANSI bytes) into its item.
void StoreAnsi(DriverContext* ctx, WORD id, const char* text) {
  ItemRecord* rec = ItemFindById(ctx, id);
  if (!rec) return;
  const size_t size = ItemDescSize(rec->desc);
  std::vector<BYTE> field(size + 1, 0);
  std::memcpy(field.data(), text, strnlen(text, size));
  ItemWrite(ctx, rec, reinterpret_cast<ItemValue>(field.data()));
}

bool ValidAuthText(const WCHAR* text, DWORD kind) {
  const int charKind = kind == 9 ? 1 : 2;
  for (const WCHAR* p = text; *p; ++p)
    if (!ItemIsValidAuthChar(*p, charKind)) return false;
  return true;
}

bool SecureModeSet(HANDLE printer) {
  DWORD value = 0, type = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<WCHAR*>(u"AuthenticationSecureMode"), &type,
                         reinterpret_cast<BYTE*>(&value), sizeof value, &needed) == ERROR_SUCCESS &&
         needed == sizeof value && (value & 1);
}

// A kind's value from the main table, cut to chars characters and
// terminated; its non-zero status, or (DWORD)-1 when the library holds none.
DWORD ReadKind(const JcInterface* api, DWORD kind, DWORD chars, WCHAR* buffer, HANDLE session) {
  DWORD flags = 0;
  DWORD r = api->queryKind(session, kind, &flags);
  if (r != 0) return r;
  if (!(flags & 1)) return static_cast<DWORD>(-1);
  DWORD needed = 0;
  r = api->getValue(session, kind, kJcFormatText, nullptr, 0, &needed);
  if (r != 0 && r != kJcSizeAnswer) return r;
  std::vector<BYTE> block(std::max<DWORD>(needed, chars * sizeof(WCHAR)), 0);
  r = api->getValue(session, kind, kJcFormatText, block.data(), static_cast<DWORD>(block.size()), &needed);
  if (r != 0 && r != kJcSizeAnswer) return r;
  std::memcpy(buffer, block.data(), chars * sizeof(WCHAR));
  buffer[chars - 1] = 0;
  return 0;
}

// One pass through the transform: the output length into out (outSize
// bytes), or -1 on a failed status, an empty answer or an answer that does
// not fit out (a cut result would be a wrong one).
LONG Transform(const JcTransformInterface* tx, HANDLE handle, const void* in, DWORD inLength, BYTE* out,
               DWORD outSize) {
  DWORD length = 0;
  if (tx->transform(handle, in, inLength, nullptr, 0, &length) != 0 || length == 0) return -1;
  std::vector<BYTE> block(static_cast<size_t>(length) + 1, 0);
  DWORD got = 0;
  if (tx->transform(handle, in, inLength, block.data(), length + 1, &got) != 0) return -1;
  if (got > length || got > outSize) return -1;
  std::memcpy(out, block.data(), got);
  return static_cast<LONG>(got);
}

// Mode 2 keys the transform with the authentication user name and network
// key; mode 4 needs no key.
DWORD SetTransformKey(const JcTransformInterface* tx, HANDLE handle, DWORD mode, const JcInterface* api,
                      HANDLE session) {
  if (mode != 2) return 0;
  WCHAR user[kJcKeyBytes / sizeof(WCHAR)] = {};
  WCHAR key[kJcKeyBytes / sizeof(WCHAR)] = {};
  DWORD r = ReadKind(api, 9, kJcKeyBytes / sizeof(WCHAR), user, session);
  if (r == 0) r = ReadKind(api, 11, kJcKeyBytes / sizeof(WCHAR), key, session);
  if (r != 0) return r;
  const void* pair[2] = {user, key};
  return tx->setKey(handle, 256, pair, sizeof pair);
}

}  // namespace

DWORD JcConvertPassword(HANDLE printer, char* output, const JcTransformInterface* tx, const JcInterface* api,
                        HANDLE session) {
  if (!tx || !api || !output) return ERROR_INVALID_FUNCTION;
  const DWORD mode = SecureModeSet(printer) ? 2 : 4;
  HANDLE handle = nullptr;
  DWORD r = tx->open(mode, &handle);
  if (r != 0) return r;
  r = SetTransformKey(tx, handle, mode, api, session);
  WCHAR password[kJcTransformBytes / sizeof(WCHAR)] = {};
  if (r == 0) r = ReadKind(api, 10, kJcTransformBytes / sizeof(WCHAR), password, session);
  if (r != 0) {
    tx->close(handle);
    return r;
  }
  char ansi[kJcTransformBytes] = {};
  ResWideToAnsi(ansi, password, static_cast<int>(sizeof ansi - 1));
  BYTE first[kJcTransformBytes] = {};
  const LONG firstLength = Transform(tx, handle, ansi, static_cast<DWORD>(strnlen(ansi, sizeof ansi)), first,
                                     sizeof first);
  tx->close(handle);
  if (firstLength <= 0) return ERROR_INVALID_DATA;

  r = tx->open(1, &handle);
  if (r != 0) return r;
  BYTE second[kJcTransformBytes] = {};
  // The password and its terminator must fit the caller's buffer.
  const LONG length = Transform(tx, handle, first, static_cast<DWORD>(firstLength), second, kJcPasswordBytes - 1);
  tx->close(handle);
  if (length < 0) return ERROR_INVALID_DATA;
  std::memcpy(output, second, static_cast<size_t>(length));
  output[length] = 0;
  return 0;
}

BOOL JcPullJobValues(DriverContext* ctx, HANDLE printer, DWORD jobId, DWORD mask) {
  if (!ctx || !SysIsJobControlOn()) return FALSE;
  BYTE* info = JcGetPrinterInfo(printer, 2);
  if (!info) return FALSE;
  SysFree(info);
  Exchange x;
  if (!x.Load() || !x.Negotiate(ctx)) return FALSE;
  // Versions before 0x103 know no user; later ones read the job's user's
  // values.
  std::u16string user;
  if (x.version >= 0x103) {
    user = JobUser(printer, jobId);
    if (user.empty()) return FALSE;
  }
  WCHAR name[kNameChars] = {};
  if (CtxStepTable().serverSideName) CtxStepTable().serverSideName(ctx, name);
  name[kNameChars - 1] = 0;
  HANDLE session = nullptr;
  if (x.api->openSession(name, &session) != 0) return FALSE;
  x.session = session;

  const bool feature = SysIsFeatureOn(ctx, 0) != 0;
  bool secure = false;
  if ((kBuildFlags & 2) && feature && ItemGetById(ctx, ItemId::zdmPrnFuncAuthenticationMode) &&
      x.version > 0x104 && (JcGetAuthCaps(x.api, x.session) & kJcAuthTakenOver)) {
    secure = true;
    x.api->switchMode(x.session, 2, 0);
  }

  bool userNameStored = false;
  for (const JcKindRow& row : kJcKinds) {
    const DWORD kind = row.kind;
    if (!(mask & row.mask) || ReadBytes(kind) == 0) continue;
    const bool auth = kind >= 9 && kind <= 11;
    if (auth && !feature) continue;
    if (secure && kind == 9) JcResetItem(ctx, 9);
    if (secure && kind == 10) {
      JcResetItem(ctx, 10);
      if (!userNameStored) continue;
    }
    const DWORD chars = ReadBytes(kind) / sizeof(WCHAR);
    std::vector<WCHAR> value(chars, 0);
    DWORD reported = 0;
    DWORD r = ReadValue(x, kind, user.empty() ? nullptr : user.c_str(), value.data(), chars, &reported);
    const bool retry = x.version >= 0x103 && !(secure && (kind == 9 || kind == 10));
    if (r != 0 && r != kJcNoValue && retry) r = ReadValue(x, kind, nullptr, value.data(), chars, &reported);
    if (r != 0) continue;
    if (secure && (kind == 9 || kind == 10) &&
        (!ValidAuthText(value.data(), kind) || (reported >= 2 && reported - 2 > kJcAuthMaxBytes))) {
      if (kind == 10) JcResetItem(ctx, 9);
      continue;
    }
    if (kind == 10) {
      // Whatever the conversion gave: a failed one stores an empty
      // password, and so does one longer than the item, which a cut would
      // turn into a wrong password.
      char password[kJcPasswordBytes] = {};
      JcConvertPassword(printer, password, x.transform, x.api, x.session);
      ItemRecord* rec = ItemFindById(ctx, row.item);
      if (rec && strnlen(password, sizeof password) > ItemDescSize(rec->desc)) password[0] = 0;
      StoreAnsi(ctx, row.item, password);
      continue;
    }
    if (value[0] == 0) continue;
    ItemRecord* rec = ItemFindById(ctx, row.item);
    // The text goes into the item as ANSI within its field, a double-byte
    // character never split.
    if (kind == 7) ItemWrite(ctx, rec, static_cast<ItemValue>(WToI(value.data())));
    else ItemSetString(ctx, rec, value.data());
    if (kind == 9) userNameStored = true;
  }
  if (secure) x.api->switchMode(x.session, 0, 2);
  return TRUE;
}
