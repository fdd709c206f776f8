/*
 * Checks a path before it is decoded, so that a missing file, something other than a regular file
 * and a refused open each get their own message.
 */
#include "frame_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tool_error.h"

void CheckReadableFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) throw InputError("cannot read '" + path + "': no such file");
  // Comes after the existence test because a missing path is not a regular file either.
  if (!std::filesystem::is_regular_file(path, ec)) throw InputError("cannot read '" + path + "': not a regular file");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw InputError("cannot read '" + path + "': " + std::strerror(errno));
  std::fclose(f);
}
