/*
 * Builds a repeatable colour sequence of a textured square moving over a blurred background, and
 * parses the CSV that tracking produces. Corner alone defines the path: Frames pastes the square
 * there, TemplateRect turns its first position into --rect text, and Centre derives the expected
 * middle from it. ReadCsv only loads a file and leaves the parsing to ReadCsvText.
 */
#include "moving_target.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <opencv2/imgproc.hpp>

namespace moving_target {

namespace {

cv::Mat Texture(cv::RNG& rng, cv::Size size, double blur) {
  cv::Mat noise(size, CV_32FC3);
  rng.fill(noise, cv::RNG::NORMAL, 0.0, 1.0);
  cv::GaussianBlur(noise, noise, cv::Size(), blur);
  cv::Mat bytes;
  // Blurring shrinks the noise's range, so it is stretched to 0..255 before the conversion to
  // bytes.
  cv::normalize(noise, noise, 0, 255, cv::NORM_MINMAX);
  noise.convertTo(bytes, CV_8UC3);
  return bytes;
}

}  // namespace

cv::Point Corner(int index) { return {40 + 2 * index, 30 + index}; }

cv::Point2d Centre(int index) { return {Corner(index).x + kTarget * 0.5, Corner(index).y + kTarget * 0.5}; }

std::string TemplateRect() {
  const cv::Point c = Corner(0);
  return std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(kTarget) + "," +
         std::to_string(kTarget);
}

std::vector<cv::Mat> Frames(int count, const std::vector<int>& hidden, bool decoy) {
  // The draws share one generator, so their order matters: the decoy's noise comes last and leaves
  // background and target the same with or without it.
  cv::RNG rng(14);
  cv::Mat background = Texture(rng, kFrameSize, 6.0);
  const cv::Mat target = Texture(rng, cv::Size(kTarget, kTarget), 1.5);
  if (decoy) {
    cv::Mat noise(target.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 30.0);
    cv::Mat lookAlike;
    // The noise is signed; the sum saturates to bytes, so 250 + 30 gives 255.
    cv::add(target, noise, lookAlike, cv::noArray(), CV_8UC3);
    lookAlike.copyTo(background(cv::Rect(kDecoyCorner, target.size())));
  }
  std::vector<cv::Mat> frames;
  for (int i = 0; i < count; ++i) {
    cv::Mat frame = background.clone();
    if (std::find(hidden.begin(), hidden.end(), i) == hidden.end()) {
      target.copyTo(frame(cv::Rect(Corner(i), target.size())));
    }
    frames.push_back(frame);
  }
  return frames;
}

std::vector<CsvRow> ReadCsvText(const std::string& text) {
  std::vector<CsvRow> rows;
  std::stringstream in(text);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    // Empty fields matter here: split on every comma.
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
    CsvRow row;
    row.frame = std::stoi(f.at(0));
    row.targets = std::stoi(f.at(1));
    // std::stod throws on an empty field, so the centre is read only when a target was reported.
    if (row.targets > 0) {
      row.centerX = std::stod(f.at(3));
      row.centerY = std::stod(f.at(4));
    }
    row.state = f.at(10);
    rows.push_back(row);
  }
  return rows;
}

std::vector<CsvRow> ReadCsv(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return ReadCsvText(text.str());
}

}  // namespace moving_target
