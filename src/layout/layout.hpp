// Layout definition: the options and the field specifications.
//
// The argument pass of the run driver hands each option to parse_option and
// each other argument to add_positional; then build_field_table builds the
// table once. After that, nothing here changes for the rest of the run.
//
// Run state (reset by reset_settings and reset_fields, from start_run):
// - settings: every option value with its default (layout_options.cpp);
// - today: the run's date, which /D writes (reset_settings);
// - option_overflow: what the option being parsed could not store; cleared
//   by the bound test after every option (reset_settings);
// - argvv: the positional arguments (layout_fields.cpp, reset_fields);
// - field_table: the columns of the table with field_count, data_count and
//   total_width (reset_fields).
// Process caches: none.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "output/report.hpp"
#include "text/text.hpp"

namespace gridlay {

// ---- Capacities ----

constexpr std::size_t field_count_max = 60;                // fields of a table
constexpr std::size_t argvv_count = field_count_max + 2;   // program name, data file, fields
constexpr i16 total_width_max = 256;                       // bytes of a whole table line
constexpr std::size_t rule_text_max = 20;                  // bytes of a rule text
constexpr std::size_t rule_lead_max = 3;                   // bytes of the text before a rule
constexpr std::size_t title_max = 256;                     // bytes of the title
constexpr std::size_t date_max = 256;                      // bytes of the date text
constexpr std::size_t item_name_count = field_count_max;   // item names kept
constexpr std::size_t break_count_max = 20;                // entries of a break list that options set
// A list's room: standard reading adds the LF to the forced breaks, behind
// as many as the options set.
constexpr std::size_t break_room = break_count_max + 1;
constexpr std::size_t group_marks_max = 6;                 // bytes of the group marks

// ---- settings ----

// One break-list entry: a character of one or two bytes.
struct break_entry {
  std::array<unsigned char, 2> bytes{};
  i16 length = 0;  // 1 or 2
};

struct break_list {
  std::array<break_entry, break_room> entries{};
  i16 count = 0;  // entries in use
};

// A text of up to N bytes with its length.
template <std::size_t N>
struct bounded_text {
  std::array<char, N + 1> bytes{};  // the text and a terminating zero byte
  std::size_t length = 0;           // bytes in use, without the terminator
  std::string_view view() const { return {bytes.data(), length}; }
};

// Appends as much of text as target has room for, and the terminator;
// returns the bytes appended.
template <std::size_t N>
std::size_t append_text(bounded_text<N>& target, std::string_view text)
{
  const std::size_t taken = std::min(text.size(), N - target.length);
  text.copy(target.bytes.data() + target.length, taken);
  target.length += taken;
  target.bytes[target.length] = '\0';
  return taken;
}

struct settings_record {
  bounded_text<rule_text_max> rule_text;           // the rule after a record
  bounded_text<rule_text_max> division_rule_text;  // the rule under the headings
  bounded_text<rule_lead_max> rule_lead;           // written before a rule
  i16 rule_extra_lines = 1;              // page lines that a rule adds
  bool rules_on = false;                 // a rule after every record
  i16 rule_length = 0;                   // 0: rules are total_width long
  bounded_text<date_max> date_text;      // shown in the title line when date_on
  bool date_on = false;                  // the date is written in the title line
  bounded_text<title_max> title_text;    // the title; empty: no title line
  std::array<std::string_view, item_name_count> item_names{};  // headings of the data fields (views of /T arguments)
  i16 item_name_count_used = 0;          // item names kept; names beyond item_name_count are dropped
  bool headings_on = false;              // the heading block is written
  i16 group_field = 0;                   // data field (from 1) whose change starts a group; 0: none
  bounded_text<group_marks_max> group_marks;  // decorations of the group heading
  i16 indent = 0;                        // spaces before continuation lines of a wrapped cell
  bool carry_over = false;               // /M: overflow runs on into the next data field
  bool no_trim = false;                  // /N: rows are not trimmed
  i16 page_length = 0;                   // 0: no page breaks
  break_list forced_breaks;              // characters at which a cell line always ends
  break_list overflow_breaks;            // characters behind which an overflowing line may end
  // Set from the long options (the run driver's apply_long_options), after
  // reset_settings and before the argument pass:
  bool line_breaks_in_items = false;     // standard reading: an item's LF is a forced break (force_line_breaks)
  bool header_line = false;              // --header: the data file's first line names the data fields
  bool continued_groups = false;         // --continued-groups: a page begun inside a group repeats its heading
  bool repeat_literals = false;          // --repeat-literals: a literal is written on every line of its row
};
extern settings_record settings;

// A day of the calendar: the date that /D writes.
struct calendar_date {
  i16 year = 0;
  unsigned char day = 0;
  unsigned char month = 0;
};
// The local date of the run, given to reset_settings by the run driver.
extern calendar_date today;

// settings with every default, today = date. The debug level is no setting
// of this record: the reports keep it (output/report.hpp).
void reset_settings(const calendar_date& date);
// Applies one option argument (first byte "/") to settings, then runs the bound test.
void parse_option(const char* argument);
// Standard reading, after the options: the LF, a line break that an item
// holds, becomes the last forced-break character, so that the text behind
// it goes on at the next line of its cell.
void force_line_breaks();

// ---- argvv and the field table ----

struct argvv_record {
  std::array<std::string_view, argvv_count> entries{};  // views of the run's arguments
  std::size_t count = 0;  // positional arguments seen, stored or not
};
extern argvv_record argvv;

struct field {
  bool is_literal = false;        // a literal field; otherwise a data field
  i16 width = 0;                  // data: negative means right alignment; literal: its length
  unsigned char kind_letter = 0;  // data: the letter after the width, upper-cased; 0: none
  i16 reduction_level = 0;        // data: the number after the kind letter
  std::string_view literal_text;  // literal: its text
  std::string_view heading;       // data: its item name; literal: empty
};

struct field_table_record {
  std::array<field, field_count_max> fields{};
  i16 field_count = 0;   // fields in use
  i16 data_count = 0;    // data fields among them
  i16 total_width = 0;   // sum of the magnitudes of all widths
};
extern field_table_record field_table;

// Empties argvv and the field table for a new run.
void reset_fields();
// Appends argument 0 or a later argument not beginning with "/" to argvv.
// The argument's text lives for the whole run.
void add_positional(const char* argument);
// Builds field_table from argvv and the item names; ends the run on its errors.
void build_field_table();
// Item names given after the table is built (the header line of the data
// file): they take the place of the names of /T, which had none, as /T
// would give them, headings on; the texts live for the whole run.
void use_item_names(std::span<const std::string_view> names);
// The data file name: argvv entry 1, empty when there is none.
std::string_view data_file_name();

// An argument that begins with "/" is the data file, not an option, when no
// data file name has come yet and it names something in the file system
// (/home/me/data.csv, /dev/stdin); /K, /L60 and /D2026/12/20 stay options.
bool names_the_data_file(const char* argument);
// The argument pass of a run, over settings and fields as reset: each
// argument in order (its debug line first) to parse_option when it begins
// with "/", is not argument 0 and does not name the data file, else to
// add_positional; then force_line_breaks when settings ask for it, and
// build_field_table. The arguments' texts live for the whole run.
void apply_arguments(int argc, const char* const* argv);

// ---- For tests and fuzz targets ----

// reset_settings with today as it stands.
void reset_settings();
// Appends every character of parameter to list as /R and /V do, under the
// strict Shift-JIS rule: a lead byte with a trail byte is one entry of two
// bytes; a lead byte with any other byte is an entry of the lead byte
// alone, and that other byte is skipped; a lead byte at the end and every
// other byte are one-byte entries. Returns false when an entry did not fit.
bool append_breaks(break_list& list, std::string_view parameter);

}  // namespace gridlay
