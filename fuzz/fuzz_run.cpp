// The whole run in-process. The input is three sections: the arguments (the
// program's name comes first by itself), the layout file "L" and the data
// file "D". The arguments decide the mode, as on the command line. The date
// is fixed for each input.
//
// Promises checked: the run returns (no crash, no endless loop), its status
// is 0, 1 or 2, a run that ends with status 1 has written an error report
// (or asked for a PDF, which the fuzz build does not make), a
// run refused over its long options (status 2) has written nothing but its
// line on standard error, a completed run leaves a sound layout definition
// behind, a run gives the same result whatever run came before it in the
// process, and a layout that --make-layout wrote works as it stands: it holds
// only the lines its writer writes (none that the data wrote), and the run
// with it, in place of --make-layout, on the same data ends with status 0.
// And UTF-8 mode prints the Shift-JIS table converted: where the arguments,
// the layout file and the data file are text that Shift-JIS and UTF-8 both
// hold exactly, the run in Shift-JIS and the run of --utf8 on the same text
// in UTF-8 print the same table, converted.
#include <string>
#include <vector>

#include "fuzz_layout_setup.hpp"
#include "fuzz_support.hpp"
#include "invocation/invocation.hpp"

namespace {

gridlay::fuzz::argument_list arguments;
std::string output;
std::string errors;

// The layout file that a run of --make-layout wrote, served under this name.
constexpr std::string_view made_layout_served = "M";
constexpr std::string_view make_layout_word = "--make-layout";

// Whether the run asks for a made layout: --make-layout among the long
// options that open the arguments (a table may begin with the same text).
bool asks_for_made_layout()
{
  for (int i = 1; i < arguments.count; ++i) {
    const std::string_view argument = arguments.pointers[static_cast<std::size_t>(i)];
    if (argument == make_layout_word)
      return true;
    if (!argument.starts_with("--") || argument == "--")
      return false;
  }
  return false;
}

// The run of the same arguments with the made layout: --make-layout taken
// out of them (each time the run of long options gives it), the made
// layout's name put behind them.
int run_with_made_layout(const gridlay::run_environment& environment, std::string_view layout)
{
  using namespace gridlay;
  std::array<const char*, fuzz::argument_count_max + 2> pointers{};
  int count = 0;
  bool in_long_options = true;
  for (int i = 0; i < arguments.count; ++i) {
    const std::string_view argument = arguments.pointers[static_cast<std::size_t>(i)];
    if (i > 0 && !argument.starts_with("--"))
      in_long_options = false;
    if (in_long_options && i > 0 && argument == make_layout_word)
      continue;
    if (argument == "--")
      in_long_options = false;  // the run of long options ends here
    pointers[static_cast<std::size_t>(count++)] = arguments.pointers[static_cast<std::size_t>(i)];
  }
  pointers[static_cast<std::size_t>(count++)] = made_layout_served.data();
  const memory_file files[] = {environment.files[0], environment.files[1], {made_layout_served, layout}};
  run_environment again = environment;
  std::string table;
  std::string table_errors;
  again.output.capture = &table;
  again.output.error_capture = &table_errors;
  again.files = files;
  return run_gridlay(count, pointers.data(), again);
}

// Whether every line of a made layout is one that its writer writes: a
// comment, the option lines /K, /L60 and /H with the title (each once, in
// that order), a data field line (its width first) or the separator
// literal. A line break that the data slipped into a name or a title would
// start a line of another kind.
bool holds_only_written_lines(std::string_view layout)
{
  constexpr std::string_view options[] = {"/K", "/L60", "/H"};
  std::size_t option = 0;
  while (!layout.empty()) {
    std::size_t end = layout.find("\r\n");
    std::string_view line = layout.substr(0, end);
    layout = end == std::string_view::npos ? std::string_view() : layout.substr(end + 2);
    if (line.starts_with(";") || line.starts_with("\"|\"\t") || (!line.empty() && (line[0] == '-' || (line[0] >= '0' && line[0] <= '9'))))
      continue;
    while (option < std::size(options) && !(line == options[option] || (options[option] == "/H" && line.starts_with("/H"))))
      ++option;
    if (option == std::size(options))
      return false;
    ++option;
  }
  return true;
}

}  // namespace

// The UTF-8 form of text when every character of it reads back as itself,
// else false.
bool exact_utf8_form(std::string_view sjis_text, std::string& utf8_text)
{
  using namespace gridlay;
  utf8_text.assign(sjis_text.size() * utf8_bytes_per_sjis_byte, '\0');
  conversion_step step = sjis_to_utf8(sjis_text, utf8_text, true);
  utf8_text.resize(step.written);
  std::string back(utf8_text.size(), '\0');
  conversion_step again = utf8_to_sjis(utf8_text, back, true);
  back.resize(again.written);
  return step.taken == sjis_text.size() && back == sjis_text;
}

