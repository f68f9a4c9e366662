// Settings-version steps: how a private version of this model compares with
// the build's, and the stepping of an older devmode to the build's version
// through the data file's "ZPD_ConvertDevmode" Transact rules, one version
// number per step. The devmode merge and the conversion entry point use them.
#pragma once

#include "settings/context.h"

// Private versions are major * 100 + minor (322: major 3, minor 22).
// 2 when both majors are 2 or less or a's major is below b's (not
// convertible); 1 when the majors are equal and a's minor is below b's
// (older, convertible); 0 otherwise (same or newer).
int UpgradeCompareVersions(DWORD a, DWORD b);
// UpgradeCompareVersions of a devmode's private version (at dmSize + 137)
// against the build's; -1 for no devmode. The private version is read only
// at the public sizes this driver knows (188, 212, 220), behind a
// dmDriverExtra that reaches past it (141 bytes or more) and the "priv"
// signature; anything else answers 2.
int UpgradeCheckDevmodeVersion(const BYTE* devmode);
// Runs the conversion steps from the devmode's version up to the build's on
// the context and writes the build's version into the context's devmode;
// only when UpgradeCheckDevmodeVersion gives 1. devmode is the context's
// devmode. 1 when it converted, else 0.
int UpgradeConvertDevmode(const BYTE* devmode, DriverContext* ctx);
// For v = from + 1 up to to: item 1020 wdmConvertVersion := v, then the
// Transact rules of "ZPD_ConvertDevmode"; stops early once a rule has set
// item 1020 to at least to. 0 when the feature is not known, else 1.
int UpgradeRunConvertRules(DWORD from, DWORD to, DriverContext* ctx);
