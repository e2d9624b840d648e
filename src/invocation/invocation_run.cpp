// The entry, the run driver and the record loop.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <span>

#include "cells/cells.hpp"
#include "input/input.hpp"
#include "invocation/columns.hpp"
#include "invocation/invocation.hpp"
#include "invocation/header_line.hpp"
#include "invocation/long_options.hpp"
#include "invocation/make_layout.hpp"
#include "output/report.hpp"
#include "layout/layout.hpp"
#include "pages/pages.hpp"
#include "output/output.hpp"

namespace gridlay {

namespace {

const run_environment* environment_in_use = nullptr;  // the current run's surroundings
text_file data_file;                                  // open for the record loop
// The table's pass over a data file that the automatic layout read before:
// standard input comes back from its copy, and the encoding was looked at.
bool data_read_before = false;

// The working buffers of one run, allocated once by format_table.
std::unique_ptr<item_buffer[]> item_storage;
std::unique_ptr<cell_grid> cell_storage;

// UTF-8 mode: the arguments but --utf8, converted to Shift-JIS once, for the
// run, and the same arguments as given (the names files have outside).
std::unique_ptr<char[]> utf8_argument_storage;
std::unique_ptr<const char*[]> utf8_argument_list;
std::unique_ptr<const char*[]> utf8_original_list;

// The progress line of a long run (output/output.hpp): shown once the run
// has lasted progress_delay, then again at most every progress_interval;
// the clock is read every progress_check_records records.
using progress_clock = std::chrono::steady_clock;
constexpr auto progress_delay = std::chrono::seconds(1);
constexpr auto progress_interval = std::chrono::milliseconds(250);
constexpr long progress_check_records = 512;
struct progress_record {
  bool possible = false;                 // standard error may show one
  progress_clock::time_point started;    // the run's start
  progress_clock::time_point shown;      // the last line's time
  bool ever_shown = false;
  long records = 0;                      // records read so far
};
progress_record progress;

void show_progress();

// One record read, in either pass: the progress line when it is due.
void count_progress_record()
{
  if (++progress.records % progress_check_records == 0 && progress.possible)
    show_progress();
}

// The local date, or the environment's fixed date.
calendar_date read_today()
{
  if (environment_in_use->fixed_date)
    return environment_in_use->date;
  std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);  // the Windows C runtime's form: the result first
#else
  localtime_r(&now, &local);
#endif
  calendar_date date;
  date.year = static_cast<i16>(local.tm_year + 1900);
  date.month = static_cast<unsigned char>(local.tm_mon + 1);
  date.day = static_cast<unsigned char>(local.tm_mday);
  return date;
}

void put_help_screen()
{
  for (std::string_view text : texts::help_texts) {
    for (std::size_t i = 0; i < texts::help_rule_length; ++i)
      put_byte('=');
    put_bytes(text);
  }
}

// The classic help screen, and the run ends.
[[noreturn]] void show_help()
{
  put_help_screen();
  throw run_end{0};
}

// --help: the classic help screen on standard output, and behind it, once
// that is out, the long options and the invocation forms on standard error;
// status 1 when they cannot be written there, as for any failed write.
[[noreturn]] void show_long_help()
{
  put_help_screen();
  flush_output();
  throw run_end{show_long_option_help() ? 0 : 1};
}

void allocate_buffers()
{
  item_storage.reset(new (std::nothrow) item_buffer[item_count]);
  if (!item_storage)
    fatal(message::out_of_memory, "");
  cell_storage.reset(new (std::nothrow) cell_grid);
  if (!cell_storage)
    fatal(message::out_of_memory, "");
  item_bufs = item_storage.get();
  cell_lines = cell_storage.get();
}

// The run's buffers given back, and the pointers to them cleared.
void release_buffers()
{
  item_bufs = nullptr;
  cell_lines = nullptr;
  item_storage.reset();
  cell_storage.reset();
  utf8_argument_storage.reset();
  utf8_argument_list.reset();
  utf8_original_list.reset();
}

// How the run reads its arguments: as their bytes (Shift-JIS), all as UTF-8
// (UTF-8 named on either side), or, under a UTF-8 locale, as UTF-8 where an
// argument is valid UTF-8 with a byte from 0x80 up, else as its bytes.
enum class argument_reading : unsigned char { bytes, utf8, utf8_where_valid };

// Whether an argument is read as UTF-8.
bool read_as_utf8(std::string_view text, argument_reading as)
{
  if (as != argument_reading::utf8_where_valid)
    return as == argument_reading::utf8;
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
         is_valid_utf8(text);
}

// The arguments but the long options (argument 0 and those behind the
// first `taken` after it). Those read as UTF-8 are converted to Shift-JIS,
// and files open from now on by the names the arguments had; the files'
// contents are UTF-8 when the input side is. Returns the new list, which
// argc then counts.
const char* const* classic_arguments(int& argc, const char* const* argv, int taken, argument_reading as,
                                     bool utf8_input)
{
  if (as == argument_reading::utf8_where_valid &&
      std::none_of(argv, argv + argc, [&](const char* argument) { return read_as_utf8(argument, as); }))
    as = argument_reading::bytes;
  if (as == argument_reading::bytes && taken == 0)
    return argv;
  const std::span<const char* const> system_utf8 = environment_in_use->utf8_arguments;
  if (as == argument_reading::utf8 && system_utf8.size() == static_cast<std::size_t>(argc))
    argv = system_utf8.data();
  std::size_t bytes = 0;
  for (int i = 0; i < argc; ++i)
    bytes += std::strlen(argv[i]) + 1;
  auto slots = static_cast<std::size_t>(argc) + 1;  // and the null pointer that ends the list
  utf8_argument_storage.reset(new (std::nothrow) char[bytes]);
  utf8_argument_list.reset(new (std::nothrow) const char*[slots]);
  utf8_original_list.reset(new (std::nothrow) const char*[slots]);
  if (!utf8_argument_storage || !utf8_argument_list || !utf8_original_list)
    fatal(message::out_of_memory, "");
  // No argument grows in Shift-JIS, so each fits with its terminator.
  std::span<char> room(utf8_argument_storage.get(), bytes);
  std::size_t count = 0;
  for (int i = 0; i < argc; ++i) {
    if (i >= 1 && i <= taken)
      continue;
    utf8_original_list[count] = argv[i];
    if (read_as_utf8(argv[i], as)) {
      conversion_step step = utf8_to_sjis(argv[i], room, true);
      room[step.written] = '\0';
      utf8_argument_list[count] = room.data();
      room = room.subspan(step.written + 1);
    } else {
      utf8_argument_list[count] = argv[i];
    }
    ++count;
  }
  utf8_argument_list[count] = nullptr;
  utf8_original_list[count] = nullptr;
  argc = static_cast<int>(count);
  if (as == argument_reading::bytes)
    return utf8_argument_list.get();
  std::span<const char* const> converted(utf8_argument_list.get(), count);
  std::span<const char* const> original(utf8_original_list.get(), count);
  use_utf8_files(utf8_input, converted, original);
  use_utf8_names(true, converted, original);
  return utf8_argument_list.get();
}

// Opens the data file: the file named, or standard input for "-".
bool open_data_file(const char* name)
{
  if (data_read_before && data_file.copy_fd >= 0)
    return reopen_from_copy(data_file);
  if (name == standard_input_name)
    return open_standard_input(data_file);
  return open_text_file(data_file, name);
}

// The long options that read the data file as this run reads it, each
// followed by a blank: what the made layout tells its user to give again.
// The input side's encoding is named by what it is, whichever options
// chose it; --utf8 where the output side is UTF-8 too.
std::string_view reading_options()
{
  static bounded_text<made_reading_options_max> words;
  words = {};
  if (long_options.input == text_encoding::utf8)
    append_text(words, long_options.output == text_encoding::utf8 ? texts::made_option_utf8 : texts::made_option_input_utf8);
  if (long_options.header)
    append_text(words, texts::made_option_header);
  if (long_options.tsv)
    append_text(words, texts::made_option_tsv);
  else if (long_options.csv)
    append_text(words, texts::made_option_csv);
  return words.view();
}

// --columns=LIST as the made layout's usage comment gives it again, followed
// by a blank (the list in the data's encoding); empty without --columns.
std::string_view columns_option()
{
  static bounded_text<made_columns_option_max> words;
  words = {};
  if (column_choice.count == 0)
    return words.view();
  append_text(words, texts::made_option_columns);
  std::string_view list = chosen_columns.list.view();
  const std::size_t room = made_columns_option_max - words.length - 1;
  if (list.size() > room) {
    // Whole entries as far as they go, then a mark: the comment line stays
    // one piece of the layout file.
    std::size_t cut = list.rfind(',', room - texts::made_option_columns_cut.size());
    append_text(words, list.substr(0, cut == std::string_view::npos ? 0 : cut));
    append_text(words, texts::made_option_columns_cut);
  } else {
    append_text(words, list);
  }
  append_text(words, " ");
  return words.view();
}

// The long options of the output side that the reading options do not give:
// UTF-8 output of Shift-JIS data, the blanks behind characters of ambiguous
// width. Empty when there are none.
std::string_view output_options()
{
  static bounded_text<made_output_options_max> words;
  words = {};
  if (long_options.output == text_encoding::utf8 && long_options.input != text_encoding::utf8)
    append_text(words, texts::made_option_output_utf8);
  if (long_options.ambiguous_narrow)
    append_text(words, texts::made_option_ambiguous_narrow);
  if (long_options.group_digits)
    append_text(words, texts::made_option_group_digits);
  return words.view();
}

bool locale_says_utf8(const run_environment& environment);

// How the run reads its arguments, once the long options are taken.
argument_reading reading_of_arguments()
{
  if (long_options.input == text_encoding::utf8 || long_options.output == text_encoding::utf8)
    return argument_reading::utf8;
  return locale_says_utf8(*environment_in_use) ? argument_reading::utf8_where_valid : argument_reading::bytes;
}

// Whether a long option's value is read as UTF-8, as the other arguments
// are: what it names of the data is then converted to Shift-JIS.
bool argument_in_utf8(std::string_view value) { return read_as_utf8(value, reading_of_arguments()); }

// A long option's value as the UTF-8 arguments hold it, where the system
// gives them beside argv (Windows, whose argv is in its code page) and the
// arguments are read as UTF-8: an option's name is ASCII, so its value
// stands at the same place of the same argument.
std::string_view value_in_utf8_arguments(std::string_view value, int argc, const char* const* argv)
{
  const std::span<const char* const> system_utf8 = environment_in_use->utf8_arguments;
  if (value.data() == nullptr || reading_of_arguments() != argument_reading::utf8 ||
      system_utf8.size() != static_cast<std::size_t>(argc))
    return value;
  const std::less<const char*> before;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (before(value.data(), argument.data()) || before(argument.data() + argument.size(), value.data()))
      continue;
    const auto at = static_cast<std::size_t>(value.data() - argument.data());
    const std::string_view utf8(system_utf8[static_cast<std::size_t>(i)]);
    return at <= utf8.size() ? utf8.substr(at) : value;
  }
  return value;
}

