// The row put together straight: the record loop's fast path. The grid
// path (lay_out_row_in_grid in cells_layout.cpp, assemble_row and print_row
// in cells_row.cpp) is the reference, and this file must give the same
// bytes and the same line counts, faster; fuzz_rows and
// cells.fast_path_test compare the two.
//
// A row's first line goes together in straight_row from the plan of the
// fields, made once a run: every cell's text straight from its item buffer
// (its first line, where it wraps), filled to its width. The lines below the
// first stay where the wrap found them in the item buffers, printed from
// there; with an indent, which the wrap writes into the text, they are in
// the grid. A first line that runs out of room (texts over their columns
// under /M) goes on in the grid, the lines found so far with it.
#include <algorithm>
#include <cstring>

#include "cells/cells.hpp"
#include "cells/cells_internal.hpp"
#include "cells/cells_row_work.hpp"
#include "output/output.hpp"

namespace gridlay {

straight_row_record straight_row;

namespace {

// Starts a row put together straight.
void start_straight_row()
{
  straight_row.active = true;
  straight_row.fields = 0;
  straight_row.used = 0;
  straight_row.fills_before[0] = 0;
  straight_row.tall_count = 0;
  straight_row.lines = 0;
  straight_row.places_fixed = false;  // add_straight_cell writes at and fills_before
  straight_row.lf_free = false;
}

}  // namespace

namespace {

// Appends the one-line cell of field f, the next field of the row (its text
// of length bytes; chunk_room: the text's buffer goes on to the end of its
// last 16-byte chunk, and for one chunk at least, as item buffers, cell
// lines and the plan's texts do), filled to fill bytes. False, with nothing
// appended, when the room runs out.
// Inlined into both straight row loops: a call per field costs more than its body.
[[gnu::always_inline]] inline bool add_straight_cell(std::size_t f, const char* text, std::size_t length,
                                                     bool chunk_room, std::size_t fill)
{
  // used is at most straight_row_max: every append keeps it so.
  const std::size_t at = straight_row.used;
  const std::size_t room = straight_row_max - at;
  if (length > room || fill > room)
    return false;
  const std::size_t span = length > fill ? length : fill;
  // The chunks behind the text and the fill end within copy_chunk_size of
  // straight_row_max, which the row holds.
  char* to = straight_row.bytes.data() + at;
  if (chunk_room) {
    // The first chunk whatever the length: most cells hold no more.
    std::memcpy(to, text, copy_chunk_size);
    for (std::size_t i = copy_chunk_size; i < length; i += copy_chunk_size)
      std::memcpy(to + i, text + i, copy_chunk_size);
  } else {
    std::memcpy(to, text, std::min(length, room));  // length itself, as tested above
  }
  for (std::size_t i = length; i < fill; i += copy_chunk_size)
    std::memcpy(to + i, chunk_of_spaces.data(), copy_chunk_size);
  straight_row.at[f] = at;
  straight_row.length[f] = length;
  straight_row.fills_before[f + 1] = straight_row.fills_before[f] + fill;
  straight_row.fields = f + 1;
  straight_row.used = at + span;
  return true;
}

// Stores the cells appended so far, fields 0 to before - 1, in line 0 of
// the grid: the row goes on in the grid.
void move_straight_row_to_grid(std::size_t before)
{
  // Every cell's text and its chunks lie within the row's bytes, and the
  // text is no longer than the row: its chunks fit a cell line.
  static_assert(chunked_size(straight_row_max) <= sizeof(cell_line::bytes));
  for (std::size_t f = 0; f < std::min(before, straight_row.fields); ++f) {
    cell_line& line = cell_lines->line[0][f];
    const std::size_t length = std::min(straight_row.length[f], straight_row_max);
    copy_in_chunks(line.bytes.data(), straight_row.bytes.data() + straight_row.at[f], length);
    line.bytes[length] = '\0';
    line.length = static_cast<i16>(length);
  }
  drop_straight_row();
}

// The lines below the first of field f's cell, noted where they stand in
// its item buffer, stored in the grid.
void views_to_grid(std::size_t f)
{
  const line_views& views = straight_row.views[f];
  const auto count = static_cast<std::size_t>(std::clamp<i16>(cell_line_count[f], 0, static_cast<i16>(row_line_count)));
  for (std::size_t li = 1; li < count; ++li)
    store_line(cell_lines->line[li][f], straight_row.view_text[f] + views[li].offset, views[li].length);
}

// A cell's first line for the row put together straight: its text, whether
// its buffer has room for the text's chunks, whether the grid holds it
// already, and the cell's line count.
struct straight_cell {
  const char* text = "";
  std::size_t length = 0;
  bool chunk_room = false;
  bool in_grid = false;
  i16 count = 1;
};

// Where a cut at width (1 or more, less than the length of the text) ends
// the text, no forced-break character being set: at width, unless a unit of
// two bytes starts at width - 1 (a two-byte character, or a half-width kana
// with its voicing mark), which goes with the rest. As the wrap's scan of
// the units finds it: leading spaces are units of one byte like any other.
inline std::size_t cut_length(const char* text, std::size_t width)
{
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // The byte at i is a second byte: an odd run of lead bytes right before it.
  auto second = [bytes](std::size_t i) {
    std::size_t leads = 0;
    while (i > leads && is_lead_byte(bytes[i - leads - 1]))
      ++leads;
    return leads % 2 == 1;
  };
  if (second(width))
    return width - 1;
  const unsigned char last = bytes[width - 1];
  const unsigned char after = bytes[width];
  if (last >= 0xB6 && last <= 0xCE && (after == 0xDE || after == 0xDF) && !second(width - 1))
    return width - 1;
  return width;
}

// The cell of a data field whose text (length bytes, ready to be laid out)
// does not fit its column as it stands: split, its lines noted where they
// stand in text (or, with an indent, put into the grid), its first line the
// cell's text in the row. A call of its own, out of the straight loop that
// rows of cut cells alone never leave.
[[gnu::noinline]] straight_cell split_cell(item_buffer& text, std::size_t length, i16 width, bool cut, std::size_t f,
                                           const break_lookup_record* lookup)
{
  straight_cell cell;
  // With an indent the wrap writes it in front of each rest, and the lines
  // go into the grid. The settings are those of every cell of the row:
  // views_used is read only where the row has cells of more lines.
  straight_row.views_used = settings.indent <= 0;
  if (straight_row.views_used) {
    line_views& views = straight_row.views[f];
    cell.count = split_text(text, length, width, cut, f, *lookup, true, &views);
    straight_row.view_text[f] = text.data();
    cell.text = text.data() + views[0].offset;
    cell.length = views[0].length;
    cell.chunk_room = views[0].offset + chunked_size(cell.length) <= text.size();
  } else {
    cell.count = split_text(text, length, width, cut, f, *lookup, true, nullptr);
    const cell_line& line = cell_lines->line[0][f];
    cell.text = line.bytes.data();
    cell.length = static_cast<std::size_t>(line.length);
    cell.chunk_room = chunked_size(cell.length) <= line.bytes.size();
    cell.in_grid = true;
  }
  return cell;
}

// The cell of a data field whose text (length bytes, ready to be laid out)
// is text: the text itself where it fits its column as it stands, or its
// start where a cut cell without forced breaks (plain_cut) cuts it, else
// split.
[[gnu::always_inline]] inline straight_cell data_cell(item_buffer& text, std::size_t length, bool fits, i16 width,
                                                      bool cut, bool plain_cut, std::size_t f,
                                                      const break_lookup_record* lookup)
{
  if (!fits && !(plain_cut && width > 0))
    return split_cell(text, length, width, cut, f, lookup);
  straight_cell cell;
  cell.text = text.data();
  if (fits) {
    // As wrap_text finds it: the text is the cell's line.
    cell.length = length;
  } else {
    // Longer than its column (it does not fit): cut where the wrap would.
    cell.length = cut_length(text.data(), static_cast<std::size_t>(width));
  }
  cell.chunk_room = chunked_size(cell.length) <= text.size();
  return cell;
}

// Appends field f's cell, filled to fill, to the row put together straight;
// false when the row has no room for it.
[[gnu::always_inline]] inline bool append_straight(std::size_t f, const straight_cell& cell, std::size_t fill)
{
  cell_line_count[f] = cell.count;
  if (!add_straight_cell(f, cell.text, cell.length, cell.chunk_room, fill))
    return false;
  if (cell.count > 1) {
    straight_row.tall[straight_row.tall_count++] = static_cast<i16>(f);
    straight_row.lines = std::max(straight_row.lines, cell.count);
  }
  return true;
}

// The row put together straight so far goes on in the grid from field f,
// whose cell (count lines; its first line_text, in the grid already where
// in_grid says) the row had no room for; data_index is the item of the
// next data field. Returns the row's line count.
i16 go_on_in_grid(std::size_t f, i16 data_index, i16 count, bool in_grid, const char* line_text,
                  std::size_t line_length, const break_lookup_record* lookup)
{
  const i16 lines_before = straight_row.lines;
  if (straight_row.views_used) {
    // The lines below the first of the tall cells so far, and of this one,
    // go into the grid, where the row goes on.
    for (std::size_t i = 0; i < straight_row.tall_count; ++i)
      views_to_grid(static_cast<std::size_t>(straight_row.tall[i]));
    if (count > 1)
      views_to_grid(f);
  }
  move_straight_row_to_grid(f);
  if (!in_grid)
    store_line(cell_lines->line[0][f], line_text, line_length);
  return lay_out_into_grid(static_cast<i16>(f + 1), data_index, std::max(lines_before, count), lookup);
}

}  // namespace

row_plan_record row_plan;

namespace {

// The places of the plan's cells where they are fixed (row_plan.fixed): a
// cut cell is never longer than its width, which is its fill, so every
// cell takes its fill (a literal its length where that is more).
void plan_fixed_places()
{
  straight_row.places_fixed = false;
  row_plan.fixed = false;
  if (row_plan.general || row_plan.fields > item_count)
    return;
  std::size_t at = 0;
  row_plan.fills_before[0] = 0;
  row_plan.cell_count = 0;
  std::memset(row_plan.blank.data(), ' ', row_plan.blank.size());
  for (std::size_t f = 0; f < row_plan.fields; ++f) {
    const field_plan& plan = row_plan.field[f];
    if (!plan.literal && (!plan.cut || plan.level != 0 || plan.width <= 0 ||
                          static_cast<std::size_t>(plan.width) != plan.fill))
      return;
    const std::size_t span = plan.literal ? std::max(plan.length, plan.fill) : plan.fill;
    if (span > straight_row_max - at)
      return;
    row_plan.at[f] = at;
    row_plan.fills_before[f + 1] = row_plan.fills_before[f] + plan.fill;
    if (plan.literal) {
      std::memcpy(row_plan.blank.data() + at, plan.text, plan.length);
    } else {
      if (row_plan.cell_count > 0)
        row_plan.cells[row_plan.cell_count - 1].behind_end = at;
      row_plan.cells[row_plan.cell_count++] = {f, at, plan.fill, 0, plan.right};
    }
    at += span;
  }
  if (row_plan.cell_count > 0)
    row_plan.cells[row_plan.cell_count - 1].behind_end = at;
  row_plan.used = at;
  row_plan.literals_lf_free = !row_plan.literal_line_break;
  row_plan.fixed = true;
}

}  // namespace

// Makes the plan of the table and the settings as they stand.
void make_row_plan()
{
  row_plan.fields = static_cast<std::size_t>(std::clamp<i16>(field_table.field_count, 0, static_cast<i16>(field_count_max)));
  row_plan.texts_used = 0;
  row_plan.literal_line_break = false;
  row_plan.general = general_settings();
  row_plan.line_breaks = only_line_breaks_forced();
  for (std::size_t f = 0; f < row_plan.fields; ++f) {
    field_plan& plan = row_plan.field[f];
    plan = plan_of_field(f, row_plan.fields);
    if (plan.literal && holds_line_break(plan.text, plan.length))
      row_plan.literal_line_break = true;
    if (plan.literal && plan.length <= plan_text_max - row_plan.texts_used) {
      char* kept = row_plan.texts.data() + row_plan.texts_used;
      std::memcpy(kept, plan.text, plan.length);
      plan.text = kept;
      plan.text_room = true;
      row_plan.texts_used += chunked_size(plan.length);
      row_plan.texts_used = std::min(row_plan.texts_used, plan_text_max);
    }
  }
  plan_fixed_places();
}

namespace {

// Lays out the row's first line straight, and notes the lines below it of
// its tall cells (or lays them into the grid), while the first line has room; from the first
// cell that has not, the row goes on in the grid. The cells as the row plan
// says; general as the plan's.
template <bool general>
i16 lay_out_straight(const break_lookup_record& lookup)
{
  start_straight_row();
  const std::size_t fields = row_plan.fields;
  straight_row.lines = fields > 0 ? 1 : 0;
  i16 data_index = 0;
  for (std::size_t f = 0; f < fields; ++f) {
    const field_plan& plan = row_plan.field[f];
    straight_cell cell;
    if (plan.literal) {
      cell.text = plan.text;
      cell.length = plan.length;
      cell.chunk_room = plan.text_room;
    } else if (static_cast<std::size_t>(data_index) < item_count) {
      item_buffer& text = item_bufs[data_index];
      const ready_text ready = prepare_cell<general>(plan, text, item_lengths[static_cast<std::size_t>(data_index)], data_index);
      ++data_index;
      // Without general settings no forced-break character is set but the
      // LF of standard reading, and the cell's width is the plan's; a text
      // that holds no line break is laid out as if none were set.
      const bool plain = !general && !(row_plan.line_breaks && record_has_line_break &&
                                       holds_line_break(text.data(), ready.length));
      const bool fits = general ? fits_as_it_stands(text.data(), ready.length, ready.width)
                                : plain && fits_its_column(ready.length, plan.width);
      cell = data_cell(text, ready.length, fits, ready.width, plan.cut, plain && plan.cut, f, &lookup);
    }
    if (!append_straight(f, cell, plan.fill))
      return go_on_in_grid(f, data_index, cell.count, cell.in_grid, cell.text, cell.length, &lookup);
  }
  return straight_row.lines;
}

// A row of the plan's fixed places (row_plan.fixed): every cell one line,
// as lay_out_straight would put it together, at its place. The row starts
// as the blank row of the plan, its literals in place, and only the data
// cells are written: each its text, right-aligned where it is shorter than
// its width, cut where it is longer, then the blank row's bytes behind it
// put back as far as the next data cell (its fill, the literals between).
// The cells go in field order: the chunks behind a cell's writes are
// written over by the cell after it. While rows of fixed places follow one
// another, the blank row's bytes that no data cell writes stay as they are.
i16 lay_out_fixed()
{
  straight_row_record& row = straight_row;
  const std::size_t fields = row_plan.fields;
  char* const bytes = row.bytes.data();
  const char* const blank = row_plan.blank.data();
  if (!row.places_fixed) {
    row.at = row_plan.at;
    row.fills_before = row_plan.fills_before;
    for (std::size_t f = 0; f < fields; ++f)
      row.length[f] = row_plan.field[f].length;  // a literal's; a data cell's is written with it
    std::memcpy(bytes, blank, row_plan.used + copy_chunk_size);
    row.places_fixed = true;
  }
  row.active = true;
  row.fields = fields;
  row.used = row_plan.used;
  row.tall_count = 0;
  row.lines = fields > 0 ? 1 : 0;
  row.lf_free = row_plan.literals_lf_free && !record_has_line_break;
  // Every place and its chunks lie within straight_row_max and the room
  // behind it; an item buffer has room for the chunks of any text it holds.
  for (std::size_t k = 0; k < row_plan.cell_count; ++k) {
    const row_plan_record::fixed_cell& cell = row_plan.cells[k];
    const char* const text = item_bufs[k].data();
    const std::size_t size = item_lengths[k];
    const std::size_t width = cell.width;
    char* to = bytes + cell.at;
    const char* from = blank + cell.at;
    std::size_t length;
    if (cell.right && size < width) {
      for (std::size_t i = 0; i < width - size; i += copy_chunk_size)
        std::memcpy(to + i, from + i, copy_chunk_size);
      to += width - size;
      from += width - size;
      length = size;
    } else {
      length = size > width ? cut_length(text, width) : size;
    }
    std::memcpy(to, text, copy_chunk_size);
    for (std::size_t i = copy_chunk_size; i < length; i += copy_chunk_size)
      std::memcpy(to + i, text + i, copy_chunk_size);
    // The bytes behind the text: the first chunk whether the text leaves
    // room for one or not, as a branch on it would go either way as the
    // lengths come.
    to += length;
    from += length;
    const auto behind = static_cast<std::size_t>(blank + cell.behind_end - from);
    std::memcpy(to, from, copy_chunk_size);
    for (std::size_t i = copy_chunk_size; i < behind; i += copy_chunk_size)
      std::memcpy(to + i, from + i, copy_chunk_size);
    row.length[cell.field] = static_cast<std::size_t>(to - (bytes + cell.at));
  }
  return row.lines;
}

}  // namespace

// lay_out_straight from the plan of the run, or outside the record loop
// from a plan of the table and the settings as they stand, made for the row.
// lookup: the break lookup of the run, nullptr outside the record loop.
i16 lay_out_straight_from_plan(const break_lookup_record* lookup)
{
  if (!row_plan.ready)
    make_row_plan();
  // A text with a line break in it goes through the wrap.
  if (row_plan.fixed && !(row_plan.line_breaks && record_has_line_break))
    return lay_out_fixed();
  const break_lookup_record& row_lookup = lookup != nullptr ? *lookup : current_lookup();
  return row_plan.general ? lay_out_straight<true>(row_lookup) : lay_out_straight<false>(row_lookup);
}

// Whether the row before was put together straight, or had one line: the
// next row is then tried so (a row runs out of room only where cells run
// over their columns, under /M).
bool last_row_straight = true;

// assemble_row for a straight row: the bytes of its first line that print,
// as the trim (or, under /N, the fill) of the grid's path would leave them,
// and the fields that print on each line below it, where only the tall
// cells have text. Returns the number of printed lines.
i16 assemble_straight_row()
{
  straight_row_record& row = straight_row;
  const std::size_t fields = row.fields;
  bool printed = false;
  std::size_t end = 0;  // bytes of the first line that print
  if (settings.no_trim) {
    for (std::size_t f = 0; f < fields && !printed; ++f)
      printed = row.length[f] > 0 || (f != fields - 1 && row.fills_before[f + 1] > row.fills_before[f]);
    if (printed)
      end = row.at[fields - 1] + row.length[fields - 1];
  } else {
    for (std::size_t f = fields; f > 0 && !printed; --f) {
      const std::size_t keep = trimmed_length(row.bytes.data() + row.at[f - 1], row.length[f - 1]);
      if (keep > 0) {
        printed = true;
        end = row.at[f - 1] + keep;
      }
    }
  }
  row.used = end;
  row.first_printed = printed;
  i16 printed_lines = printed ? 1 : 0;
  if (row.lines <= 1)
    return printed_lines;
  const std::size_t lines = static_cast<std::size_t>(std::clamp<i16>(row.lines, 0, static_cast<i16>(row_line_count)));
  const bool some_fill = fields > 0 && row.fills_before[fields - 1] > 0;  // a fill but the last field's
  for (std::size_t li = 1; li < lines; ++li) {
    auto& grid_line = cell_lines->line[li];
    std::size_t count = 0;  // fields of the line that print
    if (settings.no_trim) {
      // Untrimmed, the line prints when a cell holds a byte once filled.
      count = some_fill ? fields : 0;
      for (std::size_t i = 0; i < row.tall_count && count == 0; ++i) {
        const auto f = static_cast<std::size_t>(row.tall[i]);
        const std::size_t length = row.views_used ? row.views[f][li].length : static_cast<std::size_t>(grid_line[f].length);
        if (cell_line_count[f] > static_cast<i16>(li) && length > 0)
          count = fields;
      }
    } else {
      // Trimmed from its right end until a tall cell keeps some text.
      for (std::size_t i = row.tall_count; i > 0 && count == 0; --i) {
        const auto f = static_cast<std::size_t>(row.tall[i - 1]);
        if (cell_line_count[f] <= static_cast<i16>(li))
          continue;
        std::size_t keep;
        if (row.views_used) {
          line_view& view = row.views[f][li];
          keep = trimmed_length(row.view_text[f] + view.offset, view.length);
          view.length = static_cast<std::uint16_t>(keep);
        } else {
          cell_line& line = grid_line[f];
          keep = trimmed_length(line);
          line.length = static_cast<i16>(keep);
          line.bytes[keep] = '\0';
        }
        if (keep > 0)
          count = f + 1;
      }
    }
    row.printed_fields[li] = static_cast<i16>(count);
    if (count > 0)
      ++printed_lines;
  }
  return printed_lines;
}

namespace {

// Line li below the first of a straight row (count fields print on it),
// stored straight into the output stream's buffer as print_straight_row
// writes it through the work area, behind a line end unless first; false,
// with nothing written, where the line runs out of line_room_max bytes or
// a text holds an LF, which then goes the other way.
bool store_line_below(std::size_t li, std::size_t count, bool first)
{
  const straight_row_record& row = straight_row;
  const auto& grid_line = cell_lines->line[li];
  const auto length_of = [&](std::size_t f) {
    return row.views_used ? static_cast<std::size_t>(row.views[f][li].length)
                          : static_cast<std::size_t>(grid_line[f].length);
  };
  // Room for the longest line this way, and the bytes stored behind a
  // stretch of blanks or a text; each is measured against it before it is
  // stored.
  static_assert(blanks_behind >= copy_chunk_size && blanks_behind < line_room_max);
  char* const start = output_room(line_room_max);
  char* const room_end = start + line_room_max + copy_chunk_size - blanks_behind;
  char* out = start;
  if (!first) {
    out[0] = '\r';
    out[1] = '\n';
    out += 2;
  }
  std::size_t blanks = 0;
  std::size_t next = 0;  // the first field whose fill is not yet counted
  for (std::size_t i = 0; i < row.tall_count; ++i) {
    const auto f = static_cast<std::size_t>(row.tall[i]);
    if (f >= count)
      break;
    if (cell_line_count[f] <= static_cast<i16>(li))
      continue;
    blanks += row.fills_before[f] - row.fills_before[next];
    next = f + 1;
    const std::size_t length = length_of(f);
    const std::size_t fill = row.fills_before[f + 1] - row.fills_before[f];
    if (length > 0) {
      if (blanks + length > static_cast<std::size_t>(room_end - out)) {
        output_room_used(start);
        return false;
      }
      out = store_blanks(out, blanks);
      blanks = 0;
      // The texts are the items' (no item of a record without a line
      // break holds one).
      if (row.views_used) {
        const line_view& view = row.views[f][li];
        out = store_text(out, row.view_text[f] + view.offset, length,
                         view.offset + chunked_size(length) <= item_buf_size, record_has_line_break);
      } else {
        out = store_text(out, grid_line[f].bytes.data(), length, chunked_size(length) <= sizeof(cell_line::bytes),
                         record_has_line_break);
      }
      if (out == nullptr) {
        output_room_used(start);
        return false;
      }
    }
    if (f != count - 1 && length < fill)
      blanks += fill - length;
  }
  if (next + 1 < count)
    blanks += row.fills_before[count - 1] - row.fills_before[next];
  if (blanks > static_cast<std::size_t>(room_end - out)) {
    output_room_used(start);
    return false;
  }
  output_room_used(store_blanks(out, blanks));
  return true;
}

}  // namespace

// print_row for a straight row: its first line as it stands, the lines
// below it put together from the tall cells, the fill of every other cell
// before the last printed one in one stretch of blanks.
void print_straight_row()
{
  straight_row_record& row = straight_row;
  row.active = false;
  bool first = true;
  if (row.first_printed) {
    // The row has room for a chunk behind straight_row_max, which is less
    // than output_room_max. Where neither an item nor a literal holds an
    // LF, the line holds none: a fixed row is copied in chunks, another
    // as it stands; else the stream makes each LF CR LF.
    static_assert(straight_row_max <= output_room_max);
    if (row.lf_free) {
      char* const out = output_room(row.used);
      copy_in_chunks(out, row.bytes.data(), row.used);
      output_room_used(out + row.used);
    } else if (!record_has_line_break && !row_plan.literal_line_break) {
      put_lf_free_bytes(std::string_view(row.bytes.data(), row.used));
    } else {
      put_bytes_in_room(std::string_view(row.bytes.data(), row.used));
    }
    first = false;
  }
  if (row.lines <= 1)
    return;
  const std::size_t lines = static_cast<std::size_t>(std::clamp<i16>(row.lines, 0, static_cast<i16>(row_line_count)));
  for (std::size_t li = 1; li < lines; ++li) {
    const std::size_t count = static_cast<std::size_t>(std::max<i16>(row.printed_fields[li], 0));
    if (count == 0)
      continue;
    if (store_line_below(li, count, first)) {
      first = false;
      continue;
    }
    if (!first)
      add_newline();
    first = false;
    const auto& grid_line = cell_lines->line[li];
    std::size_t blanks = 0;
    std::size_t next = 0;  // the first field whose fill is not yet counted
    for (std::size_t i = 0; i < row.tall_count; ++i) {
      const auto f = static_cast<std::size_t>(row.tall[i]);
      if (f >= count)
        break;
      if (cell_line_count[f] <= static_cast<i16>(li))
        continue;
      blanks += row.fills_before[f] - row.fills_before[next];
      next = f + 1;
      const line_view& view = row.views[f][li];
      const std::size_t length = row.views_used ? view.length : static_cast<std::size_t>(grid_line[f].length);
      const std::size_t fill = row.fills_before[f + 1] - row.fills_before[f];
      if (length > 0) {
        add_blanks(blanks);
        blanks = 0;
        if (row.views_used)
          add_bytes(row.view_text[f] + view.offset, length, view.offset + chunked_size(length) <= item_buf_size);
        else
          add_text(grid_line[f]);
      }
      if (f != count - 1 && length < fill)
        blanks += fill - length;
    }
    if (next + 1 < count)
      blanks += row.fills_before[count - 1] - row.fills_before[next];
    add_blanks(blanks);
    // The lines after it may go straight into the stream's buffer.
    write_row_work();
  }
}

}  // namespace gridlay
