// The PDF output drawn from bytes: its sheets, its text layer, its rules and
// its grid, as the platform's PDF tools read them.
#include <cmath>
#include <string>
#include <vector>

#include "pdf/pdf_fixture.hpp"
#include "text/text_utf8_tables.hpp"
#include "text/utf8.hpp"
#include "support/run_capture.hpp"

namespace gridlay::testing {
namespace {

constexpr int dpi = 144;  // two pixels a point
constexpr std::string_view thin = "\x86\xA2";
constexpr std::string_view double_line = "\x86\xA3";
constexpr std::string_view mark = "\x86\xAB";

TEST(pdf_sheets, one_sheet_for_each_page)
{
  SKIP_WITHOUT_PDF_TOOLS();
  std::string two_hundred_lines;
  for (int i = 0; i < 200; ++i)
    two_hundred_lines += "line " + std::to_string(i) + "\r\n";
  std::string hundred_lines;
  for (int i = 0; i < 100; ++i)
    hundred_lines += "row\r\n";
  std::string long_page;  // longer than any sheet holds at the smallest type
  for (int i = 0; i < 300; ++i)
    long_page += "row\r\n";
  const long per_sheet = sheet_lines(paper_sizes[0], false, type_size_max);
  // A page that goes on over sheets keeps the run's type; each of its sheets
  // gives a line to its label.
  const long at_run_type = sheet_lines(paper_sizes[0], false, choose_type(pdf_paper::a4, {}, 10, 60).size) - 1;
  struct sheet_case {
    const char* name;
    std::string bytes;
    long page_length;
    long sheets;
  };
  const sheet_case cases[] = {
      {"one page", "a\r\nb\r\n", 0, 1},
      {"a form feed before each later page", "a\r\n\fb\r\n\fc\r\n", 10, 3},
      {"a page of nothing between two form feeds", "a\r\n\f\fb\r\n", 10, 3},
      {"no sheet after a form feed that ends the output", "a\r\n\f", 10, 1},
      {"nothing at all is one empty sheet", "", 0, 1},
      {"without page breaks the lines go on over sheets", two_hundred_lines, 0,
       (200 + per_sheet - 1) / per_sheet},
      {"a page longer than the sheet holds at the run's type: a smaller type", hundred_lines, 60, 1},
      {"a page longer than the smallest type holds goes on", long_page, 60, (300 + at_run_type - 1) / at_run_type},
  };
  for (const sheet_case& c : cases) {
    drawn_pdf drawn = draw_bytes("sheets", c.bytes, {}, 10, c.page_length);
    EXPECT_EQ(drawn.result.status, pdf_status::ok) << c.name;
    EXPECT_EQ(drawn.result.sheets, c.sheets) << c.name;
    EXPECT_EQ(pdf_pages(drawn.path).pages, c.sheets) << c.name;
  }
}

// A page over several sheets breaks before a row or before a group heading,
// which keeps its first row with it; a row taller than a sheet goes on over
// the next.
TEST(pdf_sheets, a_sheet_begins_with_a_row)
{
  SKIP_WITHOUT_PDF_TOOLS();
  const long per_sheet = sheet_lines(paper_sizes[0], false, type_size_max);
  std::string document;
  ASSERT_EQ(open_pdf({}, pdf_sink{{}, -1, &document}), pdf_status::ok);
  describe_pdf_table(10, 0);
  mark_pdf_lines(pdf_mark::heading);
  put_pdf_bytes("Title\r\nHeads\r\n");
  mark_pdf_lines(pdf_mark::body);
  auto row = [](std::string_view name, long lines) {
    mark_pdf_lines(pdf_mark::row);
    for (long i = 0; i < lines; ++i)
      put_pdf_bytes(std::string(name) + std::to_string(i) + "\r\n");
  };
  // On sheet 1 under the headings: A; B does not fit below it.
  row("A", per_sheet - 30);
  // B is taller than a sheet: it begins sheet 2 and goes on over sheet 3.
  row("B", per_sheet + 10);
  // Under the rest of B on sheet 3, D, then a group heading that would
  // fit there but its first row would not: both begin sheet 4, with C.
  const long room = per_sheet - 1 - 2;  // a later sheet, under the headings and over its label
  const long b_rest = per_sheet + 10 - room;
  row("D", room - b_rest - 2);
  mark_pdf_lines(pdf_mark::group);
  put_pdf_bytes("\r\nGroup\r\n");
  row("G", 1);
  row("C", 3);
  pdf_result result = close_pdf();
  const std::string path = write_test_file("rows.pdf", document);
  ASSERT_EQ(result.sheets, 4);
  // Each sheet: the headings, its lines, its label.
  const std::pair<std::string, std::string> firsts[] = {{"A0", "A" + std::to_string(per_sheet - 31)},
                                                        {"B0", "B" + std::to_string(room - 1)},
                                                        {"B" + std::to_string(room), "D" + std::to_string(room - b_rest - 3)},
                                                        {"Group", "C2"}};
  for (long s = 1; s <= 4; ++s) {
    SCOPED_TRACE("sheet " + std::to_string(s));
    std::vector<std::string> lines = text_lines(pdf_text(path, s));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Title");
    EXPECT_EQ(lines[1], "Heads");
    EXPECT_EQ(lines[2], firsts[s - 1].first);
    EXPECT_EQ(lines[lines.size() - 2], firsts[s - 1].second);
    EXPECT_EQ(lines.back(), "page 1, sheet " + std::to_string(s));
  }
}

TEST(pdf_sheets, paper_and_orientation)
{
  SKIP_WITHOUT_PDF_TOOLS();
  pdf_options b5;
  b5.paper = pdf_paper::b5;
  pdf_options a3_landscape;
  a3_landscape.paper = pdf_paper::a3;
  a3_landscape.orientation = pdf_orientation::landscape;
  struct paper_case {
    const char* name;
    pdf_options options;
    long width;
    double sheet_width;
    double sheet_height;
  };
  const paper_case cases[] = {
      {"A4 upright by default", {}, 40, 595.276, 841.89},
      {"A4 turned for the widest table", {}, 256, 841.89, 595.276},
      {"B5 as asked", b5, 40, 515.906, 728.504},
      {"A3 turned as asked", a3_landscape, 40, 1190.55, 841.89},
  };
  for (const paper_case& c : cases) {
    drawn_pdf drawn = draw_bytes("paper", "abc\r\n", c.options, c.width, 0);
    page_facts facts = pdf_pages(drawn.path);
    EXPECT_NEAR(facts.width, c.sheet_width, 0.5) << c.name;
    EXPECT_NEAR(facts.height, c.sheet_height, 0.5) << c.name;
  }
}

TEST(pdf_text_layer, every_line_in_order)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // Kanji, kana of both widths, symbols of the CP932 set, the byte 0x5C.
  const std::string lines[] = {
      sjis(u8"社員名簿                 page 1"),
      sjis(u8"鈴木一郎  ｽｽﾞｷ  ¥12,000"),
      sjis(u8"αβγ №1 “引用” ①②"),
      std::string(thin) + std::string(thin) + "END",
      "C:\\TEMP a_b",
  };
  std::string bytes;
  for (const std::string& line : lines)
    bytes += line + "\r\n";
  drawn_pdf yen = draw_bytes("text", bytes, {}, 40, 0);
  const std::vector<std::string> want = {
      "社員名簿 page 1", "鈴木一郎 ｽｽﾞｷ ¥12,000", "αβγ №1 “引用” ①②", "END", "C:¥TEMP a_b",
  };
  EXPECT_EQ(text_lines(pdf_text(yen.path)), want);

