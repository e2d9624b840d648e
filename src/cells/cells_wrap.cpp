// Cell wrapping: lay_out_row, lay_out_row_in_grid and wrap_cell.
//
// A data cell's text is its item buffer. Right alignment and reduction
// rewrite it in place; the rest of a split item stays where it is, its indent
// written in front of it; each line found is copied into the cell grid.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cells/cells.hpp"
#include "cells/cells_internal.hpp"
#include "stream/report.hpp"

namespace gridlay {

cell_grid* cell_lines = nullptr;
std::array<i16, field_count_max> cell_line_count{};

straight_row_record straight_row;

namespace {

// The next line's text while a cell is split, where the line before is
// shorter than the indent in front of the rest: the indent, then the rest of
// the item. Never more than an item buffer holds.
std::array<char, item_buf_size> carry_buf{};

}  // namespace

// Bytes by which the last data field's text ran past its cell width (/M).
// Kept wider than 16 bits: over many long items the carry-over adds up.
long spill = 0;

namespace {

constexpr unsigned char full_space_lead = 0x81;   // first byte of the full-width space
constexpr unsigned char full_space_trail = 0x40;  // its second byte

// Length of the first entry of list that matches at pos, 0 when none does.
std::size_t match_break(const break_list& list, const unsigned char* text, std::size_t pos, std::size_t n)
{
  i16 count = std::clamp<i16>(list.count, 0, static_cast<i16>(break_room));
  for (i16 i = 0; i < count; ++i) {
    const break_entry& entry = list.entries[static_cast<std::size_t>(i)];
    if (entry.length < 1 || entry.bytes[0] != text[pos])
      continue;
    if (entry.length == 1)
      return 1;
    if (pos + 1 < n && entry.bytes[1] == text[pos + 1])
      return 2;
  }
  return 0;
}

bool is_blank_at(const unsigned char* text, std::size_t pos, std::size_t n)
{
  return text[pos] == ' ' || (text[pos] == full_space_lead && pos + 1 < n && text[pos + 1] == full_space_trail);
}

}  // namespace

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

// A text shorter than short_text_size bytes in a column of at most
// short_width_max is aligned without a call to the library.
constexpr std::size_t short_text_size = copy_chunk_size;
constexpr std::size_t short_width_max = 64;

// Moves text right within width bytes and fills the front with spaces; a
// text already as long as width, or a width of 0 or less, stays as it is.
// n is the text's length; returns its length afterwards.
std::size_t align_right(item_buffer& text, std::size_t n, long width)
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

namespace {

// What a byte value may be at the start of a unit, for the scan of a line:
// looked up once per unit, so that the break lists are searched only where
// an entry may match.
enum : unsigned char {
  lead_unit = 1,       // a lead byte: a unit of two bytes
  kana_unit = 2,       // a half-width kana that may take a voicing mark
  blank_first = 4,     // a space, or the first byte of the full-width space
  force_alone = 8,     // a one-byte forced-break entry
  force_first = 16,    // the first byte of a two-byte forced-break entry
  overflow_alone = 32, // a one-byte overflow-break entry
  overflow_first = 64, // the first byte of a two-byte overflow-break entry
};
// What a byte value may be as the second byte of a two-byte entry.
enum : unsigned char {
  force_second = 1,
  overflow_second = 2,
};

// A step longer than any text, so that a unit that needs a closer look ends
// the run of plain units as the column's edge does.
constexpr std::uint16_t look_closer = 0x4000;
static_assert(look_closer > item_buf_size);

}  // namespace

// The lookup of the break lists, with the lists it was made from: made anew
// whenever the settings hold other lists.
struct break_lookup_record {
  bool made = false;
  break_list forced;    // settings.forced_breaks when it was made
  break_list overflow;  // settings.overflow_breaks when it was made
  std::array<unsigned char, 256> first{};   // the unit bits of every byte value
  std::array<unsigned char, 256> second{};  // the second-byte bits of every byte value
  // The width of a unit that starts with each byte value where the unit can
  // neither be a break point nor take a voicing mark: 2 for a lead byte, 1
  // for any other byte; look_closer where the scan has to look closer.
  std::array<std::uint16_t, 256> plain_step{};
  // Two ranges of lead bytes, from first to first + span, whose units are
  // all plain (step 2): the longest such run among 0x81 to 0x9F and among
  // 0xE0 to 0xFC, a range without one taking the other's bytes. Each byte
  // of first and span repeated over a vector's sixteen: the vector step of
  // the scan tests the lead bytes of eight units at once against them.
  bool plain_leads = false;  // whether either range holds a byte
  std::array<std::array<unsigned char, 16>, 2> plain_lead_first{};
  std::array<std::array<unsigned char, 16>, 2> plain_lead_span{};
};

namespace {

break_lookup_record break_lookup;

// Whether two break lists hold the same entries in use.
bool same_list(const break_list& a, const break_list& b)
{
  if (a.count != b.count)
    return false;
  const std::size_t count = static_cast<std::size_t>(std::clamp<i16>(a.count, 0, static_cast<i16>(break_room)));
  return std::memcmp(a.entries.data(), b.entries.data(), count * sizeof(break_entry)) == 0;
}

void mark_entries(const break_list& list, unsigned char alone, unsigned char first, unsigned char second)
{
  i16 count = std::clamp<i16>(list.count, 0, static_cast<i16>(break_room));
  for (i16 i = 0; i < count; ++i) {
    const break_entry& entry = list.entries[static_cast<std::size_t>(i)];
    if (entry.length == 1) {
      break_lookup.first[entry.bytes[0]] |= alone;
    } else if (entry.length >= 2) {
      break_lookup.first[entry.bytes[0]] |= first;
      break_lookup.second[entry.bytes[1]] |= second;
    }
  }
}

// The longest run of lead bytes from low to high whose step is 2: its
// first byte and its count, 0 where there is none.
std::pair<unsigned, unsigned> longest_plain_leads(unsigned low, unsigned high)
{
  unsigned best_first = 0;
  unsigned best_count = 0;
  unsigned count = 0;
  for (unsigned b = low; b <= high; ++b) {
    count = break_lookup.plain_step[b] == 2 ? count + 1 : 0;
    if (count > best_count) {
      best_count = count;
      best_first = b + 1 - count;
    }
  }
  return {best_first, best_count};
}

// The ranges of plain lead bytes for the vector step.
void find_plain_leads()
{
  std::array<std::pair<unsigned, unsigned>, 2> ranges = {longest_plain_leads(0x81, 0x9F), longest_plain_leads(0xE0, 0xFC)};
  break_lookup.plain_leads = ranges[0].second > 0 || ranges[1].second > 0;
  if (ranges[0].second == 0)
    ranges[0] = ranges[1];
  if (ranges[1].second == 0)
    ranges[1] = ranges[0];
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    const unsigned span = ranges[r].second > 0 ? ranges[r].second - 1 : 0;
    break_lookup.plain_lead_first[r].fill(static_cast<unsigned char>(ranges[r].first));
    break_lookup.plain_lead_span[r].fill(static_cast<unsigned char>(span));
  }
}

}  // namespace

