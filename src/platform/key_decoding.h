// Shared by the key decoder's sources: putting key events into the keyboard's queue, and the
// sequence decoders the byte decoder hands a whole CSI or SS3 sequence to.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/keyboard.h"

namespace chat3::key_detail {

void push(Keyboard& kb, const InputEvent& ev);
void emit_text(Keyboard& kb, KeyCode code, uint8_t mods = 0);
void emit_special(Keyboard& kb, int key, uint8_t mods);
// Function key n (1..20). Shift+F1-F10 are PF11-PF20; F11-F20 stand for the shifted keys.
void emit_function_key(Keyboard& kb, int n, uint8_t mods);
void emit_unicode(Keyboard& kb, char32_t u, uint8_t mods);

// A whole CSI sequence (its parameter bytes and final) or SS3 sequence, as events.
void decode_csi(Keyboard& kb, std::string_view params, char final);
void decode_ss3(Keyboard& kb, int mod_param, char final);

}  // namespace chat3::key_detail
