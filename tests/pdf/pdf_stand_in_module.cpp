// Stand-ins for the PDF output's drawing module, for the loader's refusals:
// one exports a drawing table of another interface version, the other no
// table at all (STAND_IN_VERSION not defined).
#include "pdf/pdf_drawing.hpp"

#ifdef STAND_IN_VERSION
extern "C" __attribute__((visibility("default")))
const gridlay::pdf_drawing::drawing_table gridlay_pdf_drawing{
    STAND_IN_VERSION, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
#else
extern "C" __attribute__((visibility("default"))) const int gridlay_pdf_stand_in = 0;
#endif
