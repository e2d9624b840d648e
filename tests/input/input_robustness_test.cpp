// Inputs found by fuzzing that once broke the input stream.
#include <gtest/gtest.h>

#include <string_view>

#include "input/input.hpp"

namespace gridlay {
namespace {

text_file file;  // large: kept out of the stack

TEST(input_robustness, memory_file_with_an_empty_view_reads_as_an_empty_file)
{
  // An empty view has no storage behind it: nothing may be copied from it.
  const memory_file files[] = {{"empty", std::string_view()}};
  use_memory_files(files);
  ASSERT_TRUE(open_text_file(file, "empty"));
  char buf[8];
  EXPECT_EQ(read_line_piece(file, buf, sizeof buf - 1), -1);
  EXPECT_FALSE(file.read_error);
  close_text_file(file);
  use_memory_files({});
}

}  // namespace
}  // namespace gridlay
