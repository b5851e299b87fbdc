// Drives over the host file system and the mapping between DOS and host paths.
#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/charset.h"
#include "platform/files_internal.h"
#include "platform/platform.h"

namespace chat3 {

using namespace files_detail;

namespace files_detail {

namespace {

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

std::string join_host(const std::string& dir, std::string_view name) {
  std::string r = dir;
  if (r.empty() || r.back() != '/') r += '/';
  r += name;
  return r;
}

bool is_separator_at(std::string_view s, size_t i) { return s[i] == '\\' || s[i] == '/'; }

// Components of a DOS path; a backslash inside a double-byte character is no separator.
std::vector<std::string> split_dos(std::string_view s, bool& trailing) {
  std::vector<std::string> parts;
  std::string cur;
  trailing = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (is_lead_byte(b) && i + 1 < s.size()) {
      cur += s[i];
      cur += s[++i];
      trailing = false;
      continue;
    }
    if (is_separator_at(s, i)) {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
      trailing = true;
      continue;
    }
    cur += s[i];
    trailing = false;
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

// "." stays, ".." goes up but never above the root.
void apply_components(std::vector<std::string>& out, const std::vector<std::string>& parts) {
  for (const auto& c : parts) {
    if (c == ".") continue;
    if (c == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(c);
  }
}

// The host spelling of `dos` inside `dir`: the exact name when it exists, else the first
// name (in byte order) that is equal after upper-casing, else the name as written. The
// program's own test file is only ever the name as written.
std::string find_in_dir(Machine& m, const std::string& dir, const std::string& dos) {
  const std::string exact = host_name_of(dos);
  if (dos == WRITE_TEST_NAME) return exact;
  FileInfo st;
  if (m.link_status(join_host(dir, exact), st) == 0) return exact;
  std::vector<std::string> names;
  if (m.list_directory(dir, names) != 0) return exact;
  const std::string want = upper_sjis(dos);
  std::string best;
  bool found = false;
  for (const std::string& n : names) {
    if (dos_name(n) != want) continue;
    if (!found || n < best) best = n;
    found = true;
  }
  return found ? best : exact;
}

std::string canonical(Machine& m, const std::string& path) {
  std::string r;
  if (m.real_path(path, r) != 0) r = path;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

// The part of `host` below `root`, or false when root does not hold it.
bool below_root(const std::string& root, const std::string& host, std::string& rest) {
  if (root == "/") {
    if (host.empty() || host[0] != '/') return false;
    rest = host.substr(1);
    return true;
  }
  if (host.compare(0, root.size(), root) != 0) return false;
  if (host.size() > root.size() && host[root.size()] != '/') return false;
  rest = host.size() > root.size() ? host.substr(root.size() + 1) : std::string();
  return true;
}

std::vector<std::string> split_host(std::string_view rest) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < rest.size()) {
    const size_t j = rest.find('/', i);
    const size_t end = j == std::string_view::npos ? rest.size() : j;
    if (end > i) parts.emplace_back(rest.substr(i, end - i));
    i = end + 1;
  }
  return parts;
}

std::string dos_directory_of(const std::vector<std::string>& host_names) {
  std::string r;
  for (const auto& n : host_names) r += "\\" + dos_name(n);
  return r.empty() ? std::string("\\") : r;
}

// Which drive holds a host path: the longest root, the current drive first among equals.
const Drive* drive_holding(const Platform& p, const std::string& host, std::string& rest) {
  const Drive* best = nullptr;
  for (const Drive& d : p.files.drives) {
    if (!d.letter) continue;
    std::string r;
    if (!below_root(d.host_root, host, r)) continue;
    if (!best || d.host_root.size() > best->host_root.size() ||
        (d.host_root.size() == best->host_root.size() && d.letter == p.files.current)) {
      best = &d;
      rest = r;
    }
  }
  return best;
}

}  // namespace

Drive* drive_of(Platform& p, char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return nullptr;
  Drive& d = p.files.drives[letter - 'A'];
  return d.letter ? &d : nullptr;
}

const Drive* drive_of(const Platform& p, char letter) { return drive_of(const_cast<Platform&>(p), letter); }

std::string upper_sjis(std::string_view s) {
  std::string r(s);
  for (size_t i = 0; i < r.size(); ++i) {
    const auto b = static_cast<uint8_t>(r[i]);
    if (is_lead_byte(b)) {
      ++i;
      continue;
    }
    if (b >= 'a' && b <= 'z') r[i] = static_cast<char>(b - 'a' + 'A');
  }
  return r;
}

std::string sjis_spelling(std::string_view host_name) {
  if (!is_ascii(host_name) && looks_like_utf8(host_name)) return utf8_to_sjis(host_name);
  return std::string(host_name);
}

std::string dos_name(std::string_view host_name) { return upper_sjis(sjis_spelling(host_name)); }

std::string host_name_of(std::string_view sjis_name) {
  if (is_ascii(sjis_name)) return std::string(sjis_name);
  return sjis_to_utf8(sjis_name);
}

bool resolve(const Platform& p, std::string_view s, Resolved& out) {
  char letter = p.files.current;
  if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
    letter = s[0];
    s.remove_prefix(2);
  }
  const Drive* d = drive_of(p, letter);
  if (!d) return false;
  out = Resolved{};
  out.drive = d->letter;
  std::vector<std::string> comps;
  const bool absolute = !s.empty() && (s[0] == '\\' || s[0] == '/');
  bool unused = false;
  if (!absolute) comps = split_dos(d->current, unused);
  apply_components(comps, split_dos(s, out.trailing_separator));
  out.host = d->host_root;
  for (const auto& c : comps) {
    std::string name = find_in_dir(machine_of(p), out.host, c);
    out.host = join_host(out.host, name);
    out.host_names.push_back(std::move(name));
  }
  return true;
}

}  // namespace files_detail

void setup_drives(Platform& p, std::string_view mapping, const std::string& host_cwd) {
  Files& f = p.files;
  for (Drive& d : f.drives) d = Drive{};
  f.drives['C' - 'A'] = Drive{'C', "/", false, "\\"};
  size_t i = 0;
  while (i <= mapping.size()) {
    size_t j = mapping.find(',', i);
    if (j == std::string_view::npos) j = mapping.size();
    std::string_view item = mapping.substr(i, j - i);
    i = j + 1;
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0]))) continue;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
    std::string path(item.substr(2));
    bool ro = false;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ":ro") == 0) {
      ro = true;
      path.resize(path.size() - 3);
    }
    if (path.empty()) continue;
    if (path[0] != '/') path = join_host(host_cwd, path);
    f.drives[letter - 'A'] = Drive{letter, canonical(machine_of(p), path), ro, "\\"};
  }
  // Start where the host working directory is.
  std::string rest;
  const std::string cwd = canonical(machine_of(p), host_cwd);
  if (const Drive* d = drive_holding(p, cwd, rest)) {
    f.current = d->letter;
    f.drives[d->letter - 'A'].current = dos_directory_of(split_host(rest));
  } else {
    f.current = 'C';
  }
}

