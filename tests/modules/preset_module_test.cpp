// The presets module's list on a printer of the built-in model: moves and
// deletes on the first rows and the last, the maintenance buttons' enable
// table, finding by name and duplicate names, the save dialog's decision,
// adding settings files (the name they carry or their base name) and the
// sixteen-row limit of a multiple selection, alone and from two processes;
// a writer killed midway leaves every file it wrote whole.
#include "modules/preset_module.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/page_records.h"
#include "settings/sys_mutex.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "support/context_fixture.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/wcrt.h"

namespace {

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string N(const std::u16string& s) { return std::string(s.begin(), s.end()); }

struct Row {
  std::string file, name, comment;
  bool operator==(const Row&) const = default;
};

class PresetListTest : public ModelPrinterTest {
 protected:
  PresetListTest() : ModelPrinterTest(u"Preset List") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    CreateDirectoryW(u"C:\\files", nullptr);
  }

  std::string Key(int n, int part) {
    WCHAR key[kListKeyChars];
    PresetFormatKey(key, n, part);
    WCHAR value[kScratchChars] = {};
    IniGetString(PrnGetName(ctx_), key, u"", value, kScratchChars, PathGetPrinterIni(ctx_));
    return N(value);
  }
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (int n = 0; n < PresetGetCount(ctx_); ++n) rows.push_back({Key(n, 0), Key(n, 1), Key(n, 2)});
    return rows;
  }
  // A preset per name, each with a user file of its own and a comment
  // made from its name.
  void Seed(const std::vector<std::string>& names) {
    PresetClearList(ctx_);
    for (const std::string& name : names) {
      WCHAR file[kPathChars] = {};
      ASSERT_EQ(PresetMakeUserFileName(ctx_, file), 1);
      ASSERT_EQ(PresetAppendEntry(ctx_, file, W(name).c_str(), W("about " + name).c_str()), 1);
    }
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const Row& r : Rows()) names.push_back(r.name);
    return names;
  }
  // A settings file as the sheets save one, with the preset name it
  // carries (none: the key left out).
  void SaveFile(const WCHAR* path, const WCHAR* name, const WCHAR* comment) {
    ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmPresetName), name ? name : u"");
    ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmPresetComment), comment);
    ASSERT_EQ(StoreSaveSettingsFile(ctx_->printer, path, 0, ctx_), 1);
    if (name == nullptr) {
      WCHAR section[kScratchChars] = {};
      WStrCopy(section, kScratchChars, PrnGetName(ctx_));
      IniEscapeSection(section);
      ASSERT_TRUE(WritePrivateProfileStringW(section, u"wdmPresetName", nullptr, path));
    }
  }
};

