// The run of long options at the start of the arguments.
#include <array>
#include <cstring>

#include "input/input.hpp"
#include "invocation/long_options.hpp"
#include "output/report.hpp"
#include "output/output.hpp"

namespace gridlay {

long_option_record long_options;

namespace {

// ---- The table of long options ----
// Adding an option: a field for it in long_option_record (a bool for an
// option without a value, a std::string_view for its value), one line here
// naming it, the field and its help line, and its use where the run starts
// (run_gridlay). Nothing else reads the arguments of the run. The help lines
// are shown by --help in this order; they are Shift-JIS text like every
// system text, converted where the output is UTF-8, so a character beyond
// ASCII is written as its Shift-JIS bytes.
using record = long_option_record;
constexpr long_option_entry entries[] = {
    {"utf8", &record::utf8, nullptr, "", "read and write UTF-8 (both encodings below utf8)"},
    {"input-encoding", nullptr, &record::input_encoding, "ENC",
     "the data file and the layout file are in ENC: sjis or utf8 (else found from each file's first bytes)"},
    {"output-encoding", nullptr, &record::output_encoding, "ENC",
     "write the table and the reports in ENC: sjis or utf8 (else the terminal's, or the data file's)"},
    {"ambiguous-narrow", &record::ambiguous_narrow, nullptr, "",
     "UTF-8 output: a blank after each of \x81\xA6 \x81\x9B \x87\x40 \x83\x9F \x84\x9F and the like (README: which you "
     "need)"},
    {"pdf", nullptr, &record::pdf_file, "FILE", "draw the output as a PDF in FILE (- for standard output)"},
    {"paper", nullptr, &record::paper_name, "SIZE", "the PDF's paper: A4 (the default), A3, B4, B5 or letter"},
    {"landscape", &record::landscape, nullptr, "", "the PDF's sheets turned (else chosen by the table's width)"},
    {"portrait", &record::portrait, nullptr, "", "the PDF's sheets upright"},
    {"font", nullptr, &record::font, "NAME", "the PDF's font family (else IPAGothic or Noto Sans Mono CJK JP)"},
    {"backslash", &record::backslash, nullptr, "", "the PDF draws the byte 0x5C as \\ (else as the yen sign)"},
    {"tagged", &record::tagged, nullptr, "", "the PDF tagged with the table's rows and cells, for screen readers"},
    {"header", &record::header, nullptr, "", "the data file's first line names the fields (/T wins)"},
    {"csv", &record::csv, nullptr, "", "CSV as spreadsheets write it: a record a line, quoted line breaks"},
    {"tsv", &record::tsv, nullptr, "", "as --csv, with TAB in place of the comma"},
    {"group-digits", &record::group_digits, nullptr, "",
     "numbers in right-aligned fields with their digits grouped by commas (9,600)"},
    {"columns", nullptr, &record::columns, "LIST",
     "hand the layout only these columns, in this order: header names (--header) or numbers from 1"},
    {"make-layout", &record::make_layout, nullptr, "", "write a layout file for the data file, then end"},
    {"continued-groups", &record::continued_groups, nullptr, "",
     "/G: a page that begins inside a group repeats its heading, marked \x81\x69\x91\xB1\x82\xAB\x81\x6A"},
    {"repeat-literals", &record::repeat_literals, nullptr, "",
     "a literal field is written on every line of its row, so separators run down wrapped rows"},
    {"help", &record::help, nullptr, "", "show this help and end"},
    {"version", &record::version, nullptr, "", "show the version and end"},
};

// The names of the encodings; upper and lower case alike.
struct encoding_name {
  std::string_view name;
  text_encoding encoding;
};
constexpr encoding_name encoding_names[] = {
    {"sjis", text_encoding::sjis},      {"shift_jis", text_encoding::sjis}, {"shift-jis", text_encoding::sjis},
    {"cp932", text_encoding::sjis},     {"utf8", text_encoding::utf8},      {"utf-8", text_encoding::utf8},
};

constexpr std::string_view run_end_word = "--";

// The first bytes of every PDF file: a --pdf file that begins otherwise is
// someone's data, never written over.
constexpr std::string_view pdf_file_start = "%PDF-";
static_assert(pdf_file_start.size() <= file_start_max);
constexpr std::string_view pdf_to_standard_output = "-";

bool same_ignoring_case(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

// Ends the run over a mistake in the long options: "gridlay: ", the words
// around the argument as given, and a pointer to --help on standard error;
// status 2.
[[noreturn]] void refuse(std::string_view before, std::string_view argument, std::string_view after)
{
  const std::string_view parts[] = {texts::error_line_open, before, argument, after, texts::help_pointer};
  put_error_line(parts, false);
  throw run_end{2};
}

// Whether the argument is an option of the run: "--" and a name.
bool is_long_option(const char* argument)
{
  return std::strncmp(argument, "--", 2) == 0 && argument != run_end_word;
}

// A side's encoding from its option's value, when it was given (and
// checked by check_value).
void resolve_encoding(std::string_view given, text_encoding& side)
{
  if (given.data() != nullptr)
    read_encoding_name(given, side);
}

// A value refused as it is taken, so that a later copy of its option cannot
// hide it.
void check_value(std::string_view long_option_record::*field, std::string_view value)
{
  text_encoding encoding = text_encoding::sjis;
  if (field == &long_option_record::input_encoding && !read_encoding_name(value, encoding))
    refuse(texts::unknown_encoding_open, value, texts::unknown_input_encoding_after);
  if (field == &long_option_record::output_encoding && !read_encoding_name(value, encoding))
    refuse(texts::unknown_encoding_open, value, texts::unknown_output_encoding_after);
  pdf_paper paper{};
  if (field == &long_option_record::paper_name && !read_paper_name(value, paper))
    refuse(texts::unknown_paper_open, value, texts::unknown_paper_after);
}

}  // namespace

const std::span<const long_option_entry> long_option_table(entries);

const long_option_entry* find_long_option(std::string_view name)
{
  for (const long_option_entry& entry : entries) {
    if (entry.name == name)
      return &entry;
  }
  return nullptr;
}

bool read_encoding_name(std::string_view name, text_encoding& encoding)
{
  for (const encoding_name& known : encoding_names) {
    if (same_ignoring_case(known.name, name)) {
      encoding = known.encoding;
      return true;
    }
  }
  return false;
}

int take_long_options(int argc, const char* const* argv)
{
  long_options = long_option_record{};
  int i = 1;
  while (i < argc && is_long_option(argv[i])) {
    std::string_view argument(argv[i]);
    std::string_view name = argument.substr(2);
    std::string_view value;
    bool value_given = false;
    if (std::size_t equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      value_given = true;
    }
    const long_option_entry* entry = find_long_option(name);
    if (entry == nullptr)
      refuse(texts::unknown_long_option_open, argument, texts::unknown_long_option_after);
    // --help and --version with a classic argument behind the run: that
    // argument list means what it meant before, so this one is a classic
    // argument too.
    if (entry->flag == &record::help || entry->flag == &record::version) {
      int behind = i + 1;
      while (behind < argc && is_long_option(argv[behind]))
        ++behind;
      if (behind < argc && argv[behind] == run_end_word)
        ++behind;
      if (behind < argc)
        break;
    }
    if (entry->value == nullptr && value_given)
      refuse(texts::long_option_open, argument, texts::long_option_takes_no_value);
    if (entry->value != nullptr && !value_given) {
      if (i + 1 >= argc)
        refuse(texts::long_option_open, argument, texts::long_option_needs_value);
      value = argv[++i];
    }
    if (entry->value != nullptr && value.empty())
      refuse(texts::long_option_open, argument, texts::long_option_needs_value);
    if (entry->flag != nullptr)
      long_options.*(entry->flag) = true;
    if (entry->value != nullptr) {
      long_options.*(entry->value) = value;
      check_value(entry->value, value);
    }
    ++i;
  }
  int taken = i - 1;
  if (i < argc && argv[i] == run_end_word)
    ++taken;

  // The encodings: a side named on its own, else --utf8.
  text_encoding both = long_options.utf8 ? text_encoding::utf8 : text_encoding::sjis;
  long_options.input = both;
  long_options.output = both;
  resolve_encoding(long_options.input_encoding, long_options.input);
  resolve_encoding(long_options.output_encoding, long_options.output);

  // How the PDF is drawn.
  pdf_options& pdf = long_options.pdf;
  if (long_options.paper_name.data() != nullptr)
    read_paper_name(long_options.paper_name, pdf.paper);
  if (long_options.landscape && long_options.portrait)
    refuse(texts::landscape_and_portrait, "", "");
  if (long_options.make_layout && long_options.pdf_file.data() != nullptr)
    refuse(texts::make_layout_and_pdf, "", "");
  if (long_options.landscape)
    pdf.orientation = pdf_orientation::landscape;
  if (long_options.portrait)
    pdf.orientation = pdf_orientation::portrait;
  pdf.font = long_options.font;
  pdf.backslash = long_options.backslash;
  pdf.tagged = long_options.tagged;

  // --pdf takes the next argument, so a forgotten file name makes the data
  // file the PDF's: a file that holds bytes and is no PDF is refused before
  // anything is opened. Standard output, a new file, an empty file and an
  // earlier PDF are written as asked.
  const std::string_view pdf_file = long_options.pdf_file;
  if (pdf_file.data() != nullptr && pdf_file != pdf_to_standard_output &&
      look_at_file_start(pdf_file.data(), pdf_file_start) == file_start::other)
    refuse(texts::pdf_overwrite_before, pdf_file, texts::pdf_overwrite_after);
  return taken;
}

}  // namespace gridlay
