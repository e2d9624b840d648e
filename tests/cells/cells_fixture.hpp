// Test fixture of the cell layout: the run's buffers, a field table and
// settings set up directly, and readable access to the cell grid.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cells/cells.hpp"
#include "pages/pages.hpp"
#include "support/output_capture.hpp"
#include "support/run_capture.hpp"

namespace gridlay::cells_testing {

using gridlay::testing::dos;
using gridlay::testing::escaped;
using gridlay::testing::repeated;
using gridlay::testing::output_capture;
using gridlay::testing::sjis;

// A break list from its characters, as /R and /V build it (append_breaks).
inline break_list breaks(std::string_view chars)
{
  break_list list;
  append_breaks(list, chars);
  return list;
}

// The overflow-break characters that hold when /V is not given: those of
// the settings' defaults, the settings left as they are.
inline break_list default_overflow_breaks()
{
  const settings_record given = settings;
  reset_settings();
  const break_list defaults = settings.overflow_breaks;
  settings = given;
  return defaults;
}

inline field data_field(i16 width, unsigned char kind_letter = 0, i16 level = 0)
{
  field f;
  f.width = width;
  f.kind_letter = kind_letter;
  f.reduction_level = level;
  return f;
}

inline field literal_field(std::string_view text)
{
  field f;
  f.is_literal = true;
  f.width = static_cast<i16>(text.size());
  f.literal_text = text;
  return f;
}

// Owns the item buffers and the cell grid for one test, as the run driver
// does for one run; every line of the grid starts out holding stale text.
struct cells_fixture {
  std::unique_ptr<item_buffer[]> items{new item_buffer[item_count]};
  std::unique_ptr<cell_grid> grid{new cell_grid};

  cells_fixture()
  {
    item_bufs = items.get();
    cell_lines = grid.get();
    reset_settings();
    field_table = field_table_record{};
    for (auto& row : grid->line)
      for (cell_line& line : row) {
        std::memcpy(line.bytes.data(), "stale", 6);
        line.length = 5;
      }
  }
  ~cells_fixture()
  {
    item_bufs = nullptr;
    cell_lines = nullptr;
  }
  cells_fixture(const cells_fixture&) = delete;
  cells_fixture& operator=(const cells_fixture&) = delete;

  void set_fields(const std::vector<field>& fields)
  {
    field_table = field_table_record{};
    for (const field& f : fields) {
      field_table.fields.at(static_cast<std::size_t>(field_table.field_count++)) = f;
      if (!f.is_literal)
        ++field_table.data_count;
      field_table.total_width = static_cast<i16>(field_table.total_width + (f.width < 0 ? -f.width : f.width));
    }
  }

  // Puts the items of one record into item buffers 0, 1, ...
  // The items of a record: as the reader leaves them, with
  // record_has_line_break telling whether one holds an LF.
  void set_items(const std::vector<std::string>& values)
  {
    record_has_line_break = false;
    for (std::size_t i = 0; i < values.size(); ++i)
      put_item(i, values[i]);
  }

  std::string line(std::size_t line_no, std::size_t field_no) const
  {
    return std::string(grid->line.at(line_no).at(field_no).view());
  }

  // The first count lines of a cell.
  std::vector<std::string> cell(std::size_t field_no, std::size_t count) const
  {
    std::vector<std::string> lines;
    for (std::size_t l = 0; l < count; ++l)
      lines.push_back(line(l, field_no));
    return lines;
  }

  // The lines of a cell as lay_out_row_in_grid counted them.
  std::vector<std::string> own_cell(std::size_t field_no) const
  {
    return cell(field_no, static_cast<std::size_t>(cell_line_count.at(field_no)));
  }
};

inline std::string lines_text(const std::vector<std::string>& lines)
{
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    out += (i ? "|" : "") + escaped(lines[i]);
  return out;
}

}  // namespace gridlay::cells_testing
