// The columns chosen (--columns=LIST): the list read into the input's
// column_choice.
#include <algorithm>
#include <array>

#include "invocation/columns.hpp"
#include "invocation/header_line.hpp"
#include "output/output.hpp"
#include "output/report.hpp"
#include "text/utf8.hpp"

namespace gridlay {

chosen_columns_record chosen_columns;

void reset_columns() { chosen_columns = chosen_columns_record{}; }

namespace {

// Ends the run over the list: one line on standard error, status 2.
[[noreturn]] void refuse_columns(std::span<const std::string_view> parts)
{
  put_error_line(parts, true);
  throw run_end{2};
}

[[noreturn]] void refuse_entry(std::string_view entry, std::string_view after)
{
  const std::string_view parts[] = {texts::error_line_open, texts::columns_unknown_open, entry, after,
                                    texts::help_pointer};
  refuse_columns(parts);
}

// An unknown name: the line lists the names the header line has.
[[noreturn]] void refuse_name(std::string_view entry)
{
  if (header_names.count == 0)
    refuse_entry(entry, texts::columns_no_names_after);
  std::array<std::string_view, 5 + 2 * item_count> parts{};
  std::size_t count = 0;
  parts[count++] = texts::error_line_open;
  parts[count++] = texts::columns_unknown_open;
  parts[count++] = entry;
  parts[count++] = texts::columns_names_after;
  for (std::size_t i = 0; i < header_names.count; ++i) {
    if (i > 0)
      parts[count++] = texts::list_separator;
    parts[count++] = header_names.names[i];
  }
  parts[count++] = texts::help_pointer;
  refuse_columns(std::span(parts.data(), count));
}

std::string_view trimmed(std::string_view text)
{
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

// The column of the header line named entry (from 0), or -1: the name as
// it stands first, then without the blanks around it.
long column_named(std::string_view entry)
{
  for (std::size_t i = 0; i < header_names.count; ++i) {
    if (header_names.names[i] == entry)
      return static_cast<long>(i);
  }
  for (std::size_t i = 0; i < header_names.count; ++i) {
    if (trimmed(header_names.names[i]) == trimmed(entry))
      return static_cast<long>(i);
  }
  return -1;
}

// The column numbered by entry (from 0), or -1 when it is no number of
// ASCII digits; one out of range ends the run.
long column_numbered(std::string_view entry)
{
  const std::string_view digits = trimmed(entry);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); }))
    return -1;
  long number = 0;
  for (char c : digits) {
    number = number * 10 + (c - '0');
    if (number > column_number_max)
      break;
  }
  if (number < 1 || number > column_number_max)
    refuse_entry(entry, texts::columns_range_after);
  return number - 1;
}

}  // namespace

void choose_columns(std::string_view list, bool utf8, bool header)
{
  bounded_text<columns_list_max>& text = chosen_columns.list;
  text = {};
  if (list.size() > columns_list_max) {
    const std::string_view parts[] = {texts::error_line_open, texts::columns_too_long, texts::help_pointer};
    refuse_columns(parts);
  }
  if (utf8) {
    // No text grows in Shift-JIS.
    text.length = utf8_to_sjis(list, std::span(text.bytes.data(), columns_list_max), true).written;
    text.bytes[text.length] = '\0';
  } else {
    append_text(text, list);
  }
  column_choice_record choice;
  std::string_view rest = text.view();
  for (;;) {
    // The entries part at every comma: a list of names or numbers, as typed.
    const std::size_t comma = rest.find(',');
    const std::string_view entry = rest.substr(0, comma);
    if (choice.count == item_count) {
      const std::string_view parts[] = {texts::error_line_open, texts::columns_too_many, texts::help_pointer};
      refuse_columns(parts);
    }
    long column = header ? column_named(entry) : -1;
    if (column < 0)
      column = column_numbered(entry);
    if (column < 0) {
      if (!header)
        refuse_entry(entry, texts::columns_number_after);
      refuse_name(entry);
    }
    const auto field = static_cast<i16>(choice.count);
    chosen_columns.columns[choice.count] = column;
    chosen_columns.names[choice.count] =
        static_cast<std::size_t>(column) < header_names.count ? header_names.names[static_cast<std::size_t>(column)] : "";
    choice.picks[choice.count++] = {column, field};
    choice.read = std::max(choice.read, column + 1);
    if (comma == std::string_view::npos)
      break;
    rest.remove_prefix(comma + 1);
  }
  chosen_columns.named = header ? choice.count : 0;
  chosen_columns.count = choice.count;
  std::sort(choice.picks.begin(), choice.picks.begin() + static_cast<std::ptrdiff_t>(choice.count),
            [](const column_pick& a, const column_pick& b) {
              return a.column != b.column ? a.column < b.column : a.field < b.field;
            });
  column_choice = choice;
}

std::span<const std::string_view> chosen_header_names()
{
  return std::span(chosen_columns.names.data(), chosen_columns.named);
}

std::span<const long> chosen_column_numbers() { return std::span(chosen_columns.columns.data(), chosen_columns.count); }

}  // namespace gridlay
