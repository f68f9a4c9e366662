// The job-type module on a printer of the stand-in spooler with the
// built-in model: the input filters of its edits (typed and pasted, in a
// single-byte and a double-byte code page), the merge file's folder and
// name checks, the rule item 1404 and the model's judges over it, the
// confirmation of passwords and the network key, the sign-in pushed to and
// cleared at the job-control stand-in, the hidden-functions and disk-limit
// dialogs' OK, and the events it answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connect/bidi_query.h"
#include "connect/jc_library.h"
#include "datafile/image_query.h"
#include "modules/job_module.h"
#include "plat/plat.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/context_steps.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/page_records.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "support/model_image.h"
#include "support/test_printer.h"
#include "support/win_files.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/sysinfo.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kPrinter[] = u"Job Type Office";

class JobModuleTest : public dmtest::ModelImageTest {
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
    if (ctx_) zematest::DestroyContext(ctx_);
    if (printer_) ClosePrinter(printer_);
    dmtest::ModelImageTest::TearDown();
  }
  std::u16string Text(WORD id) {
    WCHAR buffer[300] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, id), buffer, 300);
    return buffer;
  }
  void SetText(WORD id, const char16_t* text) { ItemSetString(ctx_, ItemFindById(ctx_, id), text); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, static_cast<ItemValue>(v)); }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void SetIni(const WCHAR* key, const WCHAR* value) {
    IniWriteString(PrnGetName(ctx_), key, value, PathGetPrinterIni(ctx_));
  }
  // The printer-data DWORD of name, or -1 when there is none.
  long long PrinterDword(const WCHAR* name) {
    DWORD type = 0, value = 0, needed = 0;
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                        &needed) != ERROR_SUCCESS)
      return -1;
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(needed, 4u);
    return value;
  }

  HANDLE printer_ = nullptr;
  DriverContext* ctx_ = nullptr;
};

// The user's answer to a confirmation dialog: the dialog's result and what
// was typed into the confirmation item (null: nothing).
struct Answer {
  INT_PTR result;
  const char16_t* typed;
  WORD item;
  std::vector<WORD> asked;
};
INT_PTR Ask(DriverContext* ctx, WORD pageId, void* data) {
  auto* a = static_cast<Answer*>(data);
  a->asked.push_back(pageId);
  if (a->item != 0 && a->typed != nullptr) ItemSetString(ctx, ItemFindById(ctx, a->item), a->typed);
  return a->result;
}

}  // namespace

// Typed characters: a user name takes printable ASCII without the double
// quote and the colon, a password any printable ASCII, the network key
// printable ASCII, the name edits of the print types anything but the
// double quote; other edits are left to their control class.
TEST_F(JobModuleTest, TypedCharactersByControl) {
  struct Case {
    WORD page, control;
    WCHAR ch;
    int refused;
  } cases[] = {
      {4022, 3003, u'a', 0},  {4022, 3003, u'"', 1},   {4022, 3003, u':', 1},  {4022, 3003, 0x08, 0},
      {4022, 3006, u':', 0},  {4022, 3006, u'"', 0},   {4022, 3006, 0x7F, 1},  {4022, 3006, u'é', 1},
      {4020, 2996, u'~', 0},  {4020, 2996, 0x1B, 1},   {4019, 2988, u' ', 0},  {4019, 2988, u'é', 1},
      {4021, 2999, u'z', 0},  {4021, 2999, 0x0D, 1},   {1019, 2423, u'"', 1},  {1019, 2423, u'é', 0},
      {1019, 2532, u'"', 1},  {1019, 3107, u'"', 1},   {1019, 2243, u'"', 1},  {1019, 2243, u';', 0},
      {1019, 2241, u'-', 0},  {1019, 2245, u'é', 0},   {4029, 3110, u'x', 0},  {1002, 3003, u'"', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << "/" << c.control << " char " << static_cast<int>(c.ch));
    EXPECT_EQ(JobTypedCharRefused(c.page, c.control, c.ch), c.refused);
  }
}

