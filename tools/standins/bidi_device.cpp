// Stand-in of the maker's device-query library ("norvabidi.dll"): one
// simulated printer described by the script "<own path>.script", read again
// at every initialisation, and a call log "<own path>.log" with one line per
// call. The script is lines of "key = value"; a section "[NAME]" holds the
// keys of the printer NAME, which override the keys before any section for
// that printer. Keys are listed in README.md. Build switches OMIT_V2 and
// OMIT_V1 leave out an initialisation export.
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
#include "connect/bidi_api.h"
#include "win/kernel.h"
#include "win/loader.h"

#define BIDI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::mutex g_mu;
std::map<std::string, std::string> g_keys;                           // before any section
std::map<std::string, std::map<std::string, std::string>> g_sections;  // per printer name
std::map<std::string, std::string> g_active;                         // the opened printer's view
int g_opened = 0;

std::string OwnPath() { return standin::OwnLibraryPath("norvabidi.so"); }

void Log(const std::string& line) { standin::AppendLine(OwnPath() + ".log", line); }

std::string Trim(const std::string& s) { return standin::TrimBlanks(s); }

void ReadScript() {
  g_keys.clear();
  g_sections.clear();
  std::ifstream in(OwnPath() + ".script");
  std::string line;
  std::map<std::string, std::string>* into = &g_keys;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      into = &g_sections[line.substr(1, line.size() - 2)];
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    (*into)[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }
  g_active = g_keys;
}

std::string Key(const std::string& k, const std::string& def = "") {
  auto it = g_active.find(k);
  return it == g_active.end() ? def : it->second;
}
bool Has(const std::string& k) { return g_active.count(k) != 0; }
long Num(const std::string& k, long def) {
  auto it = g_active.find(k);
  return it == g_active.end() || it->second.empty() ? def : std::strtol(it->second.c_str(), nullptr, 0);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::stringstream ss(s);
  std::string piece;
  while (std::getline(ss, piece, sep)) out.push_back(Trim(piece));
  return out;
}

