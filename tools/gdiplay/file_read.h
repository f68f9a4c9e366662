// The files a page script and the zema program take from the user (page
// scripts, pictures, colour profiles, devmodes, PJL bases, dialog
// templates), read with the care outside input needs. Kept apart from the
// player's header so that programs on other Windows headers can use it.
#pragma once

#include <cstddef>
#include <string>

namespace gdiplay {

// The most a file of each kind may hold: far more than any real one, small
// enough that reading it cannot exhaust the machine.
constexpr size_t kPlayScriptMaxBytes = size_t{64} << 20;   // a page script
constexpr size_t kPlayPngMaxBytes = size_t{64} << 20;      // a picture (png=)
constexpr size_t kPlayProfileMaxBytes = size_t{16} << 20;  // a colour profile (icm)

// Opens path for reading when it is a regular file: its descriptor, or -1
// with why set ("not a regular file", or the system's reason). A FIFO or
// a device is refused without waiting for a writer.
int PlayOpenRegular(const std::string& path, std::string* why);
// Reads the regular file at path whole into out when it holds at most limit
// bytes (reading no more than limit + 1). False with why set otherwise: as
// PlayOpenRegular, or "larger than LIMIT bytes, ...".
bool PlayReadFile(const std::string& path, size_t limit, std::string* out, std::string* why);

}  // namespace gdiplay