// The lookup for the break lists of the settings as they stand.
const break_lookup_record& current_lookup()
{
  if (break_lookup.made && same_list(break_lookup.forced, settings.forced_breaks) &&
      same_list(break_lookup.overflow, settings.overflow_breaks))
    return break_lookup;
  break_lookup.made = true;
  break_lookup.forced = settings.forced_breaks;
  break_lookup.overflow = settings.overflow_breaks;
  for (std::size_t b = 0; b < break_lookup.first.size(); ++b) {
    auto byte = static_cast<unsigned char>(b);
    break_lookup.first[b] = is_lead_byte(byte) ? lead_unit : byte >= 0xB6 && byte <= 0xCE ? kana_unit : 0;
    break_lookup.second[b] = 0;
  }
  break_lookup.first[' '] |= blank_first;
  break_lookup.first[full_space_lead] |= blank_first;
  mark_entries(settings.forced_breaks, force_alone, force_first, force_second);
  mark_entries(settings.overflow_breaks, overflow_alone, overflow_first, overflow_second);
  for (std::size_t b = 0; b < break_lookup.first.size(); ++b) {
    const unsigned char bits = break_lookup.first[b];
    break_lookup.plain_step[b] = (bits & ~lead_unit) != 0 ? look_closer : bits == lead_unit ? 2 : 1;
  }
  find_plain_leads();
  return break_lookup;
}

