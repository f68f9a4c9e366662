// Creating, resetting and destroying a device: the settings read into the
// Pdev, the GDIINFO and DEVINFO records, the magic test of every call.
#include "device_fixture.h"
#include <functional>

#include "settings/item_ids.h"
#include "win/sysinfo.h"
#include "win/wcrt.h"

namespace {

// The device is enabled once per row with only item 14 set, and the GDIINFO fields that scale with
// it are compared. The derived values are proportional to the dpi: the style step is dpi / 25 (600
// gives 24, 1200 gives 48), and the diagonal aspect is 848 scaled from 600 dpi.
TEST_F(DeviceTest, GdiInfoFollowsTheResolution) {
  struct Case {
    LONG resolution;  // item 14
    ULONG dpi;
    // The diagonal of the pixel aspect, about 1.414 times the dpi. The 1200 dpi row expects 1696,
    // twice the 848 of 600 dpi, and not the 1697 that truncating 1200 * sqrt(2) would give.
    ULONG aspectXY;
    LONG styleStep;
    ULONG halftone;
  };
  const Case cases[] = {
      {.resolution = 600, .dpi = 600, .aspectXY = 848, .styleStep = 24, .halftone = 7},
      // 0 means 600
      {.resolution = 0, .dpi = 600, .aspectXY = 848, .styleStep = 24, .halftone = 7},
      {.resolution = 1200, .dpi = 1200, .aspectXY = 1696, .styleStep = 48, .halftone = 11},
      {.resolution = 150, .dpi = 150, .aspectXY = 212, .styleStep = 6, .halftone = 3},
      {.resolution = 300, .dpi = 300, .aspectXY = 424, .styleStep = 12, .halftone = 5},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Enable({{ItemId::dmPrintQuality, c.resolution}})) << c.resolution;
    EXPECT_EQ(gdi_.ulLogPixelsX, c.dpi);
    EXPECT_EQ(gdi_.ulLogPixelsY, c.dpi);
    EXPECT_EQ(gdi_.ulAspectX, c.dpi);
    EXPECT_EQ(gdi_.ulAspectXY, c.aspectXY) << c.resolution;
    EXPECT_EQ(gdi_.xStyleStep, 1);
    EXPECT_EQ(gdi_.denStyleStep, c.styleStep) << c.resolution;
    EXPECT_EQ(gdi_.ulHTPatternSize, c.halftone) << c.resolution;
    // Ends this row's device before the next Enable builds another one.
    Disable();
  }
}

// With the default settings the printable area is 4760 x 6816 dots on a sheet of 4960 x 7016. The
// left offset of 100 is half the difference in width, (4960 - 4760) / 2.
TEST_F(DeviceTest, GdiInfoSizesAndFixedFields) {
  ASSERT_TRUE(Enable());
  EXPECT_EQ(gdi_.ulVersion, 0x500u);
  EXPECT_EQ(gdi_.ulTechnology, 2u);
  EXPECT_EQ(gdi_.ulHorzRes, 4760u);
  EXPECT_EQ(gdi_.ulVertRes, 6816u);
  // Printable 4760 x 6816 dots at 600 dpi = 2015 x 2885 (0.1 mm), given to
  // GDI negated in micrometres.
  EXPECT_EQ(static_cast<LONG>(gdi_.ulHorzSize), -201500);
  // 6816 * 254 / 600 is 2885.4, cut to 2885 tenths of a millimetre, then times -100. The field is
  // unsigned, so the cast is needed to see the negative value.
  EXPECT_EQ(static_cast<LONG>(gdi_.ulVertSize), -288500);
  EXPECT_EQ(gdi_.szlPhysSize.cx, 4960);
  EXPECT_EQ(gdi_.szlPhysSize.cy, 7016);
  EXPECT_EQ(gdi_.ptlPhysOffset.x, 100);
  EXPECT_EQ(gdi_.flTextCaps, 0x581Fu);
  EXPECT_EQ(gdi_.ulPrimaryOrder, 4u);
  EXPECT_EQ(gdi_.flHTFlags, 2u);
  EXPECT_EQ(gdi_.ciDevice.Red.x, 6380);
  EXPECT_EQ(gdi_.ciDevice.MagentaInYellowDye, 10000);
  EXPECT_EQ(gdi_.ulVRefresh, 0u) << "everything after flHTFlags is zero";
  // The Pdev holds the same dot counts that GDI was told in ulHorzRes and ulVertRes.
  EXPECT_EQ(pdev_->bandWidth, 4760);
  EXPECT_EQ(pdev_->pageHeight, 6816);
  Disable();
  ASSERT_TRUE(Enable({{ItemId::zdmExtPrintArea, 2}}));
  // In this mode the size is positive whole millimetres, rounded down: 201.5 becomes 201 and 288.5
  // becomes 288.
  EXPECT_EQ(gdi_.ulHorzSize, 201u) << "millimetres";
  EXPECT_EQ(gdi_.ulVertSize, 288u);
}

