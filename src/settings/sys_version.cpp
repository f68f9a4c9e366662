// Operating-system, terminal-services and administrator tests
// (sys_version.h). The Windows 2000 and terminal-services answers are
// computed once per process; every thread computes the same value, so the
// unlocked cache is harmless.
#include <atomic>
#include <cstring>

#include "settings/build_constants.h"
#include "settings/context_steps.h"
#include "settings/res_text.h"
#include "settings/sys_version.h"
#include "win/files.h"
#include "win/loader.h"
#include "win/process.h"
#include "win/security.h"
#include "win/sysinfo.h"
#include "win/winspool.h"

namespace {

// 0 unknown, 1 yes, 2 no.
std::atomic<int> g_win2000{0};
// Same three states as above, so a computed "no" (2) is told apart from an answer not yet computed
// (0).
std::atomic<int> g_terminalServer{0};

// GetVersionExW into a zero-filled record of the basic size (276).
bool SysGetVersionInfo(OSVERSIONINFOW* v) {
  std::memset(v, 0, sizeof *v);
  v->dwOSVersionInfoSize = sizeof *v;
  return GetVersionExW(v) != FALSE;
}

// The larger record adds the service-pack fields: 276 + 8 = 284 bytes. The size member tells
// GetVersionExW which form it got, and the cast works because both records begin with the same
// members.
bool GetVersionEx284(OSVERSIONINFOEXW* v) {
  std::memset(v, 0, sizeof *v);
  v->dwOSVersionInfoSize = sizeof *v;
  return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(v)) != FALSE;
}

// The suite test of systems up to Windows XP.
int TerminalSuiteTest() {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.wSuiteMask = VER_SUITE_TERMINAL;
  ULONGLONG mask = VerSetConditionMask(0, VER_SUITENAME, VER_AND);
  return VerifyVersionInfoW(&v, VER_SUITENAME, mask) ? 1 : 0;
}

// The terminal-services library in the driver folder answers on later
// systems; a missing library or export means no terminal server.
int TerminalLibraryTest(const WCHAR* driverDir) {
  static const WCHAR kName[] = u"norvatse.dll";
  WCHAR path[kPathChars];
  size_t dir = ResWideLength(driverDir);
  // The sum counts the folder, a separator and the 12-character name, and leaves room for the
  // terminator. Refusing an empty folder keeps path[dir - 1] in range and stops a bare file name
  // from going through the library search order.
  if (dir == 0 || dir + 1 + ResWideLength(kName) >= static_cast<size_t>(kPathChars)) return 0;
  ResWideCopy(path, kPathChars, driverDir);
  if (path[dir - 1] != u'\\') ResWideAppend(path, kPathChars, u"\\");
  ResWideAppend(path, kPathChars, kName);
  HMODULE lib = LoadLibraryW(path);
  if (lib == nullptr) return 0;
  typedef int (*IsTseFn)();
  auto fn = reinterpret_cast<IsTseFn>(GetProcAddress(lib, "_IsTSE_WMICOM_ZEMA_Printer_Driver"));
  // Only an exact 1 counts as yes. The call comes before FreeLibrary because fn points into the
  // library.
  int answer = (fn != nullptr && fn() == 1) ? 1 : 0;
  FreeLibrary(lib);
  return answer;
}

// Without a printer the suite test is used even on later systems.
int TerminalTest(HANDLE printer, const WCHAR* driverDir) {
  if (SysIsAfterXp() && printer != nullptr) return TerminalLibraryTest(driverDir);
  return TerminalSuiteTest();
}

// The first answer in the process serves both public forms, whichever printer they are later asked
// about, until SysResetCachedAnswers.
int CachedTerminal(HANDLE printer, const DRIVER_INFO_3W* info, bool withInfo) {
  // Bit value 1 of the build flags would switch the test off; it is clear.
  if (kBuildFlags & 1) return 0;
  int cached = g_terminalServer.load();
  if (cached != 0) return cached == 1 ? 1 : 0;
  int answer = withInfo ? SysTestTerminalServerDrv(printer, info) : SysTestTerminalServer(printer);
  g_terminalServer.store(answer ? 1 : 2);
  return answer;
}

}  // namespace

int SysIsWin2000OrLater() {
  int cached = g_win2000.load();
  if (cached != 0) return cached == 1 ? 1 : 0;
  OSVERSIONINFOW v;
  // A failed version query counts as "no" and is cached like any other answer.
  int answer = SysGetVersionInfo(&v) && v.dwMajorVersion >= 5 ? 1 : 0;
  g_win2000.store(answer ? 1 : 2);
  return answer;
}

int SysIsAfterXp() {
  OSVERSIONINFOW v;
  if (!SysGetVersionInfo(&v) || v.dwMajorVersion <= 4) return 0;
  // Versions 5.0 and 5.1 are refused here, so 5.2 and everything from 6.0 up answer 1.
  if (v.dwMajorVersion == 5 && (v.dwMinorVersion == 0 || v.dwMinorVersion == 1)) return 0;
  return 1;
}

int SysIsVistaOrLater() {
  OSVERSIONINFOW v;
  return SysGetVersionInfo(&v) && v.dwMajorVersion > 5 ? 1 : 0;
}

