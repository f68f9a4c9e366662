// The settings-file dialogs of the built-in model run as a user runs them:
// a typed name composed with the dialog's folder within the path limit,
// the save dialog adding the extension, the save, load and delete buttons
// with their refusals, a multiple selection bounded by the preset list's
// room, and the printer's own preset and quality files recognised by their
// paths without anything written into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/preset_module.h"
#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/snapshots.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "support/win_files.h"
#include "win/commdlg.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/sysinfo.h"

namespace {

constexpr WORD kPaperPage = 1002;
constexpr WORD kOpenPage = 4001;
constexpr WORD kOpenSavePage = 4002;
constexpr WORD kSavePage = 4009;

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Composes a name against a folder list: the answer and the path.
struct Composed {
  int length;
  std::u16string path;
};
Composed Compose(const std::u16string& name, const std::vector<std::u16string>& folders, int selected,
                 const char16_t* extension, int chars = kScratchChars) {
  std::vector<const WCHAR*> entries;
  for (const std::u16string& f : folders) entries.push_back(f.c_str());
  std::vector<WCHAR> out(static_cast<size_t>(chars) + 4, u'#');
  const int n = DlgComposeFileName(name.c_str(), entries.data(), static_cast<int>(entries.size()), selected,
                                   extension, out.data(), chars);
  EXPECT_EQ(out[static_cast<size_t>(chars)], u'#') << "nothing past the buffer";
  return {n, std::u16string(out.data())};
}

// The name-completion table: relative, absolute, from the root, a drive's
// root, with and without an extension, and paths past the limit, which are
// refused whole (the composition never reaches the caller's scratch).
TEST(FileDialogNames, ComposeWithinThePathLimit) {
  const std::vector<std::u16string> folders = {u"C:\\", u"files", u"deep"};
  const std::u16string longFolder(200, u'f');
  struct Case {
    std::u16string name;
    std::vector<std::u16string> folders;
    int selected;
    const char16_t* extension;
    int length;  // -1: refused
    std::u16string path;
  } cases[] = {
      {u"night", folders, 2, u"zst", 23, u"C:\\files\\deep\\night.zst"},
      {u"night", folders, 1, u"zst", 18, u"C:\\files\\night.zst"},
      {u"night", folders, -1, u"zst", 23, u"C:\\files\\deep\\night.zst"},
      {u"night.v2", folders, 1, u"zst", 17, u"C:\\files\\night.v2"},
      {u"night.", folders, 0, u"zst", 9, u"C:\\night."},
      {u"D:\\keep\\day", folders, 2, u"zst", 15, u"D:\\keep\\day.zst"},
      {u"C:\\", folders, 2, u"zst", 7, u"C:\\.zst"},
      {u"\\top\\day.zpo", folders, 2, u"zst", 14, u"C:\\top\\day.zpo"},
      {u"sub\\day", folders, 1, nullptr, 16, u"C:\\files\\sub\\day"},
      {u"a.b\\day", folders, 0, u"bmp", 14, u"C:\\a.b\\day.bmp"},
      {u"files\\", {u"C:"}, 0, u"zst", 13, u"C:\\files\\.zst"},
      {std::u16string(254, u'n'), {u"C:\\"}, 0, u"", 257, u"C:\\" + std::u16string(254, u'n')},
      {std::u16string(251, u'n'), {u"C:\\"}, 0, u"zst", 258, u"C:\\" + std::u16string(251, u'n') + u".zst"},
      {std::u16string(252, u'n'), {u"C:\\"}, 0, u"zst", -1, u""},
      {u"n", {u"C:\\", longFolder, longFolder, longFolder}, 3, u"zst", -1, u""},
      {u"n", {u"C:\\", longFolder, longFolder, longFolder}, 1, u"zst", 209, u"C:\\" + longFolder + u"\\n.zst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    const Composed got = Compose(c.name, c.folders, c.selected, c.extension);
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(got.path, c.path);
  }
  // A buffer too small for the path gets nothing.
  EXPECT_EQ(Compose(u"night", folders, 2, u"zst", 10).length, -1);
  EXPECT_EQ(Compose(u"night", folders, 2, u"zst", 23).length, -1);
  EXPECT_EQ(Compose(u"night", folders, 2, u"zst", 24).length, 23);
}

class SettingsFileDialogTest : public PageTest {
 protected:
  SettingsFileDialogTest() : PageTest(u"Settings File Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    CreateDirectoryW(u"C:\\files", nullptr);
    // Every file dialog of this printer opens in C:\files.
    for (const char16_t* key : {u"OpenFilePath", u"SaveFilePath", u"ZstSavePath"})
      ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), key, u"C:\\files", PathGetPrinterIni(ctx_)));
    paper_ = Open(kPaperPage);
    ASSERT_NE(paper_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(paper_);
    PageTest::TearDown();
  }
  DWORD Copies() { return ItemGetById(ctx_, ItemId::dmCopies); }
  void SetCopies(DWORD v) { ItemSetById(ctx_, ItemId::dmCopies, v); }
  // Runs a file dialog page with a script for the dialog.
  INT_PTR Run(WORD page, std::function<void(HWND)> script) {
    ui_.OnModal(std::move(script));
    return PageOpenSubPage(ctx_, 0, page, paper_);
  }
  // Texts of the message boxes shown since `from`.
  std::vector<std::u16string> Boxes(UINT from) {
    std::vector<std::u16string> texts;
    for (UINT i = from; i < PlatUserMessageBoxCount(); ++i) {
      PlatMessageBoxRecord r{};
      if (PlatUserMessageBoxAt(i, &r)) texts.push_back(r.text ? r.text : u"");
    }
    return texts;
  }
  void StoreUserPresets(int count) {
    PresetClearList(ctx_);
    for (int i = 0; i < count; ++i) {
      WCHAR file[kPathChars] = {};
      ASSERT_EQ(PresetMakeUserFileName(ctx_, file), 1);
      ASSERT_EQ(StoreSaveSettingsFile(ctx_->printer, file, 0, ctx_), 1);
      ASSERT_EQ(PresetAppendEntry(ctx_, file, W("p" + std::to_string(i)).c_str(), u""), 1);
    }
  }
  HWND paper_ = nullptr;
};

