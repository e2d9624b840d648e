// The PDF output's sheets: the bytes of the output cut into lines and pages,
// the type size and orientation chosen, each line laid on the grid of cells
// and handed to the drawing module.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "pdf/pdf.hpp"
#include "pdf/pdf_drawing.hpp"
#include "pdf/pdf_module.hpp"
#include "text/texts.hpp"
#include "text/utf8.hpp"

namespace gridlay {

namespace {

// Lines held before a sheet must be drawn: more than any sheet holds at the
// smallest type, so that a full hold always fills at least one sheet.
constexpr std::size_t pending_lines_max = 160;
// Bytes kept of one line, every layer and its CR counted: more than the
// widest sheet holds at the smallest type; bytes past them would print past
// the sheet's edge and are dropped.
constexpr std::size_t line_bytes_max = 2048;

// The steps of a point in which a font takes its size (pango's units).
constexpr double type_size_steps = 1024.0;

constexpr long lines_on(double side, double size) { return static_cast<long>((side - 2 * sheet_margin) / (size * line_pitch)); }
static_assert(lines_on(paper_sizes[1].long_side, type_size_min) < static_cast<long>(pending_lines_max),
              "the hold of lines must exceed the lines of the tallest sheet at the smallest type");

// Columns a table may have (the layout's field limit), for the bands.
constexpr std::size_t column_edges_max = 64;
// Lines of a heading block repeated on a page's later sheets; a longer
// block (a rule text of many line ends) is not repeated.
constexpr std::size_t heading_repeat_max = 16;

constexpr char byte_cr = '\r';
constexpr char byte_lf = '\n';
constexpr char byte_ff = '\f';

// One line of the output in hand: its bytes in the hold, layers parted by a
// CR, and the cells its widest layer prints in.
struct pending_line {
  std::size_t begin = 0;
  std::size_t end = 0;
  long width = 0;
  bool opens_unit = false;  // a group heading or a row begins with it: a sheet may begin here
  bool opens_group = false; // a group heading begins with it
  bool opens_row = false;   // a row begins with it: a row of a tagged PDF's structure
};

// The lines of a group heading marked as continued, for the later sheets
// of a page over sheets that begin inside the group.
struct group_copy {
  std::size_t line = 0;  // where the group begins among the lines in hand
  std::string hold;
  std::vector<pending_line> lines;
};

struct pdf_document_record {
  bool open = false;
  const pdf_drawing::drawing_table* drawing = nullptr;  // the module's, while open
  pdf_options options;
  long table_width = 0;        // from the layout, 0 until known
  long page_length = 0;        // from the layout: 0 no page breaks
  std::array<long, column_edges_max> column_edges{};  // the right edge of every column, in cells
  std::size_t column_count = 0;
  bool type_chosen = false;    // the run's type size, chosen when the first sheet is drawn
  type_choice type;
  bool paged = false;          // every page is meant for a sheet of its own (/L, and it fits one)
  long sheets = 0;
  bool failed = false;         // a write to the sink failed

  // The page in hand.
  long page_number = 1;        // counted by form feeds
  long page_sheets = 0;        // its sheets drawn so far, from the top down
  double page_size = 0.0;      // the type of a page that goes on over sheets, 0 at a page's start
  bool in_heading = false;     // the page's heading block is being read
  std::size_t heading_first = 0;  // its first line among the lines in hand
  std::size_t body_first = 0;  // the page's first line after its heading block
  std::string heading_hold;               // the heading block, for the page's later sheets
  std::vector<pending_line> heading_lines;
  bool unit_next = false;      // the line being read opens a unit
  bool group_next = false;     // it opens a group heading
  bool after_group = false;    // a group heading came, and no row yet
  bool row_next = false;       // the line being read begins a row
  // --continued-groups: the copies of the groups that begin among the lines
  // in hand, in order, and of the group in effect before the first of them.
  std::vector<group_copy> group_copies;
  group_copy group_in_effect;
  bool copying = false;        // the lines being read are a copy
  std::size_t copy_first = 0;  // its first line among the lines in hand
  // The outline: the entry of the page in hand (its number and the
  // module's), and the new groups among the lines in hand.
  long outlined_page = 0;
  int page_entry = 0;
  bool new_group_next = false;  // the next line with text is a new group's heading
  struct group_entry {
    std::size_t line = 0;  // in lines
    std::string title;     // UTF-8
  };
  std::vector<group_entry> groups;

