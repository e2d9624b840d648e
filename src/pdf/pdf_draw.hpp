// The drawing surface of the PDF output, inside the subsystem: a document of
// sheets on which the grid places lines, marks and runs of text. Made with
// cairo and pango where the build has them (pdf_cairo.cpp, built as a module
// of its own that pdf_module.cpp loads when a run asks for a PDF, so that a
// run that prints text loads none of those libraries), else a surface that is
// never there (pdf_none.cpp).
#pragma once

#include <span>
#include <string_view>

#include "pdf/pdf.hpp"

namespace gridlay::pdf_surface {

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
};

// Finds the font and makes the document; nothing is written to the sink yet.
pdf_status start(const pdf_options& options, pdf_sink sink);
// A new sheet of the given size (points) whose type is size points.
void start_sheet(double sheet_width, double sheet_height, double size);
// A run of rule codes from left to right (points), on the line whose top is
// at top (points from the sheet's top); marks counts the codes of a mark run.
void draw_rule(rule_kind kind, double left, double right, double top, long marks);
// A run of text on the line whose top is at top: each character centred in
// its cells, whatever the font's own advance.
void draw_text(std::string_view utf8, std::span<const text_cell> cells, double top);
void end_sheet();
// Finishes the document; write_failed when a write to the sink failed.
pdf_status finish();
// Whether a write to the sink has failed so far.
bool write_failed();
// Drops the document without finishing it.
void drop();

// The surface's functions as the module hands them over.
struct surface_table {
  pdf_status (*start)(const pdf_options& options, pdf_sink sink);
  void (*start_sheet)(double sheet_width, double sheet_height, double size);
  void (*draw_rule)(rule_kind kind, double left, double right, double top, long marks);
  void (*draw_text)(std::string_view utf8, std::span<const text_cell> cells, double top);
  void (*end_sheet)();
  pdf_status (*finish)();
  bool (*write_failed)();
  void (*drop)();
};

}  // namespace gridlay::pdf_surface

// The module's one entry (pdf_cairo.cpp): its surface. Linked in directly
// where a program has the surface built in (the tests), else found in the
// module by this name.
extern "C" const gridlay::pdf_surface::surface_table* gridlay_pdf_surface_table();
inline constexpr const char* pdf_surface_table_symbol = "gridlay_pdf_surface_table";