// Checks how raster mode, colour process, colour setting and mono surface together choose the
// pixel layout reported to GDI. The halftone format follows the surface and not the reported
// colours: a row may report 1 bit and 2 colours and still expect format 6, because its surface is
// 24-bit.
TEST_F(DeviceTest, ColourModeTable) {
  struct Case {
    LONG raster, process, color, mono;
    // Bits are per plane, so 8 bits in 3 planes and 24 bits in 1 plane both describe 24-bit
    // colour, with 0xFFFFFF colours.
    ULONG bits, planes, colors, palReg, htFormat;
  };
  const Case cases[] = {
      {.raster = 1, .process = 1, .color = 1, .mono = 0,
       .bits = 1, .planes = 1, .colors = 2, .palReg = 2, .htFormat = 0},
      {.raster = 1, .process = 1, .color = 2, .mono = 0,
       .bits = 8, .planes = 3, .colors = 0xFFFFFF, .palReg = 0xFFFFFF, .htFormat = 6},
      {.raster = 1, .process = 0, .color = 1, .mono = 0,
       .bits = 8, .planes = 3, .colors = 0xFFFFFF, .palReg = 0xFFFFFF, .htFormat = 6},
      {.raster = 0, .process = 1, .color = 2, .mono = 0,
       .bits = 1, .planes = 1, .colors = 8, .palReg = 20, .htFormat = 6},
      // 1-bit colours, but the surface is 24-bit
      {.raster = 0, .process = 1, .color = 1, .mono = 0,
       .bits = 1, .planes = 1, .colors = 2, .palReg = 2, .htFormat = 6},
      // ... unless the mono device surface is on
      {.raster = 0, .process = 1, .color = 1, .mono = 1,
       .bits = 1, .planes = 1, .colors = 2, .palReg = 2, .htFormat = 0},
      {.raster = 0, .process = 2, .color = 2, .mono = 0,
       .bits = 24, .planes = 1, .colors = 0xFFFFFF, .palReg = 0xFFFFFF, .htFormat = 6},
      {.raster = 0, .process = 3, .color = 2, .mono = 0,
       .bits = 8, .planes = 3, .colors = 0xFFFFFF, .palReg = 0xFFFFFF, .htFormat = 6},
  };
  for (const Case& c : cases) {
    // All four items are given in every row, so no result depends on a default or on the row
    // before.
    ASSERT_TRUE(Enable({{ItemId::zdmImagePrint, c.raster}, {ItemId::zdmColorProcess, c.process}, {ItemId::dmColor, c.color},
                        {ItemId::zdmHiddenFunc30, c.mono}}));
    const std::string at = "raster " + std::to_string(c.raster) + " process " +
                           std::to_string(c.process) + " colour " + std::to_string(c.color);
    EXPECT_EQ(gdi_.cBitsPixel, c.bits) << at;
    EXPECT_EQ(gdi_.cPlanes, c.planes) << at;
    EXPECT_EQ(gdi_.ulNumColors, c.colors) << at;
    EXPECT_EQ(gdi_.ulNumPalReg, c.palReg) << at;
    EXPECT_EQ(gdi_.ulHTOutputFormat, c.htFormat) << at;
    Disable();
  }
}

