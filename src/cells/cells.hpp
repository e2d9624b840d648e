// Cell layout: one record becomes one row of cells.
//
// lay_out_row writes every field's cell (right alignment, carry-over under
// /M, reduction through shrink_text, wrapping or cutting); assemble_row
// fills, trims and counts the printable lines; print_row writes them through
// the output stream. The record loop's rows are put together straight
// (cells_straight.cpp) where they can be; the grid path, lay_out_row_in_grid
// with assemble_row and print_row, is the reference they must print as.
// cells_internal.hpp says which file holds what.
//
// Run state (reset by reset_cells, from start_run):
// - straight_row, row_plan and last_row_straight: the row in hand when it
//   was put together straight, the plan of every field made once a run by
//   prepare_row_layout, whether the next row is tried straight
//   (cells_straight.cpp);
// - spill: what the last data field ran past its cell under /M (also
//   cleared at every row), and run_lookup, the break lookup of the run
//   (cells_layout.cpp);
// - row_work: the row's printed lines not yet written (cells_row.cpp,
//   reset_row_work);
// - cell_lines: the cell grid (25 lines by 60 fields), allocated and
//   released by the run driver.
// Scratch of one row or one call, written before it is read: cell_line_count
// (cells_layout.cpp), carry_buf (cells_wrap.cpp), printed_fields,
// fill_widths (cells_row.cpp), the reduction's scratch (cells_shrink.cpp).
// Process caches (keyed by content, kept across runs on purpose):
// - break_lookup: the unit and break tests of every byte value and byte
//   pair, keyed by the two break lists it was made from (cells_wrap.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/input.hpp"
#include "layout/layout.hpp"
#include "text/text.hpp"

namespace gridlay {

// ---- Capacities ----

constexpr std::size_t row_line_count = 25;  // lines of one row at most
// One cell line: a whole item under /M (2048 bytes and one hanging byte), and
// never less than the widest column of 256 bytes with its fill.
constexpr std::size_t cell_line_max = item_room + 1;
constexpr std::size_t cell_line_size = cell_line_max + 1;

struct cell_line {
  std::array<char, cell_line_size> bytes;  // the line's text and a terminating zero byte
  i16 length;                              // bytes in use, without the terminator
  std::string_view view() const { return {bytes.data(), static_cast<std::size_t>(length)}; }
};

// The cell grid, allocated once per run by the run driver.
struct cell_grid {
  std::array<std::array<cell_line, field_count_max>, row_line_count> line;  // [line][field]
};
extern cell_grid* cell_lines;
extern std::array<i16, field_count_max> cell_line_count;  // lines of each field's cell, 1 to 25

// Lays out the current record for the record loop; returns the row's line
// count. The row's first line is put together at once in straight_row, every
// cell filled to its width, and the lines below it are noted where they stand
// (with an indent, put into the grid); a row
// too wide for straight_row is laid out into the grid. assemble_row and
// print_row take either kind. Tried on a row that follows a row that was put
// together so.
i16 lay_out_row();
// The reference for lay_out_row: the current record laid out into cell_lines
// alone, every line of every cell in the grid; returns the row's line count.
// lay_out_row must print the same bytes (fuzz_rows compares the two).
i16 lay_out_row_in_grid();
// The cells' run state for a new run (start_run): no row in hand, no plan,
// the next row tried straight, the row work area empty.
void reset_cells();
// reset_cells' part in row assembly: the row work area empty.
void reset_row_work();
// Around the record loop of a run, whose settings no longer change: the
// break lookup that lay_out_row uses made once, and given up.
void prepare_row_layout();
void finish_row_layout();
// Splits text (an item buffer, changed in place: line ends, and the rest of
// the item with its indent copied back line after line) into the lines of
// cell field; cut selects a cut cell. Returns the cell's line count, 1 to 25.
i16 wrap_cell(item_buffer& text, i16 cell_width, bool cut, i16 field);
// wrap_cell without its fast paths (a text, or the rest of a split text,
// that fits its column where no forced-break character is set, stored as it
// stands; runs of units that cannot break a line stepped over by their first
// byte): every unit looked at closely by the scan. The same lines, for the
// tests that compare the two.
i16 wrap_cell_general(item_buffer& text, i16 cell_width, bool cut, i16 field);
// Reduces full-width characters of text in place, as far as level allows,
// until it is no longer than width. Never lengthens the text.
void shrink_text(char* text, i16 level, i16 width);
// shrink_text for a text whose length n is known (the bytes before its
// first zero byte); returns its length afterwards.
std::size_t shrink_item_text(char* text, std::size_t n, i16 level, i16 width);
// Fills every cell but the last to its width, trims unless /N; returns the
// number of the row's lines that print_row will write.
i16 assemble_row(i16 row_lines);
// Writes the printable lines of the row, a newline between them; the last
// printed line is left open for close_row.
void print_row(i16 row_lines);

// ---- The row put together straight ----

// A line of a wrapped cell as it stands in its item buffer: the row put
// together straight prints the lines below the first from there, without
// the grid, where no indent is written in front of them.
struct line_view {
  std::uint16_t offset = 0;  // where the line starts in the item buffer
  std::uint16_t length = 0;  // its bytes (after assembly: those that print)
};
using line_views = std::array<line_view, row_line_count>;

// A row as lay_out_row puts it together, read by assemble_row and
// print_row: its first line, the cells' texts one after the other, every
// cell followed by its fill, so the line ends wherever its trim says; the
// lines below it are those of the tall cells, noted in views (or, with an
// indent, in the grid).
constexpr std::size_t straight_row_max = 1024;  // bytes of such a row
struct straight_row_record {
  bool active = false;                                // the row in hand is here, not in the grid
  std::size_t fields = 0;                             // cells appended
  std::array<std::size_t, field_count_max> at{};      // offset of each cell's text in bytes
  std::array<std::size_t, field_count_max> length{};  // bytes of each cell's text
  std::size_t used = 0;                               // bytes of bytes in use (texts and fills)
  // fills_before[f]: the fills of fields 0 to f - 1 added up, so that the
  // blanks of a stretch of cells without a line are one subtraction.
  std::array<std::size_t, field_count_max + 1> fills_before{};
  std::array<i16, field_count_max> tall{};  // the fields whose cells have more lines, in field order
  std::size_t tall_count = 0;               // entries of tall in use
  // The lines of the tall cells where they stand (views_used), else they
  // are in the grid: each tall field's item buffer and its lines.
  bool views_used = false;
  std::array<const char*, field_count_max> view_text{};
  std::array<line_views, field_count_max> views{};
  i16 lines = 0;                            // lines of the row, the first included
  bool first_printed = false;               // the first line prints (assemble_row)
  // Lines below the first: the fields that print on each (assemble_row),
  // the last one unfilled; 0 for a line that does not print.
  std::array<i16, row_line_count> printed_fields{};
  // The row, with room behind straight_row_max for the last 16-byte chunk
  // of a text or a fill.
  std::array<char, straight_row_max + copy_chunk_size> bytes{};
  // at and fills_before hold the places of the run's plan of fixed places,
  // which rows of fixed places do not write again.
  bool places_fixed = false;
  // The first line holds no LF (a row of fixed places whose items hold no
  // line break): it goes into the stream's buffer as it stands.
  bool lf_free = false;
};
extern straight_row_record straight_row;

}  // namespace gridlay
