// The input stream: DOS text files read in blocks, handed out in line pieces.
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "input/input.hpp"
#include "input/input_files.hpp"
#include "input/input_items.hpp"
#include "output/output.hpp"
#include "text/blocks.hpp"

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define GRIDLAY_LINE_SCAN_AVX2 1
#include <immintrin.h>
#endif

namespace gridlay {

namespace {

std::span<const memory_file> memory_files;  // files of an in-process run, or empty
bool utf8_files = false;                    // UTF-8 mode: files are read as UTF-8
bool finding_files = false;                 // files find their encoding (find_file_encodings)
bool utf8_names = false;                    // file names are UTF-8 outside
std::span<const char* const> utf8_converted_names;  // UTF-8 mode: the run's arguments as Shift-JIS
std::span<const char* const> utf8_original_names;   // the same arguments as given

// UTF-8 mode: room for the UTF-8 form of a file name that is no argument.
std::array<char, file_name_max * utf8_bytes_per_sjis_byte + 1> utf8_name{};

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The hint for the data file's encoding, once its sample is done. A file
// whose encoding is found gets only the hint at UTF-16 without a mark: the
// finding has taken the rest.
void finish_sample(text_file& file, bool file_ended)
{
  if (!file.sampling)
    return;
  file.sampling = false;
  if (!file.hinting)
    return;
  std::string_view hint;
  const encoding_hint found = hint_for(file.sample, file.utf8 && !file.finds, file_ended);
  if (file.finds && (found != encoding_hint::looks_like_utf16 || file.utf16))
    return;
  switch (found) {
  case encoding_hint::none: return;
  case encoding_hint::looks_like_utf8: hint = texts::hint_utf8; break;
  case encoding_hint::looks_like_sjis: hint = texts::hint_sjis; break;
  case encoding_hint::looks_like_utf16:
    hint = file.utf8 || file.finds ? texts::hint_utf16_to_utf8 : texts::hint_utf16_to_sjis;
    break;
  }
  const std::string_view parts[] = {texts::error_line_open, hint};
  put_error_line(parts, false);
}

// Bytes just read, for the sample.
void sample_read(text_file& file, const char* bytes, std::size_t count)
{
  if (!file.sampling)
    return;
  if (count == 0) {
    finish_sample(file, true);
    return;
  }
  sample_bytes(file.sample, std::string_view(bytes, count));
  if (sample_full(file.sample))
    finish_sample(file, false);
}

// Reads up to room bytes of the file's own into out; returns the bytes read,
// 0 at the end of the file or after a failed read (then read_error is set).
std::size_t read_source(text_file& file, char* out, std::size_t room)
{
  if (file.fd < 0) {
    std::size_t count = file.memory.size() - file.memory_pos;
    if (count > room)
      count = room;
    if (count > 0)  // an empty view may have no storage at all
      std::memcpy(out, file.memory.data() + file.memory_pos, count);
    file.memory_pos += count;
    sample_read(file, out, count);
    return count;
  }
  long got = read_descriptor(file.fd, out, room);
  if (got < 0 || (got > 0 && file.copy_fd >= 0 && !write_descriptor(file.copy_fd, out, static_cast<std::size_t>(got)))) {
    file.read_error = true;
    file.system_error = errno;
    file.sampling = false;
    return 0;
  }
  sample_read(file, out, static_cast<std::size_t>(got));
  return static_cast<std::size_t>(got);
}

// A UTF-16 file: converts its bytes to UTF-8 into out, reading more as they
// are needed; returns the bytes written, 0 at the end of the file.
std::size_t read_utf16(text_file& file, char* out, std::size_t room)
{
  for (;;) {
    const std::string_view pending(file.utf16_bytes.data() + file.utf16_pos, file.utf16_used - file.utf16_pos);
    const conversion_step step =
        utf16_to_utf8(pending, file.utf16_big_endian, std::span(out, room), file.utf16_ended);
    file.utf16_pos += step.taken;
    if (step.written > 0 || file.utf16_ended)
      return step.written;
    // Only a cut unit or surrogate pair is left: it goes in front of the next bytes.
    const std::size_t rest = file.utf16_used - file.utf16_pos;
    std::memmove(file.utf16_bytes.data(), file.utf16_bytes.data() + file.utf16_pos, rest);
    file.utf16_pos = 0;
    file.utf16_used = rest;
    const std::size_t got = read_source(file, file.utf16_bytes.data() + rest, file.utf16_bytes.size() - rest);
    file.utf16_used += got;
    file.utf16_ended = got == 0;
  }
}

// Reads up to room bytes of the file into out, as UTF-8 where the file is
// UTF-16; returns the bytes read, 0 at the end of the file or after a
// failed read (then read_error is set).
std::size_t read_raw(text_file& file, char* out, std::size_t room)
{
  return file.utf16 ? read_utf16(file, out, room) : read_source(file, out, room);
}

// UTF-8 mode: reads the next block behind the bytes carried from the last
// read, until it holds a byte or the file ends; the bytes stay UTF-8, at
// [utf8_pos, utf8_used). Returns false when the file has ended: the bytes
// carried (a character cut off by the end) are then converted at once as
// the last Shift-JIS bytes in hand.
bool read_utf8_block(text_file& file)
{
  file.block_pos = 0;
  file.block_used = 0;
  file.utf8_pos = 0;
  file.utf8_used = 0;
  file.utf8_whole_block = false;
  for (;;) {
    std::size_t carried = file.utf8_carry_count;
    std::memcpy(file.block.data(), file.utf8_carry.data(), carried);
    std::size_t got = read_raw(file, file.block.data() + carried, file.block.size() - carried);
    bool file_ends = got == 0;
    std::string_view source(file.block.data(), carried + got);
    file.utf8_carry_count = 0;
    if (file.utf8_at_start) {
      if (!file_ends && source.size() < byte_order_mark.size() && byte_order_mark.starts_with(source)) {
        std::memcpy(file.utf8_carry.data(), source.data(), source.size());
        file.utf8_carry_count = source.size();
        continue;  // too few bytes yet to tell a byte-order mark
      }
      if (source.starts_with(byte_order_mark))
        source.remove_prefix(byte_order_mark.size());
      file.utf8_at_start = false;
    }
    if (file_ends) {
      file.block_used = utf8_to_sjis(source, file.block, true).written;
      return false;
    }
    file.utf8_pos = static_cast<std::size_t>(source.data() - file.block.data());
    file.utf8_used = carried + got;
    if (file.utf8_pos < file.utf8_used)
      return true;
  }
}

// UTF-8 mode: converts the UTF-8 bytes in hand up to and including the next
// LF (all of them when no LF comes, or when the block goes whole) in place,
// as the Shift-JIS bytes in hand. A character cut off at the end of the block is carried to the next
// read. The line's own bytes are the destination's room: the converter may
// write past what it has converted, but not into the next line.
void convert_utf8_line(text_file& file)
{
  char* const from = file.block.data() + file.utf8_pos;
  const std::size_t size = file.utf8_used - file.utf8_pos;
  const void* lf = file.utf8_whole_block ? nullptr : std::memchr(from, '\n', size);
  const std::size_t length = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : size;
  // Where kept clusters' codes are given again between records, many lines
  // converted at once stop behind the first that holds a new one: the
  // lines after it are converted when it has been read.
  const bool stop = file.utf8_whole_block && kept_clusters.keeping;
  conversion_step step = stop ? utf8_lines_to_sjis(std::string_view(from, length), std::span(from, length), false)
                              : utf8_to_sjis(std::string_view(from, length), std::span(from, length), false);
  if (step.line_with_kept) {
    file.block_pos = file.utf8_pos;
    file.block_used = file.utf8_pos + step.written;
    file.utf8_pos += step.taken;
    return;
  }
  // Only a cut character stays behind: at most 3 bytes, and only at the end.
  std::size_t cut = length - step.taken;
  file.utf8_carry_count = cut < file.utf8_carry.size() ? cut : file.utf8_carry.size();
  std::memcpy(file.utf8_carry.data(), from + step.taken, file.utf8_carry_count);
  file.block_pos = file.utf8_pos;
  file.block_used = file.utf8_pos + step.written;
  file.utf8_pos += length;
}

// UTF-8 mode: makes Shift-JIS bytes ready in the block, converted a line at
// a time, until some are there or the file ends.
void fill_utf8_block(text_file& file)
{
  while (file.block_pos == file.block_used) {
    if (file.utf8_pos == file.utf8_used && !read_utf8_block(file))
      return;
    if (file.utf8_pos < file.utf8_used)
      convert_utf8_line(file);
  }
}

// UTF-8 mode: the name a file has outside, for its Shift-JIS name; nullptr
// when its UTF-8 form does not fit (no such file can be opened).
const char* outside_name(const char* name)
{
  for (std::size_t i = 0; i < utf8_converted_names.size() && i < utf8_original_names.size(); ++i) {
    if (std::strcmp(utf8_converted_names[i], name) == 0)
      return utf8_original_names[i];
  }
  std::string_view sjis_name(name);
  if (sjis_name.size() > file_name_max)
    return nullptr;
  conversion_step step = sjis_to_utf8(sjis_name, std::span(utf8_name).first(utf8_name.size() - 1), true);
  utf8_name[step.written] = '\0';
  return utf8_name.data();
}

// Whether text holds a byte from 0x80 up, eight bytes a step.
bool holds_high_byte(std::string_view text)
{
  std::size_t pos = 0;
  for (; pos + scan_word_size <= text.size(); pos += scan_word_size) {
    if (marks_high(load_scan_word(text.data() + pos)) != 0)
      return true;
  }
  return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A file whose encoding is to be found, after a read into its block (none:
// it has ended): when the bytes read hold one from 0x80 up, the sample is
// full or the file has ended, the sample says what the file is, and a UTF-8
// or UTF-16 file reads on as in UTF-8 mode from the bytes of this read on.
void settle_encoding(text_file& file, bool file_ended)
{
  bool started_again = false;
  if (!file_ended && file.sample.high_bytes == 0) {
    if (!sample_full(file.sample))
      return;
    // ASCII decides nothing, however long it goes on: past a sample full of
    // it, the first read that brings a byte from 0x80 up starts the sample
    // again (the end of the first may have left some of its bytes out),
    // away from the file's start, where no mark is looked for.
    if (!holds_high_byte(std::string_view(file.block.data(), file.block_used)))
      return;
    file.sample = encoding_sample{};
    file.sample.seen = file.sample.head.size();
    file.sampling = true;
    sample_bytes(file.sample, std::string_view(file.block.data(), file.block_used));
    if (file.sample.high_bytes == 0)
      return;
    started_again = true;
  }
  file.finding = false;
  file.found = encoding_found(file.sample, file_ended);
  // The bytes of this read are all the file has had when its sample is all
  // it has had.
  const bool at_start = !started_again && file.sample.seen == file.block_used;
  switch (file.found) {
  case found_encoding::ascii:
    return;
  case found_encoding::sjis:
    note_input_encoding(file.hinting, false);
    return;
  case found_encoding::utf8:
    // The bytes in the block are UTF-8, not yet converted.
    file.utf8_pos = at_start && std::string_view(file.block.data(), file.block_used).starts_with(byte_order_mark)
                        ? byte_order_mark.size()
                        : 0;
    file.utf8_used = file.block_used;
    break;
  case found_encoding::utf16le:
  case found_encoding::utf16be: {
    // The bytes in the block wait as UTF-16, behind the byte-order mark.
    const std::size_t mark = at_start ? 2 : 0;
    file.utf16 = true;
    file.utf16_big_endian = file.found == found_encoding::utf16be;
    std::memcpy(file.utf16_bytes.data(), file.block.data() + mark, file.block_used - mark);
    file.utf16_pos = 0;
    file.utf16_used = file.block_used - mark;
    file.utf16_ended = file_ended;
    file.utf8_pos = 0;
    file.utf8_used = 0;
    break;
  }
  }
  note_input_encoding(file.hinting, true);
  file.utf8 = true;
  file.utf8_at_start = false;
  file.utf8_carry_count = 0;
  file.utf8_whole_block = false;
  file.block_pos = 0;
  file.block_used = 0;
  if (!file_ended)
    fill_utf8_block(file);
}

// Refills file.block; false when nothing more can be had.
bool fill_block(text_file& file)
{
  if (file.at_end)
    return false;
  file.block_pos = 0;
  file.block_used = 0;
  if (file.utf8) {
    fill_utf8_block(file);
  } else {
    file.block_used = read_raw(file, file.block.data(), file.block.size());
    if (file.finding)
      settle_encoding(file, file.block_used == 0);
  }
  if (file.block_pos == file.block_used) {
    file.at_end = true;
    return false;
  }
  return true;
}

}  // namespace

void use_memory_files(std::span<const memory_file> files) { memory_files = files; }

void use_utf8_files(bool on, std::span<const char* const> converted, std::span<const char* const> original)
{
  utf8_files = on;
  use_utf8_names(on, converted, original);
}

void find_file_encodings(bool on) { finding_files = on; }

void use_utf8_names(bool on, std::span<const char* const> converted, std::span<const char* const> original)
{
  utf8_names = on;
  utf8_converted_names = converted;
  utf8_original_names = original;
}

namespace {

// The file in hand for a new name: nothing read, no error.
void start_file(text_file& file, const char* name)
{
  file.name = name;
  file.fd = -1;
  file.standard_input = false;
  file.memory = {};
  file.memory_pos = 0;
  file.block_pos = 0;
  file.block_used = 0;
  file.at_end = false;
  file.read_error = false;
  file.system_error = 0;
  file.utf8 = utf8_files;
  file.utf8_at_start = true;
  file.utf8_carry_count = 0;
  file.utf8_pos = 0;
  file.utf8_used = 0;
  file.utf8_whole_block = false;
  file.finds = finding_files && !utf8_files;
  file.finding = file.finds;
  file.found = found_encoding::ascii;
  file.sampling = file.finding;
  file.hinting = false;
  file.sample = encoding_sample{};
  file.utf16 = false;
  file.utf16_big_endian = false;
  file.utf16_ended = false;
  file.utf16_pos = 0;
  file.utf16_used = 0;
}

// The memory file of a run of memory files by that name, or nullptr.
const memory_file* find_memory_file(std::string_view name)
{
  for (const memory_file& candidate : memory_files) {
    if (candidate.name == name)
      return &candidate;
  }
  return nullptr;
}

}  // namespace

std::span<const char* const> system_arguments_in_utf8() { return arguments_of_wide_command_line(); }

bool open_text_file(text_file& file, const char* name)
{
  start_file(file, name);
  if (utf8_names)
    name = outside_name(name);
  if (name == nullptr) {
    file.system_error = ENAMETOOLONG;
    return false;
  }
  if (!memory_files.empty()) {
    const memory_file* found = find_memory_file(name);
    if (found == nullptr) {
      file.system_error = ENOENT;
      return false;
    }
    file.memory = found->bytes;
    return true;
  }
  int fd = open_descriptor(name, utf8_names);
  if (fd < 0) {
    file.system_error = errno;
    return false;
  }
  file.fd = fd;
  return true;
}

bool open_standard_input(text_file& file)
{
  start_file(file, standard_input_name.data());
  if (!memory_files.empty())
    return open_text_file(file, standard_input_name.data());
  file.fd = standard_input_descriptor();
  file.standard_input = true;
  return true;
}

bool file_exists(const char* name)
{
  if (utf8_names)
    name = outside_name(name);
  if (name == nullptr)
    return false;
  if (!memory_files.empty())
    return find_memory_file(name) != nullptr;
  return name_exists(name, utf8_names);
}

file_start look_at_file_start(const char* name, std::string_view start)
{
  if (!names_a_file_with_bytes(name))
    return file_start::nothing;
  std::array<char, file_start_max> first{};
  const std::size_t wanted = std::min(start.size(), first.size());
  int fd = open_descriptor(name, false);
  if (fd < 0)
    return file_start::other;
  std::size_t got = 0;
  while (got < wanted) {
    long step = read_descriptor(fd, first.data() + got, wanted - got);
    if (step <= 0)
      break;
    got += static_cast<std::size_t>(step);
  }
  close_descriptor(fd);
  return got == start.size() && std::string_view(first.data(), got) == start ? file_start::given : file_start::other;
}

void sample_encoding(text_file& file)
{
  file.sampling = true;
  file.hinting = true;
  file.sample = encoding_sample{};
}

double share_read(const text_file& file)
{
  if (file.fd < 0) {
    if (file.memory.data() == nullptr || file.memory.empty())
      return -1.0;
    return static_cast<double>(file.memory_pos) / static_cast<double>(file.memory.size());
  }
  const descriptor_extent extent = extent_of(file.fd);
  if (extent.size <= 0 || extent.position < 0)
    return -1.0;
  return std::min(1.0, static_cast<double>(extent.position) / static_cast<double>(extent.size));
}

void close_text_file(text_file& file)
{
  finish_sample(file, false);
  if (file.fd >= 0 && !file.standard_input)
    close_descriptor(file.fd);
  if (file.copy_fd >= 0)
    close_descriptor(file.copy_fd);
  file.fd = -1;
  file.copy_fd = -1;
  file.standard_input = false;
  file.at_end = true;
}

void open_text_in_memory(text_file& file, const char* name, std::string_view bytes)
{
  start_file(file, name);
  file.memory = bytes;
  file.utf8 = false;
  file.finds = false;  // the run's own Shift-JIS
  file.finding = false;
  file.sampling = false;
}

std::string_view peek_text(text_file& file)
{
  if (file.block_pos == file.block_used)
    fill_block(file);
  return {file.block.data() + file.block_pos, file.block_used - file.block_pos};
}

bool keep_copy(text_file& file)
{
  file.copy_fd = open_temporary_descriptor();
  if (file.copy_fd < 0)
    file.system_error = errno;
  return file.copy_fd >= 0;
}

bool reads_again_by_name(const text_file& file) { return file.fd < 0 || extent_of(file.fd).size >= 0; }

bool reopen_from_copy(text_file& file)
{
  const int copy = file.copy_fd;
  file.copy_fd = -1;
  const std::string_view name = file.name;
  close_text_file(file);
  start_file(file, name.data());
  file.fd = copy;
  if (!rewind_descriptor(copy)) {
    file.system_error = errno;
    return false;
  }
  return true;
}

long read_line_piece(text_file& file, char* buf, std::size_t limit)
{
  std::size_t length = 0;
  while (length < limit) {
    if (file.block_pos == file.block_used && !fill_block(file))
      break;
    // Take bytes up to the next special byte in one run.
    const char* start = file.block.data() + file.block_pos;
    std::size_t avail = file.block_used - file.block_pos;
    std::size_t want = limit - length;
    if (avail > want)
      avail = want;
    std::size_t run = copy_plain_run(buf + length, start, avail);
    length += run;
    file.block_pos += run;
    if (run == avail)
      continue;
    char c = start[run];
    ++file.block_pos;
    if (c == '\x1a') {
      file.at_end = true;
      file.block_pos = file.block_used;
      break;
    }
    // CR and NUL are dropped; a CR is mostly the first of a CR LF, whose LF
    // is taken at once (the piece has room for it: the run ended before its
    // limit).
    if (c == '\r' && file.block_pos < file.block_used && file.block[file.block_pos] == '\n') {
      ++file.block_pos;
      c = '\n';
    }
    if (c == '\n') {
      buf[length++] = '\n';
      break;
    }
  }
  buf[length] = '\0';
  if (length == 0)
    return -1;
  return static_cast<long>(length);
}

namespace {

// The bytes of a line, its LF and a CR before that, where the run of
// plain_run_length(from, span) stopped at its LF or CR LF (avail bytes being
// in hand at from); 0 where it stopped at the span's end or at another byte.
inline std::size_t line_with_its_end(const char* from, std::size_t run, std::size_t span, std::size_t avail)
{
  if (run == span)
    return 0;
  if (from[run] == '\n')
    return run + 1;
  if (from[run] == '\r' && run + 1 < avail && from[run + 1] == '\n')
    return run + 2;
  return 0;
}

}  // namespace

#if defined(GRIDLAY_LINE_SCAN_AVX2)
namespace {

// The line scan of a block line where the machine has AVX2 (found once at
// start): the first 320 bytes of the line (five steps of 64, which hold
// most lines whole) are tested at once and the first byte below 0x20 is
// picked from their masks without a branch on the step it lies in, which
// the line's length would decide. Longer lines go on the usual way.
constexpr std::size_t wide_line_scan = 320;
const bool line_scan_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

[[gnu::target("avx2")]] inline std::uint64_t below_space_bits(const char* text)
{
  const __m256i low = _mm256_set1_epi8(0x1f);
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32));
  const auto ma = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(a, low), a)));
  const auto mb = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(b, low), b)));
  return ma | std::uint64_t{mb} << 32;
}

