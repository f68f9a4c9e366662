// `zema api`: loads libzemaexc through the stand-in loader, checks the
// printer's API version, opens one handle, asks Init for --version, and
// runs the command line's calls on it in order. Each answer is one or more
// stable lines: "NAME rc=N" and the fields that go with it.
#include "api_command.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/caps_all_layout.h"
#include "api/zemaexc_api.h"
#include "cli_text.h"
#include "print_command.h"
#include "win/loader.h"

namespace {

// Table of the library's entry points, filled by LoadApi. Each type comes from the header's own
// declaration through decltype, so a changed signature there shows up as a compile error at the
// calls here. The pointers lead into the loaded library and must not be used after FreeLibrary.
struct Api {
  decltype(&ZEMADrvCheckAPIVer) checkVersion;
  decltype(&ZEMADrvEnable) enable;
  decltype(&ZEMADrvInit) init;
  decltype(&ZEMADrvGetCaps) getCaps;
  decltype(&ZEMADrvGetStatus) getStatus;
  decltype(&ZEMADrvSetStatus) setStatus;
  decltype(&ZEMADrvGetDevmode) getDevmode;
  decltype(&ZEMADrvGetDevmodeEx) getDevmodeEx;
  decltype(&ZEMADrvSaveQualityData) saveQuality;
  decltype(&ZEMADrvRestoreQualityData) restoreQuality;
  decltype(&ZEMADrvGetLastError) lastError;
  decltype(&ZEMADrvDisable) disable;
};

// F is deduced from the table field passed in, so the cast matches the declared type of that
// entry. A missing export leaves null in the field and is named on stderr.
template <typename F>
bool Bind(HMODULE lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(GetProcAddress(lib, name));
  if (!*out) fprintf(stderr, "zema api: libzemaexc lacks %s\n", name);
  return *out != nullptr;
}

bool LoadApi(HMODULE lib, Api* a) {
  // The chain stops at the first export that is missing, so one name is reported and the fields
  // after it keep the caller's zero initialisation. After false the table is incomplete and the
  // caller must unload the library without calling through it.
  return Bind(lib, "ZEMADrvCheckAPIVer", &a->checkVersion) && Bind(lib, "ZEMADrvEnable", &a->enable) &&
         Bind(lib, "ZEMADrvInit", &a->init) && Bind(lib, "ZEMADrvGetCaps", &a->getCaps) &&
         Bind(lib, "ZEMADrvGetStatus", &a->getStatus) && Bind(lib, "ZEMADrvSetStatus", &a->setStatus) &&
         Bind(lib, "ZEMADrvGetDevmode", &a->getDevmode) && Bind(lib, "ZEMADrvGetDevmodeEx", &a->getDevmodeEx) &&
         Bind(lib, "ZEMADrvSaveQualityData", &a->saveQuality) &&
         Bind(lib, "ZEMADrvRestoreQualityData", &a->restoreQuality) &&
         Bind(lib, "ZEMADrvGetLastError", &a->lastError) && Bind(lib, "ZEMADrvDisable", &a->disable);
}

// A whole unsigned number (decimal, or hex after 0x); false otherwise.
bool ParseNumber(const std::string& text, uint32_t* out) {
  // strtoull accepts a sign and would wrap "-1" to a huge value without an error, so a leading
  // sign is refused before it is called.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  // strtoull reports overflow through errno but does not clear it on success, so a value left by
  // an earlier call would make a good number look bad.
  errno = 0;
  // Base 0 lets the prefix choose: "0x10" is 16, "10" is 10, and a leading zero means octal, so
  // "010" is 8.
  const unsigned long long v = strtoull(text.c_str(), &end, 0);
  // A leftover character refuses "12a", and a text without digits fails the same way because end
  // stays at its start. The largest number taken is 4294967295. On failure *out keeps its old
  // value.
  if (errno != 0 || *end != 0 || v > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

std::string Narrow(const uint16_t* wide, size_t max) {
  std::u16string w;
  // The index is tested before the unit is read, so a name that fills its field without a
  // terminator ends at max and nothing behind the field is touched.
  for (size_t i = 0; i < max && wide[i]; ++i) w.push_back(static_cast<char16_t>(wide[i]));
  return zemacli::Shown(zemacli::Utf8(w));
}

// The status ids of id 0's bitmap, as ranges "1-36 38-43 ...".
std::string IdRanges(const uint8_t* bits, uint32_t length) {
  std::string out;
  uint32_t start = 0;
  // The loop runs one id past the last bit. That extra id counts as not set, which closes a range
  // still open at the end of the bitmap. With length 1 and the byte 0xC1, ids 1, 2 and 8 are set;
  // id 9 closes the last range and the result is "1-2 8".
  for (uint32_t id = 1; id <= length * 8 + 1; ++id) {
    // Ids count from 1 and the highest bit of a byte comes first: id 1 is 0x80 of byte 0, and id
    // 10 is 0x40 of byte 1. The length test must stay in front, as the extra id would otherwise
    // read behind the bitmap.
    const bool set = id <= length * 8 && (bits[(id - 1) / 8] & (0x80u >> ((id - 1) % 8)));
    if (set && !start) start = id;
    if (!set && start) {
      if (!out.empty()) out += ' ';
      out += std::to_string(start);
      // Here id is the first one not set, so the range ends at id - 1. A lone id gets no dash.
      if (id - 1 > start) out += "-" + std::to_string(id - 1);
      start = 0;
    }
  }
  return out.empty() ? "(none)" : out;
}

// The vector must hold at least one whole ZemaDevmodeW, as the copy below has no check of its own;
// the devmode command passes ZEMA_DEVMODEW_TOTAL bytes.
void PrintDevmode(const std::vector<uint8_t>& bytes) {
  ZemaDevmodeW dm;
  memcpy(&dm, bytes.data(), sizeof dm);
  printf("  device=\"%s\" version=0x%04X driver=0x%04X size=%u extra=%u fields=0x%08" PRIX32 "\n",
         Narrow(dm.dmDeviceName, 32).c_str(), dm.dmSpecVersion, dm.dmDriverVersion, dm.dmSize, dm.dmDriverExtra,
         dm.dmFields);
  printf("  orientation=%d paper=%d copies=%d source=%d quality=%d color=%d duplex=%d collate=%d form=\"%s\"\n",
         dm.dmOrientation, dm.dmPaperSize, dm.dmCopies, dm.dmDefaultSource, dm.dmPrintQuality, dm.dmColor,
         dm.dmDuplex, dm.dmCollate, Narrow(dm.dmFormName, 32).c_str());
  // The common settings block's header in the private part: its tag (8
  // ANSI bytes, empty when the devmode carries no block) and version byte.
  constexpr size_t kBlockTag = 276;
  constexpr size_t kBlockVersion = 284;
  // The version byte at 284 directly follows the tag at 276 to 283, so this one test covers both
  // reads. A shorter devmode prints no block line.
  if (bytes.size() > kBlockVersion) {
    std::string tag;
    for (size_t i = kBlockTag; i < kBlockTag + 8 && bytes[i]; ++i) tag += static_cast<char>(bytes[i]);
    printf("  block=\"%s\" version=%u\n", zemacli::Shown(tag).c_str(), bytes[kBlockVersion]);
  }
}

// The status ids by name, in id order.
struct StatusNameRow {
  uint32_t id;
  const char* name;
};
// The ids jump from 79 to 257, so the position in the table is not the id and StatusName has to
// search for it.
constexpr StatusNameRow kStatusNames[] = {
    {1, "StsSettingsFile"}, {2, "StsDefaultSource"}, {3, "StsMediaType"}, {4, "StsOutputTray"},
    {5, "StsColor"}, {6, "StsOrientation"}, {7, "StsPaperSize"}, {8, "StsOutPaperSize"},
    {9, "StsCopies"}, {10, "StsPrintMethod"}, {11, "StsScale"}, {12, "StsCover"},
    {13, "StsMarkPaper"}, {14, "StsNup"}, {15, "StsDuplex"}, {16, "StsWatermarkEdit"},
    {17, "StsWatermark"}, {18, "StsMargin"}, {19, "StsSort"}, {20, "StsStaple"},
    {21, "StsPunch"}, {22, "StsOutputDirection"}, {23, "StsOutputOrderly"}, {24, "StsWhitePaper"},
    {25, "StsEmulation"}, {26, "StsUserId"}, {27, "StsPrintArea"}, {28, "StsPaperRotation"},
    {29, "StsActionMerge"}, {30, "StsActionProof"}, {31, "StsActionSecurity"}, {32, "StsActionStored"},
    {33, "StsActionOverlay"}, {34, "StsResolution"}, {35, "StsColorPlanes"}, {36, "StsReserved36"},
    {37, "StsReserved37"}, {38, "StsAdjustMode"}, {39, "StsColorMode"}, {40, "StsBrightness"},
    {41, "StsContrast"}, {42, "StsSaturation"}, {43, "StsColorBalance"}, {44, "StsReserved44"},
    {45, "StsA4Fit"}, {46, "StsColorRevision"}, {47, "StsHeaderFooter"}, {48, "StsEmfSpool"},
    {49, "StsImagePrint"}, {50, "StsMisc"}, {51, "StsFold"}, {52, "StsNotifyJobComplete"},
    {53, "StsNotifyJobError"}, {54, "StsAuthMode"}, {55, "StsCopyProtect"}, {56, "StsPreset"},
    {57, "StsPreviewPrint"}, {58, "StsManualTrayOrientation"}, {59, "StsAuthUser"}, {60, "StsAuthNetworkKey"},
    {61, "StsLoadShare"}, {62, "StsIndexRotation"}, {63, "StsTrayInfo"}, {64, "StsBackCover"},
    {65, "StsReverseCover"}, {66, "StsInsertMediaTypes"}, {67, "StsChapter"}, {68, "StsEdgeCorner"},
    {69, "StsMarginOverlap"}, {70, "StsCrops"}, {71, "StsCreepMargin"}, {72, "StsPaperFace"},
    {73, "StsPageSeparation"}, {74, "StsNearStandard"}, {75, "StsReduceFont"}, {76, "StsActionPause"},
    {77, "StsActionSave"}, {78, "StsActionPrintAndSave"}, {79, "StsFolding"}, {257, "StsAdjustObject"},
    {258, "StsUseUserMacro"}, {259, "StsPrintMacro"}, {260, "StsBalanceMacro"}, {261, "StsUserPrintMacro"},
    {262, "StsUserMacro"}, {263, "StsEcoColor"}, {264, "StsTonerSave"}, {265, "StsColorMatching"},
    {266, "StsIcmType"}, {267, "StsIcmIntent"}, {268, "StsPrinterSide"}, {269, "StsColorMatchingMode"},
};

std::string StatusName(uint32_t id) {
  for (const StatusNameRow& n : kStatusNames)
    if (n.id == id) return n.name;
  // An id without a row still gets a usable label: 80 becomes "Sts80".
  return "Sts" + std::to_string(id);
}

// What a capability id answers, for the listing of `caps ID`: a scalar, a
// value list (with the id whose names go with it), a name list of slots of
// a width, a range, a raw 16-bit range, or whether a function is offered
// now (its feature exists and the rules leave it) or defined at all.
enum class CapsShape { kScalar, kValues, kNames, kRange, kRawRange, kOffered, kDefined };
// One row tells RunCaps how to read the answer of an id. The meaning of names depends on the
// shape: for a value list it is another capability id, for a name list it is the byte width of a
// slot.
struct CapsRow {
  uint32_t id;
  CapsShape shape;
  uint32_t names;  // kValues: the name list of the same values (0 none); kNames: slot width
  const char* what;
};
// A value row with a non-zero names id needs a kNames row for that id in this same table, because
// RunCaps takes the slot width from there without testing for null. Row 2 points to row 3, for
// example, whose slots are 24 bytes wide. The order of the rows does not matter.
constexpr CapsRow kCapsRows[] = {
    {2, CapsShape::kValues, 3, "input trays"}, {3, CapsShape::kNames, 24, "input tray names"},
    {4, CapsShape::kValues, 5, "media types"}, {5, CapsShape::kNames, 64, "media type names"},
    {6, CapsShape::kValues, 7, "output trays"}, {7, CapsShape::kNames, 64, "output tray names"},
    {10, CapsShape::kValues, 11, "papers"}, {11, CapsShape::kNames, 64, "paper names"},
    {15, CapsShape::kValues, 16, "output papers"}, {16, CapsShape::kNames, 64, "output paper names"},
    {26, CapsShape::kRange, 0, "odd binding margin maximum"}, {27, CapsShape::kRange, 0, "odd binding margin minimum"},
    {28, CapsShape::kRange, 0, "even binding margin maximum"}, {29, CapsShape::kRange, 0, "even binding margin minimum"},
    {35, CapsShape::kRange, 0, "horizontal shift maximum"}, {36, CapsShape::kRange, 0, "horizontal shift minimum"},
    {37, CapsShape::kRange, 0, "vertical shift maximum"}, {38, CapsShape::kRange, 0, "vertical shift minimum"},
    {39, CapsShape::kValues, 0, "sort types"}, {40, CapsShape::kValues, 0, "staple types"},
    {41, CapsShape::kValues, 0, "punch types"}, {47, CapsShape::kValues, 0, "print areas"},
    {66, CapsShape::kValues, 0, "staple codes"}, {67, CapsShape::kValues, 0, "punch codes"},
    {109, CapsShape::kValues, 0, "corner positions"}, {113, CapsShape::kRange, 0, "creep inside maximum"},
    {114, CapsShape::kRange, 0, "creep inside minimum"}, {115, CapsShape::kRange, 0, "creep outside maximum"},
    {116, CapsShape::kRange, 0, "creep outside minimum"}, {127, CapsShape::kNames, 260, "media type long names"},
    {266, CapsShape::kValues, 0, "print macros"}, {268, CapsShape::kValues, 0, "balance macros"},
    {277, CapsShape::kValues, 0, "ICM types"}, {278, CapsShape::kValues, 0, "ICM intents"},
    {54, CapsShape::kValues, 0, "resolution ids"}, {107, CapsShape::kValues, 0, "colour values"},
    {267, CapsShape::kNames, 64, "print macro texts"}, {269, CapsShape::kNames, 64, "balance macro texts"},
    {279, CapsShape::kNames, 64, "ICM intent texts"},
    {258, CapsShape::kRawRange, 0, "brightness maximum"}, {259, CapsShape::kRawRange, 0, "brightness minimum"},
    {260, CapsShape::kRawRange, 0, "contrast maximum"}, {261, CapsShape::kRawRange, 0, "contrast minimum"},
    {262, CapsShape::kRawRange, 0, "saturation maximum"}, {263, CapsShape::kRawRange, 0, "saturation minimum"},
    {264, CapsShape::kRawRange, 0, "colour balance maximum"}, {265, CapsShape::kRawRange, 0, "colour balance minimum"},
    {31, CapsShape::kOffered, 0, "watermark"}, {43, CapsShape::kOffered, 0, "orderly output"},
    {52, CapsShape::kOffered, 0, "stored job"}, {53, CapsShape::kOffered, 0, "overlay job"},
    {78, CapsShape::kOffered, 0, "watermark order"}, {79, CapsShape::kOffered, 0, "header and footer order"},
    {80, CapsShape::kOffered, 0, "job-complete notice"}, {81, CapsShape::kOffered, 0, "job-error notice"},
    {84, CapsShape::kOffered, 0, "copy protection"}, {87, CapsShape::kOffered, 0, "preview print"},
    {88, CapsShape::kOffered, 0, "manual tray orientation"}, {94, CapsShape::kOffered, 0, "index rotation"},
    {96, CapsShape::kOffered, 0, "back cover"}, {97, CapsShape::kOffered, 0, "reverse cover"},
    {99, CapsShape::kOffered, 0, "chapters"}, {101, CapsShape::kOffered, 0, "N-up layout"},
    {102, CapsShape::kOffered, 0, "booklet layout"}, {108, CapsShape::kOffered, 0, "edge corner"},
    {111, CapsShape::kOffered, 0, "crop marks"}, {112, CapsShape::kOffered, 0, "creep margin"},
    {117, CapsShape::kOffered, 0, "paper face"}, {119, CapsShape::kOffered, 0, "near standard size"},
    {120, CapsShape::kOffered, 0, "reduced font"}, {121, CapsShape::kOffered, 0, "pause job"},
    {122, CapsShape::kOffered, 0, "save job"}, {123, CapsShape::kOffered, 0, "print and save job"},
    {42, CapsShape::kDefined, 0, "output direction"}, {44, CapsShape::kDefined, 0, "white paper"},
    {46, CapsShape::kDefined, 0, "user id"}, {48, CapsShape::kDefined, 0, "paper rotation"},
    {55, CapsShape::kDefined, 0, "colour planes"}, {60, CapsShape::kDefined, 0, "adjustment mode"},
    {62, CapsShape::kDefined, 0, "brightness"}, {63, CapsShape::kDefined, 0, "contrast"},
    {64, CapsShape::kDefined, 0, "saturation"}, {65, CapsShape::kDefined, 0, "colour balance"},
    {69, CapsShape::kDefined, 0, "A4 fit"}, {70, CapsShape::kDefined, 0, "colour revision"},
    {71, CapsShape::kDefined, 0, "header and footer date"}, {72, CapsShape::kDefined, 0, "EMF spooling"},
    {73, CapsShape::kDefined, 0, "image print"}, {257, CapsShape::kDefined, 0, "adjustment object"},
    {270, CapsShape::kDefined, 0, "user quality macro"}, {273, CapsShape::kDefined, 0, "eco colour"},
    {280, CapsShape::kDefined, 0, "printer side"},
};

const CapsRow* FindCapsRow(uint32_t id) {
  for (const CapsRow& r : kCapsRows)
    if (r.id == id) return &r;
  return nullptr;
}

// The names of a name list (count slots of width bytes), or none.
std::vector<std::string> CapsNames(const Api& api, ZemaApiHandle h, uint32_t id, uint32_t width) {
  // The list is asked for twice: without a buffer for the count, then with a buffer made to that
  // count.
  const int32_t n = api.getCaps(h, id, nullptr);
  // The upper limit keeps an odd answer from turning into a huge allocation; such a list is
  // treated as having no names.
  if (n <= 0 || n > 4096) return {};
  std::vector<char> slots(static_cast<size_t>(n) * width + 1, 0);
  // A second answer that differs from the first no longer fits the buffer's layout, so the whole
  // list is dropped rather than shown in part.
  if (api.getCaps(h, id, slots.data()) != n) return {};
  std::vector<std::string> names;
  for (int32_t i = 0; i < n; ++i) {
    const char* slot = slots.data() + static_cast<size_t>(i) * width;
    // A name may fill its slot without a terminator, so the length is limited to the slot. With
    // 24-byte slots the third name starts at byte 48 and ends at byte 71 at the latest.
    names.push_back(zemacli::Shown(std::string(slot, strnlen(slot, width))));
  }
  return names;
}

// `caps ID`: the answer without a buffer, then what the id lists.
bool RunCaps(const Api& api, ZemaApiHandle h, uint32_t id, const std::string& arg) {
  // The first line is printed for every id, listed in the table or not, so that the raw answer and
  // the error can always be seen. What follows depends on the shape of the row.
  const int32_t r = api.getCaps(h, id, nullptr);
  printf("caps %s rc=%d err=%d\n", arg.c_str(), r, api.lastError(h));
  const CapsRow* row = FindCapsRow(id);
  // For these two shapes 0 is a real answer, "no", so they are handled before the test below that
  // ends on 0.
  if (row && (row->shape == CapsShape::kOffered || row->shape == CapsShape::kDefined) && r >= 0) {
    printf("  what: %s\n", row->what);
    printf("  available: %s (%s)\n", r > 0 ? "yes" : "no",
           row->shape == CapsShape::kOffered ? "offered now" : "defined by the model");
    return true;
  }
  // With no row, or with nothing to list, the raw line is all there is. Zero still counts as
  // success here; a negative answer makes the command fail.
  if (!row || r <= 0) return r >= 0;
  printf("  what: %s\n", row->what);
  if (row->shape == CapsShape::kValues && r <= 4096) {
    std::vector<int32_t> values(static_cast<size_t>(r), 0);
    const int32_t got = api.getCaps(h, id, values.data());
    // Values and names come from two separate capability ids and are matched by position. If the
    // name list cannot be read it is empty, and the values are printed without names.
    const std::vector<std::string> names =
        row->names ? CapsNames(api, h, row->names, FindCapsRow(row->names)->names) : std::vector<std::string>{};
    // The buffer was sized by the first answer, r, so the loop keeps to r even if the second call
    // reports more, and to got if it reports fewer.
    for (int32_t i = 0; i < got && i < r; ++i) {
      printf("  value %d", values[static_cast<size_t>(i)]);
      if (static_cast<size_t>(i) < names.size()) printf(" \"%s\"", names[static_cast<size_t>(i)].c_str());
      printf("\n");
    }
  } else if (row->shape == CapsShape::kNames) {
    for (const std::string& n : CapsNames(api, h, id, row->names)) printf("  name \"%s\"\n", n.c_str());
  } else if (row->shape == CapsShape::kRange) {
    printf("  range %d (0.1 mm)\n", r);
  } else if (row->shape == CapsShape::kRawRange) {
    // The low 16 bits are shown as a signed number too, since a minimum can be negative: 65436
    // reads as -100.
    printf("  range %d (raw 16 bits: %d)\n", r, static_cast<int16_t>(r));
  }
  return true;
}

// The 32-bit fields of a record of size bytes, "4=1 8=0 ...", at most the
// first 16.
std::string RecordFields(const std::vector<uint8_t>& record, int32_t size) {
  std::string out;
  // The field at 0 is the struct version, which RunGet prints itself, so the list starts at 4. The
  // last offset is 64, which makes sixteen fields, and a rest shorter than four bytes is left out:
  // a record of 12 bytes gives the fields at 4 and 8.
  for (int32_t off = 4; off + 4 <= size && off <= 64; off += 4) {
    int32_t v = 0;
    memcpy(&v, record.data() + off, 4);
    if (!out.empty()) out += ' ';
    out += std::to_string(off) + "=" + std::to_string(v);
  }
  return out;
}

// The struct versions a status record may have run from 1 to this.
constexpr uint32_t kNewestStructVersion = 3;

// The version a read that names none asks for: the newest record of the id
// that the handle's API version allows. The interface reads version 0 as
// the id's newest struct version, which an older API version refuses (a
// paper size record of version 2 needs API version 12): then the newest
// version below it that the interface answers. 0 when it answers none, so
// that the read shows the interface's own refusal.
uint32_t NewestOffered(const Api& api, ZemaApiHandle h, uint32_t id) {
  if (api.getStatus(h, id, nullptr, 0) > 0) return 0;
  for (uint32_t v = kNewestStructVersion; v >= 1; --v)
    if (api.getStatus(h, id, nullptr, v) > 0) return v;
  return 0;
}

// `get ID [VERSION]`: the record's size, then its fields. Without a
// version (named < 0) the newest one the handle is offered.
bool RunGet(const Api& api, ZemaApiHandle h, uint32_t id, int64_t named) {
  // A negative number stands for "no version named". Version 0 can be named, and is passed on as
  // it is instead of starting the search.
  const uint32_t version = named >= 0 ? static_cast<uint32_t>(named) : NewestOffered(api, h, id);
  const int32_t size = api.getStatus(h, id, nullptr, version);
  std::vector<uint8_t> record(size > 0 ? static_cast<size_t>(size) : 32, 0);
  // The record is read when the size is from 1 to 65536; otherwise the answer of the size query is
  // reported as the result. A refusal therefore reaches the output with the library's own code.
  const int32_t r = size > 0 && size <= 65536 ? api.getStatus(h, id, record.data(), version) : size;
  printf("get %s rc=%d err=%d\n", StatusName(id).c_str(), r, api.lastError(h));
  if (r > 0) {
    uint32_t v = 0;
    // The version shown is the one in the returned record, which tells what was delivered when
    // version 0 was asked for.
    memcpy(&v, record.data(), 4);
    printf("  version=%u %s\n", v, RecordFields(record, r).c_str());
  }
  return r > 0;
}

// `set ID FIELDS`: FIELDS is "OFFSET=VALUE,..." with "v=N" for the struct
// version (default 1); prints the answer and the ids the change bitmap
// names.
bool RunSet(const Api& api, ZemaApiHandle h, uint32_t id, const std::string& fields) {
  // The record starts as zeros, so fields the command line does not name are sent as 0. The
  // command does not read the present settings first.
  std::vector<uint8_t> record(824, 0);
  uint32_t version = 1;
  size_t start = 0;
  while (start < fields.size()) {
    size_t end = fields.find(',', start);
    if (end == std::string::npos) end = fields.size();
    const std::string item = fields.substr(start, end - start);
    const size_t eq = item.find('=');
    // An item without "=" becomes a key with an empty text, and so the value 0: "8" writes 0 at
    // offset 8. For "v=2,4=1,8=s:abc" the loop sets version 2, the number 1 at offset 4 and three
    // text bytes at offset 8.
    const std::string key = item.substr(0, eq);
    const std::string text = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    const int32_t value = static_cast<int32_t>(strtol(text.c_str(), nullptr, 0));
    if (key != "v" && text.rfind("s:", 0) == 0) {
      // A text field: its bytes at the offset, the record's zeros after it.
      const unsigned long off = strtoul(key.c_str(), nullptr, 0);
      const std::string bytes = text.substr(2);
      // Offsets below 4 belong to the version and are passed over, as is a text that would run
      // past the record. Neither is reported. A text cannot contain a comma, because the list is
      // split at commas first.
      if (off >= 4 && off + bytes.size() <= record.size()) memcpy(record.data() + off, bytes.data(), bytes.size());
    } else if (key == "v") {
      version = static_cast<uint32_t>(value);
    } else {
      const unsigned long off = strtoul(key.c_str(), nullptr, 0);
      if (off >= 4 && off + 4 <= record.size()) memcpy(record.data() + off, &value, 4);
    }
    start = end + 1;
  }
  // The version goes in after the loop, so "v=N" may stand anywhere in the list.
  memcpy(record.data(), &version, 4);
  uint8_t bitmap[ZEMA_STS_BITMAP_LARGE] = {};
  const int32_t r = api.setStatus(h, id, record.data(), bitmap, 0);
  printf("set %s rc=%d err=%d\n", StatusName(id).c_str(), r, api.lastError(h));
  std::string changed;
  // Bits are numbered from 1 like the status ids, so the bit number is passed to StatusName
  // unchanged.
  for (uint32_t bit = 1; bit <= ZEMA_STS_BITMAP_LARGE * 8; ++bit)
    if (ZEMA_STS_BIT(bitmap, bit)) changed += " " + StatusName(bit);
  printf("  changed:%s\n", changed.empty() ? " (none)" : changed.c_str());
  // An answer of 0 is a success for a set, whereas RunGet counts 0 as a failure.
  return r >= 0;
}

// ---------------------------------------------------------------------------
// The chapter list (status id 67): its entries as the handle reads them, and
// inserts, deletes and moves as chapter requests.

constexpr uint32_t kChapterId = 67;
// Ten 32-bit fields: version at 0, function 4, operation 8, count 12, entry number 16, page 20,
// kind 24, tray 28, print 32 and last page 36. The functions below use these offsets as plain
// numbers, so a change of the layout has to be made in all of them.
constexpr size_t kChapterRecordBytes = 40;

// A chapter entry in memory. When parsed from the command line, last is 0 for a single page; when
// read from a version 1 record, it repeats the page.
struct ChapterRow {
  int32_t page, kind, tray, print, last;
};

// Copies the field out instead of casting, as a byte vector promises nothing about the alignment
// of an int32_t. There is no range check: offset + 4 must not pass the end of the record.
int32_t RecordAt(const std::vector<uint8_t>& r, size_t offset) {
  int32_t v = 0;
  memcpy(&v, r.data() + offset, 4);
  return v;
}
void RecordPut(std::vector<uint8_t>& r, size_t offset, int32_t v) { memcpy(r.data() + offset, &v, 4); }

// The record version the printer takes: 2 (ranges, last pages) from API
// version 15, else 1.
uint32_t ChapterVersion(const Api& api, const std::string& printer) {
  return api.checkVersion(printer.c_str()) >= 15 ? 2 : 1;
}

// The function and the stored entries; false when the read is refused.
bool ReadChapters(const Api& api, ZemaApiHandle h, uint32_t version, int32_t* function,
                  std::vector<ChapterRow>* rows) {
  std::vector<uint8_t> r(kChapterRecordBytes, 0);
  RecordPut(r, 0, static_cast<int32_t>(version));
  // With the entry number left at 0 this read supplies the function and the count. The entries are
  // then fetched one at a time by their number.
  if (api.getStatus(h, kChapterId, r.data(), version) <= 0) return false;
  *function = RecordAt(r, 4);
  const int32_t count = RecordAt(r, 12);
  rows->clear();
  // Entry numbers start at 1. The limit of 30000 equals the highest page number the parser accepts
  // and ends the loop if the count is out of range.
  for (int32_t n = 1; n <= count && n <= 30000; ++n) {
    std::vector<uint8_t> e(kChapterRecordBytes, 0);
    RecordPut(e, 0, static_cast<int32_t>(version));
    RecordPut(e, 16, n);
    // One refused entry fails the whole read. The rows may then hold the entries fetched so far,
    // so a caller must not use them after false.
    if (api.getStatus(h, kChapterId, e.data(), version) <= 0) return false;
    // The version 1 record has no last page, so the page itself is used and the entry looks like a
    // range of one page.
    rows->push_back({RecordAt(e, 20), RecordAt(e, 24), RecordAt(e, 28), RecordAt(e, 32),
                     version >= 2 ? RecordAt(e, 36) : RecordAt(e, 20)});
  }
  return true;
}

bool RunChapters(const Api& api, ZemaApiHandle h, uint32_t version) {
  int32_t function = 0;
  std::vector<ChapterRow> rows;
  if (!ReadChapters(api, h, version, &function, &rows)) {
    // ReadChapters returns just a bool, so the -1 is this command's own mark of failure; the error
    // number is the library's.
    printf("chapters rc=-1 err=%d\n", api.lastError(h));
    return false;
  }
  printf("chapters function=%d count=%zu\n", function, rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    printf("  %zu page=%d kind=%d tray=%d print=%d last=%d\n", i + 1, rows[i].page, rows[i].kind, rows[i].tray,
           rows[i].print, rows[i].last);
  return true;
}

// One chapter request: the function on and the operation with its fields.
int32_t ChapterRequest(const Api& api, ZemaApiHandle h, uint32_t version, int32_t function, int32_t operation,
                       int32_t entry, const ChapterRow& add) {
  std::vector<uint8_t> r(kChapterRecordBytes, 0);
  RecordPut(r, 0, static_cast<int32_t>(version));
  RecordPut(r, 4, function);
  // RunChapter sends 1 to insert and 2 to delete. The entry number matters to a delete; inserts
  // pass 0 there and describe the chapter in the fields that follow.
  RecordPut(r, 8, operation);
  RecordPut(r, 16, entry);
  RecordPut(r, 20, add.page);
  RecordPut(r, 24, add.kind);
  RecordPut(r, 28, add.tray);
  RecordPut(r, 32, add.print);
  if (version >= 2) RecordPut(r, 36, add.last);
  // No change bitmap is asked for, so chapter commands report the result code alone, unlike
  // RunSet.
  return api.setStatus(h, kChapterId, r.data(), nullptr, 0);
}

// "PAGE[-LAST][,kind=K][,tray=T][,print=P]": a range is of kind 3, a page
// of kind 1 (a break) unless told; the tray defaults to 4, the bypass (a
// chapter tray that holds the document's own paper makes the rules caution
// the chapter function, and the status interface refuses the request).
bool ParseChapterEntry(const std::string& text, ChapterRow* row, std::string* problem) {
  *row = ChapterRow{0, 1, 4, 0, 0};
  size_t start = 0;
  bool first = true;
  bool kindGiven = false;
  // The test is <= so that an empty text, or the empty piece after a trailing comma, is still
  // looked at and refused: "5," fails on its empty second field. At the end, start becomes size +
  // 1 and the loop stops.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    uint32_t a = 0, b = 0;
    if (first) {
      const size_t dash = item.find('-');
      if (!ParseNumber(item.substr(0, dash), &a) || a < 1 || a > 30000 ||
          (dash != std::string::npos && (!ParseNumber(item.substr(dash + 1), &b) || b < 1 || b > 30000))) {
        *problem = "chapter pages are PAGE or FIRST-LAST (1-30000), not " + item;
        return false;
      }
      row->page = static_cast<int32_t>(a);
      // Zero marks a missing last page. It cannot be mistaken for a given one, as page numbers
      // start at 1.
      row->last = dash != std::string::npos ? static_cast<int32_t>(b) : 0;
      first = false;
    } else {
      const size_t eq = item.find('=');
      const std::string key = item.substr(0, eq);
      if (eq == std::string::npos || !ParseNumber(item.substr(eq + 1), &a) || a > 0x7FFFFFFF ||
          (key != "kind" && key != "tray" && key != "print")) {
        *problem = "chapter fields are kind=K, tray=T and print=P, not " + item;
        return false;
      }
      (key == "kind" ? row->kind : key == "tray" ? row->tray : row->print) = static_cast<int32_t>(a);
      kindGiven |= key == "kind";
    }
    start = end + 1;
  }
  // Decided after the loop because kind may stand anywhere among the fields. "5-9,tray=2" becomes
  // kind 3 with pages 5 to 9 and tray 2, while "5-9,kind=1" keeps kind 1.
  if (!kindGiven && row->last != 0) row->kind = 3;
  return true;
}

// `chapter insert PAGES`, `chapter delete N`, `chapter move N PAGE`.
bool RunChapter(const Api& api, ZemaApiHandle h, uint32_t version, const std::string& arg) {
  const size_t space = arg.find(' ');
  const std::string what = arg.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : arg.substr(space + 1);
  // Stays -1 when a move finds no such entry or cannot read the list. No request is sent in that
  // case, yet the result line still shows a failure.
  int32_t r = -1;
  if (what == "insert") {
    ChapterRow row{};
    std::string problem;
    ParseChapterEntry(rest, &row, &problem);  // checked when the words were read
    // Function 1 switches the chapter function on along with the insert. The move below sends back
    // the function value it has read instead.
    r = ChapterRequest(api, h, version, 1, 1, 0, row);
  } else if (what == "delete") {
    uint32_t n = 0;
    ParseNumber(rest, &n);
    r = ChapterRequest(api, h, version, 1, 2, static_cast<int32_t>(n), ChapterRow{});
  } else if (what == "move") {
    // The entry goes in at its new page first and only then leaves its old
    // place, so that a refused or interrupted move never loses it. A range
    // moved onto pages it covers now is refused that way (it overlaps
    // itself): it is taken out first, and put back when its new place is
    // refused as well.
    const size_t gap = rest.find(' ');
    uint32_t n = 0, page = 0;
    ParseNumber(rest.substr(0, gap), &n);
    ParseNumber(rest.substr(gap + 1), &page);
    int32_t function = 0;
    std::vector<ChapterRow> rows;
    if (ReadChapters(api, h, version, &function, &rows) && n >= 1 && n <= rows.size()) {
      ChapterRow moved = rows[n - 1];
      const int32_t old = moved.page;
      // The length must be taken before the page is overwritten. Moving 10-14 to page 20 gives
      // last = 20 + (14 - 10) = 24, and then page = 20.
      if (moved.kind == 3) moved.last = static_cast<int32_t>(page) + (moved.last - moved.page);
      moved.page = static_cast<int32_t>(page);
      r = ChapterRequest(api, h, version, function, 1, 0, moved);
      // The insert can shift the entry numbers, so the list is read again and the old entry is
      // found by its page instead of by n. A move to the page the entry already has skips this,
      // since old and new could not be told apart.
      if (r >= 0 && old != moved.page && ReadChapters(api, h, version, &function, &rows)) {
        for (size_t i = 0; i < rows.size(); ++i)
          if (rows[i].page == old) r = ChapterRequest(api, h, version, function, 2, static_cast<int32_t>(i + 1), {});
      } else if (r < 0 && old != moved.page && moved.kind == 3 &&
                 ChapterRequest(api, h, version, function, 2, static_cast<int32_t>(n), {}) >= 0) {
        // Second try, now that the old range is gone and can no longer overlap the new one.
        r = ChapterRequest(api, h, version, function, 1, 0, moved);
        if (r < 0) {
          // The error is fetched before the old entry is put back, because that request can
          // replace the library's last error. For the same reason this path prints its own line
          // and returns instead of using the common one at the end.
          const int32_t error = api.lastError(h);
          // The entry moved was a copy and the list was not read again on this path, so rows[n -
          // 1] still holds the original pages.
          ChapterRequest(api, h, version, function, 1, 0, rows[n - 1]);
          printf("chapter %s rc=%d err=%d\n", arg.c_str(), r, error);
          return false;
        }
      }
    }
  }
  printf("chapter %s rc=%d err=%d\n", arg.c_str(), r, api.lastError(h));
  return r >= 0;
}

// A text into a record's field as given: a text as long as the field fills
// it without a terminator, which the library refuses; a longer one is cut
// to the field.
void PutField(char* field, size_t bytes, const std::string& text) {
  // No terminator is written and the rest of the field is left alone, so the field must be zeroed
  // beforehand, as RunJob does with its whole record.
  memcpy(field, text.data(), std::min(bytes, text.size()));
}

// `job METHOD[,USER[,PASSWORD]]`: the print method with the user id and,
// for the methods that keep a password, the password of 4 to 8 digits (the
// job password of a locked print, else the stored password), as a version 3
// record (version 2 below API version 14); then the method, user id and
// password the handle holds.
bool RunJob(const Api& api, ZemaApiHandle h, const std::string& arg) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t comma = arg.find(',', start);
    // Empty parts are kept, so a password can be given without a user: "3,,1234" yields "3", an
    // empty user and "1234".
    parts.push_back(arg.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  ZemaStsPrintMethodRecord r{};
  r.version = 3;
  r.method = static_cast<int32_t>(strtol(parts[0].c_str(), nullptr, 0));
  if (parts.size() > 1 && !parts[1].empty()) {
    // A flag bit tells the library which field of the record is filled. It is set together with
    // its field, and an empty user sets neither.
    r.flags |= 0x1;
    PutField(r.userId, sizeof r.userId, parts[1]);
  }
  if (parts.size() > 2) {
    // Each method has its own flag for the password: 0x80 for 1, 0x100 for 3, 0x800 for 9, and
    // 0x2000 for the others. Method 1 stores it in jobPassword8, the rest in storedPassword8.
    const uint32_t flag = r.method == 1 ? 0x80 : r.method == 3 ? 0x100 : r.method == 9 ? 0x800 : 0x2000;
    r.flags |= flag;
    // The size of jobPassword8 limits the copy into either field, so the two fields have to keep
    // the same length. RunJob's read of the password further down relies on this as well.
    PutField(r.method == 1 ? r.jobPassword8 : r.storedPassword8, sizeof r.jobPassword8, parts[2]);
  }
  int32_t rc = api.setStatus(h, ZEMA_STS_PRINT_METHOD, &r, nullptr, 0);
  // Below API version 14 the record of version 2 is the newest allowed.
  if (rc == -1 && r.method != 9 && r.method != 10) {
    // The retry follows any -1, whatever its cause, and the line printed then shows the second
    // result. Methods 9 and 10 are not retried, so their first refusal stands.
    r.version = 2;
    rc = api.setStatus(h, ZEMA_STS_PRINT_METHOD, &r, nullptr, 0);
  }
  printf("job rc=%d err=%d\n", rc, api.lastError(h));
  ZemaStsPrintMethodRecord got{};
  // The read asks for the version that was accepted, which after a retry is 2.
  if (rc >= 0 && api.getStatus(h, ZEMA_STS_PRINT_METHOD, &got, r.version) > 0) {
    // The extra byte stays zero and ends the text when a field is filled to its last byte.
    char user[sizeof got.userId + 1] = {}, password[sizeof got.jobPassword8 + 1] = {};
    memcpy(user, got.userId, sizeof got.userId);
    memcpy(password, r.method == 1 ? got.jobPassword8 : got.storedPassword8, sizeof got.jobPassword8);
    printf("  method=%d user=\"%s\" password=\"%s\"\n", got.method, user, password);
  }
  return rc >= 0;
}

// `status`: every status id the handle supports, read with its newest
// record. An id the model keeps closed answers -1 and is listed as such.
bool RunStatusAll(const Api& api, ZemaApiHandle h) {
  std::vector<uint8_t> bits(64, 0);
  const int32_t length = api.getCaps(h, 0, bits.data());
  // The result depends on the bitmap alone. A refused read of a single id is visible in its own
  // line but does not make the command fail.
  const bool ok = length > 0;
  // The test for a positive length comes before the cast, as a negative answer would become a huge
  // unsigned limit.
  for (uint32_t id = 1; length > 0 && id <= static_cast<uint32_t>(length) * 8; ++id)
    if (bits[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) RunGet(api, h, id, -1);
  return ok;
}

// `allcaps`: the all-capabilities record, one line per field in the
// record's order ("name (caps N) = ..."), then its free. The record's
// 32-bit answer is its address; the addresses inside it are 32 bits too.
bool RunAllCaps(const Api& api, ZemaApiHandle h) {
  const int32_t r = api.getCaps(h, ZEMA_CAPS_COLLECT_ALL, nullptr);
  printf("allcaps %s err=%d\n", r > 0 ? "record" : "rc=0", api.lastError(h));
  if (r <= 0) return false;
  // The answer is turned into an unsigned number of pointer width before it becomes an address.
  // Since an answer of 0 or below was taken as "no record", the record has to lie in the lower 2
  // GB of the address space.
  const auto* rec = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(r)));
  auto u32 = [](const uint8_t* p, size_t off) {
    uint32_t v = 0;
    memcpy(&v, p + off, 4);
    return v;
  };
  uint32_t bitmap = u32(rec, 0);
  // The record holds the bitmap's address but not its length, so the length is asked for
  // separately. An answer outside 1 to 64 leaves the bitmap line out.
  const int32_t length = api.getCaps(h, ZEMA_CAPS_STATUS_BITMAP, nullptr);
  if (bitmap && length > 0 && length <= 64)
    printf("  bitmap: status ids %s\n",
           IdRanges(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(bitmap)), static_cast<uint32_t>(length))
               .c_str());
  for (const AllCapsField& f : kAllCapsFields) {
    printf("  %s (caps %u) ", f.name, f.caps);
    if (f.kind == AllCapsKind::kScalar) {
      printf("= %d\n", static_cast<int32_t>(u32(rec, f.offset)));
    } else if (f.kind == AllCapsKind::kPair16) {
      int16_t pair[2];
      // Both 16-bit halves are copied together, as they fill one 4-byte slot of the record.
      memcpy(pair, rec + f.offset, 4);
      printf("= %d, %d\n", pair[0], pair[1]);
    } else if (f.kind == AllCapsKind::kPair32) {
      printf("= %d, %d\n", static_cast<int32_t>(u32(rec, f.offset)), static_cast<int32_t>(u32(rec, f.offset + 4)));
    } else {
      // The remaining kind is a list, stored as a count followed by the 32-bit address of its
      // items.
      const uint32_t count = u32(rec, f.offset);
      const auto* items = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(u32(rec, f.offset + 4u)));
      printf("[%u]", count);
      // A null address prints the count with no items, even if the count is not zero.
      for (uint32_t i = 0; items && i < count; ++i) {
        const uint8_t* e = items + static_cast<size_t>(i) * f.element;
        // The element size selects the form: 4 bytes are a number, 8 bytes a pair such as a width
        // and height, and every other size a text slot that may lack its terminator.
        if (f.element == 4) {
          printf(" %d", static_cast<int32_t>(u32(e, 0)));
        } else if (f.element == 8) {
          printf(" %dx%d", static_cast<int32_t>(u32(e, 0)), static_cast<int32_t>(u32(e, 4)));
        } else {
          const char* text = reinterpret_cast<const char*>(e);
          printf(" \"%s\"", zemacli::Shown(std::string(text, strnlen(text, f.element))).c_str());
        }
      }
      printf("\n");
    }
  }
  // The free comes last because the lists and texts were printed straight from the library's
  // memory. The record must not be touched afterwards. The command succeeds when this call answers
  // 1.
  const int32_t freed = api.getCaps(h, ZEMA_CAPS_FREE_ALL, const_cast<uint8_t*>(rec));
  printf("  free rc=%d\n", freed);
  return freed == 1;
}

}  // namespace

