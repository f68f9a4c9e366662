// User profiles and known folders of the stand-in OS: "C:\Users\<user>" for each
// identity (made on first use), the known folders under it, and the task
// allocator their strings come from.
#include <cstdlib>
#include <cstring>

#include "internal/identity.h"
#include "internal/plat_internal.h"
#include "win/kernel.h"
#include "win/shell.h"

namespace plat {
namespace {
// A GUID is 16 bytes with no padding, so comparing raw bytes compares exactly its fields.
bool SameGuid(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Makes a Windows folder (and its parents) under the root.
bool EnsureFolder(const std::u16string& win_path) {
  std::string host;
  return MapPath(win_path.c_str(), host) && MakeDirs(host);
}
}  // namespace
}  // namespace plat

WINBASEAPI BOOL GetUserProfileDirectoryW(HANDLE token, LPWSTR dir, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto id = plat::TokenIdentity(token);
  if (!id) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!id->has_profile) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::u16string path = plat::ProfilePath(*id);
  // Counted in characters with the terminator: "C:\Users\ann" has 12, so 13 are needed.
  DWORD need = static_cast<DWORD>(path.size() + 1);
  // A null or short buffer is a size query: it fails, but leaves the needed count in *size for a
  // second call. The folder is not made until the buffer is large enough.
  if (!dir || *size < need) {
    *size = need;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (!plat::EnsureFolder(path)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  memcpy(dir, path.c_str(), need * sizeof(WCHAR));
  *size = need;
  return TRUE;
}

WINBASEAPI HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  // A null token means the current identity here, while GetUserProfileDirectoryW looks up whatever
  // token it is given.
  auto who = token ? plat::TokenIdentity(token) : plat::CurrentIdentity();
  if (!who) return ZEMA_HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  const char16_t* below = nullptr;
  // The id is matched before the profile is checked, so an unsupported id gives E_INVALIDARG even
  // for an identity without a profile.
  if (plat::SameGuid(id, FOLDERID_LocalAppDataLow)) below = u"\\AppData\\LocalLow";
  else if (plat::SameGuid(id, FOLDERID_LocalAppData)) below = u"\\AppData\\Local";
  else if (plat::SameGuid(id, FOLDERID_RoamingAppData)) below = u"\\AppData\\Roaming";
  else return E_INVALIDARG;
  if (!who->has_profile) return ZEMA_HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  std::u16string folder = plat::ProfilePath(*who) + below;
  if (!plat::EnsureFolder(folder)) return ZEMA_HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  // The caller owns this string and releases it with CoTaskMemFree. *path stays null on every
  // failure after the argument check.
  auto* out = static_cast<PWSTR>(CoTaskMemAlloc((folder.size() + 1) * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  memcpy(out, folder.c_str(), (folder.size() + 1) * sizeof(WCHAR));
  *path = out;
  return S_OK;
}

// malloc(0) may return null, which callers would take for lack of memory, so an empty request asks
// for one byte.
WINBASEAPI LPVOID CoTaskMemAlloc(SIZE_T bytes) { return malloc(bytes ? bytes : 1); }
WINBASEAPI void CoTaskMemFree(LPVOID block) { free(block); }
