/*
 * Builds test text, reads values back from the rig's screen, output and files, and lays out an
 * installed program. The readers leave the rig unchanged; install_in_usr changes both its files
 * and its executable path.
 */
#include "support/machine_helpers.h"

#include <algorithm>
#include <filesystem>

namespace chat3 {

std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string row_text(const Platform& p, int r) { return without_trailing_blanks(row_utf8(p, r)); }

// A longer handle is cut to 20 bytes.
std::string handle_field(std::string_view handle) {
  std::string f(handle);
  f.resize(20, ' ');
  return f;
}

// Bytes 0x34 0x12 give 0x1234. The casts to uint8_t stop bytes from 0x80 up being sign-extended,
// and at() throws if either byte is past the end.
uint16_t number_at(std::string_view bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(offset)) | static_cast<uint8_t>(bytes.at(offset + 1)) << 8);
}

// `what` must not be empty, or the search would never advance. "aa" stands twice in "aaaa".
size_t occurrences(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::vector<std::string> files_in_root(const MachineRig& m) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(m.root)) names.push_back(e.path().filename().string());
  // The directory iterator promises no order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

int bells_rung(const MachineRig& m) {
  const auto count = [](const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\a')); };
  return count(m.machine.terminal_output) + count(m.machine.stdout_output) + count(m.p.display.unsent);
}

std::string digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

std::string repeated(std::string_view text, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += text;
  return s;
}

void install_in_usr(MachineRig& m) {
  // The key file must go from the root, so that only the one under usr/share is left.
  std::filesystem::remove(m.host("CHAT3.KEY"));
  for (const char* f : {"CHAT3.KEY", "CHAT3.HLP", "CHAT.SEL"})
    m.write_host_file(std::string("usr/share/chat3/") + f, shipped_data_file(f));
  std::filesystem::create_directories(m.root + "/usr/bin");
  m.machine.exe_path = m.root + "/usr/bin/chat3";
}

}  // namespace chat3
