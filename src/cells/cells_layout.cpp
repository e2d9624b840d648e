// The cell layout of a record: the plan of every field (width, fill, right
// alignment, reduction, carry-over under /M, debug lines), a data cell's
// text made ready from it, the grid loop that lays a row out into the cell
// grid, and the entry points: lay_out_row for the record loop, which puts
// rows together straight where it can (cells_straight.cpp), and
// lay_out_row_in_grid, the reference it must print as.
#include <algorithm>
#include <cstring>

#include "cells/cells.hpp"
#include "cells/cells_internal.hpp"

namespace gridlay {

cell_grid* cell_lines = nullptr;
std::array<i16, field_count_max> cell_line_count{};

// Bytes by which the last data field's text ran past its cell width (/M).
// Kept wider than 16 bits: over many long items the carry-over adds up.
long spill = 0;

// The plan of field f of a table of fields fields.
field_plan plan_of_field(std::size_t f, std::size_t fields)
{
  const field& spec = field_table.fields[f];
  field_plan plan;
  plan.fill = fill_of(spec.width);
  plan.literal = spec.is_literal;
  if (spec.is_literal) {
    plan.text = spec.literal_text.data();
    plan.length = spec.literal_text.size();
    return plan;
  }
  plan.right = spec.width < 0;
  plan.width = plan.right ? -static_cast<long>(spec.width) : spec.width;
  plan.cell_width = held_in_range(plan.width);
  plan.level = spec.reduction_level;
  plan.cut = spec.kind_letter == 'C';
  plan.show_text = debug_level() >= 2;
  plan.takes_spill = settings.carry_over;
  plan.may_spill = settings.carry_over && f + 1 != fields;
  return plan;
}

// Whether the settings ask more of a row than its plan's widths, alignments
// and reductions: debug lines of the texts (level 2), carry-over (/M) or
// forced breaks. The row loops are made twice from one text: general for
// such settings, and without the tests of these for every other run. The
// LF of standard reading is no such setting: a cell whose text holds no
// line break is laid out as if no break were set, and one that does goes
// through the wrap.
bool general_settings()
{
  return debug_level() >= 2 || settings.carry_over || (settings.forced_breaks.count > 0 && !only_line_breaks_forced());
}

// Lays out the cells of fields first to the last into the grid; data_index
// is the item of the first data field among them, row_lines the line count
// of the cells before. Returns the row's line count.
i16 lay_out_into_grid(i16 first, i16 data_index, i16 row_lines, const break_lookup_record* lookup)
{
  const i16 fields = std::clamp<i16>(field_table.field_count, 0, static_cast<i16>(field_count_max));
  for (i16 fi = first; fi < fields; ++fi) {
    const std::size_t f = static_cast<std::size_t>(fi);
    const field_plan plan = plan_of_field(f, static_cast<std::size_t>(fields));
    if (plan.literal) {
      store_line(cell_lines->line[0][f], plan.text, plan.length);
      cell_line_count[f] = 1;
    } else if (static_cast<std::size_t>(data_index) >= item_count) {
      store_line(cell_lines->line[0][f], "", 0);
      cell_line_count[f] = 1;
    } else {
      item_buffer& text = item_bufs[data_index];
      const ready_text ready = prepare_cell<true>(plan, text, item_lengths[static_cast<std::size_t>(data_index)], data_index);
      ++data_index;
      cell_line_count[f] = wrap_text(text, ready.length, ready.width, plan.cut, f, lookup);
    }
    row_lines = std::max(row_lines, cell_line_count[f]);
  }
  return row_lines;
}

namespace {

// The break lookup of the run's settings while the record loop runs
// (prepare_row_layout), nullptr otherwise.
const break_lookup_record* run_lookup = nullptr;

}  // namespace

i16 lay_out_row_in_grid()
{
  spill = 0;
  drop_straight_row();
  if (cell_lines == nullptr || item_bufs == nullptr)
    return 0;
  return lay_out_into_grid(0, 0, 0, nullptr);
}

void prepare_row_layout()
{
  run_lookup = &current_lookup();
  make_row_plan();
  row_plan.ready = true;
}

void finish_row_layout()
{
  run_lookup = nullptr;
  row_plan.ready = false;
}

void reset_cells()
{
  spill = 0;
  drop_straight_row();
  finish_row_layout();
  last_row_straight = true;
  reset_row_work();
}

namespace {

// --repeat-literals: the row laid out into the grid, and each literal's text
// on every line of the row, so that a separator runs down a wrapped row.
// Kept out of lay_out_row's own path, which tests the setting once.
[[gnu::noinline]] i16 lay_out_row_with_literals_repeated()
{
  const i16 row_lines = lay_out_into_grid(0, 0, 0, run_lookup);
  last_row_straight = false;
  const auto fields = static_cast<std::size_t>(std::clamp<i16>(field_table.field_count, 0, static_cast<i16>(field_count_max)));
  const auto lines = static_cast<std::size_t>(std::clamp<i16>(row_lines, 1, static_cast<i16>(row_line_count)));
  for (std::size_t f = 0; f < fields; ++f) {
    if (!field_table.fields[f].is_literal)
      continue;
    const cell_line& first = cell_lines->line[0][f];
    for (std::size_t li = 1; li < lines; ++li)
      cell_lines->line[li][f] = first;
    cell_line_count[f] = static_cast<i16>(lines);
  }
  return row_lines;
}

}  // namespace

i16 lay_out_row()
{
  spill = 0;
  drop_straight_row();
  if (cell_lines == nullptr || item_bufs == nullptr)
    return 0;
  if (settings.repeat_literals)
    return lay_out_row_with_literals_repeated();
  const i16 row_lines =
      last_row_straight ? lay_out_straight_from_plan(run_lookup) : lay_out_into_grid(0, 0, 0, run_lookup);
  last_row_straight = straight_row.active || row_lines == 1;
  return row_lines;
}

}  // namespace gridlay
