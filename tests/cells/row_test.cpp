// Row assembly: fill, trim, the printable-line count and the printed row.
#include "cells_fixture.hpp"

namespace gridlay {
namespace {

using namespace cells_testing;

// Every case takes the same road: lay_out_row_in_grid fills the cells from the item buffers,
// assemble_row turns them into printable lines and counts these, and print_row writes them. The
// calls share the globals settings, field_table and the cell grid, so their order is fixed and
// each case needs its own fixture.
TEST(row_test, assembled_and_printed_rows)
{
  // Rows are filled in by position and the members with defaults may be left off at the end. A
  // case that sets carry_over therefore has to spell out no_trim, forced and indent before it.
  struct row {
    const char* name;
    std::vector<field> fields;
    std::vector<std::string> items;
    std::string printed;  // what print_row writes, LF for the line ends
    // What assemble_row returns, which may be less than the lines laid out: "a/ /b" split at "/"
    // has a middle line of one blank, which is neither counted nor written, so the case expects 2.
    // Untrimmed, empty items still give one line of fill.
    i16 printed_lines;
    bool no_trim = false;
    std::string forced = "";
    i16 indent = 0;
    bool carry_over = false;
  };
  // Ten bytes longer than the column of 150 it is put in, so that a second line of 10 bytes
  // remains; untrimmed, that line is filled with 140 blanks back to 150.
  const std::string wide(160, 'x');
  // In the spill cases "abcdefg" takes 7 bytes in a column of 4, so the next cell starts at byte 7
  // instead of 4. "xyzw" filled to 6 then puts the "|" at byte 13. Lines below the first keep the
  // plain columns, hence "xyz" behind 4 blanks.
  const row rows[] = {
      {"the road of one record", {data_field(10), literal_field(":"), data_field(-8)},
       {sjis(u8"鈴木一郎"), "12000"}, sjis(u8"鈴木一郎") + "  :   12000", 1},
      {"cells filled to their widths", {data_field(5), data_field(3)}, {"ab", "c"}, "ab   c", 1},
      {"fill after the last text is trimmed", {data_field(5), data_field(3)}, {"ab", ""}, "ab", 1},
      {"no trimming", {data_field(5), data_field(3)}, {"ab", ""}, "ab   ", 1, true},
      {"the last field is never filled", {data_field(5), data_field(3)}, {"ab", "c"}, "ab   c", 1, true},
      {"lines of a wrapped cell", {data_field(3), data_field(4)}, {"abcdef", "xy"}, "abcxy\ndef", 2},
      {"trailing full-width spaces of the last field", {data_field(3), data_field(8)},
       {"a", "xy" + sjis(u8"　　")}, "a  xy", 1},
      {"a 0x81 0x40 that is no full-width space stays", {data_field(3), data_field(8)},
       {"a", sjis(u8"メ") + "@"}, "a  " + sjis(u8"メ") + "@", 1},
      {"trailing space after a 0x81 second byte", {data_field(4)}, {sjis(u8"メ") + " "}, sjis(u8"メ"), 1},
      {"empty items and no literal text print nothing", {data_field(5), data_field(3)}, {"", ""}, "", 0},
      {"empty items, untrimmed", {data_field(5), data_field(3)}, {"", ""}, "     ", 1, true},
      {"literal on the first line only", {data_field(3), literal_field("|"), data_field(3)},
       {"abcdef", "xyzuvw"}, "abc|xyz\ndef uvw", 2},
      {"literal below which nothing stands", {data_field(3), literal_field("|"), data_field(3)},
       {"abcdef", "x"}, "abc|x\ndef", 2},
      {"middle line of blanks only", {data_field(5)}, {"a/ /b"}, "a\nb", 2, false, "/"},
      {"blank line in the first field but text to its right", {data_field(3), data_field(3)},
       {"a/ /b", "x/y/z"}, "a  x\n   y\nb  z", 3, false, "/"},
      {"a taller cell to the right of a shorter one", {data_field(3), data_field(3), data_field(2)},
       {"abcdef", "uvwxyz123", "pq"}, "abcuvwpq\ndefxyz\n   123", 3},
      {"lines after an empty line of a cell are shown", {data_field(3), data_field(2)}, {"a//b", "x"},
       "a  x\nb", 2, false, "/"},
      {"an empty line of a cell is filled when untrimmed", {data_field(3), data_field(2)}, {"a//b", "x"},
       "a  x\n   \nb  ", 3, true, "/"},
      {"no newline after a bottom line that does not print", {data_field(8)}, {"abcdefgh "}, "abcdefgh", 1,
       false, "", 1},
      {"first field of width 0", {data_field(0), data_field(3)}, {"a", "b"}, "b", 1},
      {"first field of width 0, untrimmed", {data_field(0), data_field(3)}, {"a", "b"}, "b", 1, true},
      {"empty literal first", {literal_field(""), data_field(3)}, {"abcdef"}, "abc\ndef", 2},
      {"field wider than 99 bytes", {data_field(150), literal_field("|")}, {wide},
       std::string(150, 'x') + "|\n" + std::string(10, 'x'), 2},
      {"field wider than 99 bytes, untrimmed", {data_field(150), data_field(1)}, {wide, "z"},
       std::string(150, 'x') + "z\n" + std::string(10, 'x') + std::string(140, ' '), 2, true},
      {"a spill shifts the first line only", {data_field(4), data_field(6), literal_field("|")},
       {"abcdefg", "xyzw"}, "abcdefgxyzw  |", 1, false, "", 0, true},
      {"a spill into a wrapped last cell", {data_field(4), data_field(6)}, {"abcdefg", "uvwxyz"},
       "abcdefguvw\n    xyz", 2, false, "", 0, true},
      {"hanging punctuation stays wider than the column", {data_field(6), data_field(3)},
       {"abcde" + sjis(u8"、") + "fgh", "z"}, "abcde" + sjis(u8"、") + "z\nfgh", 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    cells_fixture fixture;
    // The settings come after the fixture, whose constructor calls reset_settings and would wipe
    // them.
    settings.no_trim = r.no_trim;
    settings.forced_breaks = breaks(r.forced);
    settings.indent = r.indent;
    settings.carry_over = r.carry_over;
    fixture.set_fields(r.fields);
    fixture.set_items(r.items);
    // The grid is called directly because lay_out_row may put a row of one line together without
    // it.
    i16 row_lines = lay_out_row_in_grid();
    EXPECT_EQ(assemble_row(row_lines), r.printed_lines);
    output_capture capture;
    // Takes the laid-out count, not the printed one that assemble_row returned.
    print_row(row_lines);
    EXPECT_EQ(escaped(capture.text()), escaped(dos(r.printed)));
  }
}

TEST(row_test, lines_of_an_earlier_row_are_not_shown)
{
  // One fixture for both rows, since a new one would replace the grid and with it the lines that
  // must not come back.
  cells_fixture fixture;
  fixture.set_fields({data_field(3), data_field(3)});
  fixture.set_items({"abcdefghi", "x"});
  i16 row_lines = lay_out_row_in_grid();
  assemble_row(row_lines);
  // A shorter row in the same grid: the first cell's earlier lines 1 and 2
  // and the second cell's stale lines must not come back.
  fixture.set_items({"u", "vwxyz"});
  row_lines = lay_out_row_in_grid();
  EXPECT_EQ(assemble_row(row_lines), 2);
  output_capture capture;
  print_row(row_lines);
  EXPECT_EQ(escaped(capture.text()), escaped(dos("u  vwx\n   yz")));
}

}  // namespace
}  // namespace gridlay
