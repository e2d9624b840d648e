// What the fuzz targets share: the framing that splits one input into
// sections and arguments, the run's memory files and captured output, and the
// check that turns a broken promise of the program into a finding.
//
// Framing. A section ends at the byte 0x1C (the ASCII file separator); only
// as many separators count as the target has sections less one, so the last
// section may hold any byte. An argument section is split at NUL bytes when
// it holds one, else at LF, so an argument can still hold an LF; an empty
// last piece is no argument. Arguments beyond argument_count_max are
// dropped and each is cut at argument_max bytes, so that no single input
// can make a run long.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "input/input.hpp"

namespace gridlay::fuzz {

constexpr char section_separator = '\x1C';
constexpr std::size_t argument_count_max = 72;   // arguments taken from one input
constexpr std::size_t argument_max = 320;        // bytes of one argument
constexpr std::size_t argument_size = argument_max + 1;

// The data file and the layout file of an input are served under these names.
inline constexpr std::string_view data_file_served = "D";
inline constexpr std::string_view layout_file_served = "L";

// The input's bytes as text.
inline std::string_view input_text(const std::uint8_t* data, std::size_t size)
{
  return {reinterpret_cast<const char*>(data), size};
}

// Splits text into parts.size() sections; missing sections are empty.
void split_sections(std::string_view text, std::span<std::string_view> parts);

// An argument list with the program's name first, in storage that lasts
// until the next split.
struct argument_list {
  std::array<std::array<char, argument_size>, argument_count_max + 1> texts;  // zero-terminated
  std::array<const char*, argument_count_max + 2> pointers;  // texts in use, then a null pointer
  int count = 0;                                              // arguments, the program's name included
};

// Fills list with the program's name and the arguments of section.
void split_arguments(std::string_view section, argument_list& list);

// An item as the record reader can hand it over: no NUL, CR, LF or 0x1A
// byte, at most item_max bytes, written zero-terminated into buffer.
// Returns its length.
std::size_t store_item(std::string_view text, item_buffer& buffer);

// Starts the output stream of one call with an empty capture.
void capture_output(std::string& capture);

// A zero-terminated text of at most max bytes fits its buffer's promise.
bool is_terminated_within(const char* bytes, std::size_t max);

// Whether the output holds the error report's opening (in Shift-JIS, or in
// UTF-8 mode in UTF-8) and ends with its closing, as written to a DOS text
// stream.
bool ends_with_error_report(std::string_view output);

// A signed 16-bit number from two bytes of text at pos (low byte first); the
// bytes that are missing count as 0.
std::int16_t read_i16(std::string_view text, std::size_t pos);

// Ends the process with a finding when holds is false.
void require(bool holds, const char* promise);

}  // namespace gridlay::fuzz
