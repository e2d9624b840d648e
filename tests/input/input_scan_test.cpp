// The two forms of each input-path scan, eight bytes and sixteen bytes at a
// time, on texts that put the byte looked for at every position of their
// steps and of the tail behind them. Each text lies in a heap block of its
// own size, so a read or write past it shows under the sanitizers.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "input/input_scan.hpp"

namespace gridlay {
namespace {

// Two steps of four vectors and the steps of one and the tail behind them.
constexpr std::size_t longest_run = 140;
// Two vectors, the tail behind them, and a little more.
constexpr std::size_t longest_text = 50;

// A heap block of exactly size bytes (none when size is 0).
std::unique_ptr<char[]> block_of(std::size_t size) { return size == 0 ? nullptr : std::make_unique<char[]>(size); }

// Plain bytes of every kind: ASCII, lead bytes, and a TAB (below 0x20 but no
// special byte) every seventh byte when tabs is on.
char filler(std::size_t i, bool tabs)
{
  if (tabs && i % 7 == 3)
    return '\t';
  static const char plain[] = {'a', '\x82', '\xA0', '\x9F', ' ', '\xFC', '~', '\x1f'};
  return plain[i % sizeof plain];
}

TEST(input_scan_forms, plain_run_ends_at_the_first_special_byte)
{
  const char stops[] = {'\n', '\r', '\x1a', '\0'};
  for (std::size_t size = 0; size <= longest_run; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {  // at == size: no special byte
      for (char stop : stops) {
        for (bool tabs : {false, true}) {
          std::unique_ptr<char[]> text = block_of(size);
          for (std::size_t i = 0; i < size; ++i)
            text[i] = filler(i, tabs);
          if (at < size)
            text[at] = stop;
          if (at + 1 < size)
            text[at + 1] = '\n';  // a second special byte changes nothing
          for (bool vectors : {false, true}) {
            if (vectors && !have_scan_vectors)
              continue;
            SCOPED_TRACE(::testing::Message() << "size " << size << ", special byte " << int(stop) << " at " << at
                                            << (tabs ? ", with TABs" : "") << (vectors ? ", vectors" : ", words"));
            std::unique_ptr<char[]> out = block_of(size);
            std::size_t run = 0;
#if defined(__SSE2__)
            run = vectors ? copy_plain_run_by_vectors(out.get(), text.get(), size)
                          : copy_plain_run_by_words(out.get(), text.get(), size);
#else
            run = copy_plain_run_by_words(out.get(), text.get(), size);
#endif
            ASSERT_EQ(run, at);
            ASSERT_EQ(std::string(out.get(), run), std::string(text.get(), run));
          }
        }
      }
    }
  }
}

TEST(input_scan_forms, byte_found_before_the_end_only)
{
  // The buffer goes on to room; the text ends at end, up to 17 bytes before.
  // The byte may stand in the text, behind its end, or nowhere.
  for (std::size_t room = 0; room <= longest_text; ++room) {
    std::unique_ptr<char[]> buffer = block_of(room);
    for (std::size_t behind = 0; behind <= 17 && behind <= room; ++behind) {
      std::size_t end = room - behind;
      for (std::size_t at = 0; at <= room; ++at) {  // at == room: nowhere
        for (std::size_t i = 0; i < room; ++i)
          buffer[i] = filler(i, true);
        if (at < room)
          buffer[at] = ',';
        if (at + 3 < room)
          buffer[at + 3] = ',';  // a later one changes nothing
        std::size_t expected = at < end ? at : end;
        const char* p = buffer.get();
        SCOPED_TRACE(::testing::Message() << "room " << room << ", end " << end << ", comma at " << at);
        EXPECT_EQ(static_cast<std::size_t>(find_byte_by_words(p, p + end, ',') - p), expected) << "words";
#if defined(__SSE2__)
        EXPECT_EQ(static_cast<std::size_t>(find_byte_by_vectors(p, p + end, p + room, ',') - p), expected) << "vectors";
#endif
      }
    }
  }
}

}  // namespace
}  // namespace gridlay
