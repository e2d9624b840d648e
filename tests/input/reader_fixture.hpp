// The record reader's test fixture: item buffers, a memory data file and a
// captured output stream, as the run driver would set them up.
#pragma once

#include <string>
#include <vector>

#include "input/input.hpp"
#include "output/report.hpp"
#include "output/output.hpp"
#include "support/run_capture.hpp"

namespace gridlay {

using record = std::vector<std::string>;

// Item buffers, a memory data file and a captured output stream for the
// reader, as the run driver would set them up.
struct reader_fixture {
  std::vector<item_buffer> buffers = std::vector<item_buffer>(item_count);
  std::string data;
  memory_file files[1];
  text_file* file = nullptr;
  std::string output;

  // The data file's bytes, the debug level, and the reading of the run.
  explicit reader_fixture(std::string bytes, i16 debug_level = 0, reading_record how = {}) : data(std::move(bytes))
  {
    reading = how;
    static text_file data_file;
    file = &data_file;
    files[0] = {"data", data};
    use_memory_files(files);
    item_bufs = buffers.data();
    set_debug_level(debug_level);
    open_output({1, &output});
    EXPECT_TRUE(open_text_file(*file, "data"));
  }
  ~reader_fixture()
  {
    close_text_file(*file);
    use_memory_files({});
    item_bufs = nullptr;
    set_debug_level(0);
    reset_reading();
  }
  // The next record, read as the run's reading reads it.
  i16 next_record(i16 n)
  {
    return reading.mode == reading_mode::standard ? read_record_standard(*file, n) : read_record(*file, n);
  }
  // Every complete record of the file.
  std::vector<record> records(i16 n)
  {
    std::vector<record> all;
    while (next_record(n) == 0) {
      record items;
      for (i16 i = 0; i < n; ++i) {
        items.emplace_back(item_bufs[i].data());
        EXPECT_EQ(item_lengths[static_cast<std::size_t>(i)], items.back().size()) << "the length of item " << i;
      }
      all.push_back(items);
      if (all.size() > 100)
        break;
    }
    EXPECT_EQ(next_record(n), -1) << "the end stays the end";
    return all;
  }
  // Every line of the file as read_line_items reads it: the count of its
  // items first, then the items kept.
  std::vector<record> lines(i16 capacity)
  {
    std::vector<record> all;
    for (long count; (count = read_line_items(*file, capacity)) >= 0;) {
      record items{std::to_string(count)};
      for (long i = 0; i < count && i < capacity; ++i) {
        items.emplace_back(item_bufs[i].data());
        EXPECT_EQ(item_lengths[static_cast<std::size_t>(i)], items.back().size()) << "the length of item " << i;
      }
      all.push_back(items);
      if (all.size() > 100)
        break;
    }
    EXPECT_EQ(read_line_items(*file, capacity), -1) << "the end stays the end";
    return all;
  }
  // The output so far, as it reaches standard output.
  const std::string& written()
  {
    flush_output();
    return output;
  }
};

inline std::string shown(const std::vector<record>& records)
{
  std::string out;
  for (const record& items : records) {
    out += "{";
    for (const std::string& item : items) {
      out += '[';
      out += testing::escaped(item);
      out += ']';
    }
    out += "}";
  }
  return out;
}

}  // namespace gridlay