// Some Pdev fields are not plain copies of their item, because another setting can override them.
// Each block enables a device with one such combination and reads the resulting field.
TEST_F(DeviceTest, SettingsThatDependOnOthers) {
  // Pass-through turns raster mode off, whatever item 174 says.
  ASSERT_TRUE(Enable({{ItemId::zdmImagePrint, 1}, {ItemId::zdmKavelo, 1}}));
  EXPECT_EQ(pdev_->rasterMode, 0);
  EXPECT_EQ(pdev_->passThrough, 1);
  Disable();
  // Item 456 makes a device with neither raster mode nor colour process use process 2.
  ASSERT_TRUE(Enable({{ItemId::zdmImagePrint, 0}, {ItemId::zdmKavelo, 0}, {ItemId::zdmColorProcess, 0},
                      {ItemId::zdmHidden2Func9, 1}}));
  EXPECT_EQ(pdev_->colorProcess, 2);
  Disable();
  ASSERT_TRUE(Enable({{ItemId::zdmImagePrint, 1}}));
  EXPECT_EQ(pdev_->colorProcess, 0) << "not in raster mode";
  EXPECT_EQ(pdev_->orientation, 0);
  // Tenths of a millimetre, rounded down: 4760 * 254 / 600 = 2015.07.
  EXPECT_EQ(pdev_->printableWidth01mm, 2015);
}

// plainFit stays 1 only while nothing alters how the page lands on the paper. The paper rows sit
// one dot past the default printable area of 4760 x 6816, so they pin the exact limit. N-up alone
// does not clear it: kind 9 does, kind 3 does not.
TEST_F(DeviceTest, PlainFit) {
  struct Case {
    std::map<WORD, LONG> items;
    DWORD plain;
  };
  const Case cases[] = {
      {{}, 1},
      {{{ItemId::zdmDstPaperPrnLengthDot, 6817}}, 0},  // the output paper is longer
      {{{ItemId::zdmDstPaperPrnWidthDot, 4761}}, 0},
      {{{ItemId::zdmFuncSelectNup, 1}, {ItemId::zdmNUPPOSTKind, 9}}, 0},
      {{{ItemId::zdmFuncSelectNup, 1}, {ItemId::zdmNUPPOSTKind, 3}}, 1},
      {{{ItemId::zdmScaleH, 101}}, 0},
      {{{ItemId::zdmScaleV, 101}}, 0},
      {{{ItemId::zdmPrnMethod, 5}}, 0},
      {{{ItemId::zdmPrnMethod, 7}}, 0},
  };
  for (const Case& c : cases) {
    // Each row must depart from the defaults only by its own items. The N-up row with kind 3
    // expects 1 and would fail if the longer paper of an earlier row were still set.
    FakeReset();
    ASSERT_TRUE(Enable(c.items));
    EXPECT_EQ(pdev_->plainFit, c.plain);
    // Print methods 5 and 7 both clear plainFit, but only 7 sets this flag.
    EXPECT_EQ(pdev_->printMethod7, pdev_->printMethod == 7 ? 1u : 0u);
    Disable();
  }
}

