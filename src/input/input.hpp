// Record input and the input stream.
//
// The input stream is the only code that opens or reads a file. It reads a
// DOS text stream in large blocks: every CR byte is dropped, a 0x1A byte ends
// the file, and lines come in pieces of at most a given length. NUL bytes are
// dropped as well, so every piece is a clean zero-terminated text. In UTF-8
// mode the file's bytes are converted to Shift-JIS a line at a time before
// all that, unless the record reader takes a line as it stands in UTF-8.
// A file may find its encoding from its first bytes instead: a UTF-8 file
// is then read as in UTF-8 mode, a UTF-16 file converted to UTF-8 first.
//
// Record input reads records into the item buffers; the line buffer, the
// scan position and the primitives it shares with the option parser and the
// layout-file reader are in the leaf header input/cursor.hpp.
//
// Run state (reset by reset_input, from start_run):
// - record_input: the line piece in hand and scan_cursor (input/cursor.hpp);
// - memory_files, the memory files of the run, UTF-8 mode (utf8_files,
//   utf8_names) with its argument names (utf8_converted_names,
//   utf8_original_names) and whether files find their encoding
//   (finding_files) (input_stream.cpp; set by use_memory_files,
//   use_utf8_files and find_file_encodings, let go at the end of every run,
//   as they point into the caller's storage);
// - item_bufs: the item buffers, allocated and released by the run driver;
//   record_has_line_break, with the record in them;
// - reading: the reading of the run (classic or standard, the separator,
//   the line count of standard reading), and standard reading's piece in
//   hand and block_quote (where the next quote lies in the block, for the
//   lines read there) (input_standard.cpp; reset by reset_reading, from
//   reset_input);
// - column_choice: the columns chosen by --columns (input_standard.cpp;
//   reset by reset_reading, set by the run driver).
// Scratch, written before it is read: item_lengths (written with every
// item), quoted_work (a quoted item as it is rebuilt), item_work and
// item_work_length (standard reading's item as it is read), utf8_name (the
// UTF-8 form of a file name that is no argument, input_stream.cpp), on
// Windows wide_name (the UTF-16 form of a file name being opened,
// input_files_windows.cpp); each text_file carries its own blocks.
// Process caches: on Windows, utf8_argument_bytes and utf8_argument_list,
// the wide command line's arguments as UTF-8, made once for the process
// (input_files_windows.cpp); on x86-64, line_scan_avx2, whether the machine
// has AVX2 for the scan of a block line (input_stream.cpp, found at start).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "input/cursor.hpp"
#include "text/text.hpp"

