// find_first / find_next: DOS wildcards over a host directory.
#include <algorithm>

#include "base/text_scan.h"
#include "platform/files_internal.h"
#include "platform/platform.h"

namespace chat3 {

using namespace files_detail;

namespace {

std::vector<KeyCode> chars_of(std::string_view s) {
  std::vector<KeyCode> out;
  for (size_t i = 0; i < s.size(); i += code_size(out.back())) out.push_back(char_at(s, i));
  return out;
}

// '*' any run, '?' one character or nothing at the end of the part.
bool glob(const std::vector<KeyCode>& pat, size_t pi, const std::vector<KeyCode>& s, size_t si) {
  while (pi < pat.size()) {
    if (pat[pi] == '*') {
      for (size_t k = si; k <= s.size(); ++k)
        if (glob(pat, pi + 1, s, k)) return true;
      return false;
    }
    if (pat[pi] == '?') {
      if (si < s.size()) {
        ++pi;
        ++si;
        continue;
      }
      ++pi;  // trailing '?' may match nothing, as DOS pads names with blanks
      continue;
    }
    if (si >= s.size() || pat[pi] != s[si]) return false;
    ++pi;
    ++si;
  }
  return si == s.size();
}

void split_ext(std::string_view s, std::string_view& base, std::string_view& ext, bool& has_dot) {
  const size_t dot = s.rfind('.');  // '.' is never a trail byte
  has_dot = dot != std::string_view::npos;
  base = has_dot ? s.substr(0, dot) : s;
  ext = has_dot ? s.substr(dot + 1) : std::string_view();
}

bool all_wild(std::string_view pattern) {
  return std::all_of(pattern.begin(), pattern.end(), [](char c) { return c == '*' || c == '?' || c == '.'; });
}

// Name and extension are matched apart, as on DOS: "*.*" takes every name, "*.TXT" the
// ones ending in ".TXT", a pattern without "." and not ending in "*" only names without one.
bool dos_match(std::string_view pattern, std::string_view name) {
  std::string_view pb, pe, nb, ne;
  bool pdot = false, ndot = false;
  split_ext(pattern, pb, pe, pdot);
  split_ext(name, nb, ne, ndot);
  if (!pdot) pe = !pattern.empty() && pattern.back() == '*' ? "*" : "";
  return glob(chars_of(pb), 0, chars_of(nb), 0) && glob(chars_of(pe), 0, chars_of(ne), 0);
}

// Index of the character after the last separator or drive colon of a DOS path.
size_t name_start(std::string_view s) {
  size_t start = 0;
  for (size_t i = 0; i < s.size(); i += char_bytes(s, i)) {
    if (s[i] == '\\' || s[i] == '/' || (i == 1 && s[i] == ':')) start = i + 1;
  }
  return start;
}

}  // namespace

bool find_first(Platform& p, std::string_view pattern, uint8_t attributes, FindEntry& entry) {
  FindState& fs = p.files.find;
  fs = FindState{};
  const size_t ns = name_start(pattern);
  const std::string_view dir_part = pattern.substr(0, ns);
  const std::string_view name_pattern = pattern.substr(ns);
  Resolved r;
  if (!resolve(p, dir_part, r)) {
    set_error(p, TEXT_BAD_DRIVE);
    return false;
  }
  std::vector<std::string> names;
  const int rc = host_call(p, FileJob::list, r.drive, r.host, [&] { return machine_of(p).list_directory(r.host, names); });
  if (rc < 0) return false;
  std::sort(names.begin(), names.end());
  if (!r.host_names.empty()) names.insert(names.begin(), {".", ".."});  // DOS lists them below a root
  fs.names = std::move(names);
  fs.host_dir = r.host;
  fs.drive = r.drive;
  fs.pattern = upper_sjis(name_pattern);
  fs.attributes = attributes;
  fs.next = 0;
  if (find_next(p, entry)) return true;
  set_error(p, TEXT_NO_FILE);
  return false;
}

bool find_next(Platform& p, FindEntry& entry) {
  FindState& fs = p.files.find;
  const Drive* drive = drive_of(p, fs.drive);
  Machine& m = machine_of(p);
  while (fs.next < fs.names.size()) {
    const std::string& host_name = fs.names[fs.next++];
    const bool dot_entry = host_name == "." || host_name == "..";
    const std::string spelled = dot_entry ? host_name : sjis_spelling(host_name);
    const std::string dos = dot_entry ? host_name : upper_sjis(spelled);
    FindEntry e;
    // An over-long name has no DOS form, unless long names were asked for.
    const size_t longest = (fs.attributes & FIND_LONG_NAMES) ? LONG_NAME_BYTES : DOS_NAME_BYTES;
    if (fs.pattern.empty() || dos.size() > longest || !e.name.assign(dos) || !e.spelled.assign(spelled)) continue;
    if (dot_entry ? !all_wild(fs.pattern) : !dos_match(fs.pattern, dos)) continue;
    const std::string host = fs.host_dir + (fs.host_dir == "/" ? "" : "/") + host_name;
    FileInfo st;
    if (m.path_status(host, st) != 0) continue;  // a dangling link
    if (st.kind == FileKind::directory) {
      if (!(fs.attributes & ATTR_DIRECTORY)) continue;
      e.attributes = ATTR_DIRECTORY;
    } else if (st.kind == FileKind::regular) {
      e.attributes = ATTR_ARCHIVE;
    } else {
      continue;  // devices, pipes and sockets are no DOS files
    }
    if (!dot_entry && host_name[0] == '.') {
      if (!(fs.attributes & ATTR_HIDDEN)) continue;
      e.attributes |= ATTR_HIDDEN;
    }
    if ((drive && drive->read_only) || !(st.permissions & 0222) || m.path_access(host, ACCESS_WRITE) != 0)
      e.attributes |= ATTR_READ_ONLY;
    dos_date_time(st.modified, e.date, e.time);
    e.size = st.size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.size);
    entry = e;
    return true;
  }
  return false;
}

void end_find(Platform& p) {
  FindState done;
  std::swap(p.files.find, done);  // swapped: a cleared vector would keep its memory
}

}  // namespace chat3
