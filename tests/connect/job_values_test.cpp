// The graphics library's pull of a job's values at the start of a document,
// against the job-control stand-in in the system folder: the version table
// (0x101 without a user, the job's user from 0x103, "UNKNOWN" replaced by
// the process's user, the retry as 0x102, a refused transform table), the
// authentication checks when the library takes authentication over, the
// password transform with its results bounded to the buffers and the item,
// and every load freed and every table and session closed on every path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "connect/connect.h"
#include "connect/jc_library.h"
#include "plat/identity.h"
#include "plat/spooler.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "support/model_image.h"
#include "support/test_printer.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kPrinter[] = u"Job Office";

// The stand-in's transform: modes 2 and 4 reverse the bytes, mode 1 writes
// them in hexadecimal.
std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) out += {digits[c >> 4], digits[c & 15]};
  return out;
}
std::string Converted(const std::string& password) { return Hex(std::string(password.rbegin(), password.rend())); }

class JobValuesTest : public dmtest::ModelImageTest {
 protected:
  void SetUp() override {
    dmtest::ModelImageTest::SetUp();
    printer_ = AddAndOpenPrinter(kPrinter, PRINTER_ATTRIBUTE_LOCAL);
    ASSERT_NE(printer_, nullptr);
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    ctx_ = zematest::NewContext(0, printer_);
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    PlatSetIdentity(nullptr, FALSE, FALSE);
    if (ctx_) zematest::DestroyContext(ctx_);
    if (printer_) ClosePrinter(printer_);
    dmtest::ModelImageTest::TearDown();
  }
  // A job submitted by user (the process's identity at the time).
  DWORD Job(const WCHAR* user) {
    PlatSetIdentity(user, TRUE, TRUE);
    const DWORD id = PlatAddJob(printer_, u"Report", nullptr, 1);
    PlatSetIdentity(u"processuser", TRUE, TRUE);
    return id;
  }
  std::string Text(WORD id) {
    WCHAR buffer[300] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, id), buffer, 300);
    return std::string(buffer, buffer + std::char_traits<char16_t>::length(buffer));
  }
  void SetText(WORD id, const char16_t* text) { ItemSetString(ctx_, ItemFindById(ctx_, id), text); }
  void Before() {
    for (WORD id : {ItemId::zdmUserCode, ItemId::zdmOwnerName, ItemId::wdmAuthenticationUserName,
                    ItemId::wdmAuthenticationPassword, ItemId::wdmAuthenticationNetworkKey})
      SetText(id, u"old");
  }
  void ExpectBalanced() {
    int loads = 0;
    for (const auto& l : lib_.Lines("load")) loads += l == "load";
    EXPECT_EQ(lib_.Count("free"), loads);
    for (const auto& l : lib_.Lines("free")) EXPECT_EQ(l, "free tables=0 sessions=0 transforms=0");
    EXPECT_EQ(lib_.Count("unexpected"), 0);
  }

  jctest::JobControlLibrary lib_;
  HANDLE printer_ = nullptr;
  DriverContext* ctx_ = nullptr;
};