// Pasted text: the user ID takes letters and digits in its first 8 bytes,
// the sign-in user name user-name characters in its first 128, the names
// of the print types refuse a double quote in their field's bytes but skip
// a double-byte character whole; password edits and the network key never
// take a paste. Double-byte text refuses a paste into the ASCII-only edits.
TEST_F(JobModuleTest, PastedTextByControlAndCodePage) {
  const std::string sjis = "\x82\xa0\x82\xa2";  // two double-byte characters of code page 932
  struct Case {
    const char* acp;
    WORD page, control;
    std::string bytes;
    int refused;
  } cases[] = {
      {"1252", 1019, 2241, "User42", 0},
      {"1252", 1010, 2241, "ab-1", 1},
      {"1252", 1019, 2241, "abcdefgh-", 0},  // the hyphen is past the 8 bytes looked at
      {"1252", 1019, 2241, "", 0},
      {"932", 1019, 2241, sjis, 1},
      {"932", 1010, 2241, "ab" + sjis, 1},
      {"1252", 1019, 2245, "abc", 1},
      {"1252", 1019, 2533, "", 1},
      {"1252", 1019, 3060, "abc", 1},
      {"1252", 1019, 3108, "abc", 1},
      {"1252", 4022, 3006, "abc", 1},
      {"1252", 4019, 2988, "abc", 1},
      {"1252", 4029, 3110, "12", 1},
      {"1252", 4020, 2996, "\"quoted\"", 0},
      {"1252", 4021, 2999, "\x82\xa0", 0},
      {"1252", 4022, 3003, "user name", 0},
      {"1252", 4022, 3003, "user:name", 1},
      {"1252", 4022, 3003, "say \"hi\"", 1},
      {"932", 4022, 3003, "user" + sjis, 1},
      {"1252", 1019, 2423, "Ann \"B\"", 1},
      {"1252", 1019, 2423, std::string(16, 'o') + "\"", 0},  // past the owner's 16 bytes
      {"1252", 1019, 2532, std::string(16, 'o') + "\"", 1},  // within the document's 17
      {"932", 1019, 2423, sjis + "ok", 0},
      {"932", 1019, 2243, sjis + "\"", 1},
      {"1252", 1019, 2243, "form;1", 0},  // the merge name's characters are checked at OK
      {"1252", 1002, 2241, "a-b", 0},     // not a control of the module
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "acp " << c.acp << " " << c.page << "/" << c.control << " \"" << c.bytes
                                    << "\"");
    ASSERT_TRUE(PlatSetConfigValue("locale", "acp", c.acp));
    EXPECT_EQ(JobPasteRefused(c.page, c.control, c.bytes.c_str(), static_cast<int>(c.bytes.size()) + 1),
              c.refused);
  }
  // Bytes past the clipboard block's size are not looked at.
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "1252"));
  EXPECT_EQ(JobPasteRefused(1019, 2241, "abc-", 3), 0);
  int limit = 0;
  EXPECT_EQ(JobPasteChecked(4022, 3003, &limit), 1);
  EXPECT_EQ(limit, 128);
  EXPECT_EQ(JobPasteChecked(4020, 2996, &limit), 0);
}

