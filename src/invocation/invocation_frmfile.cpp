// Layout-file mode: the layout file becomes an argument list.
#include "invocation/invocation.hpp"

namespace gridlay {

int load_frmfile(int argc, const char* const* argv)
{
  const char* name = "";
  if (argc > 2)
    name = argv[2][0] == '+' ? (argc > 3 ? argv[3] : "") : argv[2];
  text_file layout;
  if (name[0] == '\0' || !open_text_file(layout, name))
    fatal(texts::frm_missing, name);
  close_text_file(layout);
  return format_table(2, argv);
}

}  // namespace gridlay
