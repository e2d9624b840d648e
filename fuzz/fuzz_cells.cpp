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
#include <memory>

#include "cells/cells.hpp"
#include "fuzz_layout_setup.hpp"
#include "invocation/invocation.hpp"

namespace gridlay::fuzz {
namespace {

constexpr std::size_t record_count_max = 8;  // records laid out for one input
constexpr char record_separator = '\x1E';

std::unique_ptr<cell_grid> cell_storage(new cell_grid);
argument_list arguments;
std::string output;

// Items of one record into the item buffers; missing items are empty.
void store_record(std::string_view record)
{
  for (i16 k = 0; k < field_table.data_count; ++k) {
    std::size_t end = record.find('\n');
    item_lengths[static_cast<std::size_t>(k)] = store_item(record.substr(0, end), item_bufs[k]);
    record = end == std::string_view::npos ? std::string_view() : record.substr(end + 1);
  }
}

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
  std::array<std::string_view, 2> sections;
  split_sections(input_text(data, size), sections);
  capture_output(output);
  cell_lines = cell_storage.get();
  try {
    set_up_layout(sections[0], arguments);
  } catch (const run_end&) {
    return 0;  // the layout definition refused the arguments: nothing to lay out
  }
  require_layout_sound();
  // Only as many item buffers as the layout has data fields: the cell layout
  // touches no other, and ASan sees an access past the last one.
  std::size_t buffers = field_table.data_count > 0 ? static_cast<std::size_t>(field_table.data_count) : 1;
  std::unique_ptr<item_buffer[]> item_storage(new item_buffer[buffers]);
  item_bufs = item_storage.get();
  std::string_view records = sections[1];
  for (std::size_t r = 0; r < record_count_max; ++r) {
    std::size_t end = records.find(record_separator);
    lay_out_one(records.substr(0, end));
    if (end == std::string_view::npos)
      break;
    records.remove_prefix(end + 1);
  }
  flush_output();
  item_bufs = nullptr;
  return 0;
}
