// Fuzz target: any bytes as a printer's stored tables, as a damaged store
// or another driver's values would hold them. The first byte picks what
// the bytes become: a pending value set, a device font list (count and
// block), a font substitution table (count and 64-byte halves), the
// custom-media table (count and records), the locked default settings or
// the packed lock values. Then a context loads every stored setting of the
// printer; every reader must stay inside what it read.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plat/plat.h"
#include "scratch_root.h"
#include "settings/item_ids.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/item_store.h"
#include "storage/item_storage.h"
#include "storage/stored_tables.h"
#include "win/winspool.h"

namespace {

const WCHAR kPrinter[] = u"Fuzz Printer";

// Every value name a case writes, so that each run starts from none.
const WCHAR* const kNames[] = {
    u"PendingTableValues", u"DeviceFontNum",     u"DeviceFont",       u"FontTableNum",
    u"LastFontTableNum",   u"CustomMediaDataNum", u"CustomMediaData", u"LockDefaultData",
    u"zdmLockInfo",        u"zdmLock000InfoBit", u"zdmLock001InfoBit",
};
constexpr int kMaxEntries = 8;  // substitution entries a case writes at most

DriverContext* Setup() {
  static DriverContext* ctx = [] {
    const char* root = MakeScratchRoot("zema-fuzz-tables");
    if (!root || !PlatInit(root)) abort();
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = const_cast<LPWSTR>(u"TERVOX MODELC ZEMA");
    di.pDriverPath = const_cast<LPWSTR>(u"libzemagr.dll");
    di.pDataFile = const_cast<LPWSTR>(u"ZEMA.ZPD");
    di.pConfigFile = const_cast<LPWSTR>(u"libzemaui.dll");
    if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) abort();
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(kPrinter);
    pi.pDriverName = di.pName;
    pi.pPortName = const_cast<LPWSTR>(u"LPT1:");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (!printer) abort();
    CtxStepTable() = CtxStepDefaults();
    DriverContext* c = CtxCreateWithFlags(printer, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
    if (!c) abort();
    return c;
  }();
  return ctx;
}

void Put(HANDLE printer, const WCHAR* name, const uint8_t* data, size_t size) {
  if (size == 0) return;
  SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_BINARY, const_cast<uint8_t*>(data),
                  static_cast<DWORD>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  DriverContext* ctx = Setup();
  HANDLE printer = ctx->printer;
  for (const WCHAR* n : kNames) DeletePrinterDataW(printer, const_cast<LPWSTR>(n));
  for (int k = 1; k <= kMaxEntries; ++k) {
    std::u16string tt = u"TTFontTable" + std::u16string(1, static_cast<char16_t>(u'0' + k));
    std::u16string dev = u"DevFontTable" + std::u16string(1, static_cast<char16_t>(u'0' + k));
    DeletePrinterDataW(printer, const_cast<LPWSTR>(tt.c_str()));
    DeletePrinterDataW(printer, const_cast<LPWSTR>(dev.c_str()));
  }
  const uint8_t pick = data[0] % 6;
  const uint8_t* body = data + 1;
  size_t n = size - 1;
  const size_t head = std::min<size_t>(n, 2);  // the count of a count-and-block case
  switch (pick) {
    case 0:
      Put(printer, u"PendingTableValues", body, n);
      break;
    case 1:
      Put(printer, u"DeviceFontNum", body, head);
      Put(printer, u"DeviceFont", body + head, n - head);
      break;
    case 2: {
      Put(printer, u"FontTableNum", body, head);
      size_t at = head;
      for (int k = 1; k <= kMaxEntries && at < n; ++k) {
        const size_t take = std::min<size_t>(n - at, 64);
        std::u16string tt = u"TTFontTable" + std::u16string(1, static_cast<char16_t>(u'0' + k));
        std::u16string dev = u"DevFontTable" + std::u16string(1, static_cast<char16_t>(u'0' + k));
        Put(printer, tt.c_str(), body + at, take);
        Put(printer, dev.c_str(), body + at, take);
        at += take;
      }
      break;
    }
    case 3:
      Put(printer, u"CustomMediaDataNum", body, head);
      Put(printer, u"CustomMediaData", body + head, n - head);
      break;
    case 4:
      Put(printer, u"LockDefaultData", body, n);
      break;
    default:
      Put(printer, u"zdmLockInfo", body, std::min<size_t>(n, 4));
      Put(printer, u"zdmLock000InfoBit", body + std::min<size_t>(n, 4), n > 4 ? 1 : 0);
      break;
  }
  ItemSetById(ctx, ItemId::wdmCustomMediaMaxNum, 16);
  StoreLoadSettings(printer, -1, ctx);
  StoreLoadCustomMedia(printer, ctx);
  PrnLoadLockDefaultData(printer, ctx);
  StoreLoadDefaultFontTable(printer, ctx);
  StoreFreeFontBuffers(ctx);
  return 0;
}