// UTF-8 mode: whether the codes of the clusters kept since they were pinned
// run short and may be given again: no converted text of the data file is
// in hand, whose items hold codes given already.
bool kept_codes_run_short()
{
  return kept_clusters.unpinned != 0 && kept_clusters_want_room() && !converted_text_in_hand(data_file);
}

// The figures of the open data file's columns (the header line and the
// columns chosen taken first), read to its end; what the layout's writer
// is told about the run.
made_layout_source measure_data_file(const char* data_name)
{
  made_layout.digit_groups = long_options.group_digits;
  if (settings.header_line)
    take_header_line(data_file, static_cast<i16>(item_count));
  // UTF-8 mode: what the arguments and the header line keep stays; the
  // clusters of the lines measured are given their codes again whenever
  // they run short, as nothing of those lines is written.
  pin_kept_clusters();
  auto make_room = [] {
    if (kept_codes_run_short())
      recycle_kept_clusters({});
  };
  std::span<const std::string_view> names = header_line_names();
  std::span<const long> columns;
  if (long_options.columns.data() != nullptr) {
    choose_columns(long_options.columns, argument_in_utf8(long_options.columns), settings.header_line);
    names = chosen_header_names();
    columns = chosen_column_numbers();
    // Every line gives as many columns as the list names.
    for (make_room(); read_chosen_line(data_file) >= 0; make_room()) {
      measure_line(static_cast<long>(column_choice.count));
      count_progress_record();
    }
  } else {
    make_room();
    for (long count; (count = read_line_items(data_file, static_cast<i16>(item_count))) >= 0; make_room()) {
      measure_line(count);
      count_progress_record();
    }
  }
  // At the end too, where the codes may not be given again as the lines go
  // (a PDF's): the table's pass starts with every code free but the
  // header's, and what could not be kept of the lines measured is counted
  // where a table writes it, if at all.
  if (!converted_text_in_hand(data_file))
    recycle_kept_clusters({});
  kept_clusters.replaced = 0;
  kept_clusters.invalid = 0;
  kept_clusters.first_replaced = {};
  kept_clusters.first_invalid = {};
  return {data_name, reading_options(), output_options(), names, columns_option(), columns};
}

