#include "disk/program_dirs.h"

#include <cerrno>
#include <vector>

#ifndef CHAT3_SHARE_FROM_BIN
#define CHAT3_SHARE_FROM_BIN "../share/chat3"
#endif

namespace chat3 {
namespace {

constexpr const char* KEY_FILE = "CHAT3.KEY";
constexpr const char* SAMPLE_SELECTION = "CHAT.SEL";

std::string directory_of(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

bool exists(Machine& m, const std::string& path) { return m.path_access(path, 0) == 0; }

// An absolute directory from the environment, without its trailing "/"; relative ones are
// ignored, as the XDG rules say.
bool absolute_dir(Machine& m, const char* name, std::string& dir) {
  if (!m.getenv(name, dir) || dir.empty() || dir[0] != '/') return false;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return true;
}

bool config_dir(Machine& m, std::string& dir) {
  if (absolute_dir(m, "XDG_CONFIG_HOME", dir)) {
    dir += dir == "/" ? "chat3" : "/chat3";
    return true;
  }
  if (!absolute_dir(m, "HOME", dir)) return false;
  dir += dir == "/" ? ".config/chat3" : "/.config/chat3";
  return true;
}

int copy_new_file(Machine& m, const std::string& from, const std::string& to) {
  const int in = m.file_open(from, FILE_READ);
  if (in < 0) return in;
  const int out = m.file_open(to, FILE_WRITE | FILE_CREATE | FILE_EXCLUSIVE | FILE_NO_FOLLOW | FILE_PRIVATE);
  if (out < 0) {
    m.file_close(in);
    return out;
  }
  int rc = 0;
  char buf[4096];
  for (;;) {
    const int n = m.file_read(in, buf, sizeof buf);
    if (n <= 0) {
      rc = n;
      break;
    }
    const int w = m.file_write(out, buf, n);
    if (w != n) {
      rc = w < 0 ? w : -EIO;
      break;
    }
  }
  m.file_close(in);
  if (m.file_close(out) < 0 && rc == 0) rc = -EIO;
  // Half a sample is worse than none.
  if (rc < 0) m.remove_file(to);
  return rc;
}

}  // namespace

HostDirs find_host_dirs(Machine& m) {
  HostDirs d;
  d.program = directory_of(m.executable_path());
  d.user = d.shipped = d.program;
  const bool key_beside = exists(m, d.program + "/" + KEY_FILE);
  const bool writable = m.path_access(d.program, ACCESS_WRITE) == 0;
  if (writable && key_beside) return d;  // a build directory: no share directory to look for
  std::string share;
  if (m.real_path(d.program + "/" + CHAT3_SHARE_FROM_BIN, share) != 0) share.clear();
  const bool key_shared = !share.empty() && exists(m, share + "/" + KEY_FILE);
  std::string config;
  if ((writable && !key_shared) || !config_dir(m, config)) return d;
  d.installed = true;
  d.user = config;
  if (!key_beside && !share.empty()) d.shipped = share;
  return d;
}

int make_user_dir(Machine& m, const HostDirs& dirs) {
  if (!dirs.installed) return 0;
  FileInfo there;
  if (m.path_status(dirs.user, there) == 0 && there.kind == FileKind::directory) return 0;  // every run after the first
  bool made = false;
  for (size_t at = dirs.user.find('/', 1);; at = dirs.user.find('/', at + 1)) {
    const std::string part = at == std::string::npos ? dirs.user : dirs.user.substr(0, at);
    FileInfo st;
    if (m.path_status(part, st) != 0) {
      const int rc = m.make_directory(part, 0700);
      if (rc < 0 && rc != -EEXIST) return rc;
      made = rc == 0;
    } else if (st.kind != FileKind::directory) {
      return -ENOTDIR;
    } else {
      made = false;
    }
    if (at == std::string::npos) break;
  }
  const std::string sample = dirs.shipped + "/" + SAMPLE_SELECTION;
  if (made && dirs.shipped != dirs.user && exists(m, sample))
    copy_new_file(m, sample, dirs.user + "/" + SAMPLE_SELECTION);
  return 0;
}

}  // namespace chat3