void PutU32(std::string& bytes, unsigned long v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A list of numbers as 32-bit words; its count.
DWORD Words(const std::string& list, std::string& bytes) {
  DWORD n = 0;
  for (const auto& v : Split(list, ',')) {
    PutU32(bytes, std::strtoul(v.c_str(), nullptr, 0));
    ++n;
  }
  return n;
}

// A text, terminated unless the script says "unterminated = 1".
std::string Text(const std::string& t) { return Num("unterminated", 0) ? t : t + std::string(1, '\0'); }

// Custom media: "media = NAME:CODE:CHARSET; NAME:CODE:CHARSET ...".
std::vector<std::vector<std::string>> CustomMedia() {
  std::vector<std::vector<std::string>> rows;
  for (const auto& entry : Split(Key("media"), ';')) {
    auto parts = Split(entry, ':');
    parts.resize(3);
    rows.push_back(parts);
  }
  return rows;
}

// The payload and natural count of a data id; false when the printer has
// nothing for it.
bool Payload(DWORD id, std::string& bytes, DWORD& count) {
  count = 0;
  switch (id) {
    case kBidiDataTrays: count = Words(Key("trays"), bytes); break;
    case kBidiDataTrayPaper: count = Words(Key("paper"), bytes); break;
    case kBidiDataTrayMedia: count = Words(Key("traymedia"), bytes); break;
    case kBidiDataTrayAttributes: count = Words(Key("attributes"), bytes); break;
    case kBidiDataOptions: count = Words(Key("options"), bytes); break;
    case kBidiDataMemory:
      if (!Has("memory")) return false;
      PutU32(bytes, std::strtoul(Key("memory").c_str(), nullptr, 0));
      count = 1;
      break;
    case kBidiDataSystemVersion:
      if (!Has("version")) return false;
      bytes = Text(Key("version"));
      count = 1;
      break;
    case kBidiDataCustomMedia: {
      auto rows = CustomMedia();
      count = static_cast<DWORD>(rows.size());
      PutU32(bytes, count);
      break;
    }
    case kBidiDataCustomMediaCodes:
    case kBidiDataCustomMediaCharSets:
      for (const auto& r : CustomMedia())
        PutU32(bytes, std::strtoul(r[id == kBidiDataCustomMediaCodes ? 1 : 2].c_str(), nullptr, 0)), ++count;
      break;
    case kBidiDataCustomMediaNames:
      for (const auto& r : CustomMedia()) bytes += Text(r[0]), ++count;
      break;
    default: return false;
  }
  return !bytes.empty();
}

// The text is returned by value: a thread_local buffer would give this
// library, which its host loads with dlopen, a dynamic TLS block.
std::string Hex(DWORD v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}

// A handle value the library hands out: its own kind and a number.
HANDLE Handle(uintptr_t v) { return reinterpret_cast<HANDLE>(v); }

BOOL OpenPrinter(const WCHAR* name, HANDLE* printer, DWORD* ready) {
  std::lock_guard<std::mutex> lock(g_mu);
  std::string n;
  for (const WCHAR* p = name; p && *p; ++p) n.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
  g_active = g_keys;
  if (auto it = g_sections.find(n); it != g_sections.end())
    for (const auto& [k, v] : it->second) g_active[k] = v;
  const std::string mode = Key("open", "ok");
  if (mode == "fail") {
    SetLastError(Num("openerror", 2));
    Log("OpenPrinter name=" + n + " result=0");
    return FALSE;
  }
  ++g_opened;
  if (printer) *printer = Handle(0x5100);
  if (ready) *ready = mode == "notready" ? 0 : 1;
  Log("OpenPrinter name=" + n + " result=1 ready=" + (mode == "notready" ? "0" : "1"));
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  std::lock_guard<std::mutex> lock(g_mu);
  const bool ok = printer == Handle(0x5100) && g_opened > 0;
  if (ok) --g_opened;
  Log(std::string("ClosePrinter result=") + (ok ? "1" : "0"));
  return ok;
}

// "ok", "fail102" (fails with last error 102) or "fail" (another error).
BOOL Opened(const char* call, const std::string& mode, HANDLE* out, uintptr_t value, const std::string& args) {
  if (mode == "ok") {
    if (out) *out = Handle(value);
    Log(std::string(call) + args + " result=1");
    return TRUE;
  }
  const DWORD error = mode == "fail102" ? kBidiErrorGoesOn : 31;
  SetLastError(error);
  Log(std::string(call) + args + " result=0 error=" + std::to_string(error));
  return FALSE;
}

BOOL OpenRequest(HANDLE, HANDLE* request, DWORD flags, DWORD* out) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (out) *out = 0;
  return Opened("OpenRequest", Key("request", "ok"), request, 0x5200, std::string(" flags=") + Hex(flags));
}

BOOL OpenChannel(HANDLE, HANDLE* channel, DWORD id, DWORD mode) {
  std::lock_guard<std::mutex> lock(g_mu);
  return Opened("OpenChannel", Key("channel", "ok"), channel, 0x5300,
                " id=" + std::to_string(id) + " mode=" + std::to_string(mode));
}

BOOL GetModelName(HANDLE, DWORD, WCHAR* buffer, DWORD chars) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (!Has("model") || !buffer || chars == 0) {
    SetLastError(2);
    Log("GetModelName result=0");
    return FALSE;
  }
  // Fills at most chars characters; a name of chars characters or more
  // arrives without a terminator, as the device sends it.
  const std::string m = Key("model");
  DWORD i = 0;
  for (; i < chars && i < m.size(); ++i) buffer[i] = static_cast<unsigned char>(m[i]);
  if (i < chars) buffer[i] = 0;
  Log("GetModelName name=" + m + " result=1");
  return TRUE;
}