// --make-layout: the data file, argument 1, read once, and a layout file for
// it written to standard output. Any other argument is a mistake.
int make_layout_file(int argc, const char* const* argv)
{
  if (argc != 2) {
    const std::string_view parts[] = {texts::error_line_open, texts::make_layout_alone, texts::help_pointer};
    put_error_line(parts, false);
    throw run_end{2};
  }
  allocate_buffers();
  if (!open_data_file(argv[1]))
    fatal(message::file_missing, argv[1], data_file.system_error);
  sample_encoding(data_file);
  made_layout_source source = measure_data_file(argv[1]);
  close_text_file(data_file);
  write_made_layout(source);
  put_bytes(made_layout.text.view());
  return 0;
}

// The standard reading that a spreadsheet's file asks for, where the long
// options chose none: TABs between the items when the first line holds TABs
// and no comma, else commas.
void choose_spreadsheet_reading()
{
  if (long_options.csv || long_options.tsv)
    return;
  const std::string_view start = peek_text(data_file);
  const std::string_view first_line = start.substr(0, start.find('\n'));
  const bool tabs = first_line.find('\t') != std::string_view::npos && first_line.find(',') == std::string_view::npos;
  (tabs ? long_options.tsv : long_options.csv) = true;
  reading = reading_record{reading_mode::standard, tabs ? '\t' : ','};
  settings.line_breaks_in_items = true;
}

// Room for a data file's name quoted for the shell.
constexpr std::size_t shell_word_max = 8 * 1024;

