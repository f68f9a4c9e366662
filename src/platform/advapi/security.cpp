// Identity and security of the stand-in OS. Each thread acts as the process
// identity (machine configuration, or PlatSetIdentity) until it impersonates
// another (thread_local pointer). Tokens are handles onto identities. SIDs,
// ACLs and descriptors are the real byte records, walked with every size
// checked, because the storage code builds them by hand.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "internal/identity.h"
#include "internal/plat_internal.h"
#include "plat/identity.h"
#include "win/kernel.h"
#include "win/security.h"

#ifndef ERROR_ALLOTTED_SPACE_EXCEEDED
#define ERROR_ALLOTTED_SPACE_EXCEEDED 1344L
#endif
#ifndef ERROR_UNKNOWN_REVISION
#define ERROR_UNKNOWN_REVISION 1305L
#endif
#ifndef ERROR_REVISION_MISMATCH
#define ERROR_REVISION_MISMATCH 1306L
#endif
#ifndef ERROR_GENERIC_NOT_MAPPED
#define ERROR_GENERIC_NOT_MAPPED 1360L
#endif

namespace plat {
namespace {
// A token: the identity it stands for. A token returned by
// RevertToPrinterSelf also remembers whether the thread impersonated at all,
// so that ImpersonatePrinterClient can put back "no token".
struct Token {
  // Several tokens and threads may point at one Identity. It is const once published, so sharing
  // it needs no lock, and closing a token never takes the identity away from a thread that still
  // uses it.
  std::shared_ptr<const Identity> id;
  bool impersonation = false;
  bool printer_self = false;
  // Only meaningful together with printer_self. NewToken leaves both false, so an ordinary token
  // given to ImpersonatePrinterClient puts its identity on the thread.
  bool thread_had_token = false;
};

// Guards g_process only. t_thread is private to its thread and is read and written without a lock.
std::mutex g_mu;
std::shared_ptr<const Identity> g_process;  // null: take the configuration
// Null means the thread is not impersonating and CurrentIdentity falls back to the process
// identity.
thread_local std::shared_ptr<const Identity> t_thread;

// The process identity: the one PlatSetIdentity set, else the machine
// configuration's user (read afresh, so a changed platform.ini takes effect).
std::shared_ptr<const Identity> ProcessIdentity() {
  {
    // The inner block drops the lock before Config() runs, so g_mu is never held while the
    // configuration is read.
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_process) return g_process;
  }
  PlatConfig cfg = Config();
  auto id = std::make_shared<Identity>();
  id->user = cfg.user_name;
  id->admin = cfg.user_admin;
  id->has_profile = cfg.user_profile;
  return id;
}

// Built once on first use and then shared, so each caller gets the same object. The user name is
// the exact text that InGroup and ProfilePath compare against.
std::shared_ptr<const Identity> SystemIdentity() {
  static const auto sys = [] {
    auto id = std::make_shared<Identity>();
    id->user = u"SYSTEM";
    id->admin = true;
    id->has_profile = true;
    return std::shared_ptr<const Identity>(id);
  }();
  return sys;
}

HANDLE NewToken(std::shared_ptr<const Identity> id, bool impersonation) {
  auto t = std::make_shared<Token>();
  t->id = std::move(id);
  t->impersonation = impersonation;
  return HandleAdd(HandleKind::Token, t);
}

// Compares with the value GetCurrentThread returns; a handle with another value is refused by the
// callers.
bool IsCurrentThread(HANDLE h) { return h == GetCurrentThread(); }

// --- byte access to SIDs and ACLs (records may sit at any offset) ---------
BYTE Byte(const void* p, size_t at) { return static_cast<const BYTE*>(p)[at]; }
// Copies with memcpy because a field inside a hand-built record may sit at an address a WORD
// pointer could not be read from. Dword and the Put functions do the same.
WORD Word(const void* p, size_t at) {
  WORD v;
  memcpy(&v, static_cast<const BYTE*>(p) + at, 2);
  return v;
}
DWORD Dword(const void* p, size_t at) {
  DWORD v;
  memcpy(&v, static_cast<const BYTE*>(p) + at, 4);
  return v;
}
void PutWord(void* p, size_t at, WORD v) { memcpy(static_cast<BYTE*>(p) + at, &v, 2); }
void PutDword(void* p, size_t at, DWORD v) { memcpy(static_cast<BYTE*>(p) + at, &v, 4); }

// Reads just the first two bytes, revision and count. It cannot tell how much memory lies behind
// the pointer, so a caller holding a SID inside an ACE must also compare SidLen with the room left
// there.
bool SidOk(const void* sid) {
  return sid && Byte(sid, 0) == SID_REVISION && Byte(sid, 1) <= SID_MAX_SUB_AUTHORITIES;
}
// Eight fixed bytes (revision, count, six of authority) plus four per sub-authority: S-1-5-32-544
// has two, giving 16. Call it after SidOk, which bounds the count.
DWORD SidLen(const void* sid) { return 8u + 4u * Byte(sid, 1); }

// Whether sid is S-1-<auth>-<subs...>.
bool SidIs(const void* sid, BYTE auth, std::initializer_list<DWORD> subs) {
  if (!SidOk(sid) || Byte(sid, 1) != subs.size()) return false;
  // The authority is a six-byte big-endian number, so for a small value such as 5 the first five
  // bytes must be zero and the last one holds it.
  for (int i = 0; i < 5; ++i)
    if (Byte(sid, 2 + i) != 0) return false;
  if (Byte(sid, 7) != auth) return false;
  size_t i = 0;
  for (DWORD s : subs)
    if (Dword(sid, 8 + 4 * i++) != s) return false;
  return true;
}

// The groups an identity belongs to, as the access checks see them.
bool InGroup(const Identity& id, const void* sid) {
  if (SidIs(sid, 1, {SECURITY_WORLD_RID})) return true;                                // Everyone
  if (SidIs(sid, 5, {SECURITY_AUTHENTICATED_USER_RID})) return true;                   // Authenticated Users
  if (SidIs(sid, 5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS})) return true;  // Users
  if (SidIs(sid, 5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS})) return id.admin;
  if (SidIs(sid, 5, {SECURITY_LOCAL_SYSTEM_RID})) return id.user == u"SYSTEM";
  return false;
}

