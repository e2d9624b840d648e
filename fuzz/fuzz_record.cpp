// The record reader over a data file. Byte 0 of the input gives the number
// of data fields (1 to 60), byte 1 the debug level (its bits 0 and 1, 0 to
// 3), the reading (its bits 2 and 3: classic, then standard with the
// comma, standard with TAB, classic) and whether the file finds its
// encoding (bit 4: UTF-8 and UTF-16 then read as the first bytes say); the
// rest is the data file. Records are read until the file ends or the run
// ends.
//
// Promises checked: every record takes at least one byte of the file (so
// the loop ends), every item ends within its buffer's item_max bytes and
// its length in item_lengths is its text's, the scan position stays within
// the line in hand, and an item that is too long
// ends the run with an error report. (At the end of the file the line
// buffer is emptied and the scan position left behind is of no use.)
// Standard reading below debug level 2 gives the same records, and ends the
// same way, as at level 2, where every line is read as pieces and none
// where it lies in the block.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "invocation/invocation.hpp"
#include "layout/layout.hpp"

namespace {

gridlay::text_file data_file;
std::string output;

// The scan position lies within the line piece in line_buf, its terminator
// included, or within the bytes of the file's block taken so far (a line
// read where it lies there).
bool cursor_within_line()
{
  const char* line = gridlay::record_input.line_buf.data();
  const char* cursor = gridlay::record_input.scan_cursor;
  const char* block = data_file.block.data();
  return cursor == nullptr || (cursor >= line && cursor <= line + std::strlen(line)) ||
         (cursor >= block && cursor <= block + data_file.block_pos);
}

// Standard reading's records of bytes at debug level 2 (every line read
// in pieces) and whether the run ended before the file did.
struct records_read {
  std::vector<std::string> items;
  bool run_ended = false;
};

records_read read_in_pieces(std::string_view bytes, gridlay::i16 n, bool finding, char separator)
{
  using namespace gridlay;
  records_read read;
  std::string debug_output;
  reset_reading();
  reading = reading_record{reading_mode::standard, separator};
  const memory_file files[] = {{fuzz::data_file_served, bytes}};
  fuzz::capture_output(debug_output);
  use_memory_files(files);
  find_file_encodings(finding);
  set_debug_level(2);
  fuzz::require(open_text_file(data_file, fuzz::data_file_served.data()), "a memory file opens");
  try {
    while (read_record_standard(data_file, n) == 0) {
      for (i16 i = 0; i < n; ++i)
        read.items.emplace_back(item_text(static_cast<std::size_t>(i)));
    }
  } catch (const run_end&) {
    read.run_ended = true;
  }
  flush_output();
  close_text_file(data_file);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  using namespace gridlay;
  std::string_view input = fuzz::input_text(data, size);
  auto n = static_cast<i16>(1 + (size > 0 ? data[0] : 0) % item_count);
  auto level = static_cast<i16>((size > 1 ? data[1] : 0) & 3);
  const unsigned way = (size > 1 ? data[1] : 0u) >> 2 & 3u;
  const bool finding = ((size > 1 ? data[1] : 0u) & 0x10u) != 0;
  reset_reading();
  if (way == 1 || way == 2)
    reading = reading_record{reading_mode::standard, way == 1 ? ',' : '\t'};
  std::string_view bytes = input.substr(size < 2 ? size : 2);
  const memory_file files[] = {{fuzz::data_file_served, bytes}};

  fuzz::capture_output(output);
  use_memory_files(files);
  find_file_encodings(finding);
  set_debug_level(level);
  // Exactly n item buffers: the reader fills no other, and ASan sees an
  // access past the last one.
  std::unique_ptr<item_buffer[]> item_storage(new item_buffer[static_cast<std::size_t>(n)]);
  item_bufs = item_storage.get();
  record_input.scan_cursor = nullptr;
  fuzz::require(open_text_file(data_file, fuzz::data_file_served.data()), "a memory file opens");
  std::size_t records = 0;
  records_read read;
  try {
    while ((reading.mode == reading_mode::standard ? read_record_standard(data_file, n) : read_record(data_file, n)) == 0) {
      ++records;
      fuzz::require(records <= bytes.size(), "every record takes at least one byte of the file");
      for (i16 i = 0; i < n; ++i) {
        fuzz::require(fuzz::is_terminated_within(item_bufs[i].data(), item_max), "an item ends within item_max bytes");
        fuzz::require(item_lengths[static_cast<std::size_t>(i)] == std::strlen(item_bufs[i].data()),
                      "an item's length is written with it");
      }
      fuzz::require(cursor_within_line(), "the scan position stays within the line");
      for (i16 i = 0; i < n; ++i)
        read.items.emplace_back(item_text(static_cast<std::size_t>(i)));
    }
    flush_output();
  } catch (const run_end& end) {
    fuzz::require(end.status == 1, "a run ended by the reader has status 1");
    flush_output();
    fuzz::require(fuzz::ends_with_error_report(output), "the reader ends a run only with an error report");
    read.run_ended = true;
  }
  close_text_file(data_file);
  if (reading.mode == reading_mode::standard && level < 2) {
    const records_read pieces = read_in_pieces(bytes, n, finding, reading.separator);
    fuzz::require(pieces.items == read.items && pieces.run_ended == read.run_ended,
                  "standard reading reads the same records in the block as in pieces");
  }
  use_memory_files({});
  find_file_encodings(false);
  set_debug_level(0);
  reset_reading();
  item_bufs = nullptr;
  return 0;
}
