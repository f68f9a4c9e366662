// The job-type module's pages of the built-in model, driven as a user
// would: typing and pasting into its edits, the sign-in dialog confirming
// the password and handing the values to the job-control stand-in, the
// print-type dialog confirming a job password, the disk limit's OK, the
// tray labels of the configuration page painted by the tray-label painter,
// its other controls, the version pages, the user-code confirmation, the
// mailbox names, the advanced tab's boxes and the preset page's paper.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "connect/jc_library.h"
#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/env_flags.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "settings/modules.h"
#include "storage/data_dirs.h"
#include "support/test_root.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/user.h"
#include "win/winspool.h"

namespace {

constexpr WORD kPaperPage = 1002;

class JobPageTest : public PageTest {
 protected:
  JobPageTest() : PageTest(u"Job Page Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  }
  std::u16string Text(WORD id) {
    WCHAR buffer[300] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, id), buffer, 300);
    return buffer;
  }
  void SetText(WORD id, const char16_t* text) { ItemSetString(ctx_, ItemFindById(ctx_, id), text); }
  static std::u16string WindowText(HWND w) {
    WCHAR buffer[300] = {};
    GetWindowTextW(w, buffer, 300);
    return buffer;
  }
  // A modal page is driven as sub_page_test does: an edit's text set as
  // the program sets it (EN_CHANGE stores it like typing) and its buttons
  // pressed by their commands.
  static bool TypeIn(HWND dialog, int id, const std::u16string& text) {
    return SetDlgItemTextW(dialog, id, text.c_str()) != FALSE;
  }
  static bool Press(HWND dialog, WORD id) {
    SendMessageW(dialog, WM_COMMAND, id, 0);
    return true;
  }
  static void Clip(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    std::memcpy(GlobalLock(block), bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
  // Empties the process's clipboard, freeing what it holds.
  static void Unclip() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
  }
};

}  // namespace

// Typed and pasted text as the page's edits take it: the sign-in user name
// drops a double quote and a colon, a paste of letters and digits enters
// the user ID and one with a hyphen does not, and a password edit takes no
// paste at all.
TEST_F(JobPageTest, EditsFilterTypedAndPastedText) {
  HWND signIn = Open(4022);
  ASSERT_NE(signIn, nullptr);
  ASSERT_TRUE(ui_.Type(signIn, 3003, u"a\"b:c d"));
  EXPECT_EQ(WindowText(ui_.Find(signIn, 3003)), u"abc d");
  EXPECT_EQ(Text(ItemId::wdmAuthenticationUserName), u"abc d");
  ASSERT_TRUE(ui_.Type(signIn, 3006, u"p:\"w"));
  EXPECT_EQ(Text(ItemId::wdmAuthenticationPassword), u"p:\"w");
  Clip("pasted");
  SendMessageW(ui_.Find(signIn, 3006), WM_PASTE, 0, 0);
  EXPECT_EQ(WindowText(ui_.Find(signIn, 3006)), u"p:\"w") << "a password takes no paste";
  DestroyWindow(signIn);

  HWND printType = Open(1019);
  ASSERT_NE(printType, nullptr);
  HWND user = ui_.Find(printType, 2241);
  ASSERT_NE(user, nullptr);
  Clip("Ann42");
  SendMessageW(user, WM_PASTE, 0, 0);
  EXPECT_EQ(WindowText(user), u"Ann42");
  Clip("An-42");
  SendMessageW(user, WM_PASTE, 0, 0);
  EXPECT_EQ(WindowText(user), u"Ann42") << "a refused paste leaves the edit";
  EXPECT_TRUE(OpenClipboard(nullptr)) << "the clipboard was closed again";
  CloseClipboard();
  Unclip();
  DestroyWindow(printType);
}

