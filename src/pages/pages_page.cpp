// Pagination, groups and rules: the page state, the page breaks before group
// headings and rows that no longer fit, the group headings, the rule after
// every record and the newline that ends every row.
#include <algorithm>
#include <cstring>

#include "layout/layout.hpp"
#include "pages/pages.hpp"

namespace gridlay {

page_state_record page_state;

namespace {

// The three texts of a group heading: left decoration, group value, right
// decoration, laid out over these widths.
constexpr std::size_t group_heading_count = 3;
constexpr std::array<i16, group_heading_count> group_heading_widths{13, 2, 7};
constexpr std::size_t left_blanks_count = 6;  // blanks before the marks of the left decoration
constexpr std::size_t left_decoration_max = left_blanks_count + group_marks_max + 1;
constexpr std::size_t right_decoration_max = 1 + group_marks_max;


// Copies of a rule side by side, as many as make a whole table line, for
// the two rules that take turns: the rule after records and the division
// rule under the headings.
struct laid_out_rule {
  bounded_text<rule_text_max> rule;                                   // the rule whose copies fill copies
  // The copies, and room for a chunk behind them.
  std::array<char, static_cast<std::size_t>(total_width_max) + copy_chunk_size> copies;
  bool has_lf;  // the rule holds an LF, which the stream makes CR LF
};
static_assert(total_width_max >= rule_text_max);
std::array<laid_out_rule, 2> laid_out_rules{};
// The group value as its heading shows it, on one line: a line break of the
// value (standard reading keeps them in items) as a blank.
// With room for the mark of a heading that is continued.
std::array<char, group_value_size + texts::group_continued.size()> group_value_shown;
std::size_t last_laid_out = 0;  // the slot laid out last

// 1 when a rule follows every record, else 0.
long rule_share() { return settings.rules_on ? 1 : 0; }

}  // namespace

void write_heading_block()
{
  if (!settings.headings_on)
    return;
  std::array<std::string_view, field_count_max> headings{};
  std::array<i16, field_count_max> widths{};
  i16 count = field_table.field_count;
  if (count < 0)
    count = 0;
  if (count > static_cast<i16>(field_count_max))
    count = static_cast<i16>(field_count_max);
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    headings[i] = field_table.fields[i].heading;
    widths[i] = field_table.fields[i].width;
  }
  mark_output(pdf_mark::heading);
  print_heading(count, headings.data(), widths.data(), false);
  mark_output(pdf_mark::body);
}

namespace {

// Form feed, the new page's count of lines, and its heading block.
void break_page(long reset_value)
{
  put_byte('\f');
  page_state.lines_left = held_in_range(reset_value);
  write_heading_block();
}

// The decorated group value and the division rule under it; continued:
// the heading again at the top of a page that begins inside the group, the
// value marked as continued.
void write_group_heading(bool continued)
{
  std::string_view marks = settings.group_marks.view().substr(0, group_marks_max);
  // Left: six blanks, the marks, a blank; without marks the six blanks alone.
  std::array<char, left_decoration_max> left{};
  std::size_t left_length = 0;
  for (; left_length < left_blanks_count; ++left_length)
    left[left_length] = ' ';
  if (!marks.empty()) {
    marks.copy(left.data() + left_length, marks.size());
    left_length += marks.size();
    left[left_length++] = ' ';
  }
  // Right: a blank, the marks.
  std::array<char, right_decoration_max> right{};
  right[0] = ' ';
  marks.copy(right.data() + 1, marks.size());
  std::string_view value(page_state.group_prev.data(), page_state.group_prev_length);
  if (value.find('\n') != std::string_view::npos)
    value = std::string_view(group_value_shown.data(), copy_as_one_line(value, group_value_shown.data()));
  if (continued) {
    if (value.data() != group_value_shown.data())
      value.copy(group_value_shown.data(), value.size());
    texts::group_continued.copy(group_value_shown.data() + value.size(), texts::group_continued.size());
    value = std::string_view(group_value_shown.data(), value.size() + texts::group_continued.size());
  }
  std::array<std::string_view, group_heading_count> parts{
      std::string_view(left.data(), left_length),
      value,
      std::string_view(right.data(), 1 + marks.size())};
  print_heading(static_cast<i16>(group_heading_count), parts.data(), group_heading_widths.data(), true);
}

}  // namespace

void reset_page_state() { page_state = page_state_record{}; }

void take_lines(long count) { page_state.lines_left = held_in_range(page_state.lines_left - count); }

