// A first layout made for the data file: the figures of its columns and the
// layout file written from them.
//
// The layout file is written as the layout-file reader reads it: comment
// lines of their own, one option a line (an option line takes the rest of
// its line), a data field line with its name and a comment behind a TAB, a
// quoted separator literal between two columns. Every line stays shorter
// than a layout line piece, so that none is read in two pieces.
#include <algorithm>

#include "invocation/make_layout.hpp"
#include "output/output.hpp"

namespace gridlay {

made_layout_record made_layout;

void reset_made_layout() { made_layout = made_layout_record{}; }

namespace {

// ---- Capacities of the lines written ----

// The data file's name in a comment: cut here, so that its line stays one piece.
constexpr std::size_t made_comment_name_max = 128;
// The title: "/H" and the title make one option line of one piece.
constexpr std::size_t made_title_max = std::min(title_max, layout_line_max - 2);
static_assert(made_comment_name_max + 80 < layout_line_max);
// The usage comment with the output options, the longest comment line, is
// one piece with the data file's name cut to what the options leave of it,
// which is some room at least.
constexpr std::size_t made_usage_room = layout_line_max - 1 - texts::made_usage_with_output.size() -
                                        texts::made_usage_end.size();
static_assert(made_reading_options_max + made_output_options_max + made_columns_option_max + 32 < made_usage_room);
// A name line: the width (a sign and three digits), a blank, the name quoted
// with its quotes doubled, a TAB and the longest comment.
static_assert(4 + 1 + 2 * made_name_max + 2 + 1 + 80 < layout_line_max);

// ---- The layout's text, in made_layout.text ----

void put_made(std::string_view text) { append_text(made_layout.text, text); }
void put_made(char byte) { append_text(made_layout.text, std::string_view(&byte, 1)); }
void put_made_decimal(long value)
{
  std::array<char, decimal_text_size> digits{};
  put_made(std::string_view(digits.data(), format_decimal(value, digits.data())));
}

bool is_blank_byte(char c) { return c == ' ' || c == '\t'; }

// Bytes of the whole characters at the start of text that fit in limit bytes.
std::size_t whole_characters(std::string_view text, std::size_t limit)
{
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = line_char_length(text, pos);
    if (pos + length > limit)
      break;
    pos += length;
  }
  return pos;
}

// ---- A name as a layout file can hold it ----

using written_name = bounded_text<made_name_max>;

// The name on one line, each comma that starts a character written as the
// full-width comma (the names of a layout file are joined with commas), cut
// to made_name_max bytes of whole characters. A lead byte without its pair
// (before a line break, or last) is left out: written, it would take the
// byte behind it along as the layout is read, the TAB before the comment or
// the closing quote.
written_name name_for_layout(std::string_view name)
{
  written_name out;
  for (std::size_t pos = 0; pos < name.size();) {
    std::size_t length = line_char_length(name, pos);
    std::string_view character = name.substr(pos, length);
    if (character == "\n")
      character = " ";
    else if (character == ",")
      character = texts::made_name_comma;
    else if (length == 1 && is_lead_byte(static_cast<unsigned char>(name[pos])))
      character = {};
    if (out.length + character.size() > made_name_max)
      break;
    append_text(out, character);
    pos += length;
  }
  return out;
}

// Whether the reader takes the name as it stands, unquoted: it does not
// begin with a blank or a quote, and holds no ";" or TAB, where an unquoted
// name would end.
bool needs_no_quotes(std::string_view name)
{
  if (name.empty() || is_blank_byte(name[0]) || name[0] == '"' || name.starts_with("\x81\x40"))
    return false;
  return name.find_first_of(";\t") == std::string_view::npos;
}

// The name, quoted where it needs to be: a quote that starts a character
// doubled, as the reader's quoted text takes it.
void put_name(std::string_view name)
{
  if (needs_no_quotes(name)) {
    put_made(name);
    return;
  }
  put_made('"');
  for (std::size_t pos = 0; pos < name.size();) {
    std::size_t length = line_char_length(name, pos);
    if (length == 1 && name[pos] == '"')
      put_made('"');
    put_made(name.substr(pos, length));
    pos += length;
  }
  put_made('"');
}

// The default name of column i of the data file (from 0): 項目 and its
// number from 1.
written_name default_name(std::size_t i)
{
  written_name out;
  append_text(out, texts::made_default_name);
  std::array<char, decimal_text_size> digits{};
  append_text(out, std::string_view(digits.data(), format_decimal(static_cast<long>(i + 1), digits.data())));
  return out;
}

// ---- The widths ----

// The widest line of a column as the table shows it: a column of numbers
// with its digits grouped, where they are.
std::size_t widest_of(const column_figures& figures)
{
  const bool numbers = figures.has_item && figures.numbers_only;
  return numbers && made_layout.digit_groups ? figures.widest_grouped : figures.widest;
}

// The width of each column made: its widest item or its name, whichever is
// wider, within made_width_min and made_width_max; then, where the table
// would be wider than a table can be, the widest columns narrowed alike
// until it fits.
void choose_widths(std::span<const written_name> names, std::span<std::size_t> widths)
{
  const std::size_t count = widths.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t widest = i < item_count ? widest_of(made_layout.columns[i]) : 0;
    widths[i] = std::clamp(std::max(widest, names[i].length), made_width_min, made_width_max);
  }
  const std::size_t room = static_cast<std::size_t>(total_width_max) - (count - 1) * made_separator_text.size();
  for (std::size_t cap = made_width_max; cap > made_width_min; --cap) {
    std::size_t total = 0;
    for (std::size_t width : widths)
      total += std::min(width, cap);
    if (total <= room) {
      for (std::size_t& width : widths)
        width = std::min(width, cap);
      return;
    }
  }
  for (std::size_t& width : widths)
    width = made_width_min;
}

