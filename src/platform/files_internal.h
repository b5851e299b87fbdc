// Shared by the file service's sources: its texts, path resolution and the wrapper of the
// machine's file operations that turns media failures into critical-error reports.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/sjis_literal.h"
#include "platform/files.h"
#include "platform/machine.h"

namespace chat3::files_detail {

constexpr std::string_view TEXT_NO_FILE = "ファイルが有りません。"_sjis;
constexpr std::string_view TEXT_BAD_PATH = "パス名が誤りです。"_sjis;
constexpr std::string_view TEXT_DISK_FULL = "ディスク容量限界です。"_sjis;
constexpr std::string_view TEXT_CLOSE_UNOPENED = "オープンされていないファイルをクローズしました。"_sjis;
constexpr std::string_view TEXT_EXISTS = "ファイルが既に有ります。"_sjis;
constexpr std::string_view TEXT_ACCESS_DENIED = "アクセスが拒否されました。"_sjis;
constexpr std::string_view TEXT_TOO_MANY_FILES = "ファイルを開きすぎです。"_sjis;
constexpr std::string_view TEXT_BAD_HANDLE = "オープンされていないファイルを使いました。"_sjis;
constexpr std::string_view TEXT_BAD_DRIVE = "ドライブ指定が誤りです。"_sjis;
constexpr std::string_view TEXT_TOO_BIG = TEXT_FILE_TOO_BIG;
constexpr std::string_view TEXT_NOT_EMPTY = "ディレクトリが空ではありません。"_sjis;
constexpr std::string_view TEXT_FILE_ERROR = "ファイル操作でエラーが発生しました。"_sjis;
constexpr std::string_view TEXT_WRONG_MODE = "このファイルはその操作用に開かれていません。"_sjis;
constexpr std::string_view TEXT_WRITE_PROTECTED = "ディスクが書き込み禁止です。"_sjis;
constexpr std::string_view TEXT_NOT_READY = "ドライブの準備ができていません。"_sjis;
constexpr std::string_view TEXT_WRITE_FAULT = "ディスクに書き込めません。"_sjis;
constexpr std::string_view TEXT_READ_FAULT = "ディスクが読み出せません。"_sjis;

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
// A host name in Shift-JIS, its case as the host has it.
std::string sjis_spelling(std::string_view host_name);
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

// An open handle, or nullptr; readable() also sets the pending error for a bad handle.
OpenFile* file_of(Platform& p, int h);
OpenFile* readable(Platform& p, int h);

// A read handle's window of its file (file_reading.cpp).
size_t window_end(const OpenFile& f);
bool window_holds(Platform& p, OpenFile& f, size_t at);  // the window holds byte `at`, read there if need be
// The file's size as the host has it now: growth is read on to, a shrink is marked.
void refresh_size(Platform& p, OpenFile& f);
void take_status(Platform& p, OpenFile& f, const FileInfo& st);  // the same from a status just read
// Opens a read handle on its first window and decides whether the file reads as UTF-8;
// false with the pending error set.
bool load_first_window(Platform& p, OpenFile& f);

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
