// Shared by the file service's sources: its texts, path resolution and the wrapper of the
// machine's file operations that turns media failures into critical-error reports.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"

namespace chat3::files_detail {

// ファイルが有りません。
constexpr std::string_view TEXT_NO_FILE = "\x83t\x83@\x83""C\x83\x8b\x82\xaa\x97L\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81""B";
// パス名が誤りです。
constexpr std::string_view TEXT_BAD_PATH = "\x83p\x83X\x96\xbc\x82\xaa\x8c\xeb\x82\xe8\x82\xc5\x82\xb7\x81""B";
// ディスク容量限界です。
constexpr std::string_view TEXT_DISK_FULL = "\x83""f\x83""B\x83X\x83N\x97""e\x97\xca\x8c\xc0\x8a""E\x82\xc5\x82\xb7\x81""B";
// オープンされていないファイルをクローズしました。
constexpr std::string_view TEXT_CLOSE_UNOPENED = "\x83I\x81[\x83v\x83\x93\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x83t\x83@\x83""C\x83\x8b\x82\xf0\x83N\x83\x8d\x81[\x83Y\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81""B";
// ファイルが既に有ります。
constexpr std::string_view TEXT_EXISTS = "\x83t\x83@\x83""C\x83\x8b\x82\xaa\x8a\xf9\x82\xc9\x97L\x82\xe8\x82\xdc\x82\xb7\x81""B";
// アクセスが拒否されました。
constexpr std::string_view TEXT_ACCESS_DENIED = "\x83""A\x83N\x83Z\x83X\x82\xaa\x8b\x91\x94\xdb\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd\x81""B";
// ファイルを開きすぎです。
constexpr std::string_view TEXT_TOO_MANY_FILES = "\x83t\x83@\x83""C\x83\x8b\x82\xf0\x8aJ\x82\xab\x82\xb7\x82\xac\x82\xc5\x82\xb7\x81""B";
// オープンされていないファイルを使いました。
constexpr std::string_view TEXT_BAD_HANDLE = "\x83I\x81[\x83v\x83\x93\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x83t\x83@\x83""C\x83\x8b\x82\xf0\x8eg\x82\xa2\x82\xdc\x82\xb5\x82\xbd\x81""B";
// ドライブ指定が誤りです。
constexpr std::string_view TEXT_BAD_DRIVE = "\x83h\x83\x89\x83""C\x83u\x8ew\x92\xe8\x82\xaa\x8c\xeb\x82\xe8\x82\xc5\x82\xb7\x81""B";
// ファイルが大きすぎます。
constexpr std::string_view TEXT_TOO_BIG = TEXT_FILE_TOO_BIG;
// ディレクトリが空ではありません。
constexpr std::string_view TEXT_NOT_EMPTY = "\x83""f\x83""B\x83\x8c\x83N\x83g\x83\x8a\x82\xaa\x8b\xf3\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81""B";
// ファイル操作でエラーが発生しました。
constexpr std::string_view TEXT_FILE_ERROR = "\x83t\x83@\x83""C\x83\x8b\x91\x80\x8d\xec\x82\xc5\x83G\x83\x89\x81[\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81""B";
// このファイルはその操作用に開かれていません。
constexpr std::string_view TEXT_WRONG_MODE = "\x82\xb1\x82\xcc\x83t\x83@\x83""C\x83\x8b\x82\xcd\x82\xbb\x82\xcc\x91\x80\x8d\xec\x97p\x82\xc9\x8aJ\x82\xa9\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x81""B";
// ディスクが書き込み禁止です。
constexpr std::string_view TEXT_WRITE_PROTECTED = "\x83""f\x83""B\x83X\x83N\x82\xaa\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x8b\xd6\x8e~\x82\xc5\x82\xb7\x81""B";
// ドライブの準備ができていません。
constexpr std::string_view TEXT_NOT_READY = "\x83h\x83\x89\x83""C\x83u\x82\xcc\x8f\x80\x94\xf5\x82\xaa\x82\xc5\x82\xab\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x81""B";
// ディスクに書き込めません。
constexpr std::string_view TEXT_WRITE_FAULT = "\x83""f\x83""B\x83X\x83N\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81""B";
// ディスクが読み出せません。
constexpr std::string_view TEXT_READ_FAULT = "\x83""f\x83""B\x83X\x83N\x82\xaa\x93\xc7\x82\xdd\x8fo\x82\xb9\x82\xdc\x82\xb9\x82\xf1\x81""B";

// A DOS path taken apart and looked up on the host.
struct Resolved {
  char drive = 0;
  std::vector<std::string> host_names;  // the components as the host spells them
  std::string host;                     // full host path
  bool trailing_separator = false;
};

Drive* drive_of(Platform& p, char letter);
const Drive* drive_of(const Platform& p, char letter);
// Takes the path apart (drive, "\" and "/", "." and "..") and finds each component on the
// host, case-insensitively with an exact-case match first. false: no such drive.
bool resolve(const Platform& p, std::string_view dos_path, Resolved& out);

// The DOS form of one host name: Shift-JIS (UTF-8 names converted), ASCII letters upper-cased.
std::string dos_name(std::string_view host_name);
// Upper-cases ASCII letters of Shift-JIS text, never a trail byte.
std::string upper_sjis(std::string_view s);
// The host spelling of a name written in Shift-JIS (UTF-8 when it holds non-ASCII).
std::string host_name_of(std::string_view sjis_name);

// What the file service was doing when the machine failed: it chooses the critical-error
// code and the text of the pending error.
enum class FileJob { open_read, open_write, create, read, write, remove, rename, list, make_dir, change_dir };

// Failures of host_call; either way the pending error is set.
constexpr int HOST_FAILED = -1;
constexpr int HOST_IGNORED = -2;  // the handler said ignore: the transfer counts as done

bool is_write_job(FileJob job);
// The DOS date and time words of a host modification time (both 0 before 1980).
void dos_date_time(int64_t modified, uint16_t& date, uint16_t& time_word);
Machine& machine_of(const Platform& p);

// Runs `call`, one machine file operation (>= 0, or -errno), for `job` on `drive`. A write
// to a write-protected drive is refused before the machine is asked. Media-level failures
// go to the disk-error handler, which may retry, ignore, fail or throw; every other failure
// sets the pending error from its errno.
template <class Call>
auto host_call(Platform& p, FileJob job, char drive, const std::string& host, Call call) -> decltype(call());

// The write protection of a drive: EROFS, or 0.
int write_protection(const Platform& p, FileJob job, char drive);
// Handler round for one media failure: returns the action taken.
DiskErrorAction report_media_error(Platform& p, char drive, uint8_t code);
// The critical-error code of a failure, -1 when it is an ordinary one.
int media_code(const Platform& p, char drive, FileJob job, int err, const std::string& host);
// The pending error of a media failure; err is the host's errno behind it.
void set_media_text(Platform& p, uint8_t code, int err);
// The pending error for an ordinary failure.
void set_errno_error(Platform& p, int err, FileJob job, const std::string& host);
void set_errno_text(Platform& p, int err, FileJob job, const std::string& host);

template <class Call>
auto host_call(Platform& p, FileJob job, char drive, const std::string& host, Call call) -> decltype(call()) {
  for (;;) {
    const int refused = write_protection(p, job, drive);
    const auto r = refused ? -refused : call();
    if (r >= 0) return r;
    const int err = static_cast<int>(-r);
    const int code = media_code(p, drive, job, err, host);
    if (code < 0) {
      set_errno_error(p, err, job, host);
      return HOST_FAILED;
    }
    switch (report_media_error(p, drive, static_cast<uint8_t>(code))) {
      case DiskErrorAction::retry: continue;
      case DiskErrorAction::ignore:
        // Only a transfer can be passed over; anything else fails as it must.
        if (job == FileJob::read || job == FileJob::write) return HOST_IGNORED;
        [[fallthrough]];
      case DiskErrorAction::fail:
        set_media_text(p, static_cast<uint8_t>(code), err);
        return HOST_FAILED;
    }
  }
}

}  // namespace chat3::files_detail