namespace {

// Whether an entry of a list may match at pos, as the lookup tells: a
// one-byte entry of the byte there, or a two-byte entry of its first byte
// where the next byte is the second byte of such an entry. Never false where
// match_break finds an entry.
bool may_match(const break_lookup_record& lookup, const unsigned char* text, std::size_t pos, std::size_t n,
               unsigned char alone, unsigned char first, unsigned char second)
{
  const unsigned char bits = lookup.first[text[pos]];
  return (bits & alone) != 0 || ((bits & first) != 0 && pos + 1 < n && (lookup.second[text[pos + 1]] & second) != 0);
}

}  // namespace

// Whether a text of n bytes (at most an item buffer) fits a column of width.
inline bool fits_its_column(std::size_t n, long width)
{
  return width > 0 && static_cast<long>(n) <= width;
}

// Whether a text of n bytes is a cell line as it stands: it fits the
// column, and no forced-break character is set. The scan of such a text
// goes to its end without a forced break, and the text does not go on.
inline bool fits_as_it_stands(std::size_t n, i16 cell_width)
{
  return fits_its_column(n, cell_width) && settings.forced_breaks.count <= 0;
}

namespace {

// The start of the first unit at or after p (a unit's start) that is not a
// two-byte unit with a lead byte of the plain ranges, or that ends at or
// after run_limit: eight such units a step, sixteen bytes read at once while
// they lie before run_limit. Where the machine has no vectors, p itself.
std::size_t skip_plain_pairs(const break_lookup_record& lookup, const unsigned char* bytes, std::size_t p,
                             std::size_t run_limit)
{
#if defined(__SSE2__)
  if (!lookup.plain_leads || p + 16 >= run_limit)
    return p;
  const auto load = [](const std::array<unsigned char, 16>& bytes16) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes16.data()));
  };
  const __m128i first_low = load(lookup.plain_lead_first[0]);
  const __m128i span_low = load(lookup.plain_lead_span[0]);
  const __m128i first_high = load(lookup.plain_lead_first[1]);
  const __m128i span_high = load(lookup.plain_lead_span[1]);
  constexpr unsigned lead_places = 0x5555;  // the bytes where the eight units start
  do {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p));
    // byte - first, taken unsigned, is at most span within the range.
    const __m128i from_low = _mm_sub_epi8(block, first_low);
    const __m128i from_high = _mm_sub_epi8(block, first_high);
    const __m128i in_ranges = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(from_low, span_low), from_low),
                                           _mm_cmpeq_epi8(_mm_min_epu8(from_high, span_high), from_high));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(in_ranges)) & lead_places;
    if (other != 0)
      return p + static_cast<std::size_t>(std::countr_zero(other));
    p += 16;
  } while (p + 16 < run_limit);
  return p;
#else
  (void)lookup;
  (void)bytes;
  (void)run_limit;
  return p;
#endif
}

// Where the scan of one line stopped: at the column's edge or the line's
// end, at a forced-break character, and the last break point it passed.
struct line_scan {
  std::size_t p = 0;          // where the scan stopped
  long candidate = -1;        // last break position found, -1: none
  bool forced = false;        // a forced-break character ends the line
  std::size_t forced_at = 0;  // where that character stands
};

