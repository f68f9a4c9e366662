// Devmode size-version conversion: moving a DriverDevmode between the
// 188-byte (old 3.51 interface), 212-byte and 220-byte DEVMODEW forms, taking
// an application's devmode into a context's work copy, handing the context's
// devmode back in the form the caller can take, and the core of the print
// system's conversion request. Every devmode handed in is untrusted: its own
// sizes are only believed for the forms this driver knows.
#pragma once

#include "settings/devmode_layout.h"
#include "win/types.h"

struct DriverContext;

// Public sizes of the three DEVMODEW forms (devmode_layout.h) and the
// dmSpecVersion values they imply.
inline constexpr WORD kDmSize351 = kDmPublicSize351;
inline constexpr WORD kDmSize400 = kDmPublicSize400;
inline constexpr WORD kDmSize401 = kDmPublicSize;
inline constexpr WORD kDmSpec351 = 0x0320;
inline constexpr WORD kDmSpec400 = 0x0400;
inline constexpr WORD kDmSpec401 = 0x0401;
// Driver version written into the 3.51 form.
inline constexpr WORD kDmDriverVersion351 = 0x0350;
// Bytes a converter may touch before it knows the form: the header fields up
// to and including dmDriverExtra (dmDeviceName, dmSpecVersion,
// dmDriverVersion, dmSize, dmDriverExtra).
inline constexpr DWORD kDmHeaderBytes = 72;
// Sizes the conversion request reports: the 3.51 form and the current form
// with the whole private part.
inline constexpr DWORD kDmConvert351Size = kDmSize351 + kDmPrivateSize;  // 1204
inline constexpr DWORD kDmDriverDefaultSize = kDmTotalSize;                // 1236

// The dmSpecVersion that dmSize implies (188 0x320, 212 0x400, 220 0x401); for any
// other size the devmode's own dmSpecVersion; 0 for null.
WORD DmSpecVersionOfSize(const void* devmode);

// Copies source into target across size versions: the smaller public part,
// then the smaller private part; target keeps its own dmSize, dmDriverExtra,
// dmDriverVersion and the dmSpecVersion its size implies. Only 188- and
// 220-byte sources are taken. Bytes copied, or -1.
int DmCrossVersionCopy(const void* source, void* target);

// Takes an application's devmode into a 220+1016 work devmode: 188-byte
// sources through the cross-version copy; others give their public part and,
// at a known public size with a private part of this driver's size and
// version, their private part. Bytes copied, or -1 (the public part may
// already be copied then).
int DmCopyInDevmode(const void* source, void* target);

// Hands the context's devmode back: whole without a template, else in the
// form the template (the caller's devmode) says the caller can take. A
// caller whose devmode has no private part still gets the whole private part
// when item 615 asks for the driver's identity and its output buffer
// (outputBytes; 0 when the caller did not say) holds it; otherwise only the
// public part is written. 1, 0 when nothing could be copied, -1 for missing
// arguments.
int DmCopyOutDevmode(const void* ctxDevmode, const void* callerTemplate, void* output,
                     DriverContext* ctx, DWORD outputBytes = 0);

// Core of the conversion request (modes CDM_CONVERT, CDM_CONVERT351,
// CDM_DRIVER_DEFAULT). size holds the target's capacity in bytes on entry
// and the size written or needed on return. 1 converted; 0 failed with the
// thread's last error set; 2 the caller must supply the driver's default
// devmode (or the mode is not one of ours).
int DmConvertDevModeCore(const WCHAR* printerName, const void* source, void* target,
                         DWORD* size, DWORD mode);
