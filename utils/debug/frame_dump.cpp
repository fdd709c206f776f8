#include <corvina/utils/frame_dump.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace {

// Only this frame index is ever dumped.
constexpr int kDumpedIndex = 10;

// Writes all of buffer[0..size-1], resuming after partial writes.
void WriteAll(int fd, const uint8_t* buffer, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, buffer, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    buffer += written;
    size -= static_cast<size_t>(written);
  }
}

// Writes `rows` rows of rowBytes bytes each, row r starting at base + r x stride.
void WriteRows(int fd, const uint8_t* base, size_t stride, size_t rowBytes, int rows) {
  for (int r = 0; r < rows; ++r) WriteAll(fd, base + static_cast<size_t>(r) * stride, rowBytes);
}

}  // namespace

std::string GetDynamicLibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetDynamicLibraryPath), &info) == 0 || info.dli_fname == nullptr) return {};
  char* resolved = realpath(info.dli_fname, nullptr);
  if (resolved == nullptr) return {};
  std::string path(resolved);
  std::free(resolved);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

void Save_RunImg(_qv_video_frame_s frame, int index) {
  const std::string directory = GetDynamicLibraryPath();
  // Without the library's own directory there is no safe place to write.
  if (directory.empty()) return;
  if (access((directory + "/SaveImg").c_str(), F_OK) != 0 || index != kDumpedIndex) return;

  const std::string path = directory + "/frame_" + std::to_string(index);
  // O_NOFOLLOW: a symbolic link planted as the dump file must not redirect the write.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) std::cerr << "Failed to open file for writing: " << path << std::endl;

  const size_t width = frame.width > 0 ? static_cast<size_t>(frame.width) : 0;
  const int height = frame.height;
  switch (frame.pixelFormat) {
    case PIXEL_FMT_Y16:
    case PIXEL_FMT_RGB24:
    case PIXEL_FMT_Y8:
    case PIXEL_FMT_YUV420SP: {
      if (fd < 0) break;
      const size_t bytesPerPixel = frame.pixelFormat == PIXEL_FMT_Y16     ? 2
                                   : frame.pixelFormat == PIXEL_FMT_RGB24 ? 3
                                                                          : 1;
      WriteRows(fd, frame.data0, frame.stride0, bytesPerPixel * width, height);
      // The chroma plane goes out whole, stride padding included.
      if (frame.pixelFormat == PIXEL_FMT_YUV420SP) WriteRows(fd, frame.data1, frame.stride1, frame.stride1, height / 2);
      break;
    }
    default: std::cerr << "Unsupported pixel format: " << frame.pixelFormat << std::endl; break;
  }
  if (fd >= 0) ::close(fd);
}
