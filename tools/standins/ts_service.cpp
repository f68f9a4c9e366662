// Stand-in of the maker's terminal-server connection library
// ("norvatsbidi.dll", kept in the system directory): it plays the client
// machine whose printer the server's printer stands for. Its answers come
// from the script "<own path>.script", read again at every call, and every
// call appends a line to "<own path>.log" (load and free through DllMain).
// Client files are served from a folder of the host ("tree"), keyed by
// the remote path text with its backslashes as slashes. Keys are listed in
// README.md. Build switches OMIT_<export> leave out one export.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "standin_files.h"
#include "connect/ts_api.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/nls.h"

#define TS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::recursive_mutex g_mu;
std::map<std::string, std::string> g_keys;
const HANDLE kConnection = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7100));
int g_connections = 0;

std::string OwnPath() { return standin::OwnLibraryPath("norvatsbidi.dll"); }

void Log(const std::string& line) { standin::AppendLine(OwnPath() + ".log", line); }

std::string Trim(const std::string& s) { return standin::TrimBlanks(s); }

void ReadScript() {
  g_keys.clear();
  std::ifstream in(OwnPath() + ".script");
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    g_keys[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 3));
  }
}

std::string Key(const std::string& k, const std::string& def = "") {
  auto it = g_keys.find(k);
  return it == g_keys.end() ? def : it->second;
}
bool Has(const std::string& k) { return g_keys.count(k) != 0; }
long Num(const std::string& k, long def) {
  auto it = g_keys.find(k);
  return it == g_keys.end() || it->second.empty() ? def : std::strtol(it->second.c_str(), nullptr, 0);
}

std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
  return out;
}
std::string Str(const char* s) { return s ? s : "null"; }

// Hex bytes "01 02 0a" (spaces optional).
std::string HexBytes(const std::string& text) {
  std::string out;
  int nibbles = 0, value = 0;
  for (char c : text) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    value = value * 16 + v;
    if (++nibbles == 2) out.push_back(static_cast<char>(value)), nibbles = 0, value = 0;
  }
  return out;
}

// Every call begins here: the script is read again and the call checked
// against the connection handle the library handed out.
DWORD Begin(HANDLE conn, bool needsConnection) {
  ReadScript();
  if (needsConnection && (conn != kConnection || g_connections == 0)) return 6;  // invalid handle
  return 0;
}

// The host file of a client path; empty for a path that leaves the tree.
std::string TreeFile(const char* remote) {
  std::string r = remote ? remote : "";
  if (r.find("..") != std::string::npos || Key("tree").empty()) return "";
  for (char& c : r)
    if (c == '\\') c = '/';
  return Key("tree") + "/" + r;
}

bool ReadHost(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

// Writes bytes to a Windows path through the stand-in OS, as the service
// on the server would.
bool WriteLocal(const char* local, const std::string& bytes) {
  WCHAR path[kTsAnsiBytes + 1] = {};
  if (MultiByteToWideChar(CP_ACP, 0, local, -1, path, kTsAnsiBytes) <= 0) return false;
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == bytes.size();
}

// The client's default devmode: "devmode = N:B" is N bytes of the value B.
std::string Devmode() {
  const std::string text = Key("devmode");
  const size_t colon = text.find(':');
  if (text.empty()) return "";
  const long n = std::strtol(text.c_str(), nullptr, 0);
  const long b = colon == std::string::npos ? 0x5A : std::strtol(text.c_str() + colon + 1, nullptr, 0);
  return n > 0 && n < (1 << 20) ? std::string(static_cast<size_t>(n), static_cast<char>(b)) : "";
}

std::string R(DWORD rc) { return " result=" + std::to_string(rc); }

void Unexpected(const char* name) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Log(std::string("unexpected ") + name);
}
}  // namespace

TS_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  if (reason == DLL_PROCESS_ATTACH) {
    ReadScript();
    if (Key("load") == "fail") {
      Log("load refused");
      return FALSE;
    }
    g_connections = 0;
    Log("load");
  }
  if (reason == DLL_PROCESS_DETACH) Log("free");
  return TRUE;
}

#ifndef OMIT_NMRegFileGetSize
// "filesize.<remote> = N" overrides the size; "filesizeresult = N" fails.
TS_EXPORT DWORD NMRegFileGetSize(HANDLE conn, DWORD type, const char* remote, DWORD one, const char* server,
                                 DWORD* size) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  DWORD rc = Begin(conn, true);
  std::string bytes;
  const std::string host = TreeFile(remote);
  const bool exists = !host.empty() && ReadHost(host, bytes);
  if (rc == 0) rc = static_cast<DWORD>(Num("filesizeresult", exists ? 0 : 2));
  const std::string k = "filesize." + Str(remote);
  const DWORD n = static_cast<DWORD>(Has(k) ? Num(k, 0) : static_cast<long>(bytes.size()));
  if (size) *size = rc == 0 ? n : 0;
  Log("NMRegFileGetSize type=" + std::to_string(type) + " remote=" + Str(remote) + " one=" + std::to_string(one) +
      " server=" + Str(server) + R(rc) + " size=" + std::to_string(rc == 0 ? n : 0));
  return rc;
}
#endif

