// Whole runs with --pdf: the PDF of a table against the text of the same run
// (its pages, its text, its rules, its columns), the size of the type, and
// the runs that fail or only report.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/pdf_fixture.hpp"
#include "support/cp932.hpp"
#include "support/run_capture.hpp"

namespace gridlay::testing {
namespace {

constexpr int dpi = 144;  // two pixels a point

std::string source_file(const std::string& path)
{
  std::ifstream file(std::string(GRIDLAY_SOURCE_DIR) + "/" + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Shift-JIS bytes as UTF-8, through the platform's iconv.
std::string utf8_of(std::string_view sjis_bytes)
{
  iconv_t converter = ::iconv_open("UTF-8", "CP932");
  std::string in(sjis_bytes);
  std::string out(in.size() * 3 + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t from_left = in.size();
  std::size_t to_left = out.size();
  ::iconv(converter, &from, &from_left, &to, &to_left);
  ::iconv_close(converter);
  out.resize(out.size() - to_left);
  return out;
}

// ---- What the text of a run says a sheet shows ----

enum class line_kind { text, thin_rule, division_rule };

struct text_line {
  std::string bytes;        // the line as written, without its line end
  std::string first_layer;  // up to a lone CR
  long underline = 0;       // "_" bytes written over it after a lone CR
  std::vector<long> mark_bytes;  // where group marks (0x86AB) stand in it
  long rule_bytes = 0;      // the bytes of a line of rule codes alone
  line_kind kind = line_kind::text;
};

bool pair_at(std::string_view bytes, std::size_t i, std::string_view code) { return bytes.substr(i, 2) == code; }

// The bytes of the character at i: two from a Shift-JIS lead byte on.
std::size_t char_length(std::string_view bytes, std::size_t i)
{
  const auto b = static_cast<unsigned char>(bytes[i]);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
}

text_line read_text_line(std::string_view bytes)
{
  text_line line;
  line.bytes = bytes;
  std::size_t cr = bytes.find('\r');
  line.first_layer = bytes.substr(0, cr);
  if (cr != std::string_view::npos)
    line.underline = static_cast<long>(std::count(bytes.begin() + static_cast<long>(cr), bytes.end(), '_'));
  std::string_view first = line.first_layer;
  bool thin_only = !first.empty();
  bool division_only = !first.empty();
  for (std::size_t i = 0; i < first.size();) {
    const std::size_t length = char_length(first, i);
    thin_only = thin_only && pair_at(first, i, "\x86\xA2");
    division_only = division_only && pair_at(first, i, "\x86\xA3");
    if (pair_at(first, i, "\x86\xAB"))
      line.mark_bytes.push_back(static_cast<long>(i));
    i += length;
  }
  if (thin_only || division_only) {
    line.kind = thin_only ? line_kind::thin_rule : line_kind::division_rule;
    line.rule_bytes = static_cast<long>(first.size());
  }
  return line;
}

// The text's pages, each a list of its lines.
std::vector<std::vector<text_line>> text_pages(std::string_view text)
{
  std::vector<std::vector<text_line>> pages(1);
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "\r\n") {
      pages.back().push_back(read_text_line(line));
      line.clear();
      ++i;
    } else if (text[i] == '\f') {
      pages.emplace_back();
    } else {
      line.push_back(text[i]);
    }
  }
  return pages;
}

// A text line as the sheet shows it in its text layer: in UTF-8, without
// the rule and mark codes, which draw no text.
std::string shown_text(const text_line& line)
{
  std::string kept;
  std::string_view first = line.first_layer;
  for (std::size_t i = 0; i < first.size();) {
    const std::size_t length = char_length(first, i);
    if (!pair_at(first, i, "\x86\xA2") && !pair_at(first, i, "\x86\xA3") && !pair_at(first, i, "\x86\xAB"))
      kept.append(first.substr(i, length));
    i += length;
  }
  return utf8_of(kept);
}

// The words of a page's text lines in order, in UTF-8, blanks left out: what
// the text layer must hold. 0x5C is ¥.
std::string words_of(const std::vector<text_line>& page)
{
  std::string words;
  for (const text_line& line : page) {
    for (char c : shown_text(line)) {
      if (c == '\\')
        words += "\xC2\xA5";
      else if (c != ' ' && c != '\a' && c != '\t')
        words += c;
    }
  }
  // A full-width space is a blank as well.
  for (std::size_t at; (at = words.find("\xE3\x80\x80")) != std::string::npos;)
    words.erase(at, 3);
  return words;
}

std::string words_of_text_layer(const std::string& text)
{
  std::string words;
  for (const std::string& line : text_lines(text)) {
    for (char c : line) {
      if (c != ' ')
        words += c;
    }
  }
  return words;
}

// ---- The runs ----

struct table_case {
  const char* name;
  std::vector<std::string> long_options;  // before --pdf
  std::vector<std::string> args;          // the classic arguments
  std::vector<named_file> files;
  long width;        // the table's width in bytes
  long page_length;  // its /L
};

std::vector<named_file> example_files(const std::string& folder, const std::string& name)
{
  return {{name + ".csv", source_file(folder + name + ".csv")}, {name + ".frm", source_file(folder + name + ".frm")}};
}

// Records for the tables below: three groups of name and amount.
std::string grouped_records(int count)
{
  std::string data;
  const char* groups[] = {"東京都", "大阪府", "北海道"};
  for (int i = 0; i < count; ++i)
    data += sjis(std::string(groups[i * 3 / count]) + ",社員" + std::to_string(i) + "," + std::to_string(1000 + i * 7) + "\r\n");
  return data;
}

std::vector<table_case> table_cases()
{
  const std::string names = sjis(u8"/T県,氏名,金額");
  return {
      {"example staff", {}, {"staff.csv", "staff.frm"}, example_files("examples/", "staff"), 46, 0},
      {"example invoice", {}, {"invoice.csv", "invoice.frm"}, example_files("examples/", "invoice"), 37, 0},
      {"example memo", {}, {"memo.csv", "memo.frm"}, example_files("examples/", "memo"), 41, 0},
      {"example staff in UTF-8", {"--utf8"}, {"staff.csv", "staff.frm"}, example_files("examples/utf8/", "staff"), 46, 0},
      {"title, date, headings, groups and rules over pages",
       {},
       {"data.csv", "10", "12", sjis(u8"：").c_str(), "-8", names, "/H" + sjis(u8"社員一覧"), "/D", "/G1", "/K", "/L16"},
       {{"data.csv", grouped_records(12)}},
       32, 16},
      {"a group continued on a new page",
       {"--continued-groups"},
       {"data.csv", "10", "12", "-8", names, "/G1", "/L9"},
       {{"data.csv", grouped_records(24)}},
       30, 9},
      {"underline mode over pages", {}, {"data.csv", "10", "12", "-8", names, "/U", "/L10"},
       {{"data.csv", grouped_records(20)}}, 30, 10},
      {"/L80 of many records", {}, {"data.csv", "12", "12", "-8", "/L80"}, {{"data.csv", grouped_records(200)}}, 32, 80},
  };
}

struct pdf_run {
  captured_run text;  // the same run written as Shift-JIS text
  captured_run pdf;
  std::string path;   // the PDF
};

pdf_run run_both(const table_case& c, const std::string& file_name)
{
  pdf_run run;
  std::vector<std::string> text_args = {"gridlay"};
  text_args.insert(text_args.end(), c.long_options.begin(), c.long_options.end());
  std::vector<std::string> pdf_args = text_args;
  text_args.push_back("--output-encoding=sjis");
  pdf_args.insert(pdf_args.end(), {"--pdf", "-"});
  text_args.insert(text_args.end(), c.args.begin(), c.args.end());
  pdf_args.insert(pdf_args.end(), c.args.begin(), c.args.end());
  run.text = run_captured(text_args, c.files);
  run.pdf = run_captured(pdf_args, c.files);
  run.path = write_test_file(file_name, run.pdf.output);
  return run;
}

TEST(pdf_runs, pages_and_text_as_the_text_has_them)
{
  SKIP_WITHOUT_PDF_TOOLS();
  for (const table_case& c : table_cases()) {
    SCOPED_TRACE(c.name);
    pdf_run run = run_both(c, "pages.pdf");
    ASSERT_EQ(run.text.status, 0);
    ASSERT_EQ(run.pdf.status, 0);
    EXPECT_EQ(run.pdf.errors, "");
    auto pages = text_pages(run.text.output);
    ASSERT_EQ(pdf_pages(run.path).pages, static_cast<long>(pages.size()));
    for (std::size_t p = 0; p < pages.size(); ++p) {
      EXPECT_EQ(words_of_text_layer(pdf_text(run.path, static_cast<long>(p + 1))), words_of(pages[p]))
          << "page " << p + 1;
    }
  }
}

// The grid of a run's sheets, as the PDF output lays it for the table.
sheet_geometry run_grid(const table_case& c, const std::string& path)
{
  pdf_result result;
  result.type = choose_type(pdf_paper::a4, pdf_orientation::automatic, c.width, c.page_length);
  const page_facts facts = pdf_pages(path);
  EXPECT_NEAR(facts.width, result.type.landscape ? paper_sizes[0].long_side : paper_sizes[0].short_side, 0.5);
  return sheet_grid_of(result, facts.width, c.width);
}

long pixel(double points) { return to_pixels(points, dpi); }

TEST(pdf_runs, rules_marks_and_underlines_where_the_text_has_them)
{
  SKIP_WITHOUT_PDF_TOOLS();
  for (const table_case& c : table_cases()) {
    SCOPED_TRACE(c.name);
    pdf_run run = run_both(c, "rules.pdf");
    const sheet_geometry grid = run_grid(c, run.path);
    auto pages = text_pages(run.text.output);
    for (std::size_t p = 0; p < pages.size() && p < 2; ++p) {
      const gray_page page = render_page(run.path, static_cast<long>(p + 1), dpi);
      for (std::size_t i = 0; i < pages[p].size(); ++i) {
        const text_line& line = pages[p][i];
        SCOPED_TRACE("page " + std::to_string(p + 1) + ", line " + std::to_string(i + 1));
        const double top = grid.top + static_cast<double>(i) * grid.pitch;
        const long left = pixel(grid.left);
        if (line.kind != line_kind::text) {
          // A line of rule codes: one band (two for the division rule) down
          // through its middle, each an unbroken run across its bytes' cells
          // (looked at in the first cell, where no separator joins it), to
          // the table's right edge, also where its width is odd and the
          // two-byte codes end a byte short of it.
          const long right = pixel(grid.left + static_cast<double>(c.width) * grid.cell);
          auto bands = ink_runs_in_column(page, pixel(grid.left + grid.cell / 2), pixel(top), pixel(top + grid.pitch));
          ASSERT_EQ(bands.size(), line.kind == line_kind::thin_rule ? 1u : 2u);
          for (auto band : bands) {
            auto runs = ink_runs_in_row(page, (band.first + band.second) / 2);
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_LE(std::abs(runs[0].first - left), 2);
            EXPECT_LE(std::abs(runs[0].second - right), 2);
          }
        }
        for (long at : line.mark_bytes) {
          // A group mark: one solid square in the middle of its two cells.
          const double cell = grid.left + static_cast<double>(at) * grid.cell;
          auto runs = ink_runs_in_row(page, pixel(top + grid.pitch / 2), pixel(cell), pixel(cell + 2 * grid.cell));
          ASSERT_EQ(runs.size(), 1u) << "mark at byte " << at;
          EXPECT_LE(std::abs(runs[0].first + runs[0].second - 2 * pixel(cell + grid.cell)), 3) << "mark at byte " << at;
        }
        if (line.underline > 0) {
          // The underline: under the line's text, across the "_" bytes.
          const long right = pixel(grid.left + static_cast<double>(line.underline) * grid.cell);
          bool found = false;
          for (long y = pixel(top + grid.pitch / 2); y < pixel(top + grid.pitch) && !found; ++y) {
            auto runs = ink_runs_in_row(page, y);
            found = runs.size() == 1 && std::abs(runs[0].first - left) <= 2 && std::abs(runs[0].second - right) <= 2;
          }
          EXPECT_TRUE(found);
        }
      }
    }
  }
}

TEST(pdf_runs, a_column_lines_up_down_the_sheet)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // The staff list: the separator "｜" stands 22 bytes in on every data row,
  // after names and departments of kanji, kana and letters.
  const table_case c = table_cases()[0];
  pdf_run run = run_both(c, "column.pdf");
  const sheet_geometry grid = run_grid(c, run.path);
  const gray_page page = render_page(run.path, 1, dpi);
  auto lines = text_pages(run.text.output)[0];
  const std::string bar = sjis(u8"｜");
  std::vector<long> edges;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].first_layer.size() < 24 || lines[i].first_layer.substr(22, 2) != bar)
      continue;
    const double top = grid.top + static_cast<double>(i) * grid.pitch;
    edges.push_back(first_ink_from(page, pixel(grid.left + 21 * grid.cell), pixel(top), pixel(top + grid.pitch)));
  }
  ASSERT_GE(edges.size(), 4u);
  for (long edge : edges)
    EXPECT_EQ(edge, edges[0]);
}

