// Document and printer events: which document events zemaui answers, the
// document strings it sends with escape 122 (2,104 bytes of 526-byte
// records, checked where the graphics library receives them), the
// job-control authentication gate of STARTDOC, and the printer events per
// kind with their answers and effects, including a printer whose context
// cannot be made.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "connect/jc_library.h"
#include "devmode/help_text_library.h"
#include "plat/loader.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "support/context_fixture.h"
#include "storage/data_dirs.h"
#include "storage/store_access.h"
#include "support/test_printer.h"
#include "support/test_root.h"
#include "ui/events_fixture.h"
#include "ui/events.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/winspool.h"

namespace {
// Calls the document and printer event entry points directly and checks what leaves them. A double
// registered for gdi32 copies the escape's input into g_captured, help texts come from printer
// data plus a strings file, and job-control calls are read back from a scripted library's log.
// EventsTest prepares the printer, its data folder and the double; PrinterEventTest adds sending
// by printer name. Since g_captured is shared by the whole file, the fixture clears it before each
// test, and loops that count escapes clear it again for each case.
constexpr WCHAR kHelpFile[] = u"EVTHELP.HLP";
constexpr WCHAR kHelpStrings[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\EVTHELP.strings";

bool PutWindowsFile(const WCHAR* path, const std::string& bytes) {
  // CREATE_ALWAYS lets a case replace the file an earlier one left.
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  // A short write counts as a failure, so no test goes on with a cut file.
  return ok && written == bytes.size();
}

DWORD SetString(HANDLE printer, const WCHAR* name, const std::u16string& text) {
  // Printer data sizes are in bytes and include the terminator: "EVTHELP.HLP" has 11 characters
  // and is stored as (11 + 1) * 2 = 24 bytes.
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ,
                         reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                         static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}
}  // namespace

// The text of record i of an escape input.
std::u16string RecordText(const std::vector<BYTE>& in, size_t i) {
  // The text follows two WORDs, so record 1 begins at byte 526 and its text at 530. The copy is
  // unchecked: callers verify the input's size first. A field without a zero is returned whole,
  // because find then gives npos.
  std::u16string text(kDocStringTextChars, u'\0');
  memcpy(text.data(), in.data() + i * kDocStringRecordSize + 4, kDocStringTextChars * sizeof(WCHAR));
  return text.substr(0, text.find(u'\0'));
}

bool InstallOutputLibrary() {
  const std::string bytes = zematest::ReadText(zematest::LibDir() + "/libzemaport.so");
  // An empty read means the built library was not found; it fails here rather than installing an
  // empty file.
  return !bytes.empty() && PutWindowsFile(u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\zemaport.so", bytes);
}

bool InstallHelpTextLibrary(HANDLE printer, const std::string& strings) {
  // The printer data names EVTHELP.HLP while the file written is EVTHELP.strings; the shared base
  // name links the two. If the printer data cannot be set, no file is written.
  return SetString(printer, u"HelpFileName", kHelpFile) == ERROR_SUCCESS && PutWindowsFile(kHelpStrings, strings);
}

namespace {

constexpr WCHAR kPrinter[] = u"Events Printer";
// What the double of GDI's ExtEscape received.
struct Captured {
  int calls = 0;
  HDC hdc = nullptr;
  int escape = 0;
  std::vector<BYTE> input;
  // Starts at -1 so that the 0 expected later must have come from a call.
  int cbOutput = -1;
  bool output = false;
};
Captured g_captured;

int CaptureExtEscape(HDC hdc, int escape, int cbInput, LPCSTR input, int cbOutput, LPSTR output) {
  ++g_captured.calls;
  g_captured.hdc = hdc;
  g_captured.escape = escape;
  // The bytes are copied because the caller's buffer need not outlive the call.
  g_captured.input.assign(reinterpret_cast<const BYTE*>(input), reinterpret_cast<const BYTE*>(input) + cbInput);
  g_captured.cbOutput = cbOutput;
  g_captured.output = output != nullptr;
  return 1;
}
// The null pair ends the export table.
const PlatExport kGdiDouble[] = {{"ExtEscape", reinterpret_cast<FARPROC>(&CaptureExtEscape)}, {nullptr, nullptr}};

DWORD SetDword(HANDLE printer, const WCHAR* name, DWORD value) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                         sizeof(value));
}
bool HasData(HANDLE printer, const WCHAR* name) {
  BYTE buf[512];
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, buf, sizeof buf, &needed) == ERROR_SUCCESS;
}

