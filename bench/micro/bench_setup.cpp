// Set-up shared by the micro-benchmarks.
#include "micro/bench_setup.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "cells/cells.hpp"
#include "input/input.hpp"
#include "invocation/invocation.hpp"
#include "layout/layout.hpp"
#include "pages/pages.hpp"
#include "support/cp932.hpp"

namespace gridlay::bench {

namespace {

// Reads the sample data and the layout argument files, and brings the program's global run state
// to the point where a benchmark can call its functions directly. The sample accessors load their
// data on first use and keep it. prepare_run loads a layout once per name, then on each call
// resets the shared state and replays the layout's arguments, so only the layout prepared last is
// in force. Output goes to one shared string, which trim_captured_output keeps from growing
// without limit. A missing file, a failed conversion or a sample without records ends the process
// with status 2.
constexpr std::size_t captured_output_max = 1 << 20;  // bytes kept before the capture is emptied

[[noreturn]] void give_up(const std::string& why)
{
  std::fprintf(stderr, "gridlay_bench: %s\n", why.c_str());
  std::exit(2);
}

std::string read_whole_file(const std::string& path)
{
  // Binary mode keeps CR LF as it stands, so byte counts match the file.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    give_up("cannot read " + path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// UTF-8 text as Shift-JIS (CP932), as the tests write it.
std::string shift_jis(std::string_view utf8)
{
  testing::cp932_text text = testing::cp932_from_utf8(utf8);
  if (!text.error.empty())
    give_up(text.error + " in: " + std::string(utf8));
  return text.bytes;
}

bool is_lead(char c) { return is_lead_byte(static_cast<unsigned char>(c)); }

// Bytes of the character at pos of line: a lead byte and the byte after it
// are one character, unless the lead byte ends the line.
std::size_t step_at(std::string_view line, std::size_t pos)
{
  // Needs pos < line.size(). A lead byte in the last place counts as 1, so a caller adding the
  // step never moves past the end.
  return is_lead(line[pos]) && pos + 1 < line.size() ? 2 : 1;
}

// Splits one line (CR LF taken off) into items as the record reader reads
// them: a quoted item loses its quotes, two quotes inside stand for one, and
// a two-byte character is taken whole.
std::vector<std::string> split_items(std::string_view line)
{
  std::vector<std::string> items;
  std::size_t pos = 0;
  while (true) {
    std::string item;
    if (pos < line.size() && line[pos] == '"') {
      ++pos;
      while (pos < line.size()) {
        if (line[pos] == '"') {
          // A doubled quote continues the item, a single one closes it: "a""b",c gives a"b and
          // then c.
          if (pos + 1 < line.size() && line[pos + 1] == '"') {
            item += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        std::size_t step = step_at(line, pos);
        item.append(line.substr(pos, step));
        pos += step;
      }
      // Whatever stands between the closing quote and the next comma is dropped.
      while (pos < line.size() && line[pos] != ',')
        pos += step_at(line, pos);
    } else {
      while (pos < line.size() && line[pos] != ',') {
        std::size_t step = step_at(line, pos);
        item.append(line.substr(pos, step));
        pos += step;
      }
    }
    items.push_back(item);
    // The end is tested before the comma is skipped, so a trailing comma still yields an empty
    // last item: "a," gives "a" and "". An empty line gives one empty item.
    if (pos >= line.size())
      break;
    ++pos;  // the comma
  }
  return items;
}

std::vector<sample_record> split_records(const std::string& bytes)
{
  std::vector<sample_record> records;
  std::size_t pos = 0;
  bool header = true;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    // A last line without LF is kept and runs to the end of the data. Lines are cut at every LF,
    // even one inside quotes, so a record here is exactly one line.
    end = end == std::string::npos ? bytes.size() : end + 1;
    std::string_view line(bytes.data() + pos, end - pos);
    pos = end;
    if (header) {
      header = false;
      continue;
    }
    std::string_view text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.remove_suffix(1);
    records.push_back({std::string(line), split_items(text)});
  }
  if (records.empty())
    give_up("the sample data has no records");
  return records;
}

// The columns that the layout's arguments describe: every argument not
// beginning with "/" is a field, a data field when it begins with a digit or
// "-"; the names of /T give the data fields their headings.
std::vector<layout_column> describe_columns(const std::vector<std::string>& arguments)
{
  std::vector<std::string> names;
  // Starts at 2 to pass over the program name and the data file name, which load_layout puts
  // first.
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.size() < 2 || argument[0] != '/' || (argument[1] != 'T' && argument[1] != 't'))
      continue;
    std::string name;
    for (std::size_t pos = 2; pos < argument.size(); ++pos) {
      if (argument[pos] == ',') {
        names.push_back(name);
        name.clear();
      } else {
        name += argument[pos];
        // The byte after a lead byte is copied along with it, so it is never tested as a comma.
        if (is_lead(argument[pos]) && pos + 1 < argument.size())
          name += argument[++pos];
      }
    }
    names.push_back(name);
  }
  std::vector<layout_column> columns;
  std::size_t data_index = 0;
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!argument.empty() && argument[0] == '/')
      continue;
    layout_column column;
    column.is_data = !argument.empty() && (is_ascii_digit(static_cast<unsigned char>(argument[0])) || argument[0] == '-');
    if (column.is_data) {
      column.width = read_decimal(argument);
      // Names go to data fields by position, literals not counted. With /TA,B and three data
      // fields, the third heading stays empty.
      if (data_index < names.size())
        column.heading = names[data_index];
      ++data_index;
    } else {
      // A literal is as wide as its length in bytes, so a two-byte character counts as 2.
      column.width = static_cast<i16>(argument.size());
    }
    columns.push_back(column);
  }
  return columns;
}

