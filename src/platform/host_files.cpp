// The host machine's file system.
#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host_machine.h"

namespace chat3 {

namespace host_files {

namespace {

int result(int r) { return r < 0 ? -errno : r; }

int64_t result64(int64_t r) { return r < 0 ? -static_cast<int64_t>(errno) : r; }

void fill(const struct stat& st, FileInfo& info) {
  info.kind = S_ISREG(st.st_mode) ? FileKind::regular : S_ISDIR(st.st_mode) ? FileKind::directory : FileKind::other;
  info.size = st.st_size;
  info.modified = st.st_mtime;
  info.permissions = st.st_mode & 0777;
}

// The result of a stat call, the status filled in when it worked.
int status_result(int rc, const struct stat& st, FileInfo& info) {
  if (rc != 0) return -errno;
  fill(st, info);
  return 0;
}

int open_flags(unsigned flags) {
  int f = (flags & FILE_WRITE) ? ((flags & FILE_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (flags & FILE_CREATE) f |= O_CREAT;
  if (flags & FILE_TRUNCATE) f |= O_TRUNC;
  if (flags & FILE_EXCLUSIVE) f |= O_EXCL;
  if (flags & FILE_APPEND) f |= O_APPEND;
  if (flags & FILE_NO_FOLLOW) f |= O_NOFOLLOW;
  return f;
}

}  // namespace

// No descriptor of a file goes along into a command the program runs.
int file_open(const std::string& path, unsigned flags) {
  return result(::open(path.c_str(), open_flags(flags) | O_CLOEXEC, (flags & FILE_PRIVATE) ? 0600 : 0666));
}

int file_read(int handle, void* buf, int n) { return result(static_cast<int>(::read(handle, buf, n))); }

int file_write(int handle, const void* buf, int n) { return result(static_cast<int>(::write(handle, buf, n))); }

int file_close(int handle) { return result(::close(handle)); }

int64_t file_seek(int handle, int64_t offset, SeekFrom from) {
  const int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
  return result64(lseek(handle, offset, whence));
}

int file_truncate(int handle, int64_t length) { return result(ftruncate(handle, length)); }

int file_sync(int handle) { return result(fsync(handle)); }

int file_set_permissions(int handle, unsigned permissions) {
  return result(fchmod(handle, static_cast<mode_t>(permissions & 0777)));
}

int file_status(int handle, FileInfo& info) {
  struct stat st {};
  return status_result(fstat(handle, &st), st, info);
}

int path_status(const std::string& path, FileInfo& info) {
  struct stat st {};
  return status_result(stat(path.c_str(), &st), st, info);
}

int link_status(const std::string& path, FileInfo& info) {
  struct stat st {};
  return status_result(lstat(path.c_str(), &st), st, info);
}

int path_access(const std::string& path, unsigned access_bits) {
  int mode = F_OK;
  if (access_bits & ACCESS_READ) mode |= R_OK;
  if (access_bits & ACCESS_WRITE) mode |= W_OK;
  if (access_bits & ACCESS_EXECUTE) mode |= X_OK;
  return result(access(path.c_str(), mode));
}

int real_path(const std::string& path, std::string& real) {
  char* r = realpath(path.c_str(), nullptr);
  if (r == nullptr) return -errno;
  real = r;
  std::free(r);
  return 0;
}

int remove_file(const std::string& path) { return result(unlink(path.c_str())); }

int rename_path(const std::string& from, const std::string& to) { return result(rename(from.c_str(), to.c_str())); }

int list_directory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return -errno;
  errno = 0;
  while (const dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  const int err = errno;
  closedir(d);
  return err ? -err : 0;
}

int make_directory(const std::string& path, unsigned permissions) {
  return result(mkdir(path.c_str(), static_cast<mode_t>(permissions)));
}

}  // namespace host_files

int HostMachine::file_open(const std::string& path, unsigned flags) { return host_files::file_open(path, flags); }
int HostMachine::file_read(int handle, void* buf, int n) { return host_files::file_read(handle, buf, n); }
int HostMachine::file_write(int handle, const void* buf, int n) { return host_files::file_write(handle, buf, n); }
int HostMachine::file_close(int handle) { return host_files::file_close(handle); }
int64_t HostMachine::file_seek(int handle, int64_t offset, SeekFrom from) {
  return host_files::file_seek(handle, offset, from);
}
int HostMachine::file_truncate(int handle, int64_t length) { return host_files::file_truncate(handle, length); }
int HostMachine::file_sync(int handle) { return host_files::file_sync(handle); }
int HostMachine::file_set_permissions(int handle, unsigned permissions) {
  return host_files::file_set_permissions(handle, permissions);
}
int HostMachine::file_status(int handle, FileInfo& info) { return host_files::file_status(handle, info); }
int HostMachine::path_status(const std::string& path, FileInfo& info) { return host_files::path_status(path, info); }
int HostMachine::link_status(const std::string& path, FileInfo& info) { return host_files::link_status(path, info); }
int HostMachine::path_access(const std::string& path, unsigned access) { return host_files::path_access(path, access); }
int HostMachine::real_path(const std::string& path, std::string& real) { return host_files::real_path(path, real); }
int HostMachine::remove_file(const std::string& path) { return host_files::remove_file(path); }
int HostMachine::rename_path(const std::string& from, const std::string& to) {
  return host_files::rename_path(from, to);
}
int HostMachine::list_directory(const std::string& path, std::vector<std::string>& names) {
  return host_files::list_directory(path, names);
}
int HostMachine::make_directory(const std::string& path, unsigned permissions) {
  return host_files::make_directory(path, permissions);
}

}  // namespace chat3
