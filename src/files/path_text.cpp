#include "files/path_text.h"

#include <string>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "disk/paths.h"
#include "platform/files.h"

namespace chat3 {
namespace {

constexpr std::string_view SHORTENED = "･･"_sjis;
constexpr size_t TITLE_DIRECTORY_MAX = 14;
constexpr size_t TITLE_TAIL = 12;

bool is_drive_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The last "." of a name, which a trail byte never is.
size_t last_dot(std::string_view name) {
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < name.size(); i += char_bytes(name, i))
    if (name[i] == '.') dot = i;
  return dot;
}

}  // namespace

Text<80> completed_directory(std::string_view typed) {
  std::string path(typed);
  if (path.size() == 1 && is_drive_letter(static_cast<uint8_t>(path[0]))) path += ':';
  if (!path.empty() && !ends_with_char(path, '\\') && !ends_with_char(path, ':')) path += '\\';
  Text<80> out;
  if (!out.assign(path)) out.assign(typed);  // 80 bytes already: too long to be valid anyway
  return out;
}

Text<80> with_default_extension(std::string_view typed, std::string_view extension) {
  Text<80> out(typed);
  const std::string_view name = typed.substr(directory_part(typed).size());
  if (find_char(name, '.') == std::string_view::npos) out.append(extension);
  return out;
}

Text<80> chooser_title(char drive, std::string_view directory) {
  Text<80> title;
  title.append_char(static_cast<uint8_t>(drive));
  title.append_char(':');
  if (directory.size() <= TITLE_DIRECTORY_MAX) {
    title.append(directory);
    return title;
  }
  // The last 12 bytes, less one when they would begin inside a double-byte character.
  size_t from = 0;
  while (directory.size() - from > TITLE_TAIL) from += char_bytes(directory, from);
  title.append(SHORTENED);
  title.append(directory.substr(from));
  return title;
}

bool is_program_file(const FindEntry& entry) {
  if (entry.attributes & ATTR_DIRECTORY) return false;
  const std::string_view name = entry.name.view();
  const size_t dot = last_dot(name);
  if (dot == std::string_view::npos) return false;
  const std::string extension = upper_ascii(name.substr(dot + 1));
  return extension == "COM" || extension == "EXE";
}

bool is_dos_name_component(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<uint8_t>(name[i]);
    if (is_lead_byte(b) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7f || b == '\\' || b == '/' || b == ':') return false;
  }
  return true;
}

Text<80> chooser_item(std::string_view name) {
  Text<80> item;
  const size_t dot = last_dot(name);
  if (name == "." || name == ".." || dot == std::string_view::npos) {
    item.assign(name);
    return item;
  }
  item.append(name.substr(0, dot));
  item.append_char(' ');
  item.append(name.substr(dot + 1));
  return item;
}

}  // namespace chat3
