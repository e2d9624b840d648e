// The PDF output's drawing surface in a build with cairo and pango: the
// module gridlay-pdf.so (pdf_cairo.cpp and the libraries it needs), loaded
// at the first start of a document. A run that prints text never loads it,
// so it keeps the start-up time and the resident set of a program without
// those libraries. A program that has the surface linked in (the tests) uses
// that one.
//
// The module is looked for next to the program (the build tree), then where
// it is installed, relative to the program's directory (GRIDLAY_PDF_MODULE_DIR,
// from bin/ to lib/.../gridlay/).
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <string>

#include "pdf/pdf_draw.hpp"

// Resolved when the surface is linked into the program, else null.
extern "C" __attribute__((weak)) const gridlay::pdf_surface::surface_table* gridlay_pdf_surface_table();

namespace gridlay {

namespace {

constexpr std::size_t exe_path_max = 4096;  // the program's own path, as /proc/self/exe reads
constexpr const char* module_name = "gridlay-pdf.so";

struct module_record {
  bool tried = false;
  const pdf_surface::surface_table* table = nullptr;
};
module_record module;

// The directory of the running program, with its "/", or empty.
std::string program_directory()
{
  std::array<char, exe_path_max> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0)
    return {};
  std::string text(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

const pdf_surface::surface_table* load_module()
{
  if (module.tried)
    return module.table;
  module.tried = true;
  if (gridlay_pdf_surface_table != nullptr) {
    module.table = gridlay_pdf_surface_table();
    return module.table;
  }
  const std::string directory = program_directory();
  if (directory.empty())
    return nullptr;
  for (const std::string& path : {directory + module_name, directory + GRIDLAY_PDF_MODULE_DIR "/" + module_name}) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
      continue;
    using entry = const pdf_surface::surface_table* (*)();
    auto find = reinterpret_cast<entry>(::dlsym(handle, pdf_surface_table_symbol));
    if (find != nullptr) {
      module.table = find();
      break;
    }
    ::dlclose(handle);
  }
  return module.table;
}

}  // namespace

namespace pdf_surface {

pdf_status start(const pdf_options& options, pdf_sink sink)
{
  const surface_table* table = load_module();
  return table == nullptr ? pdf_status::no_module : table->start(options, sink);
}

void start_sheet(double sheet_width, double sheet_height, double size)
{
  if (module.table != nullptr)
    module.table->start_sheet(sheet_width, sheet_height, size);
}

void draw_rule(rule_kind kind, double left, double right, double top, long marks)
{
  if (module.table != nullptr)
    module.table->draw_rule(kind, left, right, top, marks);
}

void draw_text(std::string_view utf8, std::span<const text_cell> cells, double top)
{
  if (module.table != nullptr)
    module.table->draw_text(utf8, cells, top);
}

void end_sheet()
{
  if (module.table != nullptr)
    module.table->end_sheet();
}

pdf_status finish() { return module.table == nullptr ? pdf_status::no_module : module.table->finish(); }

bool write_failed() { return module.table != nullptr && module.table->write_failed(); }

void drop()
{
  if (module.table != nullptr)
    module.table->drop();
}

}  // namespace pdf_surface

bool pdf_supported() { return true; }

}  // namespace gridlay
