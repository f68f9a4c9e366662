// The PJL-line interface's answers on each model table, kept as golden
// texts (tests/fixtures/api/pjl_<model>.txt): one scenario of calls per
// table, its transcript compared line by line. The table follows the
// printer's driver name, so each scenario runs on a printer of a driver
// registered under that model's name with the built-in model's files.
// Beside the goldens, checks of what the tables themselves imply.
//
// Regenerate after a deliberate change, and read the diff:
//   ZEMA_UPDATE_GOLDENS=1 build/asan/bin/api_tests --gtest_filter='ExcPjlGolden*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "api/exc_handle.h"
#include "api/zemaexc_pjl.h"
#include "datafile/image_cache.h"
#include "rules/datafile_steps.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

// The base every scenario hands over: the four required lines, a duplex
// binding in a booklet, a line of the caller's own, and a copy count.
constexpr const char* kBase =
    "@PJL SET APLPAGESIZE = A4 \r\n"
    "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
    "@PJL SET PAPER = A4 \r\n"
    "@PJL SET TRAY = TRAY1 \r\n"
    "@PJL SET DUPLEX = ON \r\n"
    "@PJL SET BINDING = LEFT \r\n"
    "@PJL SET BOOKLET = BOOKLETF \r\n"
    "@PJL SET NUP = OFF \r\n"
    "@PJL SET MEDIATYPE = PLAIN \r\n"
    "@PJL SET CALLERVAR = 7 \r\n";

// A driver of the given name with the built-in model's library and data
// file, and a printer on it; the data file is written where the driver
// information says it is.
HANDLE AddModelPrinter(const char16_t* printer, const char16_t* driver) {
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = const_cast<LPWSTR>(driver);
  di.pDriverPath = const_cast<LPWSTR>(u"libzemagr.dll");
  di.pDataFile = const_cast<LPWSTR>(u"ZEMA.ZPD");
  di.pConfigFile = const_cast<LPWSTR>(u"libzemaui.dll");
  AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(printer);
  pi.pDriverName = const_cast<LPWSTR>(driver);
  pi.pPortName = const_cast<LPWSTR>(u"LPT1:");
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!added) return nullptr;
  ClosePrinter(added);
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(printer), &h, &defaults)) return nullptr;
  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
  std::string info(needed, '\0');
  if (!needed || !GetPrinterDriverW(h, nullptr, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed)) {
    ClosePrinter(h);
    return nullptr;
  }
  const WCHAR* path = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDataFile;
  const std::string text = zematest::ReadText(zematest::SourceDir() + "/data/model/ZEMAMODELA.ZPD");
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  const bool ok = !text.empty() && f != INVALID_HANDLE_VALUE &&
                  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  if (!ok) {
    ClosePrinter(h);
    return nullptr;
  }
  return h;
}

// The lines of a PJL text without their CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  const size_t end = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
  while (at < end) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos || nl > end) nl = end;
    size_t stop = nl;
    if (stop > at && text[stop - 1] == '\r') --stop;
    out.push_back(text.substr(at, stop - at));
    at = nl + 1;
  }
  return out;
}

std::vector<std::string> Items(const std::string& list) {
  std::vector<std::string> items;
  size_t at = 0;
  while (at < list.size() && list[at]) {
    const size_t nul = list.find('\0', at);
    items.push_back(list.substr(at, nul - at));
    at = nul + 1;
  }
  return items;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& i : items) s += " " + i;
  return s.empty() ? " (none)" : s;
}

struct Model {
  const char* key;  // the golden's name
  const char16_t* driver;
  const char* printer;
  const char16_t* wprinter;
};

// Test names and messages show the model's key.
void PrintTo(const Model& m, std::ostream* os) { *os << m.key; }

const Model kModels[] = {
    {"default", u"NORVA MODELA ZEMA", "Model A", u"Model A"},
    {"b", u"NORVA MODELB ZEMA", "Model B", u"Model B"},
    {"c", u"TERVOX MODELC ZEMA", "Model C", u"Model C"},
};