WORD RecordWord(const std::vector<BYTE>& in, size_t i, size_t at) {
  WORD w;
  // Copied bytewise, which needs no alignment of the vector's data. For example, i = 1 and at = 2
  // reads bytes 528 and 529.
  memcpy(&w, in.data() + i * kDocStringRecordSize + at, sizeof w);
  return w;
}

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_captured = Captured{};
    printer_ = AddTestPrinter(kPrinter);
    ASSERT_NE(printer_, nullptr);
    // The machine data folder, as installation leaves it: the INI files
    // the events read and write live there.
    ASSERT_TRUE(DirCreateMachineDataFor(printer_));
    // Registered before any event is sent, so that a STARTDOC finds the double when it looks for
    // ExtEscape.
    ASSERT_TRUE(PlatRegisterModule(u"gdi32", kGdiDouble));
  }
  void TearDown() override {
    // The double is withdrawn so that it does not stay behind for tests that use other fixtures.
    PlatRegisterModule(u"gdi32", nullptr);
    CloseTestPrinter(printer_);
  }
  // The help-text library: printer data "HelpFileName" and a strings-only
  // library of that name in the driver folder.
  void InstallHelpText(const std::string& strings) { ASSERT_TRUE(InstallHelpTextLibrary(printer_, strings)); }
  // The address serves only as a recognisable non-null handle; the double stores it without
  // looking behind it.
  HDC Dc() { return reinterpret_cast<HDC>(&g_captured); }

  HANDLE printer_ = nullptr;
};

TEST_F(EventsTest, DocumentEventAnswers) {
  struct Case {
    int iEsc;
    INT answer;
    int escapes;  // escape 122 sent
  };
  // Only the low word chooses the event: 0x10005 acts as 5 and sends the escape, 0x7FFF0006 acts
  // as 6, and 0x10008 is refused like 8. Codes that are not handled answer 0 and send nothing,
  // negative ones included.
  const Case cases[] = {
      {1, 1, 0},  {2, 1, 0},  {5, 1, 1},  {6, 1, 0},  {13, 1, 0},  {0x10005, 1, 1}, {0x7FFF0006, 1, 0},
      {0, 0, 0},  {3, 0, 0},  {4, 0, 0},  {7, 0, 0},  {8, 0, 0},   {9, 0, 0},       {10, 0, 0},
      {11, 0, 0}, {12, 0, 0}, {14, 0, 0}, {15, 0, 0}, {0x10008, 0, 0}, {-1, 0, 0},
  };
  for (const Case& c : cases) {
    // Cleared per case, so that the count belongs to this one event.
    g_captured = Captured{};
    EXPECT_EQ(DrvDocumentEvent(printer_, Dc(), c.iEsc, 0, nullptr, 0, nullptr), c.answer) << c.iEsc;
    EXPECT_EQ(g_captured.calls, c.escapes) << c.iEsc;
  }
}