// The merge file's folder from the printer INI: "<OS>" is the Windows
// folder, "<OSDRIVE>" its drive; a name with a forbidden character is
// refused before any file is looked at, an existing file is reported, and
// a folder too long for a path with the name names no file.
TEST_F(JobModuleTest, MergeFolderAndName) {
  WCHAR windows[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 2u);
  const std::u16string win = windows;
  struct Case {
    const char16_t* folder;  // null: no INI value
    const char16_t* ext;     // null: no INI value
    const char16_t* name;
    std::u16string expandedFolder;
    UINT warning;
  } cases[] = {
      {nullptr, nullptr, u"form1", win + u"\\Temp\\Zmp", 10050},
      {nullptr, nullptr, u"form2", win + u"\\Temp\\Zmp", 0},
      {nullptr, nullptr, u"", win + u"\\Temp\\Zmp", 0},
      {u"<OSDRIVE>\\Merge", nullptr, u"form1", win.substr(0, 2) + u"\\Merge", 10050},
      {u"<OS>\\Forms", u"ovl", u"form1", win + u"\\Forms", 10050},
      {u"<OS>\\Forms", nullptr, u"form1", win + u"\\Forms", 0},
      {u"C:\\Plain", nullptr, u"form1", u"C:\\Plain", 0},
      {nullptr, nullptr, u"a;b", win + u"\\Temp\\Zmp", 10051},
      {nullptr, nullptr, u"form1.", win + u"\\Temp\\Zmp", 0},
  };
  CreateDirectoryW((win + u"\\Temp").c_str(), nullptr);
  CreateDirectoryW((win + u"\\Temp\\Zmp").c_str(), nullptr);
  CreateDirectoryW(u"C:\\Merge", nullptr);
  CreateDirectoryW((win + u"\\Forms").c_str(), nullptr);
  ASSERT_TRUE(imgtest::WriteWin((win + u"\\Temp\\Zmp\\form1.zmp").c_str(), "merge"));
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\Merge\\form1.zmp", "merge"));
  ASSERT_TRUE(imgtest::WriteWin((win + u"\\Forms\\form1.ovl").c_str(), "merge"));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "name " << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    SetIni(u"DrvDefJobMergePath", c.folder);
    SetIni(u"DrvDefJobMergeFileExt", c.ext);
    WCHAR folder[MAX_PATH] = {};
    EXPECT_EQ(JobExpandMergeFolder(ctx_, folder, MAX_PATH), 1);
    EXPECT_EQ(std::u16string(folder), c.expandedFolder);
    EXPECT_EQ(JobCheckMergeName(ctx_, c.name), c.warning);
  }

  // The forbidden characters, each refused however the folder is set.
  SetIni(u"DrvDefJobMergePath", u"C:\\Nowhere");
  for (const char16_t ch : std::u16string(u"\\/:;,*?\"<>|")) {
    const char16_t name[] = {u'a', ch, u'b', 0};
    EXPECT_EQ(JobCheckMergeName(ctx_, name), 10051u) << static_cast<int>(ch);
  }

  // A folder of 250 characters: with a 64-character name the path passes
  // 260 characters. It is neither cut nor written past its buffer, and no
  // file can have it.
  const std::u16string longFolder = u"C:\\" + std::u16string(247, u'f');
  SetIni(u"DrvDefJobMergePath", longFolder.c_str());
  SetIni(u"DrvDefJobMergeFileExt", nullptr);
  EXPECT_EQ(JobCheckMergeName(ctx_, std::u16string(64, u'n').c_str()), 0u);
  WCHAR small[20] = {};
  EXPECT_EQ(JobExpandMergeFolder(ctx_, small, 20), 0);
  EXPECT_EQ(small[0], 0);
  // "<OS>" before a folder that together pass 260 characters.
  SetIni(u"DrvDefJobMergePath", (u"<OS>\\" + std::u16string(255, u'g')).c_str());
  WCHAR full[MAX_PATH] = {};
  EXPECT_EQ(JobExpandMergeFolder(ctx_, full, MAX_PATH), 0);
  EXPECT_EQ(JobCheckMergeName(ctx_, u"form1"), 0u);
}