// The flags are compared whole, so an extra capability bit fails the test just as a missing one
// does.
TEST_F(DeviceTest, DevInfoCaps) {
  ASSERT_TRUE(Enable());
  EXPECT_EQ(devinfo_.flGraphicsCaps, 0x1Fu | GCAPS_DONTJOURNAL);
  EXPECT_EQ(devinfo_.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
  EXPECT_NE(devinfo_.hpalDefault, nullptr);
  // DEVINFO hands GDI the Pdev's own palette handle, not a second palette.
  EXPECT_EQ(devinfo_.hpalDefault, pdev_->palette);
  EXPECT_EQ(devinfo_.cFonts, 0u);
  Disable();
  // An EMF job that no filter turns raw lets GDI journal; ICM when asked for.
  ASSERT_TRUE(Enable({{ItemId::zdmExtOutputEMFSpool, 1}, {ItemId::zdmColorMatching, 1}, {ItemId::zdmICMType, 1}}));
  EXPECT_EQ(devinfo_.flGraphicsCaps, 0x1Fu | GCAPS_ICM);
  Disable();
  // Raster mode is tested from fresh settings, since the EMF and ICM items used above would change
  // the flags expected below.
  FakeReset();
  // Raster mode on a 1-bit surface: forced dither with the halftone cell.
  ASSERT_TRUE(Enable({{ItemId::zdmImagePrint, 1}, {ItemId::zdmColorProcess, 1}, {ItemId::dmColor, 1}}));
  EXPECT_EQ(devinfo_.flGraphicsCaps, 0x430u | GCAPS_DONTJOURNAL | GCAPS_FORCEDITHER);
  EXPECT_EQ(devinfo_.cxDither, 8);
  EXPECT_EQ(devinfo_.iDitherFormat, static_cast<ULONG>(BMF_1BPP));
}

// The default font is filled in only when zdmHiddenFunc4 is on, and its charset follows the code
// page. Code page 932 gives charset 128, while the ANSI variable font keeps charset 0.
TEST_F(DeviceTest, DefaultFontAndCharset) {
  EngPlatSetCodePage(932, 932);
  ASSERT_TRUE(Enable({{ItemId::zdmHiddenFunc4, 1}}));
  // Integer arithmetic: 6300 / 72 is 87.5, cut to 87. The width of 43 expected next is half of
  // that, cut again.
  EXPECT_EQ(devinfo_.lfDefaultFont.lfHeight, (600 * 10 + 300) / 72);
  EXPECT_EQ(devinfo_.lfDefaultFont.lfWidth, 43);
  EXPECT_EQ(devinfo_.lfDefaultFont.lfCharSet, 128);
  EXPECT_EQ(devinfo_.lfDefaultFont.lfFaceName[0], u'\u660E');
  EXPECT_EQ(devinfo_.lfAnsiVarFont.lfCharSet, 0);
  EXPECT_EQ(devinfo_.lfAnsiFixFont.lfHeight, devinfo_.lfDefaultFont.lfHeight);
  Disable();
  EngPlatSetCodePage(1252, 437);
  ASSERT_TRUE(Enable({{ItemId::zdmHiddenFunc4, 0}}));
  EXPECT_EQ(devinfo_.lfDefaultFont.lfHeight, 0);
  EXPECT_EQ(devinfo_.lfDefaultFont.lfCharSet, 0);
  Disable();
  EngPlatSetCodePage(65001, 437);  // not in the table
  ASSERT_TRUE(Enable({{ItemId::zdmHiddenFunc4, 1}}));
  EXPECT_EQ(devinfo_.lfDefaultFont.lfCharSet, 0);
  // The code pages are set apart from any device, so disabling one does not reset them; the test
  // puts both back to 0 itself.
  EngPlatSetCodePage(0, 0);
}

// Calls the two lookups directly, without a device. The resolutions sit on the edges of the steps:
// 400 gives 7 and 399 gives 5, 180 gives 5 and 179 gives 3. A resolution between two steps takes
// the lower one, which is why 600 dpi has a cell of 7 elsewhere in these tests.
TEST(DeviceCaps, HalftoneAndCharsetTables) {
  const std::pair<ULONG, ULONG> halftone[] = {{2400, 15}, {1800, 13}, {1200, 11}, {900, 9},
                                              {400, 7},   {399, 5},   {180, 5},   {179, 3}};
  for (auto [res, size] : halftone) {
    EXPECT_EQ(HalftonePatternSize(res, res, FALSE), size) << res;
    // With the last argument TRUE the cell is two smaller at every step, down to 1 at 179 dpi.
    EXPECT_EQ(HalftonePatternSize(res, res, TRUE), size - 2) << res;
  }
  EXPECT_EQ(HalftonePatternSize(1200, 300, FALSE), 5u) << "the smaller resolution counts";
  // out[0] receives the charset and out[1] the code page. The last argument says what the first
  // one is: 2 for a code page (949 finds charset 129), 1 for a charset (222 finds code page 874).
  ULONG out[2] = {};
  EXPECT_TRUE(CharsetFromCodePage(949, out, 2));
  EXPECT_EQ(out[0], 129u);
  EXPECT_TRUE(CharsetFromCodePage(222, out, 1));
  EXPECT_EQ(out[1], 874u);
  EXPECT_FALSE(CharsetFromCodePage(437, out, 2));
  // 932 is a known code page, so this call is refused for its lookup kind, 3.
  EXPECT_FALSE(CharsetFromCodePage(932, out, 3));
}

// Makes Enable fail at three different points. Each fault is switched off before the next is set,
// so that every null result has a single cause.
TEST_F(DeviceTest, EnableFailsCleanly) {
  Fake().failCreate = true;
  EXPECT_EQ(Enable(), nullptr);
  Fake().failCreate = false;
  Fake().failMerge = true;
  EXPECT_EQ(Enable(), nullptr);
  Fake().failMerge = false;
  GrSetModule(nullptr);
  EXPECT_EQ(Enable(), nullptr) << "no module handle";
  // Counted after all three failures: none may leave a palette behind.
  EXPECT_EQ(EngPlatLivePalettes(), 0u);
}

// Calls DrvEnablePDEV itself in order to pass a DEVMODE of its own. The 16 private bytes after the
// 220 public ones must be copied too, so the comparison covers all 236.
TEST_F(DeviceTest, EnableTakesTheDevmodeCopyAndMergeFlags) {
  std::vector<BYTE> dm(220 + 16, 0x5A);
  const WORD size = 220, extra = 16;
  // Offsets 68 and 70 are dmSize and dmDriverExtra in DEVMODEW; together they give the length to
  // copy.
  memcpy(&dm[68], &size, 2);
  memcpy(&dm[70], &extra, 2);
  DHPDEV dh = DrvEnablePDEV(reinterpret_cast<DEVMODEW*>(dm.data()), nullptr, 0, nullptr,
                            sizeof(gdi_), reinterpret_cast<ULONG*>(&gdi_), sizeof(devinfo_),
                            &devinfo_, hdev_, nullptr, &printer_);
  pdev_ = reinterpret_cast<Pdev*>(dh);
  ASSERT_NE(pdev_, nullptr);
  EXPECT_EQ(Fake().lastMergeFlags, 0x10008u);
  ASSERT_NE(pdev_->devmodeCopy, nullptr);
  EXPECT_EQ(memcmp(pdev_->devmodeCopy, dm.data(), dm.size()), 0);
}

// The caller states sizes of 12 and 8 bytes, far less than the full records. The buffers are
// larger than the records, so a driver that ignored the sizes would overwrite the 0xEE filler and
// fail the checks instead of damaging the heap.
TEST_F(DeviceTest, CapsRecordsNeverPastTheCallersSize) {
  std::vector<BYTE> caps(sizeof(GDIINFO) + 8, 0xEE);
  std::vector<BYTE> info(sizeof(DEVINFO) + 8, 0xEE);
  DHPDEV dh = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, 12,
                            reinterpret_cast<ULONG*>(caps.data()), 8,
                            reinterpret_cast<DEVINFO*>(info.data()), hdev_, nullptr, &printer_);
  pdev_ = reinterpret_cast<Pdev*>(dh);
  ASSERT_NE(pdev_, nullptr);
  // The first byte past the stated size, where an overrun would show first.
  EXPECT_EQ(caps[12], 0xEE);
  EXPECT_EQ(info[8], 0xEE);
}

