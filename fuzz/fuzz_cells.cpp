// The cell layout of records: lay_out_row_in_grid (and through it wrap_cell
// and shrink_text), assemble_row and print_row, for up to eight records in a
// row, as the record loop calls them. The input is two sections: the
// arguments (options and field specifications, behind an implied data file
// name) and the records, separated by 0x1E, each holding its items one a
// line.
//
// Promises checked: every cell has 1 to 25 lines, the row as many as its
// tallest cell, every cell line ends within its buffer, and the row prints
// at most its own lines.
#include <array>
#include <memory>

#include "cells/cells.hpp"
#include "fuzz_layout_setup.hpp"
#include "invocation/invocation.hpp"

namespace gridlay::fuzz {
namespace {

argument_list arguments;
std::string output;

// Lines 0 to lines - 1 of cell field end within their buffers and agree with their lengths.
bool cell_lines_sound(std::size_t field, i16 lines)
{
  for (i16 l = 0; l < lines; ++l) {
    const cell_line& line = cell_lines->line[static_cast<std::size_t>(l)][field];
    if (line.length < 0 || static_cast<std::size_t>(line.length) > cell_line_max ||
        line.bytes[static_cast<std::size_t>(line.length)] != '\0')
      return false;
  }
  return true;
}

void lay_out_one(std::string_view record)
{
  store_record(record);
  i16 row_lines = lay_out_row_in_grid();
  require(row_lines >= 0 && static_cast<std::size_t>(row_lines) <= row_line_count, "a row has 0 to 25 lines");
  i16 tallest = 0;
  for (std::size_t f = 0; f < static_cast<std::size_t>(field_table.field_count); ++f) {
    i16 lines = cell_line_count[f];
    require(lines >= 1 && static_cast<std::size_t>(lines) <= row_line_count, "a cell has 1 to 25 lines");
    require(cell_lines_sound(f, lines), "a cell line ends within its buffer");
    if (lines > tallest)
      tallest = lines;
  }
  require(row_lines == tallest, "a row is as tall as its tallest cell");
  i16 printed_lines = assemble_row(row_lines);
  require(printed_lines >= 0 && printed_lines <= row_lines, "a row prints at most its own lines");
  for (std::size_t f = 0; f < static_cast<std::size_t>(field_table.field_count); ++f)
    require(cell_lines_sound(f, row_lines), "an assembled line ends within its buffer");
  print_row(row_lines);
}

}  // namespace
}  // namespace gridlay::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  using namespace gridlay;
  using namespace gridlay::fuzz;
  cell_input input;
  if (!open_cell_input(input_text(data, size), arguments, output, input))
    return 0;
  for (std::size_t r = 0; r < input.record_count; ++r)
    lay_out_one(input.records[r]);
  flush_output();
  item_bufs = nullptr;
  return 0;
}