  pdf_options backslash;
  backslash.backslash = true;
  drawn_pdf drawn = draw_bytes("text_backslash", "C:\\TEMP \\12\r\n", backslash, 40, 0);
  EXPECT_EQ(text_lines(pdf_text(drawn.path)), std::vector<std::string>{"C:\\TEMP \\12"});
}

// The pixel rows and columns of one line of the grid.
struct line_box {
  long top = 0;
  long bottom = 0;
  long middle = 0;
};

line_box box_of(const sheet_geometry& grid, long line)
{
  const double top = grid.top + static_cast<double>(line) * grid.pitch;
  return {to_pixels(top, dpi), to_pixels(top + grid.pitch, dpi), to_pixels(top + grid.pitch / 2, dpi)};
}

// A position found within two pixels of where it belongs.
void expect_pixel(long got, long want, const std::string& what = {})
{
  EXPECT_LE(std::abs(got - want), 2) << what << ": " << got << " for " << want;
}

long cell_x(const sheet_geometry& grid, long cell) { return to_pixels(grid.left + static_cast<double>(cell) * grid.cell, dpi); }

TEST(pdf_rules, lines_and_marks_across_their_cells)
{
  SKIP_WITHOUT_PDF_TOOLS();
  const long width = 20;
  const std::string bytes = "AB" + repeated(thin, 5) + "CD\r\n" +  // cells 2 to 12
                            repeated(double_line, 4) + "\r\n" +    // cells 0 to 8
                            "  " + repeated(mark, 3) + "\r\n" +    // cells 2 to 8
                            "ABCDEF\r___\r\n" +                    // underlined, cells 0 to 3
                            repeated(thin, 2) + repeated(double_line, 2) + "\r\n";  // one after the other
  drawn_pdf drawn = draw_bytes("rules", bytes, {}, width, 0);
  const sheet_geometry grid = sheet_grid_of(drawn.result, paper_sizes[0].short_side, width);
  const gray_page page = render_page(drawn.path, 1, dpi);
  ASSERT_GT(page.width, 0);

  // The thin rule: one unbroken run along the line's middle, exactly
  // across its ten cells, and one band of ink down through it.
  line_box line = box_of(grid, 0);
  auto runs = ink_runs_in_row(page, line.middle, cell_x(grid, 2) - 1, cell_x(grid, 12) + 1);
  ASSERT_EQ(runs.size(), 1u);
  expect_pixel(runs[0].first, cell_x(grid, 2));
  expect_pixel(runs[0].second, cell_x(grid, 12));
  EXPECT_EQ(ink_runs_in_column(page, cell_x(grid, 7), line.top, line.bottom).size(), 1u);

  // The division rule: two bands down through it, each unbroken across.
  line = box_of(grid, 1);
  auto bands = ink_runs_in_column(page, cell_x(grid, 4), line.top, line.bottom);
  ASSERT_EQ(bands.size(), 2u);
  for (auto band : bands) {
    runs = ink_runs_in_row(page, (band.first + band.second) / 2);
    ASSERT_FALSE(runs.empty());
    expect_pixel(runs[0].first, cell_x(grid, 0));
    expect_pixel(runs[0].second, cell_x(grid, 8));
  }

  // Three solid marks, each centred in its two cells.
  line = box_of(grid, 2);
  runs = ink_runs_in_row(page, line.middle);
  ASSERT_EQ(runs.size(), 3u);
  for (long i = 0; i < 3; ++i) {
    const double centre = (static_cast<double>(runs[static_cast<std::size_t>(i)].first) +
                           static_cast<double>(runs[static_cast<std::size_t>(i)].second)) / 2;
    EXPECT_NEAR(centre, static_cast<double>(cell_x(grid, 3 + 2 * i)), 2.0) << i;
  }

  // The underline: a run under the first three letters, below the text.
  line = box_of(grid, 3);
  bool underlined = false;
  for (long y = line.middle; y < line.bottom && !underlined; ++y) {
    runs = ink_runs_in_row(page, y);
    underlined = runs.size() == 1 && std::abs(runs[0].first - cell_x(grid, 0)) <= 2 &&
                 std::abs(runs[0].second - cell_x(grid, 3)) <= 2;
  }
  EXPECT_TRUE(underlined);

  // A thin rule and then a division rule: the one ends where the other
  // begins.
  line = box_of(grid, 4);
  runs = ink_runs_in_row(page, line.middle);
  ASSERT_EQ(runs.size(), 1u);
  expect_pixel(runs[0].first, cell_x(grid, 0));
  expect_pixel(runs[0].second, cell_x(grid, 4));
  bands = ink_runs_in_column(page, cell_x(grid, 6), line.top, line.bottom);
  ASSERT_EQ(bands.size(), 2u);
  runs = ink_runs_in_row(page, (bands[0].first + bands[0].second) / 2);
  ASSERT_EQ(runs.size(), 1u);
  expect_pixel(runs[0].first, cell_x(grid, 4));
  expect_pixel(runs[0].second, cell_x(grid, 8));

  // The rules and marks are no text.
  EXPECT_EQ(text_lines(pdf_text(drawn.path)), (std::vector<std::string>{"AB CD", "ABCDEF"}));
}

TEST(pdf_grid, columns_line_up_whatever_the_characters)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // In every row a column starts at cell 8 and another at cell 12, after
  // characters that fonts draw at many widths.
  const std::string rows[] = {
      "ABCDEF  X   Y",
      sjis(u8"ｱｲｳｴｵｶ  X   Y"),
      sjis(u8"αβγ  X   Y"),
      sjis(u8"№“”  X   Y"),
      sjis(u8"漢字か  X   Y"),
      sjis(u8"ｰ①¥iW  X   Y"),
  };
  std::string bytes;
  for (const std::string& row : rows)
    bytes += row + "\r\n";
  const long width = 13;
  drawn_pdf drawn = draw_bytes("grid", bytes, {}, width, 0);
  const sheet_geometry grid = sheet_grid_of(drawn.result, paper_sizes[0].short_side, width);
  const gray_page page = render_page(drawn.path, 1, dpi);
  ASSERT_GT(page.width, 0);
  for (long column : {8L, 12L}) {
    std::vector<long> edges;
    for (long row = 0; row < static_cast<long>(std::size(rows)); ++row) {
      line_box line = box_of(grid, row);
      edges.push_back(first_ink_from(page, cell_x(grid, column - 2), line.top, line.bottom));
    }
    for (std::size_t row = 1; row < edges.size(); ++row)
      EXPECT_LE(std::abs(edges[row] - edges[0]), 1) << "column " << column << ", row " << row;
    // The edge lies in the column's first cell.
    EXPECT_GE(edges[0], cell_x(grid, column));
    EXPECT_LT(edges[0], cell_x(grid, column + 1));
  }
}

