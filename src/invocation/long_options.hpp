// The long options: the run of "--name" arguments at the start of the
// argument list.
//
// Owns the table of long options and the record of the run's long options.
// The run is taken off the arguments before anything else looks at them, so
// the classic arguments behind it behave exactly as without it. A mistake in
// the run (an unknown option, a missing or unknown value) ends the run with
// status 2 and one line on standard error, before anything is written.
#pragma once

#include <span>
#include <string_view>

#include "pdf/pdf.hpp"
#include "text/text.hpp"

namespace gridlay {

enum class text_encoding : unsigned char { sjis, utf8 };

// What the run's long options asked for. Every field keeps its default when
// its option is not given; a value is a view of the argument it came from.
struct long_option_record {
  bool utf8 = false;                 // --utf8: both sides UTF-8
  std::string_view input_encoding;   // --input-encoding: as given, empty when not given
  std::string_view output_encoding;  // --output-encoding: as given, empty when not given
  bool ambiguous_narrow = false;     // --ambiguous-narrow: a blank behind each pair of width A
  bool help = false;                 // --help
  bool version = false;              // --version
  std::string_view pdf_file;         // --pdf: the PDF's file, "-" standard output; empty data: no PDF
  std::string_view paper_name;       // --paper: as given, empty when not given
  bool landscape = false;            // --landscape
  bool portrait = false;             // --portrait
  std::string_view font;             // --font: a font family, empty when not given
  bool backslash = false;            // --backslash: the byte 0x5C drawn as \ in the PDF
  bool tagged = false;               // --tagged: the PDF tagged with the table's structure
  bool header = false;               // --header: the data file's first line names the data fields
  bool csv = false;                  // --csv: standard reading with commas
  bool tsv = false;                  // --tsv: standard reading with TABs
  bool make_layout = false;          // --make-layout: write a layout file for the data file
  bool continued_groups = false;     // --continued-groups: a page begun inside a group repeats its heading
  bool repeat_literals = false;      // --repeat-literals: a literal on every line of its row
  std::string_view columns;          // --columns: the columns handed to the layout, as given; empty data: all
  bool group_digits = false;         // --group-digits: numbers in right-aligned fields with their digits grouped

  // Resolved once the run is read: a side named on its own keeps its name,
  // else --utf8 decides.
  text_encoding input = text_encoding::sjis;   // the layout file and the data file
  text_encoding output = text_encoding::sjis;  // standard output and the reports
  pdf_options pdf;  // how the PDF is drawn (when --pdf names one)
};
extern long_option_record long_options;

// One long option. An option takes a value when value is set; the value is
// given as --name=VALUE or as the next argument. flag is set whenever the
// option is given (both may be set).
struct long_option_entry {
  std::string_view name;                          // without the leading "--"
  bool long_option_record::*flag;                 // set when given, or nullptr
  std::string_view long_option_record::*value;    // the value goes here, or nullptr: no value
  std::string_view value_name;                    // the value as the help screen names it
  std::string_view help;                          // the help line (ASCII)
};

// The table, in the order of the help screen.
extern const std::span<const long_option_entry> long_option_table;
// The entry of the option named name (without the leading "--" and any
// "=VALUE"), or nullptr when there is none.
const long_option_entry* find_long_option(std::string_view name);

// The names an encoding may be given by, for each of text_encoding.
bool read_encoding_name(std::string_view name, text_encoding& encoding);

// Reads the run of long options from argv[1] on into long_options (reset
// first) and returns how many arguments it took ("--" included). The run ends
// at the first argument that does not begin with "--", or behind "--".
// --help and --version count only when the run is all there is: with a
// classic argument behind the run, the first of them ends the run instead and
// is the first classic argument, as before there were long options.
int take_long_options(int argc, const char* const* argv);

// --help (invocation_help.cpp): the long options and the invocation forms,
// written to standard error after the classic help screen, which stays what
// standard output receives. false when a line could not be written.
bool show_long_option_help();
// Whether the locale's character set is UTF-8: the first of LC_ALL, LC_CTYPE
// and LANG that is set and not empty decides (nullptr: not set).
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace gridlay
