// The program's side of the drawing module: the module found, loaded with
// the system's dynamic loader and checked the first time a run asks for a
// PDF; the document's font chosen, its file created and its bytes written.
//
// Where it is looked for, in turn (the first file that exists is the one
// loaded, or the one whose failure is reported):
// 1. the folder of the running program itself: the build tree, where the
//    module is made next to the program;
// 2. the folder the installation puts it in, as a path from the installed
//    program's folder (bin/ to lib/gridlay/modules/ under the same prefix),
//    so that an installation under any prefix, or moved whole, finds its
//    own module;
// 3. only where the program's own folder cannot be known (no /proc): the
//    installed folder under the prefix the build was configured for.
// A run of the tests, whose program is a test, names the build tree's module
// with use_pdf_module instead.
//
// Only a regular file whose headers say it is a whole shared object is
// handed to the loader, once its name is seen to lead to that file: the loader
// maps a file cut short and dies of SIGBUS when it touches the missing
// pages, and it waits for ever on a FIFO.
//
// A module once loaded stays for the process: the libraries it brings keep
// state of their own (fontconfig's configuration, the type system under
// pango) that cannot be unloaded safely.
//
// The document's file is written beside its name under a name of its own
// and takes the name only when the document is finished: a run that fails,
// or is ended by a signal, leaves the file that was there as it was.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pdf/pdf_module.hpp"
#include "text/descriptor.hpp"
#include "text/texts.hpp"