// Every entry point must refuse a Pdev whose head or tail magic is wrong, report
// ERROR_INVALID_PARAMETER and draw nothing. The surface is made first, while the device is still
// valid, because DrvEnableSurface is itself one of the calls that must fail.
TEST_F(DeviceTest, AChangedMagicFailsEveryCall) {
  ASSERT_TRUE(Enable());
  SURFOBJ* so = Surface();
  ASSERT_NE(so, nullptr);
  ddi::PathBuilder path;
  path.MoveTo(ddi::Pt(0, 0)).LineTo(ddi::Pt(10, 10));
  ddi::Brush brush;
  brush.SetSolid(0);
  LINEATTRS la{};
  // One magic is damaged at a time and restored at the end of the pass, so a call that tested only
  // one of the two would be caught.
  for (DWORD* magic : {&pdev_->headMagic, &pdev_->tailMagic}) {
    const DWORD saved = *magic;
    *magic ^= 1;
    struct Call {
      const char* name;
      // Returns true when the call failed, which hides the differing failure values: FALSE, 0 or a
      // null pointer.
      std::function<bool()> fails;
    };
    // Several calls pass null for most arguments, so the magic has to be tested before those
    // arguments are read.
    const Call calls[] = {
        {"StrokePath", [&] { return !DrvStrokePath(so, path.Get(), nullptr, nullptr, brush.Get(), nullptr, &la, 0x0D0D); }},
        {"FillPath", [&] { return !DrvFillPath(so, path.Get(), nullptr, brush.Get(), nullptr, 0x0D0D, FP_ALTERNATEMODE); }},
        {"StrokeAndFillPath", [&] { return !DrvStrokeAndFillPath(so, path.Get(), nullptr, nullptr, brush.Get(), &la, brush.Get(), nullptr, 0x0D0D, 1); }},
        {"Escape", [&] { return DrvEscape(so, 20, 0, nullptr, 8, &la) == 0; }},
        {"EnableSurface", [&] { return DrvEnableSurface(dhpdev()) == nullptr; }},
        {"StartBanding", [&] { POINTL p; return !DrvStartBanding(so, &p); }},
        {"NextBand", [&] { POINTL p; return !DrvNextBand(so, &p); }},
        {"StartDoc", [&] { return !DrvStartDoc(so, nullptr, 1); }},
        {"StartPage", [&] { return !DrvStartPage(so); }},
        {"SendPage", [&] { return !DrvSendPage(so); }},
        {"EndDoc", [&] { return !DrvEndDoc(so, 0); }},
        {"ResetPDEV", [&] { return !DrvResetPDEV(dhpdev(), dhpdev()); }},
        {"BitBlt", [&] { return !DrvBitBlt(so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0xCCCC); }},
        {"TextOut", [&] { return !DrvTextOut(so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D); }},
        {"QueryFontTree", [&] { return DrvQueryFontTree(dhpdev(), 0, 1, 0, nullptr) == nullptr; }},
    };
    for (const Call& c : calls) {
      // Cleared before each call so that an error left by the previous one cannot pass for this
      // one's.
      SetLastError(0);
      EXPECT_TRUE(c.fails()) << c.name;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.name;
    }
    SetLastError(0);
    // This call returns nothing, so the last error is the only sign that it refused.
    DrvCompletePDEV(dhpdev(), hdev_);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(DlRecords(pdev_).empty()) << "nothing was drawn";
    *magic = saved;
  }
  SetLastError(0);
  // This query returns 0 on a valid device as well, so only the untouched last error shows that
  // the magic was accepted.
  EXPECT_EQ(DrvEscape(so, 20, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), 0u) << "a valid device again";
}