class ExcPjlGolden : public ::testing::TestWithParam<Model> {
 protected:
  void SetUp() override {
    zematest::ResetEngine();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    printer_ = AddModelPrinter(GetParam().wprinter, GetParam().driver);
    ASSERT_NE(printer_, nullptr) << GetLastError();
    h_ = ExcGetExclusive(GetParam().printer);
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override {
    ExcFreeExclusive(h_);
    ImgFreeProcessCache();
    if (printer_) ClosePrinter(printer_);
    zematest::ResetEngine();
  }
  template <typename F>
  std::string TwoCall(F call) {
    uint32_t len = 0;
    const int32_t first = call(0, nullptr, &len);
    if (len == 0) {
      EXPECT_EQ(first, 0);
      return {};
    }
    EXPECT_EQ(first, 1);
    std::string buf(len, '\xEE');
    EXPECT_EQ(call(len, buf.data(), &len), 0);
    EXPECT_EQ(buf.back(), '\0');
    return buf;
  }
  std::string Base() {
    return TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetCommandBase(h_, s, b, l); });
  }
  std::string Change() {
    return TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetCommandChange(h_, s, b, l); });
  }
  std::vector<std::string> Values(const char* name, int avail) {
    return Items(
        TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetCommandValue(h_, name, avail, s, b, l); }));
  }
  std::vector<std::string> Option(const char* name) {
    return Items(TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetPrinterOption(h_, name, s, b, l); }));
  }
  std::string Value(const char* name) {
    const std::string v =
        TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetPrinterValue(h_, name, s, b, l); });
    return v.empty() ? "(none)" : v.c_str();
  }

  // The transcript of the scenario, in the lines the golden keeps.
  std::string Transcript() {
    std::string t;
    auto text = [&](const std::string& s) {
      for (const std::string& l : Lines(s)) t += "  " + l + "\n";
    };
    uint32_t change = 0;
    int32_t r = ExcSetCommandBase(h_, kBase, &change);
    t += "base: " + std::to_string(r) + ", change " + std::to_string(change) + " bytes\n";
    text(Base());
    t += "change:\n";
    text(Change());
    t += "change again:" + std::string(Change().empty() ? " (none)" : " (text)") + "\n";
    for (const char* line :
         {"@PJL SET DUPLEX = OFF \r\n", "@PJL SET DUPLEX = ON \r\n", "@PJL SET BOOKLET = OFF \r\n",
          "@PJL SET BOOKLET = BOOKLETC \r\n", "@PJL SET NUP = 4IN1P1 \r\n", "@PJL SET NUP = OFF \r\n",
          "@PJL SET APLPAGELAYOUT = LANDSCAPE \r\n", "@PJL SET TRAY = MULTI \r\n", "@PJL SET PAPER = A3 \r\n",
          "@PJL SET APLPAGESIZE = LETTER \r\n", "@PJL SET MEDIATYPE = THICK \r\n", "@PJL SET BINDING = TOP \r\n",
          "@PJL SET SIMPLEXBINDING = TOP \r\n", "@PJL SET COLLATE = SORT \r\n"}) {
      r = ExcUpdateCommand(h_, line, &change);
      t += "update " + Lines(line)[0] + ": " + std::to_string(r) + ", change " + std::to_string(change) + " bytes\n";
      text(Change());
      t += "change again:" + std::string(Change().empty() ? " (none)" : " (text)") + "\n";
    }
    t += "base now:\n";
    text(Base());
    for (const char* name : {"COLLATE", "TRAY", "DUPLEX", "PAPER", "APLPAGESIZE", "MEDIATYPE", "NUP", "BINDING",
                             "SIMPLEXBINDING", "BOOKLET", "FORCEFEED", "COPIES", "PAPERSCALEH", "MARGINODD",
                             "DSTRESOLUTIONW", "COLORSELECT", "SCALETYPE", "NUPENCLOSURE", "OUTBIN"}) {
      t += std::string("values ") + name + ":" + Joined(Values(name, 0)) + "\n";
      t += std::string("values ") + name + " --available:" + Joined(Values(name, 1)) + "\n";
    }
    for (const char* name : {"COLLATE", "OUTBIN", "TRAY", "DUPLEX", "PAPER"})
      t += std::string("option ") + name + ":" + Joined(Option(name)) + "\n";
    for (const char* name : {"MEMORYSIZE", "USERCODE", "TRAYPAPER1", "TRAYPAPER2", "TRAYPAPER3", "TRAYPAPER4",
                             "MULTIPAPER", "TRAYPAPERORIENT1", "TRAYPAPERORIENT4", "MULTIPAPERORIENT",
                             "TRAYPAPERMEDIA1", "TRAYPAPERMEDIA4", "MULTIPAPERMEDIA"})
      t += std::string("value ") + name + ": " + Value(name) + "\n";
    for (int32_t kind = 0; kind <= 1; ++kind) {
      const std::vector<std::string> blocks = Items(
          TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetWaterMarkList(h_, kind, s, b, l); }));
      t += std::string("watermarks ") + (kind ? "image" : "text") + ": " + std::to_string(blocks.size()) +
           " stamp(s)\n";
      for (const std::string& b : blocks) text(b);
    }
    t += "ini-name: " +
         std::string(TwoCall([&](uint32_t s, char* b, uint32_t* l) {
                       return ExcGetIniFileName(GetParam().printer, s, b, l);
                     }).c_str()) +
         "\n";
    uint32_t len = 0;
    ExcGetDriverDevmode(GetParam().printer, 1, 0, nullptr, &len);
    std::vector<unsigned char> dm(len ? len : 1);
    r = ExcGetDriverDevmode(GetParam().printer, 1, len, reinterpret_cast<ZemaDevmodeA*>(dm.data()), &len);
    t += "devmode: " + std::to_string(r) + ", " + std::to_string(len) + " bytes";
    if (r == 0) {
      const auto* d = reinterpret_cast<const ZemaDevmodeA*>(dm.data());
      t += ", dmSize " + std::to_string(d->dmSize) + ", dmDriverExtra " + std::to_string(d->dmDriverExtra) +
           ", device \"" + std::string(reinterpret_cast<const char*>(d->dmDeviceName)) + "\", paper " +
           std::to_string(d->dmPaperSize) + ", orientation " + std::to_string(d->dmOrientation) + ", copies " +
           std::to_string(d->dmCopies) + ", duplex " + std::to_string(d->dmDuplex);
    }
    t += "\n";
    return t;
  }

  HANDLE printer_ = nullptr;
  ExcHandle* h_ = nullptr;
};

