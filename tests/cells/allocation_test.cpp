// The per-record path of the cell layout allocates nothing: a counting global
// operator new for this test executable, read around repeated rows.
#include <cstdlib>
#include <new>

#include "cells_fixture.hpp"

namespace {

bool counting = false;   // count only inside the measured stretch
long allocations = 0;    // operator new calls while counting

void* allocate(std::size_t size)
{
  if (counting)
    ++allocations;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr)
    throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace gridlay {
namespace {

using namespace cells_testing;

TEST(allocation_test, rows_allocate_nothing)
{
  cells_fixture fixture;
  settings.carry_over = true;
  settings.indent = 2;
  settings.forced_breaks = breaks("/");
  set_debug_level(2);  // the debug lines go through the output stream as well
  fixture.set_fields({data_field(12), literal_field("|"), data_field(-8, 'C', 4), data_field(6, 'N', 2),
                      data_field(20)});
  const std::vector<std::string> record = {
      "aaaa bbbb cccc dddd/eeee", sjis(u8"１２３"), sjis(u8"カタカナカナ"), std::string(300, 'z') + sjis(u8"　　")};
  output_capture capture;
  capture.bytes.reserve(1 << 22);  // appending to the capture itself must not allocate
  fixture.set_items(record);       // (the first call may size the strings' buffers)

  counting = true;
  for (int i = 0; i < 200; ++i) {
    for (std::size_t k = 0; k < record.size(); ++k)
      put_item(k, record[k]);
    // Every other row the record loop's way, put together straight.
    i16 row_lines = i % 2 == 0 ? lay_out_row_in_grid() : lay_out_row();
    assemble_row(row_lines);
    print_row(row_lines);
  }
  counting = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_FALSE(capture.text().empty());
}

}  // namespace
}  // namespace gridlay
