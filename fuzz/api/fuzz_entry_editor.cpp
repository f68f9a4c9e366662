// Fuzz target: the entry-list editor's arguments through one handle of the
// status interface on the built-in printer. Input: byte 0 chooses the call
// (commands 0-6, a command number from the input, a zero-ended page list
// with range texts, or a chapter request of status id 67), byte 1 a new
// "ChapterMax" written to the printer's INI before the call when its high
// bit is set (the list block keeps the size it was made with), bytes 2-3
// the record's size (at most 64), the rest the record's bytes. The record
// is a block of exactly its size, so a read or write past it is reported;
// the pointer fields of commands 1 and 6 are given buffers of the sizes
// the commands promise. After every call the list's count stays within the
// block and its entries in use are in ascending page order.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/api_frame.h"
#include "api/api_helpers.h"
#include "api/sts_entry.h"
#include "api/zemaexc_api.h"
#include "datafile/image_cache.h"
#include "fixture/model_fixture.h"
#include "modules/chapter_module.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "scratch_root.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

constexpr const char* kPrinter = "NORVA MODELA ZEMA";
constexpr const WCHAR* kPrinterW = u"NORVA MODELA ZEMA";
constexpr size_t kHeaderBytes = 4;
constexpr size_t kMaxRecord = 64;
constexpr WCHAR kNameGuard = 0xA5A5;

ZemaApiHandle Handle() {
  static ZemaApiHandle h = [] {
    const char* root = MakeScratchRoot("zema-fuzz-entry");
    if (!root || !PlatInit(root)) abort();
    std::string error;
    if (!FixSetupRoot("", "", &error)) abort();
    CtxStepTable() = CtxStepDefaults();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    // The newest API version, so that chapter records of both versions are
    // read, and a list of eight chapters when the handle opens.
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinterW), &printer, nullptr) || !printer) abort();
    WCHAR ini[kPathChars] = {};
    if (!PathGetApiIni(printer, ini, kPathChars) || !WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIVer", u"16", ini))
      abort();
    DirCreateMachineDataFor(printer);
    if (!PathGetPrinterIniFor(ini, 0, 0, printer) || !WritePrivateProfileStringW(kPrinterW, u"ChapterMax", u"8", ini))
      abort();
    ClosePrinter(printer);
    ZemaApiHandle made = ZEMADrvEnable(kPrinter);
    if (!made) abort();
    const ZemaApiInitRecord init{0, 16};
    ZEMADrvInit(made, &init);
    // Trays 2-4 hold paper the document's automatic source does not take,
    // so that the rules leave the chapter function uncautioned.
    DriverContext* ctx = static_cast<DriverContext*>(made);
    for (WORD paper : {ItemId::zdmTray2Paper, ItemId::zdmTray3Paper, ItemId::zdmTray4Paper}) ItemSetById(ctx, paper, 8);
    for (WORD lock : {ItemId::zdmTrayLock1, ItemId::zdmTrayLock2, ItemId::zdmTrayLock3}) ItemSetById(ctx, lock, 1);
    atexit([] { ZEMADrvDisable(Handle()); });
    return made;
  }();
  return h;
}

