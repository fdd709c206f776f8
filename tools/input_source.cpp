/*
 * Picks the frame reader for the inputs, testing the raw layout first, so a raw file is read as
 * raw even when its name looks like a video.
 */
#include "input_source.h"

#include "image_sequence_source.h"
#include "raw_frames.h"
#include "video_source.h"

std::unique_ptr<FrameSource> OpenInput(const Options& options) {
  const std::string& first = options.inputs.front();
  if (options.raw) {
    return std::make_unique<RawFrameReader>(first, options.raw->width, options.raw->height, options.raw->pixelFormat);
  }
  if (options.inputs.size() == 1 && LooksLikeVideo(first)) return OpenVideo(first);
  return std::make_unique<ImageSequenceSource>(ExpandImagePaths(options.inputs));
}
