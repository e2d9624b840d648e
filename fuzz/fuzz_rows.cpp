// The two ways of laying out a row against each other. The grid path
// (lay_out_row_in_grid, assemble_row and print_row over the cell grid) is
// the reference; the record loop's way (lay_out_row) puts a row together
// straight, from the plan of the fields where the settings allow one, and
// must give the same bytes. The input is fuzz_cells': the arguments
// (options and field specifications, behind an implied data file name) and
// up to eight records, separated by 0x1E, each holding its items one a line.
//
// Every record is laid out three times in the order of the input: the grid
// way; the record loop's way as a run without its prepared settings lays it
// out; and the record loop's way after prepare_row_layout, as format_table
// runs it. Promises checked: each row prints the same bytes, the same
// printed line count and the same line count all three ways.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "cells/cells.hpp"
#include "fuzz_layout_setup.hpp"
#include "invocation/invocation.hpp"
#include "pages/pages.hpp"

namespace gridlay::fuzz {
namespace {

enum way : std::size_t { grid_way, straight_way, planned_way, way_count };

// What one row gave: its bytes as printed, its printed line count, its line count.
struct row_result {
  std::string bytes;
  i16 printed_lines = 0;
  i16 row_lines = 0;
};

argument_list arguments;
std::string output;
std::array<std::array<row_result, record_count_max>, way_count> results;

// Lays out, assembles and prints one row the given way; the bytes it printed
// are taken from the capture. The layout rewrites the items in place, so
// every way stores them anew.
row_result print_one(std::string_view record, way w)
{
  store_record(record);
  row_result result;
  result.row_lines = w == grid_way ? lay_out_row_in_grid() : lay_out_row();
  result.printed_lines = assemble_row(result.row_lines);
  print_row(result.row_lines);
  flush_output();
  result.bytes = output;
  output.clear();
  return result;
}

// Shows a row that differs, its bytes escaped, before the finding.
void show_difference(std::size_t record, std::size_t w)
{
  const auto show = [](const char* name, const row_result& row) {
    std::fprintf(stderr, "%s: %d lines, %d printed: \"", name, row.row_lines, row.printed_lines);
    for (char c : row.bytes) {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"')
        std::fputc(b, stderr);
      else
        std::fprintf(stderr, "\\x%02X", b);
    }
    std::fputs("\"\n", stderr);
  };
  std::fprintf(stderr, "record %zu:\n", record);
  show("grid", results[grid_way][record]);
  show(w == straight_way ? "straight" : "planned", results[w][record]);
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
  flush_output();
  output.clear();  // the debug lines of the arguments are no row's
  const std::size_t record_count = input.record_count;
  const auto& records = input.records;
  for (std::size_t w = 0; w < way_count; ++w) {
    reset_cells();  // as a run starts: the first row is tried straight
    if (w == planned_way)
      prepare_row_layout();
    for (std::size_t r = 0; r < record_count; ++r)
      results[w][r] = print_one(records[r], static_cast<way>(w));
    if (w == planned_way)
      finish_row_layout();
  }
  item_bufs = nullptr;
  reset_cells();
  for (std::size_t w = straight_way; w < way_count; ++w) {
    for (std::size_t r = 0; r < record_count; ++r) {
      const row_result& reference = results[grid_way][r];
      const row_result& fast = results[w][r];
      if (fast.bytes != reference.bytes || fast.printed_lines != reference.printed_lines ||
          fast.row_lines != reference.row_lines)
        show_difference(r, w);
      require(fast.bytes == reference.bytes, "a row prints the same bytes both ways");
      require(fast.printed_lines == reference.printed_lines, "a row prints as many lines both ways");
      require(fast.row_lines == reference.row_lines, "a row has as many lines both ways");
    }
  }
  return 0;
}