// Moves and deletes on rows 0, 1, 2 and the last of five: the first row
// never moves, is never passed and is never deleted; a delete keeps the
// row selected, or the new last one when the last went. Each preset's
// file, name and comment travel together, and a deleted preset's file
// stays on disk.
TEST_F(PresetListTest, MovesAndDeletesOnTheFirstRowsAndTheLast) {
  enum Op { kBack, kNext, kDelete };
  struct Case {
    Op op;
    int row;
    int answer;
    std::vector<std::string> after;
  } cases[] = {
      {kBack, 0, -1, {"A", "B", "C", "D", "E"}},   {kBack, 1, -1, {"A", "B", "C", "D", "E"}},
      {kBack, 2, 1, {"A", "C", "B", "D", "E"}},    {kBack, 4, 3, {"A", "B", "C", "E", "D"}},
      {kNext, 0, -1, {"A", "B", "C", "D", "E"}},   {kNext, 1, 2, {"A", "C", "B", "D", "E"}},
      {kNext, 2, 3, {"A", "B", "D", "C", "E"}},    {kNext, 4, -1, {"A", "B", "C", "D", "E"}},
      {kDelete, 0, -1, {"A", "B", "C", "D", "E"}}, {kDelete, 1, 1, {"A", "C", "D", "E"}},
      {kDelete, 2, 2, {"A", "B", "D", "E"}},       {kDelete, 4, 3, {"A", "B", "C", "D"}},
      {kDelete, 5, -1, {"A", "B", "C", "D", "E"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " row " << c.row);
    Seed({"A", "B", "C", "D", "E"});
    const std::vector<Row> before = Rows();
    const int answer = c.op == kBack   ? PresetPageMoveEntry(ctx_, c.row, -1)
                       : c.op == kNext ? PresetPageMoveEntry(ctx_, c.row, 1)
                                       : PresetPageDeleteEntry(ctx_, c.row);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Names(), c.after);
    for (const Row& r : Rows()) {
      const auto was = std::find_if(before.begin(), before.end(), [&](const Row& b) { return b.name == r.name; });
      ASSERT_NE(was, before.end());
      EXPECT_EQ(r, *was) << "a preset's keys travel together";
    }
    if (c.op == kDelete && answer >= 0) {
      EXPECT_EQ(Key(4, 0), "") << "the last key is emptied";
      EXPECT_EQ(Key(4, 1), "");
      EXPECT_NE(GetFileAttributesW(W(before[c.row].file).c_str()), INVALID_FILE_ATTRIBUTES)
          << "the deleted preset's file stays";
    }
  }
}

