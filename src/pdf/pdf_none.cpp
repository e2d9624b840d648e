// The PDF output in a build without its drawing module (no cairo and pango,
// or a static program, which cannot load one): there is no drawing, and a
// run that asks for a PDF is told why.
#include "pdf/pdf_module.hpp"

namespace gridlay {

namespace pdf_drawing {

pdf_status start_document(const pdf_options&, pdf_sink, const drawing_table*&) { return pdf_status::unsupported; }
bool finish_document() { return false; }
bool document_write_failed() { return false; }
void drop_document() {}

}  // namespace pdf_drawing

bool pdf_supported() { return false; }

void use_pdf_module(std::string_view) {}

std::string_view pdf_module_failure() { return GRIDLAY_PDF_MISSING; }

std::string_view pdf_font_refusal() { return {}; }

}  // namespace gridlay