// At 600 dpi a hair between two pieces of a line shows: every line of the
// grid must be one run of ink.
constexpr int fine_dpi = 600;

long fine(double points) { return to_pixels(points, fine_dpi); }

TEST(pdf_grid, separators_and_box_lines_close_into_a_grid)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // A table of odd width (13): a rule, a row of two lines with the bars |
  // (cell 4) and ｜ (cells 9 and 10) on both, a rule; then a box of
  // box-drawing characters (cells 0 to 9) with a tee in each side; then a
  // rule of heavy box lines (cells 0 to 12).
  const long width = 13;
  const std::string bytes = repeated(thin, 6) + "\r\n" +                 // line 0
                            sjis(u8"AAAA|BBBB｜CC") + "\r\n" +           // line 1
                            sjis(u8"aaaa|bbbb｜cc") + "\r\n" +           // line 2
                            repeated(thin, 6) + "\r\n" +                 // line 3
                            sjis(u8"┌─┬─┐") + "\r\n" +                 // line 4
                            sjis(u8"│Ａ│Ｂ│") + "\r\n" +               // line 5
                            sjis(u8"├─┼─┤") + "\r\n" +                 // line 6
                            sjis(u8"└─┴─┘") + "\r\n" +               // line 7
                            "\r\n" + sjis(u8"━━━━━━") + "\r\n";        // line 9: a rule of box lines
  drawn_pdf drawn = draw_bytes("grid_lines", bytes, {}, width, 0);
  const sheet_geometry grid = sheet_grid_of(drawn.result, paper_sizes[0].short_side, width);
  const gray_page page = render_page(drawn.path, 1, fine_dpi);
  ASSERT_GT(page.width, 0);
  auto x_at = [&](double cells) { return fine(grid.left + cells * grid.cell); };
  auto middle_of = [&](long line) { return fine(grid.top + (static_cast<double>(line) + 0.5) * grid.pitch); };
  const long slack = fine(1.0);  // a line's half thickness and the rendering's rounding

  // Each line of the grid: one run of ink from end to end, across every
  // crossing.
  struct line_case {
    const char* name;
    bool vertical;
    long at;    // pixel across
    long from;  // pixels along
    long to;
  };
  const line_case cases[] = {
      {"the bar | from the rule above its row to the rule below", true, x_at(4.5), middle_of(0), middle_of(3)},
      {"the bar ｜ from the rule above its row to the rule below", true, x_at(10), middle_of(0), middle_of(3)},
      {"the rule above the row, to the odd width's edge", false, middle_of(0), x_at(0), x_at(13)},
      {"the rule below the row, to the odd width's edge", false, middle_of(3), x_at(0), x_at(13)},
      {"the box's left side", true, x_at(1), middle_of(4), middle_of(7)},
      {"the box's middle, through ┬ ┼ ┴", true, x_at(5), middle_of(4), middle_of(7)},
      {"the box's right side", true, x_at(9), middle_of(4), middle_of(7)},
      {"the box's top", false, middle_of(4), x_at(1), x_at(9)},
      {"the box's middle, through ├ ┼ ┤", false, middle_of(6), x_at(1), x_at(9)},
      {"the box's bottom", false, middle_of(7), x_at(1), x_at(9)},
      {"a rule of box lines, to the odd width's edge", false, middle_of(9), x_at(0), x_at(13)},
  };
  for (const line_case& c : cases) {
    auto runs = c.vertical ? ink_runs_in_column(page, c.at, c.from - 2 * slack, c.to + 2 * slack)
                           : ink_runs(c.from - 2 * slack, c.to + 2 * slack, [&](long x) { return page.at(x, c.at) < dark_below; });
    ASSERT_EQ(runs.size(), 1u) << c.name;
    EXPECT_LE(std::abs(runs[0].first - c.from), slack) << c.name;
    EXPECT_LE(std::abs(runs[0].second - c.to), slack) << c.name;
  }
  // A bar stops at the edge of its line where nothing crosses the line
  // beside it: the box's left side ends at its corners.
  EXPECT_EQ(ink_runs_in_column(page, x_at(1), middle_of(7) + slack, middle_of(8)).size(), 0u);

  // The bars and box lines stay in the text layer.
  std::string text;
  for (char c : pdf_text(drawn.path))
    if (c != ' ' && c != '\n' && c != '\f')
      text.push_back(c);
  EXPECT_EQ(text.substr(0, std::string("AAAA|BBBB｜CCaaaa|bbbb｜cc┌─┬─┐").size()), "AAAA|BBBB｜CCaaaa|bbbb｜cc┌─┬─┐");
}