// Turns the words into steps and checks their form, so a mistake in a later word is found before a
// step runs. ZemaApiMain relies on this and ignores the result when it parses the numbers again.
// On false, the request may already hold the earlier steps and should not be run.
bool ParseApiWords(const std::vector<std::string>& words, ApiRequest* request, std::string* problem) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // Reads the value of an option in either form, "--printer NAME" or "--printer=NAME". It
    // captures i by reference and moves it on in the first form, so the loop does not take the
    // value for a command. An empty value is refused in both.
    auto value = [&](const char* option, std::string* out) {
      const std::string prefix = std::string(option) + "=";
      if (w == option) {
        if (i + 1 >= words.size()) {
          *problem = std::string(option) + " needs a value";
          return false;
        }
        *out = words[++i];
      } else {
        *out = w.substr(prefix.size());
      }
      if (out->empty()) {
        *problem = std::string(option) + " needs a value";
        return false;
      }
      return true;
    };
    if (w == "--printer" || w.rfind("--printer=", 0) == 0) {
      if (!value("--printer", &request->printer)) return false;
      continue;
    }
    if (w == "--version" || w.rfind("--version=", 0) == 0) {
      std::string v;
      uint32_t n = 0;
      if (!value("--version", &v)) return false;
      // The limit keeps the number from turning negative as an int. ZemaApiMain calls Init for
      // versions of 0 and up, so a negative one would mean that none was asked for.
      if (!ParseNumber(v, &n) || n > 0x7FFFFFFF) {
        *problem = "--version needs a number, not " + v;
        return false;
      }
      request->version = static_cast<int>(n);
      continue;
    }
    if (w.size() > 1 && w[0] == '-') {
      *problem = "unknown option " + w;
      return false;
    }
    ApiStep step{w, {}};
    if (w == "job") {
      uint32_t n = 0;
      // Just the part before the first comma has to be a number. User and password are passed on
      // unchecked for RunJob to split.
      if (i + 1 >= words.size() || !ParseNumber(words[i + 1].substr(0, words[i + 1].find(',')), &n)) {
        *problem = "job needs a print method (METHOD[,USER[,PASSWORD]])";
        return false;
      }
      step.arg = words[++i];
    } else if (w == "caps" || w == "devmode" || w == "get" || w == "set") {
      uint32_t n = 0;
      if (i + 1 >= words.size() || !ParseNumber(words[i + 1], &n)) {
        *problem = w + (w == "devmode" ? " needs a mode" : " needs an id") + " (a number)";
        return false;
      }
      step.arg = words[++i];
      if (w == "set") {
        if (i + 1 >= words.size() || words[i + 1].find('=') == std::string::npos) {
          *problem = "set needs fields (OFFSET=VALUE,...; v=VERSION)";
          return false;
        }
        // Id and fields are joined by a blank, and ZemaApiMain splits them again at the first
        // blank. Blanks inside the fields therefore survive.
        step.arg += " " + words[++i];
      } else if (w == "get" && i + 1 < words.size() && ParseNumber(words[i + 1], &n)) {
        // No command is a number, so a number after the id can only be the version: "get 7 2" is
        // one step, and in "get 7 caps 2" the word caps starts the next.
        step.arg += " " + words[++i];
      }
    } else if (w == "chapter") {
      const std::string what = i + 1 < words.size() ? words[i + 1] : "";
      // A move takes an entry number and a page, the other two take one argument. For "chapter
      // move 3 12" starting at i = 0, the last word used is at i + 1 + 2 = 3, so at least four
      // words are needed.
      const size_t args = what == "move" ? 2 : 1;
      if ((what != "insert" && what != "delete" && what != "move") || i + 1 + args >= words.size()) {
        *problem = "chapter needs insert PAGES, delete N or move N PAGE";
        return false;
      }
      step.arg = what;
      for (size_t k = 0; k < args; ++k) {
        const std::string& a = words[i + 2 + k];
        uint32_t n = 0;
        ChapterRow row{};
        if (what == "insert" ? !ParseChapterEntry(a, &row, problem) : !ParseNumber(a, &n) || n < 1 || n > 30000) {
          // For an insert, ParseChapterEntry has already written a more exact message, which must
          // not be replaced.
          if (what != "insert") *problem = "chapter " + what + " needs numbers from 1 to 30000, not " + a;
          return false;
        }
        step.arg += " " + a;
      }
      // Steps over the operation and its arguments; the loop's own increment then goes on to the
      // next command.
      i += 1 + args;
    } else if (w != "apiver" && w != "caps0" && w != "qsave" && w != "qrestore" && w != "lasterr" &&
               w != "status" && w != "allcaps" && w != "chapters") {
      *problem = "unknown command " + w;
      return false;
    }
    request->steps.push_back(step);
  }
  if (request->steps.empty()) {
    *problem = "no command";
    return false;
  }
  return true;
}

