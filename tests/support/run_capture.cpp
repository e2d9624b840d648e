/*
 * Runs the program in-process with its output caught in strings, and builds and compares the byte
 * strings tests expect. A run has two steps: the first gathers arguments, files and room for
 * errors, the second points the environment at the run's own strings and calls the program. The
 * text helpers work on CP932 bytes, so expected text is converted from UTF-8 before it is
 * compared.
 */
#include "support/run_capture.hpp"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "invocation/invocation.hpp"
#include "support/cp932.hpp"

namespace gridlay::testing {

constexpr std::size_t error_room = 16 * 1024;

prepared_run prepare_run(const std::vector<std::string>& args, const std::vector<named_file>& files)
{
  prepared_run run;
  for (const std::string& arg : args)
    run.argv.push_back(arg.c_str());
  // Ends the list as main's argv ends; run_prepared leaves it out of the count.
  run.argv.push_back(nullptr);
  for (const named_file& file : files)
    run.files.push_back({file.name, file.bytes});
  // Room for the lines on standard error, so that the run's own allocations
  // are all that run_prepared makes.
  run.result.errors.reserve(error_room);
  return run;
}

void run_prepared(prepared_run& run)
{
  run_environment environment;
  environment.fixed_date = true;
  // Year, day, month: 20 December 2026.
  environment.date = {2026, 20, 12};
  environment.output.capture = &run.result.output;
  environment.output.error_capture = &run.result.errors;
  // No run depends on the machine's locale (it would change --help).
  environment.locale_charset = run_environment::charset::other;
  environment.files = run.files;
  // An empty list would mean "use the file system"; an in-process run never does.
  static const memory_file none{"\x01no file\x01", ""};
  if (run.files.empty())
    environment.files = std::span<const memory_file>(&none, 1);
  run.result.status = run_gridlay(static_cast<int>(run.argv.size() - 1), run.argv.data(), environment);
}

captured_run run_captured(const std::vector<std::string>& args, const std::vector<named_file>& files)
{
  prepared_run run = prepare_run(args, files);
  run_prepared(run);
  return run.result;
}

// Throws on text without a CP932 form, so that a wrong expectation can't pass as an empty string.
std::string sjis(std::string_view utf8)
{
  cp932_text text = cp932_from_utf8(utf8);
  if (!text.error.empty())
    throw std::runtime_error(text.error + " in: " + std::string(utf8));
  return text.bytes;
}

// A CR already there is kept, so CR LF becomes CR CR LF.
std::string dos(std::string_view text)
{
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

std::string repeated(std::string_view text, std::size_t count)
{
  std::string out;
  out.reserve(text.size() * count);
  for (std::size_t i = 0; i < count; ++i)
    out += text;
  return out;
}

// Only the label is converted here; message and context must already be CP932.
std::string error_report(std::string_view message, std::string_view context)
{
  return dos("\a\n\n\a" + sjis(u8"***エラー: ") + std::string(message) + " :" + std::string(context) + "\a\n");
}

std::string escaped(std::string_view bytes)
{
  std::string out;
  for (char signed_c : bytes) {
    // Where char is signed, 0x8A would be negative and print as more than two hex digits.
    unsigned char c = static_cast<unsigned char>(signed_c);
    switch (c) {
    case '\r': out += "\\r"; break;
    case '\n': out += "\\n"; break;
    case '\f': out += "\\f"; break;
    case '\a': out += "\\a"; break;
    case '\t': out += "\\t"; break;
    case '\\': out += "\\\\"; break;
    default:
      if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      }
    }
  }
  return out;
}

// If one text begins the other, they part at the shorter one's end, so from never passes either
// end and substr can't throw. Parting at byte 10 with before 8 shows both from byte 2.
std::string difference(std::string_view got, std::string_view want, std::size_t before, std::size_t shown)
{
  if (got == want)
    return {};
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at])
    ++at;
  std::size_t from = at >= before ? at - before : 0;
  return "from byte " + std::to_string(from) + ": got " + escaped(got.substr(from, shown)) + ", expected " +
         escaped(want.substr(from, shown));
}

}  // namespace gridlay::testing