TEST_F(EventsTest, StartDocSendsTheDocumentStrings) {
  const std::string long400(400, 'w');
  // The middle text is longer than a record's field, to show that it is cut without running into
  // the third record.
  InstallHelpText("15000\tFirst text\n15001\t" + long400 + "\n15002\tThird\n");
  ASSERT_EQ(DrvDocumentEvent(printer_, Dc(), kDocEventStartDoc, 0, nullptr, 0, nullptr), 1);
  ASSERT_EQ(g_captured.calls, 1);
  EXPECT_EQ(g_captured.hdc, Dc());
  EXPECT_EQ(g_captured.escape, 122);
  EXPECT_EQ(g_captured.cbOutput, 0);
  EXPECT_FALSE(g_captured.output);
  const std::vector<BYTE>& in = g_captured.input;
  // Four records of 526 bytes: three with texts and one that ends the list.
  ASSERT_EQ(in.size(), 2104u);
  // Each record opens with a key at byte 0 and the string's ID at byte 2, so record 2 carries 735
  // and 15002.
  const WORD keys[] = {731, 733, 735};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(RecordWord(in, i, 0), keys[i]);
    EXPECT_EQ(RecordWord(in, i, 2), 15000 + i);
  }
  EXPECT_EQ(RecordText(in, 0), u"First text");
  EXPECT_EQ(RecordText(in, 1), std::u16string(260, u'w')) << "cut to 260 characters";
  // 4 + 260 * 2 = 524 is the last WORD of the 526-byte record.
  EXPECT_EQ(RecordWord(in, 1, 4 + 260 * 2), 0) << "and terminated inside its record";
  EXPECT_EQ(RecordText(in, 2), u"Third");
  // The end record and the unused tail of every text field are zero.
  for (size_t b = 3 * kDocStringRecordSize; b < in.size(); ++b) ASSERT_EQ(in[b], 0) << b;
  // "Third" takes 5 characters and a terminator, 12 bytes after the 4 of the header, so everything
  // from byte 16 on must be zero. Remains of the longer second text would show up here.
  for (size_t b = 4 + 6 * 2; b < kDocStringRecordSize; ++b) ASSERT_EQ(in[2 * kDocStringRecordSize + b], 0) << b;
}

TEST_F(EventsTest, MissingHelpTextGivesEmptyRecords) {
  struct Case {
    const char* what;
    bool helpName;
    bool library;
  };
  // Each row gets one step further: no name to look for, a name without its file, and a file that
  // lacks the wanted IDs.
  const Case cases[] = {{"no HelpFileName", false, false},
                        {"library missing", true, false},
                        {"strings missing", true, true}};
  for (const Case& c : cases) {
    g_captured = Captured{};
    // Both are removed first, so that a row starts with nothing from the row before or from
    // another test.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"HelpFileName"));
    DeleteFileW(kHelpStrings);
    if (c.helpName) {
      ASSERT_EQ(SetString(printer_, u"HelpFileName", kHelpFile), static_cast<DWORD>(ERROR_SUCCESS));
    }
    if (c.library) {
      ASSERT_TRUE(PutWindowsFile(kHelpStrings, "999\tunrelated\n"));
    }
    ASSERT_EQ(DrvDocumentEvent(printer_, Dc(), kDocEventStartDoc, 0, nullptr, 0, nullptr), 1) << c.what;
    ASSERT_EQ(g_captured.calls, 1) << c.what << ": the escape is still sent";
    ASSERT_EQ(g_captured.input.size(), 2104u) << c.what;
    for (size_t i = 0; i < 3; ++i) {
      // The keys 731, 733 and 735 are still filled in; only the texts stay empty.
      EXPECT_EQ(RecordWord(g_captured.input, i, 0), 731 + 2 * i) << c.what;
      EXPECT_EQ(RecordText(g_captured.input, i), u"") << c.what;
    }
  }
}

