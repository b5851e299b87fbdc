// How host failures of the file service become critical-error reports or pending errors.
#include <sys/stat.h>

#include "platform/files_internal.h"
#include "platform/platform.h"

namespace chat3 {

namespace files_detail {

// Decides two things: whether a read-only drive refuses the operation, and whether EIO is reported
// as a write or a read fault. Anything that would change the disk belongs here, so removing,
// renaming and making directories count as writes.
bool is_write_op(FileOp op) {
  return op == FileOp::open_write || op == FileOp::create || op == FileOp::write || op == FileOp::remove ||
         op == FileOp::make_dir || op == FileOp::rename;
}

int injected_fault(Platform& p, FileOp op, char drive, const std::string& host) {
  // A write-protected drive refuses before the host is asked, like the diskette's tab.
  const Drive* d = drive_of(p, drive);
  // A fault from the machine wins over the read-only check; without a machine only the drive's own
  // flag can refuse.
  const int fault = p.machine ? p.machine->file_fault(op, host) : 0;
  if (fault) return fault;
  if (d && d->read_only && is_write_op(op)) return EROFS;
  return 0;
}

// Sorts an errno into a critical-error code, or -1 for an ordinary failure that only sets the
// pending error.
int media_code(const Platform& p, char drive, FileOp op, int err, const std::string& host) {
  switch (err) {
    case EROFS: return 0x00;
    case ENOMEDIUM: case ENODEV: case ENXIO: return 0x02;
    case EIO: return is_write_op(op) ? 0x0A : 0x0B;
    case ENOENT: {
      const Drive* d = drive_of(p, drive);
      if (!d) return -1;
      // ENOENT is a media failure only when the drive itself is gone: the path is its root, or the
      // root no longer is a directory. A missing file below a live root gives -1.
      if (host == d->host_root) return 0x02;
      struct stat st {};
      if (stat(d->host_root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0x02;
      return -1;
    }
    default: return -1;
  }
}

DiskErrorAction report_media_error(Platform& p, char drive, uint8_t code) {
  // Without a handler nobody can choose retry or ignore, so the failure simply stands.
  if (!p.files.on_disk_error) return DiskErrorAction::fail;
  DiskErrorReport r;
  r.code = code;
  r.drive = drive;
  r.not_disk = false;
  r.fail_allowed = true;
  r.ignore_allowed = true;
  return p.files.on_disk_error(r);
}

void set_media_text(Platform& p, uint8_t code) {
  switch (code) {
    case 0x00: set_error(p, TEXT_WRITE_PROTECTED); break;
    case 0x02: set_error(p, TEXT_NOT_READY); break;
    case 0x0A: set_error(p, TEXT_WRITE_FAULT); break;
    default: set_error(p, TEXT_READ_FAULT); break;
  }
}

void set_errno_error(Platform& p, int err, FileOp op, const std::string& host) {
  switch (err) {
    case ENOENT: {
      if (op == FileOp::list || op == FileOp::change_dir || op == FileOp::make_dir) {
        set_error(p, TEXT_BAD_PATH);
        return;
      }
      // A missing file in an existing directory, or a directory on the way that is missing.
      const size_t slash = host.rfind('/');
      // For "/a.txt" the slash is at 0 and substr would give an empty string, so the root is named
      // outright.
      const std::string dir = slash == 0 ? "/" : host.substr(0, slash);
      struct stat st {};
      const bool dir_ok = stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      // Creating a file does not need it to exist, so ENOENT there is put down to the path even
      // when the directory is found.
      set_error(p, dir_ok && op != FileOp::create ? TEXT_NO_FILE : TEXT_BAD_PATH);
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
