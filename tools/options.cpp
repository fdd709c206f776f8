/*
 * Turns argv into an Options record in two stages: a loop matches each option by name and stores
 * its converted value, then checks that span several options run once everything has been read.
 * The Parse helpers convert one value each and throw a UsageError on bad text, so parsing stops at
 * the first problem. Matcher settings share one ClassSearch created on demand, and its mere
 * presence selects the class API. RectText, DescribeSearch and UsageText go the other way, from
 * settings to text for messages, the summary and the help.
 */
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "camera_frame.h"
#include "tool_error.h"

namespace {

// Accepts decimal text that strtol consumes to its end, so "12px" fails at the p. The result is
// bounded to 32 bits even where long is wider, which lets callers cast it to int or int32_t
// without loss.
long ParseInteger(const std::string& text, const std::string& what) {
  // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test: strtol converts nothing and leaves end on the terminator, which
  // looks like full consumption.
  if (text.empty() || *end != '\0') throw UsageError(what + ": '" + text + "' is not an integer");
  // Where long has 32 bits, strtol clamps an overflowing number into the accepted range and errno
  // alone reveals it; with 64 bits the comparisons catch values such as 3000000000.
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
    throw UsageError(what + ": " + text + " is out of range (" + std::to_string(INT32_MIN) + " to " +
                     std::to_string(INT32_MAX) + ")");
  }
  return value;
}

int ParsePositive(const std::string& text, const std::string& what) {
  const long value = ParseInteger(text, what);
  if (value < 1) throw UsageError(what + " must be at least 1, not " + text);
  return static_cast<int>(value);
}

// Empty fields are kept, so callers can check the number of parts and let ParseInteger refuse a
// blank one. Empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline yields nothing after a final separator, so the last empty field is added by hand:
  // "1,2,3," gives four parts, and ParseRect then complains of the height rather than of the
  // count.
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

tagRect32S ParseRect(const std::string& text) {
  const std::vector<std::string> parts = Split(text, ',');
  if (parts.size() != 4) throw UsageError("--rect wants x,y,w,h, not '" + text + "'");
  tagRect32S rect;
  rect.x = static_cast<int32_t>(ParseInteger(parts[0], "--rect x"));
  rect.y = static_cast<int32_t>(ParseInteger(parts[1], "--rect y"));
  rect.width = static_cast<int32_t>(ParseInteger(parts[2], "--rect width"));
  rect.height = static_cast<int32_t>(ParseInteger(parts[3], "--rect height"));
  // Negative x and y pass, and the fit within the frame is not tested here, since no frame size is
  // known at this point.
  if (rect.width <= 0 || rect.height <= 0) throw UsageError("--rect " + RectText(rect) + " has no area");
  return rect;
}

int32_t ParseFormat(const std::string& text, const std::string& what) {
  const std::optional<int32_t> format = ParsePixelFormat(text);
  if (!format) throw UsageError(what + ": unknown pixel format '" + text + "' (use y8, y16, nv12 or rgb24)");
  return *format;
}

// The separator is a lower-case x: "640x480" gives 640 and 480, while "640X480" stays one part and
// is refused. pixelFormat keeps its default until ParseOptions fills it from --raw-format.
RawLayout ParseRawSize(const std::string& text) {
  const std::vector<std::string> parts = Split(text, 'x');
  if (parts.size() != 2) throw UsageError("--raw-size wants WIDTHxHEIGHT, not '" + text + "'");
  RawLayout raw;
  raw.width = ParsePositive(parts[0], "--raw-size width");
  raw.height = ParsePositive(parts[1], "--raw-size height");
  return raw;
}

// A finite number in [lo, hi]; `wanted` says what, for the error message.
double ParseNumber(const std::string& text, const std::string& option, const std::string& wanted, double lo,
                   double hi) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Both bounds are inclusive. isfinite turns away "nan", which neither comparison would catch,
  // and "inf" or an overflowing "1e999", which an upper bound of HUGE_VAL would let through.
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value < lo || value > hi) {
    throw UsageError(option + " wants " + wanted + ", not '" + text + "'");
  }
  return value;
}