// The break search of one line, bytes[0 .. n), from start, its leading
// spaces behind it, in a column of cell_width: steps unit by unit up to the
// column's edge (a unit across the edge waits for the next line) and notes
// the forced break that ends the line and, unless the cell is cut, the last
// blank or overflow-break character. With fast_path, runs of plain units are
// stepped over by the lookup of their first byte.
line_scan find_line_end(const unsigned char* bytes, std::size_t n, std::size_t start, i16 cell_width, bool cut,
                        const break_lookup_record& lookup, bool fast_path)
{
  line_scan scan;
  std::size_t& p = scan.p;
  p = start;
  if (cell_width <= 0)
    return scan;
  const std::size_t width = static_cast<std::size_t>(cell_width);
  if (start >= width) {
    // Leading spaces fill the column: the line is cut at its edge.
    p = width;
    return scan;
  }
  constexpr unsigned char may_break = blank_first | force_alone | force_first | overflow_alone | overflow_first;
  // Plain units are stepped over by their first byte alone while they end
  // before the column's edge and the text's last byte; the unit where that
  // stops goes the general way below.
  const std::size_t run_limit = std::min(width, n);
  while (p < n) {
    if (fast_path) {
      // Two units a step where both are plain: the steps of the bytes at
      // p + 1 and p + 2 are looked up beside the one at p, the second unit
      // starting where the first one's step says, so that the lookups do not
      // wait for one another. The bytes read lie before run_limit.
      p = skip_plain_pairs(lookup, bytes, p, run_limit);
      while (p + 2 < run_limit) {
        const std::size_t first = lookup.plain_step[bytes[p]];
        const std::size_t after_one = lookup.plain_step[bytes[p + 1]];
        const std::size_t after_two = lookup.plain_step[bytes[p + 2]];
        const std::size_t next = p + first + (first == 2 ? after_two : after_one);
        if (next >= run_limit)
          break;
        p = next;
      }
      while (p + lookup.plain_step[bytes[p]] < run_limit)
        p += lookup.plain_step[bytes[p]];
    }
    const unsigned char bits = lookup.first[bytes[p]];
    if ((bits & may_break) != 0) {
      if (may_match(lookup, bytes, p, n, force_alone, force_first, force_second)) {
        std::size_t forced_length = match_break(settings.forced_breaks, bytes, p, n);
        if (forced_length > 0) {
          scan.forced = true;
          scan.forced_at = p;
          p += forced_length;
          break;
        }
      }
      if (!cut) {
        if ((bits & blank_first) != 0 && is_blank_at(bytes, p, n))
          scan.candidate = static_cast<long>(p);
        if (may_match(lookup, bytes, p, n, overflow_alone, overflow_first, overflow_second)) {
          std::size_t overflow_length = match_break(settings.overflow_breaks, bytes, p, n);
          if (overflow_length > 0)
            scan.candidate = static_cast<long>(p + overflow_length);
        }
      }
    }
    // The unit: a lead byte and the byte after it, a half-width kana with
    // its voicing mark, or one byte. A lead byte that ends the text is a
    // unit of one byte.
    std::size_t next = p + 1;
    if (p + 1 < n &&
        ((bits & lead_unit) != 0 || ((bits & kana_unit) != 0 && (bytes[p + 1] == 0xDE || bytes[p + 1] == 0xDF))))
      next = p + 2;
    if (next >= width) {
      // A two-byte unit across the column's edge waits for the next line.
      p = next == width + 1 ? width - 1 : next;
      break;
    }
    p = next;
  }
  return scan;
}

}  // namespace

