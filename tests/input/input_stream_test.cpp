#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::escaped;

// Every piece of a memory file read with the given limit, until the end.
std::vector<std::string> pieces_of(const std::string& bytes, std::size_t limit)
{
  const memory_file files[] = {{"f", bytes}};
  use_memory_files(files);
  static text_file file;
  std::vector<std::string> pieces;
  EXPECT_TRUE(open_text_file(file, "f"));
  std::vector<char> buf(limit + 1);
  for (;;) {
    long length = read_line_piece(file, buf.data(), limit);
    if (length < 0)
      break;
    EXPECT_LE(static_cast<std::size_t>(length), limit);
    EXPECT_EQ(buf[static_cast<std::size_t>(length)], '\0');
    pieces.emplace_back(buf.data(), static_cast<std::size_t>(length));
  }
  EXPECT_EQ(read_line_piece(file, buf.data(), limit), -1) << "the end stays the end";
  EXPECT_FALSE(file.read_error);
  close_text_file(file);
  use_memory_files({});
  return pieces;
}

std::string joined(const std::vector<std::string>& pieces)
{
  std::string out;
  for (const std::string& piece : pieces) {
    out += '[';
    out += escaped(piece);
    out += ']';
  }
  return out;
}

TEST(input_stream_test, line_pieces)
{
  struct row {
    const char* name;
    std::string bytes;
    std::size_t limit;
    std::vector<std::string> pieces;
  };
  const row rows[] = {
      {"empty file", "", 10, {}},
      {"lines end after their LF", "ab\ncd\n", 10, {"ab\n", "cd\n"}},
      {"a last line without LF", "ab\ncd", 10, {"ab\n", "cd"}},
      {"an empty line is its LF", "\n\nx\n", 10, {"\n", "\n", "x\n"}},
      {"CR dropped anywhere", "\ra\rb\r\n\r\rc\r", 10, {"ab\n", "c"}},
      {"a file of CRs only is empty", "\r\r\r", 10, {}},
      {"0x1A ends the file inside a line", std::string("ab\ncd\x1a" "ef\ngh\n"), 10, {"ab\n", "cd"}},
      {"0x1A at the start of a line", std::string("ab\n\x1a" "cd\n"), 10, {"ab\n"}},
      {"NUL dropped", std::string("a\0b\n\0\n", 6), 10, {"ab\n", "\n"}},
      {"pieces of at most the limit", "abcdefg\n", 3, {"abc", "def", "g\n"}},
      {"a line of exactly the limit leaves its LF alone", "abc\nd\n", 3, {"abc", "\n", "d\n"}},
      {"dropped bytes do not count toward the limit", std::string("ab\r\0\rc\nd", 8), 3, {"abc", "\n", "d"}},
      {"0x1A right behind a full piece", std::string("abc\x1a" "d"), 3, {"abc"}},
  };
  for (const row& r : rows)
    EXPECT_EQ(joined(pieces_of(r.bytes, r.limit)), joined(r.pieces)) << r.name;
}

TEST(input_stream_test, lines_across_block_boundaries)
{
  // Lines of 99 bytes and an LF do not divide the block size, so lines
  // straddle every block boundary; a CR stands right on the first one.
  std::vector<std::string> lines;
  std::string bytes;
  for (int i = 0; bytes.size() < 3 * input_block_size; ++i) {
    std::string line(99, static_cast<char>('a' + i % 26));
    line += '\n';
    lines.push_back(line);
    bytes += line;
  }
  bytes.insert(input_block_size - 1, 1, '\r');
  EXPECT_EQ(pieces_of(bytes, data_line_max), lines);
}

TEST(input_stream_test, memory_files_by_name)
{
  const memory_file files[] = {{"a", "1\n"}, {"b", "2\n"}};
  use_memory_files(files);
  static text_file file;
  char buf[8];
  ASSERT_TRUE(open_text_file(file, "b"));
  EXPECT_EQ(read_line_piece(file, buf, 7), 2);
  EXPECT_STREQ(buf, "2\n");
  close_text_file(file);
  EXPECT_FALSE(open_text_file(file, "c"));
  use_memory_files({});
}

}  // namespace
}  // namespace gridlay
