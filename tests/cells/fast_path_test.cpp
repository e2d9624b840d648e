// The fast path of the cell wrap (a text that fits its column, where no
// forced-break character is set, stored as it stands) against the general
// path that scans every unit: the same lines for texts at the edges of the
// fast path.
#include <optional>

#include "cells_fixture.hpp"

namespace gridlay {
namespace {

using namespace cells_testing;

// The lines of one cell: wrap_cell, or its general path, in the fixture's
// grid (the lines compared are the ones the call writes).
std::vector<std::string> wrapped(cells_fixture& fixture, const std::string& text, i16 width, bool cut, bool general,
                                 i16 indent, const std::optional<std::string>& overflow, const std::string& forced = "")
{
  settings.indent = indent;
  settings.overflow_breaks = overflow ? breaks(*overflow) : default_overflow_breaks();
  settings.forced_breaks = breaks(forced);
  fixture.set_items({text});
  i16 count = general ? wrap_cell_general(fixture.items[0], width, cut, 5) : wrap_cell(fixture.items[0], width, cut, 5);
  return fixture.cell(5, static_cast<std::size_t>(count));
}

// Texts at the edges of the fast path: blanks where a line starts or ends,
// lead bytes at the end, voiced half-width kana, break characters, the
// widths of a cell line.
std::vector<std::string> edge_texts()
{
  const std::string kanji = sjis(u8"漢字");
  return {
      "",
      "a",
      "abc",
      "abcde",
      " ",
      "     ",
      "   abc",
      "abc   ",
      "a b c",
      "ab,cd",
      "ab.",
      kanji,
      "a" + kanji,
      kanji + "a",
      "abc\x81",
      "abcd\x81",
      "\x81",
      sjis(u8"ｶﾞｷﾞ"),
      "abc" + sjis(u8"ｶﾞ"),
      sjis(u8"　"),
      "ab" + sjis(u8"　") + "cd",
      "ab" + sjis(u8"、") + "c",
      "abcd" + sjis(u8"、"),
      sjis(u8"　　") + "a",
      "\xA4\xA1",
      "aaaa bbbb cccc dddd eeee",
      kanji + " " + kanji + sjis(u8"、") + kanji + kanji + "ab" + sjis(u8"ｶﾞ"),
      // Long runs of units that cannot break a line, ended by the column's
      // edge, a lead byte alone, a voiced kana or a break character.
      kanji + kanji + kanji + kanji + kanji + "a",
      "a" + kanji + kanji + kanji + kanji + "\x81",
      "ab" + kanji + kanji + sjis(u8"ｶﾞ") + kanji + kanji + "c",
      kanji + kanji + kanji + sjis(u8"、") + kanji + kanji + " abc" + kanji,
      std::string(99, 'x'),
      std::string(150, 'y'),
      std::string(40, ' ') + "z",
  };
}

// Every text in every width, mode, indent and list of overflow-break
// characters; only_fitting keeps to the texts that fit their column.
void compare_with_general_path(bool only_fitting)
{
  const i16 widths[] = {1, 2, 3, 4, 5, 6, 8, 12, 99, 150, 256};
  const std::optional<std::string> overflow_lists[] = {std::nullopt, std::string(""), std::string(" a")};
  cells_fixture fixture;
  for (const std::string& text : edge_texts()) {
    for (i16 width : widths) {
      if (only_fitting && text.size() > static_cast<std::size_t>(width))
        continue;
      for (bool cut : {false, true}) {
        for (i16 indent : {i16{0}, i16{2}}) {
          for (const auto& overflow : overflow_lists) {
            SCOPED_TRACE(escaped(text) + " width " + std::to_string(width) + (cut ? " cut" : "") + " indent " +
                         std::to_string(indent) + " overflow " + (overflow ? escaped(*overflow) : "default"));
            EXPECT_EQ(lines_text(wrapped(fixture, text, width, cut, false, indent, overflow)),
                      lines_text(wrapped(fixture, text, width, cut, true, indent, overflow)));
          }
        }
      }
    }
  }
}

TEST(fast_path_test, text_that_fits_gives_the_lines_of_the_general_path)
{
  compare_with_general_path(true);
}

// The rest of a split text takes the fast path too, once it fits.
TEST(fast_path_test, split_text_gives_the_lines_of_the_general_path)
{
  compare_with_general_path(false);
}

// Runs of two-byte characters, which the scan steps over sixteen bytes at a
// time, ended by a unit that needs a closer look at every place of the
// first two blocks, behind an odd or even number of bytes; the lead bytes of
// the runs at both ends of their ranges, and break lists that take a lead
// byte out of the middle of a range, or hold a two-byte entry and a lead
// byte alone (the one first in the list matches), as overflow-break or as
// forced-break characters.
TEST(fast_path_test, runs_of_pairs_give_the_lines_of_the_general_path)
{
  const std::string pairs[] = {sjis(u8"漢字"), "\x82\x60\x9F\x40", "\xE0\x40\xFC\xFC"};
  const std::string enders[] = {"a", " ", sjis(u8"、"), sjis(u8"　"), sjis(u8"ｶﾞ"), "\x81\x5B", "\x9F"};
  // "\x81\x20" is 0x81 alone.
  const std::optional<std::string> overflow_lists[] = {std::nullopt, std::string(" a"),
                                                       std::string("\x8A\xBF\x81\x41"),
                                                       std::string("\x81\x20\x81\x41"),
                                                       std::string("\x81\x41\x81\x20")};
  const std::string forced_lists[] = {"", "\x81\x41\x81\x20", "\x81\x20\x81\x41"};
  const i16 widths[] = {16, 17, 18, 30, 33, 40};
  cells_fixture fixture;
  for (const std::string& pair : pairs) {
    for (const std::string& ender : enders) {
      for (std::size_t before = 0; before < 20; ++before) {
        std::string text = std::string(before % 2, 'x');
        for (std::size_t i = 0; i < before / 2; ++i)
          text += pair;
        text += ender;
        while (text.size() < 80)
          text += pair;
        for (i16 width : widths) {
          for (const auto& overflow : overflow_lists) {
            for (const std::string& forced : forced_lists) {
              SCOPED_TRACE(escaped(text) + " width " + std::to_string(width) + " overflow " +
                           (overflow ? escaped(*overflow) : "default") + " forced " + escaped(forced));
              EXPECT_EQ(lines_text(wrapped(fixture, text, width, false, false, 0, overflow, forced)),
                        lines_text(wrapped(fixture, text, width, false, true, 0, overflow, forced)));
            }
          }
        }
      }
    }
  }
}

// A row through the record loop's layout (lay_out_row, which puts a row of
// one line together straight) against the grid (lay_out_row_in_grid): the
// same printed line count and the same bytes.
TEST(fast_path_test, straight_row_prints_as_the_grid_does)
{
  struct row {
    const char* name;
    std::vector<field> fields;
    std::vector<std::string> items;
    bool no_trim = false;
    bool carry_over = false;
    std::string forced = "";
    i16 indent = 0;
  };
  const std::string kanji = sjis(u8"漢字");
  const std::string long_item(2048, 'm');
  const std::vector<field> narrow = {data_field(3), data_field(3), literal_field("|"), data_field(3)};
  const std::vector<field> wide_row(6, data_field(200));
  // A literal given as "!x": its text "x", its width 2.
  field literal_behind_mark = literal_field("x");
  literal_behind_mark.width = 2;
  const row rows[] = {
      {"cut, aligned and literal cells", {data_field(9, 'C'), data_field(12, 'C'), literal_field("|"), data_field(-12, 'C')},
       {"12345678", kanji + kanji + kanji + kanji + kanji + kanji + kanji, "1,234"}},
      {"a cut cell past its column", {data_field(5, 'C'), data_field(4, 'C')}, {"abcdefgh", kanji + kanji + "x"}},
      // 0x88 0x9F: both bytes in the lead range, so only the run from the
      // start tells which one starts a character.
      {"cuts at two-byte units",
       {data_field(4, 'C'), data_field(3, 'C'), data_field(3, 'C'), data_field(3, 'C'), data_field(-2, 'C'), data_field(1, 'C')},
       {"a\x88\x9f\x88\x9f", "a\x88\x9f\x88\x9f", "ab\x88\x9f", "\xb6\xde\xb6\xde", "     ab", "\x88\x9fz"}},
      // Rows of cut cells and literals alone, each at a place fixed for the run.
      {"a literal wider than its text, right-aligned cells shorter and longer than their columns",
       {data_field(3, 'C'), literal_behind_mark, data_field(-4, 'C'), literal_field("|"), data_field(-3, 'C'),
        literal_behind_mark},
       {"abcdef", "ab", "a\x88\x9f\x88\x9f"}},
      {"the same untrimmed, the last cell shorter than its column",
       {data_field(3, 'C'), literal_behind_mark, data_field(-4, 'C'), literal_field("|"), data_field(5, 'C')},
       {"abcdef", "ab", "ab"}, true},
      {"an item that holds an LF, no line break forced", {data_field(4, 'C'), literal_field("|"), data_field(2, 'C')},
       {"a\nb", "z"}},
      {"a literal that holds an LF", {data_field(3, 'C'), literal_field("a\nb"), data_field(2, 'C')}, {"xy", "z"}},
      {"a reduced cell", {data_field(6, 'N', 2), data_field(3)}, {sjis(u8"アイウエオ"), "z"}},
      {"right-aligned cells, reduced and wrapped", {data_field(-6, 'N', 2), data_field(-3), literal_field("||")},
       {sjis(u8"アイウエ"), "abcdefg"}},
      {"trailing blanks of the last cells", {data_field(4), data_field(4), data_field(6)},
       {"ab", " ", "x" + sjis(u8"　　")}},
      {"a 0x81 0x40 that is no full-width space", {data_field(3), data_field(8)}, {"a", sjis(u8"メ") + "@"}},
      {"nothing but blanks", {data_field(4), literal_field(""), data_field(4)}, {"  ", ""}},
      {"nothing but blanks, untrimmed", {data_field(4), data_field(4)}, {"", ""}, true},
      {"untrimmed", {data_field(4), literal_field(":"), data_field(5)}, {"ab", "c "}, true},
      {"fields of width 0", {data_field(0), data_field(3), data_field(0)}, {"a", "b", "c"}},
      {"a wrapped cell after straight ones", narrow, {"ab", "x", "abcdef"}},
      {"a wrapped cell first", narrow, {"abcdef", "x", "y"}},
      {"cells of different heights", {data_field(3), literal_field("|"), data_field(4), data_field(2)},
       {"abcdefgh", "uvwxyz1234567", "pq"}},
      {"cells of different heights, untrimmed", {data_field(3), literal_field("|"), data_field(4), data_field(2)},
       {"abcdefgh", "uvwxyz1234567", "pq"}, true},
      {"a line of blanks below the first, and text right of it", {data_field(3), data_field(3), data_field(3)},
       {"a/ /b", "x", "p/q/r"}, false, false, "/"},
      {"a line of blanks below the first, untrimmed", {data_field(3), data_field(3)}, {"a/ /b", "x"}, true, false,
       "/"},
      {"a line that does not print at the bottom", {data_field(8), data_field(2)}, {"abcdefgh ", "z"}},
      {"wrapped cells, the first line empty", {data_field(4), data_field(4)}, {"/abc", "/de"}, false, false, "/"},
      {"a forced break that leaves one line", {data_field(6), data_field(3)}, {"abc", "de"}, false, false, "/"},
      {"a forced break that splits", {data_field(6), data_field(3)}, {"ab/cd", "e"}, false, false, "/"},
      {"a spill under carry-over", {data_field(4), data_field(6), literal_field("|")}, {"abcdefg", "xyzw"}, false,
       true},
      {"a whole item under carry-over, wider than a straight row", {data_field(10), literal_field("|")},
       {long_item}, false, true},
      {"a wrapped cell before a whole item under carry-over, wider than a straight row",
       {data_field(3), data_field(10), literal_field("|")}, {"ab/cd/e", long_item}, false, true, "/"},
      {"wrapped cells behind an indent", {data_field(12), data_field(3)}, {"aaaa bbbb cccc dddd", "xyzuvw"}, false,
       false, "", 2},
      // Classic reading: an LF is a unit of one byte, and the stream
      // writes it as CR LF. The line below takes the work area's way.
      {"a line below whose second text holds an LF", {data_field(3), data_field(3)}, {"abcdef", "xyz\nuv"}},
      {"a literal that holds an LF", {data_field(3), literal_field("|\n|"), data_field(3)}, {"ab", "cd"}},
      {"a row wider than a straight row", wide_row,
       {std::string(200, 'a'), std::string(200, 'b'), std::string(200, 'c'), std::string(200, 'd'),
        std::string(200, 'e'), std::string(150, 'f')}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // 0: the grid; 1: straight; 2: straight, the record loop's settings
    // prepared (the plan of the fields, where they allow one).
    std::string printed[3];
    i16 printed_lines[3] = {};
    for (int straight = 0; straight < 3; ++straight) {
      cells_fixture fixture;
      settings.no_trim = r.no_trim;
      settings.carry_over = r.carry_over;
      settings.forced_breaks = breaks(r.forced);
      settings.indent = r.indent;
      fixture.set_fields(r.fields);
      if (straight == 2)
        prepare_row_layout();
      // A row of one line first, so that the row after it is tried straight.
      fixture.set_items(std::vector<std::string>(r.fields.size(), ""));
      lay_out_row();
      fixture.set_items(r.items);
      output_capture capture;
      i16 row_lines = straight != 0 ? lay_out_row() : lay_out_row_in_grid();
      printed_lines[straight] = assemble_row(row_lines);
      print_row(row_lines);
      printed[straight] = capture.text();
      finish_row_layout();
    }
    for (int straight = 1; straight < 3; ++straight) {
      EXPECT_EQ(printed_lines[straight], printed_lines[0]) << straight;
      EXPECT_EQ(escaped(printed[straight]), escaped(printed[0])) << straight;
    }
  }
}

}  // namespace
}  // namespace gridlay