// Splits text[0 .. n) into the lines of cell f, line after line: the general
// path of wrap_cell. The line in hand starts at offset; the rest of a split
// item stays where it is, and an indent is written into the bytes in front
// of it, which the line before has taken (a line too short for the indent
// takes the way through carry_buf instead, and the text starts again at 0).
// With fast_path, a rest that fits its column is stored as it stands, as the
// scan would find it, and runs of plain units are stepped over by a lookup of
// their first byte; wrap_cell_general goes without both.
i16 split_text(item_buffer& text, std::size_t n, i16 cell_width, bool cut, std::size_t f,
               const break_lookup_record& lookup, bool fast_path)
{
  const i16 indent = settings.indent > 0 ? settings.indent : 0;
  std::size_t offset = 0;  // the start of the line in hand
  std::size_t end = n;     // the end of the text
  i16 line = 0;
  for (;;) {
    const char* line_text = text.data() + offset;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line_text);
    n = end - offset;
    // Leading spaces count toward the line's width but are never break points.
    std::size_t start = 0;
    while (start < n && bytes[start] == ' ')
      ++start;
    if (start == n)
      start = 0;

    if (fast_path && fits_as_it_stands(n, cell_width)) {
      // The rest is the cell's last line, as the scan would find.
      store_item_line(cell_lines->line[static_cast<std::size_t>(line)][f], text, offset, n);
      return static_cast<i16>(line + 1);
    }
    const line_scan scan = find_line_end(bytes, n, start, cell_width, cut, lookup, fast_path);
    const bool forced = scan.forced;
    std::size_t p = scan.p;

    // A column of width 1 cannot hold a two-byte unit: there the cell ends.
    const bool goes_on = !cut && cell_width > 0 && (cell_width != 1 || p == 1 || forced) &&
                         (n > static_cast<std::size_t>(cell_width) || forced);
    std::size_t line_end;
    if (cell_width <= 0) {
      line_end = 0;
    } else if (forced) {
      line_end = scan.forced_at;
    } else if (goes_on && scan.candidate >= 0) {
      line_end = static_cast<std::size_t>(scan.candidate);
      p = line_end;
    } else {
      line_end = p;
    }

    std::size_t resume = p;
    std::size_t spaces = 0;
    if (goes_on) {
      while (resume < n && is_blank_at(bytes, resume, n))
        resume += bytes[resume] == ' ' ? 1 : 2;
      if (!forced && cell_width / 4 > indent)
        spaces = static_cast<std::size_t>(indent);
      spaces = std::min(spaces, item_room);
    }

    store_item_line(cell_lines->line[static_cast<std::size_t>(line)][f], text, offset, line_end);
    ++line;
    // The next line: the indent and the rest of the text behind the resume.
    if (static_cast<std::size_t>(line) == row_line_count || !goes_on || spaces + (n - resume) == 0)
      break;
    if (resume >= spaces) {
      offset += resume - spaces;
      if (spaces > 0)
        std::memset(text.data() + offset, ' ', spaces);
    } else {
      std::memset(carry_buf.data(), ' ', spaces);
      std::size_t rest = std::min(n - resume, item_room - spaces);
      std::memcpy(carry_buf.data() + spaces, line_text + resume, rest);
      offset = 0;
      end = spaces + rest;
      std::memcpy(text.data(), carry_buf.data(), end);
      text[end] = '\0';
    }
  }
  return line;
}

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
}

}  // namespace

// Ends any straight row without printing it: the row in hand is in the grid.
void drop_straight_row()
{
  straight_row.active = false;
  straight_row.fields = 0;
  straight_row.used = 0;
}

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

}  // namespace

// wrap_cell for a text of n bytes. A text that fits its column, where no
// forced-break character is set, is its cell's one line as it stands; that
// is what the general path gives it, after a scan of every unit. lookup is
// the lookup of the break lists, found at the first text that needs it.
i16 wrap_text(item_buffer& text, std::size_t n, i16 cell_width, bool cut, std::size_t f,
              const break_lookup_record*& lookup)
{
  if (fits_as_it_stands(n, cell_width)) {
    store_item_line(cell_lines->line[0][f], text, 0, n);
    return 1;
  }
  if (lookup == nullptr)
    lookup = &current_lookup();
  return split_text(text, n, cell_width, cut, f, *lookup, true);
}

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