TEST(pdf_grid, double_box_lines_close_as_outlines)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // A box of double lines, as UTF-8 mode keeps them (one cell each):
  // ╔═╗ / ║A║ / ╚═╝. Its outer and inner outlines are each one run.
  reset_kept_clusters(true);
  auto kept = [](std::u8string_view utf8) {
    const unsigned code = keep_cluster(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()), 1);
    return code < 0x100 ? std::string(1, static_cast<char>(code))
                        : std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  };
  const std::string top_left = kept(u8"╔"), across = kept(u8"═"), top_right = kept(u8"╗");
  const std::string down = kept(u8"║"), bottom_left = kept(u8"╚"), bottom_right = kept(u8"╝");
  const std::string bytes = top_left + across + top_right + "\r\n" + down + "A" + down + "\r\n" + bottom_left + across +
                            bottom_right + "\r\n";
  const long width = 3;
  drawn_pdf drawn = draw_bytes("double_box", bytes, {}, width, 0);
  reset_kept_clusters();
  const sheet_geometry grid = sheet_grid_of(drawn.result, paper_sizes[0].short_side, width);
  const gray_page page = render_page(drawn.path, 1, fine_dpi);
  ASSERT_GT(page.width, 0);
  const double size = grid.pitch / line_pitch;
  const double apart = size * 0.08;  // half a double rule's gap
  auto x_at = [&](double cells, double offset) { return fine(grid.left + cells * grid.cell + offset); };
  auto y_at = [&](long line, double offset) { return fine(grid.top + (static_cast<double>(line) + 0.5) * grid.pitch + offset); };
  const long slack = fine(1.0);
  // (an inner line is looked along between the outer lines that cross it)
  struct outline_case {
    const char* name;
    bool vertical;
    long at, from, to;
    long margin;  // looked at this far past its ends
  };
  const long inner = fine(apart);
  const outline_case cases[] = {
      {"outer left", true, x_at(0.5, -apart), y_at(0, -apart), y_at(2, apart), 3 * slack},
      {"inner left", true, x_at(0.5, apart), y_at(0, apart), y_at(2, -apart), inner},
      {"outer right", true, x_at(2.5, apart), y_at(0, -apart), y_at(2, apart), 3 * slack},
      {"outer top", false, y_at(0, -apart), x_at(0.5, -apart), x_at(2.5, apart), 3 * slack},
      {"inner top", false, y_at(0, apart), x_at(0.5, apart), x_at(2.5, -apart), inner},
      {"outer bottom", false, y_at(2, apart), x_at(0.5, -apart), x_at(2.5, apart), 3 * slack},
  };
  for (const outline_case& c : cases) {
    auto runs = c.vertical ? ink_runs_in_column(page, c.at, c.from - c.margin, c.to + c.margin)
                           : ink_runs(c.from - c.margin, c.to + c.margin, [&](long x) { return page.at(x, c.at) < dark_below; });
    ASSERT_EQ(runs.size(), 1u) << c.name;
    EXPECT_LE(std::abs(runs[0].first - c.from), slack) << c.name;
    EXPECT_LE(std::abs(runs[0].second - c.to), slack) << c.name;
  }
}