// A PDF gives UTF-8 mode's codes again as the text does, keeping those of
// the lines it holds: a table of far more different Hangul syllables than
// there are codes keeps every one in the text layer, the group values it
// repeats on later pages included.
TEST(pdf_runs, more_clusters_than_codes_are_all_kept)
{
  SKIP_WITHOUT_PDF_TOOLS();
  auto utf8_of = [](unsigned point) {  // a syllable of U+AC00 to U+D7A3
    return std::string{static_cast<char>(0xE0 | point >> 12), static_cast<char>(0x80 | (point >> 6 & 0x3F)),
                       static_cast<char>(0x80 | (point & 0x3F))};
  };
  const std::string groups[] = {utf8_of(0xAC00) + utf8_of(0xB098), utf8_of(0xB2E4) + utf8_of(0xB77C)};
  std::vector<std::string> names;
  std::string data;
  for (unsigned i = 0; i < 1500; ++i) {
    std::string name;
    for (unsigned k = 0; k < 3; ++k)
      name += utf8_of(0xAC00 + (i * 3 + k) * 5 % 11172);
    names.push_back(name);
    data += groups[i * 2 / 1500] + "," + name + "\n";
  }
  const table_case c{"more clusters than codes", {"--utf8", "--continued-groups"},
                     {"data.csv", "6", "|", "8", "/G1", "/L40"}, {{"data.csv", data}}, 15, 40};
  pdf_run run = run_both(c, "many.pdf");
  ASSERT_EQ(run.pdf.status, 0);
  EXPECT_EQ(run.pdf.errors, "");
  const std::string text = pdf_text(run.path);
  std::size_t missing = 0;
  for (const std::string& name : names)
    missing += text.find(name) == std::string::npos ? 1u : 0u;
  EXPECT_EQ(missing, 0u);
  EXPECT_EQ(text.find("\u3013"), std::string::npos);  // no 〓
  EXPECT_NE(text.find(groups[1]), std::string::npos);
}