// The bits of the bytes of a vector of 32 equal to b.
[[gnu::target("avx2")]] inline std::uint64_t bits_equal_32(__m256i bytes, char b)
{
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(b))));
}

// The bits of the lead bytes (0x80 to 0x9F, 0xE0 to 0xFF) of a vector of 32:
// flipped by 0x40 they are the signed bytes from -96 to -33.
[[gnu::target("avx2")]] inline std::uint64_t bits_lead_32(__m256i bytes)
{
  const __m256i flipped = _mm256_xor_si256(bytes, _mm256_set1_epi8(0x40));
  const __m256i lead = _mm256_and_si256(_mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(-97)),
                                        _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), flipped));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(lead));
}

// The commas, quotes and lead bytes of the 64 bytes at text.
[[gnu::target("avx2")]] inline void note_line_start(const char* text, line_start_bits& start)
{
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32));
  start.commas = bits_equal_32(a, ',') | bits_equal_32(b, ',') << 32;
  start.quotes = bits_equal_32(a, '"') | bits_equal_32(b, '"') << 32;
  start.leads = bits_lead_32(a) | bits_lead_32(b) << 32;
  start.found = true;
}

// plain_run_length(text, span) where the 320 bytes at text may be read;
// the commas, quotes and lead bytes of its first 64 bytes noted in start.
[[gnu::target("avx2"), gnu::noinline]] std::size_t wide_plain_run_length(const char* text, std::size_t span,
                                                                          line_start_bits& start)
{
  note_line_start(text, start);
  std::array<std::uint64_t, wide_line_scan / 64> masks{};
  unsigned any = 0;
  for (std::size_t k = 0; k < masks.size(); ++k) {
    masks[k] = below_space_bits(text + 64 * k);
    any |= static_cast<unsigned>(masks[k] != 0) << k;
  }
  if (any == 0)
    return span <= wide_line_scan ? span : wide_line_scan + plain_run_length(text + wide_line_scan, span - wide_line_scan);
  const auto step = static_cast<std::size_t>(std::countr_zero(any));
  const std::size_t at = 64 * step + static_cast<std::size_t>(std::countr_zero(masks[step]));
  if (at >= span)
    return span;
  if (is_special_byte(text[at]))
    return at;
  return at + 1 + plain_run_length(text + at + 1, span - at - 1);
}

}  // namespace
#endif

