// Message boxes and the wait dialog: the composition of a box's text from
// prefix, resource format and suffix (formats filled with bounds, however
// long they are and whatever they ask for), the caption, the boxes of the
// engine's warnings answered by the window system's script, the system's
// error texts and the wait dialog of the language library.
#include <gtest/gtest.h>

#include <string>

#include "plat/winsys.h"
#include "settings/res_strings.h"
#include "settings/item_ids.h"
#include "storage/prn_names.h"
#include "ui/messages.h"
#include "ui/res_fixture.h"
#include "win/dialogs.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

constexpr WCHAR kPrinter[] = u"Message Printer";
// Formats of a fixture library ("cz", language 2; the build's libraries
// hold no number formats). 1024 characters is the longest a format loads.
const std::string kLongFormat = "%s" + std::string(1020, 'F') + "%d";
const std::string kStrings = "100\tNumbers %d, %d and %d.\n"
                             "101\tFile %s.\n"
                             "102\tPlain 100%.\n"
                             "103\tCaption\n"
                             "104\t" + kLongFormat + "\n"
                             "105\t%s%s%s%s %n %p %d\n";

class MessagesTest : public ResourcePrinterTest {
 protected:
  MessagesTest() : ResourcePrinterTest(kPrinter) {}
  void SetUp() override {
    ResourcePrinterTest::SetUp();
    PlatUserReset();
    ASSERT_TRUE(InstallStringsLibrary("ZEMAUICZ", kStrings));
  }
  void TearDown() override {
    PlatUserReset();
    ResourcePrinterTest::TearDown();
  }
  std::u16string Compose(const MsgBoxRecord& r) {
    std::u16string text;
    EXPECT_TRUE(MsgComposeText(ctx_, &r, &text));
    return text;
  }
  PlatMessageBoxRecord Box(UINT i) {
    PlatMessageBoxRecord b{};
    EXPECT_TRUE(PlatUserMessageBoxAt(i, &b));
    return b;
  }
};

