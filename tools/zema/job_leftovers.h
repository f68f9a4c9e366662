// What a print killed before it finished leaves behind: the temporary file
// its job was being written to, beside the -o target. Each print notes its
// temporary file under the machine's root while it runs; the next print and
// `zema setup` remove the files of notes whose process is gone.
#pragma once

#include <string>

namespace zemacli {

// Notes that this process writes its job to temp (an absolute or relative
// path, kept as given). The note's own path goes to *note ("" when none
// could be made: the print goes on, only unprotected against a kill).
void LeftoverNoteAdd(const std::string& temp, std::string* note);
// Drops a note once its temporary file is renamed into place or removed.
// Safe to call from a signal handler with the path's bytes (note_path).
void LeftoverNoteDrop(const char* note_path);
// Removes the temporary file of every note whose process has ended (its
// id is free, or now names a process started later), and the note.
// Notes of running processes are left alone. Returns the files removed.
int LeftoversRemove();

}  // namespace zemacli