// The save dialog adds the page's extension to a name typed without one,
// saves into the dialog's folder and answers the save's result; the file
// loads back. A path past the limit is refused with its message and
// nothing is written.
TEST_F(SettingsFileDialogTest, TheSaveDialogSavesANameWithoutExtensionAsSettingsFile) {
  SetCopies(7);
  EXPECT_EQ(Run(kSavePage, [&](HWND d) {
              ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, u"night"));
              ASSERT_TRUE(ui_.Click(d, IDOK));
            }),
            1);
  ASSERT_NE(GetFileAttributesW(u"C:\\files\\night.zst"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(std::u16string(PresetPageLastFilePath(ctx_)), u"C:\\files\\night.zst");
  SetCopies(1);
  ASSERT_EQ(StoreLoadSettingsFile(ctx_->printer, u"C:\\files\\night.zst", 0, ctx_), 1);
  EXPECT_EQ(Copies(), 7u);

  const UINT boxes = PlatUserMessageBoxCount();
  bool stayed = false;
  EXPECT_EQ(Run(kSavePage, [&](HWND d) {
              ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, std::u16string(260, u'x')));
              ASSERT_TRUE(ui_.Click(d, IDOK));
              stayed = IsWindowVisible(d) != FALSE;
              ASSERT_TRUE(ui_.Click(d, IDCANCEL));
            }),
            0);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Boxes(boxes).size(), 1u);
}

// The utility tab's button opens the overlay save dialog: the overlay file
// chosen there, with the page's extension, is the overlay print's path.
TEST_F(SettingsFileDialogTest, TheUtilityTabsButtonNamesTheOverlayFile) {
  constexpr WORD kUtilityPage = 4023, kOverlayButton = 3011;
  HWND page = Open(kUtilityPage);
  ASSERT_NE(page, nullptr);
  bool asked = false;
  ui_.OnModal([&](HWND d) {
    asked = true;
    ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, u"C:\\files\\form2"));
    ASSERT_TRUE(ui_.Click(d, IDOK));
  });
  ASSERT_TRUE(ui_.Click(page, kOverlayButton));
  EXPECT_TRUE(asked);
  WCHAR path[kScratchChars] = {};
  ItemGetString(ctx_, ItemFindById(ctx_, ItemId::wdmOvlPath), path, kScratchChars);
  EXPECT_EQ(std::u16string(path), u"C:\\files\\form2.zpo");
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  DestroyWindow(page);
}