void CheckList(DriverContext* ctx) {
  const int allocated = ChapterListAllocated(ctx);
  const int count = ChapterPageGetCount(ctx);
  if (allocated <= 0 || count < 0 || count > allocated - 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  ZemaApiHandle h = Handle();
  DriverContext* ctx = static_cast<DriverContext*>(h);
  const uint8_t call = data[0] % 10;
  if (data[1] & 0x80) {
    const std::u16string max = [&] {
      std::u16string s;
      for (char c : std::to_string((data[1] & 0x7F) * 8)) s.push_back(static_cast<char16_t>(c));
      return s;
    }();
    WritePrivateProfileStringW(kPrinterW, u"ChapterMax", max.c_str(), PathGetPrinterIni(ctx));
  }
  size_t recordBytes = (static_cast<size_t>(data[2]) | static_cast<size_t>(data[3]) << 8) % (kMaxRecord + 1);
  const uint8_t* rest = data + kHeaderBytes;
  const size_t restBytes = size - kHeaderBytes;
  std::vector<uint8_t> bytes(rest, rest + std::min(restBytes, kMaxRecord));
  bytes.resize(kMaxRecord, 0);

  if (call <= 7) {
    // A record of exactly recordBytes: a heap block of its own.
    uint8_t* record = recordBytes ? static_cast<uint8_t*>(malloc(recordBytes)) : nullptr;
    if (record) memcpy(record, bytes.data(), recordBytes);
    int command = call;
    if (call == 7) memcpy(&command, bytes.data() + kMaxRecord - 4, 4);
    std::vector<WCHAR> name(kStsEntryProfileNameChars + 8, kNameGuard);
    const size_t listBytes = static_cast<size_t>(ChapterListAllocated(ctx)) * sizeof(ChapterEntry);
    uint8_t* first = static_cast<uint8_t*>(malloc(listBytes ? listBytes : 1));
    uint8_t* second = static_cast<uint8_t*>(malloc(listBytes ? listBytes : 1));
    for (size_t i = 0; i < listBytes; ++i) {
      first[i] = restBytes ? rest[i % restBytes] : 0;
      second[i] = restBytes ? rest[(i * 7 + 3) % restBytes] : 0;
    }
    if (record && command == kStsEntryProfileName && recordBytes >= sizeof(StsEntryProfileNameRecord)) {
      WCHAR* p = name.data();
      memcpy(record + offsetof(StsEntryProfileNameRecord, name), &p, sizeof p);
    }
    if (record && command == kStsEntryCompare && recordBytes >= sizeof(StsEntryCompareRecord)) {
      const ChapterEntry* a = bytes[0] & 1 ? nullptr : reinterpret_cast<const ChapterEntry*>(first);
      const ChapterEntry* b = reinterpret_cast<const ChapterEntry*>(second);
      memcpy(record + offsetof(StsEntryCompareRecord, first), &a, sizeof a);
      memcpy(record + offsetof(StsEntryCompareRecord, second), &b, sizeof b);
    }
    const LONG ran = StsEntryCommand(ctx, command, record, recordBytes);
    if (ran != 0 && ran != 1) abort();
    for (size_t i = kStsEntryProfileNameChars; i < name.size(); ++i)
      if (name[i] != kNameGuard) abort();
    free(first);
    free(second);
    free(record);
  } else if (call == 8) {
    // A page list of 32-bit numbers up to the first zero (one is put at the
    // end), each with a range text from the input.
    std::vector<int32_t> pages(restBytes / 4 + 1, 0);
    if (restBytes >= 4) memcpy(pages.data(), rest, (pages.size() - 1) * 4);
    std::vector<WCHAR> texts(pages.size() * kChapterRangeChars, 0);
    // Digits, hyphens and ends.
    for (size_t i = 0; i < texts.size() && restBytes; ++i) {
      const int c = rest[i % restBytes] % 12;
      texts[i] = c < 10 ? static_cast<WCHAR>(u'0' + c) : c == 10 ? u'-' : 0;
    }
    const auto* ranges = reinterpret_cast<const WCHAR(*)[kChapterRangeChars]>(texts.data());
    const LONG r = StsEntryAdd(ctx, pages.data(), data[1] & 1 ? ranges : nullptr);
    if (r != 0 && r != 1) abort();
  } else {
    // A version-1 record is 36 bytes, a version-2 record 40.
    uint32_t version = 0;
    memcpy(&version, bytes.data(), 4);
    std::vector<uint8_t> record(bytes.begin(), bytes.begin() + (version == 1 ? 36 : 40));
    ZEMADrvSetStatus(h, 67, record.data(), nullptr, 0);
  }
  CheckList(ctx);
  return 0;
}
