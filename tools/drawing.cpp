/*
 * Renders tracker results as 8-bit BGR pictures and writes them to disk. DisplayImage turns a
 * camera frame into the canvas that the drawing functions paint over in place, so whatever is
 * drawn later covers what came before. DrawOverview starts from a dimmed first frame, layers lost
 * frames, true path, track, template and first loss on it, then appends the time bar below. The
 * track and the bar both take their colours from TimeColour, so a colour stands for the same frame
 * in both. Failures to write a picture surface as InputError.
 */
#include "drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <opencv2/imgproc.hpp>
#if CORVINA_HAVE_IMGCODECS
#include <opencv2/imgcodecs.hpp>
#endif

#include "format_conversion.h"
#include "tool_error.h"

namespace {

// Channels are in OpenCV's order, blue first, so (40, 40, 255) is red.
const cv::Scalar kBest(0, 220, 0);
const cv::Scalar kOther(0, 220, 220);
const cv::Scalar kLost(40, 40, 255);
const cv::Scalar kFirstLoss(255, 255, 255);
const cv::Scalar kTruth(255, 255, 255);
const cv::Scalar kTemplate(255, 200, 0);
const cv::Scalar kText(230, 230, 230);

// cv drawing works on integer points; 4 fractional bits keep sub-pixel centres.
constexpr int kShift = 4;
// The result is in sixteenths of a pixel: 10.3 becomes 165, which is 10.3125. It is right only in
// cv calls that also get kShift; without it the shape lands 16 times too far out.
cv::Point Fixed(cv::Point2d p) { return {cvRound(p.x * (1 << kShift)), cvRound(p.y * (1 << kShift))}; }

// Fewer than two points draw nothing.
void DrawPolyline(cv::Mat& picture, const std::vector<cv::Point2d>& points, const cv::Scalar& colour, int thickness) {
  for (size_t i = 1; i < points.size(); ++i) {
    cv::line(picture, Fixed(points[i - 1]), Fixed(points[i]), colour, thickness, cv::LINE_AA, kShift);
  }
}

}  // namespace

cv::Mat DisplayImage(const CameraFrame& frame) {
  cv::Mat bgr;
  if (frame.pixelFormat == PIXEL_FMT_RGB24) {
    // Wraps the frame's bytes without copying. The const_cast is needed because cv::Mat takes a
    // mutable pointer; the conversion only reads from it.
    const cv::Mat rgb(frame.height, frame.width, CV_8UC3, const_cast<uint8_t*>(frame.bytes.data()));
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
  }
  cv::Mat grey;
  if (frame.pixelFormat == PIXEL_FMT_Y16) {
    // Stretches this frame's own range to 0..255: with samples from 1000 to 3000, 1500 becomes
    // about 64. Grey levels of two Y16 frames are therefore not comparable.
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
    const tagMatcherTarget& t = targets[i];
    const cv::Scalar& colour = i == 0 ? kBest : kOther;
    const cv::Point2d centre(t.centerX, t.centerY);
    // A RotatedRect turns clockwise on screen for a positive angle; the
    // library reports clockwise as negative.
    const cv::RotatedRect box(cv::Point2f(t.centerX, t.centerY), cv::Size2f(t.width, t.height), -t.angle);
    // The corners come in order around the box, so joining k to (k + 1) % 4 closes the outline.
    cv::Point2f corners[4];
    box.points(corners);
    for (int k = 0; k < 4; ++k) {
      cv::line(picture, Fixed(corners[k]), Fixed(corners[(k + 1) % 4]), colour, 1, cv::LINE_AA, kShift);
    }
    // drawMarker has no shift parameter, so the cross sits on the nearest whole pixel while the
    // box keeps its fraction.
    cv::drawMarker(picture, cv::Point(cvRound(centre.x), cvRound(centre.y)), colour, cv::MARKER_CROSS, 7, 1);
    char score[16];
    std::snprintf(score, sizeof score, "%.3f", t.score);
    // Placed 4 pixels above the top left corner of the box as if it were not rotated.
    cv::putText(picture, score, cv::Point(cvRound(centre.x - t.width * 0.5), cvRound(centre.y - t.height * 0.5) - 4),
                cv::FONT_HERSHEY_SIMPLEX, 0.4, colour, 1, cv::LINE_AA);
  }
}

