// Cell wrapping: wrap_cell on single cells, lay_out_row_in_grid on whole
// rows.
#include <optional>

#include "cells_fixture.hpp"
#include "invocation/invocation.hpp"

namespace gridlay {
namespace {

using namespace cells_testing;

// Every row wraps one item into cell 3 and reads back as many lines as wrap_cell returned, so a
// wrong count fails the comparison just as wrong text does.
TEST(wrap_test, wrap_cell_cases)
{
  // Rows are filled by position, so the member order is part of the table: the members with
  // defaults stay last, and a row that gives forced must also give indent.
  struct row {
    const char* name;
    std::string text;
    // Counted in bytes: "ab" and two two-byte characters in width 3 take three lines, because the
    // one byte left after "ab" cannot hold half a character.
    i16 width;
    // A cut cell keeps its first line only and lets nothing hang over the edge: five letters and a
    // two-byte comma in width 6 give 5 bytes when cut, but 7 when not.
    bool cut;
    std::vector<std::string> lines;  // the cell's lines, top to bottom
    // Applied to continuation lines only while width/4 is greater: in width 12 the limit is 3, so
    // 2 indents and 3 does not.
    i16 indent = 0;
    // The character itself is dropped. Two in a row leave an empty line between them, but one at
    // the very end adds no line.
    std::string forced = "";                     // forced-break characters
    // A given value replaces the set: with "-", "ab-cdefgh" in width 6 breaks behind the hyphen,
    // which stays on the first line.
    std::optional<std::string> overflow = {};    // overflow-break characters; none: the defaults
  };
  const std::string x150(150, 'x');
  // The blank at a break is dropped, and the last one that fits counts: "ab  cd" in width 5 breaks
  // at its second blank, so the first stays in "ab ". Blanks at the start of the text are no such
  // places, so "   abc" is split at the edge into "   ab" and "c".
  const row rows[] = {
      {"text that fits stays whole", "abc", 5, false, {"abc"}},
      {"text of exactly the width", "abcde", 5, false, {"abcde"}},
      {"empty item gives one empty line", "", 5, false, {""}},
      {"breaks at blanks", "abc def ghi", 5, false, {"abc", "def", "ghi"}},
      {"the last blank that fits wins", "ab  cd", 5, false, {"ab ", "cd"}},
      {"cut cell", "abcdefgh", 5, true, {"abcde"}},
      {"two-byte characters never split", "ab" + sjis(u8"漢字"), 3, false, {"ab", sjis(u8"漢"), sjis(u8"字")}},
      {"hanging overflow-break character", "abcde" + sjis(u8"、") + "fgh", 6, false, {"abcde" + sjis(u8"、"), "fgh"}},
      {"no hanging in a cut cell", "abcde" + sjis(u8"、") + "fgh", 6, true, {"abcde"}},
      {"full-width space belongs to neither line", "ab" + sjis(u8"　") + "cd", 5, false, {"ab", "cd"}},
      {"break behind a comma", "ab,cdefgh", 6, false, {"ab,", "cdefgh"}},
      {"later candidate replaces earlier", "a b,c d", 6, false, {"a b,c", "d"}},
      {"without overflow-break characters", "ab,cdefgh", 6, false, {"ab,cde", "fgh"}, 0, "", ""},
      {"custom overflow-break character", "ab-cdefgh", 6, false, {"ab-", "cdefgh"}, 0, "", "-"},
      {"blanks at the resume are skipped", "abcde " + sjis(u8"　") + " fg", 5, false, {"abcde", "fg"}},
      {"forced break", "ab/cd", 10, false, {"ab", "cd"}, 0, "/"},
      {"forced break in a cut cell", "ab/cd", 10, true, {"ab"}, 0, "/"},
      {"forced break at the end", "ab/", 10, false, {"ab"}, 0, "/"},
      {"forced breaks in a row", "a//b", 10, false, {"a", "", "b"}, 0, "/"},
      {"forced break takes no indent", "aaaa/bbbb", 12, false, {"aaaa", "bbbb"}, 2, "/"},
      {"two-byte forced-break character", "ab" + sjis(u8"・") + "cd", 10, false, {"ab", "cd"}, 0, sjis(u8"・")},
      {"forced-break character across the edge: the rest goes on", "abcde" + sjis(u8"・") + "fg", 6, false,
       {"abcde", "fg"}, 0, sjis(u8"・")},
      {"forced-break character across the edge, cut", "abcde" + sjis(u8"・") + "fg", 6, true, {"abcde"}, 0,
       sjis(u8"・")},
      {"two-byte forced-break character in width 1", sjis(u8"・") + "ab", 1, false, {"", "a", "b"}, 0,
       sjis(u8"・")},
      {"width 1 stops at a two-byte unit", "a" + sjis(u8"漢") + "b", 1, false, {"a", ""}},
      {"width 1 with one-byte units", "abc", 1, false, {"a", "b", "c"}},
      {"voiced half-width kana moves as a pair", "abc" + sjis(u8"ｶﾞ"), 4, false, {"abc", sjis(u8"ｶﾞ")}},
      {"half-width kana without a mark is one unit", "abc" + sjis(u8"ｶｷ"), 4, false, {"abc" + sjis(u8"ｶ"), sjis(u8"ｷ")}},
      {"indent on continuation lines", "aaaa bbbb cccc dddd", 12, false, {"aaaa bbbb", "  cccc dddd"}, 2},
      {"no indent unless width/4 exceeds it", "aaaa bbbb cccc dddd", 12, false, {"aaaa bbbb", "cccc dddd"}, 3},
      {"a negative indent counts as 0", "aaaa bbbb cccc dddd", 12, false, {"aaaa bbbb", "cccc dddd"}, -2},
      {"indent alone on the last line", "abcdefgh ", 8, false, {"abcdefgh", " "}, 1},
      {"leading spaces are no break points", "   abc", 5, false, {"   ab", "c"}},
      {"leading spaces that fill the column", "       abc", 5, false, {"     ", "abc"}},
      {"leading spaces that fill a cut column", "       abc", 5, true, {"     "}},
      {"leading spaces as wide as the column", "     " + sjis(u8"漢"), 5, false, {"     ", sjis(u8"漢")}},
      {"spaces only", "       ", 5, false, {"    "}},
      {"width 0 shows nothing", "abc", 0, false, {""}},
      {"negative width shows nothing", "abc", -3, false, {""}},
      {"width 0 with leading spaces shows nothing", "  abc", 0, false, {""}},
      {"lead byte at the text's end", "abc\x81", 10, false, {"abc\x81"}},
      {"lead byte at the text's end across the edge", "abcd\x81", 5, false, {"abcd\x81"}},
      {"cell wider than 99 bytes", x150 + x150, 150, false, {x150, x150}},
      {"wide cell with a blank", std::string(120, 'a') + " " + std::string(40, 'b'), 150, false,
       {std::string(120, 'a'), std::string(40, 'b')}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Rows are written against the default settings, and a row without overflow does not assign
    // that set, so nothing from the row before may remain.
    cells_fixture fixture;
    settings.indent = r.indent;
    settings.forced_breaks = breaks(r.forced);
    if (r.overflow)
      settings.overflow_breaks = breaks(*r.overflow);
    fixture.set_items({r.text});
    // Item 0 goes to cell 3, so mixing up the item's index and the cell's would show.
    i16 count = wrap_cell(fixture.items[0], r.width, r.cut, 3);
    EXPECT_EQ(lines_text(fixture.cell(3, static_cast<std::size_t>(count))), lines_text(r.lines));
  }
}

// Thirty two-letter words in width 2 need a line each; the wrapping stops at 25 and the last five
// words are dropped.
TEST(wrap_test, at_most_25_lines)
{
  cells_fixture fixture;
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += std::string(i ? " " : "") + static_cast<char>('A' + i % 26) + static_cast<char>('a' + i % 26);
  fixture.set_items({text});
  ASSERT_EQ(wrap_cell(fixture.items[0], 2, false, 0), 25);
  EXPECT_EQ(fixture.line(0, 0), "Aa");
  // Index 24 is the 25th word: 'A' + 24 is 'Y'.
  EXPECT_EQ(fixture.line(24, 0), "Yy");
}

TEST(wrap_test, long_item_with_indent_keeps_its_rest)
{
  // The first continuation of a whole item with the largest indent that a
  // column of the widest table can take.
  cells_fixture fixture;
  // 256/4 is 64, which is just greater than 63, so the indent still applies.
  settings.indent = 63;
  // 2 + 2046 makes an item of 2048 bytes. Its only blank is at index 1, so the first line is "a"
  // and the run of b has to be split at the edge.
  std::string text = "a " + std::string(2046, 'b');
  fixture.set_items({text});
  i16 count = wrap_cell(fixture.items[0], 256, false, 0);
  // Ten full lines take 1930 b and the eleventh takes the remaining 116.
  ASSERT_EQ(count, 12);  // "a", then 11 lines of 63 spaces and up to 193 b
  EXPECT_EQ(fixture.line(0, 0), "a");
  std::string rest;
  for (std::size_t l = 1; l < 12; ++l) {
    std::string line = fixture.line(l, 0);
    ASSERT_LE(line.size(), 256u);
    // Must come before the substr(63) below, which throws on a line shorter than 63 bytes; a
    // failure here leaves the test first.
    ASSERT_EQ(line.substr(0, 63), std::string(63, ' '));
    rest += line.substr(63);
  }
  // Joining the lines without their indents shows that no byte is lost or doubled at a break.
  EXPECT_EQ(rest, std::string(2046, 'b'));
}

TEST(wrap_test, lay_out_row_cases)
{
  struct row {
    const char* name;
    std::vector<field> fields;
    // One for each data field, in order; literal fields have none, so this list can be shorter
    // than fields.
    std::vector<std::string> items;
    std::vector<std::vector<std::string>> cells;  // every field's lines
    // The bytes by which an item exceeds its field are taken from the next one: 7 bytes in a field
    // of 4 leave 3 of the next 6, so "xyzw" wraps as "xyz" and "w".
    bool carry_over = false;
    // With carry-over the excess is counted over the whole item, break included: "ab/cdefg" has 8
    // bytes in a field of 4, which leaves 2 of the next 6 and splits "xyz" into "xy" and "z".
    std::string forced = "";  // forced-break characters
  };
  const std::string a2048(2048, 'a');
  // Excess adds up over several fields: 8 and 3 bytes in fields of 2 and 3 are 6 too many, more
  // than the last field's 5, so it shows an empty line. Alignment is decided before reduction: 6
  // bytes of kana are too long to be padded in a column of 4, and stay at the left although they
  // shrink to 3.
  const row rows[] = {
      {"the road of one record",
       {data_field(10), literal_field(":"), data_field(-8)},
       {sjis(u8"鈴木一郎"), "12000"},
       {{sjis(u8"鈴木一郎")}, {":"}, {"   12000"}}},
      {"right alignment", {data_field(-6)}, {"abc"}, {{"   abc"}}},
      {"right alignment of texts of 15 and 16 bytes, in columns of 64 and 65",
       {data_field(-64), data_field(-65), data_field(-64), data_field(-65)},
       {std::string(15, 'p'), std::string(15, 'q'), std::string(16, 'r'), std::string(16, 's')},
       {{std::string(49, ' ') + std::string(15, 'p')}, {std::string(50, ' ') + std::string(15, 'q')},
        {std::string(48, ' ') + std::string(16, 'r')}, {std::string(49, ' ') + std::string(16, 's')}}},
      {"too long to align, so it wraps", {data_field(-6)}, {"abcdefgh"}, {{"abcdef", "gh"}}},
      {"right-aligned cut cell", {data_field(-6, 'C')}, {"abcdefgh"}, {{"abcdef"}}},
      {"reduced after alignment shows from the left", {data_field(-4, 'N', 2)}, {sjis(u8"アイウ")},
       {{sjis(u8"ｱｲｳ")}}},
      {"reduction then wrapping", {data_field(4, 'N', 1)}, {sjis(u8"（株）ＡＢ")}, {{sjis(u8"(株)"), sjis(u8"ＡＢ")}}},
      {"reduction then cutting", {data_field(4, 'C', 3)}, {sjis(u8"ＡＢＣＤＥ")}, {{"ABCD"}}},
      {"kind letter other than C wraps", {data_field(3, 'X')}, {"abcdef"}, {{"abc", "def"}}},
      {"literal takes no item", {data_field(3), literal_field("|"), data_field(3)}, {"ab", "cd"},
       {{"ab"}, {"|"}, {"cd"}}},
      {"carry-over into the next field", {data_field(4), data_field(6)}, {"abcdefg", "xyzw"},
       {{"abcdefg"}, {"xyz", "w"}}, true},
      {"carry-over: a cut field is not cut", {data_field(4, 'C'), data_field(6)}, {"abcdefg", "xyz"},
       {{"abcdefg"}, {"xyz"}}, true},
      {"carry-over: the last field is not widened", {data_field(4), data_field(3)}, {"abcdef", "xyz"},
       {{"abcdef"}, {"x", "y", "z"}}, true},
      {"carry-over reaches across a literal", {data_field(4), literal_field("|"), data_field(6)},
       {"abcdefg", "xyzw"}, {{"abcdefg"}, {"|"}, {"xyz", "w"}}, true},
      {"carry-over and right alignment", {data_field(4), data_field(-6)}, {"abcdefg", "xy"},
       {{"abcdefg"}, {" xy"}}, true},
      {"carry-over stops at a forced break", {data_field(4), data_field(6)}, {"ab/cdefg", "xyz"},
       {{"ab", "cdefg"}, {"xy", "z"}}, true, "/"},
      {"carry-over that uses up the next field", {data_field(2), data_field(3), data_field(5)},
       {"abcdefgh", "xyz", "123"}, {{"abcdefgh"}, {"xyz"}, {""}}, true},
      {"without carry-over", {data_field(4), data_field(6)}, {"abcdefg", "xyz"}, {{"abcd", "efg"}, {"xyz"}}},
      {"a whole item of 2048 bytes under carry-over", {data_field(10), literal_field("|")}, {a2048},
       {{a2048}, {"|"}}, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    cells_fixture fixture;
    settings.carry_over = r.carry_over;
    settings.forced_breaks = breaks(r.forced);
    fixture.set_fields(r.fields);
    fixture.set_items(r.items);
    i16 row_lines = lay_out_row_in_grid();
    // A row is as high as its tallest cell: cells of one and three lines make a row of three.
    std::size_t expected_rows = 0;
    for (std::size_t f = 0; f < r.cells.size(); ++f) {
      SCOPED_TRACE(f);
      expected_rows = std::max(expected_rows, r.cells[f].size());
      EXPECT_EQ(lines_text(fixture.own_cell(f)), lines_text(r.cells[f]));
    }
    EXPECT_EQ(static_cast<std::size_t>(row_lines), expected_rows);
  }
}

// With items of 2048 bytes, 19 fields of width 1 are exceeded by 19 * 2047 = 38893 bytes, beyond
// the 32767 of a signed 16-bit count. A wrapped, negative sum could look like free room.
TEST(wrap_test, carry_over_past_16_bits)
{
  // Twenty narrow fields of whole items: the carry-over adds up to more than
  // a 16-bit count holds, and the last field stays without room all the same.
  cells_fixture fixture;
  settings.carry_over = true;
  std::vector<field> fields(19, data_field(1));
  fields.push_back(data_field(10));
  fixture.set_fields(fields);
  std::vector<std::string> items;
  for (int i = 0; i < 20; ++i)
    items.push_back(std::string(item_max, static_cast<char>('a' + i)));
  fixture.set_items(items);
  // Each of the first 19 items stays whole on one line, and the last field has a single empty
  // line.
  EXPECT_EQ(lay_out_row_in_grid(), 1);
  for (std::size_t f = 0; f < 19; ++f)
    EXPECT_EQ(fixture.line(0, f), items[f]) << f;
  EXPECT_EQ(fixture.line(0, 19), "");
}

// Lays out several records with one fixture, each chosen so that state left from the one before
// would change its result.
TEST(wrap_test, row_state_starts_anew_for_every_record)
{
  cells_fixture fixture;
  settings.carry_over = true;
  fixture.set_fields({data_field(4), data_field(6)});
  fixture.set_items({"abcdefg", "x"});
  // "abcdefg" exceeds its field by 3, which still leaves 3 bytes for "x".
  EXPECT_EQ(lay_out_row_in_grid(), 1);
  // No spill from the record before, and the line count is the new row's.
  fixture.set_items({"ab", "uvwxyz"});
  // Were those 3 bytes still counted, "uvwxyz" would get half its field and need two lines.
  EXPECT_EQ(lay_out_row_in_grid(), 1);
  EXPECT_EQ(fixture.line(0, 1), "uvwxyz");
  settings.carry_over = false;
  fixture.set_items({"abcdefghij", "x"});
  // Ten bytes in width 4 make lines of 4, 4 and 2, a height that the next record must not inherit.
  EXPECT_EQ(lay_out_row_in_grid(), 3);
  fixture.set_items({"a", "b"});
  EXPECT_EQ(lay_out_row_in_grid(), 1);
}

// The number in the debug line counts items, not fields: "wxyz" stands in field 2 behind a literal
// but is #1#. Both texts appear without the padding or the wrapping that their fields call for.
TEST(wrap_test, debug_line_per_data_field_shows_the_item_as_read)
{
  cells_fixture fixture;
  fixture.set_fields({data_field(-6), literal_field("|"), data_field(2)});
  // Level 1 must print nothing; the lines start at level 2.
  for (i16 level : {i16{1}, i16{2}}) {
    SCOPED_TRACE(level);
    set_debug_level(level);
    fixture.set_items({"abc", "wxyz"});
    // Has to exist before the layout call, whose output it collects.
    output_capture capture;
    lay_out_row_in_grid();
    std::string expected =
        level < 2 ? "" : dos("**debug-print**term :#0# 'abc'\n**debug-print**term :#1# 'wxyz'\n");
    EXPECT_EQ(escaped(capture.text()), escaped(expected));
  }
}

}  // namespace
}  // namespace gridlay
