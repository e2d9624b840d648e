#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#endif

#include "input/input.hpp"
#include "support/run_capture.hpp"
#include "text/text.hpp"

namespace gridlay {
namespace {

using testing::difference;
using testing::escaped;
using namespace std::string_literals;

// The line pieces of an open file, one after the other, until its end; the
// file is closed then.
std::string read_to_the_end(text_file& file)
{
  std::string got;
  std::array<char, line_buf_size> buf{};
  while (read_line_piece(file, buf.data(), data_line_max) >= 0)
    got += buf.data();
  close_text_file(file);
  return got;
}

// Every piece of a memory file read with the given limit, until the end.
std::vector<std::string> pieces_of(const std::string& bytes, std::size_t limit)
{
  const memory_file files[] = {{"f", bytes}};
  use_memory_files(files);
  // Static, so every call reuses one object: opening must leave nothing over from the file read
  // before, not even its end state.
  static text_file file;
  std::vector<std::string> pieces;
  EXPECT_TRUE(open_text_file(file, "f"));
  // One byte more than the limit, for the NUL behind a full piece: with limit 3, "abc" has its NUL
  // in buf[3].
  std::vector<char> buf(limit + 1);
  for (;;) {
    long length = read_line_piece(file, buf.data(), limit);
    if (length < 0)
      break;
    EXPECT_LE(static_cast<std::size_t>(length), limit);
    EXPECT_EQ(buf[static_cast<std::size_t>(length)], '\0');
    // Built with the length, so a NUL wrongly left inside a piece shows up in the comparison
    // instead of cutting the piece short.
    pieces.emplace_back(buf.data(), static_cast<std::size_t>(length));
  }
  EXPECT_EQ(read_line_piece(file, buf.data(), limit), -1) << "the end stays the end";
  EXPECT_FALSE(file.read_error);
  close_text_file(file);
  use_memory_files({});
  return pieces;
}

// The brackets keep the cuts visible: "ab\n" and "c" give a different text from "ab" and "\nc",
// though their bytes are the same.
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
  // Strings with a NUL inside are given their length, since construction from a plain literal
  // would stop at the NUL. Literals are split behind \x1a where a hex digit follows, as the escape
  // would take it in.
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
  // Neighbouring lines differ in their letter, so a line lost or read twice at a boundary shows.
  for (int i = 0; bytes.size() < 3 * input_block_size; ++i) {
    std::string line(99, static_cast<char>('a' + i % 26));
    line += '\n';
    lines.push_back(line);
    bytes += line;
  }
  // This index is the last byte of the first block. The expected lines were collected before the
  // insertion, so they match only if the CR is dropped.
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
  // The length counts the LF; the limit of 7 leaves the eighth byte of buf for the NUL.
  EXPECT_EQ(read_line_piece(file, buf, 7), 2);
  EXPECT_STREQ(buf, "2\n");
  close_text_file(file);
  EXPECT_FALSE(open_text_file(file, "c"));
  use_memory_files({});
}

// The input stream in UTF-8 mode: blocks converted before CR, 0x1A and NUL
// are looked at; a byte-order mark skipped at the start of a file only; a
// character cut by the block boundary whole.
TEST(input_stream_test, utf8_mode_converts_files)
{
  std::string long_line(input_block_size - 1, 'a');
  struct row {
    const char* name;
    std::string utf8;
    std::string sjis;  // the line pieces read, one after the other
  };
  const row rows[] = {
      {"byte-order mark skipped, CR dropped", "\xEF\xBB\xBF漢字\r\nｱ\r\n", "\x8A\xBF\x8E\x9A\n\xB1\n"},
      {"byte-order mark only at the start", "a\xEF\xBB\xBF" "b", "a?b"},
      {"file of a cut byte-order mark", "\xEF\xBB", "?"},
      {"file of a byte-order mark alone", "\xEF\xBB\xBF", ""},
      {"0x1A ends the file, NUL dropped", "a\0b\x1A漢"s, "ab"},
      {"character across the block boundary", long_line + "漢\n", long_line + "\x8A\xBF\n"},
      {"byte-order mark before a character across the boundary", "\xEF\xBB\xBF" + long_line + "漢",
       long_line + "\x8A\xBF"},
      {"invalid byte at the end of a block", long_line + "\xFF" "b", long_line + "?b"},
  };
  auto file = std::make_unique<text_file>();
  for (const row& r : rows) {
    const memory_file files[] = {{"データ.csv", r.utf8}};
    use_memory_files(files);
    use_utf8_files(true);
    ASSERT_TRUE(open_text_file(*file, "\x83" "f\x81[\x83^.csv")) << r.name;
    const std::string got = read_to_the_end(*file);
    EXPECT_EQ(difference(got, r.sjis), "") << r.name;
  }
  use_memory_files({});
  use_utf8_files(false);
}

// Files that find their encoding: read as the text they hold, handed out as
// Shift-JIS, whatever the block boundaries cut.
TEST(input_stream_test, found_encodings_read_as_their_text)
{
  const std::string ascii_page(encoding_sample_max, 'a');
  std::string utf16_page = "\xFF\xFE";
  for (std::size_t i = 0; i < input_block_size / 2 - 2; ++i)
    utf16_page += "a"s + '\0';
  struct row {
    const char* name;
    std::string bytes;
    std::string sjis;  // the line pieces read, one after the other
  };
  const row rows[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF漢字\r\n", "\x8A\xBF\x8E\x9A\n"},
      {"Shift-JIS as it is", "\x8A\xBF\x8E\x9A\n", "\x8A\xBF\x8E\x9A\n"},
      {"UTF-16LE, a pair cut by the block boundary", utf16_page + std::string("\x3D\xD8\x00\xDE\x22\x6F", 6),
       std::string(input_block_size / 2 - 2, 'a') + "\x81\xAC\x8A\xBF"},
      {"UTF-8 behind a sample of ASCII reads as ever", ascii_page + "漢", ascii_page + "\xE6\xBC\xA2"},
  };
  auto file = std::make_unique<text_file>();
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const memory_file files[] = {{"f", r.bytes}};
    use_memory_files(files);
    find_file_encodings(true);
    ASSERT_TRUE(open_text_file(*file, "f"));
    const std::string got = read_to_the_end(*file);
    EXPECT_EQ(difference(got, r.sjis), "");
  }
  use_memory_files({});
  find_file_encodings(false);
}

