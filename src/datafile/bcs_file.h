// The BcsFile: the compiled image kept on disk beside the data file, so that
// a process reads and checks it instead of compiling the data file. Any of
// the three libraries may write it and all reuse it; it is trusted only
// after ImgCheck has walked every offset in it and matched the checksum of
// its whole content, so a damaged copy is rebuilt, never used. A process
// reads it where it lies, through a read-only view of the file: every
// writer replaces the file whole (ImgWriteBcs renames a new file over it),
// so a view keeps showing the version that was checked. A BcsFile cut
// short in place by some other program while a process reads it is the
// one thing this cannot guard against.
#pragma once

#include "datafile/image_format.h"
#include "win/types.h"

// The BcsFile name buffer holds 262 wide characters with the zero.
constexpr size_t kBcsPathChars = 262;

// Builds the BcsFile path of a data file: everything after the last dot of
// the whole path replaced by "BCS", or ".BCS" appended when there is no dot.
// FALSE (out set to "") when the name does not fit kBcsPathChars; such a data
// file simply has no disk cache.
BOOL ImgBcsPath(const WCHAR* dataPath, WCHAR* out);

// Why ImgReadBcs gave no copy.
enum BcsReadResult : int {
  BCS_READ_OK = 0,
  BCS_READ_MISSING,  // no BcsFile, or the data file cannot be opened
  BCS_READ_STALE,    // written before the data file (equal times pass)
  BCS_READ_INVALID,  // wrong size, trailer, format or checksum, or a failed check
};

// The data file's BcsFile as an image (free with ImgFree), or null with the
// reason in *why (may be null). The image has passed ImgCheck; it is the
// file's read-only view, or, within a load in which an image of the same
// version was given back before (ImgReleaseBcsView), that version's bytes.
DataImage* ImgReadBcs(const WCHAR* dataPath, int* why);
// The same for a caller that has just read the data file's last-write time
// (ImgFileWriteTime), so that the file is not looked up again.
DataImage* ImgReadBcsOf(const WCHAR* dataPath, ULONGLONG dataTime, int* why);

// An image ImgReadBcs gave is the BcsFile's read-only view. ImgFree gives
// it back here (within a load, its checked bytes are kept for the load's
// later readers): TRUE when image was such a view (it stays mapped, parked
// for the next read of the same version until another is given back or
// ImgDropParkedView, which also frees the registry of views once none is
// handed out), FALSE when it is not one.
BOOL ImgReleaseBcsView(DataImage* image);
void ImgDropParkedView();

// Writes the image as the data file's BcsFile: into a temporary file beside
// it, then renamed over it, so a reader in any process sees the old file or
// the new one and never a half-written one. FALSE on failure (callers ignore
// it: a driver folder may well be read-only).
BOOL ImgWriteBcs(const DataImage* image, const WCHAR* dataPath);

// Deletes the data file's BcsFile; TRUE when it is gone.
BOOL ImgDeleteBcs(const WCHAR* dataPath);

// Last-write time of a file as one 64-bit number; FALSE when there is no
// such file (or it is a folder).
BOOL ImgFileWriteTime(const WCHAR* path, ULONGLONG* time);