// The Shift-JIS run and the UTF-8 run of the same text, when all of it has
// an exact UTF-8 form: the one's output converted is the other's.
void require_utf8_twin(const gridlay::memory_file (&files)[2])
{
  using namespace gridlay;
  if (arguments.count < 2 || std::string_view(arguments.pointers[1]).starts_with("--") ||
      std::string_view(arguments.pointers[1]).starts_with("+"))
    return;
  std::string data_utf8;
  std::string layout_utf8;
  if (!exact_utf8_form(files[0].bytes, data_utf8) || !exact_utf8_form(files[1].bytes, layout_utf8))
    return;
  // A byte-order mark at the start of a UTF-8 file is no text.
  if (data_utf8.starts_with("\xEF\xBB\xBF") || layout_utf8.starts_with("\xEF\xBB\xBF"))
    return;
  std::vector<std::string> sjis_args = {"gridlay", "--input-encoding=sjis", "--output-encoding=sjis"};
  std::vector<std::string> utf8_args = {"gridlay", "--utf8"};
  for (std::size_t i = 1; i < static_cast<std::size_t>(arguments.count); ++i) {
    std::string utf8_argument;
    if (!exact_utf8_form(arguments.pointers[i], utf8_argument))
      return;
    sjis_args.emplace_back(arguments.pointers[i]);
    utf8_args.push_back(utf8_argument);
  }
  auto run = [&](const std::vector<std::string>& args, std::string_view data, std::string_view layout,
                 std::string& out) {
    std::vector<const char*> pointers;
    for (const std::string& a : args)
      pointers.push_back(a.c_str());
    pointers.push_back(nullptr);
    const memory_file twin_files[] = {{fuzz::data_file_served, data}, {fuzz::layout_file_served, layout}};
    std::string err;
    run_environment environment;
    environment.fixed_date = true;
    environment.locale_charset = run_environment::charset::other;
    environment.output.capture = &out;
    environment.output.error_capture = &err;
    environment.files = twin_files;
    return run_gridlay(static_cast<int>(args.size()), pointers.data(), environment);
  };
  std::string sjis_out;
  std::string utf8_out;
  const int sjis_status = run(sjis_args, files[0].bytes, files[1].bytes, sjis_out);
  const int utf8_status = run(utf8_args, data_utf8, layout_utf8, utf8_out);
  std::string converted(sjis_out.size() * utf8_bytes_per_sjis_byte, '\0');
  converted.resize(sjis_to_utf8(sjis_out, converted, true).written);
  fuzz::require(sjis_status == utf8_status && converted == utf8_out,
                "UTF-8 mode prints the Shift-JIS table converted, for text both hold");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  using namespace gridlay;
  std::array<std::string_view, 3> sections;
  fuzz::split_sections(fuzz::input_text(data, size), sections);
  fuzz::split_arguments(sections[0], arguments);
  const memory_file files[] = {{fuzz::data_file_served, sections[2]}, {fuzz::layout_file_served, sections[1]}};

  output.clear();
  errors.clear();
  run_environment environment;
  environment.fixed_date = true;
  // A date the clock can give, drawn from the input's size, so that every
  // form of today's date text is reached.
  environment.date = {static_cast<i16>(1990 + size % 50), static_cast<unsigned char>(1 + size % 31),
                      static_cast<unsigned char>(1 + size % 12)};
  environment.output.capture = &output;
  environment.output.error_capture = &errors;
  environment.files = files;
  int status = run_gridlay(arguments.count, arguments.pointers.data(), environment);

  fuzz::require(status == 0 || status == 1 || status == 2, "the exit status is 0, 1 or 2");
  fuzz::require(status != 2 || (output.empty() && errors.ends_with("\n")),
                "a refused run writes only its line on standard error");
  // The fuzz build has no PDF output: a run that asks for a PDF ends at once
  // with status 1 and that line on standard error, writing nothing.
  const bool pdf_refused = status == 1 && output.empty() && errors.find("no PDF output") != std::string::npos;
  fuzz::require(status != 1 || pdf_refused || fuzz::ends_with_error_report(output),
                "a run with status 1 ends with an error report");
  if (status == 0 && arguments.count >= 2)
    fuzz::require_layout_sound();
  if (size % 2 == 0)
    require_utf8_twin(files);

  if (status == 0 && asks_for_made_layout()) {
    std::string layout = output;
    fuzz::require(holds_only_written_lines(layout), "a made layout holds no line that the data wrote");
    fuzz::require(run_with_made_layout(environment, layout) == 0, "a made layout works as it stands");
  }

  // Every fourth input runs again right after itself: an in-process run
  // starts from a clean state, so nothing of the run before may show.
  if (size % 4 == 0) {
    std::string first = output;
    output.clear();
    int again = gridlay::run_gridlay(arguments.count, arguments.pointers.data(), environment);
    fuzz::require(again == status && output == first, "a run does not depend on the run before it");
  }
  return 0;
}
