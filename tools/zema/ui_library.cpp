// Loading libzemaui for `zema caps` and `zema devmode` (ui_library.h).
#include "ui_library.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "cli_text.h"
#include "print_command.h"
#include "win/loader.h"

namespace {

template <typename F>
bool Bind(const std::string& command, HMODULE lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(GetProcAddress(lib, name));
  if (!*out) fprintf(stderr, "%s: libzemaui lacks %s\n", command.c_str(), name);
  return *out != nullptr;
}

// The file name of the printer's interface library, without its folder.
std::u16string InterfaceFileName(HANDLE printer) {
  std::vector<BYTE> buf;
  if (!zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(printer, nullptr, 3, b, size, needed);
      }))
    return u"";
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
  if (!info->pConfigFile) return u"";
  std::u16string path(info->pConfigFile);
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool UiLibraryOpen(const std::string& command, const std::string& printer, const std::string& libDir,
                   UiLibrary* lib) {
  const std::string name = printer.empty() ? zemacli::Utf8(PrintDefaultPrinter()) : printer;
  if (!zemacli::Wide(name, &lib->printerName)) {
    fprintf(stderr, "%s: the printer name is not UTF-8 text\n", command.c_str());
    return false;
  }
  std::string error;
  lib->printer = static_cast<HANDLE>(PrintOpenPrinter(lib->printerName, libDir, &error));
  if (!lib->printer) {
    fprintf(stderr, "%s: printer \"%s\": %s\n", command.c_str(), zemacli::Shown(name).c_str(), error.c_str());
    return false;
  }
  const std::u16string file = InterfaceFileName(lib->printer);
  if (file.empty()) {
    fprintf(stderr, "%s: the printer \"%s\" names no interface library\n", command.c_str(),
            zemacli::Shown(name).c_str());
    UiLibraryClose(lib);
    return false;
  }
  lib->module = LoadLibraryW(file.c_str());
  if (!lib->module) {
    fprintf(stderr, "%s: the interface library %s could not be loaded; check that the build's libzemaui.so is there\n",
            command.c_str(), zemacli::Utf8(file).c_str());
    UiLibraryClose(lib);
    return false;
  }
  if (!Bind(command, lib->module, "DrvDeviceCapabilities", &lib->deviceCapabilities) ||
      !Bind(command, lib->module, "DrvDocumentProperties", &lib->documentProperties) ||
      !Bind(command, lib->module, "DrvConvertDevMode", &lib->convertDevMode)) {
    UiLibraryClose(lib);
    return false;
  }
  return true;
}

void UiLibraryClose(UiLibrary* lib) {
  if (lib->module) FreeLibrary(lib->module);
  lib->module = nullptr;
  PrintClosePrinter(lib->printer);
  lib->printer = nullptr;
}

bool UiWriteFileReplacing(const std::string& command, const std::string& path, const void* data, size_t size) {
  const std::string temp = path + ".zema-tmp";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "%s: cannot write %s: %s\n", command.c_str(), path.c_str(), strerror(errno));
    return false;
  }
  const bool wrote = fwrite(data, 1, size, f) == size;
  const bool flushed = fflush(f) == 0 && fsync(fileno(f)) == 0;
  const int err = errno;
  const bool closed = fclose(f) == 0;
  if (!wrote || !flushed || !closed || rename(temp.c_str(), path.c_str()) != 0) {
    fprintf(stderr, "%s: cannot write %s: %s\n", command.c_str(), path.c_str(), strerror(wrote ? errno : err));
    unlink(temp.c_str());
    return false;
  }
  return true;
}
