// The disk-error handler's record of the last error.
#pragma once
#include <cstdint>

#include "platform/platform.h"

namespace chat3 {

struct DiskState {
  uint16_t disk_error_code = 0;    // 0 none, else the critical-error code + 1
  uint16_t disk_error_device = 0;  // high byte flags (0x80 not a disk, 0x08 fail, 0x20 ignore), low byte drive (0 = A)
  Text<40> disk_error_text;
  bool checking_drive = false;     // a drive check runs: errors fail quietly and stay recorded
  bool checking_path = false;      // a directory check runs: errors fail quietly and are forgotten
  DiskErrorHandler previous_handler;
  bool installed = false;
  bool restart_ready = false;      // the main loop runs: an ordinary operation may be abandoned
};

}  // namespace chat3
