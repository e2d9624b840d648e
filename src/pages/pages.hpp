// Page output: pages, headings, groups and rules, written through the
// output stream (output/output.hpp).
//
// Page output writes the heading block, the group headings, the rules after
// records, the form feeds and the newline that ends every row.
//
// Run state (reset by reset_page_state, from start_run):
// - page_state: page_no, lines_left, group_prev and whether the row in hand
//   prints (pages_page.cpp).
// Scratch, written before it is read: group_line, the line of a group
// heading (pages_heading.cpp); group_value_shown, the group value on one
// line as its heading shows it (pages_page.cpp).
// Process caches (keyed by content, kept across runs on purpose):
// - laid_out_rules and last_laid_out: the copies of the last two rule texts
//   side by side, keyed by the rule text (pages_page.cpp);
// - block_line and block_key: the heading line of the heading block, keyed
//   by its texts, their widths and the table's width (pages_heading.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "layout/layout.hpp"
#include "output/output.hpp"
#include "text/text.hpp"

namespace gridlay {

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

// ---- Pagination, groups and rules ----

void open_table();  // page state for the first page, first heading block
// The heading block, when headings are on: every field's heading over the
// field's width, with the title line and the division rule.
void write_heading_block();
// The data field (from 0) whose item starts a group, or -1 when group_field
// names no data field of the table: then there are no groups.
inline i16 group_item_field()
{
  if (settings.group_field < 1 || settings.group_field > field_table.data_count)
    return -1;
  return static_cast<i16>(settings.group_field - 1);
}

// The record loop's page steps, in this order for every record: before the
// row is laid out, check_group on the record's group item when
// group_item_field() names one; once the row is assembled, fit_row, the
// cells' print_row, close_row.
void check_group(std::string_view item);  // group test on the group item as read; may break the page
void fit_row(i16 printed_lines);          // row accounting; breaks the page before a row that does not fit
void close_row();                         // rule after the record when rules are on, then the row's newline

}  // namespace gridlay