// Rule item 1404: the copies fewer than the separation-sheet cycle, as
// signed numbers; the other ids of the module answer 0. Through the rule
// evaluator, the model's judge over it disables the dither types.
TEST_F(JobModuleTest, SeparationCycleJudgeAndTheModelsLocks) {
  struct Case {
    LONG copies, cycle, expected;
  } cases[] = {{3, 5, 1}, {5, 5, 0}, {6, 5, 0}, {1, 0, 0}, {-1, 0, 1}, {0, -2, 0}};
  const DWORD dither = ImgGetUiRecord(ItemId::zdmDitherType, ctx_);
  ASSERT_NE(dither, 0u);
  constexpr WORD kDither258 = 3402;  // ZDMDITHERTYPE_258
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "copies " << c.copies << " cycle " << c.cycle);
    Set(ItemId::dmCopies, c.copies);
    Set(ItemId::zdmSeparationSheetCycle, c.cycle);
    EXPECT_EQ(JobPageJudgeHook(ctx_, ItemId::wdmJudgeHookUcf90), c.expected);
    EXPECT_EQ(ModJudgeHook(ctx_, ItemId::wdmJudgeHookUcf90), c.expected);
    EXPECT_EQ(JobPageJudgeHook(ctx_, ItemId::wdmJudgeHookUcf91), 0);
    EXPECT_EQ(RuleIsValueDisabled(dither, kDither258, ctx_), c.expected);
  }
  // Command 901 gives the cycle the copies, when there are any.
  Set(ItemId::dmCopies, 4);
  Set(ItemId::zdmSeparationSheetCycle, 9);
  ModSendCommand(ctx_, 901);
  EXPECT_EQ(Get(ItemId::zdmSeparationSheetCycle), 4);
  Set(ItemId::dmCopies, 0);
  EXPECT_EQ(JobPageCommand(ctx_, 901, nullptr), 1);
  EXPECT_EQ(Get(ItemId::zdmSeparationSheetCycle), 4);
  EXPECT_EQ(JobPageCommand(ctx_, 77, nullptr), 0);
}

