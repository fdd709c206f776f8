// What the tracker reports: one CSV line per frame and a closing summary.
#ifndef CORVINA_TOOLS_TRACK_REPORT_H
#define CORVINA_TOOLS_TRACK_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include <corvina/interface_records.h>
#include "loss_rule.h"

// The outcome of one process call.
struct FrameRecord {
  int frame = 0;
  std::vector<tagMatcherTarget> targets;     // as the library wrote them, best first
  int64_t latencyUs = 0;                     // time spent in Matcher_Process
  FrameState state = FrameState::kNoTarget;  // as the loss rule judged the targets
};

std::string CsvHeader();
// frame, target count, best score, centre x, centre y, width, height, angle,
// latency, second score, state; the best match's fields stay empty on a frame
// without targets, the second score on a frame with fewer than two.
std::string CsvLine(const FrameRecord& record);

// The smallest value with at least `percent` percent of the values at or
// below it (nearest rank). `values` must not be empty.
int64_t NearestRankPercentile(std::vector<int64_t> values, double percent);

struct TrackSummary {
  int frames = 0;
  int tracked = 0;     // frames the loss rule judged tracked
  int lost = 0;        // all others, with or without targets
  int firstLoss = -1;  // the first lost frame; -1: none
  int64_t medianLatencyUs = 0;
  int64_t p99LatencyUs = 0;
};

TrackSummary Summarise(const std::vector<FrameRecord>& records);
// "frames N, tracked N, lost M, first loss at frame F, latency median ...";
// the first loss is left out when no frame was lost.
std::string FormatSummary(const TrackSummary& summary);

#endif  // CORVINA_TOOLS_TRACK_REPORT_H