TEST(pdf_runs, clusters_beyond_shift_jis_are_drawn_in_their_cells)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // UTF-8 mode keeps what Shift-JIS lacks: accented Latin, Hangul,
  // simplified Chinese, kanji beyond CP932, a family joined by ZWJ and a
  // flag, each in its one or two cells, the bar behind them in line.
  const std::string data = "\u0141\u00f3d\u017a,\uc544\ub8e8\ubc14\n"
                           "\U00020BB7\u91ce\u5bb6,\u963f\u9c81\u5df4\n"
                           "\U0001F468\u200d\U0001F469\u200d\U0001F467,\U0001F1EF\U0001F1F5\n";
  const table_case c{"kept clusters", {"--utf8"}, {"data.csv", "8", "|", "8", "|"}, {{"data.csv", data}}, 18, 0};
  pdf_run run = run_both(c, "kept.pdf");
  ASSERT_EQ(run.pdf.status, 0);
  EXPECT_EQ(run.pdf.errors, "");
  const std::string text = pdf_text(run.path, 1);
  for (const char* word : {"\u0141\u00f3d\u017a", "\uc544\ub8e8\ubc14", "\U00020BB7\u91ce\u5bb6", "\u963f\u9c81\u5df4",
                           "\U0001F468\u200d\U0001F469\u200d\U0001F467", "\U0001F1EF\U0001F1F5"})
    EXPECT_NE(text.find(word), std::string::npos) << word << " in the text layer:\n" << text;
  const sheet_geometry grid = run_grid(c, run.path);
  const gray_page page = render_page(run.path, 1, dpi);
  std::vector<long> bars;
  for (long row = 0; row < 3; ++row) {
    const double top = grid.top + static_cast<double>(row) * grid.pitch;
    // Ink in the first cluster's two cells (the family, the kanji, the letters).
    EXPECT_GE(first_ink_from(page, pixel(grid.left), pixel(top), pixel(top + grid.pitch)), pixel(grid.left)) << row;
    EXPECT_LT(first_ink_from(page, pixel(grid.left), pixel(top), pixel(top + grid.pitch)), pixel(grid.left + 2 * grid.cell))
        << "row " << row;
    // The flag, the Chinese and the Hangul: ink in the cells behind the bar.
    EXPECT_LT(first_ink_from(page, pixel(grid.left + 9 * grid.cell), pixel(top), pixel(top + grid.pitch)),
              pixel(grid.left + 11 * grid.cell))
        << "row " << row;
    bars.push_back(first_ink_from(page, pixel(grid.left + 8 * grid.cell), pixel(top), pixel(top + grid.pitch)));
  }
  EXPECT_EQ(bars[1], bars[0]);
  EXPECT_EQ(bars[2], bars[0]);

  // A character no installed font has (private use, plane 15) is drawn as a
  // box in its cell, and one line on standard error counts such characters.
  const table_case missing{"a character no font has", {"--utf8"}, {"data.csv", "4", "|"},
                           {{"data.csv", "a\U000F0000b\n\U000F0001\n"}}, 5, 0};
  pdf_run boxed = run_both(missing, "boxed.pdf");
  ASSERT_EQ(boxed.pdf.status, 0);
  EXPECT_EQ(boxed.pdf.errors, "gridlay: 2 characters are drawn as boxes in the PDF: no installed font has them "
                              "(fonts-noto-cjk and fonts-noto-color-emoji have most)\n");
  const sheet_geometry box_grid = run_grid(missing, boxed.path);
  const gray_page box_page = render_page(boxed.path, 1, dpi);
  const double second_top = box_grid.top + box_grid.pitch;
  EXPECT_LT(first_ink_from(box_page, pixel(box_grid.left), pixel(second_top), pixel(second_top + box_grid.pitch)),
            pixel(box_grid.left + box_grid.cell))
      << "the box of the second line's character in its cell";
  // Nothing of the box outside its cell: none before the table's left edge,
  // none between the cell and the bar.
  EXPECT_GE(first_ink_from(box_page, pixel(box_grid.left - 2 * box_grid.cell), pixel(second_top),
                           pixel(second_top + box_grid.pitch)),
            pixel(box_grid.left))
      << "the box of the second line's character stays inside the table's left edge";
  EXPECT_GE(first_ink_from(box_page, pixel(box_grid.left + box_grid.cell), pixel(second_top),
                           pixel(second_top + box_grid.pitch)),
            pixel(box_grid.left + 4 * box_grid.cell))
      << "nothing of the box beyond its cell, up to the bar";
}

// One page in colour, each pixel its red, green and blue.
struct colour_page {
  long width = 0;
  long height = 0;
  std::vector<unsigned char> pixels;
  // The darkest and the brightest of the pixel's channels (white: 255, 255).
  std::pair<int, int> at(long x, long y) const
  {
    if (x < 0 || y < 0 || x >= width || y >= height)
      return {255, 255};
    const auto i = static_cast<std::size_t>((y * width + x) * 3);
    return {std::min({pixels[i], pixels[i + 1], pixels[i + 2]}), std::max({pixels[i], pixels[i + 1], pixels[i + 2]})};
  }
  // The pixel's red, green and blue (off the page: white).
  std::array<int, 3> rgb(long x, long y) const
  {
    if (x < 0 || y < 0 || x >= width || y >= height)
      return {255, 255, 255};
    const auto i = static_cast<std::size_t>((y * width + x) * 3);
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
};

colour_page render_colour_page(const std::string& path, long page, int resolution = dpi)
{
  return drawn_page<colour_page>(path, page, resolution,
                                 path + "_colour" + std::to_string(page) + "_" + std::to_string(resolution), false);
}

// What a box of the page holds: pixels drawn (not white), and pixels in
// colour (not a shade of grey).
struct box_pixels {
  long drawn = 0;
  long coloured = 0;
};

box_pixels pixels_in(const colour_page& page, long left, long top, long right, long bottom)
{
  constexpr int white_from = 224;  // every channel this bright: paper
  constexpr int grey_within = 48;  // channels this close: a shade of grey
  box_pixels found;
  for (long y = top; y < bottom; ++y) {
    for (long x = left; x < right; ++x) {
      const auto [darkest, brightest] = page.at(x, y);
      found.drawn += darkest < white_from ? 1 : 0;
      found.coloured += brightest - darkest > grey_within ? 1 : 0;
    }
  }
  return found;
}

// A tagged PDF's structure as pdfinfo -struct-text reads it: each element
// on a line, its text under it, without the blanks that indent them.
std::vector<std::string> structure_lines(const std::string& path)
{
  std::vector<std::string> tree;
  std::istringstream lines(tool_output("pdfinfo -struct-text '" + path + "' 2>&1"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos)
      tree.push_back(line.substr(first));
  }
  return tree;
}

TEST(pdf_runs, colour_emoji_are_in_the_text_layer_once_and_drawn_in_their_cells)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // Emoji sequences of Unicode's emoji data, each as a field of its own and
  // between two letters. A colour emoji font's glyph is drawn as a picture,
  // which holds no text: the text layer must still hold each cluster's bytes
  // exactly, once, in its place in the row, and a tagged PDF's structure
  // each cell's text, the first row's picture the first thing on its sheet.
  // Box-drawing characters (drawn as lines, a blank glyph holding their
  // text) go with them.
  struct emoji_case {
    const char* name;
    std::string cluster;
  };
  const std::vector<emoji_case> cases = {
      {"a single emoji", "\U0001F600"},
      {"a skin-tone modifier sequence", "\U0001F44D\U0001F3FD"},
      {"a family joined by ZWJ", "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"},
      {"a flag", "\U0001F1EF\U0001F1F5"},
      {"a keycap sequence", "#\uFE0F\u20E3"},
      {"a text-default base with VS16", "\u2764\uFE0F"},
      {"a square filling its picture", "\U0001F7E5"},
      {"a box-drawing character", "\u2502"},
      {"another box-drawing character", "\u2500"},
  };
  std::string data;
  std::vector<std::string> want_lines;
  for (const emoji_case& e : cases) {
    data += e.cluster + ",x" + e.cluster + "y\n";
    want_lines.push_back(e.cluster + " |x" + e.cluster + "y |");
  }
  const long rows = static_cast<long>(cases.size());
  const table_case c{"emoji", {"--utf8"}, {"data.csv", "4", "|", "6", "|"}, {{"data.csv", data}}, 12, 0};
  pdf_run run = run_both(c, "emoji.pdf");
  ASSERT_EQ(run.pdf.status, 0);
  EXPECT_EQ(run.pdf.errors, "");
  EXPECT_EQ(text_lines(pdf_text(run.path, 1)), want_lines);