// The ink of the first cell of the first line: the centre of its ink in its
// upper and its lower half, in pixels from the cell's left edge.
struct glyph_ink {
  double upper = 0.0;
  double lower = 0.0;
};

glyph_ink ink_of_first_cell(const gray_page& page, const sheet_geometry& grid)
{
  const long left = fine(grid.left);
  const long right = fine(grid.left + grid.cell);
  const long top = fine(grid.top);
  const long middle = fine(grid.top + grid.pitch * 0.55);
  const long bottom = fine(grid.top + grid.pitch);
  auto centre = [&](long from, long to) {
    double sum = 0.0;
    long count = 0;
    for (long y = from; y < to; ++y) {
      for (long x = left; x < right; ++x) {
        if (page.at(x, y) < dark_below) {
          sum += static_cast<double>(x - left);
          ++count;
        }
      }
    }
    return count > 0 ? sum / static_cast<double>(count) : -1.0;
  };
  return {centre(top, middle), centre(middle, bottom)};
}

TEST(pdf_glyphs, backslash_and_yen_sign_are_told_apart)
{
  SKIP_WITHOUT_PDF_TOOLS();
  pdf_options backslash;
  backslash.backslash = true;
  drawn_pdf yen = draw_bytes("yen", "\\\r\n", {}, 10, 0);
  drawn_pdf drawn = draw_bytes("backslash", "\\\r\n", backslash, 10, 0);
  const sheet_geometry grid = sheet_grid_of(drawn.result, paper_sizes[0].short_side, 10);
  const glyph_ink yen_ink = ink_of_first_cell(render_page(yen.path, 1, fine_dpi), grid);
  const glyph_ink backslash_ink = ink_of_first_cell(render_page(drawn.path, 1, fine_dpi), grid);
  const double cell = static_cast<double>(fine(grid.cell));
  // The yen sign stands upright: its upper and lower halves centred alike.
  ASSERT_GE(yen_ink.upper, 0.0);
  EXPECT_LT(std::abs(yen_ink.upper - yen_ink.lower), cell * 0.1);
  // The backslash leans: its upper half well left of its lower half.
  ASSERT_GE(backslash_ink.upper, 0.0);
  EXPECT_GT(backslash_ink.lower - backslash_ink.upper, cell * 0.2);
}

