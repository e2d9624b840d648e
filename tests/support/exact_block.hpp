// Test support: heap blocks of an exact size, so that the sanitizers show a
// read or a write one byte past the end.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace gridlay::testing {

// A block of size bytes, each of them fill.
inline std::unique_ptr<char[]> exact_block(std::size_t size, char fill)
{
  auto block = std::make_unique<char[]>(size);
  std::memset(block.get(), fill, size);
  return block;
}

// A block holding exactly the bytes of text.
inline std::unique_ptr<char[]> exact_block(std::string_view text)
{
  auto block = std::make_unique<char[]>(text.size());
  text.copy(block.get(), text.size());
  return block;
}

}  // namespace gridlay::testing
