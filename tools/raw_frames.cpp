/*
 * Reads and writes files of bare frames laid end to end with no header, so the reader must be told
 * size and format and derives the frame count from the file's length. Its constructor settles that
 * count, and Next then hands out the frames in file order.
 */
#include "raw_frames.h"

#include <filesystem>

#include "tool_error.h"

RawFrameReader::RawFrameReader(const std::string& path, int width, int height, int32_t pixelFormat)
    : path_(path), width_(width), height_(height), pixelFormat_(pixelFormat) {
  CheckReadableFile(path);
  CheckFrameSize(pixelFormat, width, height);
  std::error_code ec;
  const uintmax_t fileBytes = std::filesystem::file_size(path, ec);
  if (ec) throw InputError("cannot read '" + path + "': " + ec.message());
  const size_t frameBytes = FrameByteCount(pixelFormat, width, height);
  // A remainder points to a wrong size or format, or a cut-off file, and is refused before a frame
  // is read.
  if (fileBytes == 0 || fileBytes % frameBytes != 0) {
    throw InputError("raw file '" + path + "' holds " + std::to_string(fileBytes) + " bytes, not a whole number of " +
                     std::to_string(width) + "x" + std::to_string(height) + " " + PixelFormatName(pixelFormat) +
                     " frames of " + std::to_string(frameBytes) + " bytes");
  }
  frameCount_ = static_cast<long>(fileBytes / frameBytes);
  in_.open(path, std::ios::binary);
  if (!in_) throw InputError("cannot read '" + path + "'");
}

bool RawFrameReader::Next(CameraFrame& frame) {
  // The count ends the sequence, so a failed read below is an error and not the end of the input.
  if (next_ == frameCount_) return false;
  frame = MakeFrame(pixelFormat_, width_, height_);
  in_.read(reinterpret_cast<char*>(frame.bytes.data()), static_cast<std::streamsize>(frame.bytes.size()));
  if (!in_) throw InputError("cannot read frame " + std::to_string(next_) + " of '" + path_ + "'");
  ++next_;
  return true;
}

RawFrameWriter::RawFrameWriter(const std::string& path) : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw InputError("cannot create '" + path + "'");
}

void RawFrameWriter::Write(const CameraFrame& frame) {
  out_.write(reinterpret_cast<const char*>(frame.bytes.data()), static_cast<std::streamsize>(frame.bytes.size()));
  // Flushing after each frame makes a write error show up at the frame that met it.
  out_.flush();
  if (!out_) throw InputError("cannot write to '" + path_ + "'");
}