// Version x user x transform table -> what is read and stored.
TEST_F(JobValuesTest, VersionTable) {
  const std::string values = "value.1 = JC000001\nvalue.2 = Owner\nvalue.9 = ann\nvalue.10 = secret\n";
  struct Case {
    const char* name;
    std::string script;
    const WCHAR* jobUser;
    BOOL result;
    std::string userCode, owner, authUser, password;
    std::string readCall;  // how the user code was read ("" not read)
  } cases[] = {
      {"0x101: read without a user name", "versions = 0x101\n" + values, u"alice", TRUE, "JC000001", "Owner", "ann",
       "", "GetValue kind=1 format=1 size="},
      {"0x103: the job's user, no transform table", "versions = 0x103\n" + values, u"alice", TRUE, "JC000001",
       "Owner", "ann", "", "GetUserValue kind=1 format=1 user=alice size="},
      {"0x105: the job's user, the password transformed", values, u"alice", TRUE, "JC000001", "Owner", "ann",
       Converted("secret"), "GetUserValue kind=1 format=1 user=alice size="},
      {"\"UNKNOWN\" is the process's user", values, u"UNKNOWN", TRUE, "JC000001", "Owner", "ann",
       Converted("secret"), "GetUserValue kind=1 format=1 user=processuser size="},
      {"a failed read by user is retried without", "uservalue = fail\n" + values, u"alice", TRUE, "JC000001",
       "Owner", "ann", Converted("secret"), "GetValue kind=1 format=1 size="},
      {"0x105 refusing the transform table changes nothing", "transform = 0\n" + values, u"alice", FALSE, "old",
       "old", "old", "old", ""},
      {"no version accepted", "versions = 0x100\n" + values, u"alice", FALSE, "old", "old", "old", "old", ""},
      {"the session refused", "session = fail\n" + values, u"alice", FALSE, "old", "old", "old", "old", ""},
      {"values the library lacks stay", "value.2 = Owner\n", u"alice", TRUE, "old", "Owner", "old", "old", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib_.Script(c.script);
    lib_.ClearLog();
    Before();
    const DWORD job = Job(c.jobUser);
    ASSERT_NE(job, 0u);
    EXPECT_EQ(JcPullJobValues(ctx_, printer_, job, kJcMaskGraphics), c.result);
    EXPECT_EQ(Text(ItemId::zdmUserCode), c.userCode);
    EXPECT_EQ(Text(ItemId::zdmOwnerName), c.owner);
    EXPECT_EQ(Text(ItemId::wdmAuthenticationUserName), c.authUser);
    EXPECT_EQ(Text(ItemId::wdmAuthenticationPassword), c.password);
    if (!c.readCall.empty()) {
      EXPECT_EQ(lib_.Count(c.readCall), 1) << c.readCall;
    }
    if (c.readCall.rfind("GetValue", 0) == 0 && c.script.find("uservalue") == std::string::npos) {
      EXPECT_EQ(lib_.Count("GetUserValue"), 0);
    }
    ExpectBalanced();
  }
}

// With the printer's authentication mode on and a library that takes
// authentication over, the user name and password are cleared first and
// taken only when their characters are valid; the password only after a
// user name.
TEST_F(JobValuesTest, AuthenticationTakenOver) {
  struct Case {
    const char* name;
    std::string values;
    std::string authUser, password;
  } cases[] = {
      {"valid values", "value.9 = ann\nvalue.10 = secret\n", "ann", Converted("secret")},
      {"a double quote in the user name", "value.9 = a\"n\nvalue.10 = secret\n", "", ""},
      {"no user name: no password", "value.10 = secret\n", "", ""},
      {"a user name reported as 260 bytes", "value.9 = *129*u\nvalue.10 = secret\n", "", ""},
      {"a user name reported as 258 bytes", "value.9 = *128*u\nvalue.10 = secret\n", std::string(128, 'u'),
       Converted("secret")},
  };
  ItemSetById(ctx_, ItemId::zdmPrnFuncAuthenticationMode, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib_.Script("authcaps = 0x100\n" + c.values);
    lib_.ClearLog();
    Before();
    EXPECT_TRUE(JcPullJobValues(ctx_, printer_, Job(u"alice"), kJcMaskGraphics));
    EXPECT_EQ(Text(ItemId::wdmAuthenticationUserName), c.authUser);
    EXPECT_EQ(Text(ItemId::wdmAuthenticationPassword), c.password);
    EXPECT_EQ(lib_.Count("SwitchMode mode=2 previous=0"), 2) << "the query and the exchange";
    EXPECT_EQ(lib_.Count("SwitchMode mode=0 previous=2"), 2);
    ExpectBalanced();
  }
}

// The password transform: the secure mode keys it with the user name and
// network key; a failed transform stores an empty password, and a result
// too long for the buffers or the item is refused whole rather than cut.
TEST_F(JobValuesTest, PasswordTransform) {
  struct Case {
    const char* name;
    std::string script;
    bool secureMode;
    std::string password;
  } cases[] = {
      {"mode 4", "value.10 = secret\n", false, Converted("secret")},
      {"secure mode 2, keyed", "value.9 = ann\nvalue.11 = net\nvalue.10 = secret\n", true, Converted("secret")},
      {"secure mode without a network key", "value.9 = ann\nvalue.10 = secret\n", true, ""},
      {"the transform does not open", "value.10 = secret\ntxopen = fail\n", false, ""},
      {"the transform fails", "value.10 = secret\ntxfail = status\n", false, ""},
      {"the transform answers nothing", "value.10 = secret\ntxfail = empty\n", false, ""},
      {"a first result over 512 bytes", "value.10 = secret\ntxpad = 600\n", false, ""},
      {"a result of 192 bytes fits the item", "value.10 = *96*s\n", false, Hex(std::string(96, 's'))},
      {"a result of 256 bytes is longer than the item", "value.10 = *128*s\n", false, ""},
      {"a result of 300 bytes is longer than the buffer", "value.10 = *150*s\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD mode = c.secureMode ? 1 : 0;
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<WCHAR*>(u"AuthenticationSecureMode"), REG_DWORD,
                              reinterpret_cast<BYTE*>(&mode), sizeof mode),
              static_cast<DWORD>(ERROR_SUCCESS));
    lib_.Script(c.script);
    lib_.ClearLog();
    Before();
    EXPECT_TRUE(JcPullJobValues(ctx_, printer_, Job(u"alice"), kJcMaskGraphics));
    EXPECT_EQ(Text(ItemId::wdmAuthenticationPassword), c.password);
    EXPECT_EQ(lib_.Count(c.secureMode ? "TxOpen mode=2" : "TxOpen mode=4"), lib_.Count("TxOpen mode=") ? 1 : 0);
    if (c.secureMode && !c.password.empty()) {
      EXPECT_EQ(lib_.Count("TxSetKey id=0x100 size=" + std::to_string(2 * sizeof(void*)) + " user=ann key=net"), 1);
    }
    ExpectBalanced();
  }
}

// The direct road into the transform: the output is written only on
// success, and never past its 257 bytes.
TEST_F(JobValuesTest, ConvertPasswordWithoutATransformTable) {
  char output[kJcPasswordBytes];
  std::memset(output, 'x', sizeof output);
  EXPECT_NE(JcConvertPassword(printer_, output, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(output[0], 'x');
}

}  // namespace
