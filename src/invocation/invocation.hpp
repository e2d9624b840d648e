// Invocation: the entry and the run driver, on top of every subsystem.
//
// Included only by main.cpp, the tests, the fuzz targets and the
// benchmarks; no subsystem includes it. The reports every subsystem uses
// (fatal, debug_print, run_end, the debug level) have their own leaf header,
// output/report.hpp.
//
// run_gridlay is the whole run, callable in-process: its start_run resets
// every subsystem's run state, in the order written there.
//
// Run state (reset by start_run; what points into a run's storage is let go
// at its end):
// - the run's surroundings (environment_in_use), its data file (data_file),
//   the item and cell storage (item_storage, cell_storage) and the UTF-8
//   arguments (utf8_argument_storage, utf8_argument_list,
//   utf8_original_list), whether the data file was read once before for
//   the automatic layout (data_read_before), the items whose digits are
//   grouped (digit_grouping) (invocation_run.cpp);
// - progress: when the run started, whether standard error shows a progress
//   line, when it was last shown, the records read (invocation_run.cpp);
// - frm: the layout-file reader's generated argument list and joined item
//   names (invocation_layout_file.cpp, reset_layout_file);
// - long_options: what the run's long options asked for (long_options.hpp;
//   cleared by take_long_options, the run's first step after start_run).
// Scratch, written before it is read: the words of reading_options, of
// output_options and of columns_option, a static of each, and the grouped
// number of group_digits_of_items (grouped) (invocation_run.cpp).
// Process caches: none.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "input/input.hpp"
#include "output/report.hpp"
#include "layout/layout.hpp"
#include "pages/pages.hpp"
#include "text/text.hpp"

namespace gridlay {

// What the surroundings of one run are. The defaults are those of the
// program: the local date, standard output, the file system.
struct run_environment {
  bool fixed_date = false;          // use date below instead of the clock
  calendar_date date;
  output_target output;             // where the output goes
  std::span<const memory_file> files;  // files served from memory, or empty
  // The locale's character set, which --help follows when no output
  // encoding is named; ask: LC_ALL, LC_CTYPE and LANG say.
  enum class charset : unsigned char { ask, utf8, other } locale_charset = charset::ask;
  // The arguments in UTF-8 where argv is in another form (Windows: the ANSI
  // code page), as system_arguments_in_utf8 gives them; taken in place of
  // argv when the arguments are read as UTF-8. Empty: argv serves.
  std::span<const char* const> utf8_arguments;
};

// The whole run for an argument list (program name first). Returns the exit
// status: 0 after the help screen or a completed run, 1 after an error.
int run_gridlay(int argc, const char* const* argv, const run_environment& environment);

// One formatting run over an argument list; returns 0 after a completed run.
int format_table(int argc, const char* const* argv);
// Layout-file mode: reads the layout file and runs format_table on the
// generated argument list; returns its result.
int load_frmfile(int argc, const char* const* argv);
// load_frmfile for a layout made in the run (Shift-JIS, LF line ends): the
// table of the data file data_name laid out by it.
int run_made_layout(const char* program, const char* data_name, std::string_view layout);
// The layout-file reader's run state for a new run (start_run): no argument
// generated, no item name joined.
void reset_layout_file();

}  // namespace gridlay