#ifndef OMIT_NMRegFileGetData
TS_EXPORT DWORD NMRegFileGetData() {
  Unexpected("NMRegFileGetData");
  return 1;
}
#endif

#ifndef OMIT_NMGetPrinterData
// "data.<value> = hex"; "datagrow.<value> = K": the value is K bytes
// longer at the read than the size query said (the read fails, as the
// caller's block is short).
TS_EXPORT DWORD NMGetPrinterData(HANDLE conn, DWORD type, const char* server, const char* key, const char* value,
                                 DWORD size, BYTE* buffer) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  DWORD rc = Begin(conn, true);
  const std::string v = Str(value);
  std::string bytes = HexBytes(Key("data." + v));
  bytes.append(static_cast<size_t>(Num("datagrow." + v, 0)), '\x77');
  if (rc == 0 && !Has("data." + v)) rc = 2;
  if (rc == 0 && (buffer == nullptr || size < bytes.size())) rc = 234;  // more data
  if (rc == 0) std::memcpy(buffer, bytes.data(), bytes.size());
  Log("NMGetPrinterData type=" + std::to_string(type) + " server=" + Str(server) + " key=" + Str(key) +
      " value=" + v + " size=" + std::to_string(size) + R(rc));
  return rc;
}
#endif

#ifndef OMIT_NMGetPrinterDataSize
// "datasize.<value> = N" overrides the size the query reports.
TS_EXPORT DWORD NMGetPrinterDataSize(HANDLE conn, DWORD type, const char* server, const char* key, const char* value,
                                     DWORD* size) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  DWORD rc = Begin(conn, true);
  const std::string v = Str(value);
  if (rc == 0 && !Has("data." + v) && !Has("datasize." + v)) rc = 2;
  const DWORD n = static_cast<DWORD>(Num("datasize." + v, static_cast<long>(HexBytes(Key("data." + v)).size())));
  if (size) *size = rc == 0 ? n : 0;
  Log("NMGetPrinterDataSize type=" + std::to_string(type) + " server=" + Str(server) + " key=" + Str(key) +
      " value=" + v + R(rc) + " size=" + std::to_string(rc == 0 ? n : 0));
  return rc;
}
#endif

#ifndef OMIT_NMDevmode
TS_EXPORT DWORD NMDevmode(HANDLE conn, DWORD type, const char* server, DWORD size, BYTE* devmode) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  DWORD rc = Begin(conn, true);
  std::string dm = Devmode();
  dm.append(static_cast<size_t>(Num("devmodegrow", 0)), '\x77');
  if (rc == 0 && (dm.empty() || devmode == nullptr || size < dm.size())) rc = 234;
  if (rc == 0) std::memcpy(devmode, dm.data(), dm.size());
  Log("NMDevmode type=" + std::to_string(type) + " server=" + Str(server) + " size=" + std::to_string(size) + R(rc));
  return rc;
}
#endif

#ifndef OMIT_NMDevmodeSize
// "devmodesize = N" overrides the size reported.
TS_EXPORT DWORD NMDevmodeSize(HANDLE conn, DWORD type, const char* server, DWORD* size) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  DWORD rc = Begin(conn, true);
  if (rc == 0 && Devmode().empty()) rc = 2;
  const DWORD n = static_cast<DWORD>(Num("devmodesize", static_cast<long>(Devmode().size())));
  if (size) *size = rc == 0 ? n : 0;
  Log("NMDevmodeSize type=" + std::to_string(type) + " server=" + Str(server) + R(rc) +
      " size=" + std::to_string(rc == 0 ? n : 0));
  return rc;
}
#endif

#ifndef OMIT_NMSetDevmode
TS_EXPORT DWORD NMSetDevmode(DWORD type, const WCHAR* printer, const WCHAR* library, const WCHAR* exportName,
                             DWORD a, DWORD b) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Begin(nullptr, false);
  const DWORD rc = static_cast<DWORD>(Num("setdevmode", 0));
  Log("NMSetDevmode type=" + std::to_string(type) + " printer=" + Narrow(printer) + " library=" + Narrow(library) +
      " export=" + Narrow(exportName) + " args=" + std::to_string(a) + "," + std::to_string(b) + R(rc));
  return rc;
}
#endif

#ifndef OMIT_NMSaveDevmodeClear
TS_EXPORT DWORD NMSaveDevmodeClear() {
  Unexpected("NMSaveDevmodeClear");
  return 1;
}
#endif