// The sign-in dialog opened from a page: its OK asks for the password
// again on page 4020, and a match hands the user name and the password to
// the job-control service; a different confirmation empties the password
// and keeps the sign-in dialog, and nothing is sent.
TEST_F(JobPageTest, SignInConfirmsAndPushesThroughThePages) {
  jctest::JobControlLibrary lib;
  lib.Script("");
  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  ItemSetById(ctx_, ItemId::zdmPrnFuncAuthenticationMode, 1);
  struct Case {
    const char* name;
    std::u16string confirmation;
    bool sent;
  } cases[] = {{"different", u"wrong", false}, {"confirmed", u"s3cret", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib.ClearLog();
    bool confirmed = false;
    ui_.OnModal([&](HWND dialog) {
        ASSERT_TRUE(TypeIn(dialog, 3003, u"alice"));
      ASSERT_TRUE(TypeIn(dialog, 3006, u"s3cret"));
      ui_.OnModal([&](HWND confirm) {
        confirmed = true;
        EXPECT_EQ(ctx_->pageId, 4020);
        ASSERT_TRUE(TypeIn(confirm, 2996, c.confirmation));
        ASSERT_TRUE(Press(confirm, IDOK));
      });
      if (!c.sent) ui_.ExpectMessageBox(u"", IDOK);
      ASSERT_TRUE(Press(dialog, IDOK));
      if (!c.sent) {
        EXPECT_EQ(WindowText(ui_.Find(dialog, 3006)), u"") << "the password is typed again";
        EXPECT_EQ(Text(ItemId::wdmAuthenticationPassword), u"");
        ASSERT_TRUE(Press(dialog, IDCANCEL));
      }
    });
    const INT_PTR result = PageOpenSubPage(ctx_, kPageSubPage, 4022, paper);
    EXPECT_EQ(result, c.sent ? IDOK : IDCANCEL);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(lib.Count("SetValue kind=9 format=1 size=258 value=\"alice\""), c.sent ? 1 : 0);
    EXPECT_EQ(lib.Count("SetValue kind=10 format=1 size=386 value=\"s3cret\""), c.sent ? 1 : 0);
    EXPECT_EQ(lib.Count("SetValue"), c.sent ? 2 : 0);
    EXPECT_EQ(Text(ItemId::wdmChkAuthenticationPassword), u"") << "no copy of the password is kept";
    EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  }
  DestroyWindow(paper);
}

// The print-type dialog's OK after the job password was typed: page 4005
// asks for it again; a match closes the dialog with the password kept.
TEST_F(JobPageTest, PrintTypeConfirmsAJobPassword) {
  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  ItemSetById(ctx_, ItemId::zdmPrnMethod, 1);
  bool asked = false;
  ui_.OnModal([&](HWND dialog) {
    ASSERT_TRUE(TypeIn(dialog, 2241, u"ann"));
    ASSERT_TRUE(TypeIn(dialog, 2245, u"pw12"));
    ui_.OnModal([&](HWND confirm) {
      asked = true;
      ASSERT_TRUE(TypeIn(confirm, 2527, u"pw12"));
      ASSERT_TRUE(Press(confirm, IDOK));
    });
    ASSERT_TRUE(Press(dialog, IDOK));
  });
  EXPECT_EQ(PageOpenSubPage(ctx_, kPageSubPage, 1019, paper), IDOK);
  EXPECT_TRUE(asked);
  EXPECT_EQ(Text(ItemId::zdmJOBPassword), u"pw12");
  EXPECT_EQ(Text(ItemId::zdmUserID), u"ann");
  EXPECT_EQ(Text(ItemId::wdmChkAuthenticationPassword), u"");
  DestroyWindow(paper);
}

// OK of the print-type and sign-in dialogs runs the alert rules of the
// OK button: a job the printer would hold without a user ID, or a sign-in
// without a user name or password while the printer authenticates its
// users, is refused with its message, the dialog stays open and the edit
// to fill in has the focus. With the names given, OK closes the dialog.
TEST_F(JobPageTest, OkOfThePrintTypeAndSignInDialogsRefusesAMissingName) {
  jctest::JobControlLibrary lib;
  lib.Script("");
  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  struct Case {
    const char* name;
    WORD page;
    DWORD method;      // print method (page 1019)
    DWORD signIn;      // the printer authenticates its users (page 4022)
    const char16_t* user;
    const char16_t* password;  // sign-in password (page 4022)
    UINT textId;       // 0: no alert, the dialog closes
    WORD focus;
  };
  const Case cases[] = {
      {"proof print without user ID", 1019, 2, 0, u"", u"", 10003, 2241},
      {"locked print without user ID", 1019, 1, 0, u"", u"", 10004, 2241},
      {"held print without user ID", 1019, 8, 0, u"", u"", 12025, 2241},
      {"stored print without user ID", 1019, 9, 0, u"", u"", 12026, 2241},
      {"print and store without user ID", 1019, 10, 0, u"", u"", 12031, 2241},
      {"proof print with a user ID", 1019, 2, 0, u"ann", u"", 0, 0},
      {"normal print without user ID", 1019, 0, 0, u"", u"", 0, 0},
      {"sign-in without user name", 4022, 0, 1, u"", u"pw", 12015, 3003},
      {"sign-in without password", 4022, 0, 1, u"bob", u"", 12016, 3006},
      {"no authentication, nothing given", 4022, 0, 0, u"", u"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetById(ctx_, ItemId::zdmPrnMethod, c.method);
    ItemSetById(ctx_, ItemId::zdmPrnFuncAuthenticationMode, c.signIn);
    SetText(ItemId::zdmUserID, u"");
    const WORD userEdit = c.page == 1019 ? 2241 : 3003;
    WCHAR text[kScratchChars] = {};
    if (c.textId != 0) {
      ResLoadString(ctx_, c.textId, text, kScratchChars, 1);
      ASSERT_NE(text[0], 0);
    }
    const size_t boxesBefore = ui_.Boxes().size();
    ui_.OnModal([&](HWND dialog) {
      ASSERT_TRUE(TypeIn(dialog, userEdit, c.user));
      if (c.page == 4022) ASSERT_TRUE(TypeIn(dialog, 3006, c.password));
      if (c.textId != 0) ui_.ExpectMessageBox(text, IDOK);
      ASSERT_TRUE(Press(dialog, IDOK));
      if (c.textId == 0) return;
      EXPECT_EQ(ui_.PendingBoxes(), 0u) << "the alert was shown";
      EXPECT_EQ(GetFocus(), ui_.Find(dialog, c.focus));
      ASSERT_TRUE(Press(dialog, IDCANCEL));
    });
    EXPECT_EQ(PageOpenSubPage(ctx_, kPageSubPage, c.page, paper), c.textId != 0 ? IDCANCEL : IDOK);
    EXPECT_EQ(ui_.Boxes().size(), boxesBefore + (c.textId != 0 ? 1u : 0u)) << "one box per OK";
    EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  }
  ItemSetById(ctx_, ItemId::zdmPrnMethod, 0);
  ItemSetById(ctx_, ItemId::zdmPrnFuncAuthenticationMode, 0);
  DestroyWindow(paper);
}

// The configuration page's tray labels are painted by the tray-label
// painter: a picture of the page is written for the eye, and each label's
// window shows the painter's drawing rather than the bare caption: the
// tray's name, its paper, the orientation icon and "/" with its media, the
// paper and media named through the tray-paper and tray-media controls'
// value maps. A tray whose paper and media change is painted anew.
TEST_F(JobPageTest, ConfigurationPagePaintsItsTrayLabels) {
  HWND config = Open(1010);
  ASSERT_NE(config, nullptr);
  ui_.Pump();
  PageRecord* page = CtxFindPageById(ctx_, 1010);
  ASSERT_NE(page, nullptr);
  // A label's erase goes to the painter, which posts the label's paint in
  // its place; the page settles all the same.
  HWND first = GetDlgItem(config, 2410);
  ASSERT_NE(first, nullptr);
  ValidateRect(first, nullptr);
  HDC eraseDc = GetDC(first);
  SendMessageW(first, WM_ERASEBKGND, reinterpret_cast<WPARAM>(eraseDc), 0);
  ReleaseDC(first, eraseDc);
  MSG posted{};
  EXPECT_TRUE(PeekMessageW(&posted, first, WM_PAINT, WM_PAINT, PM_NOREMOVE) && posted.hwnd == first)
      << "the painter did not take the label's erase";
  for (WORD id : {2410, 2411, 2412, 2413, 2538}) InvalidateRect(GetDlgItem(config, id), nullptr, TRUE);
  EXPECT_TRUE(ui_.Pump()) << "the labels' erase and paint chase each other";
  const ItemRecord* paperMap = ItemFindById(ctx_, ItemId::zdmTray1Paper);
  const ItemRecord* mediaMap = ItemFindById(ctx_, ItemId::zdmTray1Media);
  // The tray papers dialog's controls give the maps (the option page's
  // controls of the same ids have no item).
  PageRecord* trayPapers = CtxFindPageById(ctx_, 4018);
  ASSERT_NE(CtxFindControlById(ctx_, trayPapers, 2168), nullptr) << "the tray-paper control";
  ASSERT_EQ(CtxFindControlById(ctx_, trayPapers, 2168)->item, paperMap);
  ASSERT_NE(CtxFindControlById(ctx_, trayPapers, 2170), nullptr) << "the tray-media control";
  ASSERT_EQ(CtxFindControlById(ctx_, trayPapers, 2170)->item, mediaMap);

  struct Label {
    WORD control;
    int tray;  // the tray's index: its paper item is tray 1's plus it
  };
  const Label labels[] = {{2410, 0}, {2412, 1}, {2413, 2}, {2538, 3}, {2411, 28}};
  auto TextOf = [&](const ItemRecord* map, WORD item) {
    WCHAR text[300] = {};
    const LONG shown = ItemStoredToShown(ctx_, map, static_cast<LONG>(ItemGetById(ctx_, item)));
    if (shown > 0) ResLoadString(ctx_, static_cast<UINT>(shown), text, 300, 1);
    return std::u16string(text);
  };
  // The painted label: where its ink lies, and the columns where the name,
  // the paper and the media text are expected.
  struct Painted {
    int nameEnd, paperEnd, mediaStart, mediaEnd;
    int inkInName, inkInPaper, inkInMedia, inkPast;
    std::vector<COLORREF> pixels;
  };
  // The page is painted as the screen would be: each window of the tree
  // gets its WM_PAINT, the labels' through the page's hook.
  HWND root = GetAncestor(config, GA_ROOT);
  // The page alone over its owner's face: no control of the owner dialog
  // overlaps the labels.
  for (HWND w = GetWindow(root, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w != config) ShowWindow(w, SW_HIDE);
  }
  auto Paint = [&](const Label& l) {
    ControlRecord* c = CtxFindControlById(ctx_, page, l.control);
    EXPECT_NE(c, nullptr);
    Painted p{};
    if (c == nullptr || c->window == nullptr) return p;
    EXPECT_TRUE(PlatUserPaintPicture(root, nullptr, nullptr, nullptr));
    const std::u16string paper = TextOf(paperMap, static_cast<WORD>(ItemId::zdmTray1Paper + l.tray));
    const std::u16string media = u"/" + TextOf(mediaMap, static_cast<WORD>(ItemId::zdmTray1Media + l.tray));
    EXPECT_GT(paper.size(), 0u) << "the paper has a text";
    EXPECT_GT(media.size(), 1u) << "the media has a text";
    HDC dc = GetDC(c->window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(config, WM_GETFONT, 0, 0)));
    auto Width = [&](const std::u16string& t) {
      SIZE s{};
      GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &s);
      return static_cast<int>(s.cx);
    };
    SIZE probe{};
    GetTextExtentPoint32W(dc, u"X", 1, &probe);
    WCHAR separator[64] = {};  // string 854, after the name
    ResLoadString(ctx_, 854, separator, 64, 0);
    p.nameEnd = Width(WindowText(c->window) + separator);
    p.paperEnd = p.nameEnd + Width(paper);
    p.mediaStart = p.paperEnd + probe.cy;
    p.mediaEnd = p.mediaStart + Width(media);
    RECT rc{};
    GetClientRect(c->window, &rc);
    EXPECT_GT(rc.right, p.mediaEnd) << "the label holds the whole text";
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int y = 0; y < rc.bottom; ++y) {
      for (int x = 0; x < rc.right; ++x) {
        const COLORREF px = GetPixel(dc, x, y);
        p.pixels.push_back(px);
        if (px == face) continue;
        if (x < p.nameEnd) ++p.inkInName;
        else if (x < p.paperEnd) ++p.inkInPaper;
        else if (x >= p.mediaStart && x < p.mediaEnd) ++p.inkInMedia;
        else if (x >= p.mediaEnd + 1) ++p.inkPast;
      }
    }
    SelectObject(dc, old);
    ReleaseDC(c->window, dc);
    return p;
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(l.control);
    const Painted p = Paint(l);
    EXPECT_GT(p.inkInName, 10) << "the tray's name";
    EXPECT_GT(p.inkInPaper, 10) << "its paper after the name";
    EXPECT_GT(p.inkInMedia, 10) << "its media after the icon";
    EXPECT_EQ(p.inkPast, 0) << "nothing after the media";
  }

  const char* keep = std::getenv("ZEMA_PICTURE_DIR");
  const std::string dir = keep != nullptr ? std::string(keep) : zematest::Root() + "/pictures";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/config-1010.png";
  ASSERT_TRUE(PlatUserWritePicture(GetAncestor(config, GA_ROOT), path.c_str()));
  const std::string bytes = zematest::ReadText(path);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // Tray 1 now holds Letter on thick paper: its label is painted anew with
  // them, tray 2's stays as it was.
  const Painted before1 = Paint(labels[0]);
  const Painted before2 = Paint(labels[1]);
  ItemSetById(ctx_, ItemId::zdmTray1Paper, ItemShownToStored(ctx_, paperMap, 1));   // Letter
  ItemSetById(ctx_, ItemId::zdmTray1Media, ItemShownToStored(ctx_, mediaMap, 17204));  // thick paper
  ASSERT_EQ(TextOf(paperMap, ItemId::zdmTray1Paper), u"Letter");
  PageRefresh(ctx_, page, 1);
  ui_.Pump();
  const Painted after1 = Paint(labels[0]);
  EXPECT_NE(after1.pixels, before1.pixels);
  EXPECT_GT(after1.inkInPaper, 10);
  EXPECT_GT(after1.inkInMedia, 10);
  EXPECT_EQ(after1.inkPast, 0);
  EXPECT_EQ(Paint(labels[1]).pixels, before2.pixels);
  DestroyWindow(config);
}

