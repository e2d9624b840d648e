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

}  // namespace gridlay::fuzz
