// The key service: pushed key, type-ahead, the special-key strings and the Shift and Ctrl
// state as the program sees it.
#include "platform/keyboard.h"

#include <algorithm>
#include <utility>

#include "base/sjis_literal.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace chat3 {

namespace {

constexpr const char* UNKNOWN_SYMBOL = "異常なキーシンボルでキー割り当てしました。"_sjis;

constexpr std::string_view KEY_NAMES[SPECIAL_KEY_COUNT] = {
    "PF1",  "PF2",  "PF3",  "PF4",  "PF5",   "PF6",   "PF7",   "PF8",   "PF9",  "PF10", "PF11",
    "PF12", "PF13", "PF14", "PF15", "PF16",  "PF17",  "PF18",  "PF19",  "PF20", "PGUP", "PGDOW",
    "INS",  "DEL",  "CSUP", "CSDOW", "CSLEF", "CSRIG", "HOME", "END",   "EXEC"};

constexpr size_t TYPE_AHEAD_BYTES = 80;

KeyCode take_char(std::string& s) {
  const KeyCode c = char_at(s, 0);
  s.erase(0, code_size(c));
  return c;
}

std::string code_bytes(KeyCode c) {
  std::string s;
  if (c > 0xFF) s += static_cast<char>(c >> 8);
  s += static_cast<char>(c & 0xFF);
  return s;
}

void set_key_string(KeyTable& table, int key, std::string_view bytes) {
  auto* slot = table.data() + key * KEY_STRING_BYTES;
  std::fill(slot, slot + KEY_STRING_BYTES, 0);
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), KEY_STRING_BYTES), slot);
}

// A key not from the keyboard: whatever modifier came with the last key is over.
void forget_modifiers(Keyboard& kb) {
  kb.shift = kb.ctrl = false;
  kb.announced = false;
}

}  // namespace

std::string_view special_key_name(int key) {
  return key >= 0 && key < SPECIAL_KEY_COUNT ? KEY_NAMES[key] : std::string_view{};
}

KeyTable default_key_table() {
  KeyTable t{};
  set_key_string(t, CSUP, "\x1e");
  set_key_string(t, CSDOW, "\x1f");
  set_key_string(t, CSLEF, "\x1d");
  set_key_string(t, CSRIG, "\x1c");
  set_key_string(t, DEL, "\x7f");
  set_key_string(t, EXEC, "\r");
  return t;
}

std::string key_string(const Keyboard& kb, int key) {
  if (key < 0 || key >= SPECIAL_KEY_COUNT) return {};
  const auto* slot = kb.table.data() + key * KEY_STRING_BYTES;
  const auto* end = std::find(slot, slot + KEY_STRING_BYTES, 0);
  return std::string(slot, end);
}

namespace {

// The pushed key, the type-ahead or what a special key still has to hand out.
bool take_waiting_key(Keyboard& kb, KeyCode& key) {
  key = 0;
  if (kb.pushed != 0) {
    key = kb.pushed;
    kb.pushed = 0;
    forget_modifiers(kb);
    return true;
  }
  if (!kb.typeahead.empty()) {
    key = take_char(kb.typeahead);
    forget_modifiers(kb);
    return true;
  }
  if (!kb.delivering.empty()) {
    key = take_char(kb.delivering);
    return true;
  }
  return false;
}

// The next key of the events already decoded.
bool take_event_key(Keyboard& kb, KeyCode& key) {
  while (!kb.events.empty()) {
    const InputEvent& ev = kb.events.front();
    std::string bytes;
    if (ev.kind == InputEvent::text && ev.code != 0) bytes = code_bytes(ev.code);
    if (ev.kind == InputEvent::special) bytes = key_string(kb, ev.key);
    if (ev.kind == InputEvent::paste) {
      kb.events.pop_front();
      kb.taken_paste = kb.pastes.empty() ? std::string() : std::move(kb.pastes.front());
      if (!kb.pastes.empty()) kb.pastes.pop_front();
      forget_modifiers(kb);
      key = PASTE_KEY;
      return true;
    }
    if (bytes.empty()) {  // not a key, or a special key with nothing assigned
      kb.events.pop_front();
      continue;
    }
    // The program decides the Shift state between polls, so a shifted key is announced
    // one poll ahead of its bytes.
    if ((ev.mods & MOD_SHIFT) && !kb.announced) {
      kb.shift = true;
      kb.announced = true;
      return false;
    }
    kb.announced = false;
    kb.shift = (ev.mods & MOD_SHIFT) != 0;
    kb.ctrl = (ev.mods & MOD_CTRL) != 0;
    kb.delivering_mods = ev.mods;
    kb.events.pop_front();
    kb.plain_console = false;  // the key the plain console waited for: the screen comes back
    kb.delivering = std::move(bytes);
    key = take_char(kb.delivering);
    return true;
  }
  // Where the terminal reports the real modifier keys, the key's own modifiers last only
  // until its bytes are out.
  if (kb.kitty && !kb.announced) kb.shift = kb.ctrl = false;
  return false;
}

}  // namespace

bool poll_key(Platform& p, KeyCode& key) {
  Keyboard& kb = p.keyboard;
  if (take_waiting_key(kb, key)) return true;
  if (p.machine != nullptr) take_terminal_input(p);
  return take_event_key(kb, key);
}

bool take_queued_key(Platform& p, KeyCode& key) {
  Keyboard& kb = p.keyboard;
  return take_waiting_key(kb, key) || take_event_key(kb, key);
}

std::string take_paste(Platform& p) { return std::exchange(p.keyboard.taken_paste, {}); }

void queue_paste(Platform& p, std::string_view text) {
  Keyboard& kb = p.keyboard;
  kb.pastes.emplace_front(text);
  InputEvent ev;
  ev.kind = InputEvent::paste;
  kb.events.push_front(ev);
}

void push_key(Platform& p, KeyCode code) { p.keyboard.pushed = code; }

void type_ahead(Platform& p, std::string_view text) {
  if (text.size() > TYPE_AHEAD_BYTES) return;
  p.keyboard.typeahead.assign(text);
}

bool assign_keys(Platform& p, std::string_view items) {
  bool ok = true;
  size_t pos = 0;
  while (pos <= items.size()) {
    size_t end = items.find(' ', pos);
    if (end == std::string_view::npos) end = items.size();
    const std::string_view item = items.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    const size_t dash = item.find('-');
    const std::string_view symbol = item.substr(0, dash);
    const auto* found = std::find(std::begin(KEY_NAMES), std::end(KEY_NAMES), symbol);
    if (dash == std::string_view::npos || found == std::end(KEY_NAMES)) {
      if (ok) set_error(p, UNKNOWN_SYMBOL);
      ok = false;
      continue;
    }
    set_key_string(p.keyboard.table, static_cast<int>(found - std::begin(KEY_NAMES)), item.substr(dash + 1));
  }
  return ok;
}

KeyTable save_key_table(const Platform& p) { return p.keyboard.table; }

void restore_key_table(Platform& p, const KeyTable& table) { p.keyboard.table = table; }

bool ctrl_down(Platform& p) { return p.keyboard.ctrl || (p.keyboard.kitty && p.keyboard.ctrl_held); }

bool shift_down(Platform& p) { return p.keyboard.shift || (p.keyboard.kitty && p.keyboard.shift_held); }

bool shift_key_held(Platform& p) { return p.keyboard.kitty && shift_down(p); }

bool ctrl_key_held(Platform& p) { return p.keyboard.kitty && ctrl_down(p); }

}  // namespace chat3
