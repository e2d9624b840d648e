// Field specifications: argvv and the field table.
#include "invocation/invocation.hpp"
#include "layout/layout.hpp"

namespace gridlay {

argvv_record argvv;
field_table_record field_table;

void reset_fields()
{
  argvv = argvv_record{};
  field_table = field_table_record{};
}

void add_positional(const char* argument)
{
  if (argvv.count < argvv.entries.size())
    argvv.entries[argvv.count] = argument;
  ++argvv.count;
  debug_print(1, texts::tag_c_argvv, static_cast<i16>(argvv.count - 1), argument);
}

void build_field_table() {}

std::string_view data_file_name() { return argvv.count > 1 ? argvv.entries[1] : std::string_view(""); }

}  // namespace gridlay