// The name typed into each kind of file dialog, completed and checked for
// its page: a relative name goes into the dialog's folder, a name from the
// root onto its drive, an absolute one stays; a name without an extension
// gets the page's; another extension is asked about (settings and overlay
// saves) or refused; an existing file is asked about before it is written
// over; a picture must be a bitmap and an overlay referred to must exist.
// A refused name keeps the dialog open and chooses nothing.
TEST_F(SettingsFileDialogTest, EachKindOfDialogCompletesAndChecksTheNameTyped) {
  constexpr WORD kPicturePage = 4003, kOverlaySavePage = 4007, kOverlayReferPage = 4008;
  CreateDirectoryW(u"C:\\other", nullptr);
  std::string bitmap(14 + 40, '\0');
  bitmap[0] = 'B';
  bitmap[1] = 'M';
  bitmap[14] = 40;
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\files\\pic.bmp", bitmap));
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\files\\notes.bmp", "not a picture"));
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\files\\form.zpo", "overlay"));
  ASSERT_EQ(StoreSaveSettingsFile(ctx_->printer, u"C:\\files\\known.zst", 0, ctx_), 1);
  const std::u16string kOtherExtension = u"another extension";
  const std::u16string kExists = u"The file exists";
  struct Case {
    const char* what;
    WORD page;
    std::u16string typed;
    std::vector<std::pair<std::u16string, int>> answers;  // the questions asked, in order
    std::u16string chosen;                                // empty: the dialog stays
    size_t boxes;
  } cases[] = {
      {"save: relative, no extension", kSavePage, u"night", {}, u"C:\\files\\night.zst", 0},
      {"save: absolute", kSavePage, u"C:\\other\\day", {}, u"C:\\other\\day.zst", 0},
      {"save: from the root", kSavePage, u"\\other\\root", {}, u"C:\\other\\root.zst", 0},
      {"save: another extension, OK", kSavePage, u"dawn.txt", {{kOtherExtension, IDOK}}, u"C:\\files\\dawn.zst", 1},
      {"save: another extension, Cancel", kSavePage, u"dusk.txt", {{kOtherExtension, IDCANCEL}}, u"", 1},
      {"save: over a file, OK", kSavePage, u"known", {{kExists, IDOK}}, u"C:\\files\\known.zst", 1},
      {"save: over a file, Cancel", kSavePage, u"known.zst", {{kExists, IDCANCEL}}, u"", 1},
      {"save: past the path limit", kSavePage, std::u16string(255, u'x'), {}, u"", 1},
      {"open or save: OK saves", kOpenSavePage, u"mine", {}, u"C:\\files\\mine.zst", 0},
      {"open or save: OK over a file", kOpenSavePage, u"known", {{kExists, IDOK}}, u"C:\\files\\known.zst", 1},
      {"picture: a bitmap", kPicturePage, u"pic", {}, u"C:\\files\\pic.bmp", 0},
      {"picture: absolute", kPicturePage, u"C:\\files\\pic.bmp", {}, u"C:\\files\\pic.bmp", 0},
      {"picture: not a bitmap", kPicturePage, u"notes.bmp", {}, u"", 1},
      {"picture: missing", kPicturePage, u"missing", {}, u"", 1},
      {"overlay save: new", kOverlaySavePage, u"newform", {}, u"C:\\files\\newform.zpo", 0},
      {"overlay save: no name", kOverlaySavePage, u"", {}, u"", 1},
      {"overlay save: another extension, OK", kOverlaySavePage, u"late.txt", {{u"overlay files", IDOK}},
       u"C:\\files\\late.zpo", 1},
      {"overlay save: another extension, Cancel", kOverlaySavePage, u"late.txt", {{u"overlay files", IDCANCEL}}, u"",
       1},
      {"overlay save: over a file, OK", kOverlaySavePage, u"form", {{kExists, IDOK}}, u"C:\\files\\form.zpo", 1},
      {"overlay save: over a file, Cancel", kOverlaySavePage, u"form.zpo", {{kExists, IDCANCEL}}, u"", 1},
      {"overlay: one that exists", kOverlayReferPage, u"form", {}, u"C:\\files\\form.zpo", 0},
      {"overlay: missing", kOverlayReferPage, u"gone", {}, u"", 1},
      {"overlay: not an overlay", kOverlayReferPage, u"notes.bmp", {}, u"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PresetPageSetLastFilePath(ctx_, u"");
    // Each dialog opens in C:\files (a case choosing elsewhere moves the
    // folder its kind remembers).
    for (const char16_t* key : {u"SaveFilePath", u"ZstSavePath", u"RefFilePath", u"ZporefPath"})
      ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), key, u"C:\\files", PathGetPrinterIni(ctx_)));
    // The overlay save opens in the folder of the overlay path stored.
    ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmOvlPath), u"C:\\files\\form.zpo");
    for (const auto& [text, answer] : c.answers) ui_.ExpectMessageBox(text, answer);
    const UINT boxes = PlatUserMessageBoxCount();
    bool stayed = false;
    const INT_PTR result = Run(c.page, [&](HWND d) {
      ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, c.typed));
      ASSERT_TRUE(ui_.Click(d, IDOK));
      stayed = IsWindow(d) && IsWindowVisible(d);
      if (stayed) ASSERT_TRUE(ui_.Click(d, IDCANCEL));
    });
    EXPECT_EQ(ui_.PendingBoxes(), 0u);
    EXPECT_EQ(Boxes(boxes).size(), c.boxes);
    EXPECT_EQ(stayed, c.chosen.empty());
    EXPECT_EQ(result > 0, !c.chosen.empty());
    EXPECT_EQ(std::u16string(PresetPageLastFilePath(ctx_)), c.chosen);
    if (c.chosen.empty()) continue;
    if (c.page == kSavePage || c.page == kOpenSavePage)
      EXPECT_NE(GetFileAttributesW(c.chosen.c_str()), INVALID_FILE_ATTRIBUTES) << "saved";
    if (c.page == kOverlaySavePage) {
      WCHAR stored[kScratchChars] = {};
      ItemGetString(ctx_, ItemFindById(ctx_, ItemId::wdmOvlPath), stored, kScratchChars);
      EXPECT_EQ(std::u16string(stored), c.chosen);
    }
  }
}

