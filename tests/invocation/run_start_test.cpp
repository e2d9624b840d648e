// Every in-process run starts clean, whatever the run before it left behind:
// a write that failed in the middle of a row, an error in the middle of a
// record, a debug level, a run that ended before its table was built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invocation/invocation.hpp"
#include "output/output.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::escaped;
using testing::named_file;

// A run of the whole program in-process, its output going to target.
int run_to(const std::vector<std::string>& args, const std::vector<named_file>& files, output_target target)
{
  testing::prepared_run run = testing::prepare_run(args, files);
  run_environment environment;
  environment.output = target;
  environment.files = run.files;
  return run_gridlay(static_cast<int>(args.size()), run.argv.data(), environment);
}

// count records of two items of 250 bytes each: in two columns of 10, a row
// of 25 lines.
std::string tall_records(int count)
{
  std::string record = std::string(250, 'x') + "," + std::string(250, 'y') + "\n";
  std::string out;
  for (int i = 0; i < count; ++i)
    out += record;
  return out;
}

TEST(run_start_test, a_run_shows_nothing_of_the_run_before)
{
  const std::string item_too_long(2049, 'z');
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::vector<named_file> files;
    bool output_fails;  // the run writes to a target whose every write fails
    int status;
  };
  const row rows[] = {
      // The output fills its buffer many times over: the first write fails
      // with a row half written.
      {"a write fails in the middle of a row", {"gridlay", "d.csv", "10", "10"}, {{"d.csv", tall_records(400)}}, true, 1},
      {"an item too long in the middle of a record, after rows in groups, carried over, on pages",
       {"gridlay", "d.csv", "10", "10", "/G1", "/M", "/L30", "/Ta,b", "/B2"},
       {{"d.csv", tall_records(3) + "short," + item_too_long + "\n"}},
       false,
       1},
      {"a layout file's debug level, then a missing data file",
       {"gridlay", "missing.csv", "+2", "l.frm"},
       {{"l.frm", "10 \"name\"\n"}},
       false,
       1},
      {"a version run after a table", {"gridlay", "--version"}, {}, false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string spoiled;
    output_target target{.capture = &spoiled};
    if (r.output_fails)
      target = output_target{.fd = -1};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_to(r.args, r.files, target), r.status);
    std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(report, r.output_fails ? "gridlay: write error on standard output\n" : "");

    // A cell of 3 over "abcdefgh" and a literal: three lines, the literal
    // on the first only, each line trimmed.
    std::string output;
    EXPECT_EQ(run_to({"gridlay", "e.csv", "3", "|"}, {{"e.csv", "abcdefgh\n"}}, {.capture = &output}), 0);
    EXPECT_EQ(escaped(output), escaped("abc|\r\ndef\r\ngh\r\n"));
  }
}

// A finished run keeps no pointer into its caller's storage: a line written
// between runs reaches standard error, not a capture that is gone.
TEST(run_start_test, a_finished_run_lets_go_of_its_captures)
{
  {
    std::string output;
    std::string errors;
    EXPECT_EQ(run_to({"gridlay", "missing.csv", "10"}, {{"e.csv", ""}}, {.capture = &output, .error_capture = &errors}), 1);
    EXPECT_NE(errors, "");
  }
  // Nor does UTF-8 mode keep clusters for what a caller converts between
  // runs.
  const testing::captured_run kept = testing::run_captured({"gridlay", "--utf8", "e.csv", "4", "/N"}, {{"e.csv", "\u00e9t\u00e9\n"}});
  EXPECT_EQ(kept.status, 0);
  EXPECT_EQ(kept.output, "\u00e9t\u00e9\r\n");
  EXPECT_FALSE(kept_clusters.keeping);
  ::testing::internal::CaptureStderr();
  const std::string_view line[] = {"gridlay: between runs"};
  put_error_line(line, false);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "gridlay: between runs\n");
}

}  // namespace
}  // namespace gridlay