  // The picture drawn inside the cluster's two cells (a colour emoji
  // font's pictures are wider than its em, by a quarter of it in Noto's):
  // nothing of it in the margin's cell before the table or in the two blank
  // cells after it, and no colour in the cells of the x and the y beside
  // it; in colour where a colour emoji font is installed. A pixel astride
  // a cell's edge is left out.
  const sheet_geometry grid = run_grid(c, run.path);
  const colour_page page = render_colour_page(run.path, 1);
  auto cell_edge = [&](long cells) { return pixel(grid.left + static_cast<double>(cells) * grid.cell); };
  long coloured = 0;
  for (long row = 0; row < rows; ++row) {
    SCOPED_TRACE(cases[static_cast<std::size_t>(row)].name);
    const long top = pixel(grid.top + static_cast<double>(row) * grid.pitch);
    const long bottom = pixel(grid.top + static_cast<double>(row + 1) * grid.pitch);
    const box_pixels cluster = pixels_in(page, cell_edge(0), top, cell_edge(2), bottom);
    EXPECT_GT(cluster.drawn, 0);
    EXPECT_EQ(pixels_in(page, cell_edge(-1), top, cell_edge(0) - 1, bottom).drawn, 0) << "before the table";
    EXPECT_EQ(pixels_in(page, cell_edge(2) + 1, top, cell_edge(4) - 1, bottom).drawn, 0) << "the blank cells";
    // |x, the cluster in cells 6 and 7, y.
    EXPECT_EQ(pixels_in(page, cell_edge(5) + 1, top, cell_edge(6) - 1, bottom).coloured, 0) << "the x's cell";
    EXPECT_EQ(pixels_in(page, cell_edge(8) + 1, top, cell_edge(9) - 1, bottom).coloured, 0) << "the y's cell";
    EXPECT_GT(pixels_in(page, cell_edge(6), top, cell_edge(8), bottom).drawn, 0);
    coloured += cluster.coloured;
  }
  if (std::system("fc-list 'Noto Color Emoji' | grep -q .") == 0) {
    EXPECT_GT(coloured, 0) << "the emoji drawn in colour";
    // Sharp on paper. Noto Color Emoji's pictures are bitmaps 136 pixels
    // across (for 1.25 em); drawn inside two cells at 300 dpi, a pixel of
    // the bitmap is at most a third of a page's pixel, so the square's
    // straight edge (its left and its top) passes from paper to its red in
    // at most two pixels of another tone: one of the bitmap's own
    // smoothing, one for where the edge falls in a pixel. The same picture
    // made at one pixel a point would be a ramp of some five.
    constexpr int sharp_dpi = 300;
    constexpr double bitmap_width = 136.0;
    const auto page_per_bitmap_pixel = 2 * grid.cell * sharp_dpi / 72.0 / bitmap_width;
    const long ramp_max = static_cast<long>(std::ceil(page_per_bitmap_pixel)) + 1;
    const colour_page sharp = render_colour_page(run.path, 1, sharp_dpi);
    auto at = [&](double points) { return to_pixels(points, sharp_dpi); };
    const auto square = static_cast<long>(std::find_if(cases.begin(), cases.end(), [](const emoji_case& e) {
                                            return e.cluster == "\U0001F7E5";
                                          }) - cases.begin());
    const double row_top = grid.top + static_cast<double>(square) * grid.pitch;
    const long middle_x = at(grid.left + grid.cell);
    const long middle_y = at(row_top + grid.pitch / 2);
    const std::array<int, 3> red = sharp.rgb(middle_x, middle_y);
    EXPECT_GT(red[0] - red[2], 96) << "the square's middle is red";
    // The pixels on the way in that are neither paper nor the square's red.
    auto ramp = [&](long x, long y, long dx, long dy, long steps) {
      constexpr int near = 24;  // each channel this close: the same tone
      auto like = [&](std::array<int, 3> a, std::array<int, 3> b) {
        return std::abs(a[0] - b[0]) <= near && std::abs(a[1] - b[1]) <= near && std::abs(a[2] - b[2]) <= near;
      };
      long between = 0;
      for (long step = 0; step < steps; ++step) {
        const std::array<int, 3> seen = sharp.rgb(x + dx * step, y + dy * step);
        between += like(seen, {255, 255, 255}) || like(seen, red) ? 0 : 1;
      }
      return between;
    };
    EXPECT_LE(ramp(at(grid.left), middle_y, 1, 0, middle_x - at(grid.left)), ramp_max) << "the square's left edge";
    EXPECT_LE(ramp(middle_x, at(row_top), 0, 1, middle_y - at(row_top)), ramp_max) << "the square's top edge";
  }

  // The same table tagged: each row's cells hold their text.
  const std::vector<std::string> tagged_args = {"gridlay", "--utf8", "--tagged", "--pdf", "-",
                                               "data.csv", "4",       "|",        "6",     "|"};
  captured_run tagged = run_captured(tagged_args, c.files);
  ASSERT_EQ(tagged.status, 0) << tagged.errors;
  EXPECT_TRUE(run_captured(tagged_args, c.files).output == tagged.output) << "the same run gives the same bytes";
  const std::string tagged_path = write_test_file("emoji_tagged.pdf", tagged.output);
  const std::vector<std::string> tree = structure_lines(tagged_path);
  for (const emoji_case& e : cases) {
    const std::vector<std::string> row = {"TR", "TD", "\"" + e.cluster + "\"", "TD", "\"|\"",
                                          "TD", "\"x" + e.cluster + "y\"", "TD", "\"|\""};
    EXPECT_NE(std::search(tree.begin(), tree.end(), row.begin(), row.end()), tree.end()) << e.name;
  }
}