// A hidden click opens the hidden-functions dialog only while the printer's
// default settings are edited (flag 706); there the disk-limit switch opens
// the disk-limit dialog at OK, whose number becomes the printer's
// "DiskLimit" value.
TEST_F(JobPageTest, HiddenFunctionsOpenTheDiskLimitOnlyForThePrintersDefaults) {
  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, kPaperPage);
  ASSERT_NE(page, nullptr);
  ModEvControlHiddenClickArgs args{page, nullptr};

  ItemSetById(ctx_, ItemId::zdmCallSrc, 0);
  bool opened = false;
  ui_.OnModal([&](HWND dialog) {
    opened = true;
    Press(dialog, IDCANCEL);
  });
  ModBroadcast(ctx_, kModEvControlHiddenClick, &args);
  EXPECT_FALSE(opened) << "a document's own settings";
  ASSERT_EQ(ui_.PendingModalScripts(), 1u);
  ItemSetById(ctx_, ItemId::zdmCallSrc, 1);
  ModBroadcast(ctx_, kModEvControlHiddenClick, &args);
  EXPECT_TRUE(opened);

  bool diskAsked = false;
  ui_.OnModal([&](HWND dialog) {
    EXPECT_EQ(ctx_->pageId, 1065);
    ASSERT_NE(GetDlgItem(dialog, 3113), nullptr);
    ItemSetById(ctx_, ItemId::zdmHidden2Func5, 1);  // the disk-limit switch checked
    ui_.OnModal([&](HWND disk) {
      diskAsked = true;
      ASSERT_TRUE(TypeIn(disk, 3110, u"512"));
      ASSERT_TRUE(Press(disk, IDOK));
    });
    ASSERT_TRUE(Press(dialog, IDOK));
  });
  ModBroadcast(ctx_, kModEvControlHiddenClick, &args);
  EXPECT_TRUE(diskAsked);
  DWORD type = 0, value = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"DiskLimit"), &type, reinterpret_cast<BYTE*>(&value),
                            sizeof value, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 512u);
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  DestroyWindow(paper);
}

