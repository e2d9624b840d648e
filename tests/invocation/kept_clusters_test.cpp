// UTF-8 mode keeps the clusters Shift-JIS lacks however many different ones
// a file holds: their codes are given again between records, and while the
// automatic layout measures the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::dos;
using testing::run_captured;

// Lines of two items, each with one-column clusters that CP932 lacks, many
// more different ones than there are one-column codes (17), and a few
// two-column ones.
std::string many_accented_lines()
{
  const char* const names[] = {"Durrës", "Łódź", "Żółć", "Brașov", "Nguyễn", "Thành phố Hồ Chí Minh",
                               "Ħamrun", "Ærøskøbing", "Şanlıurfa", "Đà Nẵng", "Göteborg", "Ústí nad Labem",
                               "Čačak", "Ørsta", "Ķekava", "Ŋ̄gaa", "ḩamāh", "Ōsaka", "Ẁales", "Ǆemal"};
  std::string data;
  for (const char* name : names)
    data += std::string(name) + ",아루바 𠮷\n";
  return data;
}

TEST(kept_clusters_test, every_cluster_of_a_file_is_kept)
{
  const std::string data = many_accented_lines();
  struct row {
    const char* name;
    std::vector<std::string> args;
  };
  const row rows[] = {
      {"a layout of fields", {"gridlay", "--utf8", "d.csv", "24", "|", "12"}},
      {"the automatic layout, which measures the file first", {"gridlay", "--utf8", "d.csv"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::captured_run run = run_captured(r.args, {{"d.csv", data}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors.find("were written as"), std::string::npos) << run.errors;
    for (std::size_t start = 0, lf; (lf = data.find('\n', start)) != std::string::npos; start = lf + 1) {
      const std::string line = data.substr(start, lf - start);
      const std::string name = line.substr(0, line.find(','));
      EXPECT_NE(run.output.find(name), std::string::npos) << name;
    }
  }
}

// A comma or a quote stays one to the reader: a mark behind it, or a
// prepended character before it, is a cluster of its own.
TEST(kept_clusters_test, separators_stay_out_of_clusters)
{
  struct row {
    const char* name;
    std::string data;
    std::string output;
  };
  const row rows[] = {
      {"a combining accent behind a comma", "a,\u0301b,c\n", "a   |\u0301b  |c\n"},
      {"an emoji selector behind a comma", "x,\uFE0F,y\n", "x   |\uFE0F   |y\n"},
      {"a prepended character before a comma", "\u0600,x,y\n", "\u0600   |x   |y\n"},
      {"a mark behind a quote", "\"\u0301a\",b,c\n", "\u0301a  |b   |c\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::captured_run run = run_captured({"gridlay", "--utf8", "d.csv", "4", "|", "4", "|", "4"}, {{"d.csv", r.data}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, dos(r.output));
  }
}

}  // namespace
}  // namespace gridlay
