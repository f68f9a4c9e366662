// Stand-in of a UI-control plug-in: UICTRLGetInterface hands out the
// function table, and the plug-in claims the copy guard or the watermark as
// its script says. The script "<own path>.script" (lines "key = value") is
// read at each UICTRLGetInterface; each copy of the library under another
// file name has its own script and its own call log "<own path>.log", one
// line per call, load and unload included. Keys (defaults in brackets):
//   interface = ok | fail | null   [ok] the answer of UICTRLGetInterface
//                                   (null: non-zero without a table)
//   open = ok | fail | nohandle     [ok]
//   copyguard = 0 | 1               [0] the value answered for kind 1
//   watermark = 0 | 1               [0] the value answered for kind 2
//   query = ok | fail               [ok] the answer of every query
// Build switch OMIT_DISPOSE leaves out UICTRLDisposeInterface.
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "connect/plugin_api.h"
#include "standin_files.h"
#include "win/loader.h"

#define UICTRL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_mu;
std::map<std::string, std::string> g_keys;
int g_nextHandle = 0x7100;

std::string OwnPath() { return standin::OwnLibraryPath("uictrl.so"); }
void Log(const std::string& line) { standin::AppendLine(OwnPath() + ".log", line); }

std::string Key(const std::string& k, const std::string& def) {
  auto it = g_keys.find(k);
  return it == g_keys.end() || it->second.empty() ? def : it->second;
}

void ReadScript() { standin::ReadKeyScript(OwnPath() + ".script", g_keys); }

BOOL Open(HANDLE printer, HANDLE* handle) {
  std::lock_guard<std::mutex> lock(g_mu);
  const std::string mode = Key("open", "ok");
  if (mode == "fail") {
    Log("Open -> 0");
    return FALSE;
  }
  *handle = mode == "nohandle" ? nullptr : reinterpret_cast<HANDLE>(static_cast<uintptr_t>(g_nextHandle++));
  Log(std::string("Open printer=") + (printer ? "set" : "null") + " -> 1" + (*handle ? " handle" : " nohandle"));
  return TRUE;
}

void Close(HANDLE) {
  std::lock_guard<std::mutex> lock(g_mu);
  Log("Close");
}

BOOL Query(HANDLE, DWORD kind, DWORD* value) {
  std::lock_guard<std::mutex> lock(g_mu);
  const bool ok = Key("query", "ok") == "ok";
  *value = static_cast<DWORD>(std::strtoul(Key(kind == kUiCtrlKindCopyGuard ? "copyguard" : "watermark", "0").c_str(),
                                           nullptr, 0));
  Log("Query kind=" + std::to_string(kind) + " -> " + (ok ? "1" : "0") + " value=" + std::to_string(*value));
  return ok ? TRUE : FALSE;
}

UiCtrlInterface g_table = {{nullptr, nullptr}, Open, Close, Query};

}  // namespace

UICTRL_EXPORT BOOL UICTRLGetInterface(DWORD version, UiCtrlInterface** table) {
  std::lock_guard<std::mutex> lock(g_mu);
  ReadScript();
  const std::string mode = Key("interface", "ok");
  *table = mode == "ok" ? &g_table : nullptr;
  const BOOL result = mode == "fail" ? FALSE : TRUE;
  Log("GetInterface version=" + std::to_string(version) + " -> " + std::to_string(result) +
      (*table ? " table" : " notable"));
  return result;
}

#ifndef OMIT_DISPOSE
UICTRL_EXPORT void UICTRLDisposeInterface(UiCtrlInterface* table) {
  std::lock_guard<std::mutex> lock(g_mu);
  Log(std::string("Dispose") + (table == &g_table ? "" : " unknown"));
}
#endif

// Load and free show in the log through the loader's DllMain calls.
UICTRL_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Log("load");
  if (reason == DLL_PROCESS_DETACH) Log("unload");
  return TRUE;
}
