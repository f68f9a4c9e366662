// Identity and security of the stand-in OS: the user a thread acts as
// (tokens, impersonation, the print system's own identity), the SID, ACL and
// security-descriptor records the storage code builds, and AccessCheck.
// Every thread acts as the process identity (from the machine configuration)
// until it impersonates; administrators are granted every access.
#pragma once

#include "win/files.h"
#include "win/process.h"
#include "win/types.h"

typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK* PACCESS_MASK;
typedef void* PSID;
typedef WORD SECURITY_DESCRIPTOR_CONTROL;

#ifndef DELETE
#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define WRITE_DAC 0x00040000L
#define WRITE_OWNER 0x00080000L
#define SYNCHRONIZE 0x00100000L
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000L
#endif
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000L
#endif

// Token rights (only TOKEN_QUERY matters to the stand-in; the rest are
// accepted and recorded).
#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_ALL_ACCESS 0x000F01FFL
#define TOKEN_READ (STANDARD_RIGHTS_READ | TOKEN_QUERY)

enum SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous = 0,
  SecurityIdentification = 1,
  SecurityImpersonation = 2,
  SecurityDelegation = 3,
};
enum TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation = 2 };

// SIDs: revision 1, up to 8 sub-authorities; length 8 + 4 * count bytes.
struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
typedef SID_IDENTIFIER_AUTHORITY* PSID_IDENTIFIER_AUTHORITY;
struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};
static_assert(sizeof(SID) == 12, "SID with one sub-authority is 12 bytes");
#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 8
#define SECURITY_MAX_SID_SIZE (8 + 4 * SID_MAX_SUB_AUTHORITIES)
#define SECURITY_NULL_SID_AUTHORITY {0, 0, 0, 0, 0, 0}
#define SECURITY_WORLD_SID_AUTHORITY {0, 0, 0, 0, 0, 1}
#define SECURITY_NT_AUTHORITY {0, 0, 0, 0, 0, 5}
#define SECURITY_WORLD_RID 0x00000000L
#define SECURITY_AUTHENTICATED_USER_RID 0x0000000BL
#define SECURITY_LOCAL_SYSTEM_RID 0x00000012L
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020L
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220L
#define DOMAIN_ALIAS_RID_USERS 0x00000221L

// ACLs: an 8-byte header followed by AceCount entries, each starting with an
// ACE_HEADER whose AceSize covers the whole entry.
struct ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
};
typedef ACL* PACL;
static_assert(sizeof(ACL) == 8, "ACL header is 8 bytes");
struct ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
};
// An access-allowed entry: header, mask, then the SID starting at SidStart
// (so its size is 8 + the SID's length).
struct ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
};
static_assert(sizeof(ACCESS_ALLOWED_ACE) == 12, "ACE header 4 + mask 4 + first SID word 4");
#define ACL_REVISION 2
#define ACL_REVISION_DS 4
#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1
#define OBJECT_INHERIT_ACE 0x1
#define CONTAINER_INHERIT_ACE 0x2
#define NO_PROPAGATE_INHERIT_ACE 0x4
#define INHERIT_ONLY_ACE 0x8
#define INHERITED_ACE 0x10
#define MAXDWORD 0xffffffffu

// Absolute security descriptor. Holds pointers, so it is 40 bytes on a
// 64-bit build (20 on a 32-bit one): size buffers with
// SECURITY_DESCRIPTOR_MIN_LENGTH, never with a literal 20.
struct SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
};
#define SECURITY_DESCRIPTOR_MIN_LENGTH (sizeof(SECURITY_DESCRIPTOR))
#define SECURITY_DESCRIPTOR_REVISION 1
#define SE_OWNER_DEFAULTED 0x0001
#define SE_GROUP_DEFAULTED 0x0002
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008
#define SE_SACL_PRESENT 0x0010
#define SE_SELF_RELATIVE 0x8000

struct GENERIC_MAPPING {
  ACCESS_MASK GenericRead;
  ACCESS_MASK GenericWrite;
  ACCESS_MASK GenericExecute;
  ACCESS_MASK GenericAll;
};
typedef GENERIC_MAPPING* PGENERIC_MAPPING;

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};
struct PRIVILEGE_SET {
  DWORD PrivilegeCount;
  DWORD Control;
  LUID_AND_ATTRIBUTES Privilege[1];
};
typedef PRIVILEGE_SET* PPRIVILEGE_SET;
static_assert(sizeof(PRIVILEGE_SET) == 20, "count 4 + control 4 + one privilege 12");