// A data cell's text made ready for its wrap: right-aligned, reduced, and
// under /M widened to hold the whole text, the bytes it runs over taken from
// the next field's width (spill).
struct ready_text {
  std::size_t length;  // bytes of the text
  i16 width;           // the cell's width
};

// Whether the settings ask more of a row than its plan's widths, alignments
// and reductions: debug lines of the texts (level 2), carry-over (/M) or
// forced breaks. The row loops are made twice from one text: general for
// such settings, and without the tests of these for every other run.
bool general_settings()
{
  return debug_level() >= 2 || settings.carry_over || settings.forced_breaks.count > 0;
}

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
// of debug lines, carry-over and forced breaks (general_settings), and the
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
      const ready_text ready = prepare_cell<true>(plan, text, item_text_length(text), data_index);
      ++data_index;
      cell_line_count[f] = wrap_text(text, ready.length, ready.width, plan.cut, f, lookup);
    }
    row_lines = std::max(row_lines, cell_line_count[f]);
  }
  return row_lines;
}

namespace {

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

// The cell of a data field whose text (length bytes, ready to be laid out)
// is text: the text itself where it fits its column as it stands, else split
// into the grid, its first line taken from there.
[[gnu::always_inline]] inline straight_cell data_cell(item_buffer& text, std::size_t length, bool fits, i16 width,
                                                      bool cut, std::size_t f, const break_lookup_record* lookup)
{
  straight_cell cell;
  if (fits) {
    // As wrap_text finds it: the text is the cell's line.
    cell.text = text.data();
    cell.length = length;
    cell.chunk_room = chunked_size(length) <= text.size();
  } else {
    cell.count = split_text(text, length, width, cut, f, *lookup, true);
    const cell_line& line = cell_lines->line[0][f];
    cell.text = line.bytes.data();
    cell.length = static_cast<std::size_t>(line.length);
    cell.chunk_room = chunked_size(cell.length) <= line.bytes.size();
    cell.in_grid = true;
  }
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
  move_straight_row_to_grid(f);
  if (!in_grid)
    store_line(cell_lines->line[0][f], line_text, line_length);
  return lay_out_into_grid(static_cast<i16>(f + 1), data_index, std::max(lines_before, count), lookup);
}

// The break lookup of the run's settings while the record loop runs
// (prepare_row_layout), nullptr otherwise.
const break_lookup_record* run_lookup = nullptr;

}  // namespace

// The plan of every field of the table, and the literal texts it holds,
// each with room for its chunks.
constexpr std::size_t plan_text_max = straight_row_max;
struct row_plan_record {
  bool ready = false;                                  // made for the run (prepare_row_layout)
  bool general = false;                                // general_settings() when it was made
  std::size_t fields = 0;                              // entries of field in use
  std::array<field_plan, field_count_max> field{};     // the plan of each field
  std::array<char, plan_text_max + copy_chunk_size> texts{};  // the literal texts
  std::size_t texts_used = 0;                          // bytes of texts in use
};

row_plan_record row_plan;

// Makes the plan of the table and the settings as they stand.
void make_row_plan()
{
  row_plan.fields = static_cast<std::size_t>(std::clamp<i16>(field_table.field_count, 0, static_cast<i16>(field_count_max)));
  row_plan.texts_used = 0;
  row_plan.general = general_settings();
  for (std::size_t f = 0; f < row_plan.fields; ++f) {
    field_plan& plan = row_plan.field[f];
    plan = plan_of_field(f, row_plan.fields);
    if (plan.literal && plan.length <= plan_text_max - row_plan.texts_used) {
      char* kept = row_plan.texts.data() + row_plan.texts_used;
      std::memcpy(kept, plan.text, plan.length);
      plan.text = kept;
      plan.text_room = true;
      row_plan.texts_used += chunked_size(plan.length);
      row_plan.texts_used = std::min(row_plan.texts_used, plan_text_max);
    }
  }
}