char current_drive(const Platform& p) { return p.files.current; }

bool set_drive(Platform& p, char letter) {
  const Drive* d = drive_of(p, letter);
  if (!d) return false;
  p.files.current = d->letter;
  return true;
}

bool drive_exists(const Platform& p, char letter) { return drive_of(p, letter) != nullptr; }

PathText current_directory(const Platform& p, char drive) {
  const Drive* d = drive_of(p, drive ? drive : p.files.current);
  if (!d) return {};
  return PathText(d->current);
}

bool change_directory(Platform& p, std::string_view path) {
  Resolved r;
  if (!resolve(p, path, r)) {
    set_error(p, TEXT_BAD_DRIVE);
    return false;
  }
  const int rc = host_call(p, FileJob::change_dir, r.drive, r.host, [&] {
    FileInfo st;
    const int status = machine_of(p).path_status(r.host, st);
    if (status != 0) return status;
    return st.kind == FileKind::directory ? 0 : -ENOTDIR;
  });
  if (rc < 0) return false;
  drive_of(p, r.drive)->current = dos_directory_of(r.host_names);
  return true;
}

bool make_directory(Platform& p, std::string_view path) {
  Resolved r;
  if (!resolve(p, path, r)) {
    set_error(p, TEXT_BAD_DRIVE);
    return false;
  }
  const int rc = host_call(p, FileJob::make_dir, r.drive, r.host, [&] { return machine_of(p).make_directory(r.host, 0777); });
  return rc >= 0;
}

bool host_path_of(const Platform& p, std::string_view dos_path, std::string& host) {
  Resolved r;
  if (!resolve(p, dos_path, r)) return false;
  host = r.host;
  return true;
}

bool dos_path_of(const Platform& p, std::string_view host_path, std::string& dos) {
  if (host_path.empty() || host_path[0] != '/') return false;
  const bool trailing = host_path.size() > 1 && host_path.back() == '/';
  std::string rest;
  const Drive* d = drive_holding(p, canonical(machine_of(p), std::string(host_path)), rest);
  if (!d) d = drive_holding(p, std::string(host_path), rest);
  if (!d) return false;
  const auto parts = split_host(rest);
  dos = std::string(1, d->letter) + ":" + dos_directory_of(parts);
  if (trailing && !parts.empty()) dos += '\\';
  return true;
}

// Every write goes straight to the host, so the program holds no disk buffers to flush.
void reset_disks(Platform& p) {}

}  // namespace chat3