prepared_layout load_layout(std::string_view name)
{
  prepared_layout layout;
  layout.name = std::string(name);
  std::string path = std::string(GRIDLAY_BENCH_LAYOUTS) + "/" + layout.name + ".args";
  std::istringstream lines(read_whole_file(path));
  layout.arguments = {"gridlay", "sample.sjis.csv"};
  std::string line;
  std::getline(lines, line);  // the comment line
  // Each further line is one argument, spaces included; a blank line becomes an empty argument,
  // which describe_columns takes as a literal of width 0.
  while (std::getline(lines, line))
    layout.arguments.push_back(shift_jis(line));
  layout.columns = describe_columns(layout.arguments);
  for (const layout_column& column : layout.columns)
    if (column.is_data)
      ++layout.data_fields;
  return layout;
}

// These own what the global pointers item_bufs and cell_lines refer to after prepare_run, so they
// must outlive every benchmark.
std::unique_ptr<item_buffer[]> item_storage;
std::unique_ptr<cell_grid> cell_storage;
std::string output_capture;
std::map<std::string, prepared_layout, std::less<>> layouts;

}  // namespace

const std::string& sample_bytes()
{
  static const std::string bytes = read_whole_file(GRIDLAY_BENCH_SAMPLE);
  return bytes;
}

const std::string& sample_utf8_bytes()
{
  static const std::string bytes = read_whole_file(GRIDLAY_BENCH_SAMPLE_UTF8);
  return bytes;
}

const std::vector<sample_record>& sample_records()
{
  static const std::vector<sample_record> records = split_records(sample_bytes());
  return records;
}

std::string& captured_output() { return output_capture; }

void trim_captured_output()
{
  // The size is tested only between writes, so the capture can pass the limit by what was written
  // since the last call.
  if (output_capture.size() > captured_output_max)
    output_capture.clear();
}

const prepared_layout& prepare_run(std::string_view name)
{
  auto found = layouts.find(name);
  // A map keeps its elements in place when others are added, so the reference returned for one
  // layout still points to it after another is loaded.
  if (found == layouts.end())
    found = layouts.emplace(std::string(name), load_layout(name)).first;
  prepared_layout& layout = found->second;
  // The entry is reused, so an error from an earlier call must not remain.
  layout.error.clear();

  // The buffers, once, as format_table allocates them.
  if (!item_storage) {
    item_storage = std::make_unique<item_buffer[]>(item_count);
    cell_storage = std::make_unique<cell_grid>();
  }
  item_bufs = item_storage.get();
  cell_lines = cell_storage.get();

  output_capture.clear();
  output_target target;
  target.capture = &output_capture;
  open_output(target);
  today = calendar_date{2026, 20, 12};
  set_debug_level(0);
  try {
    // The resets come before the arguments are parsed; otherwise options and fields of the layout
    // prepared before could carry over into this one.
    reset_settings();
    reset_fields();
    reset_page_state();
    for (std::size_t i = 0; i < layout.arguments.size(); ++i) {
      const char* argument = layout.arguments[i].c_str();
      // The program name at index 0 is positional even if it begins with "/". An empty argument
      // has NUL as its first character and is positional too.
      if (i > 0 && argument[0] == '/')
        parse_option(argument);
      else
        add_positional(argument);
    }
    build_field_table();
    open_table();
  } catch (const run_end&) {
    // Flushed before the copy, so that output still held by the stream is part of the error text.
    flush_output();
    layout.error = output_capture;
  }
  return layout;
}

}  // namespace gridlay::bench