bool ParseScene(const std::string& text) {
  if (text == "plain") return false;
  if (text == "rotate") return true;
  throw UsageError("--scene wants plain or rotate, not '" + text + "'");
}

}  // namespace

// Arguments are handled left to right: a repeated option overwrites its earlier value, while
// inputs accumulate in the order given. Options and inputs may be mixed freely.
Options ParseOptions(int argc, const char* const* argv) {
  Options options;
  // Size and format are held apart until the loop ends, because the two options may come in either
  // order and neither is accepted alone.
  std::optional<RawLayout> rawSize;
  std::optional<int32_t> rawFormat;
  // Any class API setting switches the search over to the class API.
  const auto search = [&]() -> ClassSearch& {
    // Created at first use and shared afterwards, so "--tolerance 10 --subpixel" changes two
    // fields of one ClassSearch and the others keep their defaults.
    if (!options.classSearch) options.classSearch.emplace();
    return *options.classSearch;
  };
  using Setter = std::function<void(const std::string&)>;
  // The setters capture this call's locals by reference, so the table must not outlive the call. A
  // new option with a value needs an entry here and its own text in UsageText.
  const std::pair<const char*, Setter> valueOptions[] = {
      {"--rect", [&](const std::string& v) { options.rect = ParseRect(v); }},
      {"--format", [&](const std::string& v) { options.pixelFormat = ParseFormat(v, "--format"); }},
      {"--raw-size", [&](const std::string& v) { rawSize = ParseRawSize(v); }},
      {"--raw-format", [&](const std::string& v) { rawFormat = ParseFormat(v, "--raw-format"); }},
      {"--relearn", [&](const std::string& v) { options.relearnEvery = ParsePositive(v, "--relearn"); }},
      {"--frames", [&](const std::string& v) { options.maxFrames = ParsePositive(v, "--frames"); }},
      {"--csv", [&](const std::string& v) { options.csvPath = v; }},
      {"--annotate", [&](const std::string& v) { options.annotateDir = v; }},
      {"--annotate-every", [&](const std::string& v) { options.annotateEvery = ParsePositive(v, "--annotate-every"); }},
      {"--overview", [&](const std::string& v) { options.overviewPath = v; }},
      {"--write-raw", [&](const std::string& v) { options.rawOutputPath = v; }},
      {"--check-accuracy",
       [&](const std::string& v) {
         // HUGE_VAL leaves the limit open upwards, and 0 is accepted.
         options.accuracyLimit = ParseNumber(v, "--check-accuracy", "a distance in pixels", 0, HUGE_VAL);
       }},
      {"--check-angle",
       [&](const std::string& v) {
         options.angleLimit = ParseNumber(v, "--check-angle", "an angle in degrees", 0, HUGE_VAL);
       }},
      {"--scene", [&](const std::string& v) { options.rotatingScene = ParseScene(v); }},
      {"--tolerance",
       [&](const std::string& v) {
         search().toleranceAngle = ParseNumber(v, "--tolerance", "degrees from 0 to 180", 0, 180);
       }},
      {"--max-targets",
       [&](const std::string& v) {
         const long n = ParseInteger(v, "--max-targets");
         // ParsePositive would not do here, because 0 is meaningful and lifts the limit on
         // targets.
         if (n < 0 || n > 1000) throw UsageError("--max-targets wants a count from 0 to 1000, not '" + v + "'");
         search().maxTargets = static_cast<int>(n);
       }},
      {"--min-score",
       [&](const std::string& v) { search().minScore = ParseNumber(v, "--min-score", "a score from -1 to 1", -1, 1); }},
      {"--max-overlap",
       [&](const std::string& v) {
         search().maxOverlap = ParseNumber(v, "--max-overlap", "a fraction from 0 to 1", 0, 1);
       }},
      {"--loss-score",
       [&](const std::string& v) {
         // The loss settings live outside ClassSearch, so changing them does not switch the search
         // to the class API.
         options.loss.minScore = ParseNumber(v, "--loss-score", "a score from -1 to 1", -1, 1);
       }},
      {"--loss-jump",
       [&](const std::string& v) {
         // ParseNumber's lower bound is inclusive, so a tiny positive bound stands in for "above
         // 0" and turns 0 away.
         options.loss.maxJump =
             ParseNumber(v, "--loss-jump", "a multiple of the object's size above 0", 1e-9, HUGE_VAL);
       }},
      {"--loss-margin",
       [&](const std::string& v) {
         // Scores run from -1 to 1, so two of them differ by 2 at most.
         options.loss.ambiguityMargin = ParseNumber(v, "--loss-margin", "a score difference from 0 to 2", 0, 2);
       }},
      {"--min-area",
       [&](const std::string& v) {
         search().minReducedArea = ParseNumber(v, "--min-area", "an area of at least 1 pixel", 1, HUGE_VAL);
       }},
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" or an empty argument counts as an input, not as an option.
    if (arg.size() < 2 || arg[0] != '-') {
      options.inputs.push_back(arg);
      continue;
    }
    // Parsing goes on after --help, so a bad option elsewhere on the line still throws.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    // Matched before the split at '=', because this option takes no value; "--subpixel=1" goes on
    // to the table and is refused as unknown.
    if (arg == "--subpixel") {
      search().subPixel = true;
      continue;
    }
    std::optional<std::string> value;
    // The split is at the first '=', so a value may hold more of them: "--csv=a=b" gives the value
    // "a=b". With "--csv=" the value is present but empty, and the next argument is not consumed.
    const size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.erase(eq);
    }
    if (arg.compare(0, 2, "--") != 0) throw UsageError("unknown option " + arg + " (see --help)");
    const auto option = std::find_if(std::begin(valueOptions), std::end(valueOptions),
                                     [&](const std::pair<const char*, Setter>& o) { return arg == o.first; });
    if (option == std::end(valueOptions)) throw UsageError("unknown option " + arg + " (see --help)");
    if (!value) {
      if (i + 1 == argc) throw UsageError(arg + " needs a value");
      // The next argument is taken as it stands, even with a leading dash, which is what makes
      // "--csv -" and "--loss-score -0.5" work. Advancing i keeps the loop from reading it again
      // as an option or input.
      value = argv[++i];
    }
    option->second(*value);
  }
  // Help skips the checks below, so it can be asked for beside an incomplete set of options.
  if (options.help) return options;

  if (rawSize.has_value() != rawFormat.has_value()) throw UsageError("--raw-size and --raw-format go together");
  if (rawSize) {
    // Until now the format was just RawLayout's default; the check above guarantees that rawFormat
    // holds a value.
    rawSize->pixelFormat = *rawFormat;
    options.raw = rawSize;
    if (options.inputs.size() != 1) throw UsageError("--raw-size reads exactly one file of raw frames");
  }
  // With inputs the rectangle is mandatory and the options tied to the known path are refused.
  // Without inputs rect may stay empty.
  if (!options.inputs.empty()) {
    if (!options.rect) throw UsageError("--rect x,y,w,h is needed to pick the object in the first frame");
    if (options.accuracyLimit) throw UsageError("--check-accuracy needs the generated sequence (no input)");
    if (options.angleLimit) throw UsageError("--check-angle needs the generated sequence (no input)");
    if (options.rotatingScene) throw UsageError("--scene picks a generated sequence, which runs only without input");
  }
  return options;
}

