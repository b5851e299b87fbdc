// Quiet drive and directory checks and the "\..\" resolution.
#include "disk/paths.h"

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "disk/disk_errors.h"
#include "platform/charset.h"

namespace chat3 {
namespace {

constexpr std::string_view TEXT_DRIVE = "ドライブ"_sjis;
constexpr std::string_view TEXT_NOT_EXIST = "が存在しません"_sjis;

char upper_letter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The current directory of a drive as a path from its root that ends in "\".
std::string directory_of(const Platform& p, char drive) { return with_backslash(current_directory(p, drive).view()); }

void set_pending(Platform& p, std::string_view text) {
  clear_error(p);
  if (!text.empty()) set_error(p, text);
}

// The directory a check is about, from the drive's root and ending in "\": `rest` when it
// is absolute, else below the drive's current directory.
std::string target_directory(const Platform& p, char drive, std::string_view rest) {
  std::string target = (!rest.empty() && rest[0] == '\\') ? std::string(rest) : directory_of(p, drive) + std::string(rest);
  return upper_ascii(with_backslash(target));
}

// Writability with the test file in `directory` of the drive, never touching a file of that
// name that someone else owns.
void try_test_file(Platform& p, char drive, std::string_view directory) {
  const std::string path = std::string(1, drive) + ":" + std::string(directory) + std::string(WRITE_TEST_NAME);
  if (file_exists(p, path)) {
    // Opening for update asks for write access without changing a byte.
    const int h = open_file(p, path, OpenMode::update);
    if (h >= 0) close_file(p, h);
    return;
  }
  const int h = create_new_file(p, path);
  if (h >= 0) {
    close_file(p, h);
    delete_file(p, path);
  }
}

// The drive and the directory part of a path: the drive letter (the current drive when
// there is no drive part) and what follows the drive part.
struct DrivePath {
  char drive;
  std::string_view rest;
};

DrivePath split_drive(const Platform& p, std::string_view dir) {
  const char first = dir.empty() ? '\0' : upper_letter(dir[0]);
  if (dir.size() >= 2 && dir[1] == ':' && first >= 'A' && first <= 'Z') return {first, dir.substr(2)};
  return {current_drive(p), dir};
}

// The drive status, the test being made in `directory` of the drive (its current directory
// when empty).
int status_in(DiskState& d, Platform& p, char letter, std::string_view directory) {
  letter = upper_letter(letter);
  if (letter < 'A' || letter > 'Z') letter = current_drive(p);
  const char d0 = current_drive(p);
  clear_error(p);
  d.disk_error_code = 0;
  if (!set_drive(p, letter) || current_drive(p) != letter) {
    if (current_drive(p) != d0) set_drive(p, d0);
    std::string text(TEXT_DRIVE);
    text += '(';
    text += letter;
    text += ":)";
    text += TEXT_NOT_EXIST;
    set_pending(p, text);
    return DRIVE_MISSING;
  }
  d.checking_drive = true;
  try_test_file(p, letter, directory.empty() ? directory_of(p, letter) : std::string(directory));
  d.checking_drive = false;
  int status = DRIVE_DISK_ERROR;
  switch (d.disk_error_code) {
    case 0: status = DRIVE_OK; break;
    case 1: status = DRIVE_WRITE_PROTECTED; break;
    case 2:
    case 3: status = DRIVE_MISSING; break;
    default: break;
  }
  set_pending(p, d.disk_error_text.view());
  set_drive(p, d0);
  clear_disk_error(d);
  return status;
}

// The drive status, the test being made where the path points: the current directory may be
// read-only while the directory checked is not, or the other way round.
int status_where(DiskState& d, Platform& p, const DrivePath& where) {
  return status_in(d, p, where.drive, target_directory(p, where.drive, where.rest));
}

bool path_usable(DiskState& d, Platform& p, std::string_view path, bool for_writing) {
  size_t i = 0;
  while (i < path.size() && is_blank_code(char_at(path, i))) i += code_size(char_at(path, i));
  size_t end = i;
  while (end < path.size() && !(char_at(path, end) <= 0x20 || char_at(path, end) == 0x8140))
    end += code_size(char_at(path, end));
  const DrivePath where = split_drive(p, directory_part(path.substr(i, end - i)));
  const int status = status_where(d, p, where);
  if (!(status == DRIVE_OK || (!for_writing && status == DRIVE_WRITE_PROTECTED))) return false;
  return directory_exists(d, p, where.drive, where.rest);
}

}  // namespace

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size();) {
    const int n = code_size(char_at(out, i));
    if (n == 1) out[i] = upper_letter(out[i]);
    i += n;
  }
  return out;
}

