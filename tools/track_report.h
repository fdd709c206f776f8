// What the tracker reports: one CSV line per frame and a closing summary.
#ifndef CORVINA_TOOLS_TRACK_REPORT_H
#define CORVINA_TOOLS_TRACK_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include <corvina/interface_records.h>

// The outcome of one process call.
struct FrameRecord {
  int frame = 0;
  std::vector<tagMatcherTarget> targets;  // as the library wrote them, best first
  int64_t latencyUs = 0;                  // time spent in Matcher_Process
};

std::string CsvHeader();
// frame, target count, best score, centre x, centre y, width, height, angle,
// latency; the best match's fields stay empty on a frame without targets.
std::string CsvLine(const FrameRecord& record);

// The smallest value with at least `percent` percent of the values at or
// below it (nearest rank). `values` must not be empty.
int64_t NearestRankPercentile(std::vector<int64_t> values, double percent);

struct TrackSummary {
  int frames = 0;
  int tracked = 0;  // frames with at least one target
  int lost = 0;     // frames without
  int64_t medianLatencyUs = 0;
  int64_t p99LatencyUs = 0;
};

TrackSummary Summarise(const std::vector<FrameRecord>& records);
std::string FormatSummary(const TrackSummary& summary);

#endif  // CORVINA_TOOLS_TRACK_REPORT_H
