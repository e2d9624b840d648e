// PDF output: the run's output drawn as print-ready sheets.
//
// Takes exactly the bytes the output stream would write (Shift-JIS, CR LF
// line ends, form feeds, the lone CR of underline mode) and draws them on a
// grid: every byte one half-width cell, a two-byte character two. One page
// of the table (up to the next form feed) goes on one sheet; without page
// breaks, or where a page is longer than a sheet holds, it goes on over
// sheets, each beginning with the page's heading block, broken only before
// a row (the page output marks where they begin, mark_pdf_lines). A table
// too wide for a sheet at the smallest type is drawn in bands of columns,
// a sheet for each, across then down. Nothing is drawn off the frame. The rule
// codes 0x86A2, 0x86A3 and 0x86AB are drawn as lines and marks, a line of
// "_" written over a line after a lone CR as underlines, the box-drawing
// characters and the bars as lines that join into a grid; every other
// character as text, with a text layer that can be searched and copied.
//
// Owns the run's PDF document: its options, the lines of the sheet in hand
// (never more than a sheet can hold at the smallest type), the type size and
// orientation chosen for the run, and where its bytes go. The drawing itself
// (cairo, pango, fontconfig) lives in a module that open_pdf loads with the
// system's dynamic loader when a run first asks for a PDF; the program links
// none of those libraries. Where cairo and pango are missing, and in a
// static program, the build has no module and open_pdf says so. This header
// includes only text.
//
// Run state (reset by reset_pdf, from start_run, and by open_pdf):
// - document: the options, the table's width, page length and column
//   edges, the run's type, the sheets drawn, the page in hand (its number,
//   its sheets so far, its heading block kept for them, the continued group
//   headings kept for them), the lines in hand, the outline (the page's
//   entry, the new groups among the lines in hand), the sink and whether a
//   write to it failed (pdf_sheet.cpp);
// - document_target: where the drawn document's bytes go and its file, and
//   signals: the file being written, for the handler of the signals that
//   end a run; document_target_failed: whether a write failed, set on the
//   module's drawing thread (pdf_module.cpp);
// - drawing, in the module: the cairo surface and context, the pango
//   context and font map of the run, the font found and the backslash's
//   face, the characters shaped at the sheet's type size, the sheet's
//   glyphs and pictures not yet shown, the colour pictures decoded from
//   the fonts' PNGs (64 at most) and the faces they come from, the
//   structure's elements open, the title, date
//   and outline given at the end, the bytes not yet handed over and the
//   catalog's additions; sheet_queue: the sheet's calls being recorded, the
//   sheets waiting to be drawn (two at most) and the drawing thread that
//   draws them, started with the document and ended with it
//   (pdf_drawing_module.cpp).
// Scratch, written before it is read: runs, the text and rule runs of the
// line being drawn, its row and cell of the structure, and the lines and
// grid lines of the sheet.
// Process settings: the module named by use_pdf_module (tests only).
// Process caches: the drawing module, loaded once and kept with its
// libraries, why the last load failed and why the last font named was
// refused (pdf_module.cpp); fontconfig keeps its configuration for the
// process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.hpp"