TEST(HelpTextDllPath, ExtensionBecomesDll) {
  const WCHAR dir[] = u"C:\\drivers\\";
  struct Case {
    const WCHAR* help;
    const WCHAR* path;  // null: no path
  };
  // The folder part of the help name is dropped and whatever follows the last dot of the file name
  // is replaced. Without a dot the whole name goes, so "NOEXT" gives just "dll", and a dot in a
  // folder such as "x.y" does not count as an extension. An empty name gives no path.
  const Case cases[] = {
      {u"libzemaui.hlp", u"C:\\drivers\\libzemaui.dll"},
      {u"MODEL.HELP.CHM", u"C:\\drivers\\MODEL.HELP.dll"},
      {u"NOEXT", u"C:\\drivers\\dll"},
      {u"D:\\x.y\\NOEXT", u"C:\\drivers\\dll"},
      {u"D:\\help\\a.hlp", u"C:\\drivers\\a.dll"},
      {u"trailing.", u"C:\\drivers\\trailing.dll"},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    WCHAR path[64] = {};
    const bool ok = HelpTextLibraryPath(c.help, dir, path, 64);
    EXPECT_EQ(ok, c.path != nullptr);
    if (c.path) {
      EXPECT_EQ(std::u16string(path), std::u16string(c.path));
    }
  }
  // The folder has 11 characters and "abc.dll" 7, so 18 characters plus the terminator need
  // exactly 19. "libzemaui.dll" would need 11 + 13 + 1 = 25, more than the 20 available.
  WCHAR small[20] = {};
  EXPECT_FALSE(HelpTextLibraryPath(u"libzemaui.hlp", dir, small, 20)) << "a path that does not fit";
  EXPECT_FALSE(HelpTextLibraryPath(u"abc.hlp", dir, small, 18)) << "needs room for its terminator";
  EXPECT_TRUE(HelpTextLibraryPath(u"abc.hlp", dir, small, 19));
}

TEST_F(EventsTest, AuthenticationAtStartDocIsGated) {
  WCHAR ini[kNameChars] = {};
  ASSERT_TRUE(PathGetPrinterIniFor(ini, 0, 0, printer_));
  struct Case {
    const WCHAR* method;  // "PrnMethod" in the machine INI, null: none
    const WCHAR* apiUse;  // "APIUseFlag"
    int authMode;         // -1: no "AuthenticationMode"
    int wanted;
  };
  // The first two rows pass the gate: a nonzero mode, with a method and API flag that do not block
  // it. The next four each add one blocker to a mode that would pass, namely method 5, 7 or 57, or
  // an API flag of 1. The last two show that a mode of 0 and a missing mode both count as no.
  const Case cases[] = {
      {nullptr, nullptr, 1, 1}, {u"2", u"0", 3, 1},    {u"5", nullptr, 1, 0}, {u"7", nullptr, 1, 0},
      {u"57", nullptr, 1, 0},   {nullptr, u"1", 1, 0}, {nullptr, nullptr, 0, 0}, {nullptr, nullptr, -1, 0},
  };
  for (const Case& c : cases) {
    // Both keys are written for every row, null standing for no key, so that a blocker from one
    // row cannot decide the next.
    IniWriteString(kPrinter, u"PrnMethod", c.method, ini);
    IniWriteString(kPrinter, u"APIUseFlag", c.apiUse, ini);
    if (c.authMode < 0)
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"AuthenticationMode"));
    else
      SetDword(printer_, u"AuthenticationMode", static_cast<DWORD>(c.authMode));
    EXPECT_EQ(UiWantsAuthAtStartDoc(printer_), c.wanted)
        << (c.method ? "method" : "") << " api " << (c.apiUse ? "set" : "") << " auth " << c.authMode;
  }
}