namespace {

// Lays out the row's first line straight, and the lines below it of its
// tall cells into the grid, while the first line has room; from the first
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
      const ready_text ready = prepare_cell<general>(plan, text, item_text_length(text), data_index);
      ++data_index;
      // Without general settings no forced-break character is set, and the
      // cell's width is the plan's.
      const bool fits =
          general ? fits_as_it_stands(ready.length, ready.width) : fits_its_column(ready.length, plan.width);
      cell = data_cell(text, ready.length, fits, ready.width, plan.cut, f, &lookup);
    }
    if (!append_straight(f, cell, plan.fill))
      return go_on_in_grid(f, data_index, cell.count, cell.in_grid, cell.text, cell.length, &lookup);
  }
  return straight_row.lines;
}

}  // namespace

// lay_out_straight from the plan of the run, or outside the record loop
// from a plan of the table and the settings as they stand, made for the row.
// lookup: the break lookup of the run, nullptr outside the record loop.
i16 lay_out_straight_from_plan(const break_lookup_record* lookup)
{
  if (!row_plan.ready)
    make_row_plan();
  const break_lookup_record& row_lookup = lookup != nullptr ? *lookup : current_lookup();
  return row_plan.general ? lay_out_straight<true>(row_lookup) : lay_out_straight<false>(row_lookup);
}

// Whether the row before was put together straight, or had one line: the
// next row is then tried so (a row runs out of room only where cells run
// over their columns, under /M).
bool last_row_straight = true;

namespace {

// The length of buf's text from n on, byte by byte, n being no part of the
// text; a buffer without a zero byte is ended at its last byte.
std::size_t text_length_from(item_buffer& buf, std::size_t n)
{
  while (n < buf.size() && buf[n] != '\0')
    ++n;
  if (n == buf.size()) {
    n = buf.size() - 1;
    buf[n] = '\0';
  }
  return n;
}

}  // namespace

std::size_t item_text_length_portable(item_buffer& buf)
{
  std::size_t n = 0;
  while (buf.size() - n >= scan_word_size) {
    scan_word marks = marks_below(load_scan_word(buf.data() + n), 1);
    if (marks != 0)
      return n + first_mark(marks);
    n += scan_word_size;
  }
  return text_length_from(buf, n);
}

std::size_t item_text_length(item_buffer& buf)
{
#if defined(__SSE2__)
  // Sixteen bytes a load while the buffer goes on that far.
  std::size_t n = 0;
  while (buf.size() - n >= scan_vector_size) {
    scan_bits zeros = bits_equal(load_scan_vector(buf.data() + n), 0);
    if (zeros != 0)
      return n + first_bit(zeros);
    n += scan_vector_size;
  }
  return text_length_from(buf, n);
#else
  return item_text_length_portable(buf);
#endif
}

i16 wrap_cell(item_buffer& text, i16 cell_width, bool cut, i16 field)
{
  if (cell_lines == nullptr || field < 0 || static_cast<std::size_t>(field) >= field_count_max)
    return 1;
  const break_lookup_record* lookup = nullptr;
  return wrap_text(text, item_text_length(text), cell_width, cut, static_cast<std::size_t>(field), lookup);
}

i16 wrap_cell_general(item_buffer& text, i16 cell_width, bool cut, i16 field)
{
  if (cell_lines == nullptr || field < 0 || static_cast<std::size_t>(field) >= field_count_max)
    return 1;
  return split_text(text, item_text_length(text), cell_width, cut, static_cast<std::size_t>(field), current_lookup(), false);
}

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

i16 lay_out_row()
{
  spill = 0;
  drop_straight_row();
  if (cell_lines == nullptr || item_bufs == nullptr)
    return 0;
  const i16 row_lines =
      last_row_straight ? lay_out_straight_from_plan(run_lookup) : lay_out_into_grid(0, 0, 0, run_lookup);
  last_row_straight = straight_row.active || row_lines == 1;
  return row_lines;
}

}  // namespace gridlay
