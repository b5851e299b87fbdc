// allow_list_check [--sjis] FILE: reads what a program wrote to its terminal and says
// whether every byte is one of the program's own forms (exit 0) or where the first that is
// not stands (exit 1). The end-to-end tests run it on a pane's captured output.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "support/allow_list.h"

int main(int argc, char** argv) {
  chat3::test::AllowList list;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sjis") == 0) list.sjis_output = true;
    else path = argv[i];
  }
  if (path == nullptr) {
    std::fprintf(stderr, "usage: allow_list_check [--sjis] FILE\n");
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "allow_list_check: cannot read %s\n", path);
    return 2;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why = chat3::test::allow_list_feed(list, bytes);
  if (why.empty()) why = chat3::test::allow_list_finish(list);
  if (why.empty()) {
    std::printf("%zu bytes, all allowed\n", bytes.size());
    return 0;
  }
  std::printf("%s\n", why.c_str());
  return 1;
}
