// Micro-benchmarks of the record path: read_record, wrap_cell, shrink_text,
// print_heading and the row path (lay_out_row_in_grid, assemble_row,
// print_row), and the two converters of UTF-8 mode.
//
// Each benchmark prepares the run state for one layout of bench/layouts as
// the run driver does, then calls the subsystem's own functions on the
// sample data. Bytes per second count the bytes of the data file that the
// measured work stands for (a record's line, an item's text), so the figures
// compare with the input throughput of bench/run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cells/cells.hpp"
#include "input/input.hpp"
#include "invocation/invocation.hpp"
#include "layout/layout.hpp"
#include "micro/bench_setup.hpp"
#include "pages/pages.hpp"

namespace gridlay::bench {

namespace {

// Items of the sample records that the benchmarks feed to one function.
constexpr std::size_t item_reading = 2;  // katakana reading
constexpr std::size_t item_address = 5;  // address, full-width digits in half of them
constexpr std::size_t item_memo = 6;     // memo of one to four phrases

// Prepares the layout; null (and the benchmark skipped) when the set-up
// ended through fatal.
const prepared_layout* prepared(benchmark::State& state, std::string_view layout_name)
{
  const prepared_layout& layout = prepare_run(layout_name);
  if (layout.error.empty())
    return &layout;
  state.SkipWithError(("the layout's set-up ended through fatal: " + layout.error).c_str());
  return nullptr;
}

// read_record over the whole sample, one record per iteration, the file
// opened again at its end. The number of items is the field table's, or,
// before the field table is built, the layout's count of data fields.
void bm_read_record(benchmark::State& state, const char* layout_name)
{
  const prepared_layout* layout = prepared(state, layout_name);
  if (layout == nullptr)
    return;
  i16 n = field_table.data_count > 0 ? field_table.data_count : layout->data_fields;
  const memory_file sample{"sample.sjis.csv", sample_bytes()};
  use_memory_files(std::span<const memory_file>(&sample, 1));
  text_file file;
  open_text_file(file, "sample.sjis.csv");
  std::size_t records = 0;
  std::size_t bytes = 0;
  std::size_t taken_before = 0;  // bytes of the file taken by earlier records of this pass
  try {
    for (auto _ : state) {
      if (read_record(file, n) == 0) {
        ++records;
        std::size_t taken = file.memory_pos - (file.block_used - file.block_pos);
        bytes += taken - taken_before;
        taken_before = taken;
      } else {
        close_text_file(file);
        open_text_file(file, "sample.sjis.csv");
        taken_before = 0;
      }
      benchmark::DoNotOptimize(item_bufs[0].data());
    }
  } catch (const run_end&) {
    state.SkipWithError("read_record ended the run through fatal");
  }
  close_text_file(file);
  use_memory_files({});
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["records"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.counters["items"] = n;
}

// wrap_cell on the memos of the sample, one memo per iteration, in a cell of
// the given width; the layout's settings give the break characters.
void bm_wrap_cell(benchmark::State& state, const char* layout_name, int width, bool cut)
{
  if (!prepared(state, layout_name))
    return;
  const std::vector<sample_record>& records = sample_records();
  std::size_t next = 0;
  std::size_t bytes = 0;
  long lines = 0;
  for (auto _ : state) {
    const std::string& memo = records[next].items[item_memo];
    next = next + 1 == records.size() ? 0 : next + 1;
    put_item(0, memo);
    lines += wrap_cell(item_bufs[0], static_cast<i16>(width), cut, 0);
    bytes += memo.size();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["lines_per_cell"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
}

// shrink_text on one item of every sample record, in a column narrower than
// most of them, at the given level.
void bm_shrink_text(benchmark::State& state, std::size_t item, int level, int width)
{
  if (!prepared(state, "full"))
    return;
  const std::vector<sample_record>& records = sample_records();
  std::size_t next = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string& text = records[next].items[item];
    next = next + 1 == records.size() ? 0 : next + 1;
    put_item(0, text);
    shrink_text(item_bufs[0].data(), static_cast<i16>(level), static_cast<i16>(width));
    bytes += text.size();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// print_heading in normal mode: the heading block of the layout, as the page
// output writes it at the top of every page (the page number starts again
// at 1 each time, so the title line keeps its width).
void bm_print_heading_block(benchmark::State& state, const char* layout_name)
{
  const prepared_layout* layout = prepared(state, layout_name);
  if (layout == nullptr)
    return;
  std::vector<std::string_view> headings;
  std::vector<i16> widths;
  if (field_table.field_count > 0) {
    for (i16 f = 0; f < field_table.field_count; ++f) {
      headings.push_back(field_table.fields[static_cast<std::size_t>(f)].heading);
      widths.push_back(field_table.fields[static_cast<std::size_t>(f)].width);
    }
  } else {
    // The field table is not built yet: the columns as the layout describes them.
    for (const layout_column& column : layout->columns) {
      headings.push_back(column.heading);
      widths.push_back(column.width);
    }
  }
  try {
    for (auto _ : state) {
      page_state.page_no = 0;
      page_state.lines_left = settings.page_length;
      print_heading(static_cast<i16>(headings.size()), headings.data(), widths.data(), false);
      trim_captured_output();
    }
  } catch (const run_end&) {
    state.SkipWithError("print_heading ended the run through fatal");
  }
}

// print_heading in group mode: the decorated department of every sample
// record, as the group test writes it on a change of group.
void bm_print_group_heading(benchmark::State& state)
{
  if (!prepared(state, "full"))
    return;
  // Six blanks, the marks and a blank; a blank and the marks. Without marks
  // each decoration ends where its marks would begin.
  std::string left(6, ' ');
  left.append(settings.group_marks.view());
  if (settings.group_marks.length > 0)
    left.push_back(' ');
  std::string right(1, ' ');
  right.append(settings.group_marks.view());
  const i16 widths[3] = {13, 2, 7};
  const std::vector<sample_record>& records = sample_records();
  std::size_t next = 0;
  try {
    for (auto _ : state) {
      const std::string_view texts[3] = {left, records[next].items[3], right};
      next = next + 1 == records.size() ? 0 : next + 1;
      print_heading(3, texts, widths, true);
      trim_captured_output();
    }
  } catch (const run_end&) {
    state.SkipWithError("print_heading ended the run through fatal");
  }
}

// The row path of the record loop for one record per iteration: the record's
// items are put into the item buffers (the layout rewrites them in place),
// then lay_out_row_in_grid, assemble_row and print_row, the output captured.
void bm_row_path(benchmark::State& state, const char* layout_name)
{
  if (!prepared(state, layout_name))
    return;
  if (field_table.field_count == 0)
    state.SetLabel("field table empty: no cell is laid out yet");
  const std::vector<sample_record>& records = sample_records();
  std::size_t n = static_cast<std::size_t>(field_table.data_count);
  std::size_t next = 0;
  std::size_t bytes = 0;
  long lines = 0;
  try {
    for (auto _ : state) {
      const sample_record& record = records[next];
      next = next + 1 == records.size() ? 0 : next + 1;
      for (std::size_t i = 0; i < n && i < record.items.size(); ++i)
        put_item(i, record.items[i]);
      i16 row_lines = lay_out_row_in_grid();
      lines += assemble_row(row_lines);
      print_row(row_lines);
      trim_captured_output();
      bytes += record.line.size();
    }
  } catch (const run_end&) {
    state.SkipWithError("the row path ended the run through fatal");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["printed_lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
}

// What bm_row_path spends on putting the items into the item buffers: the
// figure to subtract from its time.
void bm_row_items_only(benchmark::State& state, const char* layout_name)
{
  if (!prepared(state, layout_name))
    return;
  const std::vector<sample_record>& records = sample_records();
  std::size_t n = static_cast<std::size_t>(field_table.data_count);
  std::size_t next = 0;
  for (auto _ : state) {
    const sample_record& record = records[next];
    next = next + 1 == records.size() ? 0 : next + 1;
    for (std::size_t i = 0; i < n && i < record.items.size(); ++i)
      put_item(i, record.items[i]);
    benchmark::ClobberMemory();
  }
}

// The two converters of UTF-8 mode over the whole sample: its UTF-8 twin
// into Shift-JIS (as the input stream converts a block), and the Shift-JIS
// sample into UTF-8 (as the output stream converts what it writes), in
// slices of the sizes the streams use. Bytes per second count the source.
void bm_utf8_to_sjis(benchmark::State& state)
{
  const std::string& source = sample_utf8_bytes();
  std::vector<char> out(input_block_size);
  constexpr std::size_t block = input_block_size;  // the input stream converts a block at once
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string_view rest = source;
    while (!rest.empty()) {
      conversion_step step = utf8_to_sjis(rest.substr(0, block), out, rest.size() <= block);
      if (step.taken == 0)
        break;
      rest.remove_prefix(step.taken);
    }
    bytes += source.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void bm_sjis_to_utf8(benchmark::State& state)
{
  const std::string& source = sample_bytes();
  constexpr std::size_t slice = 16 * 1024;  // the output stream converts slices of this size
  std::vector<char> out(slice * utf8_bytes_per_sjis_byte);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string_view rest = source;
    while (!rest.empty()) {
      conversion_step step = sjis_to_utf8(rest.substr(0, slice), out, rest.size() <= slice);
      if (step.taken == 0)
        break;
      rest.remove_prefix(step.taken);
    }
    bytes += source.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

}  // namespace

BENCHMARK_CAPTURE(bm_read_record, simple, "simple");
BENCHMARK_CAPTURE(bm_read_record, full, "full");
BENCHMARK_CAPTURE(bm_read_record, wide, "wide");
BENCHMARK_CAPTURE(bm_wrap_cell, memo_40, "full", 40, false);
BENCHMARK_CAPTURE(bm_wrap_cell, memo_24, "wide", 24, false);
BENCHMARK_CAPTURE(bm_wrap_cell, memo_40_cut, "full", 40, true);
BENCHMARK_CAPTURE(bm_shrink_text, reading_level_2_width_10, item_reading, 2, 10);
BENCHMARK_CAPTURE(bm_shrink_text, address_level_4_width_24, item_address, 4, 24);
BENCHMARK_CAPTURE(bm_print_heading_block, full, "full");
BENCHMARK_CAPTURE(bm_print_heading_block, wide, "wide");
BENCHMARK(bm_print_group_heading);
BENCHMARK_CAPTURE(bm_row_path, simple, "simple");
BENCHMARK_CAPTURE(bm_row_path, full, "full");
BENCHMARK_CAPTURE(bm_row_path, wide, "wide");
BENCHMARK_CAPTURE(bm_row_items_only, simple, "simple");
BENCHMARK_CAPTURE(bm_row_items_only, full, "full");
BENCHMARK_CAPTURE(bm_row_items_only, wide, "wide");
BENCHMARK(bm_utf8_to_sjis);
BENCHMARK(bm_sjis_to_utf8);

}  // namespace gridlay::bench

BENCHMARK_MAIN();