// The open-or-save dialog's buttons on one file: save writes the settings
// (OK acts as save), load reads them back, delete asks and removes the
// file. A read-only settings file is refused by save with its message and
// stays as it was; a missing file is refused by load and delete.
TEST_F(SettingsFileDialogTest, SaveLoadAndDeleteButtonsOnOneFile) {
  SetCopies(9);
  EXPECT_EQ(Run(kOpenSavePage, [&](HWND d) {
              ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, u"day"));
              ASSERT_TRUE(ui_.Click(d, 5001));
            }),
            1);
  ASSERT_NE(GetFileAttributesW(u"C:\\files\\day.zst"), INVALID_FILE_ATTRIBUTES);
  SetCopies(2);
  EXPECT_EQ(Run(kOpenSavePage, [&](HWND d) {
              ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, u"day.zst"));
              ASSERT_TRUE(ui_.Click(d, 5002));
            }),
            1);
  EXPECT_EQ(Copies(), 9u) << "loaded, and kept by the dialog's accept";

  // Read-only: refused, the file untouched.
  ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), u"Readonly", u"1", u"C:\\files\\day.zst"));
  const std::string before = imgtest::ReadWin(u"C:\\files\\day.zst");
  SetCopies(3);
  UINT boxes = PlatUserMessageBoxCount();
  EXPECT_EQ(Run(kOpenSavePage, [&](HWND d) {
              ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, u"day"));
              ASSERT_TRUE(ui_.Click(d, 5001));
              ASSERT_TRUE(ui_.Click(d, IDCANCEL));
            }),
            0);
  ASSERT_EQ(Boxes(boxes).size(), 1u);
  EXPECT_EQ(Boxes(boxes)[0], u"The file is read-only.");
  EXPECT_EQ(imgtest::ReadWin(u"C:\\files\\day.zst"), before);
  EXPECT_EQ(Copies(), 3u);

  // Missing files: load and delete refuse.
  boxes = PlatUserMessageBoxCount();
  Run(kOpenSavePage, [&](HWND d) {
    ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, u"gone.zst"));
    ASSERT_TRUE(ui_.Click(d, 5002));
    ASSERT_TRUE(ui_.Click(d, 5003));
    ASSERT_TRUE(ui_.Click(d, IDCANCEL));
  });
  EXPECT_EQ(Boxes(boxes).size(), 2u);

  // Delete: asked, answered OK, removed.
  ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), u"Readonly", u"0", u"C:\\files\\day.zst"));
  ui_.ExpectMessageBox(u"delete", IDOK);
  EXPECT_EQ(Run(kOpenSavePage, [&](HWND d) {
              ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, u"day"));
              ASSERT_TRUE(ui_.Click(d, 5003));
            }),
            1);
  EXPECT_EQ(GetFileAttributesW(u"C:\\files\\day.zst"), INVALID_FILE_ATTRIBUTES);
}