// Whether the shell takes a byte of a word as it stands.
constexpr bool plain_in_shell(unsigned char b)
{
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b >= 0x80 ||
         std::string_view("%+,-./:=@_^").find(static_cast<char>(b)) != std::string_view::npos;
}

// A data file's name as one word of the shell the line is pasted into: as
// it is where the shell reads it so, else quoted (POSIX: in single quotes,
// a quote as '\''; Windows: in double quotes, which no Windows name holds);
// a name too long for out stays as it is.
std::string_view shell_word(std::string_view name, std::array<char, shell_word_max>& out)
{
  if (std::all_of(name.begin(), name.end(), [](char c) { return plain_in_shell(static_cast<unsigned char>(c)); }) &&
      !name.empty())
    return name;
  if (name.size() * 4 + 2 > out.size())
    return name;
#if defined(_WIN32)
  constexpr char quote = '"';
#else
  constexpr char quote = '\'';
#endif
  std::size_t n = 0;
  out[n++] = quote;
  for (char c : name) {
    if (quote == '\'' && c == '\'') {
      for (char q : std::string_view("'\\''"))
        out[n++] = q;
      continue;
    }
    out[n++] = c;
  }
  out[n++] = quote;
  return {out.data(), n};
}

// The line on standard error behind a table of the automatic layout: how to
// get the layout to edit. (The reading options and the columns are the
// run's own, as its pass over the figures set them.)
void hint_at_made_layout(std::string_view data_name)
{
  std::array<char, shell_word_max> quoted{};
  const std::string_view parts[] = {texts::error_line_open,
                                    texts::automatic_layout_open,
                                    reading_options(),
                                    columns_option(),
                                    long_options.group_digits ? texts::made_option_group_digits : std::string_view(""),
                                    shell_word(data_name, quoted),
                                    texts::automatic_layout_close};
  put_error_line(parts, true);
}

// gridlay [--LONG...] DATA, no field and no layout file: the data file read
// once for the figures of its columns (standard input kept in a temporary
// file the while), and its table laid out by the layout that --make-layout
// makes of them, in the same run.
int lay_out_automatically(const char* const* argv)
{
  allocate_buffers();
  if (!open_data_file(argv[1]))
    fatal(message::file_missing, argv[1], data_file.system_error);
  sample_encoding(data_file);
  // What cannot be read again by its name (standard input, a pipe such as
  // <(command), a FIFO) is kept in a temporary copy for the table's pass.
  if ((data_file.standard_input || !reads_again_by_name(data_file)) && !keep_copy(data_file))
    fatal(message::file_unreadable, argv[1], data_file.system_error);
  choose_spreadsheet_reading();
  made_layout_source source = measure_data_file(argv[1]);
  source.hints = false;
  write_made_layout(source);
  if (data_file.copy_fd < 0)
    close_text_file(data_file);
  // The table's pass reads as the figures' pass began.
  const reading_record how = reading;
  reading = reading_record{how.mode, how.separator};
  data_read_before = true;
  const int status = run_made_layout(argv[0], argv[1], made_layout.text.view());
  // Behind the table, where a terminal's user sees it last.
  flush_output();
  hint_at_made_layout(argv[1]);
  return status;
}

// Whether the argument is "--" and the name of a long option (with a value
// behind "=" or not).
bool names_a_long_option(std::string_view argument)
{
  if (!argument.starts_with("--"))
    return false;
  std::string_view name = argument.substr(2);
  return find_long_option(name.substr(0, name.find('='))) != nullptr;
}

// A long option behind the data file's name is a classic argument there, as
// it always was: the first one gets a hint on standard error, and the run
// goes on as before. data_index: the data file's argument; layout_index: the
// layout file's, or 0 in command-line mode.
void hint_at_late_long_option(int argc, const char* const* argv, int data_index, int layout_index)
{
  for (int i = data_index + 1; i < argc; ++i) {
    if (!names_a_long_option(argv[i]))
      continue;
    std::string_view what = texts::late_long_option_as_field;
    if (layout_index > 0)
      what = i == layout_index ? texts::late_long_option_as_layout_file : texts::late_long_option_ignored;
    const std::string_view parts[] = {texts::error_line_open, texts::late_long_option_open, argv[i], what};
    put_error_line(parts, true);
    return;
  }
}

// The data file's argument in command-line mode: the first after argument 0
// that is no option, as the argument pass finds it; argc when there is none.
int command_line_data_index(int argc, const char* const* argv)
{
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '/' || names_the_data_file(argv[i]))
      return i;
  }
  return argc;
}

// The course the arguments ask for; returns the run's status.
int choose_mode(int argc, const char* const* argv)
{
  if (long_options.help)
    show_long_help();
  if (long_options.version) {
    put_bytes(texts::version_text);
    return 0;
  }
  if (long_options.make_layout)
    return make_layout_file(argc, argv);
  // Mode choice: command-line mode when there are four or more arguments
  // and argument 2 begins with an ASCII digit, "-" or "/"; the data file
  // alone is laid out automatically.
  if (argc < 2)
    return format_table(argc, argv);
  if (argc == 2)
    return lay_out_automatically(argv);
  if (argc >= 4 &&
      (is_ascii_digit(static_cast<unsigned char>(argv[2][0])) || argv[2][0] == '-' || argv[2][0] == '/')) {
    hint_at_late_long_option(argc, argv, command_line_data_index(argc, argv), 0);
    return format_table(argc, argv);
  }
  // The layout file's argument: behind a debug level "+n" when there is one.
  hint_at_late_long_option(argc, argv, 1, argc > 2 && argv[2][0] == '+' ? 3 : 2);
  return load_frmfile(argc, argv);
}

