// Set-up shared by the micro-benchmarks: the sample data, the layouts of
// bench/layouts, and a run state prepared the way the run driver prepares it
// before its record loop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text.hpp"

namespace gridlay::bench {

// One record of the sample data file.
struct sample_record {
  std::string line;                // the record's line as in the file, CR LF included
  std::vector<std::string> items;  // its items as the record reader gives them, quotes taken away
};

// The sample data file (Shift-JIS, made by bench/generate at build time).
const std::string& sample_bytes();
// Its UTF-8 twin (the same records).
const std::string& sample_utf8_bytes();
// Its records, the header line left out.
const std::vector<sample_record>& sample_records();

// A column as the layout's arguments describe it, read here for the cases
// where the program's own field table is not built.
struct layout_column {
  bool is_data = false;
  i16 width = 0;         // signed, as written
  std::string heading;   // item name of a data field, empty for a literal
};

struct prepared_layout {
  std::string name;                     // simple, full or wide
  std::vector<std::string> arguments;   // program name, data file name, the layout's arguments (Shift-JIS)
  std::vector<layout_column> columns;   // the columns the arguments describe
  i16 data_fields = 0;                  // data-field specifications among the arguments
  std::string error;                    // the error report, when the set-up ended through fatal
};

// Prepares the run state for layout NAME (bench/layouts/NAME.args) as the run
// driver does: buffers, settings, argvv and the field table, the page state,
// and the output stream, which collects into captured_output(). The date is
// fixed at 2026-12-20. The result stays valid until the next call.
const prepared_layout& prepare_run(std::string_view name);

// Where the output of the benchmarks goes.
std::string& captured_output();
// Empties the captured output once it holds more than a megabyte.
void trim_captured_output();

}  // namespace gridlay::bench