// STARTDOC on a printer that wants authentication asks the job-control
// library, when it takes authentication over, for the job's credentials in
// its own mode; a printer without "AuthenticationMode" asks nothing.
TEST_F(EventsTest, StartDocAsksTheJobControlServiceForAuthentication) {
  jctest::JobControlLibrary lib;
  // Both cases run under the same script, so the printer's AuthenticationMode is the only
  // difference between them.
  lib.Script("authcaps = 0x100\n");
  struct Case {
    int authMode;  // -1: no "AuthenticationMode"
    int asks;
  };
  for (const Case& c : {Case{1, 1}, Case{-1, 0}}) {
    SCOPED_TRACE(c.authMode);
    if (c.authMode < 0)
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"AuthenticationMode"));
    else
      SetDword(printer_, u"AuthenticationMode", static_cast<DWORD>(c.authMode));
    // Leaves only the calls of the coming STARTDOC in the log.
    lib.ClearLog();
    ASSERT_EQ(DrvDocumentEvent(printer_, Dc(), kDocEventStartDoc, 0, nullptr, 0, nullptr), 1);
    // The three counts move together: mode 3 is entered from 0, the value is fetched, and mode 0
    // is restored from 3. The restoring switch matters because the library would otherwise stay in
    // the mode used for the question.
    EXPECT_EQ(lib.Count("SwitchMode mode=3 previous=0"), c.asks);
    EXPECT_EQ(lib.Count("GetValue kind=9 format=1 needed=0"), c.asks);
    EXPECT_EQ(lib.Count("SwitchMode mode=0 previous=3"), c.asks);
    // Compared with each other rather than with a number, so the balance is also checked when
    // nothing is asked.
    EXPECT_EQ(lib.Count("OpenSession"), lib.Count("CloseSession"));
    EXPECT_EQ(lib.Count("load"), lib.Count("free"));
  }
}

// The printer events, per kind.
class PrinterEventTest : public EventsTest {
 protected:
  // The name is a parameter so that a test can also address a printer that cannot be opened; the
  // event receives a writable copy.
  BOOL Send(const WCHAR* name, int event) {
    std::u16string n = name;
    return DrvPrinterEvent(n.data(), event, 0, 0);
  }
};

TEST_F(PrinterEventTest, Initialize) {
  // Shows that the value is absent beforehand, so its presence afterwards is the event's work.
  EXPECT_FALSE(HasData(printer_, u"DriverName"));
  EXPECT_TRUE(Send(kPrinter, kPrinterEventInitialize));
  EXPECT_TRUE(HasData(printer_, u"DriverName")) << "the printer was set up";
  EXPECT_TRUE(HasData(printer_, u"DefFontTableNum"));
  EXPECT_FALSE(Send(u"No Such Printer", kPrinterEventInitialize)) << "an open that fails";
}

