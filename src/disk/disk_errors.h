// The critical-error handler: disk problems become a short text and a return to the main loop.
#pragma once
#include <cstdint>

#include "disk/disk_state.h"
#include "platform/platform.h"

namespace chat3 {

constexpr uint16_t DEVICE_NOT_DISK = 0x8000;
constexpr uint16_t DEVICE_FAIL_ALLOWED = 0x0800;
constexpr uint16_t DEVICE_IGNORE_ALLOWED = 0x2000;

// The device word of a report: flags in the high byte, drive number (0 = A) in the low byte.
uint16_t device_word(const DiskErrorReport& report);
// "ドライブ(A:)に書き込めない", "ドライブがアクセスできない", "ＯＳ内でエラー発生", ... (Shift-JIS).
Text<40> disk_error_text_for(uint8_t code, uint16_t device);

// The handler works on `d` and `p`: both outlive it (it is removed before they go).
void install_disk_error_handler(DiskState& d, Platform& p);
void remove_disk_error_handler(DiskState& d, Platform& p);
// Fails the operation quietly during the checks; otherwise resets the disks, sets the pending
// error and throws DiskErrorRestart (when the operating system lets the operation fail).
DiskErrorAction on_disk_error(DiskState& d, Platform& p, uint8_t code, uint16_t device);
bool disk_error_recorded(const DiskState& d);
void clear_disk_error(DiskState& d);

}  // namespace chat3
