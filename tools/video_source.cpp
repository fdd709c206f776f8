#include "video_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#if CORVINA_HAVE_VIDEOIO
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>
#endif

#include "quiet_stderr.h"
#include "tool_error.h"

bool LooksLikeVideo(const std::string& path) {
  static const char* const kExtensions[] = {".avi",  ".mp4", ".mkv", ".mov", ".webm", ".mpg",
                                            ".mpeg", ".m4v", ".wmv", ".flv", ".ogv"};
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(std::begin(kExtensions), std::end(kExtensions), ext) != std::end(kExtensions);
}

#if CORVINA_HAVE_VIDEOIO

namespace {

// Opening tries the backends that read streams in turn, and each one that
// cannot read the file logs its own complaint; the decoders print theirs
// straight to standard error. The tool reports the outcome in one line.
// Two backends are skipped: the camera-over-USB one (gPhoto2) reads no
// files, and a failed try leaves the USB device list allocated; GStreamer
// reads what FFmpeg reads here, and a failed try may print its pipeline's
// teardown complaints straight to stderr, past the logger.
class QuietLog {
 public:
  QuietLog() : previous_(cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT)) {}
  ~QuietLog() { cv::utils::logging::setLogLevel(previous_); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  cv::utils::logging::LogLevel previous_;
  QuietStderr quietStderr_;
};

void OpenQuietly(cv::VideoCapture& capture, const std::string& path) {
  const QuietLog quiet;
  for (const cv::VideoCaptureAPIs api : cv::videoio_registry::getStreamBackends()) {
    if (api == cv::CAP_GPHOTO2 || api == cv::CAP_GSTREAMER) continue;
    if (capture.open(path, api)) break;
  }
}

bool ReadQuietly(cv::VideoCapture& capture, cv::Mat& bgr) {
  const QuietLog quiet;
  return capture.read(bgr) && !bgr.empty();
}

class VideoSource : public FrameSource {
 public:
  explicit VideoSource(const std::string& path) : path_(path) {
    OpenQuietly(capture_, path);
    if (!capture_.isOpened()) throw InputError("cannot open video '" + path + "'");
    frameCount_ = static_cast<long>(capture_.get(cv::CAP_PROP_FRAME_COUNT));
    if (frameCount_ <= 0) frameCount_ = -1;
    CheckWhole();
  }

  bool Next(CameraFrame& frame) override {
    cv::Mat bgr;
    if (!ReadQuietly(capture_, bgr)) {
      // A stream that ends before the frames its container announced.
      if (frameCount_ > 0 && read_ < frameCount_ - kCountSlack) {
        throw InputError("video '" + path_ + "' ends after " + std::to_string(read_) + " of the " +
                         std::to_string(frameCount_) + " frames it announces: the file is truncated or damaged");
      }
      return false;
    }
    ++read_;
    if (bgr.type() != CV_8UC3) throw InputError("video '" + path_ + "' does not decode to 8-bit colour");
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    frame.width = rgb.cols;
    frame.height = rgb.rows;
    frame.pixelFormat = PIXEL_FMT_RGB24;
    frame.bytes.assign(rgb.datastart, rgb.dataend);
    return true;
  }

  long FrameCount() const override { return frameCount_; }

 private:
  // Some containers give the number of frames as an estimate from the
  // duration and the frame rate, which may be off by one.
  static constexpr long kCountSlack = 1;

  // A truncated file still announces all its frames: the frame near the end
  // is read once before the tracking starts, and the video opened afresh.
  void CheckWhole() {
    if (frameCount_ <= 0) return;
    const long probe = std::max(0L, frameCount_ - 1 - kCountSlack);
    cv::Mat bgr;
    bool readable = false;
    {
      const QuietLog quiet;
      readable =
          capture_.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(probe)) && capture_.read(bgr) && !bgr.empty();
    }
    if (!readable) {
      throw InputError("video '" + path_ + "' announces " + std::to_string(frameCount_) + " frames but frame " +
                       std::to_string(probe) + " cannot be read: the file is truncated or damaged");
    }
    capture_.release();
    OpenQuietly(capture_, path_);
    if (!capture_.isOpened()) throw InputError("cannot open video '" + path_ + "' again");
  }

  std::string path_;
  cv::VideoCapture capture_;
  long frameCount_;
  long read_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> OpenVideo(const std::string& path) {
  CheckReadableFile(path);
  return std::make_unique<VideoSource>(path);
}

#else

std::unique_ptr<FrameSource> OpenVideo(const std::string& path) {
  CheckReadableFile(path);
  throw InputError("cannot read video '" + path +
                   "': this build has no OpenCV videoio (install libopencv-videoio-dev and configure again, "
                   "or extract the frames as images)");
}

#endif