TEST_F(PrinterEventTest, InitializeAfterBatchInstallDoesNothing) {
  // This mark is printer data, unlike the INI key of the same name in the connection test below.
  // With it set, the event still answers TRUE but skips the set-up.
  ASSERT_EQ(SetDword(printer_, u"BatchInstallDone", 1), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(Send(kPrinter, kPrinterEventInitialize));
  EXPECT_FALSE(HasData(printer_, u"DriverName"));
}

TEST_F(PrinterEventTest, AnswersPerKind) {
  struct Case {
    int event;
    BOOL onPrinter;
    BOOL onMissing;  // a printer that cannot be opened
  };
  // Only adding a connection and refreshing the cache fail when the printer cannot be opened. The
  // other kinds listed, the unknown 6 and -7 among them, answer TRUE either way.
  const Case cases[] = {
      {kPrinterEventConfigurationChange, TRUE, TRUE},
      {kPrinterEventAddConnection, TRUE, FALSE},
      {kPrinterEventDeleteConnection, TRUE, TRUE},
      {kPrinterEventDelete, TRUE, TRUE},
      {kPrinterEventCacheRefresh, TRUE, FALSE},
      {6, TRUE, TRUE},
      {-7, TRUE, TRUE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(kPrinter, c.event), c.onPrinter) << c.event;
    EXPECT_EQ(Send(u"No Such Printer", c.event), c.onMissing) << c.event;
  }
}

TEST_F(PrinterEventTest, DeleteConnectionResetsItsInstallMarks) {
  WCHAR ini[kNameChars] = {};
  ASSERT_TRUE(PathGetPrinterIniFor(ini, 0, 0, printer_));
  // Both marks get values that differ from the expected ones, so that the reset can be seen.
  IniWriteString(kPrinter, u"BatchInstallDone", u"1", ini);
  IniWriteString(kPrinter, u"DrvInstVersion", u"9.00", ini);
  EXPECT_TRUE(Send(kPrinter, kPrinterEventDeleteConnection));
  WCHAR value[16] = {};
  // The default "?" would appear if the key were gone: BatchInstallDone is therefore really set to
  // 0, and DrvInstVersion is left present but empty.
  IniGetString(kPrinter, u"BatchInstallDone", u"?", value, 16, ini);
  EXPECT_EQ(std::u16string(value), u"0");
  IniGetString(kPrinter, u"DrvInstVersion", u"?", value, 16, ini);
  EXPECT_EQ(std::u16string(value), u"");
}

// The delete events tell the job-control service what goes: a printer's
// deletion clears its identity kinds (driver type, version, language), a
// connection's deletion the kinds of the user's job settings; each in one
// session that is closed again.
TEST_F(PrinterEventTest, DeleteEventsClearTheirJobControlKinds) {
  jctest::JobControlLibrary lib;
  lib.Script("");
  struct Case {
    int event;
    std::vector<unsigned> cleared;
  };
  // Compared as vectors, so the order of the clears and any repeated clear matter as well. The
  // events with an empty list must clear nothing.
  const Case cases[] = {
      {kPrinterEventDelete, {256, 257, 258}},
      {kPrinterEventDeleteConnection, {2, 3, 4, 5, 8, 9, 10}},
      {kPrinterEventInitialize, {}},
      {kPrinterEventCacheRefresh, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    lib.ClearLog();
    EXPECT_TRUE(Send(kPrinter, c.event));
    std::vector<unsigned> cleared;
    // "ClearValue kind=" is 16 characters long, so the number starts at index 16; stoul stops at
    // the first character that is not a digit and ignores the rest of the line.
    for (const auto& l : lib.Lines("ClearValue kind=")) cleared.push_back(std::stoul(l.substr(16)));
    EXPECT_EQ(cleared, c.cleared);
    EXPECT_EQ(lib.Count("OpenSession"), lib.Count("CloseSession"));
    EXPECT_EQ(lib.Count("load"), lib.Count("free"));
  }
}

// A printer whose driver data file is gone: no context can be made on it,
// and the delete events still answer TRUE without touching one.
TEST(PrinterEventGuard, NoContextOnDelete) {
  // The data file is loaded as the libraries load it; the printer's data
  // file is never written.
  CtxSteps& steps = CtxStepTable();
  // The table is taken by reference, so these assignments change the steps that later context
  // creation uses and must come before it.
  steps.loadImage = ImgStepLoadImage;
  steps.freeImageUse = ImgStepFreeImageUse;
  HANDLE printer = AddAndOpenPrinter(u"Broken Printer");
  ASSERT_NE(printer, nullptr);
  DriverContext* ctx = CtxCreateBasic(printer, printer, 0, kCtxKindUi);
  // A precondition of the case: with a usable context, the TRUE answers below would prove nothing
  // about the guard.
  EXPECT_EQ(ctx, nullptr) << "the case needs a printer without a context";
  // Called even though null is expected, so that a context made against expectation is not leaked.
  CtxReleaseEx(ctx, kReleaseDestroy);
  // The handlers are called directly first; the deletion is then sent through DrvPrinterEvent as
  // well, to cover the dispatch in front of them.
  EXPECT_TRUE(UiOnDelete(u"Broken Printer"));
  EXPECT_TRUE(UiOnDeleteConnection(u"Broken Printer"));
  std::u16string name = u"Broken Printer";
  EXPECT_TRUE(DrvPrinterEvent(name.data(), kPrinterEventDelete, 0, 0));
  ClosePrinter(printer);
  zematest::ResetEngine();
}

}  // namespace
