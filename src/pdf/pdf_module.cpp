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
// A module once loaded stays for the process: the libraries it brings keep
// state of their own (fontconfig's configuration, the type system under
// pango) that cannot be unloaded safely.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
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

struct module_record {
  std::string named;                                   // use_pdf_module's file; empty: look for it
  const pdf_drawing::drawing_table* table = nullptr;  // the loaded module's, kept for the process
  std::string failure;                                 // why the last load failed
};
module_record module;

// The document in hand: the module that draws it, where it writes its bytes.
struct target_record {
  const pdf_drawing::drawing_table* drawing = nullptr;  // null: no document
  pdf_sink sink;
  bool own_fd = false;  // the file was created here, and is closed here
  bool failed = false;  // a write to the sink failed
};
target_record document_target;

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

pdf_status load_module_file(const std::string& path)
{
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    module.failure = not_loaded(path);
    return pdf_status::no_module;
  }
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
  if (document_target.failed)
    return false;
  const char* bytes = reinterpret_cast<const char*>(data);
  if (document_target.sink.capture != nullptr) {
    document_target.sink.capture->append(bytes, length);
    return true;
  }
  document_target.failed = !write_whole(document_target.sink.fd, std::string_view(bytes, length));
  return !document_target.failed;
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

// Closes the file the document created; false when closing it failed.
bool close_own_file()
{
  if (!document_target.own_fd)
    return true;
  document_target.own_fd = false;
  return ::close(document_target.sink.fd) == 0;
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
  document_target.sink = sink;
  if (!sink.path.empty()) {
    const std::string path(sink.path);
    document_target.sink.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (document_target.sink.fd < 0)
      return pdf_status::cannot_create;
    document_target.own_fd = true;
  }
  const paper_size& paper = paper_sizes[static_cast<std::size_t>(options.paper)];
  document_start start;
  start.family = family.c_str();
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
  const bool closed = close_own_file();
  const bool written = !document_target.failed;
  document_target = target_record{};
  return drawn && closed && written;
}

bool document_write_failed() { return document_target.failed; }

void drop_document()
{
  if (document_target.drawing != nullptr)
    document_target.drawing->drop();
  close_own_file();
  document_target = target_record{};
}

}  // namespace pdf_drawing

bool pdf_supported() { return true; }

void use_pdf_module(std::string_view path)
{
  module.named = path;
  module.table = nullptr;
}

std::string_view pdf_module_failure() { return module.failure; }

}  // namespace gridlay
