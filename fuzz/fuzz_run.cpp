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
// behind, and a run gives the same result whatever run came before it in the
// process.
#include "fuzz_layout_setup.hpp"
#include "fuzz_support.hpp"
#include "invocation/invocation.hpp"

namespace {

gridlay::fuzz::argument_list arguments;
std::string output;
std::string errors;

}  // namespace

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
