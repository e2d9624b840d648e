// The record reader's test fixture: item buffers, a memory data file and a
// captured output stream, as the run driver would set them up.
#pragma once

#include <string>
#include <vector>

#include "input/input.hpp"
#include "stream/report.hpp"
#include "stream/stream.hpp"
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

  explicit reader_fixture(std::string bytes, i16 debug_level = 0) : data(std::move(bytes))
  {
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
  }
  // Every complete record of the file.
  std::vector<record> records(i16 n)
  {
    std::vector<record> all;
    while (read_record(*file, n) == 0) {
      record items;
      for (i16 i = 0; i < n; ++i)
        items.emplace_back(item_bufs[i].data());
      all.push_back(items);
      if (all.size() > 100)
        break;
    }
    EXPECT_EQ(read_record(*file, n), -1) << "the end stays the end";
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
