// A first layout made for the data file (--make-layout): the figures of its
// columns, gathered as the file is read once, and the layout file written
// from them.
//
// Run state (reset by reset_made_layout, from start_run):
// - made_layout: the figures of each column (its widest line of an item,
//   whether every item reads as a number, whether it has an item at all),
//   the number of columns and of records, and the layout's text once it is
//   written. Nothing of the items themselves is kept: the memory of a run
//   does not grow with the file.
// Process caches: none.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "input/input.hpp"
#include "layout/layout.hpp"
#include "text/text.hpp"

namespace gridlay {

// ---- Capacities and choices ----

// Columns that a made layout holds: each data field but the last is followed
// by a separator, and a table has at most field_count_max fields.
constexpr std::size_t made_column_count_max = (field_count_max + 1) / 2;
constexpr std::size_t made_width_max = 40;    // the widest column made; a longer item wraps
constexpr std::size_t made_width_min = 2;     // the narrowest: one two-byte character
constexpr std::size_t made_name_max = 64;     // bytes of a name written, longer than any column made
constexpr i16 made_page_length = 60;          // the page length written
constexpr std::string_view made_separator_text = "|";  // between two columns
// The long options the usage comments repeat, each followed by a blank: to
// read the data ("--input-encoding=utf8 --header --csv " at most) and for
// the output besides ("--output-encoding=utf8 --ambiguous-narrow " at most).
constexpr std::size_t made_reading_options_max = 40;
constexpr std::size_t made_output_options_max = 60;
// "--columns=LIST " in the usage comments: a longer list is cut at an entry.
constexpr std::size_t made_columns_option_max = 80;
static_assert(made_column_count_max * 2 - 1 <= field_count_max);
// The layout's text: its lines, each shorter than a layout line piece, are
// the comments and option lines (at most 10) and a line for each column
// and each separator.
constexpr std::size_t made_text_max = (2 * made_column_count_max + 10) * layout_line_max;
static_assert(made_name_max > made_width_max);

// ---- Run state ----

struct column_figures {
  std::size_t widest = 0;     // bytes of the widest line of an item (a line break starts a line)
  std::size_t widest_grouped = 0;  // the same with the digits of numbers grouped (digit_groups)
  bool numbers_only = true;   // every item that is not empty reads as a number
  bool has_item = false;      // some item is not empty
};

struct made_layout_record {
  std::array<column_figures, item_count> columns{};  // the figures of each column measured
  std::size_t column_count = 0;                       // most items on one line, counted beyond item_count too
  unsigned long record_count = 0;                     // lines read as records
  bool digit_groups = false;                          // numbers get their digits grouped (--group-digits)
  bounded_text<made_text_max> text;                   // the layout file written (Shift-JIS, LF line ends)
};
extern made_layout_record made_layout;

// No column measured, no record counted.
void reset_made_layout();

// ---- Measuring ----

// Whether an item reads as a number: blanks around it, then an optional "+"
// or "-", ASCII digits that may be grouped by commas ("1,234"), and an
// optional "." with digits; at least one digit.
bool reads_as_number(std::string_view item);
// Bytes of the widest line of an item, a line break (an LF that starts a
// character) ending a line.
std::size_t widest_line(std::string_view item);
// Adds one record line to the figures: count items, the first ones (up to
// item_count) in item_bufs.
void measure_line(long count);

// ---- Writing ----

// What the writer is told about the run.
struct made_layout_source {
  std::string_view data_name;      // the data file's name as given ("-": standard input)
  std::string_view usage_options;  // the long options to read the data with, each followed by a blank
  std::string_view output_options; // the run's output options beyond those, each followed by a blank
  std::span<const std::string_view> names;  // the header line's names (of the columns chosen), or none
  std::string_view columns_option; // "--columns=LIST " when columns are chosen, else empty
  std::span<const long> columns;   // the data file's column (from 0) of each field, when columns are chosen
  bool hints = true;               // a title too long for the table is hinted at on standard error
};

// Writes the layout file for the figures into made_layout.text.
void write_made_layout(const made_layout_source& source);

}  // namespace gridlay