namespace {

// The version page shows the driver's version text in its version control,
// which is also where the hidden-function gesture is made.
TEST_F(JobPageTest, VersionPageShowsTheDriversVersion) {
  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  WCHAR expected[32] = {};
  ItemGetString(ctx_, ItemFindById(ctx_, ItemId::wdmDriverVersion), expected, 32);
  ASSERT_NE(expected[0], 0);
  std::u16string shown;
  ui_.OnModal([&](HWND dialog) {
    HWND text = GetDlgItem(dialog, 2361);
    ASSERT_NE(text, nullptr);
    WCHAR buffer[32] = {};
    GetWindowTextW(text, buffer, 32);
    shown = buffer;
    ASSERT_TRUE(Press(dialog, IDCANCEL));
  });
  PageOpenSubPage(ctx_, kPageSubPage, 1025, paper);
  EXPECT_EQ(shown, std::u16string(expected));
  DestroyWindow(paper);
}

}  // namespace

namespace {

// The driver INI's dummy version stands in for the driver's version while
// a version page is open: both version pages show it beside the version
// list, and OK puts the driver's own version back.
TEST_F(JobPageTest, VersionPagesShowTheDummyVersionUntilOk) {
  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  WCHAR real[32] = {};
  ItemGetString(ctx_, ItemFindById(ctx_, ItemId::wdmDriverVersion), real, 32);
  ASSERT_NE(real[0], 0);
  const WCHAR* ini = PathGetDriverIni(ctx_);
  ASSERT_NE(ini, nullptr);
  // Longer than the 8 characters the page takes.
  ASSERT_TRUE(WritePrivateProfileStringW(u"common", u"DummyVersion", u"9.99.01x", ini));
  for (WORD pageId : {WORD{1025}, WORD{4027}}) {
    SCOPED_TRACE(pageId);
    std::u16string shown, list;
    ui_.OnModal([&](HWND dialog) {
      ui_.Pump();
      shown = WindowText(GetDlgItem(dialog, pageId == 1025 ? 2361 : 3085));
      HWND versions = GetDlgItem(dialog, 3086);
      ASSERT_NE(versions, nullptr);
      InvalidateRect(versions, nullptr, TRUE);
      UpdateWindow(versions);
      ui_.Pump();
      list = WindowText(versions);
      ASSERT_TRUE(Press(dialog, IDOK));
    });
    EXPECT_EQ(PageOpenSubPage(ctx_, kPageSubPage, pageId, paper), IDOK);
    EXPECT_EQ(shown, u"9.99.01x");
    EXPECT_NE(list.find(u"9.99.01x"), std::u16string::npos) << "the version list names the shown version: " << uiharness::Utf8(list.c_str());
    EXPECT_EQ(Text(ItemId::wdmDriverVersion), std::u16string(real)) << "OK puts the driver's version back";
  }
  // Without a dummy version the driver's own is shown.
  ASSERT_TRUE(WritePrivateProfileStringW(u"common", u"DummyVersion", nullptr, ini));
  std::u16string shown;
  ui_.OnModal([&](HWND dialog) {
    shown = WindowText(GetDlgItem(dialog, 2361));
    ASSERT_TRUE(Press(dialog, IDCANCEL));
  });
  PageOpenSubPage(ctx_, kPageSubPage, 1025, paper);
  EXPECT_EQ(shown, std::u16string(real));
  DestroyWindow(paper);
}

// The job types that hold a job at the printer name it in edits of their
// own: a saved document takes its name and password from the save edits,
// the password is confirmed at OK, and the held and printed-and-saved
// types' edits show the same name.
TEST_F(JobPageTest, PrintTypeTakesTheNamesOfTheHoldSaveAndPrintAndSaveTypes) {
  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  ItemSetById(ctx_, ItemId::zdmPrnMethod, 9);  // save
  ItemSetById(ctx_, ItemId::zdmCharSet, 0);
  bool asked = false;
  ui_.OnModal([&](HWND dialog) {
    for (WORD id : {WORD{3058}, WORD{3059}, WORD{3060}, WORD{3107}, WORD{3108}})
      ASSERT_NE(GetDlgItem(dialog, id), nullptr) << id;
    ASSERT_TRUE(TypeIn(dialog, 2241, u"ann"));
    ASSERT_TRUE(TypeIn(dialog, 3059, u"Report"));
    ASSERT_TRUE(TypeIn(dialog, 3060, u"pw99"));
    ui_.OnModal([&](HWND confirm) {
      asked = true;
      ASSERT_TRUE(TypeIn(confirm, 2527, u"pw99"));
      ASSERT_TRUE(Press(confirm, IDOK));
    });
    ASSERT_TRUE(Press(dialog, IDOK));
  });
  EXPECT_EQ(PageOpenSubPage(ctx_, kPageSubPage, 1019, paper), IDOK);
  EXPECT_TRUE(asked) << "the save password is confirmed";
  EXPECT_EQ(Text(ItemId::zdmDocumentName), u"Report");
  EXPECT_EQ(Text(ItemId::zdmStoredPassword), u"pw99");
  EXPECT_NE(ItemGetById(ctx_, ItemId::zdmCharSet), 0u) << "a named job gets the character set of its names";
  std::u16string held, printSaved;
  ui_.OnModal([&](HWND dialog) {
    held = WindowText(GetDlgItem(dialog, 3058));
    printSaved = WindowText(GetDlgItem(dialog, 3107));
    ASSERT_TRUE(Press(dialog, IDCANCEL));
  });
  PageOpenSubPage(ctx_, kPageSubPage, 1019, paper);
  EXPECT_EQ(held, u"Report");
  EXPECT_EQ(printSaved, u"Report");
  DestroyWindow(paper);
}

// The user code typed into its dialog is confirmed on a page of its own:
// No, or the confirmation closed without an answer, keeps the input dialog
// open; Yes closes it with the code kept.
TEST_F(JobPageTest, UserCodeInputStaysOpenUntilTheCodeIsConfirmed) {
  HWND config = Open(1010);
  ASSERT_NE(config, nullptr);
  std::vector<INT_PTR> answers;
  ui_.OnModal([&](HWND dialog) {
    ASSERT_TRUE(TypeIn(dialog, 2572, u"4711"));
    for (INT_PTR answer : {INT_PTR{IDNO}, INT_PTR{IDCANCEL}, INT_PTR{IDYES}}) {
      ui_.OnModal([&, answer](HWND confirm) {
        EXPECT_EQ(ctx_->pageId, 1028);
        EXPECT_EQ(WindowText(GetDlgItem(confirm, 2575)), u"4711") << "the code asked about";
        answers.push_back(answer);
        ASSERT_TRUE(Press(confirm, static_cast<WORD>(answer)));
      });
      ASSERT_TRUE(Press(dialog, IDOK));
      if (answer != IDYES) EXPECT_TRUE(IsWindow(dialog)) << "only Yes takes the code";
    }
  });
  EXPECT_EQ(PageOpenSubPage(ctx_, kPageSubPage, 1027, config), IDOK);
  EXPECT_EQ(answers, (std::vector<INT_PTR>{IDNO, IDCANCEL, IDYES}));
  EXPECT_EQ(Text(ItemId::zdmUserCode), u"4711");
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  DestroyWindow(config);
}

// The mailbox names: the edit with the focus marks its tray (and no tray
// once the focus leaves), and a name typed is the tray's.
TEST_F(JobPageTest, MailboxNameEditsMarkTheirTray) {
  HWND mailbox = Open(1015);
  ASSERT_NE(mailbox, nullptr);
  const struct {
    WORD edit;
    LONG tray;
    ItemValue item;
  } cases[] = {{2193, 1, ItemId::wdmPrintPostTray1Name}, {2201, 5, ItemId::wdmPrintPostTray5Name},
               {2209, 9, ItemId::wdmPrintPostTray9Name}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    HWND edit = GetDlgItem(mailbox, c.edit);
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    ui_.Pump();
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::wdmPrintPostTrayNo), c.tray);
    ASSERT_TRUE(ui_.Type(mailbox, c.edit, u"Sales"));
    EXPECT_EQ(Text(static_cast<WORD>(c.item)), u"Sales");
    SetFocus(nullptr);
    ui_.Pump();
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::wdmPrintPostTrayNo), 0);
  }
  DestroyWindow(mailbox);
}

