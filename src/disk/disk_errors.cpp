// The critical-error handler.
#include "disk/disk_errors.h"

#include "base/sjis_literal.h"

namespace chat3 {
namespace {

constexpr std::string_view TEXT_DRIVE = "ドライブ"_sjis;
constexpr std::string_view TEXT_WRITE_PROTECTED = "に書き込めない"_sjis;
constexpr std::string_view TEXT_NOT_READY = "がアクセスできない"_sjis;
constexpr std::string_view TEXT_SEEK = "でシークエラー"_sjis;
constexpr std::string_view TEXT_NO_SECTOR = "のセクタ無し"_sjis;
constexpr std::string_view TEXT_READ_FAULT = "が読み出せない"_sjis;
constexpr std::string_view TEXT_GENERAL = "のディスクが不良"_sjis;
constexpr std::string_view TEXT_OS_ERROR = "ＯＳ内でエラー発生"_sjis;

std::string_view text_of_code(uint8_t code) {
  switch (code) {
    case 0x00: return TEXT_WRITE_PROTECTED;
    case 0x02: return TEXT_NOT_READY;
    case 0x06: return TEXT_SEEK;
    case 0x08: return TEXT_NO_SECTOR;
    case 0x0A: return TEXT_WRITE_PROTECTED;
    case 0x0B: return TEXT_READ_FAULT;
    case 0x0C: return TEXT_GENERAL;
    default: return {};
  }
}

}  // namespace

uint16_t device_word(const DiskErrorReport& report) {
  uint16_t w = 0;
  if (report.not_disk) w |= DEVICE_NOT_DISK;
  if (report.fail_allowed) w |= DEVICE_FAIL_ALLOWED;
  if (report.ignore_allowed) w |= DEVICE_IGNORE_ALLOWED;
  uint8_t drive = 0xFF;
  if (report.drive >= 'A' && report.drive <= 'Z') drive = static_cast<uint8_t>(report.drive - 'A');
  else if (report.drive >= 'a' && report.drive <= 'z') drive = static_cast<uint8_t>(report.drive - 'a');
  return static_cast<uint16_t>(w | drive);
}

Text<40> disk_error_text_for(uint8_t code, uint16_t device) {
  Text<40> text;
  const std::string_view what = text_of_code(code);
  if (what.empty()) {
    text.assign(TEXT_OS_ERROR);
    return text;
  }
  text.append(TEXT_DRIVE);
  const uint8_t drive = device & 0xFF;
  if (!(device & DEVICE_NOT_DISK) && drive < 28) {
    text.append_char('(');
    text.append_char(static_cast<KeyCode>(drive + 65));
    text.append(":)");
  }
  text.append(what);
  return text;
}

void install_disk_error_handler(DiskState& d, Platform& p) {
  if (!d.installed) d.previous_handler = p.files.on_disk_error;
  d.disk_error_code = 0;
  d.disk_error_device = 0;
  d.disk_error_text.clear();
  d.checking_drive = d.checking_path = false;
  d.installed = true;
  p.files.on_disk_error = [&d, &p](const DiskErrorReport& r) {
    return on_disk_error(d, p, r.code, device_word(r));
  };
}

void remove_disk_error_handler(DiskState& d, Platform& p) {
  if (!d.installed) return;
  p.files.on_disk_error = d.previous_handler;
  d.installed = false;
}

DiskErrorAction on_disk_error(DiskState& d, Platform& p, uint8_t code, uint16_t device) {
  d.disk_error_code = static_cast<uint16_t>(code + 1);
  d.disk_error_device = device;
  d.disk_error_text = disk_error_text_for(code, device);
  if (d.checking_drive) return DiskErrorAction::fail;
  if (d.checking_path || !(device & (DEVICE_FAIL_ALLOWED | DEVICE_IGNORE_ALLOWED))) {
    d.disk_error_code = 0;
    return DiskErrorAction::fail;
  }
  // Before the main loop runs (start-up) and in the exit sequence there is no loop to go back
  // to: the operation fails and its caller reports it.
  if (!d.restart_ready) {
    d.disk_error_code = 0;
    return DiskErrorAction::fail;
  }
  reset_disks(p);
  set_error(p, d.disk_error_text);
  throw DiskErrorRestart{};
}

bool disk_error_recorded(const DiskState& d) { return d.disk_error_code != 0; }

void clear_disk_error(DiskState& d) {
  d.disk_error_code = 0;
  d.checking_drive = d.checking_path = false;
  d.disk_error_text.clear();
}

}  // namespace chat3