void put_rule(std::string_view rule)
{
  put_bytes(settings.rule_lead.view());
  if (rule.empty())
    return;
  long length = settings.rule_length != 0 ? settings.rule_length : field_table.total_width;
  long copies = length / static_cast<long>(rule.size());
  if (copies <= 0)
    return;
  if (rule.size() > rule_text_max) {
    // No rule of the settings is this long: one copy after the other.
    for (; copies > 0; --copies)
      put_bytes(rule);
    return;
  }
  // The copies are laid side by side, as many as a slot holds, and written
  // from there in as few pieces as the length needs. They stay laid out for
  // the next rule of the same text; each step of laying them out doubles them.
  const std::size_t room = total_width_max / rule.size();  // copies that a slot holds
  // The slot laid out last first: the rule after records comes far more
  // often than the division rule.
  std::size_t slot = last_laid_out;
  if (rule != laid_out_rules[slot].rule.view()) {
    slot = 1 - last_laid_out;
    if (rule != laid_out_rules[slot].rule.view())
      slot = laid_out_rules.size();
  }
  if (slot == laid_out_rules.size()) {
    slot = 1 - last_laid_out;
    last_laid_out = slot;
    laid_out_rule& laid = laid_out_rules[slot];
    rule.copy(laid.rule.bytes.data(), rule.size());
    laid.rule.length = rule.size();
    rule.copy(laid.copies.data(), rule.size());
    laid.has_lf = rule.find('\n') != std::string_view::npos;
    // memmove: a bounded memcpy would be made a slowly starting "rep movs".
    for (std::size_t done = 1; done < room; done *= 2)
      std::memmove(laid.copies.data() + done * rule.size(), laid.copies.data(), std::min(done, room - done) * rule.size());
  }
  const char* rule_copies = laid_out_rules[slot].copies.data();
  const bool has_lf = laid_out_rules[slot].has_lf;
  const std::size_t fit = std::min(room, static_cast<std::size_t>(copies));
  for (; copies > 0; copies -= static_cast<long>(fit)) {
    std::size_t now = std::min(fit, static_cast<std::size_t>(copies));
    const std::string_view part(rule_copies, now * rule.size());
    if (has_lf)
      put_bytes_in_room(part);
    else
      put_lf_free_bytes(part);
  }
}

// The first page: its count of lines and its heading block.
void open_table()
{
  // A PDF sizes its type by the table's width and page length, and cuts a
  // table too wide for its sheet between columns.
  std::array<i16, field_count_max> widths{};
  const auto count = static_cast<std::size_t>(std::clamp<i16>(field_table.field_count, 0, static_cast<i16>(field_count_max)));
  for (std::size_t i = 0; i < count; ++i)
    widths[i] = field_table.fields[i].width;
  describe_pdf_table(field_table.total_width, settings.page_length, std::span(widths.data(), count));
  // Its title: the table's, else the data file's name without its folder
  // (none for standard input); its date the run's.
  std::string_view file = data_file_name();
  if (const std::size_t slash = file.find_last_of('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  if (file == "-")
    file = {};
  describe_pdf_document(settings.title_text.length > 0 ? settings.title_text.view() : file, today.year, today.month,
                        today.day);
  page_state.lines_left = held_in_range(settings.page_length + rule_share());
  write_heading_block();
}

namespace {

// A new group: the lines of its heading, a page break when they do not fit,
// the empty line and the group heading. Kept out of check_group, whose every
// call compares and most calls end there.
[[gnu::noinline]] void start_group(std::string_view item)
{
  take_lines(settings.rule_extra_lines + 2L);
  if (settings.page_length != 0 && page_state.lines_left <= 0)
    break_page(settings.page_length - 1L);
  item.copy(page_state.group_prev.data(), item.size());
  page_state.group_prev[item.size()] = '\0';
  page_state.group_prev_length = item.size();
  mark_output(pdf_mark::group);
  mark_output(pdf_mark::new_group);
  put_byte('\n');
  write_group_heading(false);
  // A PDF's page may go on over sheets: it keeps the heading marked as
  // continued for a sheet that begins inside the group.
  if (settings.continued_groups && output_draws_pdf()) {
    mark_output(pdf_mark::group_copy);
    put_byte('\n');
    write_group_heading(true);
    mark_output(pdf_mark::copy_end);
  }
}

// The heading of the group in hand again, marked as continued, on a page
// that a row of the group begins (--continued-groups); it takes the lines
// of a group heading.
void continue_group()
{
  if (!settings.continued_groups || group_item_field() < 0 || page_state.group_prev_length == 0)
    return;
  take_lines(settings.rule_extra_lines + 2L);
  mark_output(pdf_mark::group);
  put_byte('\n');
  write_group_heading(true);
}

}  // namespace

// Compares the group item, still as read, with the value of the last group
// heading, and starts a new group on a change.
void check_group(std::string_view item)
{
  item = item.substr(0, group_value_max);
  if (item != std::string_view(page_state.group_prev.data(), page_state.group_prev_length))
    start_group(item);
}

// Takes the row's lines (and its rule's) off the page, breaking the page
// before the row when they do not fit. A row with no printable line is not
// written at all, so it takes no line and causes no page break.
void fit_row(i16 printed_lines)
{
  page_state.row_empty = printed_lines <= 0;
  if (page_state.row_empty)
    return;
  long row = rule_share() * settings.rule_extra_lines + printed_lines;
  take_lines(row);
  if (settings.page_length != 0 && page_state.lines_left <= 0) {
    break_page(settings.page_length - rule_share());
    continue_group();
    take_lines(row);
  }
  mark_output(pdf_mark::row);
}

// Ends the row: its rule when rules are on, then the newline. Nothing for a
// row with no printable line.
void close_row()
{
  if (page_state.row_empty) {
    page_state.row_empty = false;
    return;
  }
  if (settings.rules_on)
    put_rule(settings.rule_text.view());
  put_byte('\n');
}

}  // namespace gridlay