// Reads the next record as the run's reading takes them (chosen once a run:
// the record loop is made for each); false at the end of the data file. A
// layout without data fields takes no item, so read_record would report a
// record on every call without end: there, every line of the data file is
// one record (under standard reading, a line with its quoted line breaks).
template <reading_mode mode>
bool next_record()
{
  if (column_choice.count > 0)
    return read_chosen_record(data_file, field_table.data_count) == 0;
  if constexpr (mode == reading_mode::standard) {
    if (field_table.data_count > 0)
      return read_record_standard(data_file, field_table.data_count) == 0;
    return read_line_items(data_file, 0) >= 0;
  } else {
    if (field_table.data_count > 0)
      return read_record(data_file, field_table.data_count) == 0;
    if (read_line_piece(data_file, record_input.line_buf.data(), data_line_max) >= 0)
      return true;
    if (data_file.read_error)
      fatal(message::file_unreadable, data_file.name, data_file.system_error);
    return false;
  }
}

// The text of data field field's item as read.
std::string_view data_item(i16 field) { return item_text(static_cast<std::size_t>(field)); }

// --group-digits: the data fields whose numbers get their digits grouped,
// the right-aligned ones, by their items; found once a run.
struct digit_grouping_record {
  std::array<i16, item_count> items{};
  std::size_t count = 0;
};
digit_grouping_record digit_grouping;

void find_grouped_fields()
{
  digit_grouping = {};
  if (!long_options.group_digits)
    return;
  i16 item = 0;
  for (i16 f = 0; f < field_table.field_count && static_cast<std::size_t>(item) < item_count; ++f) {
    const field& spec = field_table.fields[static_cast<std::size_t>(f)];
    if (spec.is_literal)
      continue;
    if (spec.width < 0)
      digit_grouping.items[digit_grouping.count++] = item;
    ++item;
  }
}

// The numbers of the record's right-aligned fields with their digits
// grouped, in their item buffers; a number that would grow beyond an item
// stays as it is.
[[gnu::noinline]] void group_digits_of_items()
{
  static std::array<char, grouped_size(item_max)> grouped;
  for (std::size_t i = 0; i < digit_grouping.count; ++i) {
    const auto k = static_cast<std::size_t>(digit_grouping.items[i]);
    const std::size_t length = group_digits(item_text(k), grouped.data());
    if (length > 0 && length <= item_max) {
      std::memcpy(item_bufs[k].data(), grouped.data(), length);
      item_bufs[k][length] = '\0';
      item_lengths[k] = length;
    }
  }
}

// One pass of the record loop; false when the data file has ended.
// The progress line, when it is due: the records read, the sheets drawn
// for a PDF, the share of a file of known length.
[[gnu::noinline]] void show_progress()
{
  const progress_clock::time_point now = progress_clock::now();
  if (now - progress.started < progress_delay || (progress.ever_shown && now - progress.shown < progress_interval))
    return;
  progress.shown = now;
  progress.ever_shown = true;
  std::array<char, decimal_text_size> records{};
  std::array<char, decimal_text_size> sheets{};
  std::array<char, decimal_text_size> share{};
  std::array<std::string_view, 9> parts{};  // the line open, three parts for each of three figures
  std::size_t count = 0;
  parts[count++] = texts::error_line_open;
  parts[count++] = std::string_view(records.data(), format_decimal(progress.records, records.data()));
  parts[count++] = texts::progress_records;
  if (pdf_open()) {
    parts[count++] = texts::progress_sheets_open;
    parts[count++] = std::string_view(sheets.data(), format_decimal(pdf_sheets_drawn(), sheets.data()));
    parts[count++] = texts::progress_sheets;
  }
  if (const double read = share_read(data_file); read >= 0) {
    parts[count++] = texts::progress_share_open;
    parts[count++] = std::string_view(share.data(), format_decimal(static_cast<long>(read * 100), share.data()));
    parts[count++] = texts::progress_share;
  }
  show_progress_line(std::span(parts.data(), count));
}

template <reading_mode mode>
bool record_loop_pass()
{
  if (!next_record<mode>())
    return false;
  count_progress_record();
  if (debug_level() >= 1) {
    for (i16 i = 0; i < field_table.data_count; ++i)
      debug_print(1, texts::tag_after_input, i, data_item(i));
  }
  if (digit_grouping.count > 0)
    group_digits_of_items();
  if (const i16 group_field = group_item_field(); group_field >= 0)
    check_group(data_item(group_field));
  const i16 row_lines = lay_out_row();
  fit_row(assemble_row(row_lines));
  print_row(row_lines);
  close_row();
  return true;
}