// --- Identity -------------------------------------------------------------

// Name of the user the calling thread acts as. size is in characters with
// the terminator; a short buffer fails with ERROR_INSUFFICIENT_BUFFER and
// *size set to what is needed.
WINBASEAPI BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

// A token of the process identity (process must be GetCurrentProcess()).
WINBASEAPI BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);

// The calling thread's impersonation token; ERROR_NO_TOKEN when the thread
// does not impersonate (thread must be GetCurrentThread()).
WINBASEAPI BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL open_as_self, PHANDLE token);

// The thread impersonates the process identity / stops impersonating.
WINBASEAPI BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level);
WINBASEAPI BOOL RevertToSelf();

// The thread (null or GetCurrentThread()) acts as token's identity; a null
// token stops impersonating.
WINBASEAPI BOOL SetThreadToken(PHANDLE thread, HANDLE token);
WINBASEAPI BOOL ImpersonateLoggedOnUser(HANDLE token);

// Copies of a token (same identity, new handle).
WINBASEAPI BOOL DuplicateToken(HANDLE existing, SECURITY_IMPERSONATION_LEVEL level, PHANDLE duplicate);
WINBASEAPI BOOL DuplicateTokenEx(HANDLE existing, DWORD access, LPSECURITY_ATTRIBUTES attributes,
                                 SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE duplicate);

// The print system's identity switch: RevertToPrinterSelf returns a token
// that remembers how the thread stood (impersonating or not) and makes the
// thread act as the administrator "SYSTEM"; ImpersonatePrinterClient(that
// token) puts the thread back and closes the token.
WINBASEAPI HANDLE RevertToPrinterSelf();
WINBASEAPI BOOL ImpersonatePrinterClient(HANDLE token);

// --- SIDs, ACLs, descriptors ---------------------------------------------

WINBASEAPI BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1,
                                         DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7,
                                         PSID* sid);
// Frees a SID from AllocateAndInitializeSid; returns null.
WINBASEAPI PVOID FreeSid(PSID sid);
WINBASEAPI DWORD GetLengthSid(PSID sid);
WINBASEAPI BOOL IsValidSid(PSID sid);
WINBASEAPI BOOL EqualSid(PSID a, PSID b);

// Makes an empty ACL of length bytes (at least 8, at most 65535) in acl.
WINBASEAPI BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision);
// Appends an access-allowed entry; ERROR_ALLOTTED_SPACE_EXCEEDED when the
// ACL has no room left.
WINBASEAPI BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);
WINBASEAPI BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid);
// Inserts ready-made entries at index start (MAXDWORD = at the end).
WINBASEAPI BOOL AddAce(PACL acl, DWORD revision, DWORD start, LPVOID aces, DWORD length);
WINBASEAPI BOOL IsValidAcl(PACL acl);

WINBASEAPI BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision);
WINBASEAPI BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted);
WINBASEAPI BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL defaulted);
// present FALSE removes the DACL; present TRUE with a null ACL is the
// "everyone may do everything" NULL DACL.
WINBASEAPI BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted);
WINBASEAPI BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd);

// Replaces generic rights in *mask by the specific rights of mapping.
WINBASEAPI void MapGenericMask(PDWORD mask, PGENERIC_MAPPING mapping);

// Checks token's identity against sd for desired (generic rights mapped
// through mapping). Administrators are granted everything; others get what
// the DACL's entries for Everyone, Authenticated Users and Users allow (a
// NULL DACL allows all). The call itself fails only for bad arguments;
// *status says whether access was granted.
WINBASEAPI BOOL AccessCheck(PSECURITY_DESCRIPTOR sd, HANDLE token, DWORD desired, PGENERIC_MAPPING mapping,
                            PPRIVILEGE_SET privileges, LPDWORD privileges_length, LPDWORD granted,
                            LPBOOL status);

// Whether token's identity (null: the calling thread's) is in the group sid
// (Administrators, Users, Everyone, Authenticated Users).
WINBASEAPI BOOL CheckTokenMembership(HANDLE token, PSID sid, LPBOOL is_member);
