// Help: there is no help viewer; WinHelpW records each call so that tests
// can check which topic the code asked for.
#include <deque>
#include <string>
#include <vector>

#include "internal/user_internal.h"
#include "plat/winsys.h"
#include "win/kernel.h"

namespace winsys {
namespace {
struct HelpCall {
  HWND owner;
  std::u16string file;
  UINT command;
  ULONG_PTR data;
};
std::deque<HelpCall>& Calls() {
  static auto* calls = new std::deque<HelpCall>;
  return *calls;
}
}  // namespace

void ResetHelp() { Calls().clear(); }

}  // namespace winsys

using namespace winsys;

WINUSERAPI BOOL WinHelpW(HWND owner, LPCWSTR file, UINT command, ULONG_PTR data) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Calls().push_back(HelpCall{owner, file ? file : u"", command, data});
  return TRUE;
}

WINUSERAPI UINT PlatUserHelpCount() { return static_cast<UINT>(Calls().size()); }

WINUSERAPI BOOL PlatUserHelpAt(UINT index, PlatHelpRecord* out) {
  if (index >= Calls().size() || !out) return FALSE;
  const HelpCall& c = Calls()[index];
  *out = PlatHelpRecord{c.owner, c.file.c_str(), c.command, c.data};
  return TRUE;
}
