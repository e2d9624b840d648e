// Character reduction alone. Bytes 0-1 of the input are the level, bytes 2-3
// the width (signed, low byte first); the rest is the text, which is given to
// shrink_text in a buffer of exactly its length and terminator, so that any
// access past the terminator is a finding.
//
// Promises checked: the text never grows, stays zero-terminated, and is left
// unchanged when it already fits, at level 0 and at a negative width.
#include <cstring>
#include <memory>

#include "cells/cells.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  using namespace gridlay;
  std::string_view input = fuzz::input_text(data, size);
  i16 level = fuzz::read_i16(input, 0);
  i16 width = fuzz::read_i16(input, 2);
  item_buffer item;
  fuzz::store_item(input.substr(size < 4 ? size : 4), item);
  std::size_t length = std::strlen(item.data());
  std::unique_ptr<char[]> text(new char[length + 1]);
  std::memcpy(text.get(), item.data(), length + 1);

  shrink_text(text.get(), level, width);

  std::size_t after = strnlen(text.get(), length + 1);
  fuzz::require(after <= length, "reduction never lengthens the text");
  bool untouched = level == 0 || width < 0 || length <= static_cast<std::size_t>(width);
  fuzz::require(!untouched || std::memcmp(text.get(), item.data(), length + 1) == 0,
                "a text that fits, level 0 and a negative width leave the text unchanged");
  return 0;
}
