// Set-up shared by the focused targets of the cell layout and the headings:
// the layout definition built from an argument section exactly as the run
// driver's argument pass builds it.
#pragma once

#include <string_view>

#include "fuzz_support.hpp"

namespace gridlay::fuzz {

// Resets settings (debug level 0) and the field table, then hands every
// argument of section to the option parser or to the positional arguments,
// behind the program's name and the data file name, and builds the field
// table. Throws run_end when the layout definition ends the run.
void set_up_layout(std::string_view section, argument_list& list);

// Requires what every later part of the run relies on in settings and the
// field table: texts within their capacities and terminated, break lists of
// at most 20 entries of 1 or 2 bytes, at most 60 fields whose widths add up
// to total_width, at most 256.
void require_layout_sound();

}  // namespace gridlay::fuzz
