// Test support: in-process runs with captured output, readable Shift-JIS,
// and the expected texts that many tests build.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/input.hpp"

namespace gridlay::testing {

struct captured_run {
  int status = -1;
  std::string output;  // the bytes as they reach standard output (CR LF line ends)
  std::string errors;  // the bytes as they reach standard error
};

struct named_file {
  std::string name;
  std::string bytes;
};

// Runs the whole program in-process on args (program name first), serving the
// given files from memory, with the date fixed at 2026-12-20 and a locale
// whose character set is no UTF-8.
captured_run run_captured(const std::vector<std::string>& args, const std::vector<named_file>& files = {});

// A run of run_captured made ready beforehand, so that a test can look at the
// run alone (what it allocates, for one). argv points into the arguments
// given to prepare_run, which must outlive it.
struct prepared_run {
  std::vector<const char*> argv;   // program name first, then nullptr
  std::vector<memory_file> files;  // views of the files given
  captured_run result;             // the output may be given room beforehand
};
prepared_run prepare_run(const std::vector<std::string>& args, const std::vector<named_file>& files = {});
// Runs it as run_captured does; allocates nothing but what the program does.
void run_prepared(prepared_run& run);

// UTF-8 text converted to Shift-JIS (CP932). "\x.." escapes of the C++
// literal pass through as raw bytes only when they are not valid UTF-8, so
// write raw bytes with raw() instead.
std::string sjis(std::string_view utf8);
inline std::string sjis(std::u8string_view utf8)
{
  return sjis(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}
// Every LF as CR LF, as the output stream writes it.
std::string dos(std::string_view text);
// count copies of text, one after the other.
std::string repeated(std::string_view text, std::size_t count);
// The error report of a failed run as it reaches standard output: BEL, two
// line ends, BEL, "***エラー: ", the message, " :", the context, BEL, a line end.
std::string error_report(std::string_view message, std::string_view context);
// Bytes made readable for a failure message: \r \n \f \a \t and \xHH.
std::string escaped(std::string_view bytes);
// Empty when got is want; else where they part, both shown escaped from up
// to before bytes ahead of that point, shown bytes of each.
std::string difference(std::string_view got, std::string_view want, std::size_t before = 8, std::size_t shown = 24);

}  // namespace gridlay::testing
