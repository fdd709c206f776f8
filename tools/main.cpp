// corvina-track: tracks one object through a sequence with the corvina
// matcher, or through a generated sequence whose true path is known.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include <opencv2/core.hpp>

#include <corvina/ingestion/frame_extraction.h>

#include "drawing.h"
#include "format_conversion.h"
#include "frame_strip.h"
#include "input_source.h"
#include "options.h"
#include "path_accuracy.h"
#include "progress_bar.h"
#include "raw_frames.h"
#include "synthetic_sequence.h"
#include "tool_error.h"
#include "track_report.h"
#include "tracker_session.h"

namespace {

// The generated sequence's overview, unless asked for elsewhere; a build
// without imgcodecs writes no picture unless asked to (and then says why it
// cannot).
#if CORVINA_HAVE_IMGCODECS
constexpr const char* kDefaultOverview = "corvina-overview.png";
#else
constexpr const char* kDefaultOverview = "";
#endif

// Pads the index to five digits so that names sort in frame order up to 99999: index 7 gives
// frame_00007.png. The longest int still fits the 32 bytes.
std::string AnnotatedPath(const std::string& dir, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", index);
  return (std::filesystem::path(dir) / name).string();
}

int Run(int argc, const char* const* argv) {
  const Options options = ParseOptions(argc, argv);
  if (options.help) {
    std::cout << UsageText();
    return kExitOk;
  }

  const bool generated = options.inputs.empty();
  const Scene scene = options.rotatingScene ? Scene::kRotate : Scene::kPlain;
  std::unique_ptr<FrameSource> source;
  tagRect32S rect;
  if (generated) {
    source = std::make_unique<SyntheticSequence>(
        options.maxFrames > 0 ? options.maxFrames : SyntheticSequence::kDefaultFrames, scene);
    rect = options.rect.value_or(SyntheticSequence::TemplateRect());
  } else {
    source = OpenInput(options);
    rect = *options.rect;
  }
  const KnownPath knownPath{scene, rect};
  const std::string overviewPath =
      !options.overviewPath.empty() ? options.overviewPath : (generated ? kDefaultOverview : "");
  // Every output is checked before the first frame is tracked.
  if (!overviewPath.empty()) CheckPictureWritable(overviewPath);

  CameraFrame native;
  if (!source->Next(native)) throw InputError("the input holds no frames");
  if (native.width > QV_FRAME_MAX_SIDE || native.height > QV_FRAME_MAX_SIDE) {
    throw InputError("frames of " + std::to_string(native.width) + "x" + std::to_string(native.height) +
                     " are beyond the library's limit of " + std::to_string(QV_FRAME_MAX_SIDE) +
                     " pixels a side (QV_FRAME_MAX_SIDE)");
  }
  const int32_t format = options.pixelFormat.value_or(native.pixelFormat);
  CheckTemplateRect(rect, native.width, native.height);
  CameraFrame frame = ConvertFrame(native, format);
  const CameraFrame firstFrame = frame;

  // "-" names standard output, as for most tools.
  const bool csvToFile = !options.csvPath.empty() && options.csvPath != "-";
  std::ofstream csvFile;
  if (csvToFile) {
    csvFile.open(options.csvPath, std::ios::trunc);
    if (!csvFile) throw InputError("cannot create '" + options.csvPath + "'");
  }
  std::ostream& csv = csvToFile ? csvFile : std::cout;
  std::optional<RawFrameWriter> rawOutput;
  if (!options.rawOutputPath.empty()) rawOutput.emplace(options.rawOutputPath);
  if (!options.annotateDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.annotateDir, ec);
    if (ec) throw InputError("cannot create directory '" + options.annotateDir + "': " + ec.message());
    CheckPictureWritable(AnnotatedPath(options.annotateDir, 0));
  }

  std::cerr << "corvina-track: "
            << (generated ? (options.rotatingScene ? "generated rotating sequence " : "generated sequence ") : "")
            << frame.width << "x" << frame.height << " " << PixelFormatName(format) << ", template " << RectText(rect)
            << "\n";

