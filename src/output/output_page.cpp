// Pagination, groups and rules.
#include "output/output.hpp"

namespace gridlay {

page_state_record page_state;

void reset_page_state() { page_state = page_state_record{}; }

void open_table() {}

void check_group() {}

void fit_row(i16 printed_lines) { (void)printed_lines; }

void close_row() {}

}  // namespace gridlay