// The maintenance page's buttons for a selection r of a list of c presets.
TEST_F(PresetListTest, TheMaintenanceButtonsFollowTheSelectionAndTheCount) {
  struct Case {
    WORD control;
    int r, c;
    int enabled;
  } cases[] = {
      {kPresetMoveBackButton, 1, 5, 0}, {kPresetMoveBackButton, 2, 5, 1}, {kPresetMoveBackButton, 4, 5, 1},
      {kPresetMoveBackButton, 5, 5, 0}, {kPresetMoveNextButton, 0, 5, 0}, {kPresetMoveNextButton, 1, 5, 1},
      {kPresetMoveNextButton, 3, 5, 1}, {kPresetMoveNextButton, 4, 5, 0}, {kPresetDeleteButton, 0, 5, 0},
      {kPresetDeleteButton, 1, 5, 1},   {kPresetDeleteButton, 4, 5, 1},   {kPresetDeleteButton, 5, 5, 0},
      {kPresetAddFileButton, 0, 15, 1}, {kPresetAddFileButton, 0, 16, 0}, {kPresetSaveButton, -1, 5, 0},
      {kPresetSaveButton, 0, 5, 1},     {2001, 1, 5, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PresetPageControlEnabled(c.control, c.r, c.c), c.enabled) << c.control << " r " << c.r << " c " << c.c;

  // Through the module event on the model's maintenance page: the current
  // preset is the list's selection.
  Seed({"A", "B", "C"});
  PageRecord* page = CtxFindPageById(ctx_, kPresetMaintenancePage);
  ASSERT_NE(page, nullptr);
  for (LONG shown : {kPresetShownFirst, kPresetShownFirst + 1, kPresetShownFirst + 2}) {
    ItemSetShownById(ctx_, ItemId::zdmPresetNo, shown);
    for (WORD id : {kPresetMoveBackButton, kPresetMoveNextButton, kPresetDeleteButton}) {
      ControlRecord control{};
      control.controlId = id;
      ModEvControlEnableArgs args{&control, page, 0, 0, 0};
      ModBroadcast(ctx_, kModEvControlEnable, &args);
      EXPECT_EQ(args.handled, 1);
      EXPECT_EQ(args.state, PresetPageControlEnabled(id, static_cast<int>(shown - kPresetShownFirst), 3) ? 0 : 1)
          << id << " at " << shown;
    }
  }
}

// The name of a preset: exact, the preferred index among several, else the
// first; a duplicate is the later of the first pair.
TEST_F(PresetListTest, FindsANameAndTheFirstDuplicate) {
  Seed({"Draft", "Final", "Draft", "Photo", "Final"});
  struct Case {
    const char* name;
    int preferred;
    int found;
  } cases[] = {{"Draft", -1, 0}, {"Draft", 2, 2}, {"Draft", 1, 0}, {"Final", 4, 4}, {"Photo", 0, 3},
               {"draft", 0, -1}, {"Draft ", 0, -1}, {"", 0, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(PresetPageFindByName(ctx_, W(c.name).c_str(), c.preferred), c.found) << c.name << " " << c.preferred;
  EXPECT_EQ(PresetPageFindDuplicate(ctx_), 2);
  Seed({"Draft", "Final", "Photo", "Final"});
  EXPECT_EQ(PresetPageFindDuplicate(ctx_), 3);
  Seed({"Draft", "Final", "Photo"});
  EXPECT_EQ(PresetPageFindDuplicate(ctx_), -1);
}

// The save dialog's OK: with a preset current or none, a new name, the
// current one's or another's, on a full list or a read-only file.
TEST_F(PresetListTest, TheSaveDialogDecidesByCurrentNameRoomAndFile) {
  constexpr LONG kNone = kPresetShownNone, kFirst = kPresetShownFirst;
  struct Case {
    LONG current;
    const char* name;
    bool full;
    int readOnlyRow;
    UINT answer;
    LONG shown;  // afterwards
  } cases[] = {
      {kFirst + 1, "Mine", false, -1, 0, kFirst + 1},
      {kFirst + 1, "New", false, -1, 0, kFirst + 1},  // the current preset is renamed
      {kFirst + 1, "New", true, -1, 0, kFirst + 1},
      {kFirst + 1, "Other", false, -1, kPresetMsgNameUsed, kFirst + 1},
      {kFirst + 1, "Mine", false, 1, kPresetMsgNotWritable, kFirst + 1},
      {kFirst + 1, "New", false, 1, kPresetMsgNotWritable, kFirst + 1},
      {kNone, "New", false, -1, 0, kNone},
      {kNone, "New", true, -1, kPresetMsgListFull, kNone},
      {kNone, "Other", false, -1, kPresetMsgOverwrite, kFirst + 2},
      {kNone, "Other", false, 2, kPresetMsgNotWritable, kNone},
      {kNone, "Other", true, -1, kPresetMsgOverwrite, kFirst + 2},
      // The first preset is not written over, by its name or as the
      // current one.
      {kNone, "First", false, -1, kPresetMsgNotWritable, kNone},
      {kFirst, "New", false, -1, kPresetMsgNotWritable, kFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " " << c.name << " full " << c.full << " ro " << c.readOnlyRow);
    std::vector<std::string> names = {"First", "Mine", "Other"};
    for (int i = 3; c.full && i < kPresetListLimit; ++i) names.push_back("More" + std::to_string(i));
    Seed(names);
    if (c.readOnlyRow >= 0) {
      const std::u16string file = W(Key(c.readOnlyRow, 0));
      ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), u"Readonly", u"1", file.c_str()));
    }
    LONG shown = c.current;
    EXPECT_EQ(PresetSaveDialogCheck(ctx_, W(c.name).c_str(), &shown), c.answer);
    EXPECT_EQ(shown, c.shown);
  }
}