// Walks the entries of an ACL; false when any entry runs past AclSize.
// end receives the offset just past the last entry.
bool AclWalk(const void* acl, size_t* end) {
  if (!acl) return false;
  BYTE rev = Byte(acl, 0);
  WORD size = Word(acl, 2);
  WORD count = Word(acl, 4);
  if (rev < ACL_REVISION || rev > ACL_REVISION_DS || size < sizeof(ACL)) return false;
  size_t at = sizeof(ACL);
  for (WORD i = 0; i < count; ++i) {
    // The header must fit before its size field is read, otherwise the read itself could pass the
    // end.
    if (at + sizeof(ACE_HEADER) > size) return false;
    WORD ace_size = Word(acl, at + 2);
    // The lower bound keeps the walk moving forward, since a size of zero would leave the offset
    // in place. Sums are size_t, so a large WORD size cannot wrap around the comparison.
    if (ace_size < sizeof(ACE_HEADER) || at + ace_size > size) return false;
    at += ace_size;
  }
  if (end) *end = at;
  return true;
}

// Offset of entry index (or of the end, for index >= count).
size_t AclEntryOffset(const void* acl, DWORD index) {
  size_t at = sizeof(ACL);
  WORD count = Word(acl, 4);
  for (DWORD i = 0; i < count && i < index; ++i) at += Word(acl, at + 2);
  return at;
}

// Works on a copy, as the caller's descriptor may be unaligned. Setters change the copy and store
// it back with WriteSd.
SECURITY_DESCRIPTOR ReadSd(const void* sd) {
  SECURITY_DESCRIPTOR d;
  memcpy(&d, sd, sizeof d);
  return d;
}
void WriteSd(void* sd, const SECURITY_DESCRIPTOR& d) { memcpy(sd, &d, sizeof d); }

// A descriptor the setters may change: absolute, revision 1.
bool SdWritable(void* sd) {
  if (!sd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  SECURITY_DESCRIPTOR d = ReadSd(sd);
  if (d.Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return false;
  }
  // A self-relative descriptor holds offsets where an absolute one holds pointers; storing a
  // pointer into it would break its layout.
  if (d.Control & SE_SELF_RELATIVE) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return false;
  }
  return true;
}

