// Fuzz target: any bytes as a terminal-server client's answers to the
// import. The input is "server type (1 byte), reported printer-data size
// (2 bytes), bytes the value grows by at the read (1 byte), expected size
// (1 byte, 1-32), server printer name length (2 bytes) and that many name
// characters, then the text of the client's PrinterIni". The library this
// plays writes at most the size it is given, as a name of 260 characters
// or more it writes unterminated. Whatever the answers say, the caller's
// buffer is never written past its size, and no file is written outside
// the printer's download folder (the played library aborts otherwise).
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "connect/ts_import.h"
#include "model_context.h"
#include "plat/plat.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {

std::string g_name;      // the server printer name as sent
std::string g_ini;       // the client's PrinterIni
DWORD g_reported = 0;    // the printer-data size the size query reports
DWORD g_grow = 0;        // bytes added at the read
DWORD g_type = 18;
char g_folder[kTsAnsiBytes];  // the download folder, ANSI

DWORD GetServerType(const WCHAR*, DWORD nameBytes, DWORD blockBytes, WCHAR* out, BYTE* block) {
  const size_t chars = nameBytes / sizeof(WCHAR);
  size_t i = 0;
  for (; i < chars && i < g_name.size(); ++i) out[i] = static_cast<unsigned char>(g_name[i]);
  if (i < chars) out[i] = 0;
  std::memset(block, 0x3C, blockBytes);
  return g_type;
}
DWORD GetPrinterDataSize(HANDLE, DWORD, const char*, const char*, const char*, DWORD* size) {
  *size = g_reported;
  return 0;
}
DWORD GetPrinterData(HANDLE, DWORD, const char*, const char*, const char*, DWORD size, BYTE* buffer) {
  const DWORD actual = g_reported + g_grow;
  if (size < actual) return 234;
  std::memset(buffer, 0x5A, actual);
  return 0;
}
DWORD RegFileGetSize(HANDLE, DWORD, const char*, DWORD, const char*, DWORD* size) {
  *size = 16;
  return 0;
}
DWORD GetDataFile(HANDLE, DWORD, const char* remote, const char* local, DWORD, DWORD, DWORD) {
  const size_t folder = std::strlen(g_folder);
  if (std::strncmp(local, g_folder, folder) != 0) abort();
  const char* name = local + folder;
  if (!*name || std::strpbrk(name, "\\/:") || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) abort();
  WCHAR path[kTsAnsiBytes] = {};
  for (size_t i = 0; local[i] && i + 1 < kTsAnsiBytes; ++i) path[i] = static_cast<unsigned char>(local[i]);
  const std::string text = std::strstr(remote, "ZEMA.INI") ? g_ini : std::string("[x]\n");
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 5;
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
  return 0;
}

DriverContext* Setup() {
  static DriverContext* ctx = [] {
    char tmpl[] = "/tmp/zema-fuzz-ts-XXXXXX";
    const char* root = mkdtemp(tmpl);
    if (!root || !PlatInit(root)) abort();
    CtxStepTable() = CtxStepDefaults();
    CtxStepTable().printerIniPath = [](DriverContext*, WCHAR* path) {
      std::memcpy(path, u"C:\\_zema\\ZEMA.INI", sizeof u"C:\\_zema\\ZEMA.INI");
    };
    CtxStepTable().printerName = [](DriverContext*, WCHAR* name) {
      std::memcpy(name, u"Fuzz Printer", sizeof u"Fuzz Printer");
    };
    DriverContext* c = FuzzModelContext(TS_MODEL_FILE);
    WCHAR folder[kPathChars] = {};
    if (!c || !TsDownloadFolder(c, folder)) abort();
    for (size_t i = 0; folder[i] && i + 1 < sizeof g_folder; ++i) g_folder[i] = static_cast<char>(folder[i]);
    return c;
  }();
  return ctx;
}

uint32_t Take(const uint8_t*& p, const uint8_t* end, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes && p < end; ++i) v |= static_cast<uint32_t>(*p++) << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DriverContext* ctx = Setup();
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  g_type = Take(p, end, 1);
  g_reported = Take(p, end, 2);
  g_grow = Take(p, end, 1);
  const DWORD expected = 1 + Take(p, end, 1) % 32;
  const size_t nameLength = std::min<size_t>(Take(p, end, 2), static_cast<size_t>(end - p));
  g_name.assign(reinterpret_cast<const char*>(p), nameLength);
  p += nameLength;
  g_ini.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));

  TsConnection conn{};
  conn.module = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(1));  // never freed: no library behind it
  conn.api.getServerType = GetServerType;
  conn.api.getPrinterDataSize = GetPrinterDataSize;
  conn.api.getPrinterData = GetPrinterData;
  conn.api.regFileGetSize = RegFileGetSize;
  conn.api.getDataFile = GetDataFile;
  conn.client.dwMajorVersion = 5;
  if (TsQueryServerType(&conn, u"Fuzz Printer")) {
    if (!std::memchr(conn.serverPrinterAnsi, 0, sizeof conn.serverPrinterAnsi)) abort();
    BYTE guarded[32 + 8];
    std::memset(guarded, 0xEE, sizeof guarded);
    DWORD type = 0, got = 0;
    TsFetchPrinterDataValue(nullptr, u"Value", &type, guarded + 4, expected, &got, REG_BINARY,
                            reinterpret_cast<HANDLE>(&conn));
    for (DWORD i = 0; i < 4; ++i)
      if (guarded[i] != 0xEE || guarded[4 + expected + i] != 0xEE) abort();
    TsDownloadFiles(&conn, ctx);
  }
  PlatDropCaches();
  return 0;
}