bool take_line_in_block(text_file& file, std::size_t limit, std::string_view& line, const char*& room,
                        line_start_bits& start)
{
  start.found = false;
  if (file.utf8 || file.utf16 || file.finding || file.block_pos >= file.block_used)
    return false;
  const char* const from = file.block.data() + file.block_pos;
  const std::size_t avail = file.block_used - file.block_pos;
  const std::size_t span = avail < limit ? avail : limit;
#if defined(GRIDLAY_LINE_SCAN_AVX2)
  const std::size_t run = line_scan_avx2 && file.block.size() - file.block_pos >= wide_line_scan
                              ? wide_plain_run_length(from, span, start)
                              : plain_run_length(from, span);
#else
  const std::size_t run = plain_run_length(from, span);
#endif
  const std::size_t taken = line_with_its_end(from, run, span, avail);
  if (taken == 0)
    return false;
  line = std::string_view(from, run);
  room = file.block.data() + file.block.size();
  file.block_pos += taken;
  return true;
}

bool converted_text_in_hand(const text_file& file) { return file.utf8 && file.block_pos < file.block_used; }

bool take_utf8_line(text_file& file, std::size_t limit, std::string_view& line)
{
  if (!file.utf8 || file.at_end || file.block_pos != file.block_used)
    return false;
  if (file.utf8_pos < file.utf8_used && file.utf8_whole_block)
    return false;
  if (file.utf8_pos == file.utf8_used && !read_utf8_block(file)) {
    if (file.block_pos == file.block_used)
      file.at_end = true;  // as fill_block leaves it
    return false;
  }
  const char* const from = file.block.data() + file.utf8_pos;
  const std::size_t avail = file.utf8_used - file.utf8_pos;
  const std::size_t span = avail < limit ? avail : limit;
  const std::size_t run = plain_run_length(from, span);
  const std::size_t taken = line_with_its_end(from, run, span, avail);
  if (taken == 0)
    return false;
  line = std::string_view(from, run);
  file.utf8_pos += taken;
  return true;
}

[[gnu::noinline]] std::size_t convert_utf8_items(const text_file& file, std::string_view items, std::span<char> out)
{
  // The line lies in the block, so the bytes behind the items up to the
  // block's end may be read.
  const char* const block_end = file.block.data() + file.block.size();
  if (static_cast<std::size_t>(block_end - (items.data() + items.size())) >= utf8_source_slack)
    return utf8_to_sjis_followed(items, out).written;
  return utf8_to_sjis(items, out, true).written;
}

}  // namespace gridlay
