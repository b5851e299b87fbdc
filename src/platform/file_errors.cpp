// How host failures of the file service become critical-error reports or pending errors.
#include <cerrno>

#include "platform/files_internal.h"
#include "platform/platform.h"

namespace chat3 {

namespace files_detail {

// Sorts the errno of a failed host call into two kinds. media_code gives a critical-error code for
// failures of the medium, which report_media_error puts to the installed handler and
// set_media_text puts into words; its -1 leaves the failure to set_errno_error, which only sets
// the pending error. The job matters as well as the errno, since the same errno can mean different
// things for reading, writing and creating.
bool is_write_job(FileJob job) {
  return job == FileJob::open_write || job == FileJob::create || job == FileJob::write || job == FileJob::remove ||
         job == FileJob::rename || job == FileJob::make_dir;
}

Machine& machine_of(const Platform& p) { return *p.machine; }

int write_protection(const Platform& p, FileJob job, char drive) {
  // A write-protected drive refuses before the host is asked, like the diskette's tab.
  const Drive* d = drive_of(p, drive);
  return d && d->read_only && is_write_job(job) ? EROFS : 0;
}

namespace {

bool is_directory(const Platform& p, const std::string& host) {
  FileInfo info;
  return machine_of(p).path_status(host, info) == 0 && info.kind == FileKind::directory;
}

}  // namespace

// ENOENT counts as a media failure only when the drive's root is gone. With the root "/mnt/a" and
// the file "/mnt/a/X.TXT" missing, the result is 0x02 if "/mnt/a" is no directory now, and -1 if
// it still is.
int media_code(const Platform& p, char drive, FileJob job, int err, const std::string& host) {
  switch (err) {
    case EROFS: return 0x00;
    case ENOMEDIUM: case ENODEV: case ENXIO: return 0x02;
    case EIO: return is_write_job(job) ? 0x0A : 0x0B;
    case ENOENT: {
      const Drive* d = drive_of(p, drive);
      if (!d) return -1;
      if (host == d->host_root) return 0x02;
      return is_directory(p, d->host_root) ? -1 : 0x02;
    }
    default: return -1;
  }
}

DiskErrorAction report_media_error(Platform& p, char drive, uint8_t code) {
  // With no handler installed nobody can choose retry or ignore, so the failure stands.
  if (!p.files.on_disk_error) return DiskErrorAction::fail;
  DiskErrorReport r;
  r.code = code;
  r.drive = drive;
  r.not_disk = false;
  r.fail_allowed = true;
  r.ignore_allowed = true;
  return p.files.on_disk_error(r);
}

void set_media_text(Platform& p, uint8_t code, int err) {
  switch (code) {
    case 0x00: set_error(p, TEXT_WRITE_PROTECTED); break;
    case 0x02: set_error(p, TEXT_NOT_READY); break;
    case 0x0A: set_error(p, TEXT_WRITE_FAULT); break;
    default: set_error(p, TEXT_READ_FAULT); break;
  }
  // Stored after the text, because set_error resets system_error to 0.
  p.files.system_error = err;
}

void set_errno_error(Platform& p, int err, FileJob job, const std::string& host) {
  set_errno_text(p, err, job, host);
  p.files.system_error = err;
}

void set_errno_text(Platform& p, int err, FileJob job, const std::string& host) {
  switch (err) {
    case ENOENT: {
      if (job == FileJob::list || job == FileJob::change_dir || job == FileJob::make_dir) {
        set_error(p, TEXT_BAD_PATH);
        return;
      }
      // A missing file in an existing directory, or a directory on the way that is missing.
      const size_t slash = host.rfind('/');
      // For "/a.txt" the slash is at 0 and the part before it would be empty, so the root is named
      // outright.
      const std::string dir = slash == 0 ? "/" : host.substr(0, slash);
      // Creating a file cannot fail because that file is missing, so ENOENT then means the path.
      set_error(p, is_directory(p, dir) && job != FileJob::create ? TEXT_NO_FILE : TEXT_BAD_PATH);
      return;
    }
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: set_error(p, TEXT_BAD_PATH); return;
    case EEXIST: set_error(p, TEXT_EXISTS); return;
    case EACCES: case EPERM: case EISDIR: set_error(p, TEXT_ACCESS_DENIED); return;
    case ENOSPC: case EDQUOT: set_error(p, TEXT_DISK_FULL); return;
    case EMFILE: case ENFILE: set_error(p, TEXT_TOO_MANY_FILES); return;
    case EFBIG: set_error(p, TEXT_TOO_BIG); return;
    case ENOTEMPTY: set_error(p, TEXT_NOT_EMPTY); return;
    default: set_error(p, TEXT_FILE_ERROR); return;
  }
}

}  // namespace files_detail

}  // namespace chat3