// The configuration page: the printable area's change is pointed out, the
// fit box is captioned for the standard sizes in use, and an option query
// the printer does not answer says so and is taken as answered.
TEST_F(JobPageTest, ConfigurationPageWarnsOfAPrintableAreaChangeAndAnUnansweredQuery) {
  HWND config = Open(1010);
  ASSERT_NE(config, nullptr);
  HWND area = GetDlgItem(config, 2152);
  ASSERT_NE(area, nullptr);
  const LRESULT count = SendMessageW(area, CB_GETCOUNT, 0, 0);
  ASSERT_GE(count, 2);
  const LRESULT at = SendMessageW(area, CB_GETCURSEL, 0, 0);
  const LPARAM other = SendMessageW(area, CB_GETITEMDATA, static_cast<WPARAM>((at + 1) % count), 0);
  ui_.ExpectMessageBox(u"print area changed", IDOK);
  ASSERT_TRUE(ui_.SelectData(config, 2152, other));
  EXPECT_EQ(ui_.PendingBoxes(), 0u) << "warning 10056";
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmExtPrintArea), other) << "the change proceeds";

  HWND fit = GetDlgItem(config, 2877);
  ASSERT_NE(fit, nullptr);
  InvalidateRect(fit, nullptr, TRUE);
  UpdateWindow(fit);
  ui_.Pump();
  WCHAR caption[128] = {};
  ResLoadString(ctx_, ItemPrefersLetterSizes(ctx_) ? 10101 : 10100, caption, 128, 1);
  ASSERT_NE(caption[0], 0);
  EXPECT_EQ(WindowText(fit), std::u16string(caption));

  CtxSetEnvBidiValidOff(ctx_);
  ui_.ExpectMessageBox(u"did not answer", IDOK);
  ASSERT_TRUE(ui_.Click(config, 2160));
  EXPECT_EQ(ui_.PendingBoxes(), 0u) << "warning 7002";
  EXPECT_EQ(CtxGetEnvBidiValid(ctx_), 1) << "not asked again by itself";
  DestroyWindow(config);
}