namespace gridlay {

namespace {

constexpr std::string_view module_file_name = GRIDLAY_PDF_MODULE_NAME;
constexpr std::string_view installed_from_program = GRIDLAY_PDF_MODULE_FROM_PROGRAM;
constexpr std::string_view installed_folder = GRIDLAY_PDF_MODULE_FOLDER;

// Room for the program's own path, as the system gives it.
constexpr std::size_t program_path_max = 4096;
// The places looked in: the program's folder and the installed folder.
constexpr std::size_t places_max = 2;
// The largest file taken for a module (the module of a sanitizer build is
// a few MiB); anything larger is no module of this program.
constexpr off_t module_size_max = off_t{256} * 1024 * 1024;
// The most program headers a module's header may announce.
constexpr std::size_t program_headers_max = 64;
// Room for the name of the file being written, for the signal handler that
// removes it (no path the system opens is longer).
constexpr std::size_t temporary_path_max = 4096;
// The mode of a new PDF file before the umask.
constexpr mode_t new_file_mode = 0666;
// The signals that end a run whose file is being written.
constexpr std::array<int, 3> ending_signals{SIGINT, SIGTERM, SIGHUP};

struct module_record {
  std::string named;                                   // use_pdf_module's file; empty: look for it
  const pdf_drawing::drawing_table* table = nullptr;  // the loaded module's, kept for the process
  std::string failure;                                 // why the last load failed
  std::string font_refusal;                            // why the last font named was refused
};
module_record module;

// The document in hand: the module that draws it, where it writes its bytes.
struct target_record {
  const pdf_drawing::drawing_table* drawing = nullptr;  // null: no document
  pdf_sink sink;
  bool own_fd = false;  // the file was created here, and is closed here
  std::string temporary;  // the file written, beside final; empty: fd is the target itself
  std::string final;      // the name it takes when the document is finished
};
target_record document_target;
// A write to the document's sink failed: set on the module's drawing
// thread, read on the program's.
std::atomic<bool> document_target_failed{false};

// The file being written, for the handler of the signals that end a run:
// it removes the file, then ends the process by the same signal.
struct signal_record {
  std::array<char, temporary_path_max> path{};  // zero-terminated
  volatile std::sig_atomic_t armed = 0;
  std::array<struct sigaction, ending_signals.size()> before{};  // the handlers put back
  std::array<bool, ending_signals.size()> caught{};                // which signals are caught here
};
signal_record signals;

// The folder of the running program, without its last "/"; empty when the
// system cannot say.
std::string program_folder()
{
  std::array<char, program_path_max> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
    return {};
  const std::string_view whole(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = whole.rfind('/');
  if (slash == std::string_view::npos)
    return {};
  return std::string(whole.substr(0, slash));
}

std::string joined(std::string_view folder, std::string_view name)
{
  std::string path(folder);
  path += '/';
  path += name;
  return path;
}

// The loader's words for a file, without the file's name where they begin
// with it (the message names it already).
std::string loader_words(const std::string& path)
{
  const char* error = ::dlerror();
  std::string_view words = error != nullptr ? error : texts::loader_silent;
  if (words.starts_with(path) && words.substr(path.size()).starts_with(texts::error_line_separator))
    words.remove_prefix(path.size() + texts::error_line_separator.size());
  return std::string(words);
}

// Why a module file did not load: its path and the loader's words.
std::string not_loaded(const std::string& path)
{
  std::string words(texts::module_not_loaded);
  words += path;
  words += texts::error_line_separator;
  words += loader_words(path);
  return words;
}

// What is wrong with the module's file open on fd, of size bytes, or
// empty: it must be an ELF shared object of this machine's class and byte
// order whose headers, sections and loaded segments all lie within it.
std::string module_file_fault(int fd, off_t size)
{
  const std::string cut_short = std::string(texts::module_cut_short) + std::to_string(size) + std::string(texts::module_bytes);
  ElfW(Ehdr) header{};
  const ssize_t got = ::pread(fd, &header, sizeof header, 0);
  if (got < 0)
    return std::string(texts::module_unreadable);
  if (static_cast<std::size_t>(got) < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return std::string(texts::module_no_shared_object);
  if (static_cast<std::size_t>(got) < sizeof header)
    return cut_short;
  const bool own_class = header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32);
  const bool own_order = header.e_ident[EI_DATA] == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB);
  if (!own_class || !own_order || header.e_type != ET_DYN ||
      header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum > program_headers_max)
    return std::string(texts::module_no_shared_object);
  // Where the file's parts end, by its headers.
  auto whole_to = [&](std::uint64_t offset, std::uint64_t length) {
    return offset <= static_cast<std::uint64_t>(size) && length <= static_cast<std::uint64_t>(size) - offset;
  };
  const std::uint64_t program_headers = std::uint64_t{header.e_phnum} * header.e_phentsize;
  const std::uint64_t section_headers = std::uint64_t{header.e_shnum} * header.e_shentsize;
  bool whole = whole_to(header.e_phoff, program_headers) && whole_to(header.e_shoff, section_headers);
  std::array<ElfW(Phdr), program_headers_max> segments{};
  if (whole) {
    if (::pread(fd, segments.data(), program_headers, static_cast<off_t>(header.e_phoff)) !=
        static_cast<ssize_t>(program_headers))
      return std::string(texts::module_unreadable);
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
      if (segments[i].p_type == PT_LOAD && !whole_to(segments[i].p_offset, segments[i].p_filesz))
        whole = false;
    }
  }
  if (!whole)
    return cut_short;
  return {};
}

// Opens the module's file and hands it to the loader once it is known to be
// a whole shared object, by its name, after the name is seen to lead to the
// file checked still. (Not through /proc/self/fd: the loader takes a name it
// has loaded before for the module loaded then, and descriptors' numbers
// come again.)
void* open_module_file(const std::string& path)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    module.failure = std::string(texts::module_not_loaded) + path + std::string(texts::error_line_separator) + std::strerror(errno);
    return nullptr;
  }
  struct stat facts {};
  std::string fault;
  if (::fstat(fd, &facts) != 0)
    fault = texts::module_unreadable;
  else if (!S_ISREG(facts.st_mode))
    fault = texts::module_no_regular_file;
  else if (facts.st_size > module_size_max)
    fault = std::string(texts::module_too_large) + std::to_string(facts.st_size) + std::string(texts::module_bytes);
  else
    fault = module_file_fault(fd, facts.st_size);
  void* handle = nullptr;
  if (fault.empty()) {
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && named.st_dev == facts.st_dev && named.st_ino == facts.st_ino) {
      handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr)
        fault = loader_words(path);
    } else {
      fault = texts::module_replaced;
    }
  }
  ::close(fd);
  if (handle == nullptr)
    module.failure = std::string(texts::module_not_loaded) + path + std::string(texts::error_line_separator) + fault;
  return handle;
}

pdf_status load_module_file(const std::string& path)
{
  void* handle = open_module_file(path);
  if (handle == nullptr)
    return pdf_status::no_module;
  // The handle is kept even when the module is refused: its libraries have
  // started, and are not unloaded.
  const auto* table = static_cast<const pdf_drawing::drawing_table*>(::dlsym(handle, pdf_drawing::drawing_symbol));
  if (table == nullptr) {
    module.failure = not_loaded(path);
    return pdf_status::no_module;
  }
  if (table->version != pdf_drawing::drawing_version) {
    module.failure = path;
    module.failure += texts::module_other_version;
    module.failure += std::to_string(table->version);
    module.failure += texts::module_program_version;
    module.failure += std::to_string(pdf_drawing::drawing_version);
    module.failure += texts::module_versions_close;
    return pdf_status::no_module;
  }
  module.table = table;
  return pdf_status::ok;
}

