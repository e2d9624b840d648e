// UTF-8 text as CP932, the Shift-JIS of the program's tables, through the
// platform's iconv. The one converter of the tests, the golden runner and the
// benchmarks, so that all of them mean the same bytes by a character (① and
// ～ among them, which plain Shift-JIS lacks or puts elsewhere).
#pragma once

#include <string>
#include <string_view>

namespace gridlay::testing {

struct cp932_text {
  std::string bytes;  // the text in CP932, when error is empty
  std::string error;  // why there is none: no converter, or where the first character without a form stands
};

cp932_text cp932_from_utf8(std::string_view utf8);

}  // namespace gridlay::testing
