// Accuracy and cost of the rotated search, exhaustively refined and pruned,
// on the test photographs turned by known angles and shifted by fractions of
// a pixel: how often the best target lies within 1 px of the true centre and
// 2 degrees of the true angle, and the mean time of a search.
//
// usage: rotation_accuracy <photo.ppm>... [cases per row, default 40]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <corvina/pattern_matcher.h>

using templateMatching::MatcherParam;
using templateMatching::PatternMatcher;

namespace {

// A binary PPM as its grey image (the mean of the three bytes, as the
// library takes RGB24), or an empty image.
cv::Mat ReadGreyPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  if (!in || magic != "P6" || maxValue != 255 || width <= 0 || height <= 0) return cv::Mat();
  cv::Mat rgb(height, width, CV_8UC3);
  in.read(reinterpret_cast<char*>(rgb.data), static_cast<std::streamsize>(rgb.total() * 3));
  if (!in) return cv::Mat();
  cv::Mat grey(height, width, CV_8UC1);
  for (size_t i = 0; i < grey.total(); ++i)
    grey.data[i] = static_cast<uint8_t>((rgb.data[3 * i] + rgb.data[3 * i + 1] + rgb.data[3 * i + 2]) / 3);
  return grey;
}

struct Case {
  cv::Mat image, templ;
  double x, y, angle;  // true centre (reported convention) and angle
};

// The template cut at a random place, the photograph turned about its centre
// by a random angle within the tolerance and shifted by up to 2 px.
Case MakeCase(const cv::Mat& photo, int side, double tolerance, cv::RNG& rng) {
  Case c;
  const int x = rng.uniform(side, photo.cols - 2 * side), y = rng.uniform(side, photo.rows - 2 * side);
  c.templ = photo(cv::Rect(x, y, side, side)).clone();
  c.angle = tolerance >= 180 ? rng.uniform(-180.0, 180.0) : rng.uniform(-tolerance, tolerance);
  const double dx = rng.uniform(-2.0, 2.0), dy = rng.uniform(-2.0, 2.0);
  const cv::Point2f pivot(x + (side - 1) * 0.5f, y + (side - 1) * 0.5f);
  cv::Mat m = cv::getRotationMatrix2D(pivot, c.angle, 1.0);
  m.at<double>(0, 2) += dx;
  m.at<double>(1, 2) += dy;
  cv::warpAffine(photo, c.image, m, photo.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
  c.x = pivot.x + 0.5 + dx;
  c.y = pivot.y + 0.5 + dy;
  return c;
}

double AngleError(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

struct Tally {
  int hits = 0;
  double seconds = 0;
};

void Search(const Case& c, double tolerance, bool pruned, Tally& tally) {
  MatcherParam param;
  param.maxTargets = 6;
  param.maxOverlap = 0.1;
  param.toleranceAngle = tolerance;
  PatternMatcher matcher(param);
  matcher.useSubPixel = true;
  matcher.pruneCandidates = pruned;
  matcher.setTemplate(c.templ);
  std::vector<tagMatcherTarget> targets;
  const auto start = std::chrono::steady_clock::now();
  matcher.match(c.image, tagRect32S{0, 0, c.image.cols, c.image.rows}, targets);
  tally.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (targets.empty()) return;
  const tagMatcherTarget& t = targets[0];
  if (std::hypot(t.centerX - c.x, t.centerY - c.y) <= 1.0 && AngleError(t.angle, c.angle) <= 2.0) ++tally.hits;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<cv::Mat> photos;
  int cases = 40;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.size() > 4 && arg.compare(arg.size() - 4, 4, ".ppm") == 0) {
      photos.push_back(ReadGreyPpm(arg));
      if (photos.back().empty()) {
        std::fprintf(stderr, "rotation_accuracy: cannot read %s as a binary PPM\n", argv[i]);
        return 2;
      }
    } else {
      cases = std::atoi(argv[i]);
    }
  }
  if (photos.empty() || cases <= 0) {
    std::fprintf(stderr, "usage: %s <photo.ppm>... [cases per row, default 40]\n", argv[0]);
    return 2;
  }
  cv::setNumThreads(1);
  std::printf("%9s %8s %6s %14s %14s %12s %12s %12s\n", "tolerance", "template", "cases", "exact hits", "pruned hits",
              "exact ms", "pruned ms", "exact/pruned");
  for (const double tolerance : {30.0, 180.0}) {
    for (const int side : {32, 64}) {
      cv::RNG rng(static_cast<uint64_t>(tolerance * 1000 + side));
      Tally exact, pruned;
      for (int i = 0; i < cases; ++i) {
        const Case c = MakeCase(photos[i % photos.size()], side, tolerance, rng);
        Search(c, tolerance, false, exact);
        Search(c, tolerance, true, pruned);
      }
      std::printf("%9.0f %8d %6d %14d %14d %12.2f %12.2f %12.1f\n", tolerance, side, cases, exact.hits, pruned.hits,
                  1e3 * exact.seconds / cases, 1e3 * pruned.seconds / cases, exact.seconds / pruned.seconds);
    }
  }
  return 0;
}
