// Pagination, groups and rules: what a sequence of records writes around its
// rows, with settings, fields and page state set directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/pages_fixture.hpp"

namespace gridlay {
namespace {

using testing::blanks;
using testing::division_rule;
using testing::escaped;
using testing::group_mark;
using testing::output_capture;
using testing::plain_rule;
using testing::repeated;
using testing::set_text;
using testing::start_defaults;
using testing::use_fields;

// One record as the record loop meets it: its group item and its row.
struct record {
  std::string group_value;
  std::vector<std::string> lines;  // the row's printable lines
};

// The row's lines where print_row writes them: a newline between them, the
// last one left open.
void print_lines(const record& r)
{
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    if (i > 0)
      put_byte('\n');
    put_bytes(r.lines[i]);
  }
}

// The record loop's page steps around each record's row, in its order.
void run_records(const std::vector<record>& records)
{
  for (const record& r : records) {
    if (group_item_field() >= 0)
      check_group(r.group_value);
    fit_row(static_cast<i16>(r.lines.size()));
    print_lines(r);
    close_row();
  }
}

std::vector<record> numbered_rows(int count)
{
  std::vector<record> records;
  for (int i = 1; i <= count; ++i)
    records.push_back({"", {"row" + std::to_string(i)}});
  return records;
}

TEST(page_test, rows_on_each_page)
{
  enum class rules { off, on, underline };
  struct row {
    const char* name;
    i16 page_length;
    rules rule_kind;
    bool headings_with_title;
    std::vector<int> rows_per_page;
  };
  static const row rows[] = {
      {"rules off: 9 rows a page", 10, rules::off, false, {9, 9, 2}},
      {"rules on: 5 rows, then 4 a page", 10, rules::on, false, {5, 4, 4, 1}},
      {"underline: 10 rows, then 8 a page", 10, rules::underline, false, {10, 8, 3}},
      {"heading block and 5 rows a page", 10, rules::off, true, {5, 5, 2}},
      {"no page breaks: all on one page", 0, rules::on, true, {30}},
      {"the longest page does not wrap round", 32767, rules::on, false, {3}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start_defaults();
    settings.page_length = r.page_length;
    if (r.rule_kind == rules::on)
      settings.rules_on = true;
    if (r.rule_kind == rules::underline)
      testing::use_underline_mode();
    if (r.headings_with_title) {
      settings.headings_on = true;
      set_text(settings.title_text, "T");
    }
    use_fields({{20, "H"}});

    std::string expected;
    int number = 0;
    for (std::size_t page = 0; page < r.rows_per_page.size(); ++page) {
      if (page > 0)
        expected += "\f";
      if (r.headings_with_title)
        expected += "T" + blanks(2) + " page " + std::to_string(page + 1) + "\r\n\r\n" + blanks(9) + "H" + "\r\n" +
                    repeated(division_rule, 10) + "\r\n";
      for (int i = 0; i < r.rows_per_page[page]; ++i) {
        expected += "row" + std::to_string(++number);
        if (r.rule_kind == rules::on)
          expected += "\r\n" + repeated(plain_rule, 10);
        if (r.rule_kind == rules::underline)
          expected += "\r" + repeated("_", 20);
        expected += "\r\n";
      }
    }
    output_capture out;
    open_table();
    run_records(numbered_rows(number));
    EXPECT_EQ(escaped(out.text()), escaped(expected));
  }
}

// The parts of the expected output of the group cases, for a table 30 wide;
// column is the value as laid out in its column of 2 (a one-byte value and a
// blank, or a value of two bytes).
std::string group_heading_lines(const std::string& column)
{
  return "\r\n" + blanks(6) + repeated(group_mark, 3) + " " + column + " " + repeated(group_mark, 3) + "\r\n" +
         repeated(division_rule, 15) + "\r\n";
}
const std::string heading_block = blanks(14) + "H" + "\r\n" + repeated(division_rule, 15) + "\r\n";

TEST(page_test, group_heading_and_page_break)
{
  struct row {
    const char* name;
    i16 page_length;
    bool headings_on;
    std::vector<record> records;
    std::string expected;
    i16 lines_left_after;
  };
  const row rows[] = {
      // 10 lines, 2 of them the heading block; the group heading takes 3.
      {"group change when the page is full",
       10,
       true,
       {{"A", {"a1"}}, {"A", {"a2"}}, {"A", {"a3"}}, {"A", {"a4"}}, {"B", {"b1"}}},
       heading_block + group_heading_lines("A ") + "a1\r\na2\r\na3\r\na4\r\n" + "\f" + heading_block +
           group_heading_lines("B ") + "b1\r\n",
       10 - 1 - 2 - 1},
      {"group heading at the foot of a page, its row on the next",
       10,
       false,
       {{"A", {"a1"}}, {"A", {"a2"}}, {"A", {"a3"}}, {"B", {"b1"}}},
       group_heading_lines("A ") + "a1\r\na2\r\na3\r\n" + group_heading_lines("B ") + "\f" + "b1\r\n",
       10 - 1},
      {"empty first item, same item, trailing blank",
       0,
       false,
       {{"", {"r1"}}, {"X", {"r2"}}, {"X", {"r3"}}, {"X ", {"r4"}}},
       "r1\r\n" + group_heading_lines("X ") + "r2\r\nr3\r\n" + group_heading_lines("X ") + "r4\r\n",
       -1 - 3 - 1 - 1 - 3 - 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start_defaults();
    settings.page_length = r.page_length;
    settings.group_field = 1;
    settings.headings_on = r.headings_on;
    use_fields({{30, "H"}});
    output_capture out;
    open_table();
    run_records(r.records);
    EXPECT_EQ(escaped(out.text()), escaped(r.expected));
    EXPECT_EQ(page_state.lines_left, r.lines_left_after);
  }
}

TEST(page_test, group_field_that_names_no_data_field)
{
  static const i16 group_fields[] = {0, 2, -1, 61};
  for (i16 group_field : group_fields) {
    SCOPED_TRACE(group_field);
    start_defaults();
    settings.group_field = group_field;
    use_fields({{10, ""}, {1, "", true}});  // one data field
    output_capture out;
    open_table();
    run_records({{"A", {"r1"}}, {"B", {"r2"}}});
    EXPECT_EQ(escaped(out.text()), escaped("r1\r\nr2\r\n"));
  }
}

TEST(page_test, group_value_kept_whole)
{
  start_defaults();
  settings.group_field = 1;
  use_fields({{20, ""}});
  const std::string item(group_value_max, 'x');
  std::string other = item;
  other.back() = 'y';
  output_capture out;
  open_table();
  run_records({{item, {"r1"}}, {item, {"r2"}}, {other, {"r3"}}});
  const std::string heading = "\r\n" + blanks(6) + repeated(group_mark, 3) + " " + "xxxxxxx" + "\r\n" +
                              repeated(division_rule, 10) + "\r\n";
  EXPECT_EQ(escaped(out.text()), escaped(heading + "r1\r\nr2\r\n" + heading + "r3\r\n"));
}

TEST(page_test, row_taller_than_a_page)
{
  start_defaults();
  settings.page_length = 3;
  use_fields({{10, ""}});
  output_capture out;
  open_table();
  run_records({{"", {"a", "b", "c", "d", "e"}}, {"", {"r2"}}, {"", {"r3"}}, {"", {"r4"}}});
  EXPECT_EQ(escaped(out.text()), escaped("\fa\r\nb\r\nc\r\nd\r\ne\r\n\fr2\r\nr3\r\n\fr4\r\n"));
}

TEST(page_test, row_with_no_printable_line_writes_nothing)
{
  start_defaults();
  settings.page_length = 10;
  settings.rules_on = true;
  use_fields({{4, ""}});
  const std::string rule = "\r\n" + repeated(plain_rule, 2) + "\r\n";
  output_capture out;
  open_table();
  page_state.lines_left = 3;  // room for one more row with its rule
  run_records({{"", {"r1"}}, {"", {}}, {"", {"r3"}}});
  // The empty row takes no line and breaks no page; r3 breaks it.
  EXPECT_EQ(escaped(out.text()), escaped("r1" + rule + "\fr3" + rule));
  EXPECT_EQ(page_state.lines_left, 10 - 1 - 2);
}

TEST(page_test, rule_after_each_record)
{
  struct row {
    const char* name;
    i16 total_width;
    i16 rule_length;
    std::string rule_text;
    std::string after_row;
  };
  const row rows[] = {
      {"table's width", 9, 0, std::string(plain_rule), "\r\n" + repeated(plain_rule, 4) + "\r\n"},
      {"rule length of /K", 40, 20, std::string(plain_rule), "\r\n" + repeated(plain_rule, 10) + "\r\n"},
      {"three-byte rule text", 20, 0, "-=-", "\r\n" + repeated("-=-", 6) + "\r\n"},
      {"rule text is no format", 4, 0, "%d", "\r\n%d%d\r\n"},
      {"an LF in the rule text goes out as CR LF", 6, 0, "a\n", "\r\na\r\na\r\na\r\n\r\n"},
      {"empty rule text: its lead and the newline", 20, 0, "", "\r\n\r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start_defaults();
    settings.rules_on = true;
    settings.rule_length = r.rule_length;
    set_text(settings.rule_text, r.rule_text);
    use_fields({{r.total_width, ""}});
    output_capture out;
    open_table();
    run_records({{"", {"r1"}}});
    EXPECT_EQ(escaped(out.text()), escaped("r1" + r.after_row));
  }
}

TEST(page_test, lines_left_held_at_its_lowest)
{
  start_defaults();
  settings.rules_on = true;
  use_fields({{4, ""}});
  output_capture out;
  page_state.lines_left = -32767;
  fit_row(1);
  EXPECT_EQ(page_state.lines_left, -32768);
  fit_row(1);
  EXPECT_EQ(page_state.lines_left, -32768);
}

}  // namespace
}  // namespace gridlay
