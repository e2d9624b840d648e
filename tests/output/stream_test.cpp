// The output stream's line ends: every LF goes out as CR LF, a lone CR
// stays, through put_bytes, put_byte and the vector way of put_bytes_in_room;
// and its conversion in UTF-8 mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/output.hpp"
#include "support/run_capture.hpp"
#include "text/text.hpp"

namespace gridlay {
namespace {

using gridlay::testing::difference;
using gridlay::testing::dos;
using gridlay::testing::escaped;

// What the stream writes for text after prefix bytes of 'p': the text put
// by put_bytes_in_room (from a buffer with room behind it, filled with LFs
// that are not the text's), by put_bytes, or a byte at a time.
enum class way { in_room, bytes, byte_by_byte };
std::string written(std::size_t prefix, const std::string& text, way how)
{
  std::string captured;
  output_target target;
  target.capture = &captured;
  open_output(target);
  put_bytes(std::string(prefix, 'p'));
  std::vector<char> room(text.begin(), text.end());
  room.resize(text.size() + copy_chunk_size, '\n');
  switch (how) {
  case way::in_room:
    put_bytes_in_room(std::string_view(room.data(), text.size()));
    break;
  case way::bytes:
    put_bytes(text);
    break;
  case way::byte_by_byte:
    for (char c : text)
      put_byte(c);
    break;
  }
  flush_output();
  return captured;
}

// Texts of 0 to 80 bytes with an LF (or a CR, or CR LF) at every place of
// the first blocks and behind them, at the start of the buffer and where the
// buffer runs out.
TEST(stream_test, line_ends_of_every_way)
{
  std::vector<std::string> texts = {"", "\n", "\n\n", "\r", "\r\n", "a\rb"};
  for (std::size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 64u, 80u}) {
    const std::string plain(length, 'x');
    texts.push_back(plain);
    for (std::size_t at = 0; at < length; ++at) {
      std::string one = plain;
      one[at] = '\n';
      texts.push_back(one);
      std::string two = one;
      two[length - 1 - at / 2] = '\n';
      texts.push_back(two);
    }
    texts.push_back(std::string(length, '\n'));
    texts.push_back(plain + "\r");
  }
  for (std::size_t prefix : {std::size_t{0}, std::size_t{5}, output_buffer_size - 100, output_buffer_size - 1}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(escaped(text) + " after " + std::to_string(prefix) + " bytes");
      const std::string expected = std::string(prefix, 'p') + dos(text);
      EXPECT_EQ(written(prefix, text, way::in_room), expected);
      EXPECT_EQ(written(prefix, text, way::bytes), expected);
      EXPECT_EQ(written(prefix, text, way::byte_by_byte), expected);
    }
  }
}

// The output stream in UTF-8 mode: a character that the buffer's flush cuts
// is written whole, and a lead byte that ends the run's output alone is "?".
TEST(stream_test, utf8_mode_converts_on_the_way_out)
{
  for (std::size_t prefix = output_buffer_size - 4; prefix <= output_buffer_size; ++prefix) {
    std::string captured;
    output_target target;
    target.capture = &captured;
    target.encoding = leaving_encoding::utf8;
    open_output(target);
    std::string text(prefix, 'a');
    put_bytes(text);
    put_bytes("\x8A\xBF\n\x86\xA2");
    put_byte('\x82');
    flush_output();
    EXPECT_EQ(difference(captured, text + "漢\r\n⼀?"), "") << prefix;
  }
}

// --ambiguous-narrow: a blank behind every pair of width A and nothing else,
// also where a flush of the buffer cuts the pair or falls right behind it.
TEST(stream_test, blank_behind_each_pair_of_ambiguous_width)
{
  for (std::size_t prefix = output_buffer_size - 4; prefix <= output_buffer_size; ++prefix) {
    std::string captured;
    output_target target;
    target.capture = &captured;
    target.encoding = leaving_encoding::utf8;
    target.ambiguous_narrow = true;
    open_output(target);
    std::string text(prefix, 'a');
    put_bytes(text);
    put_bytes(testing::sjis("①漢※※x\nΑ") + "\x81");
    flush_output();
    EXPECT_EQ(difference(captured, text + "① 漢※ ※ x\r\nΑ ?"), "") << prefix;
  }
}

}  // namespace
}  // namespace gridlay
