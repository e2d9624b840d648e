// What the files of the cell layout share and no other subsystem sees: the
// small helpers that every row loop inlines, each written once here, and
// what each file offers the others. Included by src/cells/ alone.
//
//   cells_wrap.cpp      the wrap: the break lookup, the split of a text into
//                       its cell's lines, wrap_cell
//   cells_layout.cpp    the cell layout of a record: the plan of a field,
//                       right alignment, the grid loop, the entry points
//   cells_straight.cpp  the row put together straight, the record loop's
//                       fast path, which must print as the grid does
//   cells_row.cpp       assembly and printing of a row of the grid
//   cells_shrink.cpp    the character reduction
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "cells/cells.hpp"

namespace gridlay {

// Sixteen blanks: fills and alignment are written a chunk at a time.
constexpr std::array<char, copy_chunk_size> chunk_of_spaces = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                                ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The fill of a cell of a field of the given width: its magnitude, at most
// a cell line.
[[gnu::always_inline]] inline std::size_t fill_of(i16 width)
{
  return std::min(static_cast<std::size_t>(width < 0 ? -width : width), cell_line_max);
}

// ---- The wrap (cells_wrap.cpp) ----

// The break lists of the settings as a lookup of every byte value.
struct break_lookup_record;
// The lookup for the break lists of the settings as they stand.
const break_lookup_record& current_lookup();
// Splits text[0 .. n) into the lines of cell f; with fast_path, a rest that
// fits its column is stored as it stands and runs of plain units are
// stepped over. Returns the cell's line count, 1 to 25.
i16 split_text(item_buffer& text, std::size_t n, i16 cell_width, bool cut, std::size_t f,
               const break_lookup_record& lookup, bool fast_path);
// wrap_cell for a text of n bytes; lookup is found at the first text that
// needs it.
i16 wrap_text(item_buffer& text, std::size_t n, i16 cell_width, bool cut, std::size_t f,
              const break_lookup_record*& lookup);

// ---- The cell layout of a record (cells_layout.cpp) ----

extern long spill;
// Moves text right within width bytes and fills the front with spaces; n is
// the text's length; returns its length afterwards.
std::size_t align_right(item_buffer& text, std::size_t n, long width);
struct field_plan;
field_plan plan_of_field(std::size_t f, std::size_t fields);
bool general_settings();
// Lays out the cells of fields first to the last into the grid; returns the
// row's line count.
i16 lay_out_into_grid(i16 first, i16 data_index, i16 row_lines, const break_lookup_record* lookup);

// ---- The row put together straight (cells_straight.cpp) ----

void drop_straight_row();
struct row_plan_record;
extern row_plan_record row_plan;
void make_row_plan();
i16 lay_out_straight_from_plan(const break_lookup_record* lookup);
extern bool last_row_straight;
i16 assemble_straight_row();
void print_straight_row();

// ---- Assembly and printing of a row (cells_row.cpp) ----

struct row_work_record;
extern row_work_record row_work;
std::size_t trimmed_length(const char* text, std::size_t n);
std::size_t trimmed_length(const cell_line& line);

}  // namespace gridlay
