// Spreadsheet files as a run reads them: the word on standard error when the
// layout reads more items a record than the data file's lines hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::escaped;
using testing::run_captured;

TEST(spreadsheet_test, a_layout_wider_than_the_first_line_is_named_on_standard_error)
{
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::string data;
    std::string errors;  // standard error, whole
  };
  const std::string first = "gridlay: the layout reads 3 items a record, and the data file's first line holds 2";
  const std::string header = "gridlay: the layout reads 3 items a record, and the data file's header line holds 2";
  const std::string classic = "; records therefore take more than one line\n";
  const std::string standard = "; the items a line lacks are empty\n";
  const row rows[] = {
      {"classic", {"d", "2", "2", "2"}, "a,b\nc,d\n", first + classic},
      {"classic, the file ends in the first record", {"d", "2", "2", "2"}, "a,b\n", first + classic},
      {"--csv", {"--csv", "d", "2", "2", "2"}, "a,b\nc,d,e\n", first + standard},
      {"--tsv under --header", {"--tsv", "--header", "d", "2", "2", "2"}, "a\tb\nc\td\te\n", header + standard},
      {"classic under --header", {"--header", "d", "2", "2", "2"}, "a,b\nc,d,e\n", header + classic},
      {"only the first line counts", {"--csv", "d", "2", "2", "2"}, "a,b,c\nd\n", ""},
      {"a quoted line break is no line end", {"--csv", "d", "2", "2", "2"}, "\"a\nb\",c,d\n", ""},
      {"a layout no wider than the line", {"d", "2", "2"}, "a,b,c\n", ""},
      {"an empty file", {"--csv", "d", "2", "2", "2"}, "", ""},
  };
  for (const row& r : rows) {
    std::vector<std::string> args{"gridlay"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    testing::captured_run run = run_captured(args, {{"d", r.data}});
    EXPECT_EQ(run.status, 0) << r.name;
    EXPECT_EQ(run.errors, r.errors) << r.name << ": " << escaped(run.output);
  }
}

}  // namespace
}  // namespace gridlay