#ifndef OMIT_NMGetDataFile
// Copies the tree's file to the local path; "getfileresult = N" fails.
TS_EXPORT DWORD NMGetDataFile(HANDLE conn, DWORD type, const char* remote, const char* local, DWORD a, DWORD b,
                              DWORD size) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  DWORD rc = Begin(conn, true);
  std::string bytes;
  if (rc == 0) rc = static_cast<DWORD>(Num("getfileresult", 0));
  const std::string host = TreeFile(remote);
  if (rc == 0 && (host.empty() || !ReadHost(host, bytes))) rc = 2;
  if (rc == 0 && (local == nullptr || !WriteLocal(local, bytes))) rc = 5;
  Log("NMGetDataFile type=" + std::to_string(type) + " remote=" + Str(remote) + " local=" + Str(local) +
      " args=" + std::to_string(a) + "," + std::to_string(b) + " size=" + std::to_string(size) + R(rc));
  return rc;
}
#endif

#ifndef OMIT_NMPrintConfigDisConnect
// "disconnect = N" is the result; the connection closes either way.
TS_EXPORT DWORD NMPrintConfigDisConnect(HANDLE conn, BYTE* data, DWORD type) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  DWORD rc = Begin(conn, true);
  if (rc == 0) --g_connections;
  if (rc == 0) rc = static_cast<DWORD>(Num("disconnect", 0));
  Log("NMPrintConfigDisConnect type=" + std::to_string(type) + " data=" + (data ? "block" : "null") + R(rc));
  return rc;
}
#endif

#ifndef OMIT_NMPrintConfigConnect
TS_EXPORT DWORD NMPrintConfigConnect() {
  Unexpected("NMPrintConfigConnect");
  return 1;
}
#endif

#ifndef OMIT_NMPrintConfigConnectEx
// "connect = N" is the result.
TS_EXPORT DWORD NMPrintConfigConnectEx(DWORD type, HANDLE* conn, BYTE* data, BYTE* block, DWORD* out) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Begin(nullptr, false);
  const DWORD rc = static_cast<DWORD>(Num("connect", 0));
  if (rc == 0) {
    ++g_connections;
    if (conn) *conn = kConnection;
    if (data) std::memset(data, 0xC5, kTsBlockBytes);
  }
  if (out) *out = 0;
  Log("NMPrintConfigConnectEx type=" + std::to_string(type) + " block=" + (block ? "given" : "null") + R(rc));
  return rc;
}
#endif

#ifndef OMIT_NMSaveInformationClear
// "clear = N" is the result.
TS_EXPORT DWORD NMSaveInformationClear(const WCHAR* printer, DWORD type) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Begin(nullptr, false);
  const DWORD rc = static_cast<DWORD>(Num("clear", 0));
  Log("NMSaveInformationClear printer=" + Narrow(printer) + " type=" + std::to_string(type) + R(rc));
  return rc;
}
#endif

#ifndef OMIT_NMClientOSType
// "os = MAJOR.MINOR.PLATFORM" (default 5.1.2); "osresult = N".
TS_EXPORT DWORD NMClientOSType(HANDLE conn, DWORD type, OSVERSIONINFOW* info) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  DWORD rc = Begin(conn, true);
  if (rc == 0) rc = static_cast<DWORD>(Num("osresult", 0));
  unsigned major = 5, minor = 1, platform = 2;
  std::sscanf(Key("os", "5.1.2").c_str(), "%u.%u.%u", &major, &minor, &platform);
  if (rc == 0 && info) {
    std::memset(info, 0, sizeof *info);
    info->dwOSVersionInfoSize = sizeof *info;
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwPlatformId = platform;
  }
  Log("NMClientOSType type=" + std::to_string(type) + R(rc));
  return rc;
}
#endif

#ifndef OMIT_NMGetServerType
// "type = N" (default 18); "servername = TEXT" (default "Client Printer"),
// written into at most nameBytes bytes: a name that fills them arrives
// without a terminator.
TS_EXPORT DWORD NMGetServerType(const WCHAR* printer, DWORD nameBytes, DWORD blockBytes, WCHAR* serverName,
                                BYTE* block) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Begin(nullptr, false);
  const DWORD type = static_cast<DWORD>(Num("type", 18));
  const std::string name = Key("servername", "Client Printer");
  const size_t chars = nameBytes / sizeof(WCHAR);
  if (serverName) {
    size_t i = 0;
    for (; i < chars && i < name.size(); ++i) serverName[i] = static_cast<unsigned char>(name[i]);
    if (i < chars) serverName[i] = 0;
  }
  if (block) std::memset(block, 0x3C, blockBytes);
  Log("NMGetServerType printer=" + Narrow(printer) + " sizes=" + std::to_string(nameBytes) + "," +
      std::to_string(blockBytes) + R(type));
  return type;
}
#endif
