// Field specifications: argvv and the field table.
//
// Entries of argvv, literal texts and headings are views of the run's
// arguments, which live for the whole run; an argument of any length is kept
// whole.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "input/input.hpp"
#include "output/report.hpp"
#include "layout/layout.hpp"

namespace gridlay {

argvv_record argvv;
field_table_record field_table;

namespace {

constexpr std::string_view width_run_bytes = "0123456789-";  // the leading run of a data field
constexpr std::size_t width_top = std::numeric_limits<i16>::max();  // the widest width an i16 holds

// A data field: the width at the start of field_arg, the kind letter after the run
// of digits and minus signs, and the reduction level after the kind letter.
field data_field(std::string_view field_arg)
{
  field result;
  result.width = read_decimal(field_arg);
  std::size_t pos = field_arg.find_first_not_of(width_run_bytes);
  if (pos != std::string_view::npos) {
    char letter = field_arg[pos];
    if (letter >= 'a' && letter <= 'z')
      letter = static_cast<char>(letter - 'a' + 'A');
    result.kind_letter = static_cast<unsigned char>(letter);
    result.reduction_level = read_decimal(field_arg.substr(pos + 1));
  }
  return result;
}

// Each data field's heading: the item name of its number among the data
// fields, none beyond the names kept.
void name_data_fields()
{
  i16 data_number = 0;
  for (std::size_t f = 0; f < static_cast<std::size_t>(field_table.field_count); ++f) {
    field& column = field_table.fields[f];
    if (column.is_literal)
      continue;
    column.heading = data_number < settings.item_name_count_used
                         ? settings.item_names[static_cast<std::size_t>(data_number)]
                         : std::string_view();
    ++data_number;
  }
}

// A literal field: field_arg whole, less a leading "!"; its width is the length of
// field_arg, the "!" included. A width beyond the i16 range is held at its top:
// the table is then too wide anyway.
field literal_field(std::string_view field_arg)
{
  field result;
  result.is_literal = true;
  result.width = static_cast<i16>(field_arg.size() > width_top ? width_top : field_arg.size());
  result.literal_text = !field_arg.empty() && field_arg[0] == '!' ? field_arg.substr(1) : field_arg;
  return result;
}

}  // namespace

void reset_fields()
{
  argvv = argvv_record{};
  field_table = field_table_record{};
}

void add_positional(const char* argument)
{
  if (argvv.count < argvv.entries.size())
    argvv.entries[argvv.count] = argument;
  ++argvv.count;
  debug_print(1, texts::tag_c_argvv, static_cast<i16>(argvv.count - 1), argument);
}

void build_field_table()
{
  if (argvv.count > field_count_max + 2)
    fatal(message::too_many_fields, data_file_name());
  std::size_t field_arg_count = argvv.count > 2 ? argvv.count - 2 : 0;
  field_table = field_table_record{};
  // Counted wide: a literal argument can be longer than any i16 width.
  std::size_t total = 0;
  for (std::size_t f = 0; f < field_arg_count; ++f) {
    std::string_view field_arg = argvv.entries[f + 2];
    unsigned char first = field_arg.empty() ? 0 : static_cast<unsigned char>(field_arg[0]);
    if (is_ascii_digit(first) || first == '-') {
      field_table.fields[f] = data_field(field_arg);
      ++field_table.data_count;
      total += static_cast<std::size_t>(std::abs(static_cast<int>(field_table.fields[f].width)));
    } else {
      field_table.fields[f] = literal_field(field_arg);
      total += field_arg.size();
    }
  }
  field_table.field_count = static_cast<i16>(field_arg_count);
  if (total > static_cast<std::size_t>(total_width_max))
    fatal(message::table_too_wide, data_file_name());
  field_table.total_width = static_cast<i16>(total);
  name_data_fields();
}

bool names_the_data_file(const char* argument) { return argvv.count < 2 && file_exists(argument); }

void apply_arguments(int argc, const char* const* argv)
{
  for (int i = 0; i < argc; ++i) {
    debug_print(1, texts::tag_i_argv, static_cast<i16>(i), argv[i]);
    if (i > 0 && argv[i][0] == '/' && !names_the_data_file(argv[i]))
      parse_option(argv[i]);
    else
      add_positional(argv[i]);
  }
  if (settings.line_breaks_in_items)
    force_line_breaks();
  build_field_table();
}

void use_item_names(std::span<const std::string_view> names)
{
  std::size_t count = std::min(names.size(), item_name_count);
  std::copy_n(names.begin(), count, settings.item_names.begin());
  settings.item_name_count_used = static_cast<i16>(count);
  settings.headings_on = true;
  name_data_fields();
}

std::string_view data_file_name() { return argvv.count > 1 ? argvv.entries[1] : std::string_view(""); }

}  // namespace gridlay
