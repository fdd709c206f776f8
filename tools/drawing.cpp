/*
 * Turns frames and match lists into annotated BGR pictures and writes them to disk. DisplayImage
 * brings a frame of whatever format to 8-bit BGR, and the drawing functions paint on such a
 * picture in place, later strokes covering earlier ones. Match lists are expected best first,
 * since the first entry alone counts as the best match. Box and track coordinates pass through
 * Fixed, and the line calls that take them must be given the same shift.
 */
#include "drawing.h"

#include <cstdio>

#include <opencv2/imgproc.hpp>
#if CORVINA_HAVE_IMGCODECS
#include <opencv2/imgcodecs.hpp>
#endif

#include "format_conversion.h"
#include "tool_error.h"

namespace {

const cv::Scalar kBest(0, 220, 0);
const cv::Scalar kOther(0, 220, 220);
const cv::Scalar kTrack(40, 40, 255);
const cv::Scalar kTruth(0, 200, 0);
const cv::Scalar kTemplate(255, 200, 0);

// cv drawing works on integer points; 4 fractional bits keep sub-pixel centres.
constexpr int kShift = 4;
// With 4 fractional bits a coordinate of 10.25 becomes 164, which cv::line reads back as 164/16.
cv::Point Fixed(cv::Point2d p) { return {cvRound(p.x * (1 << kShift)), cvRound(p.y * (1 << kShift))}; }

void DrawPolyline(cv::Mat& picture, const std::vector<cv::Point2d>& points, const cv::Scalar& colour, int thickness) {
  // Starts at the second point, so an empty list or a single point draws nothing and callers need
  // no check.
  for (size_t i = 1; i < points.size(); ++i) {
    cv::line(picture, Fixed(points[i - 1]), Fixed(points[i]), colour, thickness, cv::LINE_AA, kShift);
  }
}

}  // namespace

cv::Mat DisplayImage(const CameraFrame& frame) {
  cv::Mat bgr;
  if (frame.pixelFormat == PIXEL_FMT_RGB24) {
    // Wraps the frame's bytes without copying them. The cv::Mat constructor wants a non-const
    // pointer, hence the cast; cvtColor only reads through it.
    const cv::Mat rgb(frame.height, frame.width, CV_8UC3, const_cast<uint8_t*>(frame.bytes.data()));
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
  }
  cv::Mat grey;
  if (frame.pixelFormat == PIXEL_FMT_Y16) {
    cv::normalize(SamplePlane16(frame), grey, 0, 255, cv::NORM_MINMAX, CV_8U);
  } else {
    grey = GreyPlane8(frame);
  }
  cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
  return bgr;
}

void DrawMatches(cv::Mat& picture, const std::vector<tagMatcherTarget>& targets) {
  // Drawn worst first, so the best match ends on top.
  for (size_t i = targets.size(); i-- > 0;) {
    // The loop tests i before it decrements it, so the unsigned index runs from size - 1 down to 0
    // and an empty list is skipped.
    const tagMatcherTarget& t = targets[i];
    const cv::Scalar& colour = i == 0 ? kBest : kOther;
    const cv::Point2d centre(t.centerX, t.centerY);
    // A RotatedRect turns clockwise on screen for a positive angle; the
    // library reports clockwise as negative.
    const cv::RotatedRect box(cv::Point2f(t.centerX, t.centerY), cv::Size2f(t.width, t.height), -t.angle);
    cv::Point2f corners[4];
    box.points(corners);
    for (int k = 0; k < 4; ++k) {
      // The modulo closes the box: for k = 3 the line goes back to corner 0.
      cv::line(picture, Fixed(corners[k]), Fixed(corners[(k + 1) % 4]), colour, 1, cv::LINE_AA, kShift);
    }
    cv::drawMarker(picture, cv::Point(cvRound(centre.x), cvRound(centre.y)), colour, cv::MARKER_CROSS, 7, 1);
    char score[16];
    std::snprintf(score, sizeof score, "%.3f", t.score);
    // The score sits 4 pixels above the top left corner of the box as it would be unrotated:
    // centre (100, 80) and size 40x20 put the text at (80, 66).
    cv::putText(picture, score, cv::Point(cvRound(centre.x - t.width * 0.5), cvRound(centre.y - t.height * 0.5) - 4),
                cv::FONT_HERSHEY_SIMPLEX, 0.4, colour, 1, cv::LINE_AA);
  }
}

cv::Mat DrawOverview(const CameraFrame& firstFrame, tagRect32S templateRect, const std::vector<FrameRecord>& records,
                     const std::vector<cv::Point2d>& truePath) {
  cv::Mat picture = DisplayImage(firstFrame);
  std::vector<cv::Point2d> run;
  for (const FrameRecord& r : records) {
    // A frame without a match ends the current run. Drawing and clearing it here keeps a line from
    // bridging the gap.
    if (r.targets.empty()) {
      DrawPolyline(picture, run, kTrack, 3);
      run.clear();
      continue;
    }
    run.emplace_back(r.targets.front().centerX, r.targets.front().centerY);
  }
  // The last run has no empty frame after it to trigger its drawing.
  DrawPolyline(picture, run, kTrack, 3);
  DrawPolyline(picture, truePath, kTruth, 1);
  cv::rectangle(picture, cv::Rect(templateRect.x, templateRect.y, templateRect.width, templateRect.height), kTemplate,
                1);

  // The legend box grows with its lines, 18 pixels each: 44 pixels high for two, 62 with the true
  // path.
  const int lines = truePath.empty() ? 2 : 3;
  cv::rectangle(picture, cv::Rect(0, 0, 150, 8 + 18 * lines), cv::Scalar::all(0), cv::FILLED);
  int legendY = 18;
  const auto legend = [&](const std::string& text, const cv::Scalar& colour) {
    cv::putText(picture, text, cv::Point(8, legendY), cv::FONT_HERSHEY_SIMPLEX, 0.5, colour, 1, cv::LINE_AA);
    legendY += 18;
  };
  legend("template", kTemplate);
  legend("tracked centre", kTrack);
  if (!truePath.empty()) legend("true path", kTruth);
  return picture;
}

void WritePicture(const std::string& path, const cv::Mat& picture) {
#if CORVINA_HAVE_IMGCODECS
  bool written = false;
  try {
    // Failure comes either as a false result or as an exception; both end in the one error below.
    written = cv::imwrite(path, picture);
  } catch (const cv::Exception&) {
    written = false;  // an unknown extension; reported below like any other failure
  }
  if (!written) throw InputError("cannot write picture '" + path + "'");
#else
  (void)picture;
  throw InputError("cannot write picture '" + path + "': this build has no OpenCV imgcodecs");
#endif
}