namespace gridlay {

// ---- Sheets ----

enum class pdf_paper : unsigned char { a4, a3, b4, b5, letter };
enum class pdf_orientation : unsigned char { automatic, portrait, landscape };

struct paper_size {
  std::string_view name;  // as --paper takes it (any case)
  double short_side;      // points
  double long_side;       // points
};

// The papers, in the order of pdf_paper. B4 and B5 are the JIS sizes.
inline constexpr std::array<paper_size, 5> paper_sizes{{
    {"A4", 595.276, 841.890},
    {"A3", 841.890, 1190.551},
    {"B4", 728.504, 1031.811},
    {"B5", 515.906, 728.504},
    {"letter", 612.0, 792.0},
}};

// A paper by its name, in any case; false for an unknown name.
bool read_paper_name(std::string_view name, pdf_paper& paper);

// The frame of every sheet and the type sizes the run may choose.
inline constexpr double sheet_margin = 10.0 * 72.0 / 25.4;  // 10 mm on every side, in points
inline constexpr double type_size_min = 6.0;                // points: the smallest readable type
inline constexpr double type_size_max = 12.0;               // points: the largest, for small tables
inline constexpr double type_size_comfortable = 9.0;        // below this a wide table turns the sheet
inline constexpr double line_pitch = 1.2;                   // a line's height, in type sizes
inline constexpr double cell_pitch = 0.5;                   // a byte's width, in type sizes

// ---- The choice of type size and orientation ----

struct type_choice {
  double size = type_size_max;   // points
  bool landscape = false;
  bool below_minimum = false;    // the page needs a smaller type than type_size_min
  double needed_size = 0.0;      // that smaller type, when below_minimum
};

// The largest type (at most type_size_max) with which width cells and lines
// lines fit the sheet's frame; lines 0: the width alone decides (the lines
// go on over further sheets). Never below type_size_min.
type_choice fit_type(const paper_size& paper, bool landscape, long width, long lines);

// The run's choice: the given orientation, or for automatic the portrait
// sheet unless the page would print below type_size_comfortable there and
// larger on a landscape sheet.
type_choice choose_type(pdf_paper paper, pdf_orientation orientation, long width, long lines);

// The lines one sheet holds at a type size.
long sheet_lines(const paper_size& paper, bool landscape, double size);

// ---- Lines of the grid ----

// A box-drawing character or a bar is drawn as lines from the middle of its
// cells to their edges (its arms), so that it joins its neighbours: a bar
// meets the bar above and below it, and a rule or a box line that crosses
// the line above or below it, as a box-drawing tee would.
enum class line_arms : unsigned char { none, light, heavy, double_ };
struct drawn_arms {
  line_arms up = line_arms::none;
  line_arms down = line_arms::none;
  line_arms left = line_arms::none;
  line_arms right = line_arms::none;
  constexpr bool drawn() const
  {
    return up != line_arms::none || down != line_arms::none || left != line_arms::none || right != line_arms::none;
  }
};

// The arms of a character code (a byte, or lead byte * 256 + trail byte):
// the box-drawing characters 0x849F to 0x84BE (U+2500 to U+254B) and, in
// UTF-8 mode, the kept clusters of U+2500 to U+257F, | and ｜ (a light
// vertical line); none for any other.
drawn_arms line_arms_of(unsigned code);

// ---- The document ----

struct pdf_options {
  pdf_paper paper = pdf_paper::a4;
  pdf_orientation orientation = pdf_orientation::automatic;
  std::string_view font;   // a font family as fontconfig lists it; empty: the default faces
  bool backslash = false;  // the byte 0x5C drawn as \ instead of ¥
  bool tagged = false;     // the table's structure tagged: sheets, rows, header and data cells
};

// The faces tried in turn when no font is named.
inline constexpr std::array<std::string_view, 2> default_fonts{"IPAGothic", "Noto Sans Mono CJK JP"};
// Faces whose glyph for U+005C is a yen sign, and the faces --backslash
// draws U+005C from with them (the first installed): each has a backslash
// of the same height.
inline constexpr std::array<std::string_view, 4> yen_sign_fonts{"IPAGothic", "IPAMincho", "IPAPGothic", "IPAPMincho"};
inline constexpr std::array<std::string_view, 2> backslash_fonts{"DejaVu Sans Mono", "Noto Sans Mono CJK JP"};

// Where the document's bytes go: a file to create (made only once the font
// is found, closed when the document is), else a file descriptor, or
// (in-process runs) a string.
struct pdf_sink {
  std::string_view path;
  int fd = -1;
  std::string* capture = nullptr;
};

enum class pdf_status : unsigned char {
  ok,
  unsupported,    // this build has no PDF output
  no_module,      // the module that draws PDFs cannot be found or loaded
  no_font,        // none of the fonts looked for is installed
  font_unfit,     // the font named has glyphs that do not fit the grid, or no kanji
  cannot_create,  // the file cannot be created
  write_failed,   // a write to the sink failed
};

// Whether this build draws PDFs: it has the drawing module (cairo and pango
// were found, and the program is not static).
bool pdf_supported();

// Why open_pdf ended unsupported (what the build lacks) or no_module (the
// module's files looked for, or the loader's words for the one that could
// not be loaded).
std::string_view pdf_module_failure();

// Why open_pdf ended font_unfit: the line for standard error without
// "gridlay: ", naming the installed fonts that fit.
std::string_view pdf_font_refusal();

// The drawing module to load, in place of the program's own search, for
// in-process runs whose program is a test; the next open_pdf loads it.
void use_pdf_module(std::string_view path);

// Starts the document of a run: loads the drawing module if this process
// has not yet, finds the font, creates the file and makes the document.
// Nothing is written to the sink yet. Any other status than ok leaves no
// document and no file.
pdf_status open_pdf(const pdf_options& options, pdf_sink sink);

// The table's shape, once the layout is known: its width in bytes, its
// page length (0: no page breaks) and the widths of its columns (only
// magnitudes count), where a table too wide for a sheet is cut into bands.
// Without it the first sheet's own lines give the width.
void describe_pdf_table(long total_width, long page_length, std::span<const i16> column_widths = {});

// The document's title (Shift-JIS: the table's /H, else the data file's
// name) and the run's date, its creation date: the same run gives the same
// bytes.
void describe_pdf_document(std::string_view title, int year, int month, int day);

// What the page output is about to write, told as it begins: the lines that
// follow are the heading block of a page (which begins the page), the
// page's body after it, a group heading, a row. A sheet may begin before a
// group heading and before a row that no group heading just came before; a
// page that goes on over sheets repeats its heading block on each.
// group_copy and copy_end stand around the lines of a group heading marked
// as continued, which are never drawn where they stand: a later sheet of a
// page over sheets that begins inside the group draws them under the
// heading block (--continued-groups).
// new_group: the group heading behind the group mark starts a new group
// (not one continued), which gets an entry in the outline.
enum class pdf_mark : unsigned char { heading, body, group, row, group_copy, copy_end, new_group };
void mark_pdf_lines(pdf_mark mark);

// Takes bytes of the output; draws every sheet that they complete. Returns
// false once a write to the sink has failed.
bool put_pdf_bytes(std::string_view bytes);

// What the finished document was like.
struct pdf_result {
  pdf_status status = pdf_status::ok;
  long sheets = 0;
  std::size_t unknown_glyphs = 0;  // characters drawn as boxes: no installed font has them
  type_choice type;  // the run's type size and orientation
};

// Draws what is left, finishes the document and lets the sink go (the
// caller closes a file it opened). Without an open document: ok, no sheets.
pdf_result close_pdf();

// The sheets drawn so far of the open document.
long pdf_sheets_drawn();

// Whether a document is open.
bool pdf_open();

// The bytes the open document holds and will still draw: the lines in
// hand, the heading block and the group headings kept for later sheets.
// UTF-8 mode keeps the codes that stand in them when it gives codes again.
void list_pdf_texts_in_hand(std::vector<std::string_view>& texts);

// Drops a document that was not closed, writing nothing more; for a run
// that starts from a clean state.
void reset_pdf();

}  // namespace gridlay
