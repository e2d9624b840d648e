// Set-up shared by the focused targets of the cell layout and the headings:
// the layout definition built from an argument section exactly as the run
// driver's argument pass builds it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"

namespace gridlay::fuzz {

// Resets settings (debug level 0) and the field table, then hands every
// argument of section to the option parser or to the positional arguments,
// behind the program's name and the data file name, and builds the field
// table. Throws run_end when the layout definition ends the run.
void set_up_layout(std::string_view section, argument_list& list);

// Requires what every later part of the run relies on in settings and the
// field table: texts within their capacities and terminated, break lists of
// at most 20 entries of 1 or 2 bytes, at most 60 fields whose widths add up
// to total_width, at most 256.
void require_layout_sound();

// ---- The records of the cell layout targets (fuzz_cells, fuzz_rows) ----

constexpr std::size_t record_count_max = 8;  // records laid out for one input
constexpr char record_separator = '\x1E';

// The set-up of one input of a cell layout target: the output captured into
// capture, the cell grid in place, the layout definition built from section
// and required sound, and exactly as many item buffers as the layout has
// data fields (at least one) in items and item_bufs, so that ASan sees an
// access past the last one. False when the layout definition ends the run:
// nothing to lay out.
bool set_up_cell_layout(std::string_view section, argument_list& list, std::string& capture,
                        std::unique_ptr<item_buffer[]>& items);

// The records section split at record_separator into at most
// record_count_max records; returns how many.
std::size_t split_records(std::string_view records, std::array<std::string_view, record_count_max>& parts);

// One input of a cell layout target: its first section the arguments, its
// second the records.
struct cell_input {
  std::unique_ptr<item_buffer[]> item_storage;  // the item buffers, as set_up_cell_layout makes them
  std::array<std::string_view, record_count_max> records;
  std::size_t record_count = 0;
};
// The common opening of the cell layout targets: the input split into its
// two sections, set_up_cell_layout on the first, the second split into its
// records. False when the layout definition ends the run.
bool open_cell_input(std::string_view text, argument_list& list, std::string& capture, cell_input& input);

// Items of one record, one a line, into the item buffers with their
// lengths; missing items are empty.
void store_record(std::string_view record);

}  // namespace gridlay::fuzz