TEST_F(MessagesTest, Composition) {
  UseLanguage(2);
  const WORD three[] = {1, 2, 3};
  const WORD nine[] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  struct Case {
    MsgBoxRecord record;
    std::u16string text;
  } cases[] = {
      {{101, 0, 0x30, 0, nullptr, 0, 0, nullptr, nullptr}, u"File %s."},
      {{101, 0, 0x30, 0, nullptr, 1, 0, u"a.zst", nullptr}, u"File a.zst."},
      {{100, 0, 0x30, 0, nullptr, 2, 1, three, nullptr}, u"Numbers 1,  and ."},
      {{100, 0, 0x30, 0, nullptr, 2, 3, three, nullptr}, u"Numbers 1, 2 and 3."},
      // A count outside 1-8 passes the first number only.
      {{100, 0, 0x30, 0, nullptr, 2, 9, nine, nullptr}, u"Numbers 9,  and ."},
      // Arguments of another kind leave the middle out.
      {{100, 0, 0x30, 0, nullptr, 3, 1, three, nullptr}, u""},
      // Exactly one empty line between the parts.
      {{102, 0, 0x30, 0, u"Before", 0, 0, nullptr, u"After"}, u"Before\r\n\r\nPlain 100%.\r\n\r\nAfter\r\n\r\n"},
      {{102, 0, 0x30, 0, u"Before", 0, 0, nullptr, nullptr}, u"Before\r\n\r\nPlain 100%."},
      {{102, 0, 0x30, 0, nullptr, 0, 0, nullptr, u"After"}, u"Plain 100%.\r\n\r\nAfter\r\n\r\n"},
      // A format that asks for more than the record holds gets nothing more.
      {{105, 0, 0x30, 0, nullptr, 1, 0, u"x", nullptr}, u"x   "},
      // A string missing from the library: an empty middle.
      {{999, 0, 0x30, 0, u"P", 0, 0, nullptr, nullptr}, u"P\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compose(c.record), c.text) << c.record.textId << " " << c.record.argCount;
  // Refused: no record, arguments of kind 0, numbers with a count of 0.
  std::u16string text;
  MsgBoxRecord kind0{101, 0, 0x30, 0, nullptr, 0, 0, u"a", nullptr};
  MsgBoxRecord count0{100, 0, 0x30, 0, nullptr, 2, 0, three, nullptr};
  EXPECT_FALSE(MsgComposeText(ctx_, nullptr, &text));
  EXPECT_FALSE(MsgComposeText(ctx_, &kind0, &text));
  EXPECT_FALSE(MsgComposeText(ctx_, &count0, &text));
  EXPECT_EQ(MsgShowRecord(ctx_, nullptr, nullptr), 0);
  EXPECT_EQ(MsgShowRecord(ctx_, &kind0, nullptr), 0);
  EXPECT_EQ(MsgShowRecord(ctx_, &count0, nullptr), 0);
  EXPECT_EQ(PlatUserMessageBoxCount(), 0u);
}

TEST_F(MessagesTest, LongFormatWithPrefixAndSuffixIsShownWhole) {
  // A format of 1,024 characters with a long argument, prefix and suffix:
  // more than a buffer sized from the format alone holds.
  UseLanguage(2);
  const std::u16string arg(600, u'A'), prefix(700, u'P'), suffix(700, u'S');
  const WORD one[] = {5};
  MsgBoxRecord r{104, 0, 0x30, 0, prefix.c_str(), 1, 0, arg.c_str(), suffix.c_str()};
  const std::u16string middle = arg + std::u16string(1020, u'F');  // %d has no number: nothing
  EXPECT_EQ(Compose(r), prefix + u"\r\n\r\n" + middle + u"\r\n\r\n" + suffix + u"\r\n\r\n");
  MsgBoxRecord numbers{104, 0, 0x30, 0, prefix.c_str(), 2, 1, one, nullptr};
  EXPECT_EQ(Compose(numbers), prefix + u"\r\n\r\n" + std::u16string(1020, u'F'));
  PlatUserExpectMessageBox(nullptr, IDOK);
  EXPECT_EQ(MsgShowRecord(ctx_, &r, nullptr), IDOK);
  EXPECT_EQ(std::u16string(Box(0).text).size(), 700u + 4 + 600 + 1020 + 4 + 700 + 4);
}

TEST_F(MessagesTest, CaptionAndStyles) {
  UseLanguage(2);
  MsgBoxRecord named{102, 103, 0x10, 1, nullptr, 0, 0, nullptr, nullptr};
  MsgBoxRecord printer{102, 0, 0x30, 0, nullptr, 0, 0, nullptr, nullptr};
  PlatUserExpectMessageBox(u"Plain", IDCANCEL);
  PlatUserExpectMessageBox(u"Plain", IDOK);
  EXPECT_EQ(MsgShowRecord(ctx_, &named, nullptr), IDCANCEL);
  EXPECT_EQ(MsgShowRecord(ctx_, &printer, nullptr), IDOK);
  ASSERT_EQ(PlatUserMessageBoxCount(), 2u);
  EXPECT_EQ(std::u16string(Box(0).caption), u"Caption");
  EXPECT_EQ(Box(0).type, 0x11u);
  EXPECT_EQ(std::u16string(Box(1).caption), kPrinter);
  EXPECT_EQ(Box(1).type, 0x30u);
  // Without the language library the box is still shown, empty, with the
  // printer name.
  UseLanguage(3);
  PlatUserExpectMessageBox(nullptr, IDOK);
  EXPECT_EQ(MsgWarn(ctx_, nullptr, 102), IDOK);
  EXPECT_EQ(std::u16string(Box(2).text), u"");
  EXPECT_EQ(std::u16string(Box(2).caption), kPrinter);
}

TEST_F(MessagesTest, EngineWarningsAreBoxes) {
  // The engine's services (settings/ui_services.h) are the window forms in
  // the interface library.
  PlatUserExpectMessageBox(u"C:\\u\\a.zst", IDOK);
  EXPECT_EQ(MsgWarnWithArg(ctx_, nullptr, 10023, u"C:\\u\\a.zst"), IDOK);
  PlatUserExpectMessageBox(u"The settings conflict. Change them?", IDCANCEL);
  EXPECT_EQ(MsgWarnOkCancel(ctx_, nullptr, 10024), IDCANCEL);
  PlatUserExpectMessageBox(u"The settings conflict. Change them?", IDOK);
  EXPECT_EQ(MsgShowStyled(ctx_, nullptr, 10024, MB_ICONEXCLAMATION, MB_OKCANCEL), IDOK);
  ASSERT_EQ(PlatUserMessageBoxCount(), 3u);
  EXPECT_EQ(std::u16string(Box(0).text), u"The file C:\\u\\a.zst does not fit this printer.");
  EXPECT_EQ(Box(0).type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
  EXPECT_EQ(Box(1).type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OKCANCEL));
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_TRUE(Box(i).expected) << i;
    EXPECT_EQ(std::u16string(Box(i).caption), kPrinter);
  }
  // "gm": the same warning in the language of the printer.
  UseLanguage(4);
  PlatUserExpectMessageBox(nullptr, IDOK);
  MsgWarnWithArg(ctx_, nullptr, 10023, u"b.zst");
  EXPECT_EQ(std::u16string(Box(3).text), u"Die Datei b.zst passt nicht zu diesem Drucker.");
  // "jp": the double-byte library.
  UseLanguage(0);
  PlatUserExpectMessageBox(u"b.zst", IDOK);
  MsgWarnWithArg(ctx_, nullptr, 10023, u"b.zst");
  EXPECT_EQ(std::u16string(Box(4).text), u"ファイル b.zst はこのプリンターに合いません。");
  EXPECT_EQ(PlatUserPendingMessageBoxes(), 0u);
}

TEST_F(MessagesTest, SystemErrorTexts) {
  PlatUserExpectMessageBox(nullptr, IDOK);
  EXPECT_EQ(MsgShowSystemError(ctx_, ERROR_ACCESS_DENIED, nullptr), 1);
  ASSERT_EQ(PlatUserMessageBoxCount(), 1u);
  EXPECT_EQ(std::u16string(Box(0).text), u"Access is denied.\r\n");
  EXPECT_EQ(std::u16string(Box(0).caption), kPrinter);
  EXPECT_EQ(Box(0).type, static_cast<UINT>(MB_ICONWARNING));
  // A code without a text: no box, and still 1.
  EXPECT_EQ(MsgShowSystemError(ctx_, 54321, nullptr), 1);
  EXPECT_EQ(PlatUserMessageBoxCount(), 1u);
}

TEST(FormatMessage, SystemTexts) {
  WCHAR* block = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                           nullptr, ERROR_FILE_NOT_FOUND, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&block), 0, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::u16string(block), u"The system cannot find the file specified.\r\n");
  EXPECT_EQ(n, std::u16string(block).size());
  LocalFree(block);
  WCHAR small[8];
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small, 8, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 54321, 0, small, 8, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"x", 0, 0, small, 8, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MessagesTest, WaitDialog) {
  HWND dialog = MsgShowWaitDialog(ctx_, 7001);
  ASSERT_NE(dialog, nullptr);
  WCHAR text[256];
  GetWindowTextW(dialog, text, 256);
  EXPECT_EQ(std::u16string(text), kPrinter);
  GetDlgItemTextW(dialog, kMsgWaitTextControl, text, 256);
  EXPECT_EQ(std::u16string(text), u"Asking the printer for its settings. Please wait...");
  MsgCloseWaitDialog(dialog);
  EXPECT_FALSE(IsWindow(dialog));
  // A library without the dialog (strings only): no window, and closing
  // that is harmless.
  UseLanguage(2);
  EXPECT_EQ(MsgShowWaitDialog(ctx_, 7001), nullptr);
  MsgCloseWaitDialog(nullptr);
}

}  // namespace