pdf_status load_module()
{
  if (module.table == nullptr) {
    std::array<std::string, places_max> places;
    std::size_t count = 0;
    if (!module.named.empty()) {
      places[count++] = module.named;
    } else if (std::string folder = program_folder(); !folder.empty()) {
      places[count++] = joined(folder, module_file_name);
      places[count++] = joined(joined(folder, installed_from_program), module_file_name);
    } else {
      places[count++] = joined(installed_folder, module_file_name);
    }
    std::size_t found = 0;
    while (found < count && ::access(places[found].c_str(), F_OK) != 0)
      ++found;
    if (found == count) {
      module.failure = texts::module_not_installed;
      module.failure += places[0];
      for (std::size_t i = 1; i < count; ++i) {
        module.failure += texts::list_separator;
        module.failure += places[i];
      }
      module.failure += texts::module_places_close;
      return pdf_status::no_module;
    }
    return load_module_file(places[found]);
  }
  return pdf_status::ok;
}

bool write_document_bytes(const unsigned char* data, std::size_t length)
{
  if (document_target_failed)
    return false;
  const char* bytes = reinterpret_cast<const char*>(data);
  if (document_target.sink.capture != nullptr) {
    document_target.sink.capture->append(bytes, length);
    return true;
  }
  const bool written = write_whole(document_target.sink.fd, std::string_view(bytes, length));
  if (!written)
    document_target_failed = true;
  return written;
}

// The document's font: the one named, else the first default face
// installed; empty when there is none.
std::string find_family(std::string_view named)
{
  if (!named.empty()) {
    std::string family(named);
    return module.table->font_installed(family.c_str()) ? family : std::string();
  }
  for (std::string_view face : default_fonts) {
    std::string family(face);
    if (module.table->font_installed(family.c_str()))
      return family;
  }
  return {};
}

// Room for the names of the installed fonts that fit the grid.
constexpr std::size_t fitting_names_max = 4096;

// Why a font named is refused: font_refusal, for the run's line.
void refuse_font(const std::string& family, pdf_drawing::font_fit fit)
{
  std::array<char, fitting_names_max> names{};
  const std::size_t used = module.table->fitting_fonts(names.data(), names.size());
  std::string& line = module.font_refusal;
  line.assign(texts::font_unfit_open);
  line += family;
  line += texts::font_unfit_middle;
  line += fit == pdf_drawing::font_fit::too_wide ? texts::font_too_wide : texts::font_no_kanji;
  line += texts::fonts_that_fit;
  if (used == 0)
    line += texts::no_font_fits;
  for (std::size_t at = 0; at < used;) {
    const std::string_view name(names.data() + at);
    if (at > 0)
      line += texts::list_separator;
    line += name;
    at += name.size() + 1;
  }
}

// The face that --backslash draws U+005C from: with a font whose U+005C is
// a yen sign, the first installed of backslash_fonts; else empty, the
// font's own.
std::string find_backslash_family(const pdf_options& options, std::string_view family)
{
  if (!options.backslash || std::find(yen_sign_fonts.begin(), yen_sign_fonts.end(), family) == yen_sign_fonts.end())
    return {};
  for (std::string_view face : backslash_fonts) {
    std::string name(face);
    if (module.table->font_installed(name.c_str()))
      return name;
  }
  return {};
}

// Closes the file the document created; false when closing it failed.
bool close_own_file()
{
  if (!document_target.own_fd)
    return true;
  document_target.own_fd = false;
  return ::close(document_target.sink.fd) == 0;
}

extern "C" void remove_file_and_end(int signal_number)
{
  if (signals.armed != 0)
    ::unlink(signals.path.data());
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// From here until disarm_signals, a signal that ends the run removes the
// file being written first. A signal the process ignores stays ignored.
void arm_signals(const std::string& path)
{
  path.copy(signals.path.data(), signals.path.size() - 1);
  signals.path[std::min(path.size(), signals.path.size() - 1)] = '\0';
  signals.armed = 1;
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    struct sigaction catching {};
    catching.sa_handler = remove_file_and_end;
    sigemptyset(&catching.sa_mask);
    signals.caught[i] = ::sigaction(ending_signals[i], nullptr, &signals.before[i]) == 0 &&
                        signals.before[i].sa_handler != SIG_IGN &&
                        ::sigaction(ending_signals[i], &catching, nullptr) == 0;
  }
}

void disarm_signals()
{
  if (signals.armed == 0)
    return;
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    if (signals.caught[i])
      ::sigaction(ending_signals[i], &signals.before[i], nullptr);
    signals.caught[i] = false;
  }
  signals.armed = 0;
}

// Removes the file being written, which never takes its name.
void remove_temporary()
{
  if (document_target.temporary.empty())
    return;
  ::unlink(document_target.temporary.c_str());
  document_target.temporary.clear();
  disarm_signals();
}