namespace gridlay {

// ---- Capacities ----

// data_line_max, line_buf_size and layout_line_max: input/cursor.hpp.
constexpr std::size_t item_count = 60;                   // item buffers, one per data field
constexpr std::size_t item_max = 2048;                   // bytes of one item's text
// An item buffer also holds what the cell layout rebuilds in place: an indent
// of up to 63 spaces before the rest of a split item.
constexpr std::size_t item_room = item_max + 64;
constexpr std::size_t item_buf_size = item_room + 1;
constexpr std::size_t input_block_size = 64 * 1024;      // bytes read from a file at once

// ---- Input stream ----

// A named file served from memory instead of the file system (in-process
// tests and fuzz targets). When a run has such a list, only it is consulted.
struct memory_file {
  std::string_view name;
  std::string_view bytes;
};

struct text_file {
  std::string_view name;                   // the name it was opened by, for its reports
  int fd = -1;                             // open descriptor, -1 when closed or in memory
  bool standard_input = false;             // fd is standard input, which is never closed
  int system_error = 0;                    // the system's error number of a failed open or read
  std::string_view memory;                 // the bytes of a memory file
  std::size_t memory_pos = 0;              // next byte of memory to hand out
  std::array<char, input_block_size> block{};  // bytes read, not yet taken
  std::size_t block_pos = 0;               // next byte of block to take
  std::size_t block_used = 0;              // bytes of block that hold data
  bool at_end = false;                     // 0x1A met, or the file ended
  bool read_error = false;                 // a read failed
  // UTF-8 mode: the file is UTF-8, handed out as Shift-JIS.
  bool utf8 = false;
  bool utf8_at_start = false;              // nothing converted yet: a byte-order mark is skipped
  std::array<char, 4> utf8_carry{};        // bytes of a character that the last read cut off
  std::size_t utf8_carry_count = 0;        // bytes of utf8_carry in use
  // UTF-8 mode: the block holds UTF-8 bytes read and not yet converted at
  // [utf8_pos, utf8_used), behind the Shift-JIS bytes in hand. They are
  // converted a line at a time as the line pieces need them, or taken as
  // they stand by take_utf8_line.
  std::size_t utf8_pos = 0;                // next UTF-8 byte of block
  std::size_t utf8_used = 0;               // end of the UTF-8 bytes of block
  // All the UTF-8 bytes in hand are converted at once, not a line at a time:
  // the record reader needs its lines whole. Cleared at every block read.
  bool utf8_whole_block = false;
  // The file's first bytes as read, for its encoding when it is to be found
  // and for a hint at the data file's encoding (sample_encoding); the hint
  // is given once, when the sample is full, the file ends or it is closed.
  bool sampling = false;
  bool hinting = false;                    // the data file: hints on standard error
  encoding_sample sample;
  // keep_copy: every byte read goes to this temporary file too, -1 without.
  int copy_fd = -1;
  // The encoding is to be found from the sample (find_file_encodings): until
  // a byte from 0x80 up comes within it, the file reads as Shift-JIS (its
  // ASCII is the same either way); the bytes read then decide.
  bool finds = false;                      // the encoding is found, not named
  bool finding = false;                    // and not found yet
  found_encoding found = found_encoding::ascii;  // what the sample said, once it has
  // UTF-16 found by its byte-order mark: the file's bytes wait here and are
  // handed on as UTF-8, which the UTF-8 reading then takes.
  bool utf16 = false;
  bool utf16_big_endian = false;
  bool utf16_ended = false;                // the file has no more bytes
  std::array<char, input_block_size> utf16_bytes{};
  std::size_t utf16_pos = 0;               // next byte of utf16_bytes to convert
  std::size_t utf16_used = 0;              // bytes of utf16_bytes that hold data
};

// The input's run state for a new run (start_run): files served from this
// list (empty: the file system), not in UTF-8 mode, no encoding found, no line in hand, the
// classic reading (reset_reading).
void reset_input(std::span<const memory_file> files);
// Serve files from this list for the current run (empty: the file system).
void use_memory_files(std::span<const memory_file> files);
// UTF-8 mode (on): files opened from now on are read as UTF-8 (the conversion
// tables built) and handed out as Shift-JIS. Names are UTF-8 outside: a name
// equal to converted[i], one of the run's arguments as converted, opens as
// that argument was given, original[i]; any other name by its UTF-8 form.
void use_utf8_files(bool on, std::span<const char* const> converted = {}, std::span<const char* const> original = {});
// Files opened from now on find their encoding from their first bytes
// (encoding_found) unless UTF-8 mode is on: UTF-8 and UTF-16 are read as in
// UTF-8 mode, Shift-JIS and ASCII as ever. Each found encoding is told to
// the output stream (note_input_encoding).
void find_file_encodings(bool on);
// File names only (the contents as they are): names are UTF-8 outside, found
// as use_utf8_files tells. use_utf8_files sets this as well.
void use_utf8_names(bool on, std::span<const char* const> converted = {}, std::span<const char* const> original = {});
// The program's arguments (program name first) in UTF-8, where the system
// hands argv over in another form: on Windows, argv is in the ANSI code page
// and these come from the wide command line. Empty elsewhere, and when the
// system gives none. The storage lives as long as the process.
std::span<const char* const> system_arguments_in_utf8();
// Opens name for reading; false when it cannot be opened (a directory counts
// as a file that opens and then fails to read).
bool open_text_file(text_file& file, const char* name);
void close_text_file(text_file& file);
// How much of the file has been read, from 0 to 1 (the bytes taken from the
// system, some still in the block); -1 where its length is not known (a
// pipe, a terminal, a closed file).
double share_read(const text_file& file);
// The data file named "-": standard input, read in blocks like any file (in
// a run of memory files, the one named "-"). false as open_text_file.
constexpr std::string_view standard_input_name = "-";
bool open_standard_input(text_file& file);
// A text held in memory (Shift-JIS, taken as it stands in UTF-8 mode too),
// opened as a file of that name: a layout made in the run.
void open_text_in_memory(text_file& file, const char* name, std::string_view bytes);
// The file's bytes in hand, not yet taken, read first when none are: the
// start of the first line (its Shift-JIS form), looked at without taking it.
std::string_view peek_text(text_file& file);
// From now on every byte read from the file goes to a temporary file of its
// own as well (standard input or a pipe read twice); false when none can be made
// (file.system_error tells why). A copy that cannot be written is a failed
// read of the file.
bool keep_copy(text_file& file);
// Whether the open file can be read again from its start by its name: a
// regular file, or a memory file of an in-process run; a pipe, a FIFO or a
// terminal cannot.
bool reads_again_by_name(const text_file& file);
// Closes the file and opens the copy that keep_copy kept of it in its
// place, from its first byte, under the same name; false when it cannot be
// read back. The copy goes when the file is closed.
bool reopen_from_copy(text_file& file);
// The data file: looks at its first bytes as they are read
// (encoding_sample_max of them, never reading ahead) and writes one hint on
// standard error when they do not look like the encoding it is read in:
// UTF-8 in a Shift-JIS run, Shift-JIS in a UTF-8 run, UTF-16 without a
// byte-order mark in either (when its encoding is found, only that last).
// The table does not change. (Bytes that are not UTF-8 further on in a file
// read as UTF-8 are counted where they are converted, and reported once.)
void sample_encoding(text_file& file);
// Whether name names something that exists (in a run of memory files, one of
// them), found as open_text_file finds it.
bool file_exists(const char* name);
// What a file about to be written over holds at its start, asked of the
// file system itself, by the name as given (a run of memory files too: a
// file written goes there). nothing: no such file, an empty one, or no
// regular file at all (a device, a pipe, a folder), which is never read;
// given: its first bytes are start (at most file_start_max bytes); other:
// any other bytes, or bytes that cannot be read.
enum class file_start : unsigned char { nothing, given, other };
constexpr std::size_t file_start_max = 16;
file_start look_at_file_start(const char* name, std::string_view start);
// Reads the next line piece into buf: the bytes up to and including the LF,
// at most limit bytes, ended by a zero byte (buf has limit + 1 bytes).
// Returns the piece's length, or -1 when the file has ended (or failed:
// see file.read_error) before any byte of a new piece.
long read_line_piece(text_file& file, char* buf, std::size_t limit);
// Takes the next line where it lies in the block, where reading it as a
// line piece would give just its bytes and its LF: the file is read as
// Shift-JIS (no UTF-8 or UTF-16 to convert, its encoding not being
// found), the line with its LF lies whole in the block behind bytes in
// hand, its only CR, NUL or 0x1A byte is a CR right before the LF, and it
// has fewer than limit bytes before the LF. Then line is its bytes without
// the LF or CR LF, room the end of the block (whole vectors may be read up
// to there) and true is returned; else false, and nothing is taken.
// Where the scan for the line's end read its first 64 bytes as vectors of
// 32, it notes their commas, quotes and lead bytes in start (bit i for the
// line's byte i, bytes behind the line's end included; found true, and the
// block goes on at least 128 bytes behind the line's start); else found is
// false.
struct line_start_bits {
  std::uint64_t commas = 0;
  std::uint64_t quotes = 0;
  std::uint64_t leads = 0;
  bool found = false;
};
bool take_line_in_block(text_file& file, std::size_t limit, std::string_view& line, const char*& room,
                        line_start_bits& start);
// UTF-8 mode: takes the next line as its UTF-8 bytes where reading it as a
// line piece would give just their Shift-JIS form and its LF: no Shift-JIS
// bytes are in hand, the block is not to go whole (utf8_whole_block), the
// line with its LF lies whole in the block, its only CR, NUL or 0x1A byte is
// a CR right before the LF, and it has fewer than limit bytes before the LF
// (a Shift-JIS form is never longer). Then line is its bytes without the LF
// or CR LF and true is returned; else false, and nothing is taken.
bool take_utf8_line(text_file& file, std::size_t limit, std::string_view& line);
// UTF-8 mode: converts items, the start of a line that take_utf8_line gave,
// into out (a buffer of its own); returns the bytes written.
std::size_t convert_utf8_items(const text_file& file, std::string_view items, std::span<char> out);
// UTF-8 mode: whether Shift-JIS bytes converted from the file wait to be
// read (kept clusters' codes must not be given again meanwhile).
bool converted_text_in_hand(const text_file& file);

// ---- Record input state ----

using item_buffer = std::array<char, item_buf_size>;

// The line buffer and the scan position (record_input): input/cursor.hpp.
// The item buffers, allocated once per run by the run driver: item_count of them.
extern item_buffer* item_bufs;
// The length of each item's text (the bytes before its zero byte, at most
// item_max), written by read_record with the item. Whoever reads an item
// takes its length from here and never measures it again; the cell layout,
// which rewrites the texts in place, keeps their lengths from there on.
extern std::array<std::size_t, item_count> item_lengths;
// Whether an item of the record in hand may hold a line break: set by
// standard reading where a quoted item goes on over a line end, and by
// put_item for a text that holds one; cleared as a record is read. Where it
// is false no item holds an LF.
extern bool record_has_line_break;
// The text of item k as read: its bytes, as many as item_lengths says.
inline std::string_view item_text(std::size_t k) { return {item_bufs[k].data(), item_lengths[k]}; }
// Stores text as item k as read_record leaves an item: its bytes (at most
// item_max, the rest cut), a zero byte, its length in item_lengths. For
// whoever lays out items without reading them from a file: tests, fuzz
// targets, micro-benchmarks.
void put_item(std::size_t k, std::string_view text);

// The scanning primitives skip_blanks and scan_quoted: input/cursor.hpp.

// ---- Record reader ----

// Reads the next record's n items into item_bufs[0 .. n-1], their lengths
// into item_lengths[0 .. n-1]. Returns 0 when the
// record was read whole, -1 when the file ended before it was complete.
// A read error ends the run through fatal; an item over item_max bytes too.
i16 read_record(text_file& file, i16 n);

// ---- Reading of the data file, chosen once a run ----

enum class reading_mode : unsigned char {
  classic,   // read_record: a quoted item ends with its line, the text behind its closing quote is lost
  standard,  // read_record_standard: quoted items go on over line breaks, the text behind them is kept
};

struct reading_record {
  reading_mode mode = reading_mode::classic;
  char separator = ',';            // between the items of standard reading: the comma or TAB
  unsigned long line_number = 0;   // standard reading: the line of the piece in hand, from 1
  unsigned long record_line = 0;   // standard reading: the line the record in hand began on
  bool line_begins = true;         // the next piece read begins a line
  // While the first record is read (until the run driver clears it): the
  // number of items of its first line, where that line ends before the
  // record has its items; 0 while it has not.
  bool first_record = true;
  long first_line_items = 0;
};
extern reading_record reading;

// ---- Columns chosen (--columns) ----

// The column of the data file's lines that data field `field` is handed.
struct column_pick {
  long column = 0;  // from 0
  i16 field = 0;
};
struct column_choice_record {
  std::size_t count = 0;                        // fields handed a column; 0: no choice, items in order
  std::array<column_pick, item_count> picks{};  // sorted by column, then by field
  long read = 0;                                // items read a record: the last column chosen and those before
};
extern column_choice_record column_choice;

// Classic reading with the comma, the line count at 0, no piece in hand, no
// columns chosen.
void reset_reading();
// read_record for standard reading, with reading.separator between the items:
// one record a line. A quoted item that the file's end leaves open ends the
// run through fatal, naming the line on which its quote opened. A line break
// inside a quoted item is an LF of the item's text; an LF is never the second
// byte of a character. A line with fewer than n items gives empty items for
// the rest; after the n-th item the rest of its line is passed over, quoted
// line breaks and all.
i16 read_record_standard(text_file& file, i16 n);
// Reads one line of the data file as one record, whatever its number of
// items (under standard reading, quoted line breaks do not end it): its
// first capacity items go into item_bufs[0 ..], the others are passed over.
// Returns the number of items on the line, at least 1, or -1 when the file
// has ended. The item limit and the open quote end the run as in reading a
// record.
long read_line_items(text_file& file, i16 capacity);
// read_line_items with columns chosen: the items of the columns chosen go to
// their fields, and a field whose column the line lacks gets an empty item.
// Returns the number of items on the line, or -1.
long read_chosen_line(text_file& file);
// read_record with columns chosen: data field k gets the item of its column,
// and the fields from column_choice.count to n - 1 get empty items. Under
// standard reading a record is one line (read_chosen_line); the classic
// reading reads column_choice.read items a record, over lines as ever.
i16 read_chosen_record(text_file& file, i16 n);

}  // namespace gridlay