// The line on standard error when the layout reads more items a record
// than the data file's first line (or header line) holds: both numbers, and
// what the reading makes of it. The table does not change.
// With columns chosen, the columns read a record stand for the layout's
// items.
void hint_at_short_first_line(long items, bool header_line)
{
  std::array<char, decimal_text_size> read{};
  std::array<char, decimal_text_size> held{};
  const long reads = column_choice.count > 0 ? column_choice.read : field_table.data_count;
  const std::string_view parts[] = {
      texts::error_line_open,
      texts::short_line_open,
      std::string_view(read.data(), format_decimal(reads, read.data())),
      header_line ? texts::short_line_header : texts::short_line_first,
      std::string_view(held.data(), format_decimal(items, held.data())),
      reading.mode == reading_mode::standard ? texts::short_line_standard : texts::short_line_classic,
  };
  put_error_line(parts, false);
}

// A layout of more data fields than the columns chosen.
void hint_at_few_columns()
{
  std::array<char, decimal_text_size> read{};
  std::array<char, decimal_text_size> chosen{};
  const std::string_view parts[] = {
      texts::error_line_open,
      texts::short_line_open,
      std::string_view(read.data(), format_decimal(field_table.data_count, read.data())),
      texts::short_line_columns,
      std::string_view(chosen.data(), format_decimal(static_cast<long>(column_choice.count), chosen.data())),
      texts::short_line_columns_after,
  };
  put_error_line(parts, false);
}

// The first record read (or the data file ended before it was whole): the
// number of items of its first line, when the reader found it short, is
// looked at once.
void end_first_record()
{
  if (!reading.first_record)
    return;
  reading.first_record = false;
  if (reading.first_line_items > 0)
    hint_at_short_first_line(reading.first_line_items, false);
}

// UTF-8 mode: before a record, the codes of the clusters kept for the rows
// already printed are given again when they run short: the rows are written
// out first, and the group value in hand keeps its codes, as do the lines
// a PDF holds until their sheet is drawn.
void make_room_for_kept_clusters()
{
  flush_output_so_far();
  std::vector<std::string_view> keep{std::string_view(page_state.group_prev.data(), page_state.group_prev_length)};
  list_pdf_texts_in_hand(keep);
  recycle_kept_clusters(keep);
}

// UTF-8 mode: where the first cluster that could not be kept, or the first
// invalid piece, was read: the line of the first record, from the one read
// when it was counted on (many lines may be converted at once), whose items
// hold a "?" or "〓", and the first such item.
void place_loss(text_place& first, unsigned long line)
{
  if (first.line != 0)
    return;
  for (i16 i = 0; i < field_table.data_count; ++i) {
    std::string_view item = data_item(i);
    if (item.find('?') != std::string_view::npos || item.find("\x81\xAC") != std::string_view::npos) {
      first.line = line;
      first.field = i + 1;
      return;
    }
  }
}

// Whether a loss was counted and has no place yet.
struct losses_unplaced {
  bool replaced = false;
  bool invalid = false;
};

// One pass of the record loop with UTF-8 mode's bookkeeping around it: room
// for kept clusters before it, the place of a first loss after it. line: the
// data file's line of the record (one record a line).
template <reading_mode mode>
bool kept_record_pass(unsigned long& line, losses_unplaced& unplaced)
{
  if (kept_codes_run_short())
    make_room_for_kept_clusters();
  const unsigned long replaced = kept_clusters.replaced;
  const unsigned long invalid = kept_clusters.invalid;
  if (!record_loop_pass<mode>())
    return false;
  // One record a line; standard reading counts its lines (a quoted line
  // break makes a record of several: the line it begins on is named).
  ++line;
  if constexpr (mode == reading_mode::standard)
    line = reading.record_line;
  unplaced.replaced = unplaced.replaced || (kept_clusters.replaced != replaced && kept_clusters.first_replaced.line == 0);
  unplaced.invalid = unplaced.invalid || (kept_clusters.invalid != invalid && kept_clusters.first_invalid.line == 0);
  if (unplaced.replaced) {
    place_loss(kept_clusters.first_replaced, line);
    unplaced.replaced = kept_clusters.first_replaced.line == 0;
  }
  if (unplaced.invalid) {
    place_loss(kept_clusters.first_invalid, line);
    unplaced.invalid = kept_clusters.first_invalid.line == 0;
  }
  return true;
}

template <reading_mode mode>
void record_loop()
{
  // What the headings, the title, literals and rules keep stays; a loss
  // before the first record was in the arguments or the layout file.
  pin_kept_clusters();
  if (kept_clusters.replaced > 0)
    kept_clusters.first_replaced.line = text_place_elsewhere;
  if (kept_clusters.invalid > 0)
    kept_clusters.first_invalid.line = text_place_elsewhere;
  unsigned long line = settings.header_line ? 1 : 0;
  losses_unplaced unplaced;
  const bool more = kept_record_pass<mode>(line, unplaced);
  end_first_record();
  // A data file read as Shift-JIS (named so, or found so by the first
  // record) keeps no cluster: the loop goes on without the bookkeeping.
  if (!data_file.utf8 && !data_file.finding) {
    while (more && record_loop_pass<mode>()) {
    }
    return;
  }
  while (more && kept_record_pass<mode>(line, unplaced)) {
  }
}