// The size query gives the payload's size ("size.ID" overrides it); the
// read copies it and returns the count ("count.ID" overrides it),
// "fail.ID = 1" makes the read return -1, "grow.ID = K" makes the payload K
// bytes larger at the read than the size query said.
DWORD GetData(HANDLE, DWORD id, BYTE* buffer, DWORD size, DWORD* needed) {
  std::lock_guard<std::mutex> lock(g_mu);
  std::string bytes;
  DWORD count = 0;
  Payload(id, bytes, count);
  const std::string sid = std::to_string(id);
  DWORD total = static_cast<DWORD>(Num("size." + sid, static_cast<long>(bytes.size())));
  if (buffer == nullptr) {
    if (needed) *needed = total;
    Log("GetData id=" + sid + " query needed=" + std::to_string(total));
    return 0;
  }
  total += static_cast<DWORD>(Num("grow." + sid, 0));
  bytes.resize(total, '\0');
  if (Num("fail." + sid, 0) || size < total) {
    if (needed) *needed = total;
    SetLastError(size < total ? 122 : 31);
    Log("GetData id=" + sid + " size=" + std::to_string(size) + " result=-1");
    return static_cast<DWORD>(-1);
  }
  std::memcpy(buffer, bytes.data(), total);
  if (needed) *needed = total;
  count = static_cast<DWORD>(Num("count." + sid, count));
  Log("GetData id=" + sid + " size=" + std::to_string(size) + " result=" + std::to_string(count));
  return count;
}

// Sub id 258: "memorytype" (absent: size 0); sub 2: "emulation"; sub 259:
// "other". "channelsize5 = 1" makes every size query fail with last error 5
// while still giving the size.
BOOL GetChannelData(HANDLE, DWORD channel, DWORD sub, BYTE* buffer, DWORD size, DWORD* needed) {
  std::lock_guard<std::mutex> lock(g_mu);
  std::string bytes;
  if (sub == kBidiSubMemoryType && Has("memorytype")) PutU32(bytes, std::strtoul(Key("memorytype").c_str(), nullptr, 0));
  if (sub == kBidiSubEmulationVersion && Has("emulation")) bytes = Text(Key("emulation"));
  if (sub == kBidiSubOther && Has("other")) bytes = Text(Key("other"));
  const std::string args = " channel=" + std::to_string(channel) + " sub=" + std::to_string(sub);
  if (needed) *needed = static_cast<DWORD>(bytes.size());
  if (buffer == nullptr && sub != kBidiSubMemoryType) {
    if (Num("channelsize5", 0)) {
      SetLastError(kBidiErrorSizeGiven);
      Log("GetChannelData" + args + " query needed=" + std::to_string(bytes.size()) + " result=0 error=5");
      return FALSE;
    }
    Log("GetChannelData" + args + " query needed=" + std::to_string(bytes.size()) + " result=1");
    return TRUE;
  }
  if (size < bytes.size()) {
    SetLastError(122);
    Log("GetChannelData" + args + " size=" + std::to_string(size) + " result=0");
    return FALSE;
  }
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  Log("GetChannelData" + args + " size=" + std::to_string(size) + " got=" + std::to_string(bytes.size()) +
      " result=1");
  return TRUE;
}

// The slots the driver never calls: each logs that it was called.
void Unexpected() {
  std::lock_guard<std::mutex> lock(g_mu);
  Log("unexpected");
}

BOOL Initialize(const char* name, BidiApiTable* table) {
  std::lock_guard<std::mutex> lock(g_mu);
  ReadScript();
  if (!table || Num("init", 1) == 0) {
    Log(std::string(name) + " result=0");
    return FALSE;
  }
  table->openPrinter = OpenPrinter;
  table->closePrinter = ClosePrinter;
  table->openRequest = OpenRequest;
  table->openChannel = OpenChannel;
  table->getModelName = GetModelName;
  table->slot5 = Unexpected;
  table->getData = GetData;
  table->getChannelData = GetChannelData;
  for (auto& s : table->slots8to12) s = Unexpected;
  Log(std::string(name) + " result=1");
  return TRUE;
}
}  // namespace

// Load and free show in the log through the loader's DllMain calls.
BIDI_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (reason == DLL_PROCESS_ATTACH) Log("load");
  if (reason == DLL_PROCESS_DETACH) Log("free");
  return TRUE;
}

#ifndef OMIT_V2
BIDI_EXPORT BOOL NorvaInitializeBidiApiV2W(BidiApiTable* table) { return Initialize("NorvaInitializeBidiApiV2W", table); }
#endif
#ifndef OMIT_V1
BIDI_EXPORT BOOL NorvaInitializeBidiApiW(BidiApiTable* table) { return Initialize("NorvaInitializeBidiApiW", table); }
#endif