// Adding settings files: the name and comment they carry, or the base name
// without the extension; a full list takes no more.
TEST_F(PresetListTest, AddsAFileUnderItsNameOrItsBaseName) {
  SaveFile(u"C:\\files\\evening.zst", u"Evening", u"for the night shift");
  SaveFile(u"C:\\files\\Plain.v2.zst", nullptr, u"");
  SaveFile(u"C:\\files\\blank.zst", u"", u"");
  Seed({"First"});
  struct Case {
    const char16_t* file;
    int row;
    const char* name;
    const char* comment;
  } cases[] = {{u"C:\\files\\evening.zst", 1, "Evening", "for the night shift"},
               {u"C:\\files\\Plain.v2.zst", 2, "Plain.v2", ""},
               {u"C:\\files\\blank.zst", 3, "blank", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(PresetPageAddFile(ctx_, c.file), c.row);
    EXPECT_EQ(Key(c.row, 0), N(c.file));
    EXPECT_EQ(Key(c.row, 1), c.name);
    EXPECT_EQ(Key(c.row, 2), c.comment);
  }
  std::vector<std::string> names(kPresetListLimit, "x");
  Seed(names);
  EXPECT_EQ(PresetPageAddFile(ctx_, u"C:\\files\\evening.zst"), -1);
  EXPECT_EQ(PresetGetCount(ctx_), kPresetListLimit);
}

// A multiple selection of the file dialog (the folder, then the names)
// adds its files until the list holds sixteen, and no further: five files
// chosen with twelve presets stored add four.
TEST_F(PresetListTest, AMultipleSelectionStopsAtSixteen) {
  for (const char16_t* f : {u"C:\\files\\a.zst", u"C:\\files\\b.zst", u"C:\\files\\c.zst", u"C:\\files\\d.zst",
                            u"C:\\files\\e.zst"})
    SaveFile(f, nullptr, u"");
  struct Case {
    int stored;
    const char16_t* selection;
    int added;
  } cases[] = {{12, u"C:\\files a.zst b.zst c.zst d.zst e.zst", 4},
               {10, u"C:\\files\\ a.zst  b.zst", 2},
               {15, u"C:\\files\\c.zst", 1},
               {16, u"C:\\files a.zst", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.selection));
    Seed(std::vector<std::string>(static_cast<size_t>(c.stored), "kept"));
    EXPECT_EQ(PresetPageAddFiles(ctx_, c.selection), c.added);
    EXPECT_EQ(PresetGetCount(ctx_), c.stored + c.added);
    EXPECT_LE(PresetGetCount(ctx_), kPresetListLimit);
    if (c.added > 0) {
      EXPECT_EQ(Key(c.stored, 0).rfind("C:\\files\\", 0), 0u) << Key(c.stored, 0);
    }
    EXPECT_EQ(Key(kPresetListLimit, 0), "") << "nothing past the sixteenth key";
    if (c.stored == 12) {
      EXPECT_EQ(Key(12, 1), "a");
      EXPECT_EQ(Key(15, 1), "d");
    }
  }
}

// Two processes adding files at once: the list ends at exactly sixteen
// whole entries, each file once.
TEST_F(PresetListTest, TwoProcessesAddingFilesFillTheListExactly) {
  for (int i = 0; i < 10; ++i) {
    SaveFile(W("C:\\files\\p" + std::to_string(i) + ".zst").c_str(), nullptr, u"");
    SaveFile(W("C:\\files\\k" + std::to_string(i) + ".zst").c_str(), nullptr, u"");
  }
  Seed({});
  SysCloseDriverMutex();
  pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    SysCloseDriverMutex();
    DriverContext* c = zematest::NewContext(0, printer_, printer_);
    if (c == nullptr) _exit(2);
    for (int i = 0; i < 10; ++i) PresetPageAddFile(c, W("C:\\files\\k" + std::to_string(i) + ".zst").c_str());
    zematest::DestroyContext(c);
    _exit(0);
  }
  for (int i = 0; i < 10; ++i) PresetPageAddFile(ctx_, W("C:\\files\\p" + std::to_string(i) + ".zst").c_str());
  int status = 0;
  ASSERT_EQ(waitpid(kid, &status, 0), kid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(PresetGetCount(ctx_), kPresetListLimit);
  std::set<std::string> files;
  for (const Row& r : Rows()) {
    EXPECT_FALSE(r.file.empty());
    EXPECT_EQ(r.file, "C:\\files\\" + r.name + ".zst");
    files.insert(r.file);
  }
  EXPECT_EQ(files.size(), static_cast<size_t>(kPresetListLimit));
  EXPECT_EQ(Key(kPresetListLimit, 0), "");
}

}  // namespace

