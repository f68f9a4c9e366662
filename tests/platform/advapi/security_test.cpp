// Identity and security of the stand-in OS: per-thread impersonation, the
// print system's identity switch, the administrator check the driver builds
// from SIDs, an ACL and a descriptor, and the builders' size checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plat/identity.h"
#include "plat/plat.h"
#include "support/test_root.h"
#include "win/kernel.h"
#include "win/security.h"

namespace {
// Checks tokens, access checks and ACL building from two sides: who a thread is, and what a token
// may do. UserName reports the identity the calling thread acts under at that moment, which is its
// impersonation token if it has one and the process identity otherwise. DriverAdminCheck takes a
// token and answers whether a freshly built descriptor lets it in. The thread token and the
// platform configuration outlive a single call, so a test that changes either one puts it back
// before it ends.
std::u16string UserName() {
  WCHAR name[64];
  DWORD size = 64;
  EXPECT_TRUE(GetUserNameW(name, &size));
  // The conversion to a string stops at the terminating null, so the count left in size is not
  // needed here.
  return name;
}

// The driver's administrator test: owner and group BUILTIN\Administrators,
// a DACL granting mask 3 to that group (or to sid_for_ace), AccessCheck for
// access 1 with the mapping read 1, write 2, execute 0, all 3.
BOOL DriverAdminCheck(HANDLE token, bool ace_for_everyone) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID admins = nullptr, everyone = nullptr;
  // Two sub-authorities are used and the remaining zeros are padding for the fixed argument list.
  // The result is S-1-5-32-544.
  EXPECT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                       &admins));
  EXPECT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  PSID ace_sid = ace_for_everyone ? everyone : admins;
  // ACCESS_ALLOWED_ACE already contains the first DWORD of the SID, so that DWORD is subtracted
  // before the full SID length is added. For the administrators SID this is 8 + 12 - 4 + 16 = 32
  // bytes, for the one-part everyone SID 28.
  DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(ace_sid);
  std::vector<BYTE> acl(acl_size);
  EXPECT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl.data()), acl_size, ACL_REVISION));
  EXPECT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, 3, ace_sid));
  std::vector<BYTE> sd(SECURITY_DESCRIPTOR_MIN_LENGTH);
  EXPECT_TRUE(InitializeSecurityDescriptor(sd.data(), SECURITY_DESCRIPTOR_REVISION));
  // A descriptor in this absolute form refers to the SIDs and the ACL instead of holding them, so
  // admins and acl must stay alive until AccessCheck has returned.
  EXPECT_TRUE(SetSecurityDescriptorOwner(sd.data(), admins, FALSE));
  EXPECT_TRUE(SetSecurityDescriptorGroup(sd.data(), admins, FALSE));
  EXPECT_TRUE(SetSecurityDescriptorDacl(sd.data(), TRUE, reinterpret_cast<PACL>(acl.data()), FALSE));
  EXPECT_TRUE(IsValidSecurityDescriptor(sd.data()));
  GENERIC_MAPPING mapping{1, 2, 0, 3};
  PRIVILEGE_SET privileges;
  DWORD privileges_size = sizeof privileges, granted = 0;
  BOOL status = FALSE;
  // The return value only says that the check could run. The verdict arrives in status, so a
  // denied token still gives TRUE here and FALSE from the function.
  EXPECT_TRUE(AccessCheck(sd.data(), token, 1, &mapping, &privileges, &privileges_size, &granted, &status));
  FreeSid(admins);
  FreeSid(everyone);
  return status;
}
}  // namespace

