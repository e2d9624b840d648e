// The header line (--header): the first line of the data file read as one
// record of its own, whose items name the data fields.
//
// Run state (reset by reset_header_names, from start_run):
// - header_names: the names of the header line, each on one line (a line
//   break of standard reading a blank), for the whole run.
// Process caches: none.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "input/input.hpp"
#include "text/text.hpp"

namespace gridlay {

struct header_names_record {
  std::array<std::array<char, item_max>, item_count> texts;  // the names' bytes
  std::array<std::string_view, item_count> names{};          // views of texts
  std::size_t count = 0;                                     // names in use
  long items = -1;                                           // items on the header line, -1: none read
};
extern header_names_record header_names;

// No header line read.
void reset_header_names();
// Reads the first line of the data file as one record of its own, however
// many items it holds, and keeps its first capacity items (at most
// item_count) as names. An empty file leaves no names.
void take_header_line(text_file& file, i16 capacity);
// The names of the header line.
std::span<const std::string_view> header_line_names();

}  // namespace gridlay