// The first device never has kPdevDocStarted set, so DrvResetPDEV must leave the new device's page
// number at 0 and mark neither device as continued.
TEST_F(DeviceTest, ResetOutsideADocumentCarriesNothing) {
  ASSERT_TRUE(Enable());
  Pdev* first = pdev_;
  // Detaches the first device from the fixture so that Enable can make a second one beside it.
  // From here the test must disable the first itself.
  pdev_ = nullptr;
  ASSERT_TRUE(Enable());
  Pdev* second = pdev_;
  first->pageNumber = 3;
  EXPECT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(first), reinterpret_cast<DHPDEV>(second)));
  EXPECT_EQ(second->pageNumber, 0);
  EXPECT_EQ(second->flags & kPdevContinued, 0u);
  EXPECT_EQ(first->flags & kPdevContinued, 0u);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(first));
}

// With kPdevDocStarted set on the old device, the reset carries page number, job id, job name and
// job strings to the new one and marks both as continued. The document state is written straight
// into the Pdev, so no document has to be started.
TEST_F(DeviceTest, ResetInsideADocumentContinuesTheJob) {
  ASSERT_TRUE(Enable());
  Pdev* first = pdev_;
  pdev_ = nullptr;
  ASSERT_TRUE(Enable({{ItemId::zdmImagePrint, 1}}));
  Pdev* second = pdev_;
  first->flags |= kPdevDocStarted;
  first->pageNumber = 2;
  first->jobId = 77;
  const char name[] = "Report";
  first->jobName = const_cast<char*>(name);
  // The length leaves out the terminator, yet the copy is later compared as a C string, so the
  // reset must terminate it.
  first->jobNameLength = 6;
  // Here the length of 5 does count the terminator of "U123".
  GrItemSetText(first->context, ItemId::zdmUserCode, "U123", 5);
  EXPECT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(first), reinterpret_cast<DHPDEV>(second)));
  EXPECT_EQ(second->pageNumber, 2);
  EXPECT_EQ(second->jobId, 77u);
  EXPECT_EQ(second->flags & (kPdevContinued | kPdevDocStarted), kPdevContinued | kPdevDocStarted);
  EXPECT_NE(first->flags & kPdevContinued, 0u);
  ASSERT_NE(second->jobName, nullptr);
  EXPECT_NE(second->jobName, first->jobName) << "a copy in the new device's arena";
  EXPECT_STREQ(second->jobName, "Report");
  EXPECT_EQ(FakeText(second->context, ItemId::zdmUserCode), "U123") << "job strings carried in raster mode";
  // The name is a local array of this test and not the device's memory, so it is taken away before
  // the device is disabled.
  first->jobName = nullptr;
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(first));
}

