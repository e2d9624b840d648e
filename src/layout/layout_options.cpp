// Options: settings and the option parser.
//
// An option is an argument "/", a letter and a parameter (the rest of the
// argument, possibly empty). parse_option applies one option to settings and
// then runs the bound test, which ends the run when a capacity was exceeded.
// Nothing beyond a capacity is ever stored: the option that would exceed one
// notes it in option_overflow instead, and the bound test reports it.
#include <cstring>

#include "input/cursor.hpp"
#include "output/report.hpp"
#include "output/output.hpp"
#include "layout/layout.hpp"

namespace gridlay {

settings_record settings;
calendar_date today;

namespace {

// The rule texts, the group marks and the overflow breaks until an option
// changes them.
constexpr std::string_view default_rule_text = "\x86\xA2";
constexpr std::string_view default_division_rule_text = "\x86\xA3";
constexpr std::string_view default_group_mark = "\x86\xAB";
constexpr std::string_view default_rule_lead = "\n";
constexpr std::string_view default_overflow_breaks[] = {
    ",", ".", "\xA4", "\xA1", "\x81\x41", "\x81\x42", "\x81\x43", "\x81\x44",
};

// The underline mode's rule text, and the middle and last byte of its rule
// lead when the option names a printer control byte.
constexpr std::string_view underline_rule_text = "_";
constexpr std::string_view underline_rule_lead = "\r";
constexpr char underline_lead_middle = 'z';
constexpr char underline_lead_last = '\n';

constexpr std::size_t group_marks_given_max = 2;  // bytes of a /W parameter

// What the option being parsed could not store because a capacity was full.
// Only one option is ever pending: the bound test ends the run on any of them.
struct overflow_record {
  bool overflow_breaks = false;     // a /V character beyond break_count_max
  bool forced_breaks = false;       // a /R character beyond break_count_max
  bool title = false;               // a /H parameter beyond title_max
  bool division_rule_text = false;  // a /= parameter beyond rule_text_max
  bool rule_text = false;           // a /- parameter beyond rule_text_max
  bool date_text = false;           // a /D parameter beyond date_max
};
overflow_record option_overflow;

// Stores text into a bounded text; false (and nothing stored) when it does
// not fit.
template <std::size_t N>
bool store_text(bounded_text<N>& target, std::string_view text)
{
  if (text.size() > N)
    return false;
  std::memcpy(target.bytes.data(), text.data(), text.size());
  target.bytes[text.size()] = '\0';
  target.length = text.size();
  return true;
}

// Appends one entry of one or two bytes; false when the list is full.
bool append_break(break_list& list, std::string_view character)
{
  if (list.count >= static_cast<i16>(break_count_max))
    return false;
  break_entry& entry = list.entries[static_cast<std::size_t>(list.count)];
  entry.bytes[0] = static_cast<unsigned char>(character[0]);
  entry.bytes[1] = character.size() > 1 ? static_cast<unsigned char>(character[1]) : 0;
  entry.length = static_cast<i16>(character.size());
  ++list.count;
  return true;
}

// Appends the ","-separated names of parameter to item_names. A lead byte
// takes the byte after it into the name, whatever it is; a lead byte that ends
// the parameter ends the name. A "," at the end adds one more, empty, name; an
// empty parameter adds none. Names beyond item_name_count are dropped, since
// no data field could show them.
void append_item_names(std::string_view parameter)
{
  if (parameter.empty())
    return;
  std::size_t pos = 0;
  for (;;) {
    std::size_t start = pos;
    while (pos < parameter.size() && parameter[pos] != ',')
      pos += char_length(parameter, pos);
    if (settings.item_name_count_used < static_cast<i16>(item_name_count))
      settings.item_names[static_cast<std::size_t>(settings.item_name_count_used++)] =
          parameter.substr(start, pos - start);
    if (pos >= parameter.size())
      return;
    ++pos;  // the ","
  }
}

// Writes value in decimal with leading zeros up to width digits.
std::size_t format_padded(unsigned value, std::size_t width, char* out)
{
  char digits[decimal_text_size];
  std::size_t count = format_decimal(static_cast<long>(value), digits);
  std::size_t length = 0;
  for (; count + length < width; ++length)
    out[length] = '0';
  std::memcpy(out + length, digits, count);
  return length + count;
}

// date_text = today as YYYY-MM-DD.
void set_today_text()
{
  char text[3 * decimal_text_size];  // three numbers and two "-", with room to spare
  unsigned year = today.year < 0 ? 0u : static_cast<unsigned>(today.year);
  std::size_t length = format_padded(year, 4, text);
  text[length++] = '-';
  length += format_padded(today.month, 2, text + length);
  text[length++] = '-';
  length += format_padded(today.day, 2, text + length);
  store_text(settings.date_text, std::string_view(text, length));
}

// /U: rules of "_" written over the line above them.
void set_underline_mode(std::string_view parameter)
{
  store_text(settings.rule_text, underline_rule_text);
  store_text(settings.division_rule_text, underline_rule_text);
  settings.rules_on = true;
  settings.rule_extra_lines = 0;
  if (parameter.empty()) {
    store_text(settings.rule_lead, underline_rule_lead);
    return;
  }
  const char lead[] = {parameter[0], underline_lead_middle, underline_lead_last};
  store_text(settings.rule_lead, std::string_view(lead, sizeof lead));
}

// /W: the parameter's bytes repeated up to group_marks_max bytes.
void set_group_marks(std::string_view parameter)
{
  if (parameter.size() > group_marks_given_max)
    fatal(message::marks_too_long, "");
  std::size_t length = parameter.empty() ? 0 : group_marks_max;
  for (std::size_t i = 0; i < length; ++i)
    settings.group_marks.bytes[i] = parameter[i % parameter.size()];
  settings.group_marks.bytes[length] = '\0';
  settings.group_marks.length = length;
}

// An option that sets nothing, as it always did: a hint on standard error
// names it.
void hint_at_unknown_option(std::string_view argument)
{
  const std::string_view parts[] = {texts::error_line_open, texts::unknown_option_open, argument,
                                    texts::unknown_option_after};
  put_error_line(parts, true);
}

// Acts on one option letter (already upper-cased) with its parameter, the
// option as given being argument. /R, /V and /T leave scan_cursor at the
// parameter's end.
void apply_option(char letter, std::string_view parameter, std::string_view argument)
{
  const char* parameter_end = parameter.data() + parameter.size();
  switch (letter) {
  case '-':
    option_overflow.rule_text = !store_text(settings.rule_text, parameter);
    break;
  case '=':
    option_overflow.division_rule_text = !store_text(settings.division_rule_text, parameter);
    break;
  case 'B':
    set_debug_level(read_decimal(parameter));
    break;
  case 'D':
    if (parameter.empty()) {
      set_today_text();
      settings.date_on = true;
    } else {
      option_overflow.date_text = !store_text(settings.date_text, parameter);
    }
    break;
  case 'G':
    settings.group_field = read_decimal(parameter);
    break;
  case 'H':
    option_overflow.title = !store_text(settings.title_text, parameter);
    break;
  case 'I':
    settings.indent = read_decimal(parameter);
    break;
  case 'K':
    settings.rules_on = true;
    settings.rule_length = read_decimal(parameter);
    break;
  case 'L':
    settings.page_length = read_decimal(parameter);
    break;
  case 'M':
    settings.carry_over = true;
    break;
  case 'N':
    settings.no_trim = true;
    break;
  case 'R':
    option_overflow.forced_breaks = !append_breaks(settings.forced_breaks, parameter);
    record_input.scan_cursor = parameter_end;
    break;
  case 'T':
    settings.headings_on = true;
    append_item_names(parameter);
    record_input.scan_cursor = parameter_end;
    break;
  case 'U':
    set_underline_mode(parameter);
    break;
  case 'V':
    settings.overflow_breaks.count = 0;
    option_overflow.overflow_breaks = !append_breaks(settings.overflow_breaks, parameter);
    record_input.scan_cursor = parameter_end;
    break;
  case 'W':
    set_group_marks(parameter);
    break;
  default:
    hint_at_unknown_option(argument);  // any other letter, or "/" alone, sets nothing
    break;
  }
}

// Ends the run when the last option exceeded a capacity. The context is the
// text at scan_cursor: the parameter after /-, /=, /H and /D, empty after /R
// and /V.
void bound_test()
{
  bool exceeded = option_overflow.overflow_breaks || option_overflow.forced_breaks || option_overflow.title ||
                  option_overflow.division_rule_text || option_overflow.rule_text || option_overflow.date_text;
  option_overflow = overflow_record{};
  if (exceeded)
    fatal(message::parameter_too_long, record_input.scan_cursor);
}

}  // namespace

// Appends every character of parameter to list under the strict Shift-JIS
// rule: a lead byte with a trail byte is one entry of two bytes; a lead byte
// with any other byte is an entry of the lead byte alone, and that other byte
// is skipped; a lead byte at the end and every other byte are one-byte
// entries. Returns false when an entry did not fit.
bool append_breaks(break_list& list, std::string_view parameter)
{
  bool all_stored = true;
  std::size_t pos = 0;
  while (pos < parameter.size()) {
    auto lead = static_cast<unsigned char>(parameter[pos]);
    std::size_t entry_length = 1;
    std::size_t step = 1;
    if (is_sjis_lead(lead) && pos + 1 < parameter.size()) {
      step = 2;
      if (is_sjis_trail(static_cast<unsigned char>(parameter[pos + 1])))
        entry_length = 2;
    }
    if (!append_break(list, parameter.substr(pos, entry_length)))
      all_stored = false;
    pos += step;
  }
  return all_stored;
}

void reset_settings(const calendar_date& date)
{
  today = date;
  settings = settings_record{};
  store_text(settings.rule_text, default_rule_text);
  store_text(settings.division_rule_text, default_division_rule_text);
  store_text(settings.rule_lead, default_rule_lead);
  store_text(settings.date_text, texts::default_date);
  set_group_marks(default_group_mark);
  for (std::string_view character : default_overflow_breaks)
    append_break(settings.overflow_breaks, character);
  option_overflow = overflow_record{};
}

void reset_settings() { reset_settings(today); }

void force_line_breaks()
{
  break_list& list = settings.forced_breaks;
  if (list.count < 0 || static_cast<std::size_t>(list.count) >= list.entries.size())
    return;
  list.entries[static_cast<std::size_t>(list.count++)] = break_entry{{'\n', 0}, 1};
}

void parse_option(const char* argument)
{
  std::size_t length = std::strlen(argument);
  std::size_t parameter_start = length < 2 ? length : 2;
  char letter = length < 2 ? '\0' : argument[1];
  if (letter >= 'a' && letter <= 'z')
    letter = static_cast<char>(letter - 'a' + 'A');
  std::string_view parameter(argument + parameter_start, length - parameter_start);
  record_input.scan_cursor = parameter.data();
  apply_option(letter, parameter, std::string_view(argument, length));
  bound_test();
}

}  // namespace gridlay
