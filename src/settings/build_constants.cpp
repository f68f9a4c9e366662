// The build's ModelRecord, model list, companion files and model codes.
#include "settings/build_constants.h"

namespace {

constexpr ModelListEntry kModels[] = {{u"TERVOX MODELC ZEMA", 0x00050003, 1, 1}};
constexpr ModelList kModelList = {1, kModels};

constexpr ModelRecord kModel = {
    0x0401, 0x0400, u"zemaprinter.ini", u"zemaport.dll", 0x7F03, 999, 1, 4, 90, 600, 0,
    // dmOrientation, dmPaperSize, dmPaperLength, dmPaperWidth, dmScale, dmCopies,
    // dmDefaultSource, dmPrintQuality, dmColor, dmDuplex, dmYResolution,
    // dmTTOption, dmCollate
    {1, 9, 0, 0, 100, 1, 7, 600, 1, 1, 600, 3, 0},
    u"A4", 1, 1, 1, 1, {1, 1000, 1, 999}, 0x76697270, 0, 322, 90, 0, 600, 600,
    0, 0, 0, 9, 0, 0, {16, 32}, u"01.00", u"01.00", u"JP", u"", u"zemadriver.ini",
    u"norvashared.dll", u"zemaexc.DLL", nullptr, u"zemamodelres.dll", u"", u"9.00", 322,
    3022, 14408, 6992, 59528, u"norvainst.ini", &kModelList};

constexpr DriverFileRow kDriverFiles[] = {
    {2, u"norvamon.dll"},    {2, u"norvainst.dll"},   {2, u"zemamodelres.dll"},
    {2, u"norvadb.dll"},     {2, u"norvamfres.dll"},  {2, u"norvabidi.dll"},
    {2, u"norvatrkb64.dll"}, {2, u"norvatrkfmt.dll"}, {2, u"norvatrack.dll"},
    {2, u"zemaecl.dll"},     {2, u"norvadrvlog.dll"}, {2, u"norvadrvinf.dll"},
    {2, u"norvajobui.exe"},  {2, u"norvajc.dll"},     {2, u"norvaprint.dll"},
    {1, u"norvamon.dll"},    {1, u"zemamodelres.dll"}, {1, u"norvadb.dll"},
    {1, u"norvamfres.dll"},  {1, u"norvabidi.dll"},   {1, u"norvatrkb64.dll"},
    {1, u"norvatrkfmt.dll"}, {1, u"norvatrack.dll"},  {1, u"zemaecl.dll"},
    {1, u"norvadrvlog.dll"}, {1, u"norvadrvinf.dll"}, {1, u"norvajobui.exe"},
    {1, u"norvajc.dll"},     {1, u"norvaprint.dll"},  {1, u"norvainst.dll"},
    {0, nullptr}};

}  // namespace

const ModelRecord* TabGetModelRecord() { return &kModel; }

const DriverFileRow* TabGetDriverFiles() { return kDriverFiles; }

const char* TabGetDefaultModelCode(uint8_t) { return "a5f1060006c025"; }