TEST(pdf_runs, each_emoji_picture_is_one_image_of_the_fonts_own_size)
{
  SKIP_WITHOUT_PDF_TOOLS();
  if (std::system("fc-list 'Noto Color Emoji' | grep -q .") != 0)
    GTEST_SKIP() << "no colour emoji font";
  // The 80 emoticons U+1F600-U+1F64F (each one picture of the font) down
  // the table, then the same 80 again on the sheets after: the PDF holds
  // each picture once, used twice, and as Noto Color Emoji's own bitmap of
  // 136 by 128 pixels, not an image of the type size in points.
  constexpr char32_t first = 0x1F600;
  constexpr long distinct = 80;
  std::string data;
  for (long round = 0; round < 2; ++round) {
    for (long i = 0; i < distinct; ++i) {
      const auto c = static_cast<char32_t>(first + static_cast<char32_t>(i));
      data += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
               static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
      data += "," + std::to_string(i) + "\n";
    }
  }
  const table_case c{"emoticons", {"--utf8"}, {"data.csv", "4", "|", "4", "|"}, {{"data.csv", data}}, 10, 0};
  pdf_run run = run_both(c, "emoticons.pdf");
  ASSERT_EQ(run.pdf.status, 0);
  // pdfimages -list: page, number, type, width, height, ..., object, generation, ...
  std::istringstream list(tool_output("pdfimages -list '" + run.path + "'"));
  std::map<long, std::vector<long>> uses;  // the pages of each image's uses, by its object
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    long page = 0;
    long number = 0;
    std::string type;
    long width = 0;
    long height = 0;
    std::string colour, components, bits, encoding, interpolated;
    long object = 0;
    if (!(fields >> page >> number >> type >> width >> height >> colour >> components >> bits >> encoding >>
          interpolated >> object) ||
        type != "image")
      continue;
    EXPECT_EQ(width, 136) << line;
    EXPECT_EQ(height, 128) << line;
    uses[object].push_back(page);
  }
  EXPECT_EQ(static_cast<long>(uses.size()), distinct) << "one image for each picture";
  for (const auto& [object, pages] : uses) {
    ASSERT_EQ(pages.size(), 2u) << "object " << object;
    EXPECT_LT(pages[0], pages[1]) << "object " << object;
  }
}

// A line of pdftotext's without the marks it gives right-to-left text.
std::string without_direction_marks(std::string line)
{
  for (const std::string mark : {"\u202B", "\u202C"}) {
    for (std::size_t at = line.find(mark); at != std::string::npos; at = line.find(mark))
      line.erase(at, mark.size());
  }
  return line;
}

// The quoted texts of a tagged PDF's structure, as pdfinfo reads them.
std::vector<std::string> structure_texts(const std::string& path)
{
  std::vector<std::string> texts;
  for (const std::string& line : structure_lines(path)) {
    const std::size_t first = line.find('"');
    const std::size_t last = line.rfind('"');
    if (first != std::string::npos && last > first)
      texts.push_back(line.substr(first + 1, last - first - 1));
  }
  return texts;
}

TEST(pdf_runs, wide_glyphs_are_drawn_inside_their_cells)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // Characters of one cell whose glyphs (from a fallback font, or the
  // document font's full-width yen sign) are wider than a cell, each alone
  // in its field: nothing of them before the table or in the blank cells
  // after them, and the text layer as for any character.
  const std::vector<std::string> chars = {"\u20A9", "\u05E9", "\u0634", "\u01C5", "\\", "W"};
  std::string data;
  std::vector<std::string> want_lines;
  for (const std::string& ch : chars) {
    data += ch + "\n";
    want_lines.push_back((ch == "\\" ? std::string("\u00A5") : ch) + " |");
  }
  const table_case c{"wide glyphs", {"--utf8"}, {"data.csv", "3", "|"}, {{"data.csv", data}}, 4, 0};
  pdf_run run = run_both(c, "wide.pdf");
  ASSERT_EQ(run.pdf.status, 0);
  const std::vector<std::string> lines = text_lines(pdf_text(run.path, 1));
  for (std::size_t i = 0; i < chars.size() && i < lines.size(); ++i) {
    // pdftotext puts a right-to-left letter after the bar.
    const std::string line = without_direction_marks(lines[i]);
    EXPECT_TRUE(line == want_lines[i] || line == "| " + chars[i]) << line;
  }
  const sheet_geometry grid = run_grid(c, run.path);
  const colour_page page = render_colour_page(run.path, 1);
  auto cell_edge = [&](long cells) { return pixel(grid.left + static_cast<double>(cells) * grid.cell); };
  for (std::size_t row = 0; row < chars.size(); ++row) {
    SCOPED_TRACE(chars[row]);
    const long top = pixel(grid.top + static_cast<double>(row) * grid.pitch);
    const long bottom = pixel(grid.top + static_cast<double>(row + 1) * grid.pitch);
    EXPECT_GT(pixels_in(page, cell_edge(0), top, cell_edge(1), bottom).drawn, 0);
    EXPECT_EQ(pixels_in(page, cell_edge(-2), top, cell_edge(0) - 1, bottom).drawn, 0) << "before the table";
    EXPECT_EQ(pixels_in(page, cell_edge(1) + 1, top, cell_edge(3), bottom).drawn, 0) << "the blank cells";
  }

  // Tagged, between two letters: each cell's text whole in the structure.
  std::string between;
  for (const std::string& ch : chars)
    between += "x" + ch + "y\n";
  const std::vector<std::string> tagged_args = {"gridlay", "--utf8", "--tagged", "--pdf", "-", "data.csv", "3", "|"};
  captured_run tagged = run_captured(tagged_args, {{"data.csv", between}});
  ASSERT_EQ(tagged.status, 0) << tagged.errors;
  const std::vector<std::string> texts = structure_texts(write_test_file("wide_tagged.pdf", tagged.output));
  for (const std::string& ch : chars) {
    const std::string want = "x" + (ch == "\\" ? std::string("\u00A5") : ch) + "y";
    EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
  }
}

// The first word pdftotext finds on page 1, with its box (points).
struct word_box {
  std::string word;
  double left = 0.0;
  double right = 0.0;
};

word_box first_word(const std::string& path)
{
  std::string html = tool_output("pdftotext -bbox -f 1 -l 1 '" + path + "' - 2>/dev/null");
  word_box box;
  std::size_t at = html.find("<word ");
  if (at == std::string::npos)
    return box;
  std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%*f\" xMax=\"%lf\"", &box.left, &box.right);
  std::size_t begin = html.find('>', at) + 1;
  box.word = html.substr(begin, html.find('<', begin) - begin);
  return box;
}

