// The row work area of src/cells/: the printed lines of a row put together
// and written through the output stream at once. Included by the two files
// that print rows, cells_row.cpp and cells_straight.cpp, alone: the rest of
// the cell layout does not see the output stream.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "cells/cells_internal.hpp"
#include "output/output.hpp"

namespace gridlay {

// The row's printed lines as they are put together, cell texts, fills and
// the newlines between the lines, and written with one put_bytes when the
// row is complete or the room runs out. Room behind work_max for a chunk.
constexpr std::size_t work_max = 1024;
struct row_work_record {
  std::array<char, work_max + copy_chunk_size> bytes;  // the bytes not yet written
  std::size_t used = 0;                                // bytes of bytes in use
};
extern row_work_record row_work;

// Writes the bytes put together so far.
inline void write_row_work()
{
  // The work area has room for a chunk behind work_max.
  put_bytes_in_room(std::string_view(row_work.bytes.data(), row_work.used));
  row_work.used = 0;
}

// Appends a cell's text. A text longer than the room goes out by itself.
inline void add_text(const cell_line& line)
{
  const std::size_t n = static_cast<std::size_t>(line.length);
  if (n > work_max - row_work.used) {
    write_row_work();
    if (n > work_max) {
      put_bytes(line.view());
      return;
    }
  }
  // n is at most work_max here, so the cell line has room for its chunks.
  static_assert(chunked_size(work_max) <= sizeof(cell_line::bytes));
  copy_in_chunks(row_work.bytes.data() + row_work.used, line.bytes.data(), n);
  row_work.used += n;
}

// Appends n bytes of text; chunk_room: the text's buffer goes on to the end
// of its last 16-byte chunk. A text longer than the room goes out by itself.
inline void add_bytes(const char* text, std::size_t n, bool chunk_room)
{
  if (n > work_max - row_work.used) {
    write_row_work();
    if (n > work_max) {
      put_bytes(std::string_view(text, n));
      return;
    }
  }
  if (chunk_room)
    copy_in_chunks(row_work.bytes.data() + row_work.used, text, n);
  else
    std::memcpy(row_work.bytes.data() + row_work.used, text, n);
  row_work.used += n;
}

// Appends count blanks.
inline void add_blanks(std::size_t count)
{
  while (count > 0) {
    if (row_work.used == work_max)
      write_row_work();
    const std::size_t now = std::min(count, work_max - row_work.used);
    for (std::size_t i = 0; i < now; i += copy_chunk_size)
      std::memcpy(row_work.bytes.data() + row_work.used + i, chunk_of_spaces.data(), copy_chunk_size);
    row_work.used += now;
    count -= now;
  }
}

// Appends the newline between two printed lines.
inline void add_newline()
{
  if (row_work.used == work_max)
    write_row_work();
  row_work.bytes[row_work.used++] = '\n';
}

// ---- Lines stored in place ----
// A line below the first of a straight row goes straight into the output
// stream's buffer, without the work area between: its line end stored as
// CR LF, blanks and texts a chunk at a time, each measured against the room
// of line_room_max bytes before it is stored (a line that runs out of it
// goes through the work area).
constexpr std::size_t line_room_max = output_room_max;

// Stores count blanks at out, two chunks at a time (the room goes on for
// blanks_behind bytes behind them).
constexpr std::size_t blanks_behind = 2 * copy_chunk_size;
inline char* store_blanks(char* out, std::size_t count)
{
  for (std::size_t i = 0; i < count; i += blanks_behind) {
    std::memcpy(out + i, chunk_of_spaces.data(), copy_chunk_size);
    std::memcpy(out + i + copy_chunk_size, chunk_of_spaces.data(), copy_chunk_size);
  }
  return out + count;
}

// Stores n bytes of text at out, a chunk at a time where chunk_room says
// that text's buffer goes on to the end of its last chunk. Returns the end
// of what it stored, or nullptr, with the bytes behind out not to be taken,
// where the text holds an LF (which the stream writes as CR LF); without
// may_hold_lf the text is known to hold none.
inline char* store_text(char* out, const char* text, std::size_t n, bool chunk_room, bool may_hold_lf)
{
  if (!may_hold_lf) {
    if (chunk_room)
      copy_in_chunks(out, text, n);
    else
      std::memcpy(out, text, n);
    return out + n;
  }
#if defined(__SSE2__)
  if (chunk_room) {
    scan_bits breaks = 0;
    for (std::size_t i = 0; i < n; i += copy_chunk_size) {
      const scan_vector chunk = load_scan_vector(text + i);
      store_scan_vector(out + i, chunk);
      breaks |= bits_equal(chunk, '\n') & (i + copy_chunk_size <= n ? ~scan_bits{0} : (scan_bits{1} << (n - i)) - 1);
    }
    return breaks == 0 ? out + n : nullptr;
  }
#else
  (void)chunk_room;
#endif
  if (std::memchr(text, '\n', n) != nullptr)
    return nullptr;
  std::memcpy(out, text, n);
  return out + n;
}

}  // namespace gridlay
