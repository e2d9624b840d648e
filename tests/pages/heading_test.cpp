// The heading lines: headings spread over their columns, the title line, the
// division rule and the group heading.
#include <gtest/gtest.h>

#include <string>

#include "pages/pages_fixture.hpp"

namespace gridlay {
namespace {

using testing::blanks;
using testing::division_rule;
using testing::escaped;
using testing::group_mark;
using testing::output_capture;
using testing::repeated;
using testing::set_text;
using testing::sjis;
using testing::spaced;
using testing::start_defaults;
using testing::use_fields;

// The defaults of a run with headings on, as /T leaves them: the heading
// block is then written.
void start_headings()
{
  start_defaults();
  settings.headings_on = true;
}

// The output up to its first line end.
std::string first_line(const std::string& output) { return output.substr(0, output.find("\r\n")); }

TEST(heading_test, heading_spread_over_its_column)
{
  struct row {
    const char* name;
    i16 width;
    std::string text;
    std::string written;  // with the blanks after it, as when it is not the last
  };
  const row rows[] = {
      {"one-byte text", 10, "ABC", spaced(u8"··A·B·C···")},
      {"two characters, 12", 12, sjis(u8"氏名"), spaced(u8"··氏····名··")},
      {"two characters, 11", 11, sjis(u8"氏名"), spaced(u8"··氏···名··")},
      {"three characters", 12, sjis(u8"項目名"), spaced(u8"··項·目·名··")},
      {"too little room between", 8, sjis(u8"コード"), spaced(u8"·コード·")},
      {"one character", 5, "A", spaced(u8"··A··")},
      {"empty text", 6, "", spaced(u8"······")},
      {"longer than the column", 4, "ABCDEF", "ABCD"},
      {"two-byte character over the edge", 5, sjis(u8"氏名住所"), spaced(u8"氏名·")},
      {"right-aligned field", -6, "AB", spaced(u8"·A··B·")},
      {"lead byte at the text's end", 4, "\x82", " \x82  "},
      {"lead byte at the end after a character", 4, "A\x82", "A \x82 "},
      {"lead byte takes any next byte", 4, "\x82,", " \x82, "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start_headings();
    // A second field of width 0 makes the text under test not the last.
    use_fields({{r.width, r.text}, {0, ""}});
    output_capture out;
    write_heading_block();
    EXPECT_EQ(escaped(first_line(out.text())), escaped(r.written));
  }
}

TEST(heading_test, heading_line_of_several_fields)
{
  struct row {
    const char* name;
    std::initializer_list<testing::field_spec> fields;
    std::string line;
  };
  const row rows[] = {
      {"the last text gets no blanks after it", {{10, "ABC"}}, spaced(u8"··A·B·C")},
      // Two take-backs let the line's count run ahead until the third heading is left out.
      {"take-backs leave out the last heading",
       {{5, sjis(u8"氏名住")}, {5, sjis(u8"名前欄")}, {5, sjis(u8"住所")}},
       spaced(u8"氏名·名前·")},
      {"names, a literal and a right-aligned field",
       {{10, sjis(u8"名前")}, {1, "", true}, {-8, sjis(u8"金額")}},
       spaced(u8"·名···前··" u8"·" u8"·金··額")},
      {"a column as wide as a table can be, with a take-back",
       {{256, "A" + repeated(sjis(u8"氏"), 150)}},
       "A" + repeated(sjis(u8"氏"), 127)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start_headings();
    use_fields(r.fields);
    output_capture out;
    write_heading_block();
    EXPECT_EQ(escaped(first_line(out.text())), escaped(r.line));
  }
}

// Every heading block lays out its line from the texts and widths as they
// stand then: the same line again, another after a text or a width changed.
TEST(heading_test, heading_line_of_each_block_from_its_texts_then)
{
  start_headings();
  use_fields({{10, ""}});
  std::string text = "ABC";
  field_table.fields[0].heading = text;
  struct step {
    const char* name;
    char second_byte;
    i16 width;
    std::string line;
  };
  const step steps[] = {
      {"first block", 'B', 10, spaced(u8"··A·B·C")},
      {"the same again", 'B', 10, spaced(u8"··A·B·C")},
      {"a byte of the text changed where it stands", 'X', 10, spaced(u8"··A·X·C")},
      {"a narrower column", 'X', 6, spaced(u8"·AXC")},
  };
  for (const step& st : steps) {
    SCOPED_TRACE(st.name);
    text[1] = st.second_byte;
    field_table.fields[0].width = st.width;
    field_table.total_width = st.width;
    output_capture out;
    write_heading_block();
    EXPECT_EQ(escaped(first_line(out.text())), escaped(st.line));
  }
}

TEST(heading_test, heading_block_of_the_road_of_one_record)
{
  start_headings();
  use_fields({{10, sjis(u8"名前")}, {1, "", true}, {-8, sjis(u8"金額")}});
  page_state.lines_left = 10;
  output_capture out;
  write_heading_block();
  EXPECT_EQ(escaped(out.text()),
            escaped(spaced(u8"·名···前····金··額\r\n") + repeated(division_rule, 9) + "\r\n"));
  EXPECT_EQ(page_state.lines_left, 8);
  EXPECT_EQ(page_state.page_no, 0);  // no title, no page number
}

TEST(heading_test, title_line)
{
  struct row {
    const char* name;
    i16 total_width;
    bool date_on;
    std::string title;
    i16 page_no_before;
    std::string line;  // without its two newlines
  };
  const std::string abc_kanji = sjis(u8"ABC氏名D");
  const row rows[] = {
      {"with the date", 60, true, "ABCDEFGH", 0, "ABCDEFGH" + blanks(33) + " 1992-09-09  page 1"},
      {"without the date", 60, false, "ABCDEFGH", 0, "ABCDEFGH" + blanks(35) + " page 1"},
      {"page 9", 30, true, "ABC", 8, "ABC" + blanks(8) + " 1992-09-09  page 9"},
      {"page 10: one blank less", 30, true, "ABC", 9, "ABC" + blanks(7) + " 1992-09-09  page 10"},
      {"page 100: one blank less again", 30, true, "ABC", 99, "ABC" + blanks(6) + " 1992-09-09  page 100"},
      {"page 1000: a byte wider", 30, true, "ABC", 999, "ABC" + blanks(6) + " 1992-09-09  page 1000"},
      {"the last page number there is", 30, true, "ABC", 32767, "ABC" + blanks(6) + " 1992-09-09  page 32767"},
      {"cut: a two-byte character at the room's end stays", 23, false, abc_kanji, 0, sjis(u8"ABC氏名") + " page 1"},
      {"cut on the room's end", 22, false, abc_kanji, 0, sjis(u8"ABC氏") + " page 1"},
      {"cut with the date", 24, true, abc_kanji, 0, sjis(u8"ABC氏") + " 1992-09-09  page 1"},
      {"no room at all", 10, false, "ABC", 0, " page 1"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start_headings();
    settings.date_on = r.date_on;
    set_text(settings.title_text, r.title);
    use_fields({{r.total_width, ""}});
    page_state.page_no = r.page_no_before;
    output_capture out;
    write_heading_block();
    std::string expected = r.line + "\r\n\r\n";
    EXPECT_EQ(escaped(out.text().substr(0, expected.size())), escaped(expected));
  }
}

TEST(heading_test, title_cut_stays_for_later_pages)
{
  start_headings();
  set_text(settings.title_text, sjis(u8"ABC氏名D"));
  use_fields({{23, ""}});  // room 6 up to page 9, 5 from page 10 on
  page_state.page_no = 8;
  output_capture out;
  write_heading_block();
  write_heading_block();
  const std::string rule = repeated(division_rule, 11);
  EXPECT_EQ(escaped(out.text()), escaped(sjis(u8"ABC氏名") + " page 9\r\n\r\n" + blanks(11) + "\r\n" + rule + "\r\n" +
                                         sjis(u8"ABC氏") + " page 10\r\n\r\n" + blanks(11) + "\r\n" + rule + "\r\n"));
  EXPECT_EQ(settings.title_text.length, 8u);  // the title's own length is kept
  EXPECT_EQ(std::string(settings.title_text.bytes.data()), sjis(u8"ABC氏"));
}

TEST(heading_test, emptied_title_still_gives_title_lines)
{
  start_headings();
  set_text(settings.title_text, "ABC");
  use_fields({{4, ""}});
  output_capture out;
  write_heading_block();
  write_heading_block();
  const std::string rest = blanks(2) + "\r\n" + repeated(division_rule, 2) + "\r\n";
  EXPECT_EQ(escaped(out.text()), escaped(" page 1\r\n\r\n" + rest + " page 2\r\n\r\n" + rest));
}

TEST(heading_test, lines_taken_by_a_heading_block)
{
  struct row {
    const char* name;
    bool title;
    bool underline;
    i16 lines;
  };
  static const row rows[] = {
      {"title and rule on their own lines", true, false, 4},
      {"title, rule over the headings", true, true, 3},
      {"no title", false, false, 2},
      {"no title, rule over the headings", false, true, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start_headings();
    if (r.underline)
      testing::use_underline_mode();
    if (r.title)
      set_text(settings.title_text, "T");
    use_fields({{20, "H"}});
    page_state.lines_left = 50;
    output_capture out;
    write_heading_block();
    EXPECT_EQ(page_state.lines_left, 50 - r.lines);
  }
}

TEST(heading_test, division_rule)
{
  struct row {
    const char* name;
    i16 total_width;
    i16 rule_length;
    std::string rule_text;
    std::string lead;
    std::string written;  // the rule with its lead and its newline
  };
  const row rows[] = {
      {"table's width, odd", 19, 0, std::string(division_rule), "\n", "\r\n" + repeated(division_rule, 9) + "\r\n"},
      {"rule length of /K", 60, 30, std::string(division_rule), "\n", "\r\n" + repeated(division_rule, 15) + "\r\n"},
      {"three-byte rule text", 10, 0, "abc", "\n", "\r\nabcabcabc\r\n"},
      {"rule text is no format", 4, 0, "%s", "\n", "\r\n%s%s\r\n"},
      {"over the line above", 7, 0, "_", "\r", "\r_______\r\n"},
      {"empty rule text: no copies", 10, 0, "", "\n", "\r\n\r\n"},
      {"negative rule length: no copies", 10, -4, "_", "\n", "\r\n\r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start_defaults();
    field_table.total_width = r.total_width;
    settings.rule_length = r.rule_length;
    set_text(settings.division_rule_text, r.rule_text);
    set_text(settings.rule_lead, r.lead);
    output_capture out;
    print_heading(0, nullptr, nullptr, false);
    EXPECT_EQ(escaped(out.text()), escaped(r.written));
  }
}

TEST(heading_test, group_heading)
{
  struct row {
    const char* name;
    i16 total_width;
    std::string marks;
    std::string value;
    std::string line;
  };
  const std::string marks = repeated(group_mark, 3);
  const std::string left = blanks(6) + marks + " ";
  const std::string right = " " + marks;
  const row rows[] = {
      {"two-byte value", 40, marks, sjis(u8"東京都"), left + sjis(u8"東京都") + right},
      {"empty value: two blanks between", 40, marks, "", left + "  " + right},
      {"one-byte value", 40, marks, "A", left + "A " + right},
      {"value cut at the table's width", 20, marks, "ABCDEFGHIJ", left + "ABCDEFG"},
      {"two-byte character over the table's width", 20, marks, sjis(u8"ABCDEF漢J"), left + "ABCDEF"},
      {"table narrower than the left decoration", 10, marks, "A", blanks(6) + repeated(group_mark, 2) + blanks(5)},
      {"one-byte marks", 40, "******", "A", blanks(6) + "****** A  ******"},
      {"no marks", 40, "", "A", blanks(13) + "A " + blanks(4)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start_defaults();
    set_text(settings.group_marks, r.marks);
    settings.group_field = 1;
    use_fields({{r.total_width, ""}});
    set_text(settings.title_text, "T");  // a group heading has no title line
    page_state.group_prev[0] = 'x';      // the value before this record's
    page_state.group_prev_length = 1;
    page_state.lines_left = 50;
    output_capture out;
    check_group(r.value);
    std::string rule = repeated(division_rule, static_cast<std::size_t>(r.total_width / 2));
    EXPECT_EQ(escaped(out.text()), escaped("\r\n" + r.line + "\r\n" + rule + "\r\n"));
    EXPECT_EQ(page_state.page_no, 0);
    EXPECT_EQ(page_state.lines_left, 50 - 3);  // taken by the group test, not by the heading
  }
}

}  // namespace
}  // namespace gridlay
