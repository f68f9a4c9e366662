// Registry of the stand-in OS. A key is a folder: <root>/registry/HKLM for
// HKEY_LOCAL_MACHINE, <root>/registry/HKU for HKEY_USERS, whose subkey of the
// thread's user is HKEY_CURRENT_USER. Inside a key folder, ".name" keeps the
// key's own spelling, "k.<name>" folders are subkeys and "v.<name>" files
// are values (one file each: name, type, bytes), so a value and a subkey of
// the same name never meet.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "internal/identity.h"
#include "internal/plat_internal.h"
#include "internal/value_store.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace plat {
namespace {
constexpr char kKeyPrefix[] = "k.";
constexpr char kValuePrefix[] = "v.";
// Windows' limits: 255 characters for a key name, 16383 for a value name.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

struct OpenKey {
  std::string dir;
  REGSAM access = 0;
};

std::mutex g_mu;
std::map<uintptr_t, OpenKey>& Keys() {
  static auto* keys = new std::map<uintptr_t, OpenKey>;
  return *keys;
}
uintptr_t g_next = 0x60000;

// Whether a key folder is there, as the thread's load saw it (see
// LoadStat): the same keys opened again and again while settings load cost
// one stat per folder, not one per open.
bool LoadIsDir(const std::string& dir) {
  struct stat st;
  return LoadStat(dir, st) && S_ISDIR(st.st_mode);
}

// Moves the registry's number (RegistryChanged) when the call that holds it
// returns, so that a reader who took the number before the change keeps
// nothing under it; counts false for a call that changes nothing.
class RegistryChangeNote {
 public:
  explicit RegistryChangeNote(bool counts = true) : counts_(counts) {}
  ~RegistryChangeNote() {
    if (counts_) RegistryChanged();
  }
  RegistryChangeNote(const RegistryChangeNote&) = delete;
  RegistryChangeNote& operator=(const RegistryChangeNote&) = delete;

