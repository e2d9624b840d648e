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
                                 i16 indent, const std::optional<std::string>& overflow)
{
  settings.indent = indent;
  settings.overflow_breaks = overflow ? breaks(*overflow) : default_overflow_breaks();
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

}  // namespace
}  // namespace gridlay