  TrackerSession session(options.classSearch, options.loss);
  session.Learn(frame, rect);
  long expected = source->FrameCount();
  if (options.maxFrames > 0 && (expected < 0 || expected > options.maxFrames)) expected = options.maxFrames;
  ProgressBar progress(expected);
  std::vector<FrameRecord> records;
  csv << CsvHeader() << "\n";
  for (int index = 0;; ++index) {
    FrameRecord record = session.Track(frame, index);
    csv << CsvLine(record) << "\n";
    if (rawOutput) rawOutput->Write(frame);
    if (!options.annotateDir.empty() && index % options.annotateEvery == 0) {
      cv::Mat picture = DisplayImage(frame);
      DrawMatches(picture, record.targets);
      WritePicture(AnnotatedPath(options.annotateDir, index), picture);
    }
    if (options.relearnEvery > 0 && index > 0 && index % options.relearnEvery == 0) session.Relearn(frame, record);
    records.push_back(std::move(record));
    progress.Update(index + 1);
    if (options.maxFrames > 0 && index + 1 == options.maxFrames) break;
    if (!source->Next(native)) break;
    frame = ConvertFrame(native, format);
  }
  progress.Finish();
  csv.flush();
  if (!csv) throw InputError("cannot write the per-frame results");

  std::cerr << FormatSummary(Summarise(records)) << ", search: " << DescribeSearch(options.classSearch) << "\n";
  std::optional<PathAccuracy> accuracy;
  if (generated) {
    accuracy = MeasurePathAccuracy(records, knownPath);
    std::cerr << FormatPathAccuracy(*accuracy) << "\n";
    if (scene == Scene::kRotate) std::cerr << FormatAngleAccuracy(*accuracy) << "\n";
  }
  if (!overviewPath.empty()) {
    std::vector<cv::Point2d> truePath;
    FrameSeries score{"best score (red: lost; dashed: --loss-score)", {}, 0.0, 1.0, {}, options.loss.minScore};
    FrameSeries centreError{"centre error (px)", {}, 0.0, 1.0, {}, std::nullopt};
    FrameSeries angleError{"angle error (deg)", {}, 0.0, 1.0, {}, std::nullopt};
    for (const FrameRecord& r : records) {
      score.values.push_back(r.targets.empty() ? std::nullopt : std::optional<double>(r.targets.front().score));
      score.flagged.push_back(r.state != FrameState::kTracked);
      if (!generated) continue;
      truePath.push_back(SyntheticSequence::TargetCentre(r.frame, scene, rect));
      centreError.values.push_back(CentreError(r, knownPath));
      angleError.values.push_back(AngleError(r, knownPath));
    }
    std::vector<FrameSeries> series{score};
    if (generated) series.push_back(centreError);
    if (scene == Scene::kRotate) series.push_back(angleError);
    const cv::Mat overview = DrawOverview(firstFrame, rect, records, truePath);
    const TrackSummary summary = Summarise(records);
    WritePicture(overviewPath, StackPictures(overview, DrawFrameStrip(overview.cols, series, summary.firstLoss)));
    std::cerr << "overview written to " << overviewPath << "\n";
  }
  if (options.accuracyLimit && !WithinLimit(*accuracy, *options.accuracyLimit)) {
    std::cerr << "corvina-track: accuracy check failed: the track leaves the known path by more than "
              << *options.accuracyLimit << " px\n";
    return kExitAccuracyFailed;
  }
  if (options.angleLimit && !WithinAngleLimit(*accuracy, *options.angleLimit)) {
    std::cerr << "corvina-track: accuracy check failed: the angle leaves the known turn by more than "
              << *options.angleLimit << " deg\n";
    return kExitAccuracyFailed;
  }
  return kExitOk;
}

}  // namespace

// ToolError is caught first because it carries its own exit code; cv::Exception derives from
// std::exception, so its handler must precede the general one.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const ToolError& e) {
    std::cerr << "corvina-track: " << e.what() << "\n";
    return e.code();
  } catch (const cv::Exception& e) {
    std::cerr << "corvina-track: OpenCV error: " << e.err << "\n";
    return kExitInputError;
  } catch (const std::exception& e) {
    std::cerr << "corvina-track: " << e.what() << "\n";
    return kExitInputError;
  }
}