// The line on standard error of what UTF-8 mode could not write as it came.
void report_what_was_not_kept(unsigned long count, std::string_view what, std::string_view what_one,
                              const text_place& first)
{
  if (count == 0)
    return;
  if (count == 1)
    what = what_one;
  std::array<char, decimal_text_size> number{};
  std::array<char, decimal_text_size> line{};
  std::array<char, decimal_text_size> field{};
  const std::string_view count_text(number.data(), format_decimal(static_cast<long>(count), number.data()));
  if (first.line == 0 || first.line == text_place_elsewhere) {
    const std::string_view parts[] = {texts::error_line_open, count_text, what, texts::kept_place_elsewhere};
    put_error_line(parts, true);
    return;
  }
  const std::string_view line_text(line.data(), format_decimal(static_cast<long>(first.line), line.data()));
  const std::string_view field_text(field.data(), format_decimal(first.field, field.data()));
  const std::string_view parts[] = {texts::error_line_open, count_text,       what, texts::kept_place_open,
                                    line_text,              texts::kept_place_field, field_text,
                                    texts::kept_place_close};
  put_error_line(parts, true);
}

// The record loop, every record of the data file.
void run_record_loop()
{
  if (reading.mode == reading_mode::standard)
    record_loop<reading_mode::standard>();
  else
    record_loop<reading_mode::classic>();
}

// --header and --columns, once the data file is open: the header line
// taken (it stands for the first line in the count of its items), the
// columns chosen (which may end the run before anything is written), the
// layout's items counted against the header line, and the header's names
// (of the columns chosen) made the headings where no /T (nor a layout
// file's name) gave any.
void take_data_file_start()
{
  if (settings.header_line) {
    take_header_line(data_file, static_cast<i16>(item_count));
    reading.first_record = false;
  }
  std::span<const std::string_view> names = header_line_names();
  if (long_options.columns.data() != nullptr) {
    choose_columns(long_options.columns, argument_in_utf8(long_options.columns), settings.header_line);
    names = chosen_header_names();
    if (field_table.data_count > static_cast<i16>(column_choice.count))
      hint_at_few_columns();
  }
  const long reads = column_choice.count > 0 ? column_choice.read : field_table.data_count;
  if (header_names.items >= 0 && header_names.items < reads)
    hint_at_short_first_line(header_names.items, true);
  if (settings.header_line && !settings.headings_on && !names.empty())
    use_item_names(names);
}

// The start of every run: each subsystem's run state reset, in this order.
//  1. The output stream, first, so that whatever follows may report.
//  2. The reports: debug level 0. The layout-file reader sets its "+n"
//     level later, as it reads its arguments, so that level lasts into
//     format_table.
//  3. Layout: settings with their defaults and today's date; argvv and the
//     field table empty.
//  4. Record input: the run's files, not in UTF-8 mode, no line in hand.
//  5. Page output: the page state.
//  6. Cells: no row in hand, no plan, the row work area empty.
//  7. The layout-file reader: no argument generated yet.
//  8. PDF output: no document (the stream draws one when asked to).
//  9. The header line and the made layout: no names, no figures.
// 10. The columns chosen: none.
// The process caches stay: each is keyed by its content (docs/design.md).
void start_run(const run_environment& environment, output_target target)
{
  environment_in_use = &environment;
  progress = progress_record{};
  progress.started = progress_clock::now();
  data_read_before = false;
  digit_grouping = {};
  open_output(target);
  reset_reports();
  reset_settings(read_today());
  reset_fields();
  reset_input(environment.files);
  reset_page_state();
  reset_cells();
  reset_layout_file();
  reset_pdf();
  reset_kept_clusters();
  reset_header_names();
  reset_made_layout();
  reset_columns();
}

// The long options that shape the table, set in one step into the records
// that the lower floors read, after take_long_options and before anything
// reads them: input's reading (--tsv and --csv read the standard way,
// --tsv with TABs) and layout's settings. No lower floor reads
// long_options. (The output side's options go to the output stream's
// target; --pdf is a call, as it opens a file.)
void apply_long_options()
{
  if (long_options.tsv)
    reading = reading_record{reading_mode::standard, '\t'};
  else if (long_options.csv)
    reading = reading_record{reading_mode::standard, ','};
  settings.line_breaks_in_items = reading.mode == reading_mode::standard;
  settings.header_line = long_options.header;
  settings.continued_groups = long_options.continued_groups;
  settings.repeat_literals = long_options.repeat_literals;
}