// The advanced tab's authentication boxes set their settings as a user
// ticks them; a notification that repeats the setting's state changes
// nothing.
TEST_F(JobPageTest, AdvancedTabBoxesChangeOnlyASettingTheyDisagreeWith) {
  HWND advanced = Open(4019);
  ASSERT_NE(advanced, nullptr);
  ItemSetById(ctx_, ItemId::zdmPrnFuncAuthenticationMode, 0);
  PageRefresh(ctx_, CtxFindPageById(ctx_, 4019), 1);
  ui_.Pump();
  ASSERT_TRUE(ui_.Click(advanced, 2985));
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmPrnFuncAuthenticationMode), 1u);
  // The box says what the setting says: nothing to change.
  SendMessageW(advanced, WM_COMMAND, MAKEWPARAM(2985, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(advanced, 2985)));
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmPrnFuncAuthenticationMode), 1u);
  ASSERT_TRUE(ui_.Click(advanced, 2985));
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmPrnFuncAuthenticationMode), 0u);
  DestroyWindow(advanced);
}

// The preset page's paper combos are the paper page's settings: a paper
// chosen on one page is the other page's.
TEST_F(JobPageTest, ThePresetPagesPaperCombosSetThePapersSettings) {
  HWND preset = Open(1001);
  ASSERT_NE(preset, nullptr);
  for (WORD id : {WORD{2007}, WORD{2017}, WORD{2023}, WORD{2011}}) ASSERT_NE(GetDlgItem(preset, id), nullptr) << id;
  HWND size = GetDlgItem(preset, 2017);
  const LRESULT count = SendMessageW(size, CB_GETCOUNT, 0, 0);
  ASSERT_GE(count, 2);
  const LRESULT at = SendMessageW(size, CB_GETCURSEL, 0, 0);
  const LPARAM other = SendMessageW(size, CB_GETITEMDATA, static_cast<WPARAM>((at + 1) % count), 0);
  ASSERT_TRUE(ui_.SelectData(preset, 2017, other));
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::dmPaperSize), other);
  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  HWND paperSize = GetDlgItem(paper, 2017);
  EXPECT_EQ(SendMessageW(paperSize, CB_GETITEMDATA, static_cast<WPARAM>(SendMessageW(paperSize, CB_GETCURSEL, 0, 0)), 0),
            other);
  DestroyWindow(paper);
  DestroyWindow(preset);
}

}  // namespace