// Maps index 0 to the start of the scale and frames - 1 to its end. Index 50 of 101 gives entry
// 128, which holds the Viridis colour for 64 + 95 = 159. The table is built once, on the first
// call.
cv::Scalar TimeColour(int index, int frames) {
  // Viridis from its blue to its yellow: its darkest part would vanish on a
  // dimmed frame, and it holds no red, which marks lost frames.
  static const cv::Mat kScale = [] {
    cv::Mat ramp(1, 256, CV_8U), colours;
    for (int i = 0; i < 256; ++i) ramp.at<uint8_t>(i) = static_cast<uint8_t>(64 + i * 191 / 255);
    cv::applyColorMap(ramp, colours, cv::COLORMAP_VIRIDIS);
    return colours;
  }();
  // A single frame would divide by zero, so it takes the first colour.
  const int at = frames > 1 ? static_cast<int>(std::lround(255.0 * index / (frames - 1))) : 0;
  const cv::Vec3b c = kScale.at<cv::Vec3b>(std::min(std::max(at, 0), 255));
  return cv::Scalar(c[0], c[1], c[2]);
}

namespace {

// The record must have at least one target, because front() of an empty vector is undefined. The
// track pass relies on this for tracked records.
cv::Point2d BestCentre(const FrameRecord& r) { return {r.targets.front().centerX, r.targets.front().centerY}; }

void Text(cv::Mat& picture, const std::string& text, cv::Point at, const cv::Scalar& colour, double scale = 0.45) {
  // Dark outline first, so the text reads on any background.
  cv::putText(picture, text, at, cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar::all(0), 3, cv::LINE_AA);
  cv::putText(picture, text, at, cv::FONT_HERSHEY_SIMPLEX, scale, colour, 1, cv::LINE_AA);
}

// The colour bar with the lost frames and the first loss marked above it.
cv::Mat DrawTimeBar(int width, const std::vector<FrameRecord>& records) {
  constexpr int kMargin = 10, kTicks = 8, kBar = 12, kLabels = 18;
  cv::Mat bar(kTicks + kBar + kLabels + 4, width, CV_8UC3, cv::Scalar::all(24));
  const int frames = static_cast<int>(records.size());
  const int span = std::max(width - 2 * kMargin, 1);
  // Frame to pixel column: with width 220 and 100 frames, frame 0 is at 10 and frame 99 at 209.
  const auto column = [&](int frame) {
    return kMargin + (frames > 1 ? static_cast<int>(std::lround(double(span - 1) * frame / (frames - 1))) : 0);
  };
  for (int x = 0; x < span; ++x) {
    // The reverse of column(): each pixel column takes its nearest frame, so long runs skip frames
    // and short ones repeat them.
    const int frame = frames > 1 ? static_cast<int>(std::lround(double(frames - 1) * x / std::max(span - 1, 1))) : 0;
    cv::line(bar, cv::Point(kMargin + x, kTicks), cv::Point(kMargin + x, kTicks + kBar - 1), TimeColour(frame, frames));
  }
  int firstLoss = -1;
  for (int f = 0; f < frames; ++f) {
    if (records[f].state == FrameState::kTracked) continue;
    if (firstLoss < 0) firstLoss = f;
    // Drawn per frame, not per column, so a lone lost frame still shows when many frames share a
    // column.
    cv::line(bar, cv::Point(column(f), 1), cv::Point(column(f), kTicks - 2), kLost);
  }
  if (firstLoss >= 0) {
    cv::line(bar, cv::Point(column(firstLoss), 0), cv::Point(column(firstLoss), kTicks + kBar), kFirstLoss, 2);
  }
  const int labelY = kTicks + kBar + 14;
  Text(bar, "frame 0", cv::Point(kMargin, labelY), kText, 0.4);
  const std::string last = "frame " + std::to_string(std::max(frames - 1, 0));
  // The text width is estimated at 8 pixels per character to align right; the middle label uses
  // half of that to centre.
  Text(bar, last, cv::Point(width - kMargin - 8 * static_cast<int>(last.size()), labelY), kText, 0.4);
  const std::string middle = "colour: time; red ticks: lost frames";
  Text(bar, middle, cv::Point(width / 2 - 4 * static_cast<int>(middle.size()), labelY), kText, 0.4);
  return bar;
}

}  // namespace

