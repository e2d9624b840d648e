// Row assembly: fill, trim, count and print the row's lines.
#include <algorithm>
#include <cstring>

#include "cells/cells.hpp"
#include "cells/cells_internal.hpp"
#include "cells/cells_row_work.hpp"
#include "output/output.hpp"

namespace gridlay {

namespace {

i16 rows_in_use(i16 row_lines) { return std::clamp<i16>(row_lines, 0, static_cast<i16>(row_line_count)); }

i16 fields_in_use() { return std::clamp<i16>(field_table.field_count, 0, static_cast<i16>(field_count_max)); }

// How many fields of each row line print, as assemble_row found them: the
// fields from 0 up to the last one that keeps some text after the trim (all
// of them under /N); 0 for a line that does not print. Every printed field
// but the last printed one is filled to its column's width where it is
// written; the last printed one is written as trimmed.
std::array<i16, row_line_count> printed_fields{};

}  // namespace

row_work_record row_work;

void reset_row_work() { row_work.used = 0; }

namespace {

// The fill width of every field, as assemble_row found them for the row.
std::array<std::size_t, field_count_max> fill_widths{};

}  // namespace

i16 assemble_row(i16 row_lines)
{
  if (cell_lines == nullptr)
    return 0;
  if (straight_row.active)
    return assemble_straight_row();
  const std::size_t rows = static_cast<std::size_t>(rows_in_use(row_lines));
  const std::size_t fields = static_cast<std::size_t>(fields_in_use());
  for (std::size_t f = 0; f < fields; ++f)
    fill_widths[f] = fill_of(field_table.fields[f].width);
  i16 printed_lines = 0;
  for (std::size_t li = 0; li < rows; ++li) {
    auto& row = cell_lines->line[li];
    // Lines below a cell's own lines are emptied: they may hold an earlier
    // row's text.
    for (std::size_t f = 0; f < fields; ++f) {
      if (static_cast<i16>(li) >= cell_line_count[f]) {
        row[f].length = 0;
        row[f].bytes[0] = '\0';
      }
    }
    std::size_t count = 0;  // fields of the line that print
    if (settings.no_trim) {
      // Untrimmed, the line prints when a cell holds a byte once filled.
      for (std::size_t f = 0; f < fields && count == 0; ++f) {
        if (row[f].length > 0 || (f != fields - 1 && fill_widths[f] > 0))
          count = fields;
      }
    } else {
      // Trimmed from its right end until a cell keeps some text: the cells
      // behind that one are emptied, its own text loses its trailing blanks,
      // and the cells before it keep their fill.
      for (std::size_t f = fields; f > 0 && count == 0; --f) {
        cell_line& line = row[f - 1];
        const std::size_t keep = trimmed_length(line);
        line.length = static_cast<i16>(keep);
        line.bytes[keep] = '\0';
        if (keep > 0)
          count = f;
      }
    }
    printed_fields[li] = static_cast<i16>(count);
    if (count > 0)
      ++printed_lines;
  }
  return printed_lines;
}

void print_row(i16 row_lines)
{
  if (cell_lines == nullptr)
    return;
  if (straight_row.active) {
    print_straight_row();
    return;
  }
  const std::size_t rows = static_cast<std::size_t>(rows_in_use(row_lines));
  bool first = true;
  for (std::size_t li = 0; li < rows; ++li) {
    const auto& row = cell_lines->line[li];
    const std::size_t count = static_cast<std::size_t>(std::max<i16>(printed_fields[li], 0));
    if (count == 0)
      continue;
    // Newlines go only between printed lines; the last one stays open.
    if (!first)
      add_newline();
    first = false;
    // The fill of a cell is added when the next text comes, so that the
    // blanks of cells in a row go in at once.
    std::size_t blanks = 0;
    for (std::size_t f = 0; f < count; ++f) {
      const std::size_t length = static_cast<std::size_t>(row[f].length);
      if (length > 0) {
        add_blanks(blanks);
        blanks = 0;
        add_text(row[f]);
      }
      if (f != count - 1 && length < fill_widths[f])
        blanks += fill_widths[f] - length;
    }
    add_blanks(blanks);
  }
  write_row_work();
}

}  // namespace gridlay
