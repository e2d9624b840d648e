// Options: settings and the option parser.
#include "layout/layout.hpp"

namespace gridlay {

settings_record settings;

void reset_settings()
{
  i16 debug_level = settings.debug_level;
  settings = settings_record{};
  settings.debug_level = debug_level;
}

void parse_option(const char* argument) { (void)argument; }

}  // namespace gridlay
