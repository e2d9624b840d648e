// The PDF output's sheets: the bytes of the output cut into lines and pages,
// the type size and orientation chosen, each line laid on the grid of cells
// and handed to the drawing module.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/pdf.hpp"
#include "pdf/pdf_drawing.hpp"
#include "pdf/pdf_module.hpp"

namespace gridlay {

namespace {

// Lines held before a sheet must be drawn: more than any sheet holds at the
// smallest type, so that a full hold always fills at least one sheet.
constexpr std::size_t pending_lines_max = 160;
// Bytes kept of one line, every layer and its CR counted: more than the
// widest sheet holds at the smallest type; bytes past them would print past
// the sheet's edge and are dropped.
constexpr std::size_t line_bytes_max = 2048;

constexpr long lines_on(double side, double size) { return static_cast<long>((side - 2 * sheet_margin) / (size * line_pitch)); }
static_assert(lines_on(paper_sizes[1].long_side, type_size_min) < static_cast<long>(pending_lines_max),
              "the hold of lines must exceed the lines of the tallest sheet at the smallest type");

constexpr char byte_cr = '\r';
constexpr char byte_lf = '\n';
constexpr char byte_ff = '\f';

// One line of the output in hand: its bytes in the hold, layers parted by a
// CR, and the cells its widest layer prints in.
struct pending_line {
  std::size_t begin = 0;
  std::size_t end = 0;
  long width = 0;
};

struct pdf_document_record {
  bool open = false;
  const pdf_drawing::drawing_table* drawing = nullptr;  // the module's, while open
  pdf_options options;
  long table_width = 0;        // from the layout, 0 until known
  long page_length = 0;        // from the layout: 0 no page breaks
  bool type_chosen = false;    // the run's type size, chosen when the first sheet is drawn
  type_choice type;
  bool below_minimum = false;  // some sheet needed a type below the minimum
  double needed_size = 0.0;    // the smallest such type
  long sheets = 0;
  double page_size = 0.0;      // the type of a page that goes on over sheets, 0 at a page's start
  bool failed = false;         // a write to the sink failed