// The printer's own preset and quality files are recognised by path, in
// any spelling of it, and a delete of one is refused; nothing is written
// into them to find out.
TEST_F(SettingsFileDialogTest, APresetFileIsRecognisedByItsPathAndNotDeleted) {
  StoreUserPresets(2);
  WCHAR key[kListKeyChars], file[kPathChars] = {};
  PresetFormatKey(key, 1, 0);
  IniGetString(PrnGetName(ctx_), key, u"", file, kPathChars, PathGetPrinterIni(ctx_));
  ASSERT_NE(file[0], 0);
  ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), u"QualityCount", u"1", PathGetPrinterIni(ctx_)));
  ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), u"QualityList0", u"C:\\files\\quality.zst",
                                         PathGetPrinterIni(ctx_)));
  ASSERT_EQ(StoreSaveSettingsFile(ctx_->printer, u"C:\\files\\quality.zst", 0, ctx_), 1);
  ASSERT_EQ(StoreSaveSettingsFile(ctx_->printer, u"C:\\files\\mine.zst", 0, ctx_), 1);
  const std::u16string path(file);
  std::u16string upper = path, slashed = path;
  for (char16_t& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  for (char16_t& c : slashed) c = c == u'\\' ? u'/' : c;
  const std::u16string dotted = path.substr(0, path.rfind(u'\\')) + u"\\.\\x\\.." + path.substr(path.rfind(u'\\'));
  const std::string presetBefore = imgtest::ReadWin(file);
  struct Case {
    std::u16string path;
    int slot;
  } cases[] = {{path, 1},       {upper, 1}, {slashed, 1}, {dotted, 1}, {u"c:\\FILES\\Quality.zst", 1},
               {u"C:\\files\\mine.zst", 0}, {u"C:\\files\\none.zst", 0}, {u"", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(DlgIsSlotFile(ctx_, c.path.c_str()), c.slot) << std::string(c.path.begin(), c.path.end());
  EXPECT_EQ(imgtest::ReadWin(file), presetBefore) << "the preset's file is not written";

  const UINT boxes = PlatUserMessageBoxCount();
  Run(kOpenSavePage, [&](HWND d) {
    ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, path));
    ASSERT_TRUE(ui_.Click(d, 5003));
    ASSERT_TRUE(ui_.Click(d, IDCANCEL));
  });
  ASSERT_EQ(Boxes(boxes).size(), 1u);
  EXPECT_NE(Boxes(boxes)[0].find(u"cannot be deleted"), std::u16string::npos);
  EXPECT_EQ(imgtest::ReadWin(file), presetBefore);
}

// A multiple selection on the open page: with twelve presets stored, five
// files would pass sixteen and are refused (message 10049, the dialog
// stays); with eleven they are taken, and the list adds them all.
TEST_F(SettingsFileDialogTest, AMultipleSelectionIsBoundedByTheListsRoom) {
  for (const char* f : {"a", "b", "c", "d", "e"}) {
    ASSERT_EQ(StoreSaveSettingsFile(ctx_->printer, W(std::string("C:\\files\\") + f + ".zst").c_str(), 0, ctx_), 1);
  }
  const std::u16string chosen = u"a.zst b.zst c.zst d.zst e.zst";
  struct Case {
    int stored;
    INT_PTR answer;
    int listed;
  } cases[] = {{12, 0, 12}, {11, 1, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    StoreUserPresets(c.stored);
    const UINT boxes = PlatUserMessageBoxCount();
    EXPECT_EQ(Run(kOpenPage, [&](HWND d) {
                ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, chosen));
                ASSERT_TRUE(ui_.Click(d, IDOK));
                if (IsWindowVisible(d)) {
                  ASSERT_TRUE(ui_.Click(d, IDCANCEL));
                }
              }),
              c.answer);
    if (c.answer == 0) {
      ASSERT_EQ(Boxes(boxes).size(), 1u);
      EXPECT_NE(Boxes(boxes)[0].find(u"16 presets"), std::u16string::npos);
    } else {
      EXPECT_TRUE(Boxes(boxes).empty());
      EXPECT_EQ(PresetPageAddFiles(ctx_, PresetPageLastFilePath(ctx_)), 5);
    }
    EXPECT_EQ(PresetGetCount(ctx_), c.listed);
  }
}

}  // namespace

