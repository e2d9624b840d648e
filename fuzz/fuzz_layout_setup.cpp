// The layout definition of a focused target, built like the run driver's.
#include "fuzz_layout_setup.hpp"

#include "layout/layout.hpp"
#include "output/output.hpp"

namespace gridlay::fuzz {

void set_up_layout(std::string_view section, argument_list& list)
{
  split_arguments(section, list);
  settings.debug_level = 0;
  reset_settings();
  reset_fields();
  reset_page_state();
  add_positional(list.pointers[0]);
  add_positional(data_file_served.data());
  for (int i = 1; i < list.count; ++i) {
    const char* argument = list.pointers[static_cast<std::size_t>(i)];
    if (argument[0] == '/')
      parse_option(argument);
    else
      add_positional(argument);
  }
  build_field_table();
}

}  // namespace gridlay::fuzz