TEST_P(ExcPjlGolden, Transcript) {
  const std::string got = Transcript();
  const std::string path = zematest::SourceDir() + "/tests/fixtures/api/pjl_" + GetParam().key + ".txt";
  if (getenv("ZEMA_UPDATE_GOLDENS")) {
    ASSERT_TRUE(zematest::WriteText(path, got)) << path;
    return;
  }
  const std::vector<std::string> want = Lines(zematest::ReadText(path));
  const std::vector<std::string> have = Lines(got);
  ASSERT_FALSE(want.empty()) << "no golden at " << path;
  for (size_t i = 0; i < want.size() && i < have.size(); ++i)
    EXPECT_EQ(have[i], want[i]) << "line " << i + 1 << " of " << path;
  EXPECT_EQ(have.size(), want.size()) << path;
}

// A PJL line split into its name and value ("@PJL SET NAME = VALUE ").
struct Line {
  std::string name, value;
};
Line Split(const std::string& line) {
  Line l;
  const std::string head = "@PJL SET ";
  if (line.rfind(head, 0) != 0) return l;
  const size_t eq = line.find(" = ", head.size());
  if (eq == std::string::npos) return l;
  l.name = line.substr(head.size(), eq - head.size());
  l.value = line.substr(eq + 3);
  if (!l.value.empty() && l.value.back() == ' ') l.value.pop_back();
  return l;
}
const Line* Find(const std::vector<Line>& lines, const std::string& name) {
  for (const Line& l : lines)
    if (l.name == name) return &l;
  return nullptr;
}
std::vector<Line> Parsed(const std::string& text) {
  std::vector<Line> out;
  for (const std::string& s : Lines(text)) out.push_back(Split(s));
  return out;
}

// The change of each update follows the reporting rules line by line: it
// holds only lines of variables the base has, each in the library's own
// form; a line the request left as it was is reported only when the
// request did not stick; the applied line itself, when it sticks, never;
// and the base afterwards carries every reported value.
TEST_P(ExcPjlGolden, ForcedLinesFollowTheReportingRules) {
  ASSERT_GE(ExcSetCommandBase(h_, kBase, nullptr), 0);
  Change();
  const char* updates[][2] = {
      {"DUPLEX", "OFF"}, {"DUPLEX", "ON"},  {"BOOKLET", "OFF"},          {"BOOKLET", "BOOKLETC"},
      {"NUP", "4IN1P1"}, {"NUP", "OFF"},    {"APLPAGELAYOUT", "LANDSCAPE"}, {"TRAY", "MULTI"},
      {"PAPER", "A3"},   {"APLPAGESIZE", "LETTER"}, {"MEDIATYPE", "THICK"}, {"BINDING", "TOP"},
  };
  int reported = 0;
  for (const auto& u : updates) {
    const std::vector<Line> before = Parsed(Base());
    const std::string line = std::string("@PJL SET ") + u[0] + " = " + u[1] + " \r\n";
    uint32_t len = 0;
    const int32_t r = ExcUpdateCommand(h_, line.c_str(), &len);
    ASSERT_GE(r, 0) << line;
    const std::string text = Change();
    EXPECT_EQ(r == 1, !text.empty()) << line;
    EXPECT_EQ(text.size(), r == 1 ? len : 0u) << line;
    const std::vector<Line> after = Parsed(Base());
    for (const std::string& raw : Lines(text)) {
      ++reported;
      SCOPED_TRACE(line + " reported " + raw);
      const Line c = Split(raw);
      ASSERT_FALSE(c.name.empty()) << "not in the library's line form";
      EXPECT_EQ(raw, "@PJL SET " + c.name + " = " + c.value + " ");
      const Line* was = Find(before, c.name);
      ASSERT_NE(was, nullptr) << "a variable the base lacks";
      if (c.name == u[0]) {
        EXPECT_NE(c.value, u[1]) << "the applied line stuck and was still reported";
      } else {
        EXPECT_NE(c.value, was->value) << "reported without a change";
      }
      const Line* now = Find(after, c.name);
      ASSERT_NE(now, nullptr);
      EXPECT_EQ(now->value, c.value) << "the base did not take the reported value";
    }
    // A request that stuck is in the new base.
    const Line* applied = Find(after, u[0]);
    ASSERT_NE(applied, nullptr) << line;
    if (text.find(std::string("@PJL SET ") + u[0] + " = ") == std::string::npos) {
      EXPECT_EQ(applied->value, u[1]) << line;
    }
  }
  // Some of these force lines on every table (A3 paper moves the tray off
  // the first tray's A4), so the rules above were checked on real reports.
  EXPECT_GT(reported, 0);
}

