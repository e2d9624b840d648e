// The output stream: the only code that writes to standard output.
//
// It keeps one buffer and writes a DOS text stream: every LF goes out as
// CR LF (made as the bytes come in), a CR written alone stays a lone CR.
// User text and rule texts go through put_bytes and are never used as a
// format. When the output is UTF-8 the bytes are converted where they leave.
// This header includes only text, the reports and the PDF output (which
// includes only text), so that every subsystem may write.
//
// Run state (reset by open_output, from start_run):
// - stream: the target, the buffer and its bytes in use, whether a write has
//   failed and whether that was reported, whether the bytes go to a PDF and
//   its file, whether a progress line stands on standard error, the
//   encoding the bytes leave in once settled and what the input files were
//   found to be (output_stream.cpp).
// Scratch, written before it is read: utf8_slice, the UTF-8 form of a write;
// error_line, error_line_used and error_line_failed, a line for standard
// error as it is put together and whether its write failed.
// Process caches: none.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "pdf/pdf.hpp"
#include "output/report.hpp"
#include "text/text.hpp"

namespace gridlay {

constexpr std::size_t output_buffer_size = 64 * 1024;  // bytes held before a write

// The encoding in which bytes leave: Shift-JIS, UTF-8, or the input's, as
// its files are found (note_input_encoding): the data file's, else the
// layout file's, else Shift-JIS. Standard output takes the input's at its
// first write and keeps it; standard error takes it for each line.
enum class leaving_encoding : unsigned char { sjis, utf8, as_input };

// Where the run's output goes: a file descriptor, or (in-process runs) a
// string that collects the bytes exactly as they would reach the descriptor.
struct output_target {
  int fd = 1;
  std::string* capture = nullptr;
  // UTF-8: bytes leave converted to UTF-8 (the conversion tables built).
  leaving_encoding encoding = leaving_encoding::sjis;
  bool ambiguous_narrow = false;  // UTF-8 output: a space behind every pair of width A (is_ambiguous_pair)
  int error_fd = 2;                      // standard error
  // or (in-process runs) a string for its bytes; a run with a capture but
  // none of these writes nothing to standard error
  std::string* error_capture = nullptr;
  // The encoding of the lines of standard error that are Shift-JIS text.
  leaving_encoding error_encoding = leaving_encoding::sjis;
  // Whether fd is a terminal, where the error report is seen already; ask:
  // the system says (a capture is no terminal). The same for error_fd.
  enum class terminal : unsigned char { ask, yes, no } is_terminal = terminal::ask;
  terminal error_is_terminal = terminal::ask;
};

// Starts the stream for a run: empty buffer, no write error yet, the bytes
// written as they are.
void open_output(output_target target);
// At the end of a run: the target goes back to the process's own
// descriptors, so that nothing written between runs reaches a caller's
// capture that may be gone.
void let_go_of_target();
// Draws the run's output as a PDF instead of writing it (called before
// anything is written): path names the file, "-" the target itself. The PDF
// takes the bytes exactly as they would be written, before any conversion
// to UTF-8, and is finished by the last flush_output. A PDF that cannot be
// made (no PDF output in this build, no font, a file that cannot be
// created) ends the run with status 1 and a line on standard error.
void draw_output_as_pdf(const pdf_options& options, std::string_view path);
void put_byte(char byte);
void put_bytes(std::string_view bytes);
// put_bytes for bytes whose buffer goes on for copy_chunk_size bytes behind
// them (the room of a chunked copy): taken sixteen bytes at a time where the
// machine has vectors, the way of put_bytes on others.
void put_bytes_in_room(std::string_view bytes);
// put_bytes for bytes that hold no LF: copied as they are.
void put_lf_free_bytes(std::string_view bytes);
void put_spaces(long count);     // count blanks; none when count <= 0
// Room in the buffer for a writer that stores its bytes there itself (the
// lines of a row below its first): count bytes (at most output_room_max)
// and copy_chunk_size more behind them, the buffer written out first where
// it has less room. The writer stores the bytes as the stream would hold
// them, a line end as CR LF, and hands the end of what it stored to
// output_room_used before any other write.
constexpr std::size_t output_room_max = output_buffer_size / 4;
char* output_room(std::size_t count);
void output_room_used(const char* end);
void put_decimal(long value);    // value in decimal, a minus sign when negative
// Writes what the buffer holds; the last call of a run also finishes its PDF.
// A failed write ends the run with status 1 and a message on standard error
// (standard output itself has failed).
void flush_output();
// Tells a PDF what the lines about to be written are (pdf_mark); nothing
// for a run that writes text.
void mark_output(pdf_mark mark);
// flush_output at the end of a run that failed; a PDF that goes into a file
// is dropped instead of finished, so that the file stays as it was (a PDF
// on standard output is finished, with what the run wrote).
void flush_output_of_failed_run();
// Writes every byte in hand now, the run going on (a PDF is not finished).
void flush_output_so_far();
// Whether the bytes leave converted to UTF-8 (before the first write: as
// they would leave now, as far as the input is found).
bool output_is_utf8();
// Whether the run's output is drawn as a PDF.
bool output_draws_pdf();
// Whether standard output is a terminal (a PDF is none).
bool output_is_terminal();
// Whether standard output and standard error are terminals, as open_output
// found them.
bool standard_output_is_terminal();
bool standard_error_is_terminal();
// Whether a terminal shows UTF-8: on Windows, when the console's output code
// page is UTF-8 (65001); elsewhere when the locale says so (locale_utf8).
bool terminal_shows_utf8(bool locale_utf8);
// What the input was found to be, for leaving_encoding::as_input: the data
// file's encoding (data_file) or another input file's, the layout file's.
// A file of ASCII only tells nothing.
void note_input_encoding(bool data_file, bool utf8);

// ---- Standard error ----

// The progress line of a long run: one line on standard error, written over
// in place and cleared at the end. Only where standard error is a terminal
// that the table does not go to as well (standard output is a file, a pipe
// or a PDF), and never in an in-process run.
bool progress_line_possible();
// Writes the parts (ASCII) as the progress line, over the last one.
void show_progress_line(std::span<const std::string_view> parts);
// Clears the progress line, when one is shown.
void clear_progress_line();

// Writes one line to standard error at once: the parts in turn, then an LF.
// converted: the parts are Shift-JIS and leave in standard error's encoding
// (error_encoding); else they go as they are. Returns false when a write
// failed; most callers pass that over, as standard error is the last place
// left to report to.
bool put_error_line(std::span<const std::string_view> parts, bool converted);

}  // namespace gridlay