std::mutex g_sid_mu;
// Addresses handed out by AllocateAndInitializeSid and not yet freed. Hold g_sid_mu around each
// use. The set is never destroyed, so FreeSid can still use it while other statics are being torn
// down at exit.
std::set<void*>& LiveSids() {
  static auto* sids = new std::set<void*>;
  return *sids;
}

// Needs a SID that passed SidOk. Authority 5 with sub-authorities 32 and 544 becomes
// "S-1-5-32-544".
std::string SidText(const void* sid) {
  std::string s = "S-1-" + std::to_string(Byte(sid, 7));
  for (BYTE i = 0; i < Byte(sid, 1); ++i) s += "-" + std::to_string(Dword(sid, 8 + 4u * i));
  return s;
}
}  // namespace

// Also true after ImpersonateSelf and RevertToPrinterSelf, because both put an identity on the
// thread.
bool ThreadImpersonating() { return t_thread != nullptr; }

// Returns an owning pointer, so the caller's identity stays valid even if the thread reverts or
// PlatSetIdentity replaces the process identity meanwhile.
std::shared_ptr<const Identity> CurrentIdentity() {
  if (t_thread) return t_thread;
  return ProcessIdentity();
}

// Null when the handle does not yield a token. No error is set here; callers turn the null into
// ERROR_INVALID_HANDLE.
std::shared_ptr<const Identity> TokenIdentity(void* h) {
  auto t = HandleGet<Token>(h, HandleKind::Token);
  return t ? t->id : nullptr;
}

// Builds the path from the name alone; it neither looks at has_profile nor checks that the
// directory exists.
std::u16string ProfilePath(const Identity& id) {
  if (id.user == u"SYSTEM") return u"C:\\WINDOWS\\system32\\config\\systemprofile";
  return u"C:\\Users\\" + id.user;
}

// Text form of a descriptor for the file-security records: one line per
// part asked for, "owner=S-...", "group=S-...", "dacl=null", "dacl=none" or
// "dacl=A;0x1f01ff;S-1-1-0,..." (A allowed, D denied, then mask and SID).
std::string DescribeSecurityDescriptor(const void* sd, DWORD which) {
  if (!sd) return "";
  SECURITY_DESCRIPTOR d = ReadSd(sd);
  if (d.Revision != SECURITY_DESCRIPTOR_REVISION) return "";
  std::string out;
  if ((which & OWNER_SECURITY_INFORMATION) && SidOk(d.Owner)) out += "owner=" + SidText(d.Owner) + "\n";
  if ((which & GROUP_SECURITY_INFORMATION) && SidOk(d.Group)) out += "group=" + SidText(d.Group) + "\n";
  if (which & DACL_SECURITY_INFORMATION) {
    if (!(d.Control & SE_DACL_PRESENT)) {
      out += "dacl=none\n";
    } else if (!d.Dacl) {
      out += "dacl=null\n";
    } else if (AclWalk(d.Dacl, nullptr)) {
      out += "dacl=";
      WORD count = Word(d.Dacl, 4);
      size_t at = sizeof(ACL);
      for (WORD i = 0; i < count; ++i) {
        WORD size = Word(d.Dacl, at + 2);
        BYTE type = Byte(d.Dacl, at);
        if (i) out += ",";
        // The longest text is "D;0xffffffff;", 13 characters and a terminator, so nothing is cut
        // off.
        char head[40];
        snprintf(head, sizeof head, "%s;0x%x;", type == ACCESS_DENIED_ACE_TYPE ? "D" : "A",
                 static_cast<unsigned>(Dword(d.Dacl, at + 4)));
        out += head;
        const BYTE* sid = static_cast<const BYTE*>(static_cast<const void*>(d.Dacl)) + at + 8;
        // Type, flags, size and mask take 8 bytes and the shortest SID another 8, hence 16 before
        // the SID is touched; this test also keeps size - 8u from wrapping. An entry for S-1-1-0
        // has size 20 and a 12-byte SID, which fits exactly. If the SID does not fit, the entry
        // keeps its type and mask but shows no SID.
        if (size >= 16 && SidOk(sid) && SidLen(sid) <= size - 8u) out += SidText(sid);
        at += size;
      }
      out += "\n";
    }
  }
  return out;
}

}  // namespace plat

using plat::Identity;

