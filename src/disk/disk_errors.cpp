// The critical-error handler.
#include "disk/disk_errors.h"


namespace chat3 {
namespace {

constexpr std::string_view TEXT_DRIVE = "\x83h\x83\x89\x83" "C\x83u";  // ドライブ
constexpr std::string_view TEXT_WRITE_PROTECTED = "\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xC8\x82\xA2";  // に書き込めない
constexpr std::string_view TEXT_NOT_READY =
    "\x82\xAA\x83" "A\x83N\x83Z\x83X\x82\xC5\x82\xAB\x82\xC8\x82\xA2";  // がアクセスできない
constexpr std::string_view TEXT_SEEK = "\x82\xC5\x83V\x81[\x83N\x83G\x83\x89\x81[";         // でシークエラー
constexpr std::string_view TEXT_NO_SECTOR = "\x82\xCC\x83Z\x83N\x83^\x96\xB3\x82\xB5";     // のセクタ無し
constexpr std::string_view TEXT_READ_FAULT = "\x82\xAA\x93\xC7\x82\xDD\x8Fo\x82\xB9\x82\xC8\x82\xA2";  // が読み出せない
constexpr std::string_view TEXT_GENERAL = "\x82\xCC\x83" "f\x83" "B\x83X\x83N\x82\xAA\x95s\x97\xC7";  // のディスクが不良
constexpr std::string_view TEXT_OS_ERROR = "\x82n\x82r\x93\xE0\x82\xC5\x83G\x83\x89\x81[\x94\xAD\x90\xB6";  // ＯＳ内でエラー発生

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
