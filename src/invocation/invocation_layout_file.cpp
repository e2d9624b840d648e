// Layout-file mode: the layout file becomes an argument list.
//
// The layout file is read once, line piece by line piece, into the record
// reader's line buffer. Each line gives at most a group option, one field
// specification or literal, and an option; the item names of the data fields
// are joined into one closing "/T" option. The generated arguments live here
// for the whole run, since the run keeps views of them.
#include <cerrno>
#include <cstring>

#include "input/input.hpp"
#include "input/cursor.hpp"
#include "invocation/invocation.hpp"
#include "output/report.hpp"
#include "layout/layout.hpp"

namespace gridlay {

namespace {

// ---- Capacities ----

// next_field_no above this ends the run: a layout file has at most 59 data fields.
constexpr i16 frm_field_no_max = 60;
// Arguments generated so far above this, after a field line, end the run.
constexpr std::size_t frm_field_args_max = 66;
// Arguments that lines may generate (the closing "/T" not counted); one more
// ends the run. Option lines are counted here too, so the list is never overrun.
constexpr std::size_t frm_generated_max = 256;
// Entries of the list: program name, data file name, the generated arguments, "/T".
constexpr std::size_t frm_argv_count = 2 + frm_generated_max + 1;
// A generated argument other than "/T" comes from one line piece, so it is
// never longer than the piece.
constexpr std::size_t frm_slot_size = layout_line_max + 1;
// The joined names: a name comes from one data field line and is at most a
// piece less the first byte of its width; 60 data field lines at most are
// read (the 60th ends the run right after its name), with 59 separators.
constexpr std::size_t frm_name_max = layout_line_max - 1;
constexpr std::size_t frm_names_max =
    static_cast<std::size_t>(frm_field_no_max) * frm_name_max + static_cast<std::size_t>(frm_field_no_max) - 1;
constexpr std::size_t frm_names_prefix = 2;  // "/T" before the names
constexpr std::size_t frm_names_argument_size = frm_names_prefix + frm_names_max + 1;

struct frm_record {
  std::array<const char*, frm_argv_count> argv{};  // the list handed to format_table
  std::size_t argc = 0;                            // entries of argv in use
  std::array<std::array<char, frm_slot_size>, frm_generated_max> slots{};  // generated texts
  std::size_t slots_used = 0;                      // generated arguments so far ("/T" not counted)
  // "/T" followed by the joined item names and a zero byte.
  std::array<char, frm_names_argument_size> names_argument{};
  i16 names_length = 0;        // bytes of joined names behind "/T"
  bool names_present = false;  // a data field line carried an item name
  i16 next_field_no = 1;       // number (from 1) the next data field gets
  std::string_view file_name;  // the layout file's name, the context of its errors
  text_file file;              // the layout file while it is read
};
frm_record frm;

// The name of a layout made in the run, as its reports give it.
constexpr std::string_view made_layout_name = "--make-layout";

// Reads the layout file open in frm.file (by name) line by line into the
// argument list and runs format_table with it.
int read_layout_and_run(const char* name);

// Ends the run over the layout file's content: the file is closed first, so
// that an in-process run leaves no descriptor behind.
[[noreturn]] void refuse_layout()
{
  close_text_file(frm.file);
  fatal(message::too_many_frm_fields, frm.file_name);
}

// The storage of the next generated argument, entered into the list.
char* new_argument()
{
  if (frm.slots_used == frm_generated_max)
    refuse_layout();
  char* slot = frm.slots[frm.slots_used++].data();
  frm.argv[frm.argc++] = slot;
  return slot;
}

void generate(std::string_view text)
{
  char* slot = new_argument();
  std::memcpy(slot, text.data(), text.size());
  slot[text.size()] = '\0';
}

// The end of the text at p without its newline: the newline or the zero byte.
const char* line_rest_end(const char* p)
{
  while (*p != '\n' && *p != '\0')
    ++p;
  return p;
}

char* names() { return frm.names_argument.data() + frm_names_prefix; }

// The item name of a data field line, appended to the joined names.
void take_item_name()
{
  const char*& cursor = record_input.scan_cursor;
  if (*cursor == '"') {
    // An empty name, or one that begins with a quote character, does not count.
    if (cursor[1] != '"')
      frm.names_present = true;
    scan_quoted(names(), frm.names_length);
    return;
  }
  const char* start = cursor;
  while (*cursor != '\0' && *cursor != '\n' && *cursor != ';' && *cursor != '\t')
    ++cursor;
  std::size_t count = static_cast<std::size_t>(cursor - start);
  if (count == 0)
    return;
  std::memcpy(names() + frm.names_length, start, count);
  frm.names_length = static_cast<i16>(frm.names_length + static_cast<i16>(count));
  names()[frm.names_length] = '\0';
  frm.names_present = true;
}

// A data field line at its width: the field's width argument and its item name.
void take_data_field()
{
  const char*& cursor = record_input.scan_cursor;
  const char* start = cursor++;
  while (is_ascii_digit(static_cast<unsigned char>(*cursor)))
    ++cursor;
  if (*cursor == 'C' || *cursor == 'c' || *cursor == 'N' || *cursor == 'n') {
    ++cursor;
    while (is_ascii_digit(static_cast<unsigned char>(*cursor)))
      ++cursor;
  }
  generate(std::string_view(start, static_cast<std::size_t>(cursor - start)));
  skip_blanks();
  if (frm.next_field_no > 1) {
    names()[frm.names_length++] = ',';
    names()[frm.names_length] = '\0';
  }
  ++frm.next_field_no;
  take_item_name();
}

// A literal field line at its text: quoted, or the rest of the line. A lead
// byte right before the newline or the end is a character of its own, so the
// newline never becomes part of the literal.
void take_literal()
{
  const char*& cursor = record_input.scan_cursor;
  if (*cursor == '"') {
    i16 length = 0;
    scan_quoted(new_argument(), length);
    return;
  }
  const char* end = line_rest_end(cursor);
  generate(std::string_view(cursor, static_cast<std::size_t>(end - cursor)));
  cursor = end;
}

// One line piece of the layout file.
void take_line()
{
  const char*& cursor = record_input.scan_cursor;
  cursor = record_input.line_buf.data();
  skip_blanks();
  char first = *cursor;
  if (first != ';' && first != '/' && first != '\n' && first != '\0') {
    if (first == '*') {
      char group[frm_slot_size] = "/G";
      std::size_t length = 2 + format_decimal(frm.next_field_no, group + 2);
      generate(std::string_view(group, length));
      ++cursor;
      skip_blanks();
    }
    if (is_ascii_digit(static_cast<unsigned char>(*cursor)) || *cursor == '-')
      take_data_field();
    else
      take_literal();
    if (frm.slots_used > frm_field_args_max || frm.next_field_no > frm_field_no_max)
      refuse_layout();
  }
  // An option line, or an option right behind a closing quote.
  if (*cursor == '/') {
    const char* end = line_rest_end(cursor);
    generate(std::string_view(cursor, static_cast<std::size_t>(end - cursor)));
    cursor = end;
  }
}

}  // namespace

void reset_layout_file()
{
  frm.argc = 0;
  frm.slots_used = 0;
  frm.names_argument[0] = '/';
  frm.names_argument[1] = 'T';
  frm.names_length = 0;
  names()[0] = '\0';
  frm.names_present = false;
  frm.next_field_no = 1;
  frm.file_name = {};
}

int load_frmfile(int argc, const char* const* argv)
{
  frm.argv[frm.argc++] = argv[0];
  frm.argv[frm.argc++] = argv[1];

  // The layout file's name, behind a debug-level argument "+n" when there is one.
  const char* name = "";
  if (argc > 2 && argv[2][0] == '+') {
    set_debug_level(read_decimal(argv[2] + 1));
    if (argc > 3)
      name = argv[3];
  } else if (argc > 2) {
    name = argv[2];
  }
  frm.file_name = name;
  if (name[0] == '\0')
    fatal(message::frm_missing, name);
  if (!open_text_file(frm.file, name)) {
    // "gridlay f.csv 10" is this form too: the layout file "10". A name
    // that begins with "--" has the long option's hint instead.
    const bool reads_as_column =
        is_ascii_digit(static_cast<unsigned char>(name[0])) || (name[0] == '-' && name[1] != '-');
    const bool missing = frm.file.system_error == ENOENT;
    fatal(message::frm_missing, name, frm.file.system_error,
          reads_as_column && missing ? texts::hint_one_column : std::string_view());
  }
  return read_layout_and_run(name);
}

int run_made_layout(const char* program, const char* data_name, std::string_view layout)
{
  frm.argv[frm.argc++] = program;
  frm.argv[frm.argc++] = data_name;
  frm.file_name = made_layout_name;
  open_text_in_memory(frm.file, made_layout_name.data(), layout);
  return read_layout_and_run(made_layout_name.data());
}

namespace {

int read_layout_and_run(const char* name)
{
  char* const line = record_input.line_buf.data();
  for (;;) {
    long length = read_line_piece(frm.file, line, layout_line_max);
    if (length < 0)
      break;
    debug_print(1, texts::tag_frmfile, frm.next_field_no, std::string_view(line, static_cast<std::size_t>(length)));
    take_line();
  }
  bool failed = frm.file.read_error;
  int system_error = frm.file.system_error;
  close_text_file(frm.file);
  // A layout file that fails to read (a directory, say) must not pass for a short one.
  if (failed)
    fatal(message::file_unreadable, name, system_error);

  if (frm.names_present)
    frm.argv[frm.argc++] = frm.names_argument.data();
  for (std::size_t j = 0; j < frm.argc; ++j)
    debug_print(1, texts::tag_args_for_gridlaym, static_cast<i16>(j), frm.argv[j]);
  return format_table(static_cast<int>(frm.argc), frm.argv.data());
}

}  // namespace

}  // namespace gridlay