TEST(Identity, ThreadTokensAndImpersonation) {
  EXPECT_EQ(UserName(), u"zema");
  HANDLE token = reinterpret_cast<HANDLE>(1);
  // A thread that is not impersonating has no token of its own, and the call reports that instead
  // of falling back to the process token.
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
  // This gives the thread a token made from the process's own, so the same OpenThreadToken call
  // now succeeds.
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  CloseHandle(token);
  // Closing the opened handle did not end the impersonation; only this call takes the token off
  // the thread.
  ASSERT_TRUE(RevertToSelf());
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));

  HANDLE erin = PlatCreateUserToken(u"erin", FALSE, TRUE);
  // A null thread pointer means the calling thread.
  ASSERT_TRUE(SetThreadToken(nullptr, erin));
  EXPECT_EQ(UserName(), u"erin");
  std::u16string other;
  std::thread t([&] { other = UserName(); });  // impersonation is per thread
  // The join must come before other is read, because the new thread writes it.
  t.join();
  EXPECT_EQ(other, u"zema");
  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateToken(erin, SecurityImpersonation, &copy));
  CloseHandle(erin);
  // The refused call also leaves the thread as it was: it still acts as erin, which the round trip
  // below depends on.
  EXPECT_FALSE(SetThreadToken(nullptr, erin));  // closed
  // The print system's identity switch and back, twice over.
  HANDLE client = RevertToPrinterSelf();
  // The returned handle stands for the identity that was replaced and has to be handed back to
  // ImpersonatePrinterClient.
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(UserName(), u"SYSTEM");
  ASSERT_TRUE(ImpersonatePrinterClient(client));
  EXPECT_EQ(UserName(), u"erin");
  // The second round starts without a thread token, so what must be restored is the absence of
  // impersonation and not a user.
  RevertToSelf();
  client = RevertToPrinterSelf();
  ASSERT_TRUE(ImpersonatePrinterClient(client));
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));  // back to no token
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
  CloseHandle(copy);

  WCHAR small[2];
  DWORD size = 2;
  EXPECT_FALSE(GetUserNameW(small, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // On failure size receives the length needed, counting the null: four letters and a terminator
  // make 5.
  EXPECT_EQ(size, 5u);
}

TEST(Identity, ProcessIdentityComesFromTheMachineConfiguration) {
  ASSERT_TRUE(zematest::WriteText(zematest::Root() + "/config/platform.ini", "[user]\nname=frank\nadmin=no\n"));
  // The new file takes effect through this reload, so it has to be written first.
  PlatReloadConfig();
  EXPECT_EQ(UserName(), u"frank");
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  // With admin=no the process token lacks the administrators group, the only group the entry
  // names.
  EXPECT_FALSE(DriverAdminCheck(token, false));
  CloseHandle(token);
  // An emptied file followed by a reload brings the defaults back, so tests that expect the name
  // zema do not depend on the order they run in.
  ASSERT_TRUE(zematest::WriteText(zematest::Root() + "/config/platform.ini", ""));
  PlatReloadConfig();
}

TEST(Security, AccessCheckGrantsAdministratorsAndFollowsTheDacl) {
  struct Case {
    BOOL admin;
    bool ace_for_everyone;
    BOOL granted;
  } cases[] = {
      {TRUE, false, TRUE},
      {FALSE, false, FALSE},
      {FALSE, true, TRUE},
  };
  // The last two rows use the same kind of token and differ only in the SID of the entry. The
  // grant in the last row must therefore come from the DACL, not from the admin flag.
  for (const auto& c : cases) {
    HANDLE token = PlatCreateUserToken(u"gina", c.admin, TRUE);
    EXPECT_EQ(DriverAdminCheck(token, c.ace_for_everyone), c.granted) << c.admin << c.ace_for_everyone;
    CloseHandle(token);
  }
}

TEST(Security, AccessCheckRejectsBadArguments) {
  std::vector<BYTE> sd(SECURITY_DESCRIPTOR_MIN_LENGTH);
  ASSERT_TRUE(InitializeSecurityDescriptor(sd.data(), SECURITY_DESCRIPTOR_REVISION));
  // Present but null is a NULL DACL, which restricts nothing. An empty DACL would be the opposite
  // and grant nothing.
  ASSERT_TRUE(SetSecurityDescriptorDacl(sd.data(), TRUE, nullptr, FALSE));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  GENERIC_MAPPING mapping{1, 2, 0, 3};
  PRIVILEGE_SET privileges;
  DWORD size = sizeof privileges, granted = 0;
  BOOL status = FALSE;
  // No owner or group: the check cannot run.
  EXPECT_FALSE(AccessCheck(sd.data(), token, 1, &mapping, &privileges, &size, &granted, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  // World authority with the single sub-authority 0 is S-1-1-0, the everyone SID.
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone));
  SetSecurityDescriptorOwner(sd.data(), everyone, FALSE);
  SetSecurityDescriptorGroup(sd.data(), everyone, FALSE);
  // The caller has to turn generic bits into specific ones beforehand. The mapping passed along is
  // not applied to the requested access.
  EXPECT_FALSE(AccessCheck(sd.data(), token, GENERIC_READ, &mapping, &privileges, &size, &granted, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(1360));  // ERROR_GENERIC_NOT_MAPPED
  // The descriptor is complete by now and the access is specific, so the handle is the one bad
  // argument left.
  EXPECT_FALSE(AccessCheck(sd.data(), reinterpret_cast<HANDLE>(0x99), 1, &mapping, &privileges, &size, &granted,
                           &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // With all three mistakes removed the same descriptor and token pass, which ties each refusal
  // above to its own argument.
  EXPECT_TRUE(AccessCheck(sd.data(), token, 1, &mapping, &privileges, &size, &granted, &status));
  EXPECT_TRUE(status);  // a NULL DACL lets everyone in
  FreeSid(everyone);
  CloseHandle(token);
}

TEST(Security, AclBuildersCheckEverySize) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  // 32 and 544 are the numeric forms of the two RIDs that DriverAdminCheck passes by name.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins));
  // A SID has 8 fixed bytes and 4 for each sub-authority: 8 + 2 * 4 = 16.
  EXPECT_EQ(GetLengthSid(admins), 16u);
  PSID too_many = nullptr;
  // Eight is the most sub-authorities the argument list can carry, so a count of nine is refused.
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &too_many));
  alignas(4) BYTE acl[64];
  // Four bytes cannot even hold the 8-byte ACL header.
  EXPECT_FALSE(InitializeAcl(reinterpret_cast<PACL>(acl), 4, ACL_REVISION));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Room for exactly one entry of 8 + 16 bytes after the 8-byte header.
  ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl), 32, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAceEx(reinterpret_cast<PACL>(acl), ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                    0x1F01FF, admins));
  // The first entry ended at byte 32, the full size, so a second one of 24 bytes has nowhere to
  // go.
  EXPECT_FALSE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl), ACL_REVISION, 1, admins));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(1344));  // ERROR_ALLOTTED_SPACE_EXCEEDED
  ACL head;
  memcpy(&head, acl, sizeof head);
  // The refused entry was not counted.
  EXPECT_EQ(head.AceCount, 1);
  // An entry starts with its type byte, followed by its flags byte. The first entry begins at 8,
  // which puts the flags at 9.
  EXPECT_EQ(acl[8 + 1], OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  // An entry copied in with AddAce lands in front when asked.
  alignas(4) BYTE big[96];
  ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(big), sizeof big, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(big), ACL_REVISION, 7, admins));
  // Index 0 inserts before the existing entry, which moves from byte 8 to byte 32. The 24 bytes
  // are taken over whole, including the size field in their header.
  ASSERT_TRUE(AddAce(reinterpret_cast<PACL>(big), ACL_REVISION, 0, acl + 8, 24));
  DWORD first_mask;
  // The mask follows the 4-byte entry header. Reading 0x1F01FF here and not 7 shows the copied
  // entry is in front.
  memcpy(&first_mask, big + 8 + 4, 4);
  EXPECT_EQ(first_mask, 0x1F01FFu);
  EXPECT_TRUE(IsValidAcl(reinterpret_cast<PACL>(big)));
  // An entry claiming more bytes than the ACL holds makes it invalid.
  WORD bad = 200;
  // The entry's size is a WORD at offset 2 of its header. 200 is more than the 96 bytes of the
  // whole ACL.
  memcpy(big + 8 + 2, &bad, 2);
  EXPECT_FALSE(IsValidAcl(reinterpret_cast<PACL>(big)));
  // 40 bytes are still free, enough for another 24, so the refusal comes from validating the ACL
  // and not from lack of space.
  EXPECT_FALSE(AddAccessAllowedAce(reinterpret_cast<PACL>(big), ACL_REVISION, 1, admins));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACL));
  int stack_sid = 0;
  EXPECT_EQ(FreeSid(&stack_sid), nullptr);  // not ours: left alone
  FreeSid(admins);
}