int ZemaApiMain(const ApiRequest& request, const std::string& libDir) {
  const std::string printer = request.printer.empty() ? zemacli::Utf8(PrintDefaultPrinter()) : request.printer;
  std::u16string wname;
  if (!zemacli::Wide(printer, &wname)) {
    fprintf(stderr, "zema api: the printer name is not UTF-8 text\n");
    return 1;
  }
  std::string error;
  // The printer is opened just to see whether it can be, and closed again before the library is
  // loaded. An unknown name thus ends with the reason given by the open call instead of a bare
  // null handle later.
  void* opened = PrintOpenPrinter(wname, libDir, &error);
  if (!opened) {
    fprintf(stderr, "zema api: printer \"%s\": %s\n", zemacli::Shown(printer).c_str(), error.c_str());
    return 1;
  }
  PrintClosePrinter(opened);

  HMODULE lib = LoadLibraryW(u"zemaexc");
  if (!lib) {
    fprintf(stderr, "zema api: libzemaexc could not be loaded; check that the build's libzemaexc.so is there\n");
    return 1;
  }
  Api api{};
  if (!LoadApi(lib, &api)) {
    FreeLibrary(lib);
    return 1;
  }
  // From here on the library is loaded and the handle belongs to this function, so an added early
  // return has to release whatever has been acquired by then.
  ZemaApiHandle h = api.enable(printer.c_str());
  if (!h) {
    fprintf(stderr, "zema api: no handle on the printer \"%s\"\n", zemacli::Shown(printer).c_str());
    FreeLibrary(lib);
    return 1;
  }
  if (request.version >= 0) {
    const ZemaApiInitRecord init{0, request.version};
    // The result of Init is printed but not counted as a failure, so the steps still run after a
    // refusal.
    printf("init %d rc=%d\n", request.version, api.init(h, &init));
  }
  bool failed = false;
  // A failing step does not stop the ones after it. All of them use the same handle, so a set is
  // followed by a get that reads from the same state, and one failure is enough for exit code 1.
  for (const ApiStep& s : request.steps) {
    if (s.command == "apiver") {
      printf("apiver=%d\n", api.checkVersion(printer.c_str()));
    } else if (s.command == "caps0") {
      const int32_t length = api.getCaps(h, 0, nullptr);
      std::vector<uint8_t> bits(64, 0);
      // The bitmap is fetched once its length is known to fit the 64 bytes, which cover ids up to
      // 512. Otherwise the length itself is reported as the answer.
      const int32_t r = length > 0 && length <= 64 ? api.getCaps(h, 0, bits.data()) : length;
      printf("caps0 rc=%d\n", r);
      if (r > 0 && r <= 64) printf("  status ids: %s\n", IdRanges(bits.data(), static_cast<uint32_t>(r)).c_str());
      failed |= r <= 0;
    } else if (s.command == "caps") {
      uint32_t id = 0;
      ParseNumber(s.arg, &id);
      failed |= !RunCaps(api, h, id, s.arg);
    } else if (s.command == "get" || s.command == "set") {
      const size_t space = s.arg.find(' ');
      uint32_t id = 0, version = 0;
      ParseNumber(s.arg.substr(0, space), &id);
      if (s.command == "get") {
        const bool named = space != std::string::npos && ParseNumber(s.arg.substr(space + 1), &version);
        // The 64-bit type keeps -1, for no version, apart from every 32-bit version that can be
        // named.
        failed |= !RunGet(api, h, id, named ? int64_t{version} : -1);
      } else {
        failed |= !RunSet(api, h, id, s.arg.substr(space + 1));
      }
    } else if (s.command == "allcaps") {
      failed |= !RunAllCaps(api, h);
    } else if (s.command == "job") {
      failed |= !RunJob(api, h, s.arg);
    } else if (s.command == "status") {
      failed |= !RunStatusAll(api, h);
    } else if (s.command == "chapters") {
      failed |= !RunChapters(api, h, ChapterVersion(api, printer));
    } else if (s.command == "chapter") {
      failed |= !RunChapter(api, h, ChapterVersion(api, printer), s.arg);
    } else if (s.command == "devmode") {
      uint32_t mode = 0;
      ParseNumber(s.arg, &mode);
      std::vector<uint8_t> out(ZEMA_DEVMODEW_TOTAL);
      const int32_t size = api.getDevmode(h, mode, nullptr);
      // The devmode is fetched when the library reports exactly the size of the buffer. With
      // another size that number is printed as the result and no fields follow; it counts as a
      // failure if it is negative.
      const int32_t r = size == static_cast<int32_t>(ZEMA_DEVMODEW_TOTAL)
                            ? api.getDevmode(h, mode, reinterpret_cast<ZemaDevmodeW*>(out.data()))
                            : size;
      printf("devmode %s rc=%d err=%d\n", s.arg.c_str(), r, api.lastError(h));
      if (r == static_cast<int32_t>(ZEMA_DEVMODEW_TOTAL)) PrintDevmode(out);
      failed |= r < 0;
    } else if (s.command == "qsave") {
      const int32_t r = api.saveQuality(h);
      // Saving and restoring quality data succeed with exactly 1, so here 0 fails as well, unlike
      // in the other commands that test for a negative answer.
      printf("qsave rc=%d\n", r);
      failed |= r != 1;
    } else if (s.command == "qrestore") {
      const int32_t r = api.restoreQuality(h);
      printf("qrestore rc=%d\n", r);
      failed |= r != 1;
    } else if (s.command == "lasterr") {
      printf("lasterr=%d\n", api.lastError(h));
    }
  }
  // The handle is given back first, since disable is itself code in the library and cannot be
  // called once that is unloaded.
  api.disable(h);
  FreeLibrary(lib);
  return failed ? 1 : 0;
}
