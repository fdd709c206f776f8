/*
 * Builds repeatable test images and wraps them as the frame descriptors the library reads. Scenes
 * are 8-bit cv::Mat images drawn from a seed or a caller's generator, and patches are pasted into
 * them in place. FrameBuffer then lays an image out as tightly packed planes in one pixel format,
 * reducing colour to grey for every format but RGB24.
 */
#include "support/test_scenes.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

namespace corvina_test {

cv::Mat TexturedScene(int width, int height, uint32_t seed) {
  cv::RNG rng(seed);
  cv::Mat sum(height, width, CV_32F, cv::Scalar(0));
  // Noise blurred at three scales: coarse shapes, mid detail, fine grain.
  const double sigmas[] = {9.0, 3.0, 1.0};
  const double weights[] = {3.0, 1.5, 0.6};
  for (int i = 0; i < 3; ++i) {
    cv::Mat noise(height, width, CV_32F);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 1.0);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), sigmas[i]);
    cv::Scalar mean, stddev;
    cv::meanStdDev(noise, mean, stddev);
    // Dividing by the measured deviation lets the weights alone set each layer's share, since a
    // wide blur leaves far less contrast than a narrow one.
    sum += noise * (weights[i] / stddev[0]);
  }
  cv::Mat scene;
  cv::normalize(sum, sum, 20, 235, cv::NORM_MINMAX);
  sum.convertTo(scene, CV_8U);
  return scene;
}

cv::Mat RandomImage(int rows, int cols, cv::RNG& rng, int lo, int hi) {
  cv::Mat image(rows, cols, CV_8UC1);
  rng.fill(image, cv::RNG::UNIFORM, lo, hi);
  return image;
}

void Paste(cv::Mat& scene, const cv::Mat& patch, int x, int y) {
  // The sub-matrix shares the scene's pixels, so the copy writes through; OpenCV throws if the
  // rectangle leaves the scene.
  patch.copyTo(scene(cv::Rect(x, y, patch.cols, patch.rows)));
}

FrameBuffer::FrameBuffer(const cv::Mat& image, int32_t pixelFormat) {
  CV_Assert(image.type() == CV_8UC1 || image.type() == CV_8UC3);
  const int w = image.cols, h = image.rows;
  const cv::Mat grey = image.channels() == 1 ? image : GreyOf(image);
  frame_.width = w;
  frame_.height = h;
  frame_.pixelFormat = pixelFormat;
  switch (pixelFormat) {
    case PIXEL_FMT_Y8:
    case PIXEL_FMT_YUV420SP:
      plane0_.resize(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y) std::memcpy(&plane0_[static_cast<size_t>(y) * w], grey.ptr(y), w);
      frame_.stride0 = w;
      if (pixelFormat == PIXEL_FMT_YUV420SP) {
        // Neutral chroma in half as many rows as the luma: a 6x4 frame gets 12 bytes.
        plane1_.assign(static_cast<size_t>(w) * (h / 2), 128);
        frame_.stride1 = w;
      }
      break;
    case PIXEL_FMT_RGB24:
      plane0_.resize(static_cast<size_t>(w) * h * 3);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          uint8_t* px = &plane0_[(static_cast<size_t>(y) * w + x) * 3];
          if (image.channels() == 3) {
            std::memcpy(px, image.ptr<uint8_t>(y) + x * 3, 3);
          } else {
            px[0] = px[1] = px[2] = grey.at<uint8_t>(y, x);
          }
        }
      }
      frame_.stride0 = w * 3;
      break;
    case PIXEL_FMT_Y16:
    default:
      plane0_.resize(static_cast<size_t>(w) * h * 2);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // Grey 0 becomes 1000 and 255 becomes 17320, so the sample fits in 16 bits.
          const uint16_t v = static_cast<uint16_t>(grey.at<uint8_t>(y, x) * 64 + 1000);
          std::memcpy(&plane0_[(static_cast<size_t>(y) * w + x) * 2], &v, 2);
        }
      }
      frame_.stride0 = w * 2;
      break;
  }
  // Set last, because resizing a vector can move its bytes; the pointers hold only while this
  // object keeps its planes.
  frame_.data0 = plane0_.data();
  frame_.data1 = plane1_.empty() ? nullptr : plane1_.data();
}

cv::Mat GreyOf(const cv::Mat& image) {
  if (image.channels() == 1) return image.clone();
  cv::Mat grey(image.rows, image.cols, CV_8UC1);
  for (int y = 0; y < image.rows; ++y) {
    const uint8_t* src = image.ptr<uint8_t>(y);
    uint8_t* dst = grey.ptr<uint8_t>(y);
    // The sum is formed in int and cannot wrap: 10, 20, 31 gives 61 / 3 = 20.
    for (int x = 0; x < image.cols; ++x)
      dst[x] = static_cast<uint8_t>((src[3 * x] + src[3 * x + 1] + src[3 * x + 2]) / 3);
  }
  return grey;
}

}  // namespace corvina_test