TEST(pdf_runs, the_type_fits_the_table_and_the_sheet)
{
  SKIP_WITHOUT_PDF_TOOLS();
  std::string wide_item;
  for (int i = 0; i < 256; ++i)
    wide_item += static_cast<char>('A' + i % 26);
  struct size_case {
    const char* name;
    std::vector<std::string> args;
    std::string data;
    bool landscape;
  };
  const size_case cases[] = {
      {"the widest table turns the sheet", {"data.csv", "256", "/L40"}, wide_item + "\r\n" + wide_item + "\r\n", true},
      {"80 lines a page on one sheet each", {"data.csv", "20", "/L80"}, grouped_records(300), false},
      {"a tiny table", {"data.csv", "4", "/N"}, "abcd\r\n", false},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"gridlay", "--pdf", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    captured_run run = run_captured(args, {{"data.csv", c.data}});
    ASSERT_EQ(run.status, 0);
    std::string path = write_test_file("size.pdf", run.output);
    const page_facts facts = pdf_pages(path);
    EXPECT_EQ(facts.width > facts.height, c.landscape);
    // Every page's ink within the sheet's frame.
    for (long p = 1; p <= facts.pages; ++p) {
      const gray_page page = render_page(path, p, dpi);
      const long margin = to_pixels(sheet_margin, dpi) - 1;
      long left = page.width, right = -1, bottom = -1;
      for (long y = 0; y < page.height; ++y) {
        for (long x = 0; x < page.width; ++x) {
          if (page.at(x, y) < dark_below) {
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
          }
        }
      }
      EXPECT_GE(left, margin) << "page " << p;
      EXPECT_LE(right, page.width - margin) << "page " << p;
      EXPECT_LE(bottom, page.height - margin) << "page " << p;
    }
  }
  // The widest line is printed whole; the tiny table's four letters are
  // four cells of the largest type, no more.
  captured_run wide = run_captured({"gridlay", "--pdf", "-", "data.csv", "256", "/N"}, {{"data.csv", wide_item + "\r\n"}});
  EXPECT_EQ(text_lines(pdf_text(write_test_file("wide.pdf", wide.output))), std::vector<std::string>{wide_item});
  captured_run tiny = run_captured({"gridlay", "--pdf", "-", "data.csv", "4", "/N"}, {{"data.csv", "abcd\r\n"}});
  word_box box = first_word(write_test_file("tiny.pdf", tiny.output));
  EXPECT_EQ(box.word, "abcd");
  EXPECT_NEAR(box.right - box.left, 4 * type_size_max * cell_pitch, 1.0);
}

// The lines of a page as the sheet shows them (shown_text).
std::vector<std::string> shown_lines(const std::vector<text_line>& page)
{
  std::string joined;
  for (const text_line& line : page)
    joined += shown_text(line) + "\n";
  return text_lines(joined);
}

// The words of a text, blank-parted, in order.
std::vector<std::string> words_in(const std::vector<std::string>& lines)
{
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    std::size_t at = 0;
    while (at < line.size()) {
      std::size_t end = line.find(' ', at);
      if (end == std::string::npos)
        end = line.size();
      if (end > at)
        words.push_back(line.substr(at, end - at));
      at = end + 1;
    }
  }
  return words;
}

