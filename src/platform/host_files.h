// The host file system as the machine offers it: POSIX calls with errno-style results.
// The host machine hands its file operations to these; the test machine puts its injected
// faults in front of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace chat3::host_files {

int file_open(const std::string& path, unsigned flags);
int file_read(int handle, void* buf, int n);
int file_write(int handle, const void* buf, int n);
int file_close(int handle);
int64_t file_seek(int handle, int64_t offset, SeekFrom from);
int file_truncate(int handle, int64_t length);
int file_sync(int handle);
int file_set_permissions(int handle, unsigned permissions);
int file_status(int handle, FileInfo& info);
int path_status(const std::string& path, FileInfo& info);
int link_status(const std::string& path, FileInfo& info);
int path_access(const std::string& path, unsigned access);
int real_path(const std::string& path, std::string& real);
int remove_file(const std::string& path);
int rename_path(const std::string& from, const std::string& to);
int list_directory(const std::string& path, std::vector<std::string>& names);
int make_directory(const std::string& path, unsigned permissions);

}  // namespace chat3::host_files
