// The PDF output's drawing surface in a build without cairo and pango: there
// is none, and a run that asks for a PDF is told so.
#include "pdf/pdf_draw.hpp"

namespace gridlay {

namespace pdf_surface {

pdf_status start(const pdf_options&, pdf_sink) { return pdf_status::unsupported; }
void start_sheet(double, double, double) {}
void draw_rule(rule_kind, double, double, double, long) {}
void draw_text(std::string_view, std::span<const text_cell>, double) {}
void end_sheet() {}
pdf_status finish() { return pdf_status::unsupported; }
bool write_failed() { return false; }
void drop() {}

}  // namespace pdf_surface

bool pdf_supported() { return false; }

}  // namespace gridlay