// When the process is SPLWOW64.EXE in the Windows directory, EMF spooling is on even though its
// item is 0, but only on systems later than 6.1. The expected value is worked out from the running
// system: 6.1 gives 0, 6.2 and 10.0 give 1.
TEST_F(DeviceTest, InsideTheHelperProcessEmfIsForced) {
  WCHAR windows[MAX_PATH];
  ASSERT_TRUE(SysGetWindowsFilePath(windows, MAX_PATH, u"SPLWOW64.EXE"));
  Fake().exePath = windows;
  OSVERSIONINFOW os{};
  os.dwOSVersionInfoSize = sizeof(os);
  ASSERT_TRUE(GetVersionExW(&os));
  ASSERT_TRUE(Enable({{ItemId::zdmExtOutputEMFSpool, 0}}));
  const bool after61 = os.dwMajorVersion > 6 || (os.dwMajorVersion == 6 && os.dwMinorVersion > 1);
  EXPECT_EQ(pdev_->emfSpoolExtension, after61 ? 1u : 0u);
  // The size of OSVERSIONINFOW: five 4-byte fields and 128 two-byte characters, 20 + 256.
  EXPECT_EQ(pdev_->osVersion.dwOSVersionInfoSize, 276u);
}

// The path is built from the directory of the driver file. TRUE asks for the library's full path,
// FALSE for the directory alone, and the directory also ends up in the PATH of the process.
TEST_F(DeviceTest, OutputLibraryPathAndProcessPath) {
  ASSERT_TRUE(Enable());
  WCHAR buffer[MAX_PATH];
  ASSERT_TRUE(PdevGetOutputLibraryPath(pdev_, pdev_->printer, buffer, MAX_PATH, TRUE));
  EXPECT_EQ(std::u16string(buffer), u"C:\\Zema\\Drivers\\zemaport.dll");
  ASSERT_TRUE(PdevGetOutputLibraryPath(pdev_, pdev_->printer, buffer, MAX_PATH, FALSE));
  EXPECT_EQ(std::u16string(buffer), u"C:\\Zema\\Drivers");
  WCHAR path[4096];
  const DWORD n = GetEnvironmentVariableW(u"PATH", path, 4096);
  ASSERT_GT(n, 0u);
  EXPECT_NE(WStrStr(path, u"C:\\Zema\\Drivers"), nullptr);
  // Once is enough: a second call does not add the directory again.
  ASSERT_TRUE(PdevGetOutputLibraryPath(pdev_, pdev_->printer, buffer, MAX_PATH, FALSE));
  // An unchanged length shows that nothing was appended.
  EXPECT_EQ(GetEnvironmentVariableW(u"PATH", path, 4096), n);

  Fake().driverPath = u"zemagr.dll";  // no directory part
  EXPECT_FALSE(PdevGetOutputLibraryPath(pdev_, pdev_->printer, buffer, MAX_PATH, FALSE));
  // On failure the buffer is emptied, so no path from an earlier call remains in it.
  EXPECT_EQ(buffer[0], 0);
  // The directory is 243 characters long, which would still fit a buffer of MAX_PATH (260). The
  // refusal therefore comes from the function's own limit and not from the buffer size.
  Fake().driverPath = u"C:\\" + std::u16string(240, u'd') + u"\\x.dll";  // over 240 characters
  EXPECT_FALSE(PdevGetOutputLibraryPath(pdev_, pdev_->printer, buffer, MAX_PATH, FALSE));
}

}  // namespace