#if !defined(_WIN32)
// From a pipe the sample is what has come: ASCII that comes first decides
// nothing, and the first bytes from 0x80 up decide when they come, without a
// wait for more.
TEST(input_stream_test, encoding_found_from_a_pipe_as_the_bytes_come)
{
  const std::string fifo = ::testing::TempDir() + "gridlay-found-encoding-fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::promise<void> first_line_read;
  std::thread writer([&] {
    int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0)
      return;
    EXPECT_EQ(::write(fd, "id,name\n", 8), 8);
    first_line_read.get_future().wait();
    EXPECT_EQ(::write(fd, "1,\xE6\xBC\xA2\xE5\xAD\x97\n", 9), 9);
    ::close(fd);
  });
  auto file = std::make_unique<text_file>();
  find_file_encodings(true);
  ASSERT_TRUE(open_text_file(*file, fifo.c_str()));
  std::array<char, line_buf_size> buf{};
  EXPECT_EQ(read_line_piece(*file, buf.data(), data_line_max), 8);
  EXPECT_TRUE(file->finding) << "ASCII alone decides nothing";
  first_line_read.set_value();
  EXPECT_EQ(read_line_piece(*file, buf.data(), data_line_max), 7);
  EXPECT_EQ(escaped(buf.data()), escaped("1,\x8A\xBF\x8E\x9A\n"));
  EXPECT_EQ(file->found, found_encoding::utf8);
  close_text_file(*file);
  find_file_encodings(false);
  writer.join();
  std::remove(fifo.c_str());
}
#endif

}  // namespace
}  // namespace gridlay
