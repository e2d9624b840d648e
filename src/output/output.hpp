// Page output and the output stream.
//
// The output stream is the only code that writes to standard output. It keeps
// one buffer and writes a DOS text stream: every LF goes out as CR LF (made
// as the bytes come in), a CR written alone stays a lone CR. User text and rule texts go through
// put_bytes and are never used as a format. In UTF-8 mode the bytes are
// converted to UTF-8 where they leave.
//
// Page output owns the page state (page_no, lines_left, group_prev) and writes
// the heading block, the group headings, the rules after records, the form
// feeds and the newline that ends every row.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "layout/layout.hpp"
#include "text/text.hpp"

namespace gridlay {

// ---- Output stream ----

constexpr std::size_t output_buffer_size = 64 * 1024;  // bytes held before a write

// Where the run's output goes: a file descriptor, or (in-process runs) a
// string that collects the bytes exactly as they would reach the descriptor.
struct output_target {
  int fd = 1;
  std::string* capture = nullptr;
  bool utf8 = false;  // UTF-8 mode: bytes leave converted to UTF-8 (the conversion tables built)
};

// Starts the stream for a run: empty buffer, no write error yet.
void open_output(output_target target);
void put_byte(char byte);
void put_bytes(std::string_view bytes);
// put_bytes for bytes whose buffer goes on for copy_chunk_size bytes behind
// them (the room of a chunked copy): taken sixteen bytes at a time where the
// machine has vectors, the way of put_bytes on others.
void put_bytes_in_room(std::string_view bytes);
// put_bytes for bytes that hold no LF: copied as they are.
void put_lf_free_bytes(std::string_view bytes);
void put_spaces(long count);     // count blanks; none when count <= 0
void put_decimal(long value);    // value in decimal, a minus sign when negative
// Writes what the buffer holds. A failed write ends the run with status 1 and a
// message on standard error (standard output itself has failed).
void flush_output();
// Whether a write has failed during this run.
bool output_failed();

// ---- Page state ----

constexpr std::size_t group_value_max = 2048;                  // bytes of a whole item
constexpr std::size_t group_value_size = group_value_max + 1;  // and its terminator

struct page_state_record {
  i16 page_no = 0;     // number shown on the last title line; 0 before the first
  i16 lines_left = 0;  // lines left on the current page
  std::array<char, group_value_size> group_prev{};  // group item at the last group heading
  std::size_t group_prev_length = 0;                // its bytes, without terminator
  bool row_empty = false;  // the row in hand prints no line: close_row writes nothing for it
};
extern page_state_record page_state;

// Resets page_no, lines_left and group_prev for a new run.
void reset_page_state();

// Takes count lines off lines_left. The count is held within the 16-bit
// range at both ends instead of wrapping round.
void take_lines(long count);

// Writes rule_lead and then as many copies of rule as fit into the rule
// length (rule_length, or total_width when that is 0); no copy when rule is
// empty. The newline after the rule is the caller's.
void put_rule(std::string_view rule);

// ---- Heading lines ----

// The work text of one laid-out heading: the widest column, one byte that may
// hang over its edge before a two-byte character is taken back, a terminator.
constexpr std::size_t heading_work_size = static_cast<std::size_t>(total_width_max) + 2;

// Lays out and writes count texts over the given widths (only magnitudes
// count). Normal mode (group_mode false): title line when a title is set, the
// heading line and the division rule; changes page_no and lines_left. Group
// mode: the decorated group value cut at total_width, and the division rule.
void print_heading(i16 count, const std::string_view* texts, const i16* widths, bool group_mode);

// ---- Pagination, groups and rules (called by the record loop) ----

void open_table();               // page state for the first page, first heading block
void check_group();              // group test on the item as read; may break the page
void fit_row(i16 printed_lines); // row accounting; breaks the page before a row that does not fit
void close_row();                // rule after the record when rules are on, then the row's newline

}  // namespace gridlay
