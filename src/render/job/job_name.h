// The small PJL lines the job writes itself, outside the data file's
// command groups: the job name and the notification request. Kept apart so
// their byte rules (the 232-byte cut, double-byte characters, quotes) are
// tested on their own.
#pragma once

#include <cstddef>

#include "win/types.h"

// The job name is cut to at most this many bytes: 252 less the 20-byte
// prefix, so that the payload never exceeds 255 bytes.
constexpr size_t kJobNameMaxCopied = 232;
// Prefix, copied bytes and suffix: 20 + 232 + 3.
constexpr size_t kJobNamePayloadMax = 255;
// The notification line is always 37 bytes.
constexpr size_t kNotificationPayloadSize = 37;

// Document names are converted from at most this many UTF-16 units: the
// stored length is 16 bits signed and its block 2 x length + 2 bytes, so a
// longer name would wrap it. Only the first 232 bytes ever reach the printer.
constexpr size_t kJobNameMaxChars = 0x3FFF;

// Builds the JOBNAME payload from name (length bytes) into out: the prefix
// "@PJL SET JOBNAME = \"", at most 232 bytes of the name (a double-byte lead
// byte of the ANSI code page goes with its trail byte, and is dropped when
// it is the last byte of the cut or is followed by no trail byte; control
// bytes become spaces and '"' becomes '\'', as PjlTextByte), then "\"\r\n".
// Returns the payload length.
size_t JobFormatNameRecord(const char* name, size_t length, char out[kJobNamePayloadMax]);

// The notification payload for value: "@PJL COMMENT NOTIFICATION =
// \"0x%02x\" \r\n". Returns its length (37 for any value below 256).
size_t JobFormatNotification(DWORD value, char* out, size_t size);
