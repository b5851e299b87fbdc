// The process entry on the host: the arguments as the command tail, the real machine.
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <exception>
#include <memory>

#include "app/program.h"
#include "platform/charset.h"
#include "platform/host_machine.h"
#include "app/run_state.h"

namespace chat3 {
namespace {

bool codeset_is(const char* codeset, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (strcasecmp(codeset, n) == 0) return true;
  return false;
}

// The arguments joined by single blanks, from the locale's charset to Shift-JIS.
std::string command_tail_of(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  const char* codeset = nl_langinfo(CODESET);
  if (codeset_is(codeset, {"SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI"})) return tail;
  if (codeset_is(codeset, {"UTF-8", "UTF8"}) || looks_like_utf8(tail)) return utf8_to_sjis(tail);
  return tail;
}

}  // namespace

int host_main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  auto machine = std::make_unique<HostMachine>();
  auto rs = std::make_unique<RunState>();
  // A tail too long for the buffer stays empty: the program then runs without options, as it
  // does for any tail over 80 bytes.
  rs->command_tail.assign(command_tail_of(argc, argv));
  return run_program(*rs, *machine);
}

}  // namespace chat3
