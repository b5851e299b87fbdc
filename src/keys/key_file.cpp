// Reading CHAT3.KEY: key names to slots, function numbers and the PF labels.
#include "keys/key_file.h"

#include <array>
#include <string>

#include "base/errors.h"
#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "base/visible_text.h"
#include "keys/key_table.h"
#include "screen/labels.h"

namespace chat3 {
namespace {

constexpr std::string_view KEY_FILE_NAME = "CHAT3.KEY";
constexpr std::string_view NO_KEY_FILE = "キー定義ファイルが有りません。"_sjis;
constexpr std::string_view BAD_DEFINITION = "：キー定義に誤りがあります。"_sjis;
constexpr std::string_view QUIT_UNBOUND = "終了（機能４５）を割り付けてください。"_sjis;

constexpr std::array<std::string_view, 9> NAMED_KEYS = {"UP", "DO", "HE", "HO", "CL", "IN", "DE", "DU", "EN"};
constexpr int QUIT_FUNCTION = 45;

// The line as read, but a control byte in it must not act on the terminal at the exit.
[[noreturn]] void bad_line(std::string_view line) {
  throw FatalError{visible_text(line) + std::string(BAD_DEFINITION)};
}

// The function number of a field: 0 for anything that is not a decimal number or is above the last function;
// -1 for a negative number.
int function_number(std::string_view field) {
  bool negative = false;
  if (!field.empty() && (field[0] == '-' || field[0] == '+')) {
    negative = field[0] == '-';
    field.remove_prefix(1);
  }
  if (field.empty()) return 0;
  int n = 0;
  for (char ch : field) {
    if (ch < '0' || ch > '9') return 0;
    if (n <= FUNCTION_COUNT) n = n * 10 + (ch - '0');
  }
  if (negative) return n == 0 ? 0 : -1;
  return n > FUNCTION_COUNT ? 0 : n;
}

// The label field centred in six columns; characters that no longer fit are dropped.
Text<LABEL_BYTES> centred_label(std::string_view field) {
  Text<LABEL_BYTES> text;
  if (field.empty() || field[0] != ';') {
    for (size_t i = 0; i < field.size(); i += code_size(char_at(field, i))) text.append_char(char_at(field, i));
  }
  Text<LABEL_BYTES> out;
  for (size_t i = 0; i < (LABEL_BYTES - text.size()) / 2; ++i) out.append_char(' ');
  out.append(text.view());
  while (out.size() < LABEL_BYTES) out.append_char(' ');
  return out;
}

int function_key_slot(std::string_view digits) {
  if (digits.empty() || digits.size() > 2) return 0;
  int n = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n >= 1 && n <= 20 ? n : 0;
}

int control_key_slot(KeyState& keys, std::string_view rest) {
  if (rest.empty()) return 0;
  const int c = control_letter(char_at(rest, 0));
  const size_t x_size = code_size(char_at(rest, 0));
  if (c == 0) return 0;
  if (rest.size() == x_size) {
    if (keys.key_table[c + 30] != 0) return 0;
    return c + 30;
  }
  const int d = control_letter(char_at(rest, x_size));
  if (d == 0) return 0;
  if ((keys.key_table[c + 30] & 0x7F) != 0) return 0;
  int entry = 0;
  for (int i = 1; i <= PREFIX_ENTRIES && entry == 0; ++i)
    if (keys.prefix_keys[i] == c) entry = i;
  for (int i = 1; i <= PREFIX_ENTRIES && entry == 0; ++i)
    if (keys.prefix_keys[i] == 0) {
      keys.prefix_keys[i] = static_cast<uint8_t>(c);
      entry = i;
    }
  if (entry == 0) return 0;
  keys.key_table[c + 30] = PREFIX_MARK;
  return prefix_base(entry) + d;
}

}  // namespace

int key_name_to_slot(KeyState& keys, std::string_view name) {
  if (name.empty() || name.size() > KEY_NAME_BYTES) return 0;
  std::string upper(name);
  for (size_t i = 0; i < upper.size(); i += code_size(char_at(upper, i)))
    if (upper[i] >= 'a' && upper[i] <= 'z') upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
  const std::string_view n = upper;
  if (n[0] == 'F') return function_key_slot(n.substr(1));
  if (n[0] == '^') return control_key_slot(keys, n.substr(1));
  if (n.size() < 2) return 0;
  for (size_t i = 0; i < NAMED_KEYS.size(); ++i)
    if (n.substr(0, 2) == NAMED_KEYS[i]) return 21 + static_cast<int>(i);
  return 0;
}

void apply_key_line(KeyState& keys, Screen& screen, std::string_view line) {
  std::string_view rest = line;
  const std::string_view name = next_field(rest);
  if (name.empty() || name[0] == ';') return;
  const int slot = key_name_to_slot(keys, name);
  if (slot == 0) bad_line(line);
  const int f = function_number(next_field(rest));
  if (f < 0) bad_line(line);
  keys.key_table[slot] = static_cast<uint8_t>(f);
  if (slot <= 20) set_label_text(screen, slot, centred_label(next_field(rest)).view());
}

void load_key_definitions(KeyState& keys, Screen& screen, std::string_view program_dir) {
  Platform& p = screen.platform;
  keys.key_table.fill(0);
  keys.prefix_keys.fill(0);
  const std::string path = std::string(program_dir) + std::string(KEY_FILE_NAME);
  const int h = open_file(p, path, OpenMode::read);
  if (h < 0) {
    clear_error(p);
    throw FatalError{std::string(NO_KEY_FILE)};
  }
  LineText line;
  try {
    while (read_line(p, h, line)) apply_key_line(keys, screen, line.view());
  } catch (...) {
    close_file(p, h);
    throw;
  }
  const bool read_failed = error_pending(p);
  close_file(p, h);
  if (read_failed) {
    // A line over 1 KB or a read error: the file cannot be taken as it stands.
    std::string text(pending_error(p));
    clear_error(p);
    throw FatalError{text};
  }
  for (int s = 1; s <= KEY_SLOTS; ++s)
    if ((keys.key_table[s] & 0x7F) == QUIT_FUNCTION) return;
  throw FatalError{std::string(QUIT_UNBOUND)};
}

}  // namespace chat3