// Swaps in a new Identity and never edits the old one. Open tokens and impersonating threads
// therefore keep the identity they took earlier; only later calls to ProcessIdentity see the
// change. A null user returns to the machine configuration.
WINBASEAPI void PlatSetIdentity(const WCHAR* user, BOOL admin, BOOL has_profile) {
  plat::ProcessStateChanged();
  std::lock_guard<std::mutex> lock(plat::g_mu);
  if (!user) {
    plat::g_process = nullptr;
    return;
  }
  auto id = std::make_shared<Identity>();
  id->user = user;
  id->admin = admin != FALSE;
  id->has_profile = has_profile != FALSE;
  plat::g_process = id;
}

// The name is taken as given, with no account lookup. Creating the token leaves the calling thread
// as it was until the token is passed to an impersonation call.
WINBASEAPI HANDLE PlatCreateUserToken(const WCHAR* user, BOOL admin, BOOL has_profile) {
  if (!user || !user[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto id = std::make_shared<Identity>();
  id->user = user;
  id->admin = admin != FALSE;
  id->has_profile = has_profile != FALSE;
  return plat::NewToken(id, true);
}

WINBASEAPI BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto id = plat::CurrentIdentity();  // keeps the identity alive while we read it
  const std::u16string& name = id->user;
  // Counted in characters with the terminator: "SYSTEM" needs 7. The same count is returned
  // through size on success and when the buffer is missing or too small, so a caller can ask first
  // and allocate afterwards.
  DWORD need = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < need) {
    *size = need;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(buffer, name.c_str(), need * sizeof(WCHAR));
  *size = need;
  return TRUE;
}

// Uses ProcessIdentity, not CurrentIdentity, so an impersonating thread still gets the process's
// own token. The token is a snapshot of the identity at this moment.
WINBASEAPI BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  if (!token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *token = plat::NewToken(plat::ProcessIdentity(), false);
  return TRUE;
}

WINBASEAPI BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL open_as_self, PHANDLE token) {
  if (!token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *token = nullptr;
  if (!plat::IsCurrentThread(thread)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // This is the ordinary result for a thread that is not impersonating; callers can tell it from a
  // bad handle by ERROR_NO_TOKEN and open the process token instead.
  if (!plat::t_thread) {
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  *token = plat::NewToken(plat::t_thread, true);
  return TRUE;
}

// Replaces whatever the thread was impersonating with a snapshot of the process identity. From
// then on OpenThreadToken succeeds, and a later PlatSetIdentity does not reach this thread until
// it reverts.
WINBASEAPI BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level) {
  if (level < SecurityAnonymous || level > SecurityDelegation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  plat::t_thread = plat::ProcessIdentity();
  return TRUE;
}

WINBASEAPI BOOL RevertToSelf() {
  plat::t_thread = nullptr;
  return TRUE;
}

// A null thread pointer means the calling thread, and a null token ends impersonation. The thread
// keeps the identity and not the handle, so the token may be closed afterwards. On failure the
// thread's identity is unchanged.
WINBASEAPI BOOL SetThreadToken(PHANDLE thread, HANDLE token) {
  if (thread && !plat::IsCurrentThread(*thread)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!token) {
    plat::t_thread = nullptr;
    return TRUE;
  }
  auto id = plat::TokenIdentity(token);
  if (!id) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  plat::t_thread = id;
  return TRUE;
}

WINBASEAPI BOOL ImpersonateLoggedOnUser(HANDLE token) {
  // Null must be refused here, since SetThreadToken would take it as a request to stop
  // impersonating and report success.
  if (!token) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return SetThreadToken(nullptr, token);
}

// The duplicate shares the Identity but not the printer_self marks. A copy of a
// RevertToPrinterSelf token therefore impersonates the saved identity and cannot restore "no
// token".
WINBASEAPI BOOL DuplicateTokenEx(HANDLE existing, DWORD access, LPSECURITY_ATTRIBUTES attributes,
                                 SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE duplicate) {
  if (!duplicate || level < SecurityAnonymous || level > SecurityDelegation ||
      (type != TokenPrimary && type != TokenImpersonation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto id = plat::TokenIdentity(existing);
  if (!id) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *duplicate = plat::NewToken(id, type == TokenImpersonation);
  return TRUE;
}

WINBASEAPI BOOL DuplicateToken(HANDLE existing, SECURITY_IMPERSONATION_LEVEL level, PHANDLE duplicate) {
  return DuplicateTokenEx(existing, 0, nullptr, level, TokenImpersonation, duplicate);
}

// Pairs with ImpersonatePrinterClient, which takes the returned handle. The thread's state must be
// saved before it is switched to SYSTEM, or the token would record SYSTEM. For a thread with no
// token, the process identity is stored and thread_had_token is false, so the pair ends with
// t_thread null again. Nested calls must be undone in reverse order.
WINBASEAPI HANDLE RevertToPrinterSelf() {
  auto t = std::make_shared<plat::Token>();
  t->id = plat::t_thread ? plat::t_thread : plat::ProcessIdentity();
  t->impersonation = plat::t_thread != nullptr;
  t->printer_self = true;
  t->thread_had_token = plat::t_thread != nullptr;
  HANDLE h = plat::HandleAdd(plat::HandleKind::Token, t);
  plat::t_thread = plat::SystemIdentity();
  return h;
}

// Consumes the handle on success, so the caller must not close it again. On failure neither the
// thread nor the handle is touched.
WINBASEAPI BOOL ImpersonatePrinterClient(HANDLE token) {
  auto t = plat::HandleGet<plat::Token>(token, plat::HandleKind::Token);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A token of RevertToPrinterSelf restores "no token" when that is how the
  // thread stood; any other token is impersonated.
  plat::t_thread = (t->printer_self && !t->thread_had_token) ? nullptr : t->id;
  // The local shared pointer t keeps the token alive through the removal.
  plat::HandleRemove(token, static_cast<int>(plat::HandleKind::Token));
  return TRUE;
}

WINBASEAPI BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1,
                                         DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7,
                                         PSID* sid) {
  if (!authority || !sid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (count > SID_MAX_SUB_AUTHORITIES) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // Room for at least the declared SID record, so that code reading
  // SubAuthority[0] of a zero-count SID stays inside the block.
  size_t bytes = 8 + 4 * size_t{count};
  // A count of 0 would need 8 bytes, but the declared SID record takes 12. calloc zeroes the extra
  // four, so SubAuthority[0] reads as 0.
  if (bytes < sizeof(SID)) bytes = sizeof(SID);
  // Must come from the C heap because FreeSid releases it with free().
  auto* p = static_cast<BYTE*>(calloc(1, bytes));
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  p[0] = SID_REVISION;
  p[1] = count;
  memcpy(p + 2, authority->Value, 6);
  const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  for (BYTE i = 0; i < count; ++i) plat::PutDword(p, 8 + 4u * i, subs[i]);
  {
    // Registered before the pointer reaches the caller, so a FreeSid from another thread will find
    // it.
    std::lock_guard<std::mutex> lock(plat::g_sid_mu);
    plat::LiveSids().insert(p);
  }
  *sid = p;
  return TRUE;
}

WINBASEAPI PVOID FreeSid(PSID sid) {
  if (!sid) return nullptr;
  std::lock_guard<std::mutex> lock(plat::g_sid_mu);
  // Only SIDs we allocated are freed: a SID inside an ACE or on the stack
  // passed here by mistake is left alone instead of corrupting the heap.
  if (plat::LiveSids().erase(sid)) free(sid);
  return nullptr;
}

WINBASEAPI BOOL IsValidSid(PSID sid) { return plat::SidOk(sid) ? TRUE : FALSE; }

WINBASEAPI DWORD GetLengthSid(PSID sid) {
  if (!plat::SidOk(sid)) {
    SetLastError(ERROR_INVALID_SID);
    return 0;
  }
  return plat::SidLen(sid);
}

WINBASEAPI BOOL EqualSid(PSID a, PSID b) {
  if (!plat::SidOk(a) || !plat::SidOk(b)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // Clears the last error so that FALSE with ERROR_SUCCESS means the SIDs differ, while FALSE with
  // ERROR_INVALID_SID means no comparison took place.
  SetLastError(ERROR_SUCCESS);
  // Equal lengths are required first, which keeps memcmp inside both records.
  return plat::SidLen(a) == plat::SidLen(b) && memcmp(a, b, plat::SidLen(a)) == 0;
}

// Writes only the header, giving an ACL with no entries; the rest of the buffer is left as it was.
// As a present DACL, such an empty list grants nothing to an identity that is not admin.
WINBASEAPI BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision) {
  if (!acl || (revision != ACL_REVISION && revision != ACL_REVISION_DS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (length < sizeof(ACL)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // AclSize is a 16-bit field, so a larger length would be cut short when stored.
  if (length > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ACL head{};
  head.AclRevision = static_cast<BYTE>(revision);
  // A length of 103 becomes 100, and the last three bytes are never used.
  head.AclSize = static_cast<WORD>(length & ~3u);  // entries stay 4-byte aligned
  memcpy(acl, &head, sizeof head);
  return TRUE;
}

WINBASEAPI BOOL IsValidAcl(PACL acl) { return plat::AclWalk(acl, nullptr) ? TRUE : FALSE; }

// Appends at the offset AclWalk reports. All checks come before the first write, so a failed call
// leaves the ACL unchanged.
WINBASEAPI BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid) {
  size_t end = 0;
  if (!plat::AclWalk(acl, &end)) {
    SetLastError(ERROR_INVALID_ACL);
    return FALSE;
  }
  if (revision != ACL_REVISION && revision != ACL_REVISION_DS) {
    SetLastError(ERROR_REVISION_MISMATCH);
    return FALSE;
  }
  if (flags & ~0x1Fu) {
    SetLastError(ERROR_INVALID_FLAGS);
    return FALSE;
  }
  if (!plat::SidOk(sid)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // For S-1-1-0 the SID takes 12 bytes and the entry 20. In a fresh ACL it starts at offset 8, so
  // AclSize must be at least 28.
  size_t ace_size = 8 + plat::SidLen(sid);  // header 4 + mask 4 + SID
  if (end + ace_size > plat::Word(acl, 2)) {
    SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
    return FALSE;
  }
  BYTE* at = reinterpret_cast<BYTE*>(acl) + end;
  at[0] = ACCESS_ALLOWED_ACE_TYPE;
  at[1] = static_cast<BYTE>(flags);
  plat::PutWord(at, 2, static_cast<WORD>(ace_size));
  plat::PutDword(at, 4, mask);
  memcpy(at + 8, sid, plat::SidLen(sid));
  // Entries take at least 4 bytes of an ACL of at most 65535, so the count cannot overflow its
  // WORD.
  plat::PutWord(acl, 4, static_cast<WORD>(plat::Word(acl, 4) + 1));
  return TRUE;
}

WINBASEAPI BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  return AddAccessAllowedAceEx(acl, revision, 0, mask, sid);
}

// Start 0 inserts in front, and a start at or past the current count appends. Position matters
// because AccessCheck gives effect to entries in order. Only entry sizes are checked here; the
// SIDs inside are tested when the ACL is read.
WINBASEAPI BOOL AddAce(PACL acl, DWORD revision, DWORD start, LPVOID aces, DWORD length) {
  size_t end = 0;
  if (!plat::AclWalk(acl, &end)) {
    SetLastError(ERROR_INVALID_ACL);
    return FALSE;
  }
  if (!aces || (revision != ACL_REVISION && revision != ACL_REVISION_DS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The given list must be whole entries that fill exactly length bytes.
  size_t at = 0;
  WORD added = 0;
  while (at < length) {
    // Leaving the loop early makes at differ from length, which the test below reports. One
    // 16-byte entry with a length of 18 stops at 16 and is refused. A length of 0 passes and adds
    // nothing.
    if (at + sizeof(ACE_HEADER) > length) break;
    WORD size = plat::Word(aces, at + 2);
    if (size < sizeof(ACE_HEADER) || at + size > length) break;
    at += size;
    ++added;
  }
  if (at != length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // added can only wrap for lists far larger than an ACL can hold, and the size comparison rejects
  // those first.
  if (end + length > plat::Word(acl, 2) || plat::Word(acl, 4) + added > 0xFFFF) {
    SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
    return FALSE;
  }
  size_t insert = plat::AclEntryOffset(acl, start);
  BYTE* base = reinterpret_cast<BYTE*>(acl);
  // The tail has to move before the new entries are written over its place, and memmove is needed
  // as the ranges can overlap. With two 20-byte entries, start 1 and length 20, bytes 28 to 47
  // move to 48.
  memmove(base + insert + length, base + insert, end - insert);
  memcpy(base + insert, aces, length);
  plat::PutWord(acl, 4, static_cast<WORD>(plat::Word(acl, 4) + added));
  return TRUE;
}

WINBASEAPI BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision) {
  if (!sd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // All zero but the revision: absolute form, no owner, no group and no DACL present. AccessCheck
  // refuses it until owner and group are set.
  SECURITY_DESCRIPTOR d{};
  d.Revision = SECURITY_DESCRIPTOR_REVISION;
  plat::WriteSd(sd, d);
  return TRUE;
}

WINBASEAPI BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted) {
  if (!plat::SdWritable(sd)) return FALSE;
  SECURITY_DESCRIPTOR d = plat::ReadSd(sd);
  // Stores the pointer and not a copy, so the SID must outlive the descriptor. It is not validated
  // here; IsValidSecurityDescriptor does that later.
  d.Owner = owner;
  d.Control = static_cast<WORD>(defaulted ? d.Control | SE_OWNER_DEFAULTED : d.Control & ~SE_OWNER_DEFAULTED);
  plat::WriteSd(sd, d);
  return TRUE;
}

WINBASEAPI BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL defaulted) {
  if (!plat::SdWritable(sd)) return FALSE;
  SECURITY_DESCRIPTOR d = plat::ReadSd(sd);
  // Held by pointer like the owner, with the same lifetime rule. AccessCheck needs a group even
  // though it never compares it with the token.
  d.Group = group;
  d.Control = static_cast<WORD>(defaulted ? d.Control | SE_GROUP_DEFAULTED : d.Control & ~SE_GROUP_DEFAULTED);
  plat::WriteSd(sd, d);
  return TRUE;
}

WINBASEAPI BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted) {
  if (!plat::SdWritable(sd)) return FALSE;
  SECURITY_DESCRIPTOR d = plat::ReadSd(sd);
  // Both DACL bits are cleared first so that nothing of an earlier setting survives; defaulted
  // counts only when present is set.
  WORD control = static_cast<WORD>(d.Control & ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (present) {
    control |= SE_DACL_PRESENT;
    if (defaulted) control |= SE_DACL_DEFAULTED;
    // A null dacl with present set is kept as its own state. AccessCheck grants full access for it
    // just as for an absent DACL, while an empty ACL grants nothing by itself.
    d.Dacl = dacl;
  } else {
    d.Dacl = nullptr;
  }
  d.Control = control;
  plat::WriteSd(sd, d);
  return TRUE;
}

// Sets no last error. A missing owner or group is accepted here, so AccessCheck tests for them
// separately. Self-relative form is refused because the Owner, Group and Dacl fields are followed
// as pointers.
WINBASEAPI BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd) {
  if (!sd) return FALSE;
  SECURITY_DESCRIPTOR d = plat::ReadSd(sd);
  if (d.Revision != SECURITY_DESCRIPTOR_REVISION || (d.Control & SE_SELF_RELATIVE)) return FALSE;
  if (d.Owner && !plat::SidOk(d.Owner)) return FALSE;
  if (d.Group && !plat::SidOk(d.Group)) return FALSE;
  if ((d.Control & SE_DACL_PRESENT) && d.Dacl && !plat::AclWalk(d.Dacl, nullptr)) return FALSE;
  return TRUE;
}

// Adds the specific rights for each generic bit, then removes the generic bits. GENERIC_READ with
// a GenericRead of 0x120089 comes out as 0x120089; rights already specific stay as they are.
WINBASEAPI void MapGenericMask(PDWORD mask, PGENERIC_MAPPING mapping) {
  if (!mask || !mapping) return;
  DWORD m = *mask;
  if (m & GENERIC_READ) m |= mapping->GenericRead;
  if (m & GENERIC_WRITE) m |= mapping->GenericWrite;
  if (m & GENERIC_EXECUTE) m |= mapping->GenericExecute;
  if (m & GENERIC_ALL) m |= mapping->GenericAll;
  *mask = m & ~static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

// The return value says whether the check could be made; the verdict is in status and granted. A
// FALSE return leaves those two unwritten, so callers must look at the return value first.
WINBASEAPI BOOL AccessCheck(PSECURITY_DESCRIPTOR sd, HANDLE token, DWORD desired, PGENERIC_MAPPING mapping,
                            PPRIVILEGE_SET privileges, LPDWORD privileges_length, LPDWORD granted,
                            LPBOOL status) {
  if (!mapping || !privileges_length || !granted || !status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Besides the error, this guarantees that the DACL passed AclWalk, which the entry loop below
  // depends on.
  if (!IsValidSecurityDescriptor(sd)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  SECURITY_DESCRIPTOR d = plat::ReadSd(sd);
  // The check needs to know who owns the object, as Windows does.
  if (!d.Owner || !d.Group) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  auto id = plat::TokenIdentity(token);
  if (!id) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The caller has to run MapGenericMask on its request first. Generic bits in the entries are
  // mapped inside the loop instead.
  if (desired & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL)) {
    SetLastError(ERROR_GENERIC_NOT_MAPPED);
    return FALSE;
  }
  if (*privileges_length < offsetof(PRIVILEGE_SET, Privilege)) {
    *privileges_length = sizeof(PRIVILEGE_SET);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // No privilege is used to grant access, so the set is reported as empty.
  if (privileges) {
    DWORD none = 0;
    memcpy(&privileges->PrivilegeCount, &none, 4);
  }
  // The upper limit when the DACL is not consulted. Even an admin is denied a requested bit that
  // lies outside it.
  const DWORD all = mapping->GenericAll | STANDARD_RIGHTS_ALL;
  DWORD allowed = 0;
  // Admin identities skip the DACL, deny entries included.
  if (id->admin || !(d.Control & SE_DACL_PRESENT) || !d.Dacl) {
    allowed = all;
  } else {
    DWORD denied = 0;
    WORD count = plat::Word(d.Dacl, 4);
    size_t at = sizeof(ACL);
    for (WORD i = 0; i < count; ++i) {
      WORD size = plat::Word(d.Dacl, at + 2);
      BYTE type = plat::Byte(d.Dacl, at);
      BYTE flags = plat::Byte(d.Dacl, at + 1);
      const BYTE* sid = reinterpret_cast<const BYTE*>(d.Dacl) + at + 8;
      // Inherit-only entries do not apply to the object itself. Entries whose SID is malformed,
      // too long for the entry or not matched by InGroup are passed over without failing the
      // check.
      if (!(flags & INHERIT_ONLY_ACE) && size >= 16 && plat::SidOk(sid) && plat::SidLen(sid) <= size - 8u &&
          plat::InGroup(*id, sid)) {
        DWORD mask = plat::Dword(d.Dacl, at + 4);
        MapGenericMask(&mask, mapping);
        // The first entry to mention a bit decides it. Deny 0x2 followed by allow 0x3 leaves 0x1
        // allowed; in the reverse order 0x3 is allowed and the later deny has no effect.
        if (type == ACCESS_ALLOWED_ACE_TYPE) allowed |= mask & ~denied;
        else if (type == ACCESS_DENIED_ACE_TYPE) denied |= mask & ~allowed;
      }
      at += size;
    }
  }
  DWORD want = desired;
  // Other requested bits still have to be allowed. With 0x5 allowed, MAXIMUM_ALLOWED alone grants
  // 0x5, but adding 0x2 makes want 0x7 and the request is denied.
  if (want & MAXIMUM_ALLOWED) want = (want & ~static_cast<DWORD>(MAXIMUM_ALLOWED)) | allowed;
  // A want of zero counts as denied, which covers MAXIMUM_ALLOWED when no right is allowed at all.
  if (want != 0 && (want & ~allowed) == 0) {
    *granted = want;
    *status = TRUE;
  } else {
    *granted = 0;
    *status = FALSE;
    SetLastError(ERROR_ACCESS_DENIED);
  }
  return TRUE;
}

// Uses the same InGroup test as AccessCheck. A well-formed SID that InGroup does not know gives a
// successful call with is_member FALSE.
WINBASEAPI BOOL CheckTokenMembership(HANDLE token, PSID sid, LPBOOL is_member) {
  if (!is_member || !plat::SidOk(sid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null token means the calling thread's effective identity, impersonated or not, so only a bad
  // handle can leave id null.
  auto id = token ? plat::TokenIdentity(token) : plat::CurrentIdentity();
  if (!id) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *is_member = plat::InGroup(*id, sid) ? TRUE : FALSE;
  return TRUE;
}