std::string with_backslash(std::string_view dir) {
  std::string s(dir);
  if (!ends_with_char(s, '\\')) s += '\\';
  return s;
}

bool ends_with_char(std::string_view text, KeyCode c) {
  return !text.empty() && char_at(text, last_char_start(text)) == c;
}

std::string_view directory_part(std::string_view path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size();) {
    const KeyCode c = char_at(path, i);
    i += code_size(c);
    if (c == '\\' || c == ':') cut = i;
  }
  return path.substr(0, cut);
}

int drive_status(DiskState& d, Platform& p, char letter) { return status_in(d, p, letter, {}); }

bool drive_writable_at(DiskState& d, Platform& p, std::string_view path) {
  return status_where(d, p, split_drive(p, directory_part(path))) == DRIVE_OK;
}

bool directory_exists(DiskState& d, Platform& p, char drive, std::string_view rest) {
  d.checking_path = true;
  const char d0 = current_drive(p);
  const std::string p0 = directory_of(p, d0);
  d.checking_path = false;

  drive = upper_letter(drive);
  const std::string target = target_directory(p, drive, rest);

  set_drive(p, drive);
  const std::string p1 = directory_of(p, drive);
  // The host takes the path without its closing "\" (the root excepted).
  const std::string request = target.size() > 1 ? target.substr(0, target.size() - 1) : target;
  const bool exists = change_directory(p, request) && directory_of(p, drive) == target;
  std::string result;
  if (!exists) result = "(" + std::string(rest) + ")" + std::string(TEXT_NOT_EXIST);

  d.checking_path = true;
  change_directory(p, p1.size() > 1 ? p1.substr(0, p1.size() - 1) : p1);
  set_drive(p, d0);
  change_directory(p, p0.size() > 1 ? p0.substr(0, p0.size() - 1) : p0);
  d.checking_path = false;

  set_pending(p, result);
  return exists;
}

bool path_readable(DiskState& d, Platform& p, std::string_view path) { return path_usable(d, p, path, false); }

bool path_writable(DiskState& d, Platform& p, std::string_view path) { return path_usable(d, p, path, true); }

// A "/" is never a trail byte.
bool is_host_path(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return false;
  return path == "." || path == ".." || path == "~" || path.find('/') != std::string_view::npos;
}

HostPathMapping dos_path_of_host_text(Platform& p, std::string_view path, const std::string& base_dir,
                                      std::string& dos) {
  if (path.empty()) return HostPathMapping::unusable;
  std::string host = sjis_to_utf8(path);  // names as the host spells them
  if (host == "~" || host.rfind("~/", 0) == 0) {
    const std::string home = environment_variable(p, "HOME");
    if (home.empty()) return HostPathMapping::unusable;
    host = home + host.substr(1);
  } else if (host.front() != '/') {
    host = base_dir + "/" + host;
  }
  if (!dos_path_of(p, host, dos)) return HostPathMapping::outside_every_drive;
  return HostPathMapping::mapped;
}

std::string current_host_directory(Platform& p) {
  const char drive = current_drive(p);
  std::string host;
  if (!host_path_of(p, std::string(1, drive) + ":" + with_backslash(current_directory(p, drive).view()), host))
    return p.machine->working_directory();
  return host;
}

std::string resolve_parent_steps(std::string_view path) {
  constexpr std::string_view STEP = "\\..\\";
  std::string s(path);
  for (size_t n; (n = find_text(s, STEP)) != std::string::npos;) {
    const std::string_view before = std::string_view(s).substr(0, n);
    std::string head(directory_part(before));
    // At a root there is no name to remove: the root stays.
    if (head.size() == before.size()) head += '\\';
    s = head + s.substr(n + STEP.size());
  }
  return s;
}

}  // namespace chat3
