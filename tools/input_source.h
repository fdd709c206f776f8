// Choosing the frame source for the inputs named on the command line.
#ifndef CORVINA_TOOLS_INPUT_SOURCE_H
#define CORVINA_TOOLS_INPUT_SOURCE_H

#include <memory>

#include "frame_source.h"
#include "options.h"

// A raw frame file when --raw-size is given, a video for a single file with a
// video extension, and image files otherwise. `options.inputs` is not empty.
std::unique_ptr<FrameSource> OpenInput(const Options& options);

#endif  // CORVINA_TOOLS_INPUT_SOURCE_H