// The value lists of the command variables that the tables alone decide
// (no condition and no alias in their rows), and the variables only
// table C has.
TEST_P(ExcPjlGolden, ValueListsOfTheTables) {
  ASSERT_GE(ExcSetCommandBase(h_, kBase, nullptr), 0);
  using V = std::vector<std::string>;
  const V media = {"PLAINORRECYCLED", "AUTO",    "PLAIN",   "RECYCLED", "SPECIAL", "COLOR",   "ENVELOPE",
                   "LETTERHEAD",      "LABELS",  "TRANSPARENCY", "THICK", "THICK2", "CUSTOM1", "CUSTOM2",
                   "CUSTOM3",         "CUSTOM4", "CUSTOM5", "CUSTOM6", "CUSTOM7", "CUSTOM8"};
  EXPECT_EQ(Values("MEDIATYPE", 0), media);
  EXPECT_EQ(Values("APLPAGESIZE", 0),
            (V{"A0", "A1", "A2", "A3", "A4", "A5", "A6", "JPOST", "JPOSTD", "JISB1", "JISB2", "JISB3", "JISB4",
               "JISB5", "JISB6", "HALFLETTER", "LETTER", "LEGAL", "LEDGER", "CUSTOM"}));
  EXPECT_EQ(Values("APLPAGELAYOUT", 0), (V{"PORTRAIT", "LANDSCAPE"}));
  EXPECT_EQ(Values("NUP", 0), (V{"2IN1P1", "2IN1P2", "4IN1P1", "4IN1P2", "4IN1P3", "4IN1P4", "9IN1P1", "9IN1P2",
                                 "9IN1P3", "9IN1P4", "16IN1P1", "16IN1P2", "16IN1P3", "16IN1P4", "OFF"}));
  EXPECT_EQ(Values("SCALETYPE", 0), (V{"PAPERDEFSCALE", "PAPERSCALE", "OFF"}));
  EXPECT_EQ(Values("DSTRESOLUTIONW", 0), (V{"600", "1200"}));
  EXPECT_EQ(Values("COLORSELECT", 0), (V{"MONO"}));
  EXPECT_EQ(Values("FORCEFEED", 0), (V{"SEF", "LEF", "ALL"}));
  EXPECT_EQ(Values("DUPLEX", 0), (V{"ON", "OFF"}));
  // Device values are no command variables: nothing to list.
  EXPECT_EQ(Values("TRAYPAPER1", 0), V{});
  // Only table C knows the fourth tray.
  const bool c = std::string(GetParam().key) == "c";
  EXPECT_EQ(Value("TRAYPAPER4") != "(none)", c);
  EXPECT_EQ(Value("TRAYPAPERORIENT4") != "(none)", c);
  // USERCODE is reported only while the user code is on (off by default).
  EXPECT_EQ(Value("USERCODE"), "(none)");
}

// Sorting is offered with a hard disk installed: the COLLATE value SORT
// is listed among the values and the installed options only while the
// hard-disk option (its device item and the item it stands for among the
// installed options) is on.
TEST_P(ExcPjlGolden, SortNeedsTheHardDisk) {
  ASSERT_GE(ExcSetCommandBase(h_, kBase, nullptr), 0);
  using V = std::vector<std::string>;
  for (int disk : {1, 0}) {
    SCOPED_TRACE("hard disk " + std::to_string(disk));
    ItemSetById(h_->ctx, ItemId::zdmOutputOptionTypeHDD, disk);
    ItemSetById(h_->ctx, ItemId::zdmOutOptionSupportHDD, disk);
    const V want = disk ? V{"SORT", "OFF"} : V{"OFF"};
    EXPECT_EQ(Option("COLLATE"), want);
    EXPECT_EQ(Values("COLLATE", 0), want);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ExcPjlGolden, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& i) { return std::string(i.param.key); });

}  // namespace
