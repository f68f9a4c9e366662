// The user code of a printer: the server's code in printer data, else the
// machine's InitIni ("norvauser.ini" in the machine data folder) with its
// most recently used code, on a printer of the stand-in spooler with the
// built-in model; and the provider steps of this build, which change
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "connect/connect.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "support/model_image.h"
#include "support/test_printer.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kPrinter[] = u"Code [Office]";

class UserCodeTest : public dmtest::ModelImageTest {
 protected:
  void SetUp() override {
    dmtest::ModelImageTest::SetUp();
    printer_ = AddAndOpenPrinter(kPrinter, PRINTER_ATTRIBUTE_LOCAL);
    ASSERT_NE(printer_, nullptr);
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    ctx_ = zematest::NewContext(0, printer_);
    ASSERT_NE(ctx_, nullptr);
    CtxStepTable().machineDataPath(ctx_, u"norvauser.ini", ini_);
    ASSERT_EQ(ini_[1], u':');
  }
  void TearDown() override {
    if (ctx_) zematest::DestroyContext(ctx_);
    if (printer_) ClosePrinter(printer_);
    dmtest::ModelImageTest::TearDown();
  }
  std::string Text(WORD id) {
    WCHAR buffer[64] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, id), buffer, 64);
    return std::string(buffer, buffer + std::char_traits<char16_t>::length(buffer));
  }
  std::string Ini(const WCHAR* section, const WCHAR* key) {
    WCHAR buffer[64] = {};
    GetPrivateProfileStringW(section, key, u"<none>", buffer, 64, ini_);
    return std::string(buffer, buffer + std::char_traits<char16_t>::length(buffer));
  }
  void PrinterData(const WCHAR* name, const void* bytes, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<WCHAR*>(name), REG_BINARY,
                              static_cast<BYTE*>(const_cast<void*>(bytes)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  HANDLE printer_ = nullptr;
  DriverContext* ctx_ = nullptr;
  WCHAR ini_[kPathChars] = {};
};

// The INI sections use the printer's name with its brackets escaped.
constexpr WCHAR kSection[] = u"Code ,Office,";

TEST_F(UserCodeTest, WhereTheCodeComesFrom) {
  struct Case {
    const char* name;
    bool connection;
    bool serverUse;
    std::string iniText;  // "" no InitIni
    int result;
    LONG use;
    std::string code;
    LONG fixed;
    // The InitIni afterwards: printer section "UserCode", "UserCodeString",
    // and the MRU section's "MRUUserCode".
    std::string iniUse, iniCode, iniMru;
  } cases[] = {
      {"the server's code", false, true, "", 1, 1, "1234", 0, "<none>", "<none>", "<none>"},
      {"a connection takes nothing", true, true, "", 0, 9, "keep", 0, "<none>", "<none>", "<none>"},
      {"no section: the most recent code", false, false, "[NORVA UserCode]\r\nMRUUserCode=777\r\n", 1, 0, "777",
       0, "0", "777", "777"},
      {"the printer's own code", false, false,
       "[Code ,Office,]\r\nUserCode=1\r\nUserCodeString=55\r\nUserCodeFIX=1\r\n"
       "[NORVA UserCode]\r\nMRUUserCode=777\r\n",
       1, 1, "55", 1, "1", "55", "777"},
      {"no InitIni: made with empty defaults", false, false, "", 1, 0, "", 0, "0", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(ini_);
    if (!c.iniText.empty()) {
      HANDLE f = CreateFileW(ini_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(f, INVALID_HANDLE_VALUE);
      DWORD written = 0;
      WriteFile(f, c.iniText.data(), static_cast<DWORD>(c.iniText.size()), &written, nullptr);
      CloseHandle(f);
    }
    const BYTE use = c.serverUse ? 1 : 0;
    PrinterData(u"ServerUse", &use, 1);
    PrinterData(u"UserCodeUse", &use, 1);
    PrinterData(u"UserCode", "1234", 5);
    // The stand-in spooler has no connections: the context's cached answer
    // says which the printer is.
    CtxWork(ctx_)->connection = c.connection ? 1 : 2;
    ItemSetById(ctx_, ItemId::zdmLogCodeUse, 9);
    ItemSetString(ctx_, ItemFindById(ctx_, ItemId::zdmLogCode), u"keep");
    ItemSetById(ctx_, ItemId::zdmUserCodeFIX, 0);
    EXPECT_EQ(UserCodeServerSettings(ctx_), c.result);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmLogCodeUse), c.use);
    EXPECT_EQ(Text(ItemId::zdmLogCode), c.code);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmUserCodeFIX), c.fixed);
    if (!c.serverUse && !c.connection) {
      EXPECT_EQ(Text(ItemId::zdmDllLogCode), c.code);
    }
    EXPECT_EQ(Ini(kSection, u"UserCode"), c.iniUse);
    EXPECT_EQ(Ini(kSection, u"UserCodeString"), c.iniCode);
    EXPECT_EQ(Ini(u"NORVA UserCode", u"MRUUserCode"), c.iniMru);
  }
}

// A server code of 8 characters fills its 9 bytes; one stored without a
// terminator is cut at 8.
TEST_F(UserCodeTest, ServerCodeWithinNineBytes) {
  CtxWork(ctx_)->connection = 2;
  const BYTE one = 1;
  PrinterData(u"ServerUse", &one, 1);
  PrinterData(u"UserCode", "87654321", 9);
  EXPECT_EQ(UserCodeServerSettings(ctx_), 1);
  EXPECT_EQ(Text(ItemId::zdmLogCode), "87654321");
  PrinterData(u"UserCode", "123456789", 9);
  EXPECT_EQ(UserCodeServerSettings(ctx_), 1);
  EXPECT_EQ(Text(ItemId::zdmLogCode), "12345678");
}

// The provider is not built: its steps change nothing.
TEST_F(UserCodeTest, ProviderStepsDoNothing) {
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + kDmSettingsBufferSize);
  UserCodeQueryProvider(ctx_);
  UserCodeSaveToIni(ctx_);
  EXPECT_EQ(UserCodeInitAtInstall(ctx_), 1);
  EXPECT_EQ(UserCodeLoadForDevmode(ctx_), 1);
  EXPECT_EQ(std::vector<BYTE>(ctx_->settings, ctx_->settings + kDmSettingsBufferSize), before);
  EXPECT_EQ(GetFileAttributesW(ini_), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
