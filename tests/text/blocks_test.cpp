// The chunked copies of short texts.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "support/exact_block.hpp"
#include "support/run_capture.hpp"
#include "text/chars.hpp"
#include "text/blocks.hpp"

namespace gridlay {
namespace {

using testing::difference;
using testing::exact_block;

// A chunked copy of n bytes writes whole chunks, chunked_size(n) bytes: the n
// and the source's bytes behind them. Copied into two rooms of exactly that
// size, one filled with 0x00 and one with 0xFF, it leaves the two alike and
// equal to the source throughout, so it wrote every byte it is said to; each
// room and the source are heap blocks of that size, so a byte touched beyond
// shows under the sanitizers.
TEST(scan_test, chunked_copies_write_whole_chunks_and_no_more)
{
  for (std::size_t n = 0; n <= 3 * copy_chunk_size + 1; ++n) {
    SCOPED_TRACE(std::to_string(n) + " bytes");
    const std::size_t size = chunked_size(n);
    EXPECT_GE(size, n);
    EXPECT_LT(size - n, copy_chunk_size);
    EXPECT_EQ(size % copy_chunk_size, 0u);
    std::string text(size, '\0');  // NUL bytes, which the room of zeros would hide, every fifth byte
    for (std::size_t i = 0; i < size; ++i)
      if (i % 5 != 4)
        text[i] = static_cast<char>('a' + i % 26);
    auto source = exact_block(text);
    auto zeros = exact_block(size, '\x00');
    auto ones = exact_block(size, '\xFF');
    copy_in_chunks(zeros.get(), source.get(), n);
    copy_in_chunks(ones.get(), source.get(), n);
    EXPECT_EQ(difference(std::string_view(zeros.get(), size), text), "");
    EXPECT_EQ(difference(std::string_view(ones.get(), size), text), "");
  }
}

}  // namespace
}  // namespace gridlay

namespace gridlay {
namespace {

// The second bytes told from lead bits are those a reading by characters
// finds, at every byte of texts of 64 bytes: the first twelve in every
// pattern of lead and other bytes, the rest lead bytes behind a pattern that
// ends in one (runs up to the whole text), else a mix. The lead bits come
// from bits_lead as well where there are vectors.
TEST(scan_test, second_bytes_from_lead_bits_match_a_reading_by_characters)
{
  const unsigned char leads[] = {0x80, 0x81, 0x9F, 0xE0, 0xEA, 0xFC, 0xFF};
  const unsigned char others[] = {0x00, 0x2C, 0x40, 0x7F, 0xA0, 0xDF};
  for (unsigned pattern = 0; pattern < 4096; ++pattern) {
    std::string text(64, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool lead = i < 12 ? (pattern >> i & 1) != 0 : (pattern >> 11 & 1) != 0 || (i * 7 + pattern) % 5 == 0;
      text[i] = static_cast<char>(lead ? leads[(i + pattern) % sizeof leads] : others[(i + pattern) % sizeof others]);
    }
    scan_bits bits = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (is_lead_byte(static_cast<unsigned char>(text[i])))
        bits |= scan_bits{1} << i;
#if defined(__SSE2__)
    scan_bits vector_bits = 0;
    for (std::size_t v = 0; v < 4; ++v)
      vector_bits |= bits_lead(load_scan_vector(text.data() + 16 * v)) << 16 * v;
    ASSERT_EQ(vector_bits, bits) << "pattern " << pattern;
#endif
    bool second = false;  // byte i is a second byte, reading from byte 0
    for (std::size_t i = 0; i < text.size(); ++i) {
      ASSERT_EQ(second_byte_at(bits, i), second) << "pattern " << pattern << ", byte " << i;
      second = !second && is_lead_byte(static_cast<unsigned char>(text[i]));
    }
  }
}

}  // namespace
}  // namespace gridlay