cv::Mat DrawOverview(const CameraFrame& firstFrame, tagRect32S templateRect, const std::vector<FrameRecord>& records,
                     const std::vector<cv::Point2d>& truePath) {
  cv::Mat picture = DisplayImage(firstFrame) * 0.55;
  const int frames = static_cast<int>(records.size());

  // Lost frames first, half transparent so that hundreds of them still show
  // the frame, and the track runs over them.
  cv::Mat lostDots = picture.clone();
  for (const FrameRecord& r : records) {
    if (r.state == FrameState::kTracked || r.targets.empty()) continue;
    // The radius is in sixteenths too: 3 << 3 = 24, or 1.5 pixels.
    cv::circle(lostDots, Fixed(BestCentre(r)), 3 << (kShift - 1), kLost, cv::FILLED, cv::LINE_AA, kShift);
  }
  // Both inputs are equal outside the dots, so those pixels keep their value. Blending once also
  // keeps overlapping dots from growing more opaque.
  cv::addWeighted(lostDots, 0.6, picture, 0.4, 0.0, picture);
  DrawPolyline(picture, truePath, kTruth, 1);
  // The track: consecutive tracked frames joined, each piece in its frame's colour.
  for (int f = 1; f < frames; ++f) {
    // Leaves a gap at lost frames instead of bridging it; a tracked frame between two lost ones
    // gets no line.
    if (records[f].state != FrameState::kTracked || records[f - 1].state != FrameState::kTracked) continue;
    cv::line(picture, Fixed(BestCentre(records[f - 1])), Fixed(BestCentre(records[f])), TimeColour(f, frames), 2,
             cv::LINE_AA, kShift);
  }
  cv::rectangle(picture, cv::Rect(templateRect.x, templateRect.y, templateRect.width, templateRect.height), kTemplate,
                1);

  // The first loss, where its best match was (or the last tracked centre,
  // when it had none).
  cv::Point2d lastTracked(templateRect.x + templateRect.width * 0.5, templateRect.y + templateRect.height * 0.5);
  // lastTracked starts at the template's centre, which serves when the very first record is lost
  // without a match.
  for (const FrameRecord& r : records) {
    if (r.state == FrameState::kTracked) {
      lastTracked = BestCentre(r);
      continue;
    }
    const cv::Point2d at = r.targets.empty() ? lastTracked : BestCentre(r);
    // Half the longer side plus 4 pixels: a 40 x 30 template gives 24.
    const int radius = std::max(templateRect.width, templateRect.height) / 2 + 4;
    cv::circle(picture, Fixed(at), radius << kShift, kFirstLoss, 2, cv::LINE_AA, kShift);
    Text(picture, "first loss: frame " + std::to_string(r.frame) + " (" + StateName(r.state) + ")",
         cv::Point(cvRound(at.x) - radius, cvRound(at.y) - radius - 6), kFirstLoss);
    break;
  }

  int legendY = 18;
  const auto legend = [&](const std::string& text, const cv::Scalar& colour) {
    Text(picture, text, cv::Point(8, legendY), colour, 0.5);
    legendY += 18;
  };
  legend("template", kTemplate);
  legend("tracked centre (colour: time)", TimeColour(frames / 2, frames));
  legend("best match of a lost frame", kLost);
  if (!truePath.empty()) legend("true path", kTruth);

  cv::Mat withBar;
  // vconcat needs equal widths and types, hence the bar is made from picture.cols and in CV_8UC3.
  cv::vconcat(picture, DrawTimeBar(picture.cols, records), withBar);
  return withBar;
}

void CheckPictureWritable(const std::string& path) {
#if CORVINA_HAVE_IMGCODECS
  bool known = false;
  try {
    known = cv::haveImageWriter(path);
  } catch (const cv::Exception&) {
    known = false;  // no extension at all
  }
  if (!known) throw InputError("cannot write picture '" + path + "': no image format has its extension");
  std::error_code ec;
  // Must be asked before the open below, which creates a missing file.
  const bool existed = std::filesystem::exists(path, ec);
  // Append mode tests write access without truncating a picture that is already there.
  if (!std::ofstream(path, std::ios::app)) throw InputError("cannot write picture '" + path + "'");
  if (!existed) std::filesystem::remove(path, ec);
#else
  throw InputError("cannot write picture '" + path + "': this build has no OpenCV imgcodecs");
#endif
}

void WritePicture(const std::string& path, const cv::Mat& picture) {
#if CORVINA_HAVE_IMGCODECS
  bool written = false;
  try {
    // imwrite can fail by returning false or by throwing; both end in the same InputError.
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