TEST(pdf_glyphs, underline_passes_below_the_descenders)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // Five letters with descenders, and a blank cell, all underlined.
  drawn_pdf drawn = draw_bytes("underline", "pjqgy \r______\r\n", {}, 10, 0);
  const sheet_geometry grid = sheet_grid_of(drawn.result, paper_sizes[0].short_side, 10);
  const gray_page page = render_page(drawn.path, 1, fine_dpi);
  ASSERT_GT(page.width, 0);
  constexpr int trace_below = 240;  // any trace of ink, the grey of an edge too
  auto traces = [&](long x) {
    return ink_runs(fine(grid.top + grid.pitch / 2), fine(grid.top + 1.5 * grid.pitch),
                    [&](long y) { return page.at(x, y) < trace_below; });
  };
  // The underline alone, under the blank cell.
  const auto alone = traces(fine(grid.left + 5.5 * grid.cell));
  ASSERT_EQ(alone.size(), 1u);
  // Under every letter the underline is a run of its own, apart from the
  // descenders by a gap that shows on paper (a twenty-fifth of the type).
  const long gap_min = fine(grid.pitch / line_pitch * 0.04);
  for (long x = fine(grid.left); x < fine(grid.left + 5 * grid.cell); ++x) {
    const auto runs = traces(x);
    ASSERT_FALSE(runs.empty()) << x;
    EXPECT_GE(runs.back().first, alone[0].first - 1) << "a descender reaches the underline at x " << x;
    if (runs.size() >= 2) {
      EXPECT_GT(runs.back().first - runs[runs.size() - 2].second, gap_min) << "at x " << x;
    }
  }
}

}  // namespace
}  // namespace gridlay::testing