int SysIsWin9x() {
  OSVERSIONINFOW v;
  return SysGetVersionInfo(&v) && v.dwPlatformId == 1 ? 1 : 0;
}

int SysIsWin2000BeforeSp4() {
  OSVERSIONINFOEXW v;
  // Version 5.0 with service pack 3 gives 1; service pack 4, or version 5.1, gives 0.
  return GetVersionEx284(&v) && v.dwMajorVersion == 5 && v.dwMinorVersion == 0 &&
                 v.wServicePackMajor < 4
             ? 1
             : 0;
}

int SysIsWin2000Sp4() {
  OSVERSIONINFOEXW v;
  return GetVersionEx284(&v) && v.dwMajorVersion == 5 && v.dwMinorVersion == 0 &&
                 v.wServicePackMajor == 4
             ? 1
             : 0;
}

int SysTestTerminalServer(HANDLE printer) {
  WCHAR dir[kPathChars];
  CtxStepTable().driverDirFor(printer, dir);
  return TerminalTest(printer, dir);
}

int SysTestTerminalServerDrv(HANDLE printer, const DRIVER_INFO_3W* info) {
  // The driver folder is the folder of the driver's file.
  WCHAR dir[kPathChars];
  // Null info or a null driver path leaves the folder empty, for which the library test answers 0.
  dir[0] = 0;
  if (info != nullptr && info->pDriverPath != nullptr) {
    ResWideCopy(dir, kPathChars, info->pDriverPath);
    // Cuts after the last backslash and keeps it: "C:\d\x.dll" becomes "C:\d\". A path without a
    // backslash becomes empty.
    size_t n = ResWideLength(dir);
    while (n > 0 && dir[n - 1] != u'\\') --n;
    dir[n] = 0;
  }
  return TerminalTest(printer, dir);
}

int SysIsTerminalServer(HANDLE printer) { return CachedTerminal(printer, nullptr, false); }

int SysIsTerminalServerDrv(HANDLE printer, const DRIVER_INFO_3W* info) {
  return CachedTerminal(printer, info, true);
}

int SysIsAdmin(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  // A testAdmin of 0 skips the token test and answers yes; a context without a work area is really
  // tested.
  if (wa != nullptr && wa->testAdmin == 0) return 1;
  return SysCheckAdminToken();
}

// Tests membership by asking AccessCheck whether the caller's token may read an object that only
// the Administrators group can access. AccessCheck needs an impersonation token, hence
// ImpersonateSelf first.
int SysCheckAdminToken() {
  BOOL impersonating = ImpersonateSelf(SecurityImpersonation);
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    // The process token is tried only when the thread has none; after any other error the token
    // stays null and the answer is 0.
    if (GetLastError() != ERROR_NO_TOKEN ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      token = nullptr;
    }
  }
  PSID admins = nullptr;
  SECURITY_DESCRIPTOR* sd = nullptr;
  ACL* dacl = nullptr;
  BOOL status = FALSE;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  if (token != nullptr &&
      AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                               0, 0, 0, 0, &admins)) {
    // A DACL with room for one access-allowed entry for the group.
    DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(admins) - sizeof(DWORD);
    sd = static_cast<SECURITY_DESCRIPTOR*>(SysAllocZeroed(SECURITY_DESCRIPTOR_MIN_LENGTH));
    // ACCESS_ALLOWED_ACE already contains the first DWORD of the SID, so that is subtracted: 8 +
    // 12 + 16 - 4 = 32 bytes for this two-part SID.
    dacl = static_cast<ACL*>(SysAllocZeroed(aclSize));
    constexpr DWORD kAccessRead = 1;   // the access asked for
    constexpr DWORD kAccessBoth = 3;   // read and write, granted to the group
    // AccessCheck rejects a descriptor without owner and group, so both are set although only the
    // DACL decides.
    if (sd && dacl && InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
        InitializeAcl(dacl, aclSize, ACL_REVISION) &&
        AddAccessAllowedAce(dacl, ACL_REVISION, kAccessBoth, admins) &&
        SetSecurityDescriptorDacl(sd, TRUE, dacl, FALSE) &&
        SetSecurityDescriptorOwner(sd, admins, FALSE) &&
        SetSecurityDescriptorGroup(sd, admins, FALSE) && IsValidSecurityDescriptor(sd)) {
      GENERIC_MAPPING mapping{1, 2, 0, 3};
      PRIVILEGE_SET privileges{};
      DWORD privilegesLength = sizeof privileges;
      DWORD granted = 0;
      // The return value tells whether the check ran, and status whether access was granted; a
      // check that failed to run counts as not an administrator.
      if (!AccessCheck(sd, token, kAccessRead, &mapping, &privileges, &privilegesLength, &granted,
                       &status)) {
        status = FALSE;
      }
    }
  }
  // The descriptor only points to the DACL and the SID, so they are released after the check has
  // finished.
  SysFree(dacl);
  SysFree(sd);
  if (admins != nullptr) FreeSid(admins);
  if (token != nullptr) CloseHandle(token);
  if (impersonating) RevertToSelf();
  return status ? 1 : 0;
}

void SysResetCachedAnswers() {
  // Zero is the unknown state, so the next query of each kind runs its test again.
  g_terminalServer.store(0);
  g_win2000.store(0);
}