  std::string hold;                  // the bytes of the lines in hand
  std::vector<pending_line> lines;   // the lines in hand, at most pending_lines_max
  std::size_t line_begin = 0;        // where the line being read starts in hold
  bool cr_pending = false;           // a CR was read: an LF makes it a line end, else it is a lone CR
};
pdf_document_record document;

// ---- Characters and what they draw ----

constexpr unsigned rule_thin_code = 0x86A2;
constexpr unsigned rule_double_code = 0x86A3;
constexpr unsigned rule_mark_code = 0x86AB;
constexpr unsigned full_width_space_code = 0x8140;
constexpr unsigned char backslash_byte = 0x5C;
constexpr std::string_view yen_sign = "\xC2\xA5";  // U+00A5 in UTF-8

enum class char_class : unsigned char { blank, text, rule };

struct grid_char {
  std::size_t length = 1;  // bytes, and so cells
  unsigned code = 0;       // the byte, or lead byte * 256 + trail byte
  char_class kind = char_class::text;
  pdf_drawing::rule_kind rule = pdf_drawing::rule_kind::thin;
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
  if (c.code == rule_thin_code || c.code == rule_double_code || c.code == rule_mark_code) {
    c.kind = char_class::rule;
    c.rule = c.code == rule_thin_code    ? pdf_drawing::rule_kind::thin
             : c.code == rule_double_code ? pdf_drawing::rule_kind::double_
                                          : pdf_drawing::rule_kind::mark;
  } else if (overprint && c.code == '_') {
    c.kind = char_class::rule;
    c.rule = pdf_drawing::rule_kind::underline;
  } else if (c.code <= 0x20 || c.code == 0x7F || c.code == full_width_space_code) {
    c.kind = char_class::blank;  // blanks and control bytes: cells with nothing in them
  }
  return c;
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
};

// A run of text being gathered, and a run of rule codes.
struct layer_runs {
  std::string text;                         // UTF-8
  std::vector<pdf_drawing::text_cell> cells;
  std::size_t blanks_from = 0;              // text up to here ends in a character that is not blank
  std::size_t blank_cells_from = 0;
  bool rule_open = false;
  pdf_drawing::rule_kind rule = pdf_drawing::rule_kind::thin;
  long rule_first = 0;                      // first cell of the rule run
  long rule_end = 0;                        // cell after it
};
layer_runs runs;

void flush_text(double top)
{
  runs.text.resize(runs.blanks_from);  // blanks at the end draw nothing
  runs.cells.resize(runs.blank_cells_from);
  if (!runs.cells.empty())
    document.drawing->draw_text(runs.text.data(), runs.text.size(), runs.cells.data(), runs.cells.size(), top);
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
  if (c.length == 1 && c.code < 0x80) {
    runs.text.push_back(c.kind == char_class::blank ? ' ' : static_cast<char>(c.code));
    return;
  }
  std::array<char, 2 * utf8_bytes_per_sjis_byte> utf8{};
  conversion_step step = sjis_to_utf8(bytes, utf8, true);
  runs.text.append(utf8.data(), step.written);
}

void draw_layer(std::string_view layer, bool overprint, const sheet_grid& grid, double top)
{
  long cell = 0;
  for (std::size_t pos = 0; pos < layer.size();) {
    grid_char c = read_grid_char(layer, pos, overprint);
    std::string_view bytes = layer.substr(pos, c.length);
    const auto cells = static_cast<long>(c.length);
    if (c.kind == char_class::rule) {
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
    cell += cells;
  }
  flush_text(top);
  flush_rule(grid, top);
}

void draw_line(std::string_view line, const sheet_grid& grid, double top)
{
  for_each_layer(line, [&](std::string_view layer, bool overprint) { draw_layer(layer, overprint, grid, top); });
}

// ---- Sheets ----

const paper_size& run_paper() { return paper_sizes[static_cast<std::size_t>(document.options.paper)]; }

void note_size(const type_choice& type)
{
  if (!type.below_minimum)
    return;
  if (!document.below_minimum || type.needed_size < document.needed_size)
    document.needed_size = type.needed_size;
  document.below_minimum = true;
}

long widest_pending_line()
{
  long width = 0;
  for (const pending_line& line : document.lines)
    width = std::max(width, line.width);
  return width;
}

void choose_run_type()
{
  document.type_chosen = true;
  const long width = std::max({document.table_width, widest_pending_line(), 1L});
  document.type = choose_type(document.options.paper, document.options.orientation, width,
                              document.page_length > 0 ? document.page_length : 0);
  note_size(document.type);
  document.table_width = width;
}

// Draws the first count lines in hand on one sheet at a type size.
void draw_sheet(std::size_t count, double size, long width)
{
  const paper_size& paper = run_paper();
  const bool landscape = document.type.landscape;
  const double sheet_width = landscape ? paper.long_side : paper.short_side;
  const double sheet_height = landscape ? paper.short_side : paper.long_side;
  sheet_grid grid;
  grid.cell = size * cell_pitch;
  grid.pitch = size * line_pitch;
  const double frame = sheet_width - 2 * sheet_margin;
  grid.left = sheet_margin + std::max(0.0, (frame - static_cast<double>(width) * grid.cell) / 2);
  document.drawing->start_sheet(sheet_width, sheet_height, size);
  for (std::size_t i = 0; i < count; ++i) {
    const pending_line& line = document.lines[i];
    draw_line(std::string_view(document.hold).substr(line.begin, line.end - line.begin), grid,
              sheet_margin + static_cast<double>(i) * grid.pitch);
  }
  document.drawing->end_sheet();
  ++document.sheets;
  if (pdf_drawing::document_write_failed())
    document.failed = true;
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
}

// Draws the lines in hand. page_ends: a form feed or the end of the output
// ends the page, and every line goes; else the hold is full, and one sheet
// is drawn at the run's type (a page longer than the hold: at the smallest).
void draw_pending(bool page_ends)
{
  if (!document.type_chosen)
    choose_run_type();
  const paper_size& paper = run_paper();
  const bool landscape = document.type.landscape;
  const long width = std::max(document.table_width, widest_pending_line());
  // A wider line than the table's, or a page of more lines than the sheet
  // holds at the run's type, makes this sheet's type smaller.
  type_choice type = fit_type(paper, landscape, width, 0);
  const bool paged = document.page_length != 0;
  if (paged) {
    const auto lines = static_cast<long>(document.lines.size());
    type = fit_type(paper, landscape, width, page_ends ? lines : static_cast<long>(pending_lines_max));
  }
  note_size(type);
  // The rest of a page that went on over a sheet keeps that sheet's type.
  const double size = document.page_size > 0 ? document.page_size : std::min(type.size, document.type.size);
  document.page_size = page_ends ? 0.0 : size;
  const auto per_sheet = static_cast<std::size_t>(std::max(1L, sheet_lines(paper, landscape, size)));
  do {
    const std::size_t count = std::min(per_sheet, document.lines.size());
    draw_sheet(count, size, width);
    drop_lines(count);
  } while (page_ends && !document.lines.empty());
}

// Ends the line being read.
void end_line()
{
  const std::size_t end = document.hold.size();
  pending_line line{document.line_begin, end, 0};
  line.width = line_width(std::string_view(document.hold).substr(line.begin, end - line.begin));
  document.lines.push_back(line);
  document.line_begin = end;
  if (document.lines.size() == pending_lines_max)
    draw_pending(false);
}

void append_byte(char byte)
{
  if (document.hold.size() - document.line_begin < line_bytes_max)
    document.hold.push_back(byte);
}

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
  type.size = size;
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

void describe_pdf_table(long total_width, long page_length)
{
  if (!document.open)
    return;
  document.table_width = std::max(document.table_width, total_width);
  document.page_length = page_length;
}

bool put_pdf_bytes(std::string_view bytes)
{
  if (!document.open)
    return true;
  for (char byte : bytes) {
    take_byte(byte);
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
  if (!pdf_drawing::finish_document() || document.failed)
    result.status = pdf_status::write_failed;
  result.sheets = document.sheets;
  result.type = document.type;
  result.type.below_minimum = document.below_minimum;
  result.type.needed_size = document.needed_size;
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
