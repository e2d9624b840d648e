// Test support: in-process runs with captured output, and readable Shift-JIS.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gridlay::testing {

struct captured_run {
  int status = -1;
  std::string output;  // the bytes as they reach standard output (CR LF line ends)
};

struct named_file {
  std::string name;
  std::string bytes;
};

// Runs the whole program in-process on args (program name first), serving the
// given files from memory, with the date fixed at 2026-12-20.
captured_run run_captured(const std::vector<std::string>& args, const std::vector<named_file>& files = {});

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
// Bytes made readable for a failure message: \r \n \f \a \t and \xHH.
std::string escaped(std::string_view bytes);
// Empty when got is want; else where they part, both shown escaped from up
// to before bytes ahead of that point, shown bytes of each.
std::string difference(std::string_view got, std::string_view want, std::size_t before = 8, std::size_t shown = 24);

}  // namespace gridlay::testing