std::string RectText(tagRect32S rect) {
  return std::to_string(rect.x) + "," + std::to_string(rect.y) + "," + std::to_string(rect.width) + "," +
         std::to_string(rect.height);
}

// The stream's default formatting drops trailing zeros, so an untouched minimum area reads "256".
std::string DescribeSearch(const std::optional<ClassSearch>& classSearch) {
  if (!classSearch) return "exported operations";
  std::ostringstream text;
  text << "class API (tolerance " << classSearch->toleranceAngle << " deg, max targets " << classSearch->maxTargets
       << ", min score " << classSearch->minScore << ", max overlap " << classSearch->maxOverlap << ", min area "
       << classSearch->minReducedArea << ", sub-pixel " << (classSearch->subPixel ? "on" : "off") << ")";
  return text.str();
}

// Defaults, ranges and exit codes are spelled out by hand here, so a change to ClassSearch, to a
// range in ParseOptions or to ExitCode has to be repeated in this text.
std::string UsageText() {
  return "usage: corvina-track [options] [INPUT...]\n"
         "Tracks one object through a sequence with the corvina matcher.\n"
         "\n"
         "INPUT is a directory of images, a list of image files (8/16-bit grey or colour),\n"
         "a file of raw frames (with --raw-size and --raw-format) or a video file.\n"
         "With no INPUT a generated Y16 sequence (640x480, 120 frames, a 32x32 target on a\n"
         "known path) is tracked and the centre (and angle) error against the path is\n"
         "reported.\n"
         "\n"
         "  --rect x,y,w,h        template rectangle in the first frame (needed with INPUT;\n"
         "                        default with no INPUT: the target, 304,224,32,32)\n"
         "  --format FMT          pixel format handed to the library: y8, y16, nv12, rgb24\n"
         "                        (default: the input's own)\n"
         "  --raw-size WxH        frame size of a raw INPUT\n"
         "  --raw-format FMT      pixel format of a raw INPUT\n"
         "  --relearn N           learn the template again from the match every N frames\n"
         "  --frames N            track at most N frames\n"
         "  --csv FILE            per-frame results (default, and with FILE -: standard\n"
         "                        output)\n"
         "  --annotate DIR        write every frame with its matches drawn into DIR\n"
         "  --annotate-every N    only every Nth frame\n"
         "  --overview FILE       the track drawn over the first frame\n"
         "                        (default with no INPUT: corvina-overview.png)\n"
         "  --write-raw FILE      keep the frames as handed to the library, as raw frames\n"
         "  --check-accuracy PX   with no INPUT: fail (exit 3) when a centre is off the\n"
         "                        known path by more than PX pixels\n"
         "  --check-angle DEG     with no INPUT: fail (exit 3) when an angle is off the\n"
         "                        known turn by more than DEG degrees\n"
         "  --scene SCENE         with no INPUT: plain (default) or rotate, a target that\n"
         "                        also turns up to 25 degrees either way\n"
         "\n"
         "A frame counts as lost when its best target scores below --loss-score, lies\n"
         "further than --loss-jump object sizes (the template's larger side) from the\n"
         "last tracked position, or the second target scores within --loss-margin of\n"
         "the best; --relearn skips lost frames:\n"
         "  --loss-score S        (default 0.6)\n"
         "  --loss-jump K         (default 0.5)\n"
         "  --loss-margin M       (default 0.01)\n"
         "\n"
         "Any of these runs the search through the class API (PatternMatcher) instead of\n"
         "the exported operations, starting from the exported operations' settings:\n"
         "  --tolerance DEG       search turns of up to DEG degrees either way (0 to 180)\n"
         "  --max-targets N       report up to N targets (0: all; default 6)\n"
         "  --min-score S         lowest score of a target (-1 to 1; default 0.5)\n"
         "  --max-overlap F       overlap two targets may keep (0 to 1; default 0.1)\n"
         "  --min-area PX         template area at the top pyramid layer (default 256)\n"
         "  --subpixel            sub-pixel positions (and angles with --tolerance)\n"
         "  -h, --help            this text\n"
         "\n"
         "Exit codes: 0 done, 1 input error, 2 usage error, 3 accuracy check failed.\n";
}