// Opens the document's file. A regular file (or none yet) is written
// beside its name, "." name ".XXXXXX" in the same folder, which takes the
// name when the document is finished; a name that leads through symbolic
// links is followed to the file. Anything else (a device, a pipe) is
// written as it is.
bool open_target(const std::string& path)
{
  struct stat facts {};
  const bool exists = ::stat(path.c_str(), &facts) == 0;
  if (exists && !S_ISREG(facts.st_mode)) {
    document_target.sink.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, new_file_mode);
    document_target.own_fd = document_target.sink.fd >= 0;
    return document_target.own_fd;
  }
  std::string final = path;
  if (exists) {
    if (char* resolved = ::realpath(path.c_str(), nullptr); resolved != nullptr) {
      final = resolved;
      std::free(resolved);
    }
  }
  // A file the user may not write stays as it is, as if it were written in
  // place.
  if (exists && ::access(final.c_str(), W_OK) != 0)
    return false;
  const std::size_t slash = final.rfind('/');
  std::string temporary = slash == std::string::npos ? std::string() : final.substr(0, slash + 1);
  temporary += '.';
  temporary += final.substr(slash == std::string::npos ? 0 : slash + 1);
  temporary += ".XXXXXX";
  if (temporary.size() >= temporary_path_max)
    return false;
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0)
    return false;
  // The mode of the file it replaces, or of a new file.
  mode_t mode = facts.st_mode & 07777;
  if (!exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = new_file_mode & ~mask;
  }
  ::fchmod(fd, mode);
  if (exists && ::fchown(fd, facts.st_uid, facts.st_gid) != 0) {
    // Kept by whoever writes it where the owner cannot be given away.
  }
  document_target.sink.fd = fd;
  document_target.own_fd = true;
  document_target.temporary = temporary;
  document_target.final = final;
  arm_signals(temporary);
  return true;
}

// Gives the finished file its name; false when the data cannot be made
// safe on disk or the name cannot be given.
bool rename_temporary()
{
  if (document_target.temporary.empty())
    return true;
  const bool synced = ::fsync(document_target.sink.fd) == 0;
  const bool closed = close_own_file();
  const bool renamed = synced && closed &&
                       ::rename(document_target.temporary.c_str(), document_target.final.c_str()) == 0;
  if (!renamed)
    ::unlink(document_target.temporary.c_str());
  document_target.temporary.clear();
  disarm_signals();
  return renamed;
}

}  // namespace

namespace pdf_drawing {

pdf_status start_document(const pdf_options& options, pdf_sink sink, const drawing_table*& drawing)
{
  drop_document();
  if (pdf_status status = load_module(); status != pdf_status::ok)
    return status;
  const std::string family = find_family(options.font);
  if (family.empty())
    return pdf_status::no_font;
  // A font the user named is checked: its glyphs must fit their cells, and
  // its kanji be its own (the default faces do).
  if (!options.font.empty()) {
    if (const font_fit fit = module.table->check_font(family.c_str()); fit != font_fit::fits) {
      refuse_font(family, fit);
      return pdf_status::font_unfit;
    }
  }
  document_target.sink = sink;
  if (!sink.path.empty() && !open_target(std::string(sink.path)))
    return pdf_status::cannot_create;
  const paper_size& paper = paper_sizes[static_cast<std::size_t>(options.paper)];
  const std::string backslash_family = find_backslash_family(options, family);
  document_start start;
  start.family = family.c_str();
  start.backslash_family = backslash_family.empty() ? nullptr : backslash_family.c_str();
  start.tagged = options.tagged;
  start.creator = texts::pdf_creator.data();  // a literal, so NUL-terminated
  start.sheet_width = paper.short_side;
  start.sheet_height = paper.long_side;
  start.write = write_document_bytes;
  module.table->start(&start);
  document_target.drawing = module.table;
  drawing = module.table;
  return pdf_status::ok;
}

bool finish_document()
{
  const bool drawn = document_target.drawing != nullptr && document_target.drawing->finish();
  const bool written = !document_target_failed;
  bool named = true;
  if (drawn && written) {
    named = rename_temporary();
  } else {
    close_own_file();
    remove_temporary();
  }
  const bool closed = close_own_file();
  document_target = target_record{};
  document_target_failed = false;
  return drawn && written && named && closed;
}

bool document_write_failed() { return document_target_failed; }

void drop_document()
{
  if (document_target.drawing != nullptr)
    document_target.drawing->drop();
  close_own_file();
  remove_temporary();
  document_target = target_record{};
  document_target_failed = false;
}

}  // namespace pdf_drawing

bool pdf_supported() { return true; }

void use_pdf_module(std::string_view path)
{
  module.named = path;
  module.table = nullptr;
}

std::string_view pdf_module_failure() { return module.failure; }

std::string_view pdf_font_refusal() { return module.font_refusal; }

}  // namespace gridlay