// ---- The lines ----

void put_line_end() { put_made('\n'); }

// The comments that say how the layout was made and how to use it.
void put_made_comments(const made_layout_source& source, std::size_t column_count)
{
  std::array<char, made_comment_name_max> name{};
  std::string_view data_name = source.data_name.substr(0, whole_characters(source.data_name, made_comment_name_max));
  std::string_view shown(name.data(), copy_as_one_line(data_name, name.data()));
  put_made(texts::made_by);
  put_made(shown);
  put_made(texts::made_from);
  put_made_decimal(static_cast<long>(column_count));
  put_made(texts::made_columns);
  put_made_decimal(static_cast<long>(std::min<unsigned long>(made_layout.record_count, 999999999ul)));
  put_made(texts::made_records);
  put_line_end();
  const std::size_t options = source.usage_options.size() + source.columns_option.size() + source.output_options.size();
  shown = shown.substr(0, whole_characters(shown, made_usage_room - std::min(options, made_usage_room)));
  put_made(texts::made_usage);
  put_made(source.usage_options);
  put_made(source.columns_option);
  put_made(shown);
  put_made(texts::made_usage_end);
  put_line_end();
  if (source.output_options.empty())
    return;
  put_made(texts::made_usage_with_output);
  put_made(source.usage_options);
  put_made(source.columns_option);
  put_made(source.output_options);
  put_made(shown);
  put_made(texts::made_usage_end);
  put_line_end();
}

// Columns of the title line besides the title on the first pages: " page "
// and one digit (a made layout sets no date).
constexpr std::size_t title_line_page_columns = 7;

// The title as the made layout writes it stands whole in /H; where the
// table is too narrow for it, a hint on standard error says how much of it
// the title line shows and what to do.
void hint_at_narrow_title(std::string_view title, std::size_t table_width)
{
  const std::size_t room = table_width > title_line_page_columns ? table_width - title_line_page_columns : 0;
  if (title.size() <= room)
    return;
  std::array<char, decimal_text_size> width{};
  std::array<char, decimal_text_size> shown{};
  const std::string_view parts[] = {
      texts::error_line_open,
      texts::narrow_title_open,
      std::string_view(width.data(), format_decimal(static_cast<long>(table_width), width.data())),
      texts::narrow_title_middle,
      std::string_view(shown.data(), format_decimal(static_cast<long>(room), shown.data())),
      texts::narrow_title_after,
  };
  put_error_line(parts, true);
}

// The option lines, each after its comment: rules, the page length and the
// title from the data file's name, without its folders (none for standard
// input).
void put_option_lines(std::string_view data_name, std::size_t table_width, bool hints)
{
  put_made(texts::made_rules);
  put_line_end();
  put_made("/K\n");
  put_made("; ");
  put_made_decimal(made_page_length);
  put_made(texts::made_page_length);
  put_line_end();
  put_made("/L");
  put_made_decimal(made_page_length);
  put_line_end();
  std::size_t base = 0;
  for (std::size_t pos = 0; pos < data_name.size(); pos += line_char_length(data_name, pos)) {
    if (data_name[pos] == '/' || data_name[pos] == '\\')
      base = pos + 1;
  }
  std::string_view title = data_name.substr(base);
  title = title.substr(0, whole_characters(title, made_title_max));
  if (title.empty() || data_name == "-")
    return;
  if (hints)
    hint_at_narrow_title(title, table_width);
  std::array<char, made_title_max> one_line{};
  put_made(texts::made_title);
  put_line_end();
  put_made("/H");
  put_made(std::string_view(one_line.data(), copy_as_one_line(title, one_line.data())));
  put_line_end();
}

