// `zema ui`: shows a person what the window system draws. `picture` opens a
// dialog from a template file (the text format of the window system's
// dialog templates) and writes the dialog as a PNG picture.
#pragma once

#include <string>

// Writes dialog `dialogId` of the template file `templatePath` as a PNG at
// `outPath` (replaced only once the whole picture is written). The exit
// code: 0 when written, 1 with a message on stderr otherwise.
int ZemaUiPicture(const std::string& templatePath, unsigned dialogId, const std::string& outPath);