 private:
  bool counts_;
};

bool IsPredefined(HKEY k) {
  auto v = reinterpret_cast<ULONG_PTR>(k);
  return v >= 0x80000000u && v <= 0x80000003u;
}

// The folder and rights behind a handle. HKEY_CURRENT_USER is resolved at
// every call, so that it follows the thread's identity as it changes. The
// folder of a fixed root key is made when missing, unless the caller only
// looks below it (look_below): a key found there has its root with it,
// and one not found is not there either way.
LONG Resolve(HKEY key, OpenKey& out, bool look_below = false) {
  const std::string& root = Root();
  if (root.empty()) return ERROR_INVALID_HANDLE;
  if (key == HKEY_LOCAL_MACHINE) {
    out = {root + "/registry/HKLM", KEY_ALL_ACCESS};
  } else if (key == HKEY_USERS) {
    out = {root + "/registry/HKU", KEY_ALL_ACCESS};
  } else if (key == HKEY_CLASSES_ROOT) {
    out = {root + "/registry/HKCR", KEY_ALL_ACCESS};
  } else if (key == HKEY_CURRENT_USER) {
    std::u16string user = CurrentIdentity()->user;
    std::string hku = root + "/registry/HKU";
    std::string dir = KeyPath(hku, user, kKeyPrefix);
    bool made = false;
    const bool there = MakeDirs(hku) && KeyCreate(dir, user, &made);
    if (made) RegistryChanged();
    if (!there) return ERROR_ACCESS_DENIED;
    out = {dir, KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  } else {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = Keys().find(reinterpret_cast<uintptr_t>(key));
    if (it == Keys().end()) return ERROR_INVALID_HANDLE;
    out = it->second;
    if (!IsDir(out.dir)) return ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
  }
  if (!look_below && !LoadIsDir(out.dir) && !MakeDirs(out.dir)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

HKEY NewKey(const std::string& dir, REGSAM access) {
  std::lock_guard<std::mutex> lock(g_mu);
  uintptr_t h = g_next;
  g_next += 4;
  Keys()[h] = OpenKey{dir, access};
  return reinterpret_cast<HKEY>(h);
}

// Splits "a\b\c" into its names; empty parts (doubled or edge backslashes)
// are skipped. False when a name is longer than a key name may be.
bool SplitPath(LPCWSTR subkey, std::vector<std::u16string>& parts) {
  parts.clear();
  if (!subkey) return true;
  std::u16string_view s(subkey);
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t bs = s.find(u'\\', pos);
    if (bs == std::u16string_view::npos) bs = s.size();
    if (bs > pos) {
      if (bs - pos > kMaxKeyName) return false;
      parts.emplace_back(s.substr(pos, bs - pos));
    }
    pos = bs + 1;
  }
  return true;
}

// Rights a new handle gets. Keys of the machine and of other users are
// read-only for a non-administrator, as on Windows: asking to write fails,
// MAXIMUM_ALLOWED gets read rights.
LONG GrantAccess(const std::string& dir, REGSAM wanted, REGSAM& granted) {
  wanted &= ~static_cast<REGSAM>(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  bool full = wanted & MAXIMUM_ALLOWED;
  if (wanted & GENERIC_ALL) wanted |= KEY_ALL_ACCESS;
  if (wanted & GENERIC_READ) wanted |= KEY_READ;
  if (wanted & GENERIC_WRITE) wanted |= KEY_WRITE;
  wanted &= 0x000F003F;
  auto id = CurrentIdentity();
  std::string own;
  {
    std::string hku = Root() + "/registry/HKU/";
    own = KeyPath(Root() + "/registry/HKU", id->user, kKeyPrefix);
    bool mine = dir == own || dir.rfind(own + "/", 0) == 0;
    if (!id->admin && !mine) {
      constexpr REGSAM kWrite = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
      if (full) {
        granted = KEY_READ | (wanted & ~kWrite);
        return ERROR_SUCCESS;
      }
      if (wanted & kWrite) return ERROR_ACCESS_DENIED;
    }
  }
  granted = full ? KEY_ALL_ACCESS : wanted;
  return ERROR_SUCCESS;
}

LONG OpenOrCreate(HKEY key, LPCWSTR subkey, REGSAM access, PHKEY result, bool create, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const RegistryChangeNote note(create);  // a create may make keys
  std::vector<std::u16string> parts;
  const bool split = SplitPath(subkey, parts);
  OpenKey base;
  LONG rc = Resolve(key, base, !create && split && !parts.empty());
  if (rc != ERROR_SUCCESS) return rc;
  if (!split) return ERROR_INVALID_PARAMETER;
  // A key that is there is there with every key above it: one look at the
  // key answers an open, and a create of a key there already; only a
  // create of a missing key walks down from the base.
  std::string full = base.dir;
  for (const auto& name : parts) full = KeyPath(full, name, kKeyPrefix);
  const bool there = parts.empty() || (create ? IsDir(full) : LoadIsDir(full));
  if (!there && !create) return ERROR_FILE_NOT_FOUND;
  std::string dir = there ? full : base.dir;
  bool created_any = false;
  for (size_t i = 0; !there && i < parts.size(); ++i) {
    std::string next = KeyPath(dir, parts[i], kKeyPrefix);
    if (!IsDir(next)) {
      REGSAM granted = 0;
      if (GrantAccess(dir, KEY_CREATE_SUB_KEY, granted) != ERROR_SUCCESS) return ERROR_ACCESS_DENIED;
      bool made = false;
      if (!KeyCreate(next, parts[i], &made)) return ERROR_ACCESS_DENIED;
      created_any = created_any || made;
    }
    dir = next;
  }
  REGSAM granted = 0;
  rc = GrantAccess(dir, access, granted);
  if (rc != ERROR_SUCCESS) return rc;
  if (disposition) *disposition = created_any ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewKey(dir, granted);
  return ERROR_SUCCESS;
}

LONG Writable(HKEY key, OpenKey& k) {
  LONG rc = Resolve(key, k);
  if (rc != ERROR_SUCCESS) return rc;
  if (IsPredefined(key)) GrantAccess(k.dir, MAXIMUM_ALLOWED, k.access);
  return (k.access & KEY_SET_VALUE) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Copies a stored value into a caller's buffer by the registry's size rules.
LONG CopyData(const StoredValue& v, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type) *type = v.type;
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD need = static_cast<DWORD>(v.data.size());
  if (!data) {
    *size = need;
    return ERROR_SUCCESS;
  }
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  if (need) memcpy(data, v.data.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of *size characters (with the
// terminator); *size comes back without it.
LONG CopyName(const std::u16string& name, LPWSTR out, LPDWORD size) {
  if (!out || !size) return ERROR_INVALID_PARAMETER;
  if (*size <= name.size()) return ERROR_MORE_DATA;
  memcpy(out, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}
}  // namespace
}  // namespace plat

using plat::OpenKey;

WINBASEAPI LONG RegOpenKeyExW(HKEY key, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY result) {
  return plat::OpenOrCreate(key, subkey, access, result, false, nullptr);
}

WINBASEAPI LONG RegOpenKeyW(HKEY key, LPCWSTR subkey, PHKEY result) {
  return plat::OpenOrCreate(key, subkey, MAXIMUM_ALLOWED, result, false, nullptr);
}

WINBASEAPI LONG RegCreateKeyExW(HKEY key, LPCWSTR subkey, DWORD reserved, LPWSTR class_name, DWORD options,
                                REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                                LPDWORD disposition) {
  if (!subkey) return ERROR_INVALID_PARAMETER;
  return plat::OpenOrCreate(key, subkey, access, result, true, disposition);
}

WINBASEAPI LONG RegCreateKeyW(HKEY key, LPCWSTR subkey, PHKEY result) {
  return plat::OpenOrCreate(key, subkey, MAXIMUM_ALLOWED, result, true, nullptr);
}

WINBASEAPI LONG RegCloseKey(HKEY key) {
  if (plat::IsPredefined(key)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(plat::g_mu);
  return plat::Keys().erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

WINBASEAPI LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                 LPDWORD size) {
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  OpenKey k;
  LONG rc = plat::Resolve(key, k);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  plat::StoredValue v;
  if (!plat::ValueRead(plat::ValuePath(k.dir, name ? name : u"", plat::kValuePrefix), v)) return ERROR_FILE_NOT_FOUND;
  return plat::CopyData(v, type, data, size);
}

WINBASEAPI LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  if (!data && size) return ERROR_NOACCESS;
  if (name && plat::WLen(name) > plat::kMaxValueName) return ERROR_INVALID_PARAMETER;
  if (size > plat::kMaxValueBytes) return ERROR_NOT_ENOUGH_MEMORY;
  const plat::RegistryChangeNote note;
  OpenKey k;
  LONG rc = plat::Writable(key, k);
  if (rc != ERROR_SUCCESS) return rc;
  std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  return plat::ValueWrite(k.dir, plat::kValuePrefix, name ? name : u"", type, bytes) ? ERROR_SUCCESS
                                                                                    : ERROR_WRITE_FAULT;
}

WINBASEAPI LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
  const plat::RegistryChangeNote note;
  OpenKey k;
  LONG rc = plat::Writable(key, k);
  if (rc != ERROR_SUCCESS) return rc;
  return plat::ValueDelete(k.dir, plat::kValuePrefix, name ? name : u"") ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

WINBASEAPI LONG RegDeleteKeyW(HKEY key, LPCWSTR subkey) {
  if (!subkey || !subkey[0]) return ERROR_INVALID_PARAMETER;
  const plat::RegistryChangeNote note;
  HKEY target = nullptr;
  LONG rc = plat::OpenOrCreate(key, subkey, DELETE | KEY_ENUMERATE_SUB_KEYS, &target, false, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  OpenKey k;
  plat::Resolve(target, k);
  RegCloseKey(target);
  if (!plat::KeyList(k.dir, plat::kKeyPrefix).empty()) return ERROR_ACCESS_DENIED;
  // Renamed out of the tree first, so a reader never sees half a key.
  std::string doomed = k.dir.substr(0, k.dir.rfind('/')) + "/.deleted." + std::to_string(plat::NewStamp());
  if (rename(k.dir.c_str(), doomed.c_str()) != 0) return ERROR_ACCESS_DENIED;
  plat::RemoveTree(doomed);
  return ERROR_SUCCESS;
}

WINBASEAPI LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD reserved,
                              LPDWORD type, LPBYTE data, LPDWORD data_size) {
  if (reserved || !name || !name_size || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  OpenKey k;
  LONG rc = plat::Resolve(key, k);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  auto values = plat::ValueList(k.dir, plat::kValuePrefix);
  if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
  const plat::StoredValue& v = values[index];
  rc = plat::CopyName(v.name, name, name_size);
  if (rc != ERROR_SUCCESS) return rc;
  return plat::CopyData(v, type, data, data_size);
}

WINBASEAPI LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD reserved,
                              LPWSTR class_name, LPDWORD class_size, PFILETIME last_write) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  OpenKey k;
  LONG rc = plat::Resolve(key, k);
  if (rc != ERROR_SUCCESS) return rc;
  auto keys = plat::KeyList(k.dir, plat::kKeyPrefix);
  if (index >= keys.size()) return ERROR_NO_MORE_ITEMS;
  rc = plat::CopyName(keys[index].name, name, name_size);
  if (rc != ERROR_SUCCESS) return rc;
  if (class_name && class_size && *class_size > 0) class_name[0] = 0;
  if (class_size) *class_size = 0;
  if (last_write) {
    // The creation stamp (ns since 1970) as a FILETIME (100 ns since 1601).
    uint64_t ft = keys[index].seq / 100 + 116444736000000000ull;
    last_write->dwLowDateTime = static_cast<DWORD>(ft);
    last_write->dwHighDateTime = static_cast<DWORD>(ft >> 32);
  }
  return ERROR_SUCCESS;
}

WINBASEAPI LONG RegQueryInfoKeyW(HKEY key, LPWSTR class_name, LPDWORD class_size, LPDWORD reserved,
                                 LPDWORD subkeys, LPDWORD max_subkey_len, LPDWORD max_class_len, LPDWORD values,
                                 LPDWORD max_value_name_len, LPDWORD max_value_len, LPDWORD security_size,
                                 PFILETIME last_write) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  OpenKey k;
  LONG rc = plat::Resolve(key, k);
  if (rc != ERROR_SUCCESS) return rc;
  auto keys = plat::KeyList(k.dir, plat::kKeyPrefix);
  auto vals = plat::ValueList(k.dir, plat::kValuePrefix);
  DWORD max_key = 0, max_name = 0, max_data = 0;
  for (const auto& e : keys) max_key = std::max<DWORD>(max_key, static_cast<DWORD>(e.name.size()));
  for (const auto& v : vals) {
    max_name = std::max<DWORD>(max_name, static_cast<DWORD>(v.name.size()));
    max_data = std::max<DWORD>(max_data, static_cast<DWORD>(v.data.size()));
  }
  if (class_name && class_size && *class_size > 0) class_name[0] = 0;
  if (class_size) *class_size = 0;
  if (subkeys) *subkeys = static_cast<DWORD>(keys.size());
  if (max_subkey_len) *max_subkey_len = max_key;
  if (max_class_len) *max_class_len = 0;
  if (values) *values = static_cast<DWORD>(vals.size());
  if (max_value_name_len) *max_value_name_len = max_name;
  if (max_value_len) *max_value_len = max_data;
  if (security_size) *security_size = 0;
  if (last_write) *last_write = FILETIME{0, 0};
  return ERROR_SUCCESS;
}
