// The columns chosen (--columns=LIST): which columns of the data file's
// lines the layout is handed, in which order, from a list of header names
// (under --header) or of column numbers from 1.
//
// Run state (reset by reset_columns, from start_run):
// - chosen_columns: the list as the run reads it (Shift-JIS, converted where
//   the arguments are UTF-8), the columns chosen in the list's order and
//   their header names, for the whole run. The choice itself is the input's column_choice.
// Process caches: none.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "input/input.hpp"
#include "layout/layout.hpp"

namespace gridlay {

// ---- Capacities ----

constexpr std::size_t columns_list_max = 4096;  // bytes of the list as the run reads it
constexpr long column_number_max = 99999;       // the highest column number taken

// ---- Run state ----

struct chosen_columns_record {
  bounded_text<columns_list_max> list;              // the list, in the data's encoding (Shift-JIS)
  std::array<std::string_view, item_count> names{};  // the header name of each column chosen
  std::size_t named = 0;                             // names in use (0 without a header line)
  std::array<long, item_count> columns{};            // the column (from 0) of each entry, in the list's order
  std::size_t count = 0;                             // entries in columns
};
extern chosen_columns_record chosen_columns;

// No columns chosen.
void reset_columns();

// ---- Choosing ----

// Reads the list (as given; utf8: in UTF-8, converted first) and chooses its
// columns into column_choice: each entry the header name of a column when
// the header line (header: --header) holds it (header_names), else a column
// number from 1. An
// entry that names no column, a list of more than item_count entries or one
// too long end the run with status 2 and one line on standard error, before
// anything is written; the line of an unknown name lists the header's names.
void choose_columns(std::string_view list, bool utf8, bool header);
// The header names of the columns chosen, in the order of the list.
std::span<const std::string_view> chosen_header_names();
// The columns chosen (from 0), in the order of the list; none without a list.
std::span<const long> chosen_column_numbers();

}  // namespace gridlay
