// Printer and driver information fetched from the spooler into allocated
// buffers, the printer facts kept in a context, and the connection and
// attribute tests.
#pragma once

#include "settings/context.h"

// Spooler attribute bit of a bidirectional printer.
constexpr DWORD kPrinterAttributeEnableBidi = 0x800;

// GetPrinterW of that level in a new zero-filled buffer, or null. The
// caller frees it with SysFree.
BYTE* SysGetPrinter(HANDLE printer, DWORD level);
// GetPrinterDriverW (default environment) likewise.
BYTE* SysGetPrinterDriver(HANDLE printer, DWORD level);
// Records the printer facts of info into ctx where their slots are still
// empty; names are cut to their slots (261 and 65 characters).
void SysCachePrinterInfo(const PRINTER_INFO_2W* info, DriverContext* ctx);
// pPrinterName of a record, or null for a null record.
const WCHAR* SysPrinterInfoName(const PRINTER_INFO_2W* info);
// A new printer-name copy of the handle's level-2 information, or null.
WCHAR* SysGetPrinterNameCopy(HANDLE printer);
// The printer's name and attributes (GetPrinterW level 4, which the spooler
// answers without the device mode and jobs of level 2) in a new zero-filled
// buffer freed with SysFree, or null.
struct PRINTER_INFO_4W;
PRINTER_INFO_4W* SysGetPrinterNames(HANDLE printer);

// A self-contained copy of a PRINTER_INFO_2 with the server, printer, share
// and driver names and the devmode duplicated (other members null); null
// for null info or short memory. Freed with SysFreePrinterInfoCopy.
PRINTER_INFO_2W* SysCopyPrinterInfo(const PRINTER_INFO_2W* info);
void SysFreePrinterInfoCopy(PRINTER_INFO_2W* copy);
// A copy of a DRIVER_INFO_3 with the driver path and help file duplicated.
DRIVER_INFO_3W* SysCopyDriverInfo(const DRIVER_INFO_3W* info);
void SysFreeDriverInfoCopy(DRIVER_INFO_3W* copy);

// 1 when any bit of mask is set in the printer's Attributes.
int SysHasPrinterAttribute(DWORD mask, DriverContext* ctx);
int SysIsBidiEnabled(DriverContext* ctx);
// 1 when the context's printer is a connection to a print server (cached).
int SysIsConnection(DriverContext* ctx);
int SysIsConnectionHandle(HANDLE printer);
int SysIsLocalHandle(HANDLE printer);
int SysIsConnectionInfo(const PRINTER_INFO_2W* info);
int SysIsLocalInfo(const PRINTER_INFO_2W* info);
// 1 when a local printer's saved name differs from its current name.
int SysIsPrinterRenamed(HANDLE printer, const PRINTER_INFO_2W* info);
// 1 when printer data "AdminChange" was read and is non-zero.
int SysGetAdminChange(HANDLE printer, DWORD* value);
