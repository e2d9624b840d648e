// The heading lines alone: print_heading in normal mode (twice, as on two
// pages, since the title cut lasts) and in group mode. Bytes 0-1 of the input
// are page_no, bytes 2-3 lines_left (signed, low byte first); then come two
// sections: the arguments (options and field specifications, behind an
// implied data file name) and the group value.
//
// Promises checked by the sanitizers: no access outside the work text, the
// title, the headings or the group value; every call returns.
#include <cstring>

#include "fuzz_layout_setup.hpp"
#include "invocation/invocation.hpp"
#include "layout/layout.hpp"
#include "pages/pages.hpp"

namespace {

gridlay::fuzz::argument_list arguments;
std::string output;

// A decoration of the group heading: blanks around the group marks, as the
// page output builds it; no marks leave the blanks before them only.
std::string_view decoration(std::array<char, 16>& room, std::size_t before, std::size_t after)
{
  std::string_view marks = gridlay::settings.group_marks.view();
  std::size_t length = 0;
  for (std::size_t i = 0; i < before; ++i)
    room[length++] = ' ';
  if (!marks.empty()) {
    std::memcpy(room.data() + length, marks.data(), marks.size());
    length += marks.size();
    for (std::size_t i = 0; i < after; ++i)
      room[length++] = ' ';
  }
  room[length] = '\0';
  return {room.data(), length};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  using namespace gridlay;
  std::string_view input = fuzz::input_text(data, size);
  i16 page_no = fuzz::read_i16(input, 0);
  i16 lines_left = fuzz::read_i16(input, 2);
  std::array<std::string_view, 2> sections;
  fuzz::split_sections(input.substr(size < 4 ? size : 4), sections);
  fuzz::capture_output(output);
  try {
    fuzz::set_up_layout(sections[0], arguments);
  } catch (const run_end&) {
    return 0;  // the layout definition refused the arguments: no heading to write
  }
  fuzz::require_layout_sound();
  page_state.page_no = page_no;
  page_state.lines_left = lines_left;

  std::array<std::string_view, field_count_max> headings;
  std::array<i16, field_count_max> widths;
  auto count = static_cast<std::size_t>(field_table.field_count);
  for (std::size_t f = 0; f < count; ++f) {
    headings[f] = field_table.fields[f].heading;
    widths[f] = field_table.fields[f].width;
  }
  print_heading(field_table.field_count, headings.data(), widths.data(), false);
  print_heading(field_table.field_count, headings.data(), widths.data(), false);

  item_buffer value;
  fuzz::store_item(sections[1], value);
  std::array<char, 16> left_room;
  std::array<char, 16> right_room;
  const std::string_view group_texts[] = {decoration(left_room, 6, 1), value.data(), decoration(right_room, 1, 0)};
  const i16 group_widths[] = {13, 2, 7};
  print_heading(3, group_texts, group_widths, true);
  flush_output();
  return 0;
}
