// The drawing of the PDF output, inside the subsystem: a document of sheets
// on which the grid places lines, marks and runs of text. It is made with
// cairo, pango and fontconfig in a module of its own (pdf_drawing_module.cpp, built as
// gridlay-pdf.so), which the program loads only when a PDF is asked for
// (pdf_module.cpp), so that no other run loads those libraries.
//
// The module's whole interface is one table of entry points, exported under
// the C name gridlay_pdf_drawing, whose version the loader checks before it
// takes anything from it. Change the table, any type it passes or any
// constant of the PDF header that the module draws with, and the version
// goes up by one. Every type in it is plain data (no type of the C++
// library: the module carries a C++ library of its own); the document's
// bytes come back to the program through the write function it hands over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/pdf.hpp"

namespace gridlay::pdf_drawing {

inline constexpr std::uint32_t drawing_version = 7;
inline constexpr const char* drawing_symbol = "gridlay_pdf_drawing";

// Where lines stand on a line of the grid, in type sizes from its top, and
// how thick they are: the sheet side joins the lines it asks for to the
// rules the module draws.
inline constexpr double middle_depth = line_pitch / 2;  // rules and box lines run through the middle
inline constexpr double double_rule_gap = 0.16;         // between the middles of a double rule's two lines
inline constexpr double rule_thickness = 0.06;          // a thin line
inline constexpr double heavy_thickness = 2.0;          // a heavy line, in thin lines
inline constexpr double line_thickness_min = 0.3;       // points: no thin line prints thinner

// What a run of rule codes (or underline bytes) is drawn as.
enum class rule_kind : unsigned char {
  thin,       // 0x86A2: one thin line through the middle of the line
  double_,    // 0x86A3: two thin lines through the middle of the line
  mark,       // 0x86AB: a solid square in each of the code's two cells
  underline,  // "_" written over a line: a thin line under its text
};

// One character of a run of text: where its UTF-8 bytes start in the run's
// text, and the cells it takes on the sheet.
struct text_cell {
  std::size_t byte = 0;  // offset in the run's text
  double left = 0.0;     // left edge of its first cell, points from the sheet's left
  double width = 0.0;    // its cells' width, points
  bool as_lines = false;  // drawn as lines (draw_lines): a blank glyph holds its place in the text layer
};

enum class line_weight : unsigned char { light, heavy };

// A straight line of the grid (box drawing, a bar) from from to to along
// the sheet, through at across it, all in points from the sheet's top left:
// vertical, at is its x and from, to its y; else at is its y. The module
// draws it as a band of its weight's thickness, half a thickness longer at
// each end, so that two lines that meet at an end close their corner.
struct line_segment {
  bool vertical = false;
  line_weight weight = line_weight::light;
  double at = 0.0;
  double from = 0.0;
  double to = 0.0;
};

// Takes the next bytes of the document; false once a write has failed (the
// document then writes nothing more).
using write_function = bool (*)(const unsigned char* bytes, std::size_t length);

struct document_start {
  const char* family = nullptr;   // the font, NUL-terminated; the module keeps a copy
  const char* creator = nullptr;  // the PDF's creator, NUL-terminated
  // The face U+005C is drawn from, NUL-terminated, or nullptr: the run's
  // font (one whose U+005C is a backslash).
  const char* backslash_family = nullptr;
  bool tagged = false;  // the structure is tagged (begin_tag, end_tag)
  double sheet_width = 0.0;       // the first sheet's size, points
  double sheet_height = 0.0;
  write_function write = nullptr;
};

// The elements of a tagged PDF's structure: the document (begun and ended
// by the module), a sheet's table, its rows, and their cells, of the
// heading block or of the data.
enum class structure_tag : unsigned char { document, table, row, header_cell, data_cell };

// Whether a font's own glyphs fit the grid's cells.
enum class font_fit : unsigned char {
  fits,
  too_wide,  // its half-width letters are wider than a cell
  no_kanji,  // it has no kanji of its own (they would come from another font)
};

struct drawing_table {
  std::uint32_t version = 0;  // drawing_version of the module's own build
  // Whether fontconfig lists a font of the family (NUL-terminated).
  bool (*font_installed)(const char* family);
  // Whether the font of the family (NUL-terminated) fits the grid: kanji
  // of its own, half-width letters no wider than a cell.
  font_fit (*check_font)(const char* family);
  // The installed Japanese families that fit the grid, each followed by a
  // NUL, into buffer (of size bytes, the last families left out where they
  // do not fit); returns the bytes written.
  std::size_t (*fitting_fonts)(char* buffer, std::size_t size);
  // Makes the document; nothing is written yet.
  void (*start)(const document_start* start);
  // A new sheet of the given size (points) whose type is size points.
  void (*start_sheet)(double sheet_width, double sheet_height, double size);
  // A run of rule codes from left to right (points), on the line whose top
  // is at top (points from the sheet's top); marks counts the codes of a
  // mark run.
  void (*draw_rule)(rule_kind kind, double left, double right, double top, long marks);
  // A run of text of length bytes of UTF-8 on the line whose top is at top:
  // each of the count characters centred in its cells, whatever the font's
  // own advance.
  // spread: a heading spread over its column ("d a t e"), copied and found
  // as its word ("date").
  void (*draw_text)(const char* utf8, std::size_t length, const text_cell* cells, std::size_t count, double top,
                    bool spread);
  // The lines of a sheet, all at once: each is drawn once, in one fill.
  void (*draw_lines)(const line_segment* segments, std::size_t count);
  void (*end_sheet)();
  // An element of the structure begins around what is drawn next, or the
  // last one begun ends.
  void (*begin_tag)(structure_tag tag);
  void (*end_tag)();
  // The document's title and creation date ("YYYY-MM-DD"), NUL-terminated.
  void (*set_metadata)(const char* title, const char* date);
  // An entry of the outline (UTF-8, NUL-terminated) under parent (0: at the
  // top) that leads to a sheet (counted from 1); returns its own number.
  int (*add_outline)(int parent, const char* title, long sheet);
  // Finishes the document and lets it go; false when the drawing failed.
  bool (*finish)();
  // Lets the document go unfinished, writing nothing more.
  void (*drop)();
  // The characters of the document so far that no installed font has: each
  // is drawn as a box (pango's, with its code).
  std::size_t (*unknown_glyphs)();
};

}  // namespace gridlay::pdf_drawing