  std::string hold;                  // the bytes of the lines in hand
  std::vector<pending_line> lines;   // the lines in hand, at most pending_lines_max
  std::size_t line_begin = 0;        // where the line being read starts in hold
  bool cr_pending = false;           // a CR was read: an LF makes it a line end, else it is a lone CR
  long widest = 0;                   // count_widest
};
pdf_document_record document;

// ---- Characters and what they draw ----

constexpr unsigned rule_thin_code = 0x86A2;
constexpr unsigned rule_double_code = 0x86A3;
constexpr unsigned rule_mark_code = 0x86AB;
constexpr unsigned full_width_space_code = 0x8140;
constexpr unsigned char backslash_byte = 0x5C;
constexpr std::string_view yen_sign = "\xC2\xA5";  // U+00A5 in UTF-8

enum class char_class : unsigned char { blank, text, rule, line };

// The box-drawing characters U+2500 to U+257F as the arms they draw from
// the middle of their cells: each to the edge of the cells, so that
// neighbours join; arcs as corners, dashed lines solid, diagonals as text.
// The character set has 32 of them, 0x849F to 0x84BE; in UTF-8 mode the
// others come as kept clusters. The two bars are light vertical lines.
constexpr unsigned box_first_code_point = 0x2500;
constexpr unsigned box_first_code = 0x849F;
constexpr unsigned bar_code = 0x7C;               // |
constexpr unsigned full_width_bar_code = 0x8162;  // ｜
// The table's letters: light, heavy, double, none.
constexpr line_arms l = line_arms::light;
constexpr line_arms h = line_arms::heavy;
constexpr line_arms d = line_arms::double_;
constexpr line_arms o = line_arms::none;
constexpr std::array<drawn_arms, 128> box_arms{{
    // up, down, left, right
    {o, o, l, l},  // ─ U+2500
    {o, o, h, h},  // ━ U+2501
    {l, l, o, o},  // │ U+2502
    {h, h, o, o},  // ┃ U+2503
    {o, o, l, l},  // ┄ U+2504
    {o, o, h, h},  // ┅ U+2505
    {l, l, o, o},  // ┆ U+2506
    {h, h, o, o},  // ┇ U+2507
    {o, o, l, l},  // ┈ U+2508
    {o, o, h, h},  // ┉ U+2509
    {l, l, o, o},  // ┊ U+250A
    {h, h, o, o},  // ┋ U+250B
    {o, l, o, l},  // ┌ U+250C
    {o, l, o, h},  // ┍ U+250D
    {o, h, o, l},  // ┎ U+250E
    {o, h, o, h},  // ┏ U+250F
    {o, l, l, o},  // ┐ U+2510
    {o, l, h, o},  // ┑ U+2511
    {o, h, l, o},  // ┒ U+2512
    {o, h, h, o},  // ┓ U+2513
    {l, o, o, l},  // └ U+2514
    {l, o, o, h},  // ┕ U+2515
    {h, o, o, l},  // ┖ U+2516
    {h, o, o, h},  // ┗ U+2517
    {l, o, l, o},  // ┘ U+2518
    {l, o, h, o},  // ┙ U+2519
    {h, o, l, o},  // ┚ U+251A
    {h, o, h, o},  // ┛ U+251B
    {l, l, o, l},  // ├ U+251C
    {l, l, o, h},  // ┝ U+251D
    {h, l, o, l},  // ┞ U+251E
    {l, h, o, l},  // ┟ U+251F
    {h, h, o, l},  // ┠ U+2520
    {h, l, o, h},  // ┡ U+2521
    {l, h, o, h},  // ┢ U+2522
    {h, h, o, h},  // ┣ U+2523
    {l, l, l, o},  // ┤ U+2524
    {l, l, h, o},  // ┥ U+2525
    {h, l, l, o},  // ┦ U+2526
    {l, h, l, o},  // ┧ U+2527
    {h, h, l, o},  // ┨ U+2528
    {h, l, h, o},  // ┩ U+2529
    {l, h, h, o},  // ┪ U+252A
    {h, h, h, o},  // ┫ U+252B
    {o, l, l, l},  // ┬ U+252C
    {o, l, h, l},  // ┭ U+252D
    {o, l, l, h},  // ┮ U+252E
    {o, l, h, h},  // ┯ U+252F
    {o, h, l, l},  // ┰ U+2530
    {o, h, h, l},  // ┱ U+2531
    {o, h, l, h},  // ┲ U+2532
    {o, h, h, h},  // ┳ U+2533
    {l, o, l, l},  // ┴ U+2534
    {l, o, h, l},  // ┵ U+2535
    {l, o, l, h},  // ┶ U+2536
    {l, o, h, h},  // ┷ U+2537
    {h, o, l, l},  // ┸ U+2538
    {h, o, h, l},  // ┹ U+2539
    {h, o, l, h},  // ┺ U+253A
    {h, o, h, h},  // ┻ U+253B
    {l, l, l, l},  // ┼ U+253C
    {l, l, h, l},  // ┽ U+253D
    {l, l, l, h},  // ┾ U+253E
    {l, l, h, h},  // ┿ U+253F
    {h, l, l, l},  // ╀ U+2540
    {l, h, l, l},  // ╁ U+2541
    {h, h, l, l},  // ╂ U+2542
    {h, l, h, l},  // ╃ U+2543
    {h, l, l, h},  // ╄ U+2544
    {l, h, h, l},  // ╅ U+2545
    {l, h, l, h},  // ╆ U+2546
    {h, l, h, h},  // ╇ U+2547
    {l, h, h, h},  // ╈ U+2548
    {h, h, h, l},  // ╉ U+2549
    {h, h, l, h},  // ╊ U+254A
    {h, h, h, h},  // ╋ U+254B
    {o, o, l, l},  // ╌ U+254C
    {o, o, h, h},  // ╍ U+254D
    {l, l, o, o},  // ╎ U+254E
    {h, h, o, o},  // ╏ U+254F
    {o, o, d, d},  // ═ U+2550
    {d, d, o, o},  // ║ U+2551
    {o, l, o, d},  // ╒ U+2552
    {o, d, o, l},  // ╓ U+2553
    {o, d, o, d},  // ╔ U+2554
    {o, l, d, o},  // ╕ U+2555
    {o, d, l, o},  // ╖ U+2556
    {o, d, d, o},  // ╗ U+2557
    {l, o, o, d},  // ╘ U+2558
    {d, o, o, l},  // ╙ U+2559
    {d, o, o, d},  // ╚ U+255A
    {l, o, d, o},  // ╛ U+255B
    {d, o, l, o},  // ╜ U+255C
    {d, o, d, o},  // ╝ U+255D
    {l, l, o, d},  // ╞ U+255E
    {d, d, o, l},  // ╟ U+255F
    {d, d, o, d},  // ╠ U+2560
    {l, l, d, o},  // ╡ U+2561
    {d, d, l, o},  // ╢ U+2562
    {d, d, d, o},  // ╣ U+2563
    {o, l, d, d},  // ╤ U+2564
    {o, d, l, l},  // ╥ U+2565
    {o, d, d, d},  // ╦ U+2566
    {l, o, d, d},  // ╧ U+2567
    {d, o, l, l},  // ╨ U+2568
    {d, o, d, d},  // ╩ U+2569
    {l, l, d, d},  // ╪ U+256A
    {d, d, l, l},  // ╫ U+256B
    {d, d, d, d},  // ╬ U+256C
    {o, l, o, l},  // ╭ U+256D
    {o, l, l, o},  // ╮ U+256E
    {l, o, l, o},  // ╯ U+256F
    {l, o, o, l},  // ╰ U+2570
    {o, o, o, o},  // ╱ U+2571 (a diagonal: drawn as text)
    {o, o, o, o},  // ╲ U+2572 (a diagonal: drawn as text)
    {o, o, o, o},  // ╳ U+2573 (a diagonal: drawn as text)
    {o, o, l, o},  // ╴ U+2574
    {l, o, o, o},  // ╵ U+2575
    {o, o, o, l},  // ╶ U+2576
    {o, l, o, o},  // ╷ U+2577
    {o, o, h, o},  // ╸ U+2578
    {h, o, o, o},  // ╹ U+2579
    {o, o, o, h},  // ╺ U+257A
    {o, h, o, o},  // ╻ U+257B
    {o, o, l, h},  // ╼ U+257C
    {l, h, o, o},  // ╽ U+257D
    {o, o, h, l},  // ╾ U+257E
    {h, l, o, o},  // ╿ U+257F
}};
// The code points of 0x849F to 0x84BE, in order.
constexpr std::array<unsigned short, 32> box_code_points{
    0x2500, 0x2502, 0x250C, 0x2510, 0x2518, 0x2514, 0x251C, 0x252C, 0x2524, 0x2534, 0x253C,
    0x2501, 0x2503, 0x250F, 0x2513, 0x251B, 0x2517, 0x2523, 0x2533, 0x252B, 0x253B, 0x254B,
    0x2520, 0x252F, 0x2528, 0x2537, 0x253F, 0x251D, 0x2530, 0x2525, 0x2538, 0x2542};

struct grid_char {
  std::size_t length = 1;  // bytes, and so cells
  unsigned code = 0;       // the byte, or lead byte * 256 + trail byte
  char_class kind = char_class::text;
  pdf_drawing::rule_kind rule = pdf_drawing::rule_kind::thin;
  drawn_arms arms;         // a line's
};

// The character at pos of a layer (pos < layer.size()); overprint: the layer
// is written over the line after a lone CR, where "_" underlines.
grid_char read_grid_char(std::string_view layer, std::size_t pos, bool overprint)
{
  grid_char c;
  const auto first = static_cast<unsigned char>(layer[pos]);
  c.code = first;
  if (is_sjis_lead(first) && pos + 1 < layer.size() && is_sjis_trail(static_cast<unsigned char>(layer[pos + 1]))) {
    c.length = 2;
    c.code = first * 256u + static_cast<unsigned char>(layer[pos + 1]);
  }
  if (drawn_arms arms = line_arms_of(c.code); arms.drawn()) {
    c.kind = char_class::line;
    c.arms = arms;
  } else if (c.code == rule_thin_code || c.code == rule_double_code || c.code == rule_mark_code) {
    c.kind = char_class::rule;
    c.rule = c.code == rule_thin_code    ? pdf_drawing::rule_kind::thin
             : c.code == rule_double_code ? pdf_drawing::rule_kind::double_
                                          : pdf_drawing::rule_kind::mark;
  } else if (overprint && c.code == '_') {
    c.kind = char_class::rule;
    c.rule = pdf_drawing::rule_kind::underline;
  } else if (c.code == ' ' || c.code == 0x7F || c.code == full_width_space_code ||
             (c.code < 0x20 && kept_cluster_bytes(c.code).empty())) {
    c.kind = char_class::blank;  // blanks and control bytes: cells with nothing in them
  }
  return c;
}

// The character of a layer that covers a cell (as the line itself, not
// written over one), or a blank past the layer's end.
grid_char char_at_cell(std::string_view layer, long cell)
{
  for (std::size_t pos = 0; pos < layer.size();) {
    grid_char c = read_grid_char(layer, pos, false);
    if (static_cast<long>(pos + c.length) > cell)
      return c;
    pos += c.length;
  }
  grid_char blank;
  blank.kind = char_class::blank;
  return blank;
}

// Cells a layer prints in: up to its last character that is not blank.
long layer_width(std::string_view layer)
{
  long width = 0;
  for (std::size_t pos = 0; pos < layer.size();) {
    grid_char c = read_grid_char(layer, pos, false);
    pos += c.length;
    if (c.kind != char_class::blank)
      width = static_cast<long>(pos);
  }
  return width;
}

// Calls take(layer, overprint) for each layer of a line in turn: the bytes
// up to its first CR, then those behind each CR, written over the line.
template <typename Take>
void for_each_layer(std::string_view line, Take take)
{
  bool overprint = false;
  for (std::size_t begin = 0; begin <= line.size();) {
    std::size_t end = line.find(byte_cr, begin);
    if (end == std::string_view::npos)
      end = line.size();
    take(line.substr(begin, end - begin), overprint);
    overprint = true;
    begin = end + 1;
  }
}

long line_width(std::string_view line)
{
  long width = 0;
  for_each_layer(line, [&](std::string_view layer, bool) { width = std::max(width, layer_width(layer)); });
  return width;
}

// ---- One line on the grid ----

// Where the grid of a sheet lies and how large its cells are.
struct sheet_grid {
  double left = 0.0;  // the first cell's left edge, points
  double cell = 0.0;  // a cell's width, points
  double pitch = 0.0; // a line's height, points
  double size = 0.0;  // the type size, points
};

// The lines above and below the one being drawn on its sheet (the line
// itself, without what is written over it), empty where there is none.
struct line_neighbours {
  std::string_view above;
  std::string_view below;
};

// A run of text being gathered, and a run of rule codes.
// A band of a line's cells: those from first up to end are drawn, from the
// grid's left edge on.
struct cell_band {
  long first = 0;
  long end = 0;
};

struct layer_runs {
  std::string text;                         // UTF-8
  std::vector<pdf_drawing::text_cell> cells;
  std::size_t blanks_from = 0;              // text up to here ends in a character that is not blank
  std::size_t blank_cells_from = 0;
  bool rule_open = false;
  pdf_drawing::rule_kind rule = pdf_drawing::rule_kind::thin;
  long rule_first = 0;                      // first cell of the rule run
  long rule_end = 0;                        // cell after it
  std::vector<pdf_drawing::line_segment> segments;  // the lines of the sheet being drawn
  std::vector<std::string_view> rows;               // the lines of the sheet being drawn, in hold
  cell_band band;                                   // the cells of the lines that the sheet draws
  // A tagged PDF (--tagged): the row and cell of the table's structure that
  // the line being drawn has open, whether they are the heading block's,
  // and the column whose right edge comes next.
  bool row_open = false;
  bool cell_open = false;
  bool header_row = false;
  std::size_t next_edge = 0;
  bool last_showed = false;  // the character before is text (a word goes on)
};
layer_runs runs;

// Whether the run of text is a heading spread over its column: two or more
// characters, each alone between blanks ("d a t e", "部   署").
bool spread_heading()
{
  std::size_t shown = 0;
  bool last_shown = false;
  for (std::size_t i = 0; i < runs.cells.size(); ++i) {
    const std::size_t end = i + 1 < runs.cells.size() ? runs.cells[i + 1].byte : runs.text.size();
    const std::string_view bytes = std::string_view(runs.text).substr(runs.cells[i].byte, end - runs.cells[i].byte);
    const bool blank = bytes == " " || bytes == "\xE3\x80\x80";
    if (!blank && last_shown)
      return false;
    shown += blank ? 0 : 1;
    last_shown = !blank;
  }
  return shown >= 2;
}

void flush_text(double top)
{
  runs.text.resize(runs.blanks_from);  // blanks at the end draw nothing
  runs.cells.resize(runs.blank_cells_from);
  if (!runs.cells.empty())
    document.drawing->draw_text(runs.text.data(), runs.text.size(), runs.cells.data(), runs.cells.size(), top,
                                runs.header_row && spread_heading());
  runs.text.clear();
  runs.cells.clear();
  runs.blanks_from = 0;
  runs.blank_cells_from = 0;
}

void flush_rule(const sheet_grid& grid, double top)
{
  if (!runs.rule_open)
    return;
  runs.rule_open = false;
  // A rule of two-cell codes across a table of odd width ends a cell short
  // of it; the rule reaches the table's edge.
  const long width = document.table_width;
  const long end = runs.rule_end + runs.band.first;  // in the line
  if ((runs.rule == pdf_drawing::rule_kind::thin || runs.rule == pdf_drawing::rule_kind::double_) && width % 2 == 1 &&
      end == width - 1 && runs.band.end >= width)
    runs.rule_end += 1;
  const long cells = runs.rule_end - runs.rule_first;
  document.drawing->draw_rule(runs.rule, grid.left + static_cast<double>(runs.rule_first) * grid.cell,
                              grid.left + static_cast<double>(runs.rule_end) * grid.cell, top, cells / 2);
}

// Appends the UTF-8 form of a character to the run of text.
void append_text(std::string_view bytes, const grid_char& c)
{
  if (c.length == 1 && c.code == backslash_byte && !document.options.backslash) {
    runs.text.append(yen_sign);
    return;
  }
  // Printable ASCII is never a kept code.
  if (c.length == 1 && c.code >= 0x20 && c.code < 0x7F) {
    runs.text.push_back(c.kind == char_class::blank ? ' ' : static_cast<char>(c.code));
    return;
  }
  // A kept cluster (UTF-8 mode) is drawn as it came, in its one or two cells.
  if (std::string_view kept = kept_cluster_bytes(c.code); !kept.empty()) {
    runs.text.append(kept);
    return;
  }
  if (c.length == 1 && c.code < 0x80) {
    runs.text.push_back(c.kind == char_class::blank ? ' ' : static_cast<char>(c.code));
    return;
  }
  std::array<char, 2 * utf8_bytes_per_sjis_byte> utf8{};
  conversion_step step = sjis_to_utf8(bytes, utf8, true);
  runs.text.append(utf8.data(), step.written);
}

pdf_drawing::line_weight weight_of(line_arms arm)
{
  return arm == line_arms::heavy ? pdf_drawing::line_weight::heavy : pdf_drawing::line_weight::light;
}

// Where a vertical arm that reaches the edge of its line toward a
// neighbour ends, in points from the neighbour's top: at the middle of a
// rule or a box line that crosses the neighbour at the arm's cell (of a
// double rule, at its nearer line), so that the two join. Negative: at the
// edge, where the neighbour has no such line, or meets the arm with an arm
// of its own.
double join_depth(std::string_view neighbour, long cell, bool neighbour_above, double size)
{
  const grid_char c = char_at_cell(neighbour, cell);
  if (c.kind == char_class::line) {
    const line_arms toward = neighbour_above ? c.arms.down : c.arms.up;
    const bool crosses = c.arms.left != line_arms::none || c.arms.right != line_arms::none;
    return toward == line_arms::none && crosses ? size * pdf_drawing::middle_depth : -1.0;
  }
  if (c.kind != char_class::rule)
    return -1.0;
  if (c.rule == pdf_drawing::rule_kind::thin)
    return size * pdf_drawing::middle_depth;
  if (c.rule == pdf_drawing::rule_kind::double_)
    return size * (pdf_drawing::middle_depth + (neighbour_above ? 0.5 : -0.5) * pdf_drawing::double_rule_gap);
  return -1.0;
}

// The arms of a box-drawing character or a bar at a cell of the sheet (at:
// the same cell in the line; last_in_line: nothing follows it), as lines of
// the sheet.
void add_line_char(const grid_char& c, long cell, long at, bool last_in_line, const sheet_grid& grid, double top,
                   const line_neighbours& around)
{
  using pdf_drawing::line_segment;
  const double left = grid.left + static_cast<double>(cell) * grid.cell;
  const double right = left + static_cast<double>(c.length) * grid.cell;
  const double centre = (left + right) / 2;
  const double middle = top + grid.size * pdf_drawing::middle_depth;
  const double bottom = top + grid.pitch;
  const long centre_cell = at + static_cast<long>(c.length) / 2;
  const drawn_arms& arms = c.arms;
  // A double arm is two lines, as far apart as a double rule's; at the
  // middle each ends where the arm beside it on its side begins, so that
  // corners, tees and crossings of double lines are drawn as outlines.
  const double apart = grid.size * pdf_drawing::double_rule_gap / 2;
  auto has = [](line_arms arm) { return arm != line_arms::none; };
  auto add = [&](bool vertical, line_arms arm, double across, double from, double to) {
    runs.segments.push_back(line_segment{vertical, weight_of(arm), across, std::min(from, to), std::max(from, to)});
  };
  // The arms toward the edge: across the arm, the places of its line or
  // lines, and where each begins at the middle (a line of a double arm on
  // the side of a perpendicular arm begins past it).
  auto horizontal = [&](line_arms arm, double edge, bool toward_right) {
    const double sign = toward_right ? 1.0 : -1.0;
    if (arm == line_arms::double_) {
      add(false, arm, middle - apart, centre + sign * (has(arms.up) ? apart : -apart), edge);
      add(false, arm, middle + apart, centre + sign * (has(arms.down) ? apart : -apart), edge);
    } else {
      add(false, arm, middle, centre, edge);
    }
  };
  auto vertical = [&](line_arms arm, double edge, bool downward) {
    const double sign = downward ? 1.0 : -1.0;
    if (arm == line_arms::double_) {
      add(true, arm, centre - apart, middle + sign * (has(arms.left) ? apart : -apart), edge);
      add(true, arm, centre + apart, middle + sign * (has(arms.right) ? apart : -apart), edge);
    } else {
      add(true, arm, centre, middle, edge);
    }
  };
  if (has(arms.left))
    horizontal(arms.left, left, false);
  // A box line that ends a line one cell short of a table of odd width
  // (a rule of two-cell characters) reaches the table's edge.
  const long width = document.table_width;
  const bool short_of_edge = last_in_line && width % 2 == 1 && at + static_cast<long>(c.length) == width - 1 &&
                             runs.band.end >= width;
  if (has(arms.right))
    horizontal(arms.right, short_of_edge ? right + grid.cell : right, true);
  if (has(arms.up)) {
    const double depth = join_depth(around.above, centre_cell, true, grid.size);
    vertical(arms.up, depth >= 0 ? top - grid.pitch + depth : top, false);
  }
  if (has(arms.down)) {
    const double depth = join_depth(around.below, centre_cell, false, grid.size);
    vertical(arms.down, depth >= 0 ? bottom + depth : bottom, true);
  }
}

// The sheet's lines, each run of lines that continue one another (one
// direction, one weight, one place across, touching ends) made one, and
// handed to the module.
void draw_segments()
{
  using pdf_drawing::line_segment;
  std::vector<line_segment>& segments = runs.segments;
  if (segments.empty())
    return;
  std::sort(segments.begin(), segments.end(), [](const line_segment& a, const line_segment& b) {
    if (a.vertical != b.vertical)
      return a.vertical < b.vertical;
    if (a.weight != b.weight)
      return a.weight < b.weight;
    if (a.at != b.at)
      return a.at < b.at;
    return a.from < b.from;
  });
  constexpr double touching = 1e-6;  // points: ends this close meet
  std::size_t kept = 0;
  for (std::size_t i = 1; i < segments.size(); ++i) {
    line_segment& last = segments[kept];
    const line_segment& next = segments[i];
    if (next.vertical == last.vertical && next.weight == last.weight && std::abs(next.at - last.at) < touching &&
        next.from <= last.to + touching) {
      last.to = std::max(last.to, next.to);
    } else {
      segments[++kept] = next;
    }
  }
  segments.resize(kept + 1);
  document.drawing->draw_lines(segments.data(), segments.size());
  segments.clear();
}

// ---- The table's structure (a tagged PDF) ----

void begin_cell()
{
  if (!runs.row_open)
    document.drawing->begin_tag(pdf_drawing::structure_tag::row);
  runs.row_open = true;
  document.drawing->begin_tag(runs.header_row ? pdf_drawing::structure_tag::header_cell
                                              : pdf_drawing::structure_tag::data_cell);
  runs.cell_open = true;
}

void end_cell()
{
  if (runs.cell_open)
    document.drawing->end_tag();
  runs.cell_open = false;
}

void end_row()
{
  end_cell();
  if (runs.row_open)
    document.drawing->end_tag();
  runs.row_open = false;
  runs.next_edge = 0;
  runs.last_showed = false;
}

// Before the character at a cell of the line: the run of text, and the
// cell of the structure when tagged, end at a column's edge, unless a word
// goes on across it (a title line, a group heading are no columns); a new
// cell begins with the next character that shows.
void column_break_at(long at, const grid_char& c, double top, bool tagged)
{
  const std::size_t columns = document.column_count;
  const bool shows = c.kind == char_class::text || c.kind == char_class::line;
  if (runs.next_edge < columns && at >= document.column_edges[runs.next_edge]) {
    while (runs.next_edge < columns && at >= document.column_edges[runs.next_edge])
      ++runs.next_edge;
    if (!(c.kind == char_class::text && runs.last_showed)) {
      flush_text(top);
      if (tagged)
        end_cell();
    }
  }
  runs.last_showed = c.kind == char_class::text;
  if (tagged && !runs.cell_open && shows)
    begin_cell();
}

void draw_layer(std::string_view layer, bool overprint, const sheet_grid& grid, double top, cell_band band,
                const line_neighbours& around)
{
  runs.band = band;
  const bool tagged = document.options.tagged && !overprint;
  // The heading block's text is parted by columns, so that a heading
  // spread over its column is found as its word.
  const bool by_columns = tagged || (runs.header_row && !overprint);
  long at = 0;  // the cell of the character, in the line
  for (std::size_t pos = 0; pos < layer.size();) {
    grid_char c = read_grid_char(layer, pos, overprint);
    std::string_view bytes = layer.substr(pos, c.length);
    const auto cells = static_cast<long>(c.length);
    if (at < band.first || at >= band.end) {
      // Outside the band: another sheet draws it.
      flush_text(top);
      flush_rule(grid, top);
      pos += c.length;
      at += cells;
      continue;
    }
    const long cell = at - band.first;
    if (by_columns)
      column_break_at(at, c, top, tagged);
    if (c.kind == char_class::line) {
      // Drawn as lines, and kept in the text layer.
      flush_rule(grid, top);
      add_line_char(c, cell, at, pos + c.length == layer.size(), grid, top, around);
      runs.cells.push_back({runs.text.size(), grid.left + static_cast<double>(cell) * grid.cell,
                            static_cast<double>(cells) * grid.cell, true});
      append_text(bytes, c);
      runs.blanks_from = runs.text.size();
      runs.blank_cells_from = runs.cells.size();
    } else if (c.kind == char_class::rule) {
      flush_text(top);
      if (runs.rule_open && runs.rule != c.rule)
        flush_rule(grid, top);
      if (!runs.rule_open) {
        runs.rule_open = true;
        runs.rule = c.rule;
        runs.rule_first = cell;
      }
      runs.rule_end = cell + cells;
    } else {
      flush_rule(grid, top);
      if (c.kind == char_class::text || !runs.cells.empty()) {
        runs.cells.push_back({runs.text.size(), grid.left + static_cast<double>(cell) * grid.cell,
                              static_cast<double>(cells) * grid.cell});
        append_text(bytes, c);
        if (c.kind == char_class::text) {
          runs.blanks_from = runs.text.size();
          runs.blank_cells_from = runs.cells.size();
        }
      }
    }
    pos += c.length;
    at += cells;
  }
  flush_text(top);
  flush_rule(grid, top);
  // The row of the structure stays open: the next line may be more of the
  // same record (a wrapped cell), and the sheet ends it where a unit begins.
  if (tagged)
    end_cell();
  runs.next_edge = 0;
  runs.last_showed = false;
}

void draw_line(std::string_view line, const sheet_grid& grid, double top, cell_band band,
               const line_neighbours& around)
{
  for_each_layer(line, [&](std::string_view layer, bool overprint) {
    draw_layer(layer, overprint, grid, top, band, around);
  });
}

// A line of a sheet without what is written over it.
std::string_view first_layer(std::string_view line) { return line.substr(0, line.find(byte_cr)); }

// The text of a line for the outline, in UTF-8: its characters that are
// text, every run of anything else one blank, none at the ends.
std::string outline_text(std::string_view line)
{
  const std::string_view layer = first_layer(line);
  std::string text;
  bool gap = false;
  for (std::size_t pos = 0; pos < layer.size();) {
    const grid_char c = read_grid_char(layer, pos, false);
    if (c.kind != char_class::text) {
      gap = true;
    } else {
      if (gap && !text.empty())
        text.push_back(' ');
      gap = false;
      std::array<char, 2 * utf8_bytes_per_sjis_byte> utf8{};
      conversion_step step = sjis_to_utf8(layer.substr(pos, c.length), utf8, true);
      text.append(utf8.data(), step.written);
    }
    pos += c.length;
  }
  return text;
}

// The outline's entries that a sheet of the first count lines in hand
// begins: its page's, when the page has none yet, and the new groups whose
// headings it holds, under the page's.
void add_outline_entries(std::size_t count, long sheet)
{
  if (document.outlined_page != document.page_number) {
    document.outlined_page = document.page_number;
    std::string title(texts::pdf_outline_page);
    title += std::to_string(document.page_number);
    document.page_entry = document.drawing->add_outline(0, title.c_str(), sheet);
  }
  for (const auto& group : document.groups) {
    if (group.line < count)
      document.drawing->add_outline(document.page_entry, group.title.c_str(), sheet);
  }
}

// ---- Sheets ----

const paper_size& run_paper() { return paper_sizes[static_cast<std::size_t>(document.options.paper)]; }

// The widest of the lines in hand, the kept heading block and the continued
// group heading, counted anew when lines go; a line that ends only widens it.
void count_widest()
{
  long width = 0;
  for (const pending_line& line : document.lines)
    width = std::max(width, line.width);
  for (const pending_line& line : document.heading_lines)
    width = std::max(width, line.width);
  for (const pending_line& line : document.group_in_effect.lines)
    width = std::max(width, line.width);
  document.widest = width;
}

long widest_pending_line() { return document.widest; }

// The run's type and orientation: the largest with which the table's width
// and, with /L, a page's lines fit the sheet. Pages too long for a sheet at
// the smallest type go on over sheets at the type the width allows; a
// table too wide at the smallest type is printed in bands of columns.
void choose_run_type()
{
  document.type_chosen = true;
  const long width = std::max({document.table_width, widest_pending_line(), 1L});
  document.table_width = width;
  const pdf_paper paper = document.options.paper;
  const pdf_orientation orientation = document.options.orientation;
  document.type = choose_type(paper, orientation, width, document.page_length);
  document.paged = document.page_length > 0;
  if (document.paged && document.type.below_minimum &&
      fit_type(paper_sizes[static_cast<std::size_t>(paper)], document.type.landscape, 0, document.page_length)
          .below_minimum) {
    document.paged = false;
    document.type = choose_type(paper, orientation, width, 0);
  }
}

struct sheet_frame {
  double width = 0.0;   // the sheet's, points
  double height = 0.0;
  long lines = 0;       // lines the frame holds at the sheet's type
  long cells = 0;       // cells across the frame
};

sheet_frame frame_at(double size)
{
  const paper_size& paper = run_paper();
  const bool landscape = document.type.landscape;
  sheet_frame frame;
  frame.width = landscape ? paper.long_side : paper.short_side;
  frame.height = landscape ? paper.short_side : paper.long_side;
  frame.lines = std::max(1L, sheet_lines(paper, landscape, size));
  frame.cells = std::max(2L, static_cast<long>((frame.width - 2 * sheet_margin) / (size * cell_pitch)));
  return frame;
}

// The bands of columns that lines of width cells are printed in, across a
// frame of cells cells: each as wide as the frame less one cell (where a
// two-byte character that begins at a band's last cell ends), cut at the
// right edge of the band's last whole column where it has one.
std::vector<cell_band> bands_of(long width, long cells)
{
  std::vector<cell_band> bands;
  if (width <= cells) {
    bands.push_back({0, std::max(width, 1L)});
    return bands;
  }
  const long room = cells - 1;
  for (long first = 0; first < width;) {
    long end = std::min(first + room, width);
    if (end < width) {
      for (std::size_t i = document.column_count; i-- > 0;) {
        const long edge = document.column_edges[i];
        if (edge > first && edge <= end) {
          end = edge;
          break;
        }
      }
    }
    bands.push_back({first, end});
    first = end;
  }
  return bands;
}

// The type of the page's next sheet: the page's own once it goes on over
// sheets; else the run's, smaller where a line is wider than the table, or
// (with /L, at the page's end) where the page has more lines than the
// run's type holds and fits at a smaller one.
double next_sheet_size(bool page_ends)
{
  if (document.page_size > 0)
    return document.page_size;
  const paper_size& paper = run_paper();
  const bool landscape = document.type.landscape;
  const long width = std::max(document.table_width, widest_pending_line());
  double size = std::min(document.type.size, fit_type(paper, landscape, width, 0).size);
  const auto count = static_cast<long>(document.lines.size());
  if (document.paged && page_ends && count <= sheet_lines(paper, landscape, type_size_min))
    size = std::min(size, fit_type(paper, landscape, width, count).size);
  return size;
}

// Lines of the heading block that the page's later sheets repeat.
long repeated_lines(const sheet_frame& frame)
{
  const auto count = static_cast<long>(document.heading_lines.size());
  return 2 * (count + 1) <= frame.lines ? count : 0;
}

// Lines of the continued group heading that a later sheet of the page
// draws under the heading block: where the sheet begins inside a group.
long continued_lines(const sheet_frame& frame)
{
  if (document.page_sheets == 0 || (!document.lines.empty() && document.lines.front().opens_group))
    return 0;
  const auto count = static_cast<long>(document.group_in_effect.lines.size());
  return 2 * (repeated_lines(frame) + count + 1) <= frame.lines ? count : 0;
}

// The lines of the page in hand that the next sheet has room for: less the
// repeated heading block on a later sheet, and less the line of its label
// when it has one (a page over several sheets, or in bands).
long sheet_room(const sheet_frame& frame, bool labelled)
{
  long room = frame.lines - (labelled ? 1 : 0);
  if (document.page_sheets > 0)
    room -= repeated_lines(frame) + continued_lines(frame);
  return std::max(1L, room);
}

// Appends a number in decimal.
void append_number(std::string& text, long value) { text += std::to_string(value); }

// The label of a sheet of a page over several sheets or in bands: which
// page, which of its sheets down, which band across and where the next lies.
std::string sheet_label(bool down, std::size_t band, std::size_t bands, cell_band cells)
{
  std::string label(texts::sheet_label_page);
  append_number(label, document.page_number);
  if (down) {
    label += texts::sheet_label_sheet;
    append_number(label, document.page_sheets + 1);
  }
  if (bands > 1) {
    label += texts::sheet_label_part;
    append_number(label, static_cast<long>(band + 1));
    label += texts::sheet_label_of;
    append_number(label, static_cast<long>(bands));
    label += texts::sheet_label_columns;
    append_number(label, cells.first + 1);
    label += texts::sheet_label_to;
    append_number(label, cells.end);
    if (band + 1 < bands) {
      label += texts::sheet_label_next_open;
      append_number(label, static_cast<long>(band + 2));
      label += texts::sheet_label_next_close;
    }
  }
  return label;
}

void draw_label(std::string_view label, const sheet_grid& grid, const sheet_frame& frame, double top)
{
  // From the grid's left edge, or as far left as keeps it inside the frame.
  const double length = static_cast<double>(label.size()) * grid.cell;
  const double left = std::max(sheet_margin, std::min(grid.left, frame.width - sheet_margin - length));
  runs.cells.clear();
  for (std::size_t i = 0; i < label.size(); ++i)
    runs.cells.push_back({i, left + static_cast<double>(i) * grid.cell, grid.cell});
  document.drawing->draw_text(label.data(), label.size(), runs.cells.data(), runs.cells.size(), top, false);
  runs.cells.clear();
}

// Draws the first count lines in hand at a type size, on one sheet for
// each band of columns: on a later sheet of the page under the repeated
// heading block, with a label when down (the page goes on over sheets) or
// in bands.
void draw_sheet(std::size_t count, double size, bool down)
{
  const sheet_frame frame = frame_at(size);
  long width = document.table_width;
  for (std::size_t i = 0; i < count; ++i)
    width = std::max(width, document.lines[i].width);
  const long repeated = document.page_sheets > 0 ? repeated_lines(frame) : 0;
  for (long i = 0; i < repeated; ++i)
    width = std::max(width, document.heading_lines[static_cast<std::size_t>(i)].width);
  const long continued = continued_lines(frame);
  for (long i = 0; i < continued; ++i)
    width = std::max(width, document.group_in_effect.lines[static_cast<std::size_t>(i)].width);
  const std::vector<cell_band> bands = bands_of(width, frame.cells);
  sheet_grid grid;
  grid.cell = size * cell_pitch;
  grid.pitch = size * line_pitch;
  grid.size = size;
  // The sheet's lines: the repeated heading lines, the continued group
  // heading, then the page's.
  std::vector<std::string_view>& rows = runs.rows;
  rows.clear();
  for (long i = 0; i < repeated; ++i) {
    const pending_line& line = document.heading_lines[static_cast<std::size_t>(i)];
    rows.push_back(std::string_view(document.heading_hold).substr(line.begin, line.end - line.begin));
  }
  for (long i = 0; i < continued; ++i) {
    const pending_line& line = document.group_in_effect.lines[static_cast<std::size_t>(i)];
    rows.push_back(std::string_view(document.group_in_effect.hold).substr(line.begin, line.end - line.begin));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const pending_line& line = document.lines[i];
    rows.push_back(std::string_view(document.hold).substr(line.begin, line.end - line.begin));
  }
  for (std::size_t b = 0; b < bands.size(); ++b) {
    const cell_band band = bands[b];
    // One band: centred across the sheet; bands: from the left margin, so
    // that sheets laid side by side join.
    const double frame_width = frame.width - 2 * sheet_margin;
    grid.left = sheet_margin;
    if (bands.size() == 1)
      grid.left += std::max(0.0, (frame_width - static_cast<double>(width) * grid.cell) / 2);
    document.drawing->start_sheet(frame.width, frame.height, size);
    if (b == 0)
      add_outline_entries(count, document.sheets + 1);
    if (document.options.tagged)
      document.drawing->begin_tag(pdf_drawing::structure_tag::table);
    auto top_of = [&](long line) { return sheet_margin + static_cast<double>(line) * grid.pitch; };
    for (std::size_t i = 0; i < rows.size(); ++i) {
      line_neighbours around;
      if (i > 0)
        around.above = first_layer(rows[i - 1]);
      if (i + 1 < rows.size())
        around.below = first_layer(rows[i + 1]);
      // The heading block's rows: those repeated, or on the page's first
      // sheet its own.
      const std::size_t line = i - static_cast<std::size_t>(repeated);
      runs.header_row = i < static_cast<std::size_t>(repeated) ||
                        (document.page_sheets == 0 && line >= document.heading_first && line < document.body_first);
      // A row of the structure is a record's lines together: a line of the
      // heading block, of a group heading or that begins a row begins one.
      const std::size_t page_line = i - static_cast<std::size_t>(repeated + continued);
      if (document.options.tagged &&
          (runs.header_row || i < static_cast<std::size_t>(repeated + continued) ||
           document.lines[page_line].opens_row || document.lines[page_line].opens_group))
        end_row();
      draw_line(rows[i], grid, top_of(static_cast<long>(i)), band, around);
    }
    if (document.options.tagged) {
      end_row();
      document.drawing->end_tag();
    }
    draw_segments();
    if (down || bands.size() > 1)
      draw_label(sheet_label(down, b, bands.size(), band), grid, frame, top_of(frame.lines - 1));
    document.drawing->end_sheet();
    ++document.sheets;
    if (pdf_drawing::document_write_failed())
      document.failed = true;
  }
}

// Lets the first count lines go, keeping the line being read.
void drop_lines(std::size_t count)
{
  const std::size_t from = count < document.lines.size() ? document.lines[count].begin : document.line_begin;
  document.hold.erase(0, from);
  document.lines.erase(document.lines.begin(), document.lines.begin() + static_cast<std::ptrdiff_t>(count));
  for (pending_line& line : document.lines) {
    line.begin -= from;
    line.end -= from;
  }
  document.line_begin -= from;
  document.body_first = document.body_first > count ? document.body_first - count : 0;
  // The groups that began among the lines let go: the last is in effect.
  std::size_t gone = 0;
  while (gone < document.group_copies.size() && document.group_copies[gone].line < count)
    ++gone;
  if (gone > 0)
    document.group_in_effect = std::move(document.group_copies[gone - 1]);
  document.group_copies.erase(document.group_copies.begin(), document.group_copies.begin() + static_cast<std::ptrdiff_t>(gone));
  for (group_copy& copy : document.group_copies)
    copy.line -= count;
  auto& groups = document.groups;
  groups.erase(std::remove_if(groups.begin(), groups.end(), [&](const auto& group) { return group.line < count; }),
               groups.end());
  for (auto& group : groups)
    group.line -= count;
  count_widest();
}

// How many lines in hand a sheet of room lines takes when the page goes on
// over it: up to the last line within the room that opens a row or group
// heading (not the first row under the page's heading block, which would
// leave the headings alone), or the whole room where a row is taller.
std::size_t lines_before_break(long room)
{
  const auto limit = std::min(static_cast<std::size_t>(room), document.lines.size());
  const std::size_t lowest = document.page_sheets == 0 ? document.body_first + 1 : 1;
  for (std::size_t i = limit; i >= lowest && i > 0; --i) {
    if (i < document.lines.size() && document.lines[i].opens_unit)
      return i;
  }
  return limit;
}

// The lines in hand that wait for the sheet: with /L, while the page may
// still fit one sheet at a smaller type; else what the next sheet holds.
std::size_t lines_held_max()
{
  if (!document.type_chosen)
    return pending_lines_max - 1;
  const paper_size& paper = run_paper();
  if (document.paged && document.page_sheets == 0)
    return static_cast<std::size_t>(sheet_lines(paper, document.type.landscape, type_size_min));
  const sheet_frame frame = frame_at(next_sheet_size(false));
  const long width = std::max(document.table_width, widest_pending_line());
  const bool labelled = document.page_sheets > 0 || width > frame.cells;
  return static_cast<std::size_t>(sheet_room(frame, labelled));
}

// The page's end: the next page starts with no sheet, no heading block.
void end_page()
{
  document.page_sheets = 0;
  document.page_size = 0.0;
  ++document.page_number;
  document.heading_hold.clear();
  document.heading_lines.clear();
  document.in_heading = false;
  document.body_first = 0;
  count_widest();
}

// Draws the lines in hand. page_ends: a form feed or the end of the output
// ends the page, and every line goes; else the hold has more lines than
// the next sheet takes, and sheets are drawn until it has no more.
void draw_pending(bool page_ends)
{
  if (!document.type_chosen)
    choose_run_type();
  for (;;) {
    const double size = next_sheet_size(page_ends);
    const sheet_frame frame = frame_at(size);
    const long width = std::max(document.table_width, widest_pending_line());
    const bool bands = width > frame.cells;
    const auto held = static_cast<long>(document.lines.size());
    if (page_ends && held <= sheet_room(frame, document.page_sheets > 0 || bands)) {
      // The page's last sheet; a page that went on over sheets ends on one
      // only where lines are left.
      if (held > 0 || document.page_sheets == 0)
        draw_sheet(document.lines.size(), size, document.page_sheets > 0);
      drop_lines(document.lines.size());
      break;
    }
    if (!page_ends && document.lines.size() <= lines_held_max())
      break;
    // The page goes on over this sheet.
    document.page_size = size;
    const std::size_t count = lines_before_break(sheet_room(frame, true));
    draw_sheet(count, size, true);
    drop_lines(count);
    ++document.page_sheets;
    if (document.failed)
      return;
  }
  if (page_ends)
    end_page();
}

// Ends the line being read.
void end_line()
{
  const std::size_t end = document.hold.size();
  pending_line line{document.line_begin, end, 0, document.unit_next, document.group_next, document.row_next};
  document.unit_next = false;
  document.group_next = false;
  document.row_next = false;
  line.width = line_width(std::string_view(document.hold).substr(line.begin, end - line.begin));
  if (document.new_group_next) {
    std::string title = outline_text(std::string_view(document.hold).substr(line.begin, end - line.begin));
    if (!title.empty()) {
      document.new_group_next = false;
      document.groups.push_back({document.lines.size(), std::move(title)});
    }
  }
  document.lines.push_back(line);
  document.widest = std::max(document.widest, line.width);
  document.line_begin = end;
  // A described table's type is known from its first line on.
  if (!document.type_chosen && (document.table_width > 0 || document.lines.size() == pending_lines_max))
    choose_run_type();
  if (!document.copying && document.lines.size() > lines_held_max())
    draw_pending(false);
}

// The copy of a group heading just read: taken out of the lines in hand
// and kept for the group, which begins at the group heading before it.
void keep_group_copy()
{
  document.copying = false;
  const std::size_t first = std::min(document.copy_first, document.lines.size());
  group_copy copy;
  for (std::size_t i = first; i < document.lines.size(); ++i) {
    pending_line line = document.lines[i];
    const std::size_t begin = copy.hold.size();
    copy.hold.append(document.hold, line.begin, line.end - line.begin);
    line.begin = begin;
    line.end = copy.hold.size();
    line.opens_unit = false;
    line.opens_group = false;
    copy.lines.push_back(line);
  }
  const std::size_t from = first < document.lines.size() ? document.lines[first].begin : document.line_begin;
  document.hold.resize(from);
  document.line_begin = from;
  document.lines.resize(first);
  // The group heading it copies is the last among the lines in hand, or was
  // drawn already: then its group is in effect.
  for (std::size_t i = first; i-- > 0;) {
    if (document.lines[i].opens_group) {
      copy.line = i;
      document.group_copies.push_back(std::move(copy));
      count_widest();
      return;
    }
  }
  document.group_copies.clear();
  document.group_in_effect = std::move(copy);
  count_widest();
}

// The page's heading block, just read, kept for its later sheets.
void keep_heading_block()
{
  document.in_heading = false;
  document.body_first = document.lines.size();
  document.heading_hold.clear();
  document.heading_lines.clear();
  const std::size_t first = std::min(document.heading_first, document.lines.size());
  if (document.page_sheets > 0 || document.lines.size() - first > heading_repeat_max)
    return;
  for (std::size_t i = first; i < document.lines.size(); ++i) {
    const pending_line& line = document.lines[i];
    pending_line copy = line;
    copy.begin = document.heading_hold.size();
    document.heading_hold.append(document.hold, line.begin, line.end - line.begin);
    copy.end = document.heading_hold.size();
    copy.opens_unit = false;
    document.heading_lines.push_back(copy);
  }
}

void append_byte(char byte)
{
  if (document.hold.size() - document.line_begin < line_bytes_max)
    document.hold.push_back(byte);
}

// Bytes that neither end a line nor begin an end, at once, as far as the
// line has room.
void append_bytes(std::string_view bytes)
{
  const std::size_t used = document.hold.size() - document.line_begin;
  const std::size_t room = used < line_bytes_max ? line_bytes_max - used : 0;
  document.hold.append(bytes.substr(0, std::min(room, bytes.size())));
}

bool is_line_control(char byte) { return byte == byte_cr || byte == byte_lf || byte == byte_ff; }

void take_byte(char byte)
{
  if (document.cr_pending) {
    document.cr_pending = false;
    if (byte == byte_lf) {
      end_line();
      return;
    }
    append_byte(byte_cr);  // a lone CR: what follows is written over the line
  }
  switch (byte) {
  case byte_cr:
    document.cr_pending = true;
    return;
  case byte_lf:
    end_line();
    return;
  case byte_ff:
    if (document.hold.size() > document.line_begin)
      end_line();
    draw_pending(true);
    return;
  default:
    append_byte(byte);
  }
}

}  // namespace

drawn_arms line_arms_of(unsigned code)
{
  if (code == bar_code || code == full_width_bar_code)
    return {l, l, o, o};
  if (code >= box_first_code && code - box_first_code < box_code_points.size())
    return box_arms[box_code_points[code - box_first_code] - box_first_code_point];
  // A kept cluster of one box-drawing character (UTF-8 mode): E2 94 80 to
  // E2 95 BF.
  if (code >= 0x20 && code < 0x80)  // printable ASCII is never kept
    return {};
  const std::string_view kept = kept_cluster_bytes(code);
  if (kept.size() != 3 || kept[0] != '\xE2' || (kept[1] != '\x94' && kept[1] != '\x95'))
    return {};
  const unsigned point = 0x2000u | (static_cast<unsigned char>(kept[1]) & 0x3Fu) << 6 |
                         (static_cast<unsigned char>(kept[2]) & 0x3Fu);
  return point >= box_first_code_point && point - box_first_code_point < box_arms.size()
             ? box_arms[point - box_first_code_point]
             : drawn_arms{};
}

bool read_paper_name(std::string_view name, pdf_paper& paper)
{
  for (std::size_t i = 0; i < paper_sizes.size(); ++i) {
    std::string_view known = paper_sizes[i].name;
    if (known.size() == name.size() &&
        std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      paper = static_cast<pdf_paper>(i);
      return true;
    }
  }
  return false;
}

long sheet_lines(const paper_size& paper, bool landscape, double size)
{
  return lines_on(landscape ? paper.short_side : paper.long_side, size);
}

type_choice fit_type(const paper_size& paper, bool landscape, long width, long lines)
{
  const double frame_width = (landscape ? paper.long_side : paper.short_side) - 2 * sheet_margin;
  const double frame_height = (landscape ? paper.short_side : paper.long_side) - 2 * sheet_margin;
  double size = type_size_max;
  if (width > 0)
    size = std::min(size, frame_width / (static_cast<double>(width) * cell_pitch));
  if (lines > 0)
    size = std::min(size, frame_height / (static_cast<double>(lines) * line_pitch));
  type_choice type;
  type.landscape = landscape;
  // A whole number of the fonts' size steps: the font is then drawn at the
  // very size the cells are laid out at, and the places of the glyphs are
  // short numbers in the font's units.
  type.size = std::floor(size * type_size_steps) / type_size_steps;
  if (size < type_size_min) {
    type.below_minimum = true;
    type.needed_size = size;
    type.size = type_size_min;
  }
  return type;
}

type_choice choose_type(pdf_paper paper, pdf_orientation orientation, long width, long lines)
{
  const paper_size& sheet = paper_sizes[static_cast<std::size_t>(paper)];
  if (orientation != pdf_orientation::automatic)
    return fit_type(sheet, orientation == pdf_orientation::landscape, width, lines);
  type_choice portrait = fit_type(sheet, false, width, lines);
  type_choice landscape = fit_type(sheet, true, width, lines);
  const double portrait_size = portrait.below_minimum ? portrait.needed_size : portrait.size;
  const double landscape_size = landscape.below_minimum ? landscape.needed_size : landscape.size;
  if (portrait_size < type_size_comfortable && landscape_size > portrait_size)
    return landscape;
  return portrait;
}

bool pdf_open() { return document.open; }

void list_pdf_texts_in_hand(std::vector<std::string_view>& texts)
{
  if (!document.open)
    return;
  texts.push_back(document.hold);
  texts.push_back(document.heading_hold);
  texts.push_back(document.group_in_effect.hold);
  for (const group_copy& copy : document.group_copies)
    texts.push_back(copy.hold);
}

long pdf_sheets_drawn() { return document.sheets; }

pdf_status open_pdf(const pdf_options& options, pdf_sink sink)
{
  reset_pdf();
  pdf_status status = pdf_drawing::start_document(options, sink, document.drawing);
  if (status != pdf_status::ok)
    return status;
  document.open = true;
  document.options = options;
  document.lines.reserve(pending_lines_max);
  return pdf_status::ok;
}

void describe_pdf_table(long total_width, long page_length, std::span<const i16> column_widths)
{
  if (!document.open)
    return;
  document.table_width = std::max(document.table_width, total_width);
  document.page_length = page_length;
  document.column_count = 0;
  long edge = 0;
  for (i16 width : column_widths.first(std::min(column_widths.size(), column_edges_max))) {
    edge += std::labs(width);
    document.column_edges[document.column_count++] = edge;
  }
}

void mark_pdf_lines(pdf_mark mark)
{
  if (!document.open)
    return;
  switch (mark) {
  case pdf_mark::heading:
    document.in_heading = true;
    document.heading_first = document.lines.size();
    return;
  case pdf_mark::body:
    if (document.in_heading)
      keep_heading_block();
    return;
  case pdf_mark::group:
    document.unit_next = true;
    document.group_next = true;
    document.after_group = true;
    return;
  case pdf_mark::group_copy:
    if (document.hold.size() > document.line_begin)
      end_line();
    document.copying = true;
    document.copy_first = document.lines.size();
    return;
  case pdf_mark::copy_end:
    if (document.copying)
      keep_group_copy();
    return;
  case pdf_mark::new_group:
    document.new_group_next = true;
    return;
  case pdf_mark::row:
    // A group heading keeps its first row on its sheet.
    if (!document.after_group)
      document.unit_next = true;
    document.after_group = false;
    document.row_next = true;
    return;
  }
}

void describe_pdf_document(std::string_view title, int year, int month, int day)
{
  if (!document.open)
    return;
  // Without the blanks around it (a title line's text starts with one).
  auto blank_at = [&](std::size_t pos) {
    return title.substr(pos, 1) == " " || title.substr(pos, 2) == "\x81\x40";
  };
  while (!title.empty() && blank_at(0))
    title.remove_prefix(title[0] == ' ' ? 1 : 2);
  while (!title.empty() && title.back() == ' ')
    title.remove_suffix(1);
  std::string utf8;
  for (std::size_t pos = 0; pos < title.size();) {
    std::array<char, 2 * utf8_bytes_per_sjis_byte> bytes{};
    const std::size_t length =
        pos + 1 < title.size() && is_sjis_lead(static_cast<unsigned char>(title[pos])) ? 2 : 1;
    conversion_step step = sjis_to_utf8(title.substr(pos, length), bytes, true);
    utf8.append(bytes.data(), step.written);
    pos += length;
  }
  std::array<char, 16> date{};
  std::snprintf(date.data(), date.size(), "%04d-%02d-%02d", std::clamp(year, 0, 9999), std::clamp(month, 1, 12),
                std::clamp(day, 1, 31));
  document.drawing->set_metadata(utf8.c_str(), date.data());
}

bool put_pdf_bytes(std::string_view bytes)
{
  if (!document.open)
    return true;
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (!document.cr_pending) {
      std::size_t end = pos;
      while (end < bytes.size() && !is_line_control(bytes[end]))
        ++end;
      append_bytes(bytes.substr(pos, end - pos));
      pos = end;
      if (pos == bytes.size())
        break;
    }
    take_byte(bytes[pos++]);
    if (document.failed)
      return false;
  }
  return true;
}

pdf_result close_pdf()
{
  pdf_result result;
  if (!document.open)
    return result;
  if (document.hold.size() > document.line_begin)
    end_line();
  // The output's last page; an output of nothing is one empty sheet.
  if (!document.lines.empty() || document.sheets == 0)
    draw_pending(true);
  result.unknown_glyphs = document.drawing != nullptr ? document.drawing->unknown_glyphs() : 0;
  if (!pdf_drawing::finish_document() || document.failed)
    result.status = pdf_status::write_failed;
  result.sheets = document.sheets;
  result.type = document.type;
  document.open = false;
  reset_pdf();
  return result;
}

void reset_pdf()
{
  if (document.open)
    pdf_drawing::drop_document();
  document = pdf_document_record{};
  runs = layer_runs{};
}

}  // namespace gridlay
