// What the files of the cell layout share and no other subsystem sees: the
// small helpers that every row loop inlines, each written once here, and
// what each file offers the others. Included by src/cells/ alone.
//
//   cells_wrap.cpp      the wrap: the break lookup, the split of a text into
//                       its cell's lines, wrap_cell
//   cells_layout.cpp    the cell layout of a record: the plan of a field,
//                       the grid loop, the entry points (prepare_cell and
//                       align_right, which both row loops inline, are here)
//   cells_straight.cpp  the row put together straight, the record loop's
//                       fast path, which must print as the grid does
//   cells_row.cpp       assembly and printing of a row of the grid; the
//                       row work area both printers use is in
//                       cells_row_work.hpp
//   cells_shrink.cpp    the character reduction
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "cells/cells.hpp"
#include "output/report.hpp"

namespace gridlay {

// Sixteen blanks: fills and alignment are written a chunk at a time.
constexpr std::array<char, copy_chunk_size> chunk_of_spaces = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                                ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The fill of a cell of a field of the given width: its magnitude, at most
// a cell line.
[[gnu::always_inline]] inline std::size_t fill_of(i16 width)
{
  return std::min(static_cast<std::size_t>(width < 0 ? -width : width), cell_line_max);
}

// ---- Cell lines ----

// Stores length bytes of text (at most a cell line) as line.
inline void store_line(cell_line& line, const char* text, std::size_t length)
{
  length = std::min(length, cell_line_max);
  // memmove: a memcpy of a bounded length is made a "rep movs" by the
  // compiler, which starts slowly; the library's copy is quicker for lines.
  std::memmove(line.bytes.data(), text, length);
  line.bytes[length] = '\0';
  line.length = static_cast<i16>(length);
}

// store_line for a text that starts at offset in an item buffer: copied in
// chunks where the item buffer and the cell line both have room for them.
inline void store_item_line(cell_line& line, const item_buffer& text, std::size_t offset, std::size_t length)
{
  length = std::min(length, cell_line_max);
  if (offset + chunked_size(length) <= text.size() && chunked_size(length) <= line.bytes.size()) {
    copy_in_chunks(line.bytes.data(), text.data() + offset, length);
    line.bytes[length] = '\0';
    line.length = static_cast<i16>(length);
  } else {
    store_line(line, text.data() + offset, length);
  }
}

// ---- The wrap (cells_wrap.cpp) ----

// The break lists of the settings as a lookup of every byte value.
struct break_lookup_record;
// The lookup for the break lists of the settings as they stand.
const break_lookup_record& current_lookup();
// Splits text[0 .. n) into the lines of cell f; with fast_path, a rest that
// fits its column is stored as it stands and runs of plain units are
// stepped over. The lines go into the grid, or with views (an indent of 0
// only: the lines then stay where they are in text) are noted there.
// Returns the cell's line count, 1 to 25.
i16 split_text(item_buffer& text, std::size_t n, i16 cell_width, bool cut, std::size_t f,
               const break_lookup_record& lookup, bool fast_path, line_views* views);
// wrap_cell for a text of n bytes; lookup is found at the first text that
// needs it.
i16 wrap_text(item_buffer& text, std::size_t n, i16 cell_width, bool cut, std::size_t f,
              const break_lookup_record*& lookup);

// Whether a text of n bytes (at most an item buffer) fits a column of width.
inline bool fits_its_column(std::size_t n, long width)
{
  return width > 0 && static_cast<long>(n) <= width;
}

// Whether the only forced-break character set is the LF of standard
// reading (force_line_breaks), which a text without a line break never meets.
inline bool only_line_breaks_forced()
{
  const break_list& forced = settings.forced_breaks;
  return settings.line_breaks_in_items && forced.count == 1 && forced.entries[0].length == 1 &&
         forced.entries[0].bytes[0] == '\n';
}

// Whether text[0 .. n) holds a line break.
inline bool holds_line_break(const char* text, std::size_t n) { return std::memchr(text, '\n', n) != nullptr; }

// Whether the n bytes of text are a cell line as it stands: they fit the
// column, and no forced-break character is set but the LF of standard
// reading, which the text does not hold (no item of a record without a
// line break holds one). The scan of such a text goes to its end without a
// forced break, and the text does not go on.
inline bool fits_as_it_stands(const char* text, std::size_t n, i16 cell_width)
{
  if (!fits_its_column(n, cell_width))
    return false;
  return settings.forced_breaks.count <= 0 ||
         (only_line_breaks_forced() && (!record_has_line_break || !holds_line_break(text, n)));
}

// ---- The cell layout of a record (cells_layout.cpp) ----

// Bytes by which the last data field's text ran past its cell width (/M).
extern long spill;

// What a field asks of its cell, from the field table and the settings as
// they stand: the plan of the field. The grid makes it field by field; the
// row put together straight keeps one for every field, made once a run.
struct field_plan {
  bool literal = false;      // a literal field
  const char* text = "";     // literal: its text
  std::size_t length = 0;    // literal: its bytes
  bool text_room = false;    // literal: its text has room for its chunks
  bool right = false;        // data: right-aligned
  long width = 0;            // data: the cell's width (the magnitude for right alignment)
  i16 cell_width = 0;        // data: the same within 16 bits, as the wrap takes it
  i16 level = 0;             // data: its reduction level
  bool cut = false;          // data: a cut cell
  bool show_text = false;    // data: its text shown in a debug line (level 2) before it is laid out
  bool takes_spill = false;  // data, /M: its width less the bytes the cell before ran over
  bool may_spill = false;    // data, /M, not the last field: a text past its width widens the cell
  std::size_t fill = 0;      // the bytes its cell is filled to
};

// The plan of field f of a table of fields fields, as the settings stand.
field_plan plan_of_field(std::size_t f, std::size_t fields);
// Whether the settings ask more of a row than its plan's widths, alignments
// and reductions: debug lines of the texts, carry-over or forced breaks
// other than the LF of standard reading.
bool general_settings();

// A text shorter than short_text_size bytes in a column of at most
// short_width_max is aligned without a call to the library.
constexpr std::size_t short_text_size = copy_chunk_size;
constexpr std::size_t short_width_max = 64;

// Moves text right within width bytes and fills the front with spaces; a
// text already as long as width, or a width of 0 or less, stays as it is.
// n is the text's length; returns its length afterwards.
[[gnu::always_inline]] inline std::size_t align_right(item_buffer& text, std::size_t n, long width)
{
  if (width <= 0 || static_cast<std::size_t>(width) <= n || static_cast<std::size_t>(width) > item_room)
    return n;
  std::size_t shift = static_cast<std::size_t>(width) - n;
  if (n < short_text_size && static_cast<std::size_t>(width) <= short_width_max) {
    // A short text in a narrow column, the usual case: the text taken into
    // a chunk of its own, the front blanked a chunk at a time, the text put
    // back behind the blanks; the item buffer goes on past both.
    static_assert(short_width_max + copy_chunk_size <= item_buf_size);
    std::array<char, short_text_size> held;
    std::memcpy(held.data(), text.data(), short_text_size);
    for (std::size_t i = 0; i < shift; i += copy_chunk_size)
      std::memcpy(text.data() + i, chunk_of_spaces.data(), copy_chunk_size);
    std::memcpy(text.data() + shift, held.data(), short_text_size);
    text[static_cast<std::size_t>(width)] = '\0';
    return n + shift;
  }
  std::memmove(text.data() + shift, text.data(), n + 1);
  std::memset(text.data(), ' ', shift);
  return n + shift;
}

// A data cell's text made ready for its wrap: right-aligned, reduced, and
// under /M widened to hold the whole text, the bytes it runs over taken from
// the next field's width (spill).
struct ready_text {
  std::size_t length;  // bytes of the text
  i16 width;           // the cell's width
};

// The text of a data cell (length bytes) right-aligned within width and
// reduced toward it as plan says; cell_width is width within 16 bits.
// Returns its length afterwards.
[[gnu::always_inline]] inline std::size_t align_and_reduce(const field_plan& plan, item_buffer& text,
                                                           std::size_t length, long width, i16 cell_width)
{
  if (plan.right)
    length = align_right(text, length, width);
  // A text that fits its cell is left as it is by the reduction, which is
  // then not called.
  if (plan.level != 0 && static_cast<long>(length) > width)
    length = shrink_item_text(text.data(), length, plan.level, cell_width);
  return length;
}

// Makes the text of data item data_index (length bytes) ready for the cell
// that plan describes. Without general, the settings are known to ask none
// of debug lines, carry-over and forced breaks but the LF of standard
// reading (general_settings), and the
// cell's width is the plan's. Inlined into both row loops: a call per data
// field costs more than its body.
template <bool general>
[[gnu::always_inline]] inline ready_text prepare_cell(const field_plan& plan, item_buffer& text, std::size_t length,
                                                      i16 data_index)
{
  if constexpr (!general)
    return {align_and_reduce(plan, text, length, plan.width, plan.cell_width), plan.cell_width};
  if (plan.show_text)
    debug_print(2, texts::tag_term, data_index, std::string_view(text.data(), length));
  long width = plan.width;
  if (plan.takes_spill) {
    width -= spill;
    spill = 0;
  }
  length = align_and_reduce(plan, text, length, width, held_in_range(width));
  if (plan.may_spill && static_cast<long>(length) > width) {
    spill = static_cast<long>(length) - width;
    width = static_cast<long>(length);
  }
  return {length, held_in_range(width)};
}

// Lays out the cells of fields first to the last into the grid; data_index
// is the item of the first data field among them, row_lines the line count
// of the cells before. Returns the row's line count.
i16 lay_out_into_grid(i16 first, i16 data_index, i16 row_lines, const break_lookup_record* lookup);

// ---- The row put together straight (cells_straight.cpp) ----

// Ends any straight row without printing it: the row in hand is in the grid.
inline void drop_straight_row()
{
  straight_row.active = false;
  straight_row.fields = 0;
  straight_row.used = 0;
}

// The plan of every field of the table, and the literal texts it holds,
// each with room for its chunks.
constexpr std::size_t plan_text_max = straight_row_max;
struct row_plan_record {
  bool ready = false;                                  // made for the run (prepare_row_layout)
  bool general = false;                                // general_settings() when it was made
  bool line_breaks = false;                            // only_line_breaks_forced() when it was made
  std::size_t fields = 0;                              // entries of field in use
  std::array<field_plan, field_count_max> field{};     // the plan of each field
  std::array<char, plan_text_max + copy_chunk_size> texts{};  // the literal texts
  std::size_t texts_used = 0;                          // bytes of texts in use
  bool literal_line_break = false;                     // a literal text holds an LF
  // Fixed places: every field a literal or a cut data cell of a width from
  // 1 up, neither reduced nor widened, and the row of them all within
  // straight_row_max. Each cell is then one line at a place of its own, the
  // same in every row: at (its start), fills_before as the row put
  // together straight adds them up, used the row's bytes, blank the row
  // with its literals in place and blanks for the data cells. cells: the
  // data cells, each with the end of the blank row's bytes behind it that
  // its writes may cover (the next data cell's place, or used).
  struct fixed_cell {
    std::size_t field = 0;
    std::size_t at = 0;
    std::size_t width = 0;
    std::size_t behind_end = 0;
    bool right = false;
  };
  bool fixed = false;
  bool literals_lf_free = false;  // fixed: no literal holds an LF (!literal_line_break)
  std::array<std::size_t, field_count_max> at{};
  std::array<std::size_t, field_count_max + 1> fills_before{};
  std::size_t used = 0;
  std::array<char, straight_row_max + copy_chunk_size> blank{};
  std::array<fixed_cell, field_count_max> cells{};
  std::size_t cell_count = 0;
};
extern row_plan_record row_plan;
// Makes the plan of the table and the settings as they stand.
void make_row_plan();
// Lays out the row in hand straight from the plan (of the run, or made for
// the row outside the record loop); lookup: the run's, or nullptr.
i16 lay_out_straight_from_plan(const break_lookup_record* lookup);
// Whether the row before was put together straight, or had one line.
extern bool last_row_straight;
// assemble_row and print_row for a row put together straight.
i16 assemble_straight_row();
void print_straight_row();

// ---- Assembly of a row (cells_row.cpp) ----

// The length line keeps once trailing spaces and full-width spaces are
// removed. The line is read by characters from its start, so the bytes
// 0x81 0x40 count as a full-width space only where a character starts; a
// space byte is removed wherever it stands, also as the second byte of a
// two-byte character. Spaces appended to a line (its fill) never change
// what it keeps, so the trim of a filled cell is the trim of its text.
inline std::size_t trimmed_length(const char* text, std::size_t n)
{
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // A last byte that is neither a space nor 0x40 ends a character that stays.
  if (n == 0 || (bytes[n - 1] != ' ' && bytes[n - 1] != 0x40))
    return n;
  std::size_t keep = 0;  // end of the last byte that stays
  std::size_t pos = 0;
  while (pos < n) {
    if (is_lead_byte(bytes[pos]) && pos + 1 < n) {
      if (bytes[pos] == 0x81 && bytes[pos + 1] == 0x40) {
        // a full-width space
      } else if (bytes[pos + 1] == ' ') {
        keep = pos + 1;
      } else {
        keep = pos + 2;
      }
      pos += 2;
    } else {
      if (bytes[pos] != ' ')
        keep = pos + 1;
      pos += 1;
    }
  }
  return keep;
}

inline std::size_t trimmed_length(const cell_line& line)
{
  return trimmed_length(line.bytes.data(), static_cast<std::size_t>(line.length));
}

}  // namespace gridlay
