// The layout definition of a focused target, built like the run driver's.
#include "fuzz_layout_setup.hpp"

#include "cells/cells.hpp"
#include "invocation/invocation.hpp"
#include "layout/layout.hpp"
#include "pages/pages.hpp"

namespace gridlay::fuzz {

namespace {

// One grid serves every input of the process: set_up_cell_layout only points cell_lines at it and
// clears nothing, so lines laid out for an earlier input may still be in it.
std::unique_ptr<cell_grid> cell_storage(new cell_grid);

template <std::size_t N>
bool text_sound(const bounded_text<N>& text)
{
  // The length is tested first so that it can't index past the text; a full text of N bytes is
  // allowed and has its terminator at bytes[N].
  return text.length <= N && text.bytes[text.length] == '\0';
}

bool breaks_sound(const break_list& list, std::size_t most)
{
  if (list.count < 0 || static_cast<std::size_t>(list.count) > most)
    return false;
  for (std::size_t i = 0; i < static_cast<std::size_t>(list.count); ++i) {
    const break_entry& entry = list.entries[i];
    // Only the first byte must be nonzero; the second isn't looked at, whatever the length.
    if ((entry.length != 1 && entry.length != 2) || entry.bytes[0] == 0)
      return false;
  }
  return true;
}

}  // namespace

void set_up_layout(std::string_view section, argument_list& list)
{
  split_arguments(section, list);
  set_debug_level(0);
  // The resets come before the first argument, so that no option or field of the previous input
  // carries over.
  reset_settings();
  reset_fields();
  reset_page_state();
  add_positional(list.pointers[0]);
  add_positional(data_file_served.data());
  for (int i = 1; i < list.count; ++i) {
    const char* argument = list.pointers[static_cast<std::size_t>(i)];
    // An empty argument has its terminator here and so counts as positional.
    if (argument[0] == '/')
      parse_option(argument);
    else
      add_positional(argument);
  }
  build_field_table();
}


void require_layout_sound()
{
  require(text_sound(settings.rule_text) && text_sound(settings.division_rule_text) &&
              text_sound(settings.rule_lead) && text_sound(settings.date_text) &&
              text_sound(settings.title_text) && text_sound(settings.group_marks),
          "a settings text is within its capacity and terminated");
  // The forced breaks may hold one more: the LF that standard reading adds.
  require(breaks_sound(settings.forced_breaks, break_room) && breaks_sound(settings.overflow_breaks, break_count_max),
          "a break list holds at most 20 entries of 1 or 2 bytes (the forced breaks one more)");
  require(settings.item_name_count_used >= 0 &&
              static_cast<std::size_t>(settings.item_name_count_used) <= item_name_count,
          "at most 60 item names are kept");
  const field_table_record& table = field_table;
  require(table.field_count >= 0 && static_cast<std::size_t>(table.field_count) <= field_count_max,
          "a table has at most 60 fields");
  int data_fields = 0;
  int width_sum = 0;
  for (std::size_t f = 0; f < static_cast<std::size_t>(table.field_count); ++f) {
    int width = table.fields[f].width;
    data_fields += table.fields[f].is_literal ? 0 : 1;
    // A negative width counts by its size, and literals add width though not data fields: widths
    // 10, -5 and a literal of 3 give width_sum 18 and data_fields 2.
    width_sum += width < 0 ? -width : width;
  }
  require(table.data_count == data_fields, "data_count counts the data fields");
  require(table.total_width == width_sum && width_sum <= total_width_max,
          "the widths add up to total_width, at most 256");
}

bool set_up_cell_layout(std::string_view section, argument_list& list, std::string& capture,
                        std::unique_ptr<item_buffer[]>& items)
{
  capture_output(capture);
  cell_lines = cell_storage.get();
  try {
    set_up_layout(section, list);
  } catch (const run_end&) {
    return false;
  }
  require_layout_sound();
  const std::size_t buffers = field_table.data_count > 0 ? static_cast<std::size_t>(field_table.data_count) : 1;
  items.reset(new item_buffer[buffers]);
  // item_bufs only borrows the buffers, so items must outlive its use.
  item_bufs = items.get();
  return true;
}

std::size_t split_records(std::string_view records, std::array<std::string_view, record_count_max>& parts)
{
  std::size_t count = 0;
  while (count < record_count_max) {
    std::size_t end = records.find(record_separator);
    // Without a separator, substr takes all that is left, so an empty section still yields one
    // empty record. After eight parts the rest is dropped.
    parts[count++] = records.substr(0, end);
    if (end == std::string_view::npos)
      break;
    records.remove_prefix(end + 1);
  }
  return count;
}

bool open_cell_input(std::string_view text, argument_list& list, std::string& capture, cell_input& input)
{
  std::array<std::string_view, 2> sections;
  split_sections(text, sections);
  if (!set_up_cell_layout(sections[0], list, capture, input.item_storage))
    return false;
  input.record_count = split_records(sections[1], input.records);
  return true;
}

void store_record(std::string_view record)
{
  for (i16 k = 0; k < field_table.data_count; ++k) {
    std::size_t end = record.find('\n');
    item_lengths[static_cast<std::size_t>(k)] = store_item(record.substr(0, end), item_bufs[k]);
    // The npos case matters: end + 1 would wrap to 0 and repeat the last item in every remaining
    // field. With two data fields, "a" stores "a" and an empty item, while a third line is
    // ignored.
    record = end == std::string_view::npos ? std::string_view() : record.substr(end + 1);
  }
}

}  // namespace gridlay::fuzz
