// The command line of corvina-track.
#ifndef CORVINA_TOOLS_OPTIONS_H
#define CORVINA_TOOLS_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <corvina/interface_records.h>
#include "loss_rule.h"

struct RawLayout {
  int width = 0;
  int height = 0;
  int32_t pixelFormat = PIXEL_FMT_Y8;
};

// Matcher settings of the class API that the tool can change. Given any of
// them, the search runs through a PatternMatcher of these settings instead
// of the exported operations; the rest keep the exported operations' values.
struct ClassSearch {
  double toleranceAngle = 0.0;  // degrees either way
  int maxTargets = 6;           // 0: no limit
  double minScore = 0.5;
  double maxOverlap = 0.1;
  double minReducedArea = 256.0;  // template area bound at the top pyramid layer
  bool subPixel = false;
};

struct Options {
  std::vector<std::string> inputs;     // empty: the generated default sequence
  std::optional<tagRect32S> rect;      // template rectangle in the first frame
  std::optional<int32_t> pixelFormat;  // handed to the library; default: the input's own
  std::optional<RawLayout> raw;        // the input is one file of raw frames
  int relearnEvery = 0;                // 0: learn once from the first frame
  int maxFrames = 0;                   // 0: every frame (the default sequence: 120)
  std::string csvPath;                 // empty: standard output
  std::string annotateDir;             // empty: no annotated frames
  int annotateEvery = 1;
  std::string overviewPath;                // empty: none (the default sequence: corvina-overview.png)
  std::string rawOutputPath;               // empty: the frames handed to the library are not kept
  std::optional<double> accuracyLimit;     // default sequence only: largest centre error allowed
  std::optional<double> angleLimit;        // default sequence only: largest angle error allowed
  bool rotatingScene = false;              // default sequence only: the target turns as it moves
  std::optional<ClassSearch> classSearch;  // empty: the exported operations
  LossSettings loss;                       // when a frame counts as lost
  bool help = false;
};

// Throws a usage error naming the offending argument.
Options ParseOptions(int argc, const char* const* argv);

std::string UsageText();

// How the search runs, for the summary: "exported operations" or "class API
// (tolerance ..., ...)".
std::string DescribeSearch(const std::optional<ClassSearch>& classSearch);

// "x,y,w,h", as --rect takes it.
std::string RectText(tagRect32S rect);

#endif  // CORVINA_TOOLS_OPTIONS_H