// Whether every page's ink lies within the frame of 10 mm margins.
void expect_ink_in_frame(const std::string& path)
{
  const long pages = pdf_pages(path).pages;
  for (long p = 1; p <= pages; ++p) {
    const gray_page page = render_page(path, p, dpi);
    const long margin = to_pixels(sheet_margin, dpi) - 1;
    long left = page.width, right = -1, top = page.height, bottom = -1;
    for (long y = 0; y < page.height; ++y) {
      for (long x = 0; x < page.width; ++x) {
        if (page.at(x, y) < dark_below) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    EXPECT_GE(left, margin) << "sheet " << p;
    EXPECT_GE(top, margin) << "sheet " << p;
    EXPECT_LE(right, page.width - margin) << "sheet " << p;
    EXPECT_LE(bottom, page.height - margin) << "sheet " << p;
  }
}

TEST(pdf_runs, a_table_too_wide_for_the_sheet_prints_in_bands)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // 256 bytes: sixteen columns of sixteen, each item twelve letters, the
  // page's number at the title line's end.
  std::string data;
  for (int r = 0; r < 30; ++r) {
    for (int c = 0; c < 16; ++c)
      data += (c > 0 ? "," : "") + std::string("R") + std::to_string(100 + r) + "C" + std::to_string(100 + c) + "xxxx";
    data += "\r\n";
  }
  std::vector<std::string> args = {"wide.csv"};
  for (int c = 0; c < 16; ++c)
    args.push_back("16");
  args.insert(args.end(), {"/TA,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P", "/HWide", "/K", "/L40"});
  struct band_case {
    const char* name;
    std::vector<std::string> long_options;
    long first_band_columns;  // the columns whole within the frame less a cell, at 6 pt
  };
  const band_case cases[] = {
      {"B5, turned", {"--paper", "B5"}, 208},
      {"A4 upright as asked", {"--portrait"}, 176},
  };
  for (const band_case& c : cases) {
    SCOPED_TRACE(c.name);
    table_case table{c.name, c.long_options, args, {{"wide.csv", data}}, 256, 40};
    pdf_run run = run_both(table, "bands.pdf");
    ASSERT_EQ(run.pdf.status, 0);
    EXPECT_EQ(run.pdf.errors, "");
    expect_ink_in_frame(run.path);
    // Across, then down: both bands of page 1, then those of page 2.
    const auto pages = text_pages(run.text.output);
    ASSERT_EQ(pdf_pages(run.path).pages, 2 * static_cast<long>(pages.size()));
    for (std::size_t p = 0; p < pages.size(); ++p) {
      std::vector<std::string> drawn;
      for (long band = 1; band <= 2; ++band) {
        std::vector<std::string> lines = text_lines(pdf_text(run.path, 2 * static_cast<long>(p) + band));
        ASSERT_FALSE(lines.empty());
        // The label, last: the page, the band, its columns, where the next lies.
        const std::string page = "page " + std::to_string(p + 1) + ", part " + std::to_string(band) + " of 2: columns ";
        const std::string columns = band == 1 ? "1-" + std::to_string(c.first_band_columns) + "; part 2 lies to its right"
                                              : std::to_string(c.first_band_columns + 1) + "-256";
        EXPECT_EQ(lines.back(), page + columns);
        lines.pop_back();
        // Each band has its part of the title line and the headings.
        EXPECT_EQ(lines[0], band == 1 ? "Wide" : "page " + std::to_string(p + 1));
        auto words = words_in(lines);
        drawn.insert(drawn.end(), words.begin(), words.end());
      }
      // Every word of the page, in one band or the other.
      std::vector<std::string> written = words_in(shown_lines(pages[p]));
      std::sort(written.begin(), written.end());
      std::sort(drawn.begin(), drawn.end());
      EXPECT_EQ(drawn, written) << "page " << p + 1;
    }
  }
}

// Without /L, or with a page longer than any sheet holds, the lines go on
// over sheets: each begins with the title line and the headings, and a row
// (with its group heading) is never cut between two.
TEST(pdf_runs, a_page_over_several_sheets_repeats_its_headings)
{
  SKIP_WITHOUT_PDF_TOOLS();
  std::string staff = source_file("examples/staff.csv");
  std::string data;
  for (int i = 0; i < 40; ++i)
    data += staff;
  const std::vector<std::string> layout = {"staff.csv", "10", "12", sjis(u8"｜"), "-6", sjis(u8"｜"), "14",
                                           sjis(u8"/T部署,氏名,内線,電子メール"), sjis(u8"/H社員名簿"), "/G1"};
  struct flow_case {
    const char* name;
    std::vector<std::string> long_options;
    std::vector<std::string> more;
    bool continued;  // a sheet that begins inside a group repeats its heading, continued
  };
  const flow_case cases[] = {
      {"no /L", {}, {}, false},
      {"/L32767", {}, {"/L32767"}, false},
      {"--continued-groups", {"--continued-groups"}, {}, true},
  };
  const std::vector<std::string> departments = {utf8_of(sjis(u8"営業部")), utf8_of(sjis(u8"総務部")),
                                                utf8_of(sjis(u8"開発部"))};
  const std::string continued_mark = utf8_of(sjis(u8"（続き）"));
  for (const flow_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = layout;
    args.insert(args.end(), c.more.begin(), c.more.end());
    pdf_run run = run_both({c.name, c.long_options, args, {{"staff.csv", data}}, 46, 0}, "flow.pdf");
    ASSERT_EQ(run.pdf.status, 0);
    EXPECT_EQ(run.pdf.errors, "");
    ASSERT_EQ(text_pages(run.text.output).size(), 1u);
    const long sheets = pdf_pages(run.path).pages;
    ASSERT_GE(sheets, 3);
    const std::vector<std::string> first = text_lines(pdf_text(run.path, 1));
    std::vector<std::string> body;
    long continued = 0;
    for (long s = 1; s <= sheets; ++s) {
      SCOPED_TRACE("sheet " + std::to_string(s));
      std::vector<std::string> lines = text_lines(pdf_text(run.path, s));
      ASSERT_GE(lines.size(), 5u);
      EXPECT_EQ(lines[0], first[0]);
      EXPECT_EQ(lines[1], first[1]);
      EXPECT_EQ(lines.back(), "page 1, sheet " + std::to_string(s));
      // The first line under the headings begins a record or a group
      // heading (the department alone, its marks drawn): the department,
      // never the rest of a wrapped address. With --continued-groups a
      // sheet that begins inside a group has its heading first, continued.
      std::size_t next = 2;
      auto department_of = [&](const std::string& line) {
        for (const std::string& department : departments) {
          if (line.starts_with(department))
            return department;
        }
        return std::string();
      };
      const std::string department = department_of(lines[next]);
      EXPECT_FALSE(department.empty()) << lines[next];
      if (c.continued && s > 1 && lines[next] == department + continued_mark) {
        ++continued;
        ++next;
        EXPECT_TRUE(lines[next].starts_with(department + " ")) << lines[next];
      } else if (c.continued && s > 1) {
        EXPECT_EQ(lines[next], department);  // a new group's heading
      }
      body.insert(body.end(), lines.begin() + static_cast<long>(next), lines.end() - 1);
    }
    EXPECT_EQ(continued > 0, c.continued);
    // All the page's lines, each once, in order.
    std::vector<std::string> written = shown_lines(text_pages(run.text.output)[0]);
    written.erase(written.begin(), written.begin() + 2);
    EXPECT_EQ(words_in(body), words_in(written));
  }
}

TEST(pdf_runs, title_date_and_outline)
{
  SKIP_WITHOUT_PDF_TOOLS();
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "qpdf not found (Debian's qpdf)";
  // The staff example: its /H title, grouped by department; then a table
  // without /H, titled by its data file's name.
  const std::vector<named_file> staff = example_files("examples/", "staff");
  captured_run first = run_captured({"gridlay", "--pdf", "-", "staff.csv", "staff.frm"}, staff);
  captured_run again = run_captured({"gridlay", "--pdf", "-", "staff.csv", "staff.frm"}, staff);
  ASSERT_EQ(first.status, 0);
  EXPECT_TRUE(first.output == again.output) << "the same run gives the same bytes";
  const std::string path = write_test_file("outline.pdf", first.output);
  // A field of pdfinfo's report.
  auto field = [](const std::string& file, const std::string& name) {
    const std::string info = "\n" + tool_output("pdfinfo '" + file + "'");
    std::size_t at = info.find("\n" + name + ":");
    if (at == std::string::npos)
      return std::string();
    at = info.find_first_not_of(' ', at + name.size() + 2);
    return info.substr(at, info.find('\n', at) - at);
  };
  EXPECT_EQ(field(path, "Title"), utf8_of(sjis(u8"社員名簿")));
  // The viewer shows the title and the outline when it opens the document,
  // and the file holds together (the catalog's additions moved the
  // cross-reference table's place).
  EXPECT_NE(first.output.find("/ViewerPreferences << /DisplayDocTitle true >>"), std::string::npos);
  EXPECT_NE(first.output.find("/PageMode /UseOutlines"), std::string::npos);
  EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(field(path, "Creator"), "gridlay " GRIDLAY_VERSION);
  EXPECT_EQ(field(path, "CreationDate"), "Sun Dec 20 00:00:00 2026 UTC");  // the run's date
  // The outline: the page, and under it each department where it begins.
  const std::string outline = tool_output("qpdf --json --json-key=outlines '" + path + "'");
  std::vector<std::string> titles;
  for (std::size_t at = 0; (at = outline.find("\"title\": \"", at)) != std::string::npos;) {
    at += 10;
    titles.push_back(outline.substr(at, outline.find('"', at) - at));
  }
  // (qpdf writes an entry's kids before its title)
  EXPECT_EQ(titles, (std::vector<std::string>{utf8_of(sjis(u8"営業部")), utf8_of(sjis(u8"総務部")),
                                              utf8_of(sjis(u8"開発部")), "page 1"}));
  EXPECT_NE(outline.find("\"kids\": [\n        {"), std::string::npos) << "the departments are under the page";

  captured_run untitled = run_captured({"gridlay", "--pdf", "-", "pay.csv", "10", "-8"}, {{"pay.csv", "a,1\r\n"}});
  const std::string untitled_path = write_test_file("untitled.pdf", untitled.output);
  EXPECT_EQ(field(untitled_path, "Title"), "pay.csv");
}

TEST(pdf_runs, a_font_named_that_does_not_fit_is_refused)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // A proportional Japanese face (wide Latin letters) and a Latin face (its
  // kanji would come from another font): status 1, one line naming the
  // fixed-pitch Japanese fonts installed (the default face among them),
  // nothing written. The default faces and a font named that fits are drawn.
  struct font_case {
    const char* family;
    const char* why;  // nullptr: drawn
  };
  const font_case cases[] = {
      {"IPAPGothic", "its half-width letters are wider than a cell"},
      {"DejaVu Sans", "it has no kanji of its own"},
      {"IPAGothic", nullptr},
  };
  for (const font_case& c : cases) {
    SCOPED_TRACE(c.family);
    if (tool_output(std::string("fc-list '") + c.family + "' family").empty())
      continue;  // not installed here
    captured_run run = run_captured({"gridlay", "--pdf", "-", "--font", c.family, "data.csv", "10", "/N"},
                                    {{"data.csv", "abc\r\n"}});
    if (c.why == nullptr) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.errors, "");
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    const std::string start = std::string("gridlay: the font ") + c.family + " does not fit the PDF's grid (" + c.why +
                              "); fixed-pitch Japanese fonts installed: ";
    ASSERT_TRUE(run.errors.starts_with(start)) << run.errors;
    EXPECT_NE(run.errors.find("IPAGothic", start.size()), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("IPAPGothic", start.size()), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  }
}

