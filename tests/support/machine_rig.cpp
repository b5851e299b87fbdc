/*
 * Gives a test its own drive C: on a temporary host directory, with the fake machine's working
 * directory, program path and CHAT_DRIVES pointing there. The platform is borrowed or owned, and
 * start() starts it on that machine. The file helpers go straight to the host directory, past the
 * platform.
 */
#include "support/machine_rig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace chat3 {

MachineRig::MachineRig(Platform& platform) : p(platform) {
  char tmpl[] = "/tmp/chat3-test-XXXXXX";
  root = mkdtemp(tmpl);
  machine.cwd = root;
  machine.exe_path = root + "/chat3";
  machine.env["CHAT_DRIVES"] = "C=" + root;
}

// Moving the unique_ptr does not move the Platform, so p, bound to it first, stays valid.
MachineRig::MachineRig(std::unique_ptr<Platform> own) : MachineRig(*own) { own_ = std::move(own); }

MachineRig::MachineRig(bool start_now) : MachineRig(std::make_unique<Platform>()) {
  if (start_now) start();
}

MachineRig::~MachineRig() {
  p.exiting = true;
  // Stopped before its directory goes; own_ and machine still exist in this body.
  platform_stop(p);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

void MachineRig::start() { platform_start(p, machine); }

std::string MachineRig::row(int r) const { return row_utf8(p, r); }
uint8_t MachineRig::attr(int r, int c) const { return cell_at(p, r, c).attr; }

void MachineRig::write_host_file(const std::string& relative, const std::string& bytes) const {
  std::filesystem::create_directories(std::filesystem::path(host(relative)).parent_path());
  std::ofstream(host(relative), std::ios::binary) << bytes;
}

std::string MachineRig::read_host_file(const std::string& relative) const {
  std::ifstream in(host(relative), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool MachineRig::host_file_exists(const std::string& relative) const {
  return std::filesystem::exists(host(relative));
}

std::string shipped_data_file(const std::string& name) {
  // Three steps up: machine_rig.cpp to support, to tests, to the root that holds data.
  const std::filesystem::path repo = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  std::ifstream in(repo / "data" / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string sj(std::string_view utf8) { return utf8_to_sjis(utf8, 0); }

}  // namespace chat3