namespace {

// A process killed while it writes a preset (its settings file and its
// name in the list) and a settings file leaves each file whole: the old
// version or the new one, never a mix or a cut file, and the other rows of
// the list as they were. The writer is killed at several points of its
// loop; nothing waits on a clock.
TEST_F(PresetListTest, AWriterKilledMidwayLeavesEveryFileWhole) {
  Seed({"First", "Second", "Third"});
  const WCHAR* settingsFile = u"C:\\files\\kept.zst";
  // Both versions of everything, told apart by the copies and the name.
  auto write = [&](DriverContext* c, int version) {
    const DWORD copies = version ? 42 : 7;
    const char16_t* name = version ? u"Later" : u"Second";
    ItemSetById(c, ItemId::dmCopies, copies);
    ItemSetString(c, ItemFindById(c, ItemId::wdmPresetName), name);
    return PresetSave(c, 1) == 1 && PresetPageSetEntryTexts(c, 1, name, u"about Second") == 1 &&
           StoreSaveSettingsFile(c->printer, settingsFile, 0, c) == 1;
  };
  ASSERT_TRUE(write(ctx_, 0));
  const std::vector<Row> before = Rows();
  SysCloseDriverMutex();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      SysCloseDriverMutex();
      close(ready[0]);
      DriverContext* c = zematest::NewContext(0, printer_, printer_);
      if (c == nullptr) _exit(2);
      // Tells the parent after a few whole writes, then goes on writing
      // until it is killed.
      for (int i = 0;; ++i) {
        if (!write(c, i & 1)) _exit(3);
        if (i == round) {
          const char one = 1;
          if (::write(ready[1], &one, 1) != 1) _exit(4);
        }
      }
    }
    close(ready[1]);
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1) << "the writer failed before it was killed";
    close(ready[0]);
    kill(kid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // The list: the other rows as they were, row 1 under one of its names.
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), before.size());
    for (size_t n = 0; n < rows.size(); ++n) {
      if (n == 1) {
        EXPECT_TRUE(rows[n].name == "Second" || rows[n].name == "Later") << rows[n].name;
        EXPECT_EQ(rows[n].file, before[n].file);
      } else {
        EXPECT_EQ(rows[n], before[n]);
      }
    }
    // Each file loads whole, with one version's settings throughout.
    for (const bool preset : {true, false}) {
      ItemSetById(ctx_, ItemId::dmCopies, 1);
      ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmPresetName), u"");
      if (preset) {
        PresetCacheValues(ctx_, nullptr, 3);
        ASSERT_EQ(PresetApply(ctx_, 1), 1);
      } else {
        ASSERT_EQ(StoreLoadSettingsFile(ctx_->printer, settingsFile, 0, ctx_), 1);
      }
      WCHAR name[kScratchChars] = {};
      ItemGetString(ctx_, ItemFindById(ctx_, ItemId::wdmPresetName), name, kScratchChars);
      const DWORD copies = ItemGetById(ctx_, ItemId::dmCopies);
      const std::u16string loaded(name);
      if (preset) {
        // A preset's name is its row in the list, a file of its own written
        // after the preset's file: a writer killed between the two leaves
        // each whole, the row under the other version's name. The preset's
        // file loaded (a torn one would not), with one version's copies.
        EXPECT_TRUE(copies == 7 || copies == 42) << copies;
        EXPECT_TRUE(loaded == u"Second" || loaded == u"Later") << N(loaded);
      } else {
        EXPECT_TRUE((copies == 7 && loaded == u"Second") || (copies == 42 && loaded == u"Later"))
            << copies << " " << N(loaded);
      }
    }
  }
}

}  // namespace