TEST(pdf_runs, tagged_with_the_tables_structure)
{
  SKIP_WITHOUT_PDF_TOOLS();
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "qpdf not found (Debian's qpdf)";
  // The staff example with --tagged: a document of tables, the heading
  // block's rows of header cells, each record a row of data cells, one for
  // each column (the separators too). Without --tagged, no structure.
  const std::vector<named_file> staff = example_files("examples/", "staff");
  captured_run tagged = run_captured({"gridlay", "--tagged", "--pdf", "-", "staff.csv", "staff.frm"}, staff);
  captured_run plain = run_captured({"gridlay", "--pdf", "-", "staff.csv", "staff.frm"}, staff);
  ASSERT_EQ(tagged.status, 0);
  const std::string path = write_test_file("tagged.pdf", tagged.output);
  const std::string plain_path = write_test_file("untagged.pdf", plain.output);
  EXPECT_NE(tool_output("pdfinfo '" + path + "'").find("Tagged:          yes"), std::string::npos);
  EXPECT_NE(tool_output("pdfinfo '" + plain_path + "'").find("Tagged:          no"), std::string::npos);
  const std::vector<std::string> tree = structure_lines(path);
  auto q = [](std::u8string_view text) { return "\"" + utf8_of(sjis(text)) + "\""; };
  ASSERT_GE(tree.size(), 3u);
  EXPECT_EQ(tree[0], "Document");
  EXPECT_EQ(tree[1], "Table (block)");
  const std::vector<std::string> headings = {"TR", "TH", q(u8"部署"), "TH", q(u8"氏名"), "TH", q(u8"内線"),
                                             "TH", q(u8"電子メール")};
  const std::vector<std::string> record = {"TR", "TD", q(u8"営業部"), "TD", q(u8"鈴木一郎"), "TD", q(u8"｜"),
                                           "TD", "\"1201\"", "TD", q(u8"｜"), "TD", "\"suzuki@example\""};
  // A record whose cell wraps is one row: the second line's text is a cell
  // of the same row.
  const std::vector<std::string> wrapped = {"TD", "\"takahashi@exam\"", "TD", "\"ple\""};
  // A blank inside a cell stays in the structure's text.
  const std::vector<std::string> title = {"TH", "\"page 1\""};
  for (const auto& row : {headings, record, wrapped, title})
    EXPECT_NE(std::search(tree.begin(), tree.end(), row.begin(), row.end()), tree.end()) << row[1];
  EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
}

TEST(pdf_runs, spread_headings_are_found_as_their_words)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // The headings are spread over their columns on the sheet ("d a t e",
  // "金   額"), and copied and searched as the words.
  captured_run run = run_captured({"gridlay", "--pdf", "-", "pay.csv", "4", "12", "-10", sjis(u8"/Tid,date,金額")},
                                  {{"pay.csv", "x,2026-12-20,12000\r\n"}});
  ASSERT_EQ(run.status, 0);
  const std::string path = write_test_file("spread.pdf", run.output);
  const std::vector<std::string> lines = text_lines(pdf_text(path));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "id date " + utf8_of(sjis(u8"金額")));
}

TEST(pdf_runs, a_spread_heading_is_one_word_whatever_its_fonts)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // A heading spread over its column whose characters come from several
  // fonts, or are colour pictures, or are drawn smaller to fit: the text
  // layer holds it as one word, as a heading of one font, and a tagged
  // PDF's structure as the heading cell's text.
  const std::vector<std::string> headings = {"\u898B\u51FA",        "\u898B\U0001F600", "\u898B\u05E9",
                                             "a\U0001F44D\U0001F3FDb", "\u898B\U0001F1EF\U0001F1F5", "\u20A9\u20A9\u20A9"};
  for (const std::string& heading : headings) {
    SCOPED_TRACE(heading);
    const table_case c{"spread heading", {"--utf8"}, {"data.csv", "10", "|", "4", "/T" + heading + ",x"},
                       {{"data.csv", "a,b\n"}}, 15, 0};
    pdf_run run = run_both(c, "spread.pdf");
    ASSERT_EQ(run.pdf.status, 0);
    const std::vector<std::string> lines = text_lines(pdf_text(run.path, 1));
    ASSERT_FALSE(lines.empty());
    std::istringstream words(without_direction_marks(lines[0]));
    std::string first;
    words >> first;
    EXPECT_EQ(first, heading) << lines[0];
    std::vector<std::string> tagged_args = {"gridlay", "--utf8", "--tagged", "--pdf", "-"};
    tagged_args.insert(tagged_args.end(), c.args.begin(), c.args.end());
    captured_run tagged = run_captured(tagged_args, c.files);
    ASSERT_EQ(tagged.status, 0) << tagged.errors;
    const std::vector<std::string> texts = structure_texts(write_test_file("spread_tagged.pdf", tagged.output));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], heading);
  }
}

TEST(pdf_runs, reports_are_drawn_and_failures_end_the_run)
{
  SKIP_WITHOUT_PDF_TOOLS();
  // The help screen and an error report are drawn as they would be written.
  struct report_case {
    const char* name;
    std::vector<std::string> args;
    int status;
  };
  const report_case reports[] = {
      {"the help screen", {}, 0},
      {"an error report", {"missing.csv", "10", "20", "30"}, 1},
  };
  for (const report_case& c : reports) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> text_args = {"gridlay"};
    std::vector<std::string> pdf_args = {"gridlay", "--pdf", "-"};
    text_args.insert(text_args.end(), c.args.begin(), c.args.end());
    pdf_args.insert(pdf_args.end(), c.args.begin(), c.args.end());
    captured_run text = run_captured(text_args);
    captured_run pdf = run_captured(pdf_args);
    EXPECT_EQ(text.status, c.status);
    EXPECT_EQ(pdf.status, c.status);
    EXPECT_EQ(pdf.errors, text.errors);
    std::string path = write_test_file("report.pdf", pdf.output);
    EXPECT_EQ(pdf_pages(path).pages, 1);
    EXPECT_EQ(words_of_text_layer(pdf_text(path)), words_of(text_pages(text.output)[0]));
  }

  // A PDF that cannot be made or written: status 1 or 2, one line on
  // standard error, nothing on standard output.
  struct failure_case {
    const char* name;
    std::vector<std::string> long_options;
    int status;
    std::string errors;
  };
  const std::string tail = "; gridlay --help lists the options\n";
  const failure_case failures[] = {
      {"a folder that is not there", {"--pdf", "/nonexistent-folder/list.pdf"}, 1,
       "gridlay: cannot write the PDF file /nonexistent-folder/list.pdf\n"},
      {"a full disk", {"--pdf", "/dev/full"}, 1, "gridlay: write error on /dev/full\n"},
      {"a font that is not installed", {"--pdf", "-", "--font", "No Such Face"}, 1,
       "gridlay: no font for the PDF: looked for No Such Face\n"},
      {"an unknown paper", {"--pdf", "-", "--paper=A5"}, 2,
       "gridlay: unknown paper 'A5' for --paper (A4, A3, B4, B5 or letter)" + tail},
      {"both orientations", {"--pdf", "-", "--landscape", "--portrait"}, 2,
       "gridlay: options '--landscape' and '--portrait' exclude each other" + tail},
  };
  for (const failure_case& c : failures) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"gridlay"};
    args.insert(args.end(), c.long_options.begin(), c.long_options.end());
    args.insert(args.end(), {"data.csv", "10", "/N"});
    captured_run run = run_captured(args, {{"data.csv", "abc\r\n"}});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
}  // namespace gridlay::testing
