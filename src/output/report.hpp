// Reports: the end of a run, the error report and the debug lines.
//
// Every subsystem reports through here and through nothing above it: this
// header includes only text. The definitions (stream_report.cpp) write
// through the output stream, beside which they live.
//
// Run state (reset by reset_reports, from start_run):
// - reports.debug_level: debug lines of this level and below are written;
//   set by /B and by the layout-file reader's "+n" argument.
// Process caches: none.
#pragma once

#include <string_view>

#include "text/text.hpp"

namespace gridlay {

// Thrown to end the run: by fatal (status 1), after the help screen (status 0)
// and by a failed write to standard output (status 1). Only run_gridlay
// catches it.
struct run_end {
  int status;
};

struct report_record {
  i16 debug_level = 0;  // debug lines of this level and below are written
};
extern report_record reports;

// Read once per field on the record path: kept an inline load.
inline i16 debug_level() { return reports.debug_level; }
inline void set_debug_level(i16 level) { reports.debug_level = level; }

// The reports of a new run: debug level 0.
void reset_reports();

// Ends the run with status 1 after writing the error report. Never returns.
// When standard output is no terminal, the report also goes to standard
// error as one line, "gridlay: message: context", in the output's encoding,
// and for a file that could not be opened or read ": " and the system's
// reason, system_error (an errno value; 0: none). A hint (ASCII, empty:
// none) goes behind that line after "; ", and on a terminal, once the report
// is out, on a line of its own: "gridlay: " hint. Standard output never
// shows it.
[[noreturn]] void fatal(message m, std::string_view context, int system_error = 0, std::string_view hint = {});
// Writes a debug line when level <= debug_level().
void debug_print(i16 level, std::string_view tag, i16 index, std::string_view text);

}  // namespace gridlay
