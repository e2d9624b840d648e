// Invocation: the entry, the run driver and the reports every subsystem uses.
//
// Owns today's date, the data file of the run and the layout-file reader's
// generated argument list. run_gridlay is the whole run, callable in-process
// from a clean state; fatal and debug_print are the only error and debug
// reports of the system.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "input/input.hpp"
#include "output/output.hpp"
#include "text/text.hpp"

namespace gridlay {

// Thrown to end the run: by fatal (status 1), after the help screen (status 0)
// and by a failed write to standard output (status 1). Only run_gridlay
// catches it.
struct run_end {
  int status;
};

struct calendar_date {
  i16 year = 0;
  unsigned char day = 0;
  unsigned char month = 0;
};

// What the surroundings of one run are. The defaults are those of the
// program: the local date, standard output, the file system.
struct run_environment {
  bool fixed_date = false;          // use date below instead of the clock
  calendar_date date;
  output_target output;             // where the output goes
  std::span<const memory_file> files;  // files served from memory, or empty
};

// The local date read at the start of the run.
extern calendar_date today;

// The whole run for an argument list (program name first). Returns the exit
// status: 0 after the help screen or a completed run, 1 after an error.
int run_gridlay(int argc, const char* const* argv, const run_environment& environment);

// Ends the run with status 1 after writing the error report. Never returns.
[[noreturn]] void fatal(std::string_view message, std::string_view context);
// Writes a debug line when level <= settings.debug_level.
void debug_print(i16 level, std::string_view tag, i16 index, std::string_view text);

// One formatting run over an argument list; returns 0 after a completed run.
int format_table(int argc, const char* const* argv);
// Layout-file mode: reads the layout file and runs format_table on the
// generated argument list; returns its result.
int load_frmfile(int argc, const char* const* argv);

}  // namespace gridlay
