// The texts of the path prompts and the file chooser, worked out apart from the screen.
#pragma once
#include <string_view>

#include "base/sjis_literal.h"
#include "base/text.h"

namespace chat3 {

struct FindEntry;

constexpr std::string_view BAD_PATH_TEXT = "パス名に誤りが有ります"_sjis;

// A directory as typed, completed: "b" -> "b:", "C:\LOG" -> "C:\LOG\", "" stays empty.
Text<80> completed_directory(std::string_view typed);
// `extension` (".SEL") added when the name after the last "\" or ":" has no ".".
Text<80> with_default_extension(std::string_view typed, std::string_view extension);
// The chooser's title: the drive, ":" and the directory (which begins and ends with "\"),
// a directory over 14 bytes shown as "･･" and its last 12 bytes.
Text<80> chooser_title(char drive, std::string_view directory);
// Programs are never offered: files whose extension is COM or EXE.
bool is_program_file(const FindEntry& entry);
// A host name that stays one name when it is put after a DOS directory: no "\", "/" or ":"
// outside a double-byte character, and no control byte.
bool is_dos_name_component(std::string_view name);
// The name as the chooser shows it: "NOTE.TXT" -> "NOTE TXT"; "." and ".." as they are.
Text<80> chooser_item(std::string_view name);

}  // namespace chat3
