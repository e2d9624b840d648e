#include "support/cp932.hpp"

#include <iconv.h>

namespace gridlay::testing {

namespace {

// Bytes of the source shown in front of a character without a form.
constexpr std::size_t error_excerpt = 16;

}  // namespace

cp932_text cp932_from_utf8(std::string_view utf8)
{
  cp932_text result;
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    result.error = "iconv has no CP932";
    return result;
  }
  // No character takes more bytes in CP932 than in UTF-8.
  result.bytes.assign(utf8.size(), '\0');
  char* in_ptr = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* out_ptr = result.bytes.data();
  std::size_t out_left = result.bytes.size();
  std::size_t converted = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (converted == static_cast<std::size_t>(-1)) {
    result.error = "no CP932 form near \"" + std::string(in_ptr, in_left < error_excerpt ? in_left : error_excerpt) + "\"";
    result.bytes.clear();
    return result;
  }
  result.bytes.resize(result.bytes.size() - out_left);
  return result;
}

}  // namespace gridlay::testing
