// Device capabilities and the print query on a printer of the built-in
// model: every DC_* code with and without an output (each writes only
// within its contract), the lock matrix of DC_NUP, DC_DUPLEX from printer
// data, DC_COLORDEVICE against the printer's devmode, DC_MEDIAREADY's
// deduplication, the form match and DevQueryPrintEx, and a burst of
// questions that builds one context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/image_cache.h"
#include "devmode/caps_lists.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"
#include "entry_fixture.h"
#include "ui/res_fixture.h"
#include "support/test_root.h"
#include "settings/dm_convert.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "win/profile.h"

namespace {

constexpr DWORD kError = static_cast<DWORD>(-1);
constexpr DWORD kAny = 0xFFFFFFFEu;
constexpr BYTE kGuard = 0xCD;
constexpr size_t kGuardBytes = 64;

class DeviceCapsTest : public EntryTest {
 protected:
  DWORD Ask(DWORD cap, void* out = nullptr, DEVMODEW* dm = nullptr) {
    return DrvDeviceCapabilities(printer_, Name(), cap, out, dm);
  }
};

// Every code: the count answer, then the answer with an output of exactly
// count entries, which must agree and leave the bytes after them alone.
TEST_F(DeviceCapsTest, EveryCodeWithinItsContract) {
  struct Case {
    DWORD cap;
    size_t entryBytes;  // 0: no list
    DWORD answer;       // kAny: whatever the model answers
  };
  const Case cases[] = {
      {0, 0, kError},
      {DC_FIELDS, 0, kAny},
      {DC_PAPERS, 2, kAny},
      {DC_PAPERSIZE, 8, kAny},
      {DC_MINEXTENT, 4, kAny},
      {DC_MAXEXTENT, 4, kAny},
      {DC_BINS, 2, kAny},
      {DC_DUPLEX, 0, kError},  // no "Duplex" printer data yet
      {DC_SIZE, 0, 220},
      {DC_EXTRA, 0, 1016},
      {DC_VERSION, 0, 0x401},
      {DC_DRIVER, 0, 0x400},
      {DC_BINNAMES, 24 * 2, kAny},
      {DC_ENUMRESOLUTIONS, 8, kAny},
      {DC_FILEDEPENDENCIES, 0, 0},
      {DC_TRUETYPE, 0, kAny},
      {DC_PAPERNAMES, 64 * 2, kAny},
      {DC_ORIENTATION, 0, 90},
      {DC_COPIES, 0, 999},
      {DC_BINADJUST, 0, kError},
      {DC_EMF_COMPLIANT, 0, kError},
      {DC_DATATYPE_PRODUCED, 0, kError},
      {DC_COLLATE, 0, kAny},
      {DC_MANUFACTURER, 0, kError},
      {DC_MODEL, 0, kError},
      {DC_PERSONALITY, 32 * 2, 1},
      {DC_PRINTRATE, 0, 0},
      {DC_PRINTRATEUNIT, 0, 1},
      {DC_PRINTERMEM, 0, kError},
      {DC_MEDIAREADY, 64 * 2, kAny},
      {DC_STAPLE, 0, kAny},
      {DC_PRINTRATEPPM, 0, 0},
      {DC_COLORDEVICE, 0, kAny},
      {DC_NUP, 4, 5},
      {34, 0, kError},
      {35, 0, kError},
      {0x10000 | DC_ORIENTATION, 0, 90},  // only the low word counts
      {0xFFFF0000u, 0, kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("DC " + std::to_string(c.cap));
    const DWORD count = Ask(c.cap);
    if (c.answer != kAny) {
      EXPECT_EQ(count, c.answer);
    }
    if (c.entryBytes == 0) continue;
    ASSERT_NE(count, kError);
    // The extents write one entry whatever they answer.
    const size_t entries = (c.cap == DC_MINEXTENT || c.cap == DC_MAXEXTENT) ? 1 : count;
    std::vector<BYTE> out(entries * c.entryBytes + kGuardBytes, kGuard);
    EXPECT_EQ(Ask(c.cap, out.data()), count);
    for (size_t i = entries * c.entryBytes; i < out.size(); ++i) ASSERT_EQ(out[i], kGuard) << "byte " << i;
  }
}

// The name lists: every 24- or 64-character slot of the count is written
// whole (the text, then zeros), and nothing after the last one. (The names
// themselves come from the language resource library, which no
// installation here provides, so they may be empty.)
TEST_F(DeviceCapsTest, NameSlots) {
  for (auto [cap, chars] : {std::pair<DWORD, size_t>{DC_BINNAMES, 24}, {DC_PAPERNAMES, 64}}) {
    SCOPED_TRACE(cap);
    const DWORD count = Ask(cap);
    ASSERT_NE(count, kError);
    ASSERT_GT(count, 0u);
    std::vector<WCHAR> names(count * chars + chars, u'#');
    ASSERT_EQ(Ask(cap, names.data()), count);
    for (DWORD i = 0; i < count; ++i) {
      const WCHAR* slot = names.data() + i * chars;
      size_t len = 0;
      while (len < chars && slot[len] != 0) ++len;
      for (size_t j = 0; j < len; ++j) ASSERT_NE(slot[j], u'#') << "entry " << i;
      for (size_t j = len; j < chars; ++j) ASSERT_EQ(slot[j], 0) << "entry " << i;
    }
    for (size_t j = count * chars; j < names.size(); ++j) ASSERT_EQ(names[j], u'#');
  }
}

// With the language library installed beside the driver, the name lists
// carry its texts: A4's slot of DC_PAPERNAMES holds A4's name, every bin
// has a name. A library whose names are longer than the slots fills each
// 24- or 64-character slot exactly (no terminator, as the contract allows)
// and writes nothing past the last one.
TEST_F(DeviceCapsTest, NamesFromTheLanguageLibrary) {
  ASSERT_TRUE(InstallResourceLibrary("ZEMAUIUS"));
  ASSERT_TRUE(InstallResourceLibrary("ZEMACIXX"));
  CtxCacheExpire(1);
  const DWORD papers = Ask(DC_PAPERS);
  ASSERT_NE(papers, kError);
  std::vector<WORD> codes(papers);
  ASSERT_EQ(Ask(DC_PAPERS, codes.data()), papers);
  std::vector<WCHAR> names(papers * 64);
  ASSERT_EQ(Ask(DC_PAPERNAMES, names.data()), papers);
  bool a4 = false;
  for (DWORD i = 0; i < papers; ++i) {
    const std::u16string name(names.data() + i * 64);
    EXPECT_FALSE(name.empty()) << "paper " << codes[i];
    if (codes[i] == DMPAPER_A4) {
      EXPECT_EQ(name, u"A4");
      a4 = true;
    }
  }
  EXPECT_TRUE(a4);
  const DWORD bins = Ask(DC_BINS);
  ASSERT_NE(bins, kError);
  ASSERT_GT(bins, 0u);
  std::vector<WCHAR> binNames(bins * 24);
  ASSERT_EQ(Ask(DC_BINNAMES, binNames.data()), bins);
  for (DWORD i = 0; i < bins; ++i) EXPECT_NE(binNames[i * 24], 0) << "bin " << i;
  // The names as the real library gives them, to find again at the start
  // of each slot once every text is longer than its slot.
  std::vector<std::u16string> shortNames[2];
  for (DWORD i = 0; i < papers; ++i) shortNames[1].emplace_back(names.data() + i * 64);
  for (DWORD i = 0; i < bins; ++i) shortNames[0].emplace_back(binNames.data() + i * 24);

  // Every text of the library made 80 characters longer.
  std::string longTexts;
  const std::string built = zematest::ReadText(zematest::LibDir() + "/ZEMAUIUS.strings");
  size_t at = 0;
  while (at < built.size()) {
    size_t end = built.find('\n', at);
    if (end == std::string::npos) end = built.size();
    std::string line = built.substr(at, end - at);
    if (!line.empty() && line[0] != '#' && line.find('\t') != std::string::npos) line += std::string(80, 'L');
    longTexts += line + "\n";
    at = end + 1;
  }
  ASSERT_TRUE(InstallStringsLibrary("ZEMAUIUS", longTexts));
  CtxCacheExpire(1);
  for (auto [cap, chars] : {std::pair<DWORD, size_t>{DC_BINNAMES, 24}, {DC_PAPERNAMES, 64}}) {
    SCOPED_TRACE(cap);
    const std::vector<std::u16string>& before = shortNames[cap == DC_PAPERNAMES ? 1 : 0];
    const DWORD count = Ask(cap);
    ASSERT_EQ(count, before.size());
    std::vector<WCHAR> slots(count * chars + chars, u'#');
    ASSERT_EQ(Ask(cap, slots.data()), count);
    for (DWORD i = 0; i < count; ++i) {
      const WCHAR* slot = slots.data() + i * chars;
      EXPECT_EQ(std::u16string(slot, before[i].size()), before[i]) << "entry " << i << " lost the start of its text";
      EXPECT_EQ(slot[chars - 1], u'L') << "entry " << i << " does not fill its slot";
    }
    for (size_t j = count * chars; j < slots.size(); ++j) ASSERT_EQ(slots[j], u'#');
  }
  CtxCacheExpire(1);
}

// DC_PERSONALITY writes nothing without an output, else "ZEMA" in a
// cleared 32-character entry.
TEST_F(DeviceCapsTest, Personality) {
  EXPECT_EQ(Ask(DC_PERSONALITY), 1u);
  std::vector<WCHAR> out(32, u'#');
  EXPECT_EQ(Ask(DC_PERSONALITY, out.data()), 1u);
  EXPECT_EQ(std::u16string(out.data()), u"ZEMA");
  for (size_t i = 4; i < out.size(); ++i) EXPECT_EQ(out[i], 0);
}

// DC_DUPLEX from printer data "Duplex" and the duplex-unit lock bit.
TEST_F(DeviceCapsTest, DuplexFromPrinterData) {
  EXPECT_EQ(Ask(DC_DUPLEX), kError);
  SetDword(u"Duplex", 1);
  EXPECT_EQ(Ask(DC_DUPLEX), 1u);
  SetDword(u"Duplex", 0);
  EXPECT_EQ(Ask(DC_DUPLEX), 0u);
  SetByte(u"zdmLock000InfoBit", 0x20);
  EXPECT_EQ(Ask(DC_DUPLEX), 1u);
}

// DC_NUP: unlocked or released, the five counts; locked, one page per
// sheet and the printer's own kind's count, answering what was written.
TEST_F(DeviceCapsTest, NupLockMatrix) {
  std::vector<BYTE> dm = Defaults();
  struct Case {
    const char* what;
    int lock;  // -1: no lock data
    int kind;
    std::vector<DWORD> entries;
  };
  const Case cases[] = {
      {"no lock data", -1, 2, {1, 2, 4, 9, 16}},
      {"lock bit clear", 0x00, 2, {1, 2, 4, 9, 16}},
      {"locked, released", 0x18, 2, {1, 2, 4, 9, 16}},
      {"locked, kind 2", 0x08, 2, {1, 4}},
      {"locked, kind 4", 0x08, 4, {1, 16}},
      {"locked, kind 0", 0x08, 0, {1}},
      {"locked, kind 7", 0x08, 7, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.lock >= 0) SetByte(u"zdmLock000InfoBit", static_cast<BYTE>(c.lock));
    DmStoreU8(dm.data(), kDmOffNupPostKind, static_cast<BYTE>(c.kind));
    SetPrinterDevmode(dm);
    const DWORD most = Ask(DC_NUP);
    EXPECT_EQ(most, c.lock == 0x08 ? 2u : 5u);
    std::vector<DWORD> out(most + 4, 0xEEEEEEEEu);
    const DWORD answer = Ask(DC_NUP, out.data());
    ASSERT_EQ(answer, c.entries.size());
    EXPECT_EQ(std::vector<DWORD>(out.begin(), out.begin() + answer), c.entries);
    EXPECT_EQ(out[most], 0xEEEEEEEEu);
  }
  // Locked with a printer devmode that is not a whole one of this driver.
  SetByte(u"zdmLock000InfoBit", 0x08);
  std::vector<BYTE> foreign(dm.begin(), dm.begin() + kDmPublicSize);
  Dm(foreign)->dmDriverExtra = 0;
  SetPrinterDevmode(foreign);
  DWORD out[2] = {};
  EXPECT_EQ(Ask(DC_NUP, out), 0u);
}

// DC_COLORDEVICE reads the printer's devmode only when it is a whole one of
// this driver's layout.
TEST_F(DeviceCapsTest, ColorDeviceChecksThePrinterDevmode) {
  std::vector<BYTE> dm = Defaults();
  const BYTE colour = DmGetMachineType(dm.data()) & 1;
  SetPrinterDevmode(dm);
  EXPECT_EQ(Ask(DC_COLORDEVICE), static_cast<DWORD>(colour));
  // Another driver's devmode of the same public size: short private part.
  std::vector<BYTE> foreign(dm.begin(), dm.begin() + kDmPublicSize + 16);
  Dm(foreign)->dmDriverExtra = 16;
  SetPrinterDevmode(foreign);
  EXPECT_EQ(Ask(DC_COLORDEVICE), kError);
  // An older public form.
  std::vector<BYTE> old(dm.begin(), dm.begin() + kDmPublicSize351);
  Dm(old)->dmSize = kDmPublicSize351;
  Dm(old)->dmDriverExtra = 0;
  SetPrinterDevmode(old);
  EXPECT_EQ(Ask(DC_COLORDEVICE), kError);
}

// DC_MEDIAREADY lists each tray's paper once, in tray order.
TEST_F(DeviceCapsTest, MediaReadyListsEachPaperOnce) {
  const LONG a4 = ItemGetById(ctx_, ItemId::dmPaperSize);
  ASSERT_NE(a4 & 0xFFFF, 0);
  for (int n = 0; n < 32; ++n) ItemSetById(ctx_, static_cast<WORD>(ItemId::zdmTrayField0 + n), 0);
  ItemSetById(ctx_, ItemId::zdmTrayField0, 1);
  ItemSetById(ctx_, ItemId::zdmTray1Paper, a4);
  ItemSetById(ctx_, static_cast<WORD>(ItemId::zdmTrayField0 + 1), 1);
  ItemSetById(ctx_, static_cast<WORD>(ItemId::zdmTray1Paper + 1), a4);
  EXPECT_EQ(UiCapsMediaReady(ctx_, nullptr), 1);
  std::vector<BYTE> out(2 * 128, kGuard);
  EXPECT_EQ(UiCapsMediaReady(ctx_, out.data()), 1);
  EXPECT_EQ(out[128], kGuard);
  // A tray without its presence bit does not count.
  ItemSetById(ctx_, ItemId::zdmTrayField0, 0);
  ItemSetById(ctx_, static_cast<WORD>(ItemId::zdmTrayField0 + 1), 0);
  EXPECT_EQ(UiCapsMediaReady(ctx_, nullptr), 0);
}

// DC_PRINTRATE and DC_PRINTRATEPPM: "PPM" of the driver's INI section.
TEST_F(DeviceCapsTest, PrintRateFromDriverIni) {
  EXPECT_EQ(Ask(DC_PRINTRATE), 0u);
  WCHAR ini[kNameChars] = {};
  WCHAR driver[kPathChars] = {};
  ASSERT_NE(PathGetDriverIniFor(printer_, ini), nullptr);
  ASSERT_NE(PrnGetDriverNameFor(printer_, driver), nullptr);
  ASSERT_TRUE(WritePrivateProfileStringW(driver, u"PPM", u"35", ini));
  EXPECT_EQ(Ask(DC_PRINTRATE), 35u);
  EXPECT_EQ(Ask(DC_PRINTRATEPPM), 35u);
}

// The form match: sizes within 1,000 of a form, a form number, a form
// name; a custom size; nothing.
TEST_F(DeviceCapsTest, MatchFormTable) {
  struct Case {
    const char* what;
    DWORD fields;
    SHORT paperSize, width, length;
    const char16_t* name;
    int answer;
    const char16_t* matched;
  };
  const Case cases[] = {
      {"A4 by size, 0.9 mm off", DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 2101, 2969, u"", 0, u"A4"},
      {"custom size", DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 1000, 1000, u"", 1, nullptr},
      {"form number 1", DM_PAPERSIZE, 1, 0, 0, u"", 0, u"Letter"},
      {"form number past the list", DM_PAPERSIZE, 200, 0, 0, u"", 2, nullptr},
      {"form name", DM_FORMNAME, 0, 0, 0, u"A5", 0, u"A5"},
      {"unknown form name", DM_FORMNAME, 0, 0, 0, u"A9", 2, nullptr},
      {"nothing to go by", 0, 0, 0, 0, u"", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DEVMODEW dm{};
    dm.dmSize = kDmPublicSize;
    dm.dmFields = c.fields;
    dm.dmPaperSize = c.paperSize;
    dm.dmPaperWidth = c.width;
    dm.dmPaperLength = c.length;
    std::u16string(c.name).copy(dm.dmFormName, 31);
    FORM_INFO_1W form{};
    EXPECT_EQ(UiMatchForm(printer_, &dm, &form), c.answer);
    if (c.matched) {
      EXPECT_EQ(std::u16string(dm.dmFormName), c.matched);
      EXPECT_TRUE(dm.dmFields & DM_FORMNAME);
      EXPECT_GT(dm.dmPaperSize, 0);
    } else {
      EXPECT_EQ(dm.dmFields & DM_FORMNAME, c.fields & DM_FORMNAME);
    }
    if (c.answer == 1) { EXPECT_EQ(form.Size.cx, 100000); }
  }
}

// A form name longer than the devmode's 32-character field is cut and
// terminated. The spooler's forms all have short names, so the write-back
// is shown with a form record of its own.
TEST_F(DeviceCapsTest, LongFormNameIsCut) {
  std::u16string longName(40, u'x');
  FORM_INFO_1W form{};
  form.pName = longName.data();
  form.Size = {210000, 297000};
  std::vector<BYTE> bytes(kDmPublicSize + 8, kGuard);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  UiWriteFormToDevmode(dm, form, 3);
  EXPECT_EQ(std::u16string(dm->dmFormName), std::u16string(31, u'x'));
  EXPECT_EQ(dm->dmPaperSize, 3);
  EXPECT_EQ(dm->dmPaperWidth, 2100);
  EXPECT_EQ(bytes[offsetof(DEVMODEW, dmLogPixels)], kGuard) << "nothing after the name field";
}

// DevQueryPrintEx: a missing record refuses, a record without devmode
// prints, a devmode is merged and its form written back; a bad devmode or a
// closed handle refuses.
TEST_F(DeviceCapsTest, QueryPrint) {
  EXPECT_FALSE(DevQueryPrintEx(nullptr));
  DEVQUERYPRINT_INFO info{};
  info.cbSize = sizeof info;
  info.Level = 1;
  info.hPrinter = printer_;
  EXPECT_TRUE(DevQueryPrintEx(&info));
  std::vector<BYTE> dm = Defaults();
  Dm(dm)->dmFields = (Dm(dm)->dmFields & ~(DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME)) | DM_PAPERSIZE;
  Dm(dm)->dmPaperSize = 1;
  info.pDevMode = Dm(dm);
  WCHAR error[16] = {u'?'};
  info.pszErrorStr = error;
  info.cchErrorStr = 16;
  info.cchNeeded = 77;
  EXPECT_TRUE(DevQueryPrintEx(&info));
  EXPECT_EQ(std::u16string(Dm(dm)->dmFormName), u"Letter");
  EXPECT_TRUE(Dm(dm)->dmFields & DM_FORMNAME);
  EXPECT_EQ(info.cchNeeded, 77u);
  EXPECT_EQ(error[0], u'?');
  // An unmatched form still prints, the devmode keeps its fields.
  Dm(dm)->dmFields = DM_PAPERSIZE;
  Dm(dm)->dmPaperSize = 500;
  EXPECT_TRUE(DevQueryPrintEx(&info));
  EXPECT_EQ(Dm(dm)->dmFields, static_cast<DWORD>(DM_PAPERSIZE));
  // A devmode whose size no form has.
  Dm(dm)->dmSize = 100;
  EXPECT_FALSE(DevQueryPrintEx(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  Dm(dm)->dmSize = kDmPublicSize;
}

// A closed handle gets the spooler's error from every context answer.
TEST_F(DeviceCapsTest, ClosedHandle) {
  HANDLE other = AddTestPrinter(u"Closed Printer");
  ASSERT_NE(other, nullptr);
  ClosePrinter(other);
  SetLastError(0);
  EXPECT_EQ(DrvDeviceCapabilities(other, nullptr, DC_PAPERS, nullptr, nullptr), kError);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DEVQUERYPRINT_INFO info{};
  std::vector<BYTE> dm = Defaults();
  info.hPrinter = other;
  info.pDevMode = Dm(dm);
  SetLastError(0);
  EXPECT_FALSE(DevQueryPrintEx(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A bad caller devmode fails the merge, not the process.
  std::vector<BYTE> bad(kDmHeaderBytes, 0);
  DmStoreU16(bad.data(), kDmOffSize, 40);
  EXPECT_EQ(Ask(DC_PAPERS, nullptr, reinterpret_cast<DEVMODEW*>(bad.data())), kError);
}

// A burst of twelve questions builds one context: the rest reuse it from
// the capability table of the cache.
TEST_F(DeviceCapsTest, BurstBuildsOneContext) {
  static int loads = 0;
  loads = 0;
  static BOOL (*real)(DriverContext*) = nullptr;
  real = CtxStepTable().loadImage;
  CtxStepTable().loadImage = [](DriverContext* c) {
    ++loads;
    return real(c);
  };
  CtxCacheExpire(1);
  const DWORD burst[] = {DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES, DC_BINS, DC_BINNAMES, DC_ENUMRESOLUTIONS,
                         DC_COLLATE, DC_STAPLE, DC_FIELDS, DC_TRUETYPE, DC_MEDIAREADY, DC_PAPERS};
  for (DWORD cap : burst) EXPECT_NE(Ask(cap), kError) << cap;
  EXPECT_EQ(loads, 1);
  CtxStepTable().loadImage = real;
}

}  // namespace