// The print-type dialog's OK with an edited job password: an empty
// password needs no confirmation; a cancelled or different confirmation
// empties the password and keeps the dialog with the focus in the method's
// password edit; a match closes it and ends the edited state.
TEST_F(JobModuleTest, JobPasswordConfirmation) {
  struct Case {
    const char* name;
    LONG method;
    const char16_t* password;
    INT_PTR answer;
    const char16_t* typed;
    int closes;
    const char16_t* after;
    WORD focus;
    bool asked;
  } cases[] = {
      {"empty password: nothing to confirm", 1, u"", 2, nullptr, 1, u"", 0, false},
      {"security print confirmed", 1, u"pw12", 1, u"pw12", 1, u"pw12", 0, true},
      {"cancelled", 1, u"pw12", 2, u"pw12", 0, u"", 2245, true},
      {"different", 1, u"pw12", 1, u"pw13", 0, u"", 2245, true},
      {"stored job cancelled", 3, u"st", 2, nullptr, 0, u"", 2533, true},
      {"saved job different", 9, u"sv", 1, u"s", 0, u"", 3060, true},
      {"print and save confirmed", 10, u"ps", 1, u"ps", 1, u"ps", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(ItemId::zdmPrnMethod, c.method);
    const WORD item = JobPasswordItem(c.method);
    SetText(item, c.password);
    CtxSetRefreshFlags(ctx_, kJobFlagPasswordEdited);
    Answer answer{c.answer, c.typed, ItemId::wdmChkAuthenticationPassword, {}};
    WORD focus = 99;
    EXPECT_EQ(JobPrintTypeOk(ctx_, nullptr, Ask, &answer, &focus), c.closes);
    EXPECT_EQ(Text(item), c.after);
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(answer.asked, c.asked ? std::vector<WORD>{4005} : std::vector<WORD>{});
    EXPECT_EQ((CtxGetRefreshFlags(ctx_) & kJobFlagPasswordEdited) != 0, !c.closes);
    EXPECT_EQ(Text(ItemId::wdmChkAuthenticationPassword), u"") << "no copy of the password is kept";
  }
  // A password not edited since its last confirmation is not asked again.
  Set(ItemId::zdmPrnMethod, 1);
  SetText(ItemId::zdmJOBPassword, u"kept");
  CtxClearRefreshFlags(ctx_, kJobFlagPasswordEdited);
  Answer none{2, nullptr, 0, {}};
  EXPECT_EQ(JobPrintTypeOk(ctx_, nullptr, Ask, &none, nullptr), 1);
  EXPECT_TRUE(none.asked.empty());
  EXPECT_EQ(Text(ItemId::zdmJOBPassword), u"kept");
}

// The print-type OK of the merge method checks the merge name (focus on
// its edit after a warning) and, for the methods with names, sets the
// character set of the job's name texts.
TEST_F(JobModuleTest, PrintTypeMergeNameAndCharacterSet) {
  struct Case {
    LONG method;
    WORD nameItem;
    const char16_t* name;
    int closes;
    WORD focus;
    bool charset;
  } cases[] = {
      {5, ItemId::zdmMergeFileName, u"bad|name", 0, 2243, false},
      {5, ItemId::zdmMergeFileName, u"good", 1, 0, true},
      {5, ItemId::zdmMergeFileName, u"", 1, 0, false},
      {3, ItemId::zdmOwnerName, u"Ann", 1, 0, true},
      {8, ItemId::zdmDocumentName, u"Report", 1, 0, true},
      {2, ItemId::zdmDocumentName, u"Report", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.method);
    for (WORD id : {ItemId::zdmMergeFileName, ItemId::zdmOwnerName, ItemId::zdmDocumentName}) SetText(id, u"");
    Set(ItemId::zdmCharSet, 77);
    Set(ItemId::zdmPrnMethod, c.method);
    SetText(c.nameItem, c.name);
    WORD focus = 99;
    EXPECT_EQ(JobPrintTypeOk(ctx_, nullptr, Ask, nullptr, &focus), c.closes);
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(Get(ItemId::zdmCharSet) != 77, c.charset);
  }
}

// The network key at the advanced tab's apply: confirmed only while both
// authentication modes are on and the key is not empty; cancel and a
// different confirmation empty the key and refuse the apply.
TEST_F(JobModuleTest, NetworkKeyConfirmation) {
  struct Case {
    const char* name;
    LONG mode, secure;
    const char16_t* key;
    bool edited;
    INT_PTR answer;
    const char16_t* typed;
    int applies;
    const char16_t* after;
    bool asked;
  } cases[] = {
      {"not edited", 1, 1, u"k1", false, 2, nullptr, 1, u"k1", false},
      {"empty key", 1, 1, u"", true, 2, nullptr, 1, u"", false},
      {"secure mode off", 1, 0, u"k1", true, 2, nullptr, 1, u"k1", false},
      {"confirmed", 1, 1, u"k1", true, 1, u"k1", 1, u"k1", true},
      {"cancelled", 1, 1, u"k1", true, 2, u"k1", 0, u"", true},
      {"different", 1, 1, u"k1", true, 1, u"k2", 0, u"", true},
      {"nothing typed", 1, 1, u"k1", true, 1, nullptr, 0, u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(ItemId::zdmPrnFuncAuthenticationMode, c.mode);
    Set(ItemId::zdmPrnFuncAuthenticationSecureMode, c.secure);
    SetText(ItemId::wdmAuthenticationNetworkKey, c.key);
    SetText(ItemId::wdmChkAuthenticationNetworkKey, u"stale");
    CtxClearRefreshFlags(ctx_, kJobFlagNetworkKeyEdited);
    if (c.edited) CtxSetRefreshFlags(ctx_, kJobFlagNetworkKeyEdited);
    Answer answer{c.answer, c.typed, ItemId::wdmChkAuthenticationNetworkKey, {}};
    WORD focus = 99;
    EXPECT_EQ(JobNetworkKeyApply(ctx_, nullptr, Ask, &answer, &focus), c.applies);
    EXPECT_EQ(Text(ItemId::wdmAuthenticationNetworkKey), c.after);
    EXPECT_EQ(focus, c.applies ? 0 : 2988);
    EXPECT_EQ(answer.asked, c.asked ? std::vector<WORD>{4021} : std::vector<WORD>{});
    EXPECT_EQ((CtxGetRefreshFlags(ctx_) & kJobFlagNetworkKeyEdited) != 0, !c.applies);
    if (c.edited) {
      EXPECT_EQ(Text(ItemId::wdmChkAuthenticationNetworkKey), u"") << "no copy of the key is kept";
    }
  }
}

// The sign-in dialog's OK against the job-control stand-in: a filled user
// name and password are pushed (kinds 9 and 10) with their character sets
// set; an empty user name is cleared at the service, an empty password
// pushed empty; a password that is not confirmed keeps the dialog open
// and sends nothing.
TEST_F(JobModuleTest, SignInPushesAndClearsAtTheJobControlService) {
  jctest::JobControlLibrary lib;
  lib.Script("");
  struct Case {
    const char* name;
    LONG mode;
    const char16_t* user;
    const char16_t* password;
    INT_PTR answer;
    const char16_t* typed;
    int closes;
    std::vector<std::string> sent;  // SetValue and ClearValue lines, in order
    const char16_t* userAfter;
    const char16_t* passwordAfter;
  } cases[] = {
      {"both filled and confirmed", 1, u"alice", u"s3cret", 1, u"s3cret", 1,
       {"SetValue kind=9 format=1 size=258 value=\"alice\" result=0",
        "SetValue kind=10 format=1 size=386 value=\"s3cret\" result=0"},
       u"alice", u"s3cret"},
      {"no user name: cleared there", 1, u"", u"pw", 1, u"pw", 1,
       {"ClearValue kind=9 result=0", "SetValue kind=10 format=1 size=386 value=\"pw\" result=0"}, u"", u"pw"},
      {"no password: pushed empty", 1, u"bob", u"", 2, nullptr, 1,
       {"SetValue kind=9 format=1 size=258 value=\"bob\" result=0",
        "SetValue kind=10 format=1 size=386 value=\"\" result=0"},
       u"bob", u""},
      {"authentication off: nothing filled", 0, u"carol", u"pw", 2, nullptr, 1,
       {"ClearValue kind=9 result=0", "SetValue kind=10 format=1 size=386 value=\"\" result=0"}, u"", u""},
      {"confirmation cancelled", 1, u"dave", u"pw", 2, nullptr, 0, {}, u"dave", u""},
      {"confirmation different", 1, u"erin", u"pw", 1, u"px", 0, {}, u"erin", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib.ClearLog();
    Set(ItemId::zdmPrnFuncAuthenticationMode, c.mode);
    Set(ItemId::zdmAuthUserNameCharSet, 99);
    Set(ItemId::zdmAuthPasswordCharSet, 99);
    SetText(ItemId::wdmAuthenticationUserName, c.user);
    SetText(ItemId::wdmAuthenticationPassword, c.password);
    Answer answer{c.answer, c.typed, ItemId::wdmChkAuthenticationPassword, {}};
    WORD focus = 99;
    EXPECT_EQ(JobAuthenticationOk(ctx_, nullptr, Ask, &answer, &focus), c.closes);
    EXPECT_EQ(focus, c.closes ? 0 : 3006);
    std::vector<std::string> sent;
    for (const std::string& line : lib.Log())
      if (line.rfind("SetValue", 0) == 0 || line.rfind("ClearValue", 0) == 0) sent.push_back(line);
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(Text(ItemId::wdmAuthenticationUserName), c.userAfter);
    EXPECT_EQ(Text(ItemId::wdmAuthenticationPassword), c.passwordAfter);
    EXPECT_EQ(Text(ItemId::wdmChkAuthenticationPassword), u"") << "no copy of the password is kept";
    const bool userPushed = c.closes && c.userAfter[0] != 0;
    const bool passwordPushed = c.closes && c.passwordAfter[0] != 0;
    EXPECT_EQ(Get(ItemId::zdmAuthUserNameCharSet) != 99, userPushed);
    EXPECT_EQ(Get(ItemId::zdmAuthPasswordCharSet) != 99, passwordPushed);
    EXPECT_EQ(lib.Count("OpenSession"), lib.Count("CloseSession"));
  }
}

// The hidden functions mirror two switches to printer data (REG_DWORD, a
// switch off deletes the value) and open the disk limit for the third; a
// cancelled disk limit keeps the hidden-functions dialog open. The disk
// limit of -1 keeps its own dialog open with the focus in its edit; any
// other value is written as "DiskLimit". The hidden dialog opens only
// while the printer's default settings are edited.
TEST_F(JobModuleTest, HiddenFunctionsAndDiskLimit) {
  struct Case {
    LONG f3, f4, f5;
    INT_PTR diskAnswer;
    int closes;
    long long zmf, zdf;
    bool askedDisk;
  } cases[] = {
      {1, 0, 0, 1, 1, 1, -1, false},
      {0, 1, 0, 1, 1, -1, 1, false},
      {1, 1, 1, 1, 1, 1, 1, true},
      {0, 0, 1, 2, 0, -1, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f3 << c.f4 << c.f5);
    Set(ItemId::zdmHidden2Func3, c.f3);
    Set(ItemId::zdmHidden2Func4, c.f4);
    Set(ItemId::zdmHidden2Func5, c.f5);
    Answer answer{c.diskAnswer, nullptr, 0, {}};
    EXPECT_EQ(JobHiddenFunctionsOk(ctx_, Ask, &answer), c.closes);
    EXPECT_EQ(PrinterDword(u"ZMFSave"), c.zmf);
    EXPECT_EQ(PrinterDword(u"ZDFSave"), c.zdf);
    EXPECT_EQ(answer.asked, c.askedDisk ? std::vector<WORD>{4029} : std::vector<WORD>{});
  }

  WORD focus = 0;
  Set(ItemId::zdmDiskSpace, -1);
  EXPECT_EQ(JobDiskLimitOk(ctx_, &focus), 0);
  EXPECT_EQ(focus, 3110);
  EXPECT_EQ(PrinterDword(u"DiskLimit"), -1);
  Set(ItemId::zdmDiskSpace, 2048);
  EXPECT_EQ(JobDiskLimitOk(ctx_, &focus), 1);
  EXPECT_EQ(focus, 0);
  EXPECT_EQ(PrinterDword(u"DiskLimit"), 2048);

  for (const auto& [flag, allowed] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 0}}) {
    Set(ItemId::zdmCallSrc, flag);
    EXPECT_EQ(JobHiddenDialogAllowed(ctx_), allowed) << flag;
  }
}

// Event 66 on the copy page: the controls a UI-control plug-in took over
// (copy guard 2928, 2929, 2974; watermark 2088-2092, 2406, 2407) are
// marked hidden while the plug-in provides them; other controls, other
// pages and a plug-in that provides nothing leave the state.
TEST_F(JobModuleTest, PluginOwnedControlsAreHidden) {
  struct Case {
    WORD page, control;
    LONG copyGuard, watermark;
    bool hidden;
  } cases[] = {
      {1003, 2928, 1, 0, true},  {1003, 2929, 1, 0, true},  {1003, 2974, 1, 0, true},
      {1003, 2928, 0, 1, false}, {1003, 2088, 0, 1, true},  {1003, 2092, 0, 1, true},
      {1003, 2406, 0, 1, true},  {1003, 2407, 0, 1, true},  {1003, 2093, 1, 1, false},
      {1003, 2090, 1, 0, false}, {1002, 2928, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << "/" << c.control);
    Set(ItemId::zdmFunc2SelectUICtrlCopyGuard, c.copyGuard);
    Set(ItemId::zdmFunc2SelectUICtrlWaterMark, c.watermark);
    ctx_->pageId = c.page;
    ControlRecord control{};
    control.controlId = c.control;
    control.state = 0x10;  // bits above the availability are left alone
    ModEvControlEvaluatedArgs args{&control, nullptr};
    ModBroadcast(ctx_, kModEvControlEvaluated, &args);
    EXPECT_EQ(control.state, c.hidden ? 0x11 : 0x10);
  }
}

// Event 32: a devmode merge that rejected the input's resolution takes the
// data file's default in its stored form, the dots per inch of the list's
// default entry (600), never the rejected value; the module answers it.
TEST_F(JobModuleTest, MergeTakesTheDataFileDefault) {
  ItemRecord* dpi = ItemFindById(ctx_, ItemId::zdmDstResolutionW);
  ASSERT_NE(dpi, nullptr);
  for (LONG rejected : {0L, 123L, -600L}) {
    ModEvItemMergeValueArgs args{nullptr, dpi, rejected};
    ModBroadcast(ctx_, kModEvItemMergeValue, &args);
    EXPECT_EQ(args.value, 600) << rejected;
  }
}

// Command 250 asks the printer for its versions and pulls the user code
// from the job-control service; the configuration page's user-code button
// hands the service the display language.
TEST_F(JobModuleTest, VersionCommandPullsTheUserCode) {
  jctest::JobControlLibrary lib;
  lib.Script("value.1 = 4711\n");
  SetText(ItemId::zdmUserCode, u"");
  ModSendCommand(ctx_, 250);
  EXPECT_EQ(Text(ItemId::zdmUserCode), u"4711");
  EXPECT_EQ(lib.Count("OpenSession"), lib.Count("CloseSession"));
  lib.ClearLog();
  JobSendUserCodeLanguage(ctx_);
  EXPECT_EQ(lib.Count("SetLanguage"), 1);
  EXPECT_EQ(lib.Count("OpenSession"), lib.Count("CloseSession"));
}

// Event 17 runs the device query the sheets ask the modules for: with the
// printer's device query switched off it answers at once (and no results
// are valid), a printer that cannot be asked answers no.
TEST_F(JobModuleTest, DeviceQueryEventRunsTheQuery) {
  const WCHAR* section = CtxStepTable().languageSection(ctx_);
  const WCHAR* ini = PathGetPrinterIni(ctx_);
  ASSERT_NE(ini, nullptr);
  const struct {
    const char16_t* support;
    LONG result;
  } cases[] = {{u"0", 1}, {u"1", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.support[0] == u'0' ? "switched off" : "not asked"));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"bIsBIDISupportForZEMA", c.support, ini));
    CtxSetEnvBidiValidOn(ctx_);
    EXPECT_EQ(BidiRunModuleQuery(ctx_, 0), c.result);
    EXPECT_EQ(CtxGetEnvBidiValid(ctx_), 0);
  }
}

// The mailbox names are the odd ids 2193-2209 (trays 1-9; the even ids
// between are their labels), and the paper combos are the preset and
// paper pages'.
TEST_F(JobModuleTest, MailboxNameEditsAndPaperCombos) {
  const struct {
    WORD control;
    int tray;
  } trays[] = {{2192, 0}, {2193, 1}, {2194, 0}, {2195, 2}, {2207, 8}, {2209, 9}, {2210, 0}};
  for (const auto& t : trays) EXPECT_EQ(JobMailboxTray(t.control), t.tray) << t.control;
  for (WORD page : {WORD{1001}, WORD{1002}}) {
    for (WORD id : {WORD{2007}, WORD{2017}, WORD{2023}, WORD{2053}, WORD{2070}}) EXPECT_EQ(JobIsPaperCombo(page, id), 1);
    EXPECT_EQ(JobIsPaperCombo(page, 2066), 0) << "the output tray";
  }
  EXPECT_EQ(JobIsPaperCombo(1003, 2017), 0);
}
