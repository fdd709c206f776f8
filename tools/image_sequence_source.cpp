#include "image_sequence_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <opencv2/imgproc.hpp>
#if CORVINA_HAVE_IMGCODECS
#include <opencv2/imgcodecs.hpp>
#endif

#include "format_conversion.h"
#include "quiet_stderr.h"
#include "tool_error.h"

namespace fs = std::filesystem;

namespace {

bool HasImageExtension(const fs::path& path) {
  static const char* const kExtensions[] = {".png",  ".jpg", ".jpeg", ".bmp", ".tif",
                                            ".tiff", ".pgm", ".ppm",  ".pnm", ".webp"};
  std::string ext = path.extension().string();
  // Lower case makes .PNG match too. The parameter is unsigned char because std::tolower is
  // undefined for negative values other than EOF.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(std::begin(kExtensions), std::end(kExtensions), ext) != std::end(kExtensions);
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

std::vector<std::string> ExpandImagePaths(const std::vector<std::string>& inputs) {
  std::vector<std::string> paths;
  for (const std::string& input : inputs) {
    std::error_code ec;
    // Whatever is not a directory is kept as given, even without an image extension.
    if (!fs::is_directory(input, ec)) {
      paths.push_back(input);
      continue;
    }
    std::vector<std::string> images;
    for (const fs::directory_entry& entry : fs::directory_iterator(input, ec)) {
      if (entry.is_regular_file(ec) && HasImageExtension(entry.path())) images.push_back(entry.path().string());
    }
    if (ec) throw InputError("cannot read directory '" + input + "': " + ec.message());
    if (images.empty()) throw InputError("directory '" + input + "' holds no images (png, jpg, bmp, tif, pgm, ...)");
    // Directory iteration has no defined order. This one compares characters, so img10.png comes
    // before img2.png unless the numbers are zero-padded.
    std::sort(images.begin(), images.end());
    paths.insert(paths.end(), images.begin(), images.end());
  }
  return paths;
}

CameraFrame DecodeImage(const std::string& path) {
  CheckReadableFile(path);
#if CORVINA_HAVE_IMGCODECS
  cv::Mat image;
  {
    // libpng and friends print their complaint about a damaged file
    // themselves; the tool's own line below names the file.
    const QuietStderr quiet;
    image = cv::imread(path, cv::IMREAD_UNCHANGED);
  }
  if (image.empty()) throw InputError("cannot decode image '" + path + "'");
  cv::Mat packed;
  CameraFrame frame;
  frame.width = image.cols;
  frame.height = image.rows;
  switch (image.type()) {
    case CV_8UC1:
      frame.pixelFormat = PIXEL_FMT_Y8;
      packed = image;
      break;
    case CV_16UC1: return FrameFromSamples16(image);
    case CV_8UC3:
      frame.pixelFormat = PIXEL_FMT_RGB24;
      cv::cvtColor(image, packed, cv::COLOR_BGR2RGB);
      break;
    case CV_8UC4:
      frame.pixelFormat = PIXEL_FMT_RGB24;
      cv::cvtColor(image, packed, cv::COLOR_BGRA2RGB);
      break;
    default:
      throw InputError("image '" + path + "' holds samples of another kind than 8-bit or 16-bit grey or 8-bit colour");
  }
  if (!packed.isContinuous()) packed = packed.clone();
  frame.bytes.assign(packed.datastart, packed.dataend);
  return frame;
#else
  throw InputError("cannot decode image '" + path + "': this build has no OpenCV imgcodecs");
#endif
}

ImageSequenceSource::ImageSequenceSource(std::vector<std::string> paths) : paths_(std::move(paths)) {}

bool ImageSequenceSource::Next(CameraFrame& frame) {
  if (next_ == paths_.size()) return false;
  const std::string& path = paths_[next_];
  // Overwrites the caller's frame before the size is compared, so after a size error it holds the
  // rejected image.
  frame = DecodeImage(path);
  if (next_ == 0) {
    width_ = frame.width;
    height_ = frame.height;
  } else if (frame.width != width_ || frame.height != height_) {
    throw InputError("image '" + path + "' is " + SizeText(frame.width, frame.height) + ", the first frame was " +
                     SizeText(width_, height_));
  }
  // Reached only when the image was accepted. After a throw the position is unchanged, and another
  // call tries the same file again.
  ++next_;
  return true;
}
