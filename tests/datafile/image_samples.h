// A parse with something of every kind (rules of every statement, every
// feature kind, a variant, command lists, names and fonts), shared by the
// layout, checker and load tests and by the fuzz corpus maker.
#pragma once

#include <vector>

#include "datafile/image_compile.h"
#include "support/parse_builder.h"

namespace imgtest {

// A parse with something of every kind, used by the determinism and checker tests.
inline ParseBuilder SampleParse() {
  ParseBuilder b;
  b.Version(u"9.00");
  b.Judge(1, {{1, 8}, {2, 5}, {3, 1}});
  b.Judge(2, {{1, 13}, {2, 7}, {3, 2}});
  auto* item = b.Entry(b.st->items, 1);
  b.AddRow(item, DfItemRow{nullptr, 5, 1, 2, 0});
  b.AddRow(item, DfItemRow{nullptr, 9, 0, 1, 2});
  auto* action = b.Entry(b.st->actions, 1);
  b.AddRow(action, DfActionRow{nullptr, 13, 0, 7});
  auto* transact = b.Entry(b.st->transacts, 1);
  b.AddRow(transact, DfTransactRow{nullptr, 1, 1});
  b.AddRow(transact, DfTransactRow{nullptr, 0, 1});
  auto* aa = b.Entry(b.st->alertActions, 1);
  b.AddRow(aa, DfAlertActionRow{nullptr, 1, 1, 539, 1001});
  auto* alert = b.Entry(b.st->alerts, 1);
  b.AddRow(alert, DfAlertRow{nullptr, 2, 3, 0x30, 1, 0, 1});
  b.Exclusive(108, 2, 0, 1, 1, 1, 0, 2);
  b.Exclusive(113, 0, 1, 0, 0, 1);

  auto* paper = b.Feature(108, 8, kUiPickPage);
  auto* a4 = b.Option(paper, 5, "A4");
  a4->paperWidth = 2100;
  a4->paperLength = 2970;
  b.Row(a4, 600, 2026, 100, 100, 4760, 6815);
  b.Row(a4, 600, 2027, 100, 100, 6815, 4760, 138, 1);
  b.Option(paper, 9, "LETTER");
  paper->defaultIndex = 1;
  b.Commands(paper, "@PJL SET PAPER=", "\r\n");
  auto* tray = b.Feature(113, 13, kUiPickSlot);
  b.Papers(b.Option(tray, 7, "TRAY1"), {5, 9});
  b.Option(tray, 8, nullptr);
  auto* fonts = b.Feature(900, 1200, kUiFontTbl);
  b.Pairs(b.Option(fonts, 41), {{"Arial", "Helvetica"}, {"Times New Roman", "Times"}});
  b.Boolean(b.Feature(138, 69, kUiBoolean), 1, "ON", "OFF");
  b.Numeric(b.Feature(187, 87, kUiNumeric), 100, 25, 400);
  b.String(b.Feature(199, 10001, kUiString), 77);
  b.Variant(paper, 2);
  b.CommandString(1, "@PJL JOB\r\n");
  b.st->header->groups[DF_GROUP_JOBSTART] = ParseBuilder::List(
      0, {ParseBuilder::Node(kCmdString, 0, 1),
          ParseBuilder::Node(kCmdNested, 0, 0,
                             ParseBuilder::List(1, {ParseBuilder::Node(kCmdFeature, 108)},
                                                {ParseBuilder::Node(kCmdFonts)}))});
  b.st->header->uiResDllName = ParseBuilder::Wide(u"ZEMARES.DLL");
  b.Fonts(false, {{1, "Courier"}, {2, "Letter Gothic"}});
  b.Fonts(true, {{10, "Barcode"}});
  return b;
}

// The sample's image bytes (empty when it cannot be built).
inline std::vector<BYTE> SampleImageBytes() {
  DataImage* image = ImgSerialize(SampleParse().st);
  if (!image) return {};
  const BYTE* p = ImgBytes(image);
  std::vector<BYTE> bytes(p, p + ImgTotalSize(image));
  ImgFree(image);
  return bytes;
}

}  // namespace imgtest