// The folder dialog of created files: OK with no name stores the folder it
// shows, for this printer or (box checked) for every printer; the default
// folder (the Windows temp folder) is stored as the empty string; a "*.*"
// typed counts as no name; the dialog ends as cancelled, so no file is
// chosen. It starts in the stored folder and shows the box as stored.
TEST_F(SettingsFileDialogTest, TheFolderDialogStoresTheFolderItShows) {
  constexpr WORD kFolderPage = 4015;
  WCHAR windows[kPathChars] = {};
  GetWindowsDirectoryW(windows, kPathChars);
  const std::u16string temp = std::u16string(windows) + u"\\temp";
  CreateDirectoryW(temp.c_str(), nullptr);
  auto printerValue = [&]() {
    WCHAR v[kPathChars] = {};
    return PrnGetData(ctx_->printer, v, sizeof v - sizeof(WCHAR), u"SpoolDirectory") ? std::u16string(v)
                                                                                       : std::u16string(u"(none)");
  };
  auto driverValue = [&]() {
    WCHAR v[kPathChars] = {};
    return RegReadDriverValue(u"SpoolDirectory", v, sizeof v - sizeof(WCHAR)) ? std::u16string(v)
                                                                               : std::u16string(u"(none)");
  };
  struct Case {
    const char* name;
    std::u16string startIn;  // the printer's stored folder beforehand
    std::u16string typed;
    bool allPrinters;
    std::u16string printer;  // afterwards
    std::u16string driver;
  } cases[] = {
      {"the folder shown, for this printer", u"C:\\files", u"", false, u"C:\\files", u""},
      {"the default folder is stored as empty", u"", u"", false, u"", u""},
      {"*.* is no name", u"C:\\files", u"*.*", false, u"C:\\files", u""},
      {"for every printer", u"C:\\files", u"", true, u"C:\\files", u"C:\\files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegWriteDriverValue(u"SpoolDirectory", u"", sizeof(WCHAR));
    PrnSetString(ctx_->printer, c.startIn.c_str(), static_cast<DWORD>((c.startIn.size() + 1) * sizeof(WCHAR)),
                 u"SpoolDirectory");
    std::u16string shown;
    int checked = -1;
    const INT_PTR answer = Run(kFolderPage, [&](HWND d) {
      const LRESULT n = SendDlgItemMessageW(d, IDC_FOLDER_LIST, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < n; ++i) {
        WCHAR entry[kPathChars] = {};
        SendDlgItemMessageW(d, IDC_FOLDER_LIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
        shown += std::u16string(entry) + u"|";
      }
      checked = static_cast<int>(IsDlgButtonChecked(d, 2897));
      if (c.allPrinters) {
        ASSERT_TRUE(ui_.Click(d, 2897));
      }
      if (!c.typed.empty()) {
        ASSERT_TRUE(ui_.Type(d, IDC_FILE_NAME, c.typed));
      }
      ASSERT_TRUE(ui_.Click(d, IDOK));
    });
    EXPECT_EQ(answer, 0) << "no file is chosen";
    EXPECT_EQ(checked, BST_UNCHECKED);
    EXPECT_EQ(shown, c.startIn.empty() ? u"C:\\|WINDOWS|temp|" : u"C:\\|files|");
    EXPECT_EQ(printerValue(), c.printer);
    EXPECT_EQ(driverValue(), c.driver);
  }
  // With a folder for every printer, the dialog starts there, box checked.
  int checked = -1;
  Run(kFolderPage, [&](HWND d) {
    checked = static_cast<int>(IsDlgButtonChecked(d, 2897));
    ASSERT_TRUE(ui_.Click(d, IDCANCEL));
  });
  EXPECT_EQ(checked, BST_CHECKED);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmSpoolDirectoryAll), 0u) << "a cancelled dialog keeps no change";
}
