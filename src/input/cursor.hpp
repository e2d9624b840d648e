// The shared scan: the one scan position, the input line buffer and the two
// scanning primitives that the record reader, the option parser and the
// layout-file reader use in turn.
//
// A leaf of record input: it includes only text, so that layout's option
// parser can move the scan position without seeing the record reader. The
// primitives are defined with the record reader (input_record.cpp), whose
// quoted-text scan they share. Each user sets scan_cursor to its own text
// before use; nothing carries over from one user to the next.
//
// Run state (reset by reset_input, from start_run): record_input, which
// each user also sets before it reads it.
// Process caches: none.
#pragma once

#include <array>
#include <cstddef>

#include "text/text.hpp"

namespace gridlay {

// ---- Capacities ----

constexpr std::size_t data_line_max = 4095;              // bytes of one data-file line piece
constexpr std::size_t line_buf_size = data_line_max + 1;  // the piece and its terminator
constexpr std::size_t layout_line_max = 255;             // bytes of one layout-file line piece

// ---- The scan position and the line buffer ----

struct record_input_record {
  std::array<char, line_buf_size> line_buf{};  // the line piece in hand, zero-terminated
  const char* scan_cursor = nullptr;           // the one shared scan position
};
extern record_input_record record_input;

// ---- Scanning primitives ----

// Moves scan_cursor over spaces, TABs and full-width spaces (0x81 0x40).
void skip_blanks();
// Reads the quoted text at scan_cursor (two quotes in a row stand for one),
// appending it to out at position len, adding the bytes appended to len and
// ending out with a zero byte; scan_cursor is left behind the closing quote.
// Does nothing when scan_cursor is not at a double quote. The caller gives out
// room for the rest of the line behind len and the zero byte.
void scan_quoted(char* out, i16& len);

}  // namespace gridlay
