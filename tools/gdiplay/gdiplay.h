// The GDI player: reads a page script (see README.md) and plays GDI's side
// of a print job against a graphics driver loaded by name: enable, document,
// pages with their drawing calls (band by band when the driver's surface
// asks for banding), end of document, disable. Used by the tests and by
// `zema print`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gdiplay/file_read.h"
#include "win/ddi.h"

namespace gdiplay {

// ---- Page script ------------------------------------------------------------

// A pen: width in pixels, colour 0x00RRGGBB, style entries (dash, gap, ...).
struct PlayPen {
  double width = 1;
  ULONG color = 0x000000;
  bool geometric = false;
  bool start_gap = false;
  ULONG join = JOIN_ROUND;
  ULONG cap = ENDCAP_ROUND;
  double miter = 10;
  std::vector<double> style;
};

enum class PlayBrushKind { kNone, kSolid, kHatch, kPattern };

// A brush: solid colour, hatch (HS_*) with foreground and background, or a
// pattern (1 bit with fg/bg, or 24 bits) given as rows of hex bytes.
struct PlayBrush {
  PlayBrushKind kind = PlayBrushKind::kSolid;
  ULONG color = 0x000000;
  ULONG hatch = 0;
  ULONG fg = 0x000000;
  ULONG bg = 0xFFFFFF;
  LONG cx = 0, cy = 0;
  ULONG bpp = 1;
  std::vector<BYTE> bits;  // rows top first, each (cx * bpp + 7) / 8 bytes
};

// One figure of a path in FIX 28.4 coordinates.
struct PlaySegment {
  bool bezier;
  POINTFIX p[3];
};
struct PlayFigure {
  POINTFIX start;
  std::vector<PlaySegment> segs;
  bool closed = false;
};

enum class PlayOp { kStroke, kFill, kStrokeFill, kRect, kImage, kText, kEscape };

// The font of text commands: the engine's synthetic font (see
// plat/ddi_objects.h) with this face and em height, a real font file
// (rasterised by FreeType, turned by angle), or a device font.
struct PlayFont {
  std::u16string face = u"TestSans";
  bool face_given = false;
  std::string file;        // a font file: a path, or a file name under the system's font folders
  LONG angle = 0;          // degrees counter-clockwise (font files)
  std::u16string family;   // replaces the file's family name when not empty
  LONG embed = -1;         // replaces the file's fsType when 0 or more
  LONG em = 50;
  bool fixed = false;
  ULONG device = 0;  // 1-based device face number; 0: an engine font
  FLONG flags = 0;   // FO_SIM_BOLD, FO_SIM_ITALIC, FO_VERT_FACE
  FLONG accel = 0;   // SO_VERTICAL, SO_REVERSED, SO_GLYPHINDEX_TEXTOUT
};

// Where a font file of a script is: the path itself when it has a '/', else
// the first file of that name under the system's font folders; "" when none.
std::string PlayFontFilePath(const std::string& file);

// A source bitmap of an image command: rows top first, each
// (cx * bpp + 7) / 8 bytes in the script; a colour table for 1, 4 and 8
// bits; an optional one-bit mask of the same size.
struct PlayImage {
  LONG cx = 0, cy = 0;
  ULONG bpp = 24;
  bool bottom_up = false;
  std::vector<BYTE> bits;
  std::vector<ULONG> palette;  // 0x00RRGGBB
  std::vector<BYTE> mask;
  bool stretch = false;        // size given: DrvStretchBlt to dst_cx x dst_cy
  LONG dst_cx = 0, dst_cy = 0; // negative mirrors
  bool copy = false;           // DrvCopyBits instead of DrvBitBlt
  // A PNG file as the script names it (relative paths from the script's
  // folder); PlayLoadImages reads it into cx, cy, bpp, bits and palette.
  std::string png;
};

// One drawing call with the state in force when the script gave it. What
// every path call reads comes first, together, so that playing a page of
// many paths touches few cache lines of each command.
struct PlayCommand {
  PlayOp op;
  int line = 0;                     // script line, for messages
  std::vector<PlayFigure> figures;  // paths
  PlayPen pen;
  PlayBrush brush;
  bool clipped = false;
  bool clip_uniq_set = false;  // else iUniq comes from the engine's counter
  ULONG clip_uniq = 0;         // may be 0: a clip the driver must not cache
  ULONG path_batch = 0;        // points per PATHOBJ_bEnum batch (0: engine default)
  ULONG clip_batch = 0;        // rectangles per CLIPOBJ_bEnum (0: as many as fit)
  MIX mix = 0x0D0D;     // R2_COPYPEN both ways
  FLONG fill_mode = FP_ALTERNATEMODE;
  RECTL rect{};                     // kRect; kImage: x, y of the destination
  ROP4 rop4 = 0xF0F0;               // kRect, kImage
  PlayImage image;                  // kImage
  PlayFont font;                    // kText, with rect.left/top the origin
  std::u16string text;
  ULONG text_color = 0x000000;
  bool opaque = false;              // background box in opaque_color
  ULONG opaque_color = 0xFFFFFF;
  bool give_pgp = true;             // positions in STROBJ.pgp, else enumerated
  std::vector<RECTL> clip;
  ULONG escape = 0;                 // kEscape
  std::vector<BYTE> escape_in;
  ULONG escape_out = 0;
};

// A page laid out for playing: each path of lines (the common drawing) as a
// small step whose figures lie in the plan's pools, one after the other,
// instead of in a command of its own with its figures and segments
// allocated apart; and the state it draws with (pen, brush, clip, mix, fill
// mode, batch sizes) as the first command of the page with the same state,
// so that a page of many paths reads a few records again and again rather
// than every command's copy of them. Other commands are played as they
// stand.
constexpr uint32_t kPlayPlanWhole = 0xFFFFFFFF;  // PlayPlanStep::figures: play the command itself
struct PlayPlanStep {
  uint32_t command;       // its command in PlayPage::commands
  uint32_t state;         // the command whose state it draws with (equal to its own)
  uint32_t first_figure;  // its figures in PlayPagePlan::figures
  uint32_t figures;       // how many; kPlayPlanWhole: the command is played as it stands
  PlayOp op;
};
struct PlayPlanFigure {
  uint32_t first_point;  // its start point in PlayPagePlan::points, its lines' end points after it
  uint32_t lines;
  bool closed;
};
struct PlayPagePlan {
  std::vector<PlayPlanStep> steps;  // one per command, in order
  std::vector<PlayPlanFigure> figures;
  std::vector<POINTFIX> points;
  std::vector<uint32_t> whole;  // the steps' commands played as they stand, in order
};

struct PlayPage {
  std::vector<PlayCommand> commands;
  bool reset_before = false;  // a `reset` came before this page
  // Made by PlayParseScript (PlayPlanPage) from the commands. A caller that
  // changes a page's commands afterwards plans the page again or drops the
  // plan; a plan whose steps do not match the commands is not used.
  std::shared_ptr<const PlayPagePlan> plan;
};

// Lays out page->plan from page->commands.
void PlayPlanPage(PlayPage* page);

struct PlayScript {
  std::u16string doc_name = u"Document";
  DWORD job_id = 1;
  bool has_doc_strings = false;
  std::u16string doc_strings[3];      // keys 731, 733, 735
  std::vector<PlayCommand> escapes;   // before the document starts
  std::vector<PlayPage> pages;
  // Host colour management (`icm profile=FILE`): the printer's ICC profile
  // as the script names it and, once PlayLoadImages has read it, its bytes.
  std::string icm_profile;
  std::vector<BYTE> icm_profile_bytes;
};

// Parses a page script. On failure returns false and sets error to
// "line N: what is wrong".
bool PlayParseScript(std::string_view text, PlayScript* out, std::string* error);
// Reads and parses a script file, then reads the PNG files its images name
// (PlayLoadImages, from the script's folder). Errors are
// "PATH: line N: what is wrong".
bool PlayLoadScript(const std::string& path, PlayScript* out, std::string* error);
// Reads the PNG file of every `image ... png=FILE` command into its bitmap,
// relative paths from folder ("" : the working folder). The pixels keep
// their depth where the raw image path has it: palette and grey images of 1,
// 4 and 8 bits stay indexed (2 bits widen to 4; grey gets a grey-ramp
// colour table), 16-bit samples are scaled to 8, colour becomes 24 bits;
// transparency is laid over white paper. On failure returns false with
// error "line N: FILE: what is wrong".
bool PlayLoadImages(PlayScript* script, const std::string& folder, std::string* error);
// Reads one PNG file into image (cx, cy, bpp, bits, palette) as above.
bool PlayReadPng(const std::string& path, PlayImage* image, std::string* error);
// The built-in test page: one page of lines, curves, fills with each brush
// kind and a clipped drawing.
const char* PlayTestPageScript();

// ---- Playing ----------------------------------------------------------------

struct PlayOptions {
  // The driver: a host path (with '/') opened directly, or a library name
  // found by the platform loader (or in ZEMA_LIB_PATH).
  std::string driver = "zemagr";
  HANDLE printer = nullptr;          // the hDriver GDI passes to DrvEnablePDEV
  std::u16string device_name = u"ZEMA";
  DEVMODEW* devmode = nullptr;
  // The devmode of the device a `reset` makes (null: devmode again).
  DEVMODEW* reset_devmode = nullptr;
  // Spooling through the metafile path: GDI does not call DrvStartPage
  // before the bands; the driver's DrvStartBanding does.
  bool emf_banding = false;
  // Records every driver call in report->trace. A caller that only wants
  // the job (a benchmark) turns it off: a page of many paths would
  // otherwise make a line per path.
  bool trace = true;
};

struct PlayReport {
  bool ok = false;
  std::string error;
  std::vector<std::string> trace;  // every driver call with its result, in order (options.trace)
  ULONG pages = 0;
  ULONG bands = 0;
  GDIINFO gdiinfo{};
  DEVINFO devinfo{};
  ULONG hooks = 0;
  bool banding = false;
};

// Plays the script against the driver. The report holds the calls made and
// why the job stopped if it did; the result is report->ok.
bool PlayRun(const PlayScript& script, const PlayOptions& options, PlayReport* report);

// The escape 122 input for three texts: records of 526 bytes (key, string
// id, 261 UTF-16 units) for keys 731, 733, 735, then an all-zero end record.
std::vector<BYTE> PlayDocStringsEscape(const std::u16string texts[3]);

}  // namespace gdiplay
