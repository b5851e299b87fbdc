// Small readers and makers the tests share: text without its trailing blanks, a screen row as
// text, a 20-byte handle field, a number of the settings file, texts counted, the files of
// C:\, the bells rung, runs of test text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/machine_rig.h"

namespace chat3 {

std::string without_trailing_blanks(std::string s);
// Row r (1 to 25) as UTF-8, trailing blanks cut.
std::string row_text(const Platform& p, int r);
// A handle as the member list, the windows and the speaker split hold it: 20 bytes, blank-padded.
std::string handle_field(std::string_view handle);
// The 16-bit little-endian number at `offset` of a settings block or file.
uint16_t number_at(std::string_view bytes, size_t offset);
// How often `what` stands in `text`, not overlapping.
size_t occurrences(std::string_view text, std::string_view what);
// The names in the temporary directory behind C:\, sorted.
std::vector<std::string> files_in_root(const MachineRig& m);
// Every bell rung: on the terminal, on standard output and still waiting to be sent.
int bells_rung(const MachineRig& m);
// "0123456789012...": n bytes whose positions can be read off.
std::string digits(int n);
// `text` n times over.
std::string repeated(std::string_view text, int n);
// The program installed: in <root>/usr/bin with nothing beside it, its shipped files in
// <root>/usr/share/chat3.
void install_in_usr(MachineRig& m);

}  // namespace chat3
