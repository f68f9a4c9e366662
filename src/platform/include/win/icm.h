// Colour management of the stand-in OS: colour profiles opened from memory
// and colour transforms from a logical colour space to a profile, played by
// LittleCMS. The stand-in plays what the printer driver asks for: profiles
// in a memory buffer, sRGB source colour spaces, no proofing target.
#pragma once

#include "win/types.h"

typedef HANDLE HPROFILE;
typedef HANDLE HTRANSFORM;

// Where a profile comes from.
#define PROFILE_FILENAME 1
#define PROFILE_MEMBUFFER 2
// How it is opened.
#define PROFILE_READ 1
#define PROFILE_READWRITE 2

struct PROFILE {
  DWORD dwType;        // PROFILE_MEMBUFFER
  PVOID pProfileData;  // the ICC profile's bytes
  DWORD cbDataSize;
};

// Transform quality.
#define PROOF_MODE 0x00000001
#define NORMAL_MODE 0x00000002
#define BEST_MODE 0x00000003

// Logical colour spaces.
#define LCS_SIGNATURE 0x50534F43L          // "PSOC"
#define LCS_CALIBRATED_RGB 0x00000000L
#define LCS_sRGB 0x73524742L               // "sRGB"
#define LCS_WINDOWS_COLOR_SPACE 0x57696E20L  // "Win "
// Rendering intents.
#define LCS_GM_BUSINESS 0x00000001L
#define LCS_GM_GRAPHICS 0x00000002L
#define LCS_GM_IMAGES 0x00000004L
#define LCS_GM_ABS_COLORIMETRIC 0x00000008L

typedef LONG FXPT16DOT16;
typedef LONG FXPT2DOT30;

struct CIEXYZ {
  FXPT2DOT30 ciexyzX;
  FXPT2DOT30 ciexyzY;
  FXPT2DOT30 ciexyzZ;
};

struct CIEXYZTRIPLE {
  CIEXYZ ciexyzRed;
  CIEXYZ ciexyzGreen;
  CIEXYZ ciexyzBlue;
};

struct LOGCOLORSPACEW {
  DWORD lcsSignature;  // LCS_SIGNATURE
  DWORD lcsVersion;
  DWORD lcsSize;
  LONG lcsCSType;  // LCS_sRGB, LCS_WINDOWS_COLOR_SPACE or LCS_CALIBRATED_RGB
  LONG lcsIntent;  // LCS_GM_*
  CIEXYZTRIPLE lcsEndpoints;
  DWORD lcsGammaRed;
  DWORD lcsGammaGreen;
  DWORD lcsGammaBlue;
  WCHAR lcsFilename[MAX_PATH];
};
static_assert(sizeof(LOGCOLORSPACEW) == 588, "LOGCOLORSPACEW layout");

// Opens a profile. Only PROFILE_MEMBUFFER is played (the bytes are copied,
// the buffer may go at once); a file name gives ERROR_NOT_SUPPORTED. Null
// with ERROR_INVALID_PARAMETER for a null or empty profile or an unknown
// access mode, ERROR_INVALID_DATA when the bytes are no ICC profile.
WINBASEAPI HPROFILE OpenColorProfileW(PROFILE* profile, DWORD desiredAccess, DWORD shareMode,
                                      DWORD creationMode);

// Closes a profile (a transform made from it stays usable). FALSE with
// ERROR_INVALID_HANDLE for a handle that is not an open profile.
WINBASEAPI BOOL CloseColorProfile(HPROFILE profile);

// A transform from the logical colour space (sRGB or the system's colour
// space, which is sRGB here) to the destination profile, with the space's
// rendering intent. Null with ERROR_INVALID_PARAMETER for a missing or
// unsigned colour space, ERROR_INVALID_HANDLE for a destination that is not
// an open profile, ERROR_NOT_SUPPORTED for a calibrated space or a proofing
// target, ERROR_INVALID_DATA when the profiles cannot be joined.
WINBASEAPI HTRANSFORM CreateColorTransformW(LOGCOLORSPACEW* colorSpace, HPROFILE destProfile,
                                            HPROFILE targetProfile, DWORD flags);

// Deletes a transform. FALSE with ERROR_INVALID_HANDLE for a handle that is
// not a live transform.
WINBASEAPI BOOL DeleteColorTransform(HTRANSFORM transform);