// One data field line: the width (a minus sign for numbers), the name, and
// the comment on its items.
void put_data_field(std::size_t i, std::string_view name, std::size_t width)
{
  column_figures figures = i < item_count ? made_layout.columns[i] : column_figures{};
  bool numbers = figures.has_item && figures.numbers_only;
  if (numbers)
    put_made('-');
  put_made_decimal(static_cast<long>(width));
  put_made(' ');
  put_name(name);
  put_made('\t');
  if (!figures.has_item) {
    put_made(texts::made_empty_column);
  } else {
    put_made(numbers ? texts::made_numbers_widest : texts::made_widest);
    put_made_decimal(static_cast<long>(widest_of(figures)));
    put_made(texts::made_bytes);
    if (widest_of(figures) > width) {
      put_made(texts::made_wraps);
      put_made_decimal(static_cast<long>(width));
      put_made(texts::made_wraps_end);
    }
  }
  put_line_end();
}

}  // namespace

bool reads_as_number(std::string_view item)
{
  std::size_t pos = 0;
  std::size_t end = item.size();
  while (pos < end && item[pos] == ' ')
    ++pos;
  while (end > pos && item[end - 1] == ' ')
    --end;
  if (pos < end && (item[pos] == '+' || item[pos] == '-'))
    ++pos;
  bool digits = false;
  // The whole part: digits, a comma only between two of them.
  while (pos < end) {
    if (is_ascii_digit(static_cast<unsigned char>(item[pos]))) {
      digits = true;
      ++pos;
    } else if (item[pos] == ',' && digits && pos + 1 < end && is_ascii_digit(static_cast<unsigned char>(item[pos + 1]))) {
      ++pos;
    } else {
      break;
    }
  }
  // The fraction: a point and at least one digit.
  if (pos < end && item[pos] == '.') {
    ++pos;
    std::size_t first = pos;
    while (pos < end && is_ascii_digit(static_cast<unsigned char>(item[pos])))
      ++pos;
    if (pos == first)
      return false;
    digits = true;
  }
  return digits && pos == end;
}

std::size_t widest_line(std::string_view item)
{
  std::size_t widest = 0;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < item.size();) {
    std::size_t length = line_char_length(item, pos);
    if (length == 1 && item[pos] == '\n') {
      widest = std::max(widest, pos - start);
      start = pos + 1;
    }
    pos += length;
  }
  return std::max(widest, item.size() - start);
}

void measure_line(long count)
{
  ++made_layout.record_count;
  made_layout.column_count = std::max(made_layout.column_count, static_cast<std::size_t>(count));
  std::size_t measured = std::min(static_cast<std::size_t>(count), item_count);
  for (std::size_t i = 0; i < measured; ++i) {
    std::string_view item = item_text(i);
    if (item.empty())
      continue;
    column_figures& figures = made_layout.columns[i];
    const std::size_t widest = widest_line(item);
    figures.widest = std::max(figures.widest, widest);
    if (made_layout.digit_groups) {
      std::array<char, grouped_size(item_max)> grouped{};
      const std::size_t length = item.size() <= item_max ? group_digits(item, grouped.data()) : 0;
      figures.widest_grouped = std::max(figures.widest_grouped, length > 0 ? length : widest);
    }
    figures.has_item = true;
    if (figures.numbers_only && !reads_as_number(item))
      figures.numbers_only = false;
  }
}

void write_made_layout(const made_layout_source& source)
{
  made_layout.text = {};
  const std::size_t column_count = std::max<std::size_t>({made_layout.column_count, source.names.size(), 1});
  const std::size_t made_count = std::min(column_count, made_column_count_max);
  std::array<written_name, made_column_count_max> names{};
  for (std::size_t i = 0; i < made_count; ++i)
    names[i] = i < source.names.size()     ? name_for_layout(source.names[i])
               : i < source.columns.size() ? default_name(static_cast<std::size_t>(source.columns[i]))
                                           : default_name(i);
  std::array<std::size_t, made_column_count_max> widths{};
  choose_widths(std::span(names.data(), made_count), std::span(widths.data(), made_count));

  std::size_t table_width = (made_count - 1) * made_separator_text.size();
  for (std::size_t i = 0; i < made_count; ++i)
    table_width += widths[i];
  put_made_comments(source, column_count);
  put_option_lines(source.data_name, table_width, source.hints);
  for (std::size_t i = 0; i < made_count; ++i) {
    if (i > 0) {
      put_made('"');
      put_made(made_separator_text);
      put_made('"');
      put_made('\t');
      put_made(texts::made_separator);
      put_line_end();
    }
    put_data_field(i, names[i].view(), widths[i]);
  }
  if (column_count > made_count) {
    put_made(texts::made_left_out);
    put_made_decimal(static_cast<long>(column_count - made_count));
    put_made(texts::made_left_out_end);
    put_line_end();
  }
}

}  // namespace gridlay
