// The keyboard context that picks a key's function table, and the view over the upper screen.
#pragma once
#include <cstdint>

namespace chat3 {

enum class KeyboardMode : uint8_t { input_line, dialog_field, chooser };

enum class ViewMode : uint8_t { none, backscroll, file_view };

}  // namespace chat3
