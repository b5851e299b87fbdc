// Quiet drive and directory checks, and "\..\" in paths. Every check puts back the current
// drive and directories and leaves the reason in the pending error (empty when all is well).
#pragma once
#include <string>
#include <string_view>

#include "base/text.h"
#include "disk/disk_state.h"

namespace chat3 {

constexpr int DRIVE_OK = 0;
constexpr int DRIVE_WRITE_PROTECTED = 1;
constexpr int DRIVE_DISK_ERROR = 2;
constexpr int DRIVE_MISSING = 3;

// letter 0 or not a letter: the current drive.
int drive_status(DiskState& d, Platform& p, char letter);
// The drive of the path passes the writable check, made in the path's directory part.
bool drive_writable_at(DiskState& d, Platform& p, std::string_view path);
bool directory_exists(DiskState& d, Platform& p, char drive, std::string_view rest);
// The drive passes the check, made in the directory part of the path's first word, and that
// directory exists.
bool path_readable(DiskState& d, Platform& p, std::string_view path);
bool path_writable(DiskState& d, Platform& p, std::string_view path);
// A:\CHAT\..\BIN\ -> A:\BIN\ .
std::string resolve_parent_steps(std::string_view path);

// A path written as the host writes it ("/tmp/x", "~/chat", ".", "../env", "sub/log"); a DOS
// path has a drive part or uses "\" alone.
bool is_host_path(std::string_view path);
enum class HostPathMapping { mapped, outside_every_drive, unusable };
// The DOS path of the drive that holds a host path (Shift-JIS, as typed): a relative one is
// taken from `base_dir` (a host directory), "~" is $HOME. unusable: "~" without a home.
HostPathMapping dos_path_of_host_text(Platform& p, std::string_view path, const std::string& base_dir,
                                      std::string& dos);
// The host directory that the current directory of the current drive names.
std::string current_host_directory(Platform& p);

// Shift-JIS aware helpers: ASCII letters upper-cased (double-byte characters untouched), the
// text up to and including its last "\" or ":" (empty when there is neither), whether the
// last character is c (a trail byte that looks like c does not count), and the text with a
// "\" at its end.
std::string upper_ascii(std::string_view text);
std::string_view directory_part(std::string_view path);
bool ends_with_char(std::string_view text, KeyCode c);
std::string with_backslash(std::string_view directory);

}  // namespace chat3
