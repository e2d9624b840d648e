// The chunked copies of short texts.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "support/exact_block.hpp"
#include "support/run_capture.hpp"
#include "text/scan.hpp"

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