// Whether the locale's character set is UTF-8, as the environment tells.
bool locale_says_utf8(const run_environment& environment)
{
  if (environment.locale_charset != run_environment::charset::ask)
    return environment.locale_charset == run_environment::charset::utf8;
  return locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

// Whether the run names the encoding of a side.
bool input_named() { return long_options.utf8 || long_options.input_encoding.data() != nullptr; }
bool output_named() { return long_options.utf8 || long_options.output_encoding.data() != nullptr; }

leaving_encoding leaving(text_encoding encoding)
{
  return encoding == text_encoding::utf8 ? leaving_encoding::utf8 : leaving_encoding::sjis;
}

// The encoding in which standard output, or standard error, leaves
// (terminal: it is one). A named encoding wins; a made layout is in the
// data file's encoding, as named or found, since it is read back beside
// that file. Else a terminal gets its own encoding (UTF-8 under a UTF-8
// locale) and --help the locale's wherever it goes, as ever; a file or a
// pipe gets the input's as its files are found, or Shift-JIS when the input
// encoding is named (--input-encoding=utf8 alone writes Shift-JIS, for a
// printer of old).
leaving_encoding leaving_encoding_of(bool terminal, bool locale_utf8)
{
  if (long_options.make_layout)
    return input_named() ? leaving(long_options.input) : leaving_encoding::as_input;
  if (output_named())
    return leaving(long_options.output);
  if (terminal)
    return terminal_shows_utf8(locale_utf8) ? leaving_encoding::utf8 : leaving_encoding::sjis;
  if (long_options.help)
    return locale_utf8 ? leaving_encoding::utf8 : leaving_encoding::sjis;
  return input_named() ? leaving_encoding::sjis : leaving_encoding::as_input;
}

}  // namespace

int format_table(int argc, const char* const* argv)
{
  if (argc < 2)
    show_help();
  for (int i = 0; i < argc; ++i)
    debug_print(1, texts::tag_args_of_gridlaym, static_cast<i16>(i), argv[i]);
  allocate_buffers();
  apply_arguments(argc, argv);
  if (!open_data_file(data_file_name().data()))
    fatal(message::file_missing, data_file_name(), data_file.system_error);
  if (!data_read_before)
    sample_encoding(data_file);
  take_data_file_start();
  find_grouped_fields();
  open_table();
  prepare_row_layout();
  run_record_loop();
  finish_row_layout();
  close_text_file(data_file);
  return 0;
}

int run_gridlay(int argc, const char* const* argv, const run_environment& environment)
{
  output_target target = environment.output;
  target.encoding = leaving_encoding::sjis;
  target.error_encoding = leaving_encoding::sjis;
  start_run(environment, target);
  int status;
  try {
    // The long options are taken away before anything else sees the
    // arguments.
    int taken = take_long_options(argc, argv);
    apply_long_options();
    // The one value that names text of the data.
    long_options.columns = value_in_utf8_arguments(long_options.columns, argc, argv);
    const bool utf8_input = long_options.input == text_encoding::utf8;
    const bool locale_utf8 = locale_says_utf8(environment);
    target.encoding = leaving_encoding_of(standard_output_is_terminal(), locale_utf8);
    target.error_encoding = leaving_encoding_of(standard_error_is_terminal(), locale_utf8);
    // The blanks behind characters of ambiguous width are for a terminal's
    // columns, not for a made layout.
    target.ambiguous_narrow = long_options.ambiguous_narrow && !long_options.make_layout;
    open_output(target);  // nothing written yet
    if (!input_named())
      find_file_encodings(true);
    if (long_options.pdf_file.data() != nullptr)
      draw_output_as_pdf(long_options.pdf, long_options.pdf_file);
    progress.possible = progress_line_possible();
    // Clusters that Shift-JIS lacks are kept for a UTF-8 output and a PDF
    // (an output that follows the input is UTF-8 wherever such a cluster
    // comes from a UTF-8 data file).
    const bool pdf = long_options.pdf_file.data() != nullptr;
    reset_kept_clusters(target.encoding != leaving_encoding::sjis || pdf);
    argv = classic_arguments(argc, argv, taken, reading_of_arguments(), utf8_input);
    status = choose_mode(argc, argv);
    flush_output();
    report_what_was_not_kept(kept_clusters.replaced, texts::not_kept_replaced, texts::not_kept_replaced_one,
                             kept_clusters.first_replaced);
    report_what_was_not_kept(kept_clusters.invalid, texts::not_kept_invalid, texts::not_kept_invalid_one,
                             kept_clusters.first_invalid);
  } catch (const run_end& end) {
    status = end.status;
    try {
      if (status == 0)
        flush_output();
      else
        flush_output_of_failed_run();
    } catch (const run_end& failed_write) {
      status = failed_write.status;
    }
  }
  clear_progress_line();
  // What points into the run's or the caller's storage is let go; every
  // other record waits for the next start_run.
  close_text_file(data_file);
  release_buffers();
  let_go_of_target();
  use_memory_files({});
  use_utf8_files(false);
  find_file_encodings(false);
  reset_kept_clusters();
  environment_in_use = nullptr;
  return status;
}

}  // namespace gridlay
