/*
 * Turns the per-frame records of a run into CSV lines and a one-line summary. CsvLine must keep
 * the column order of CsvHeader, while Summarise reduces all records to counts and latency
 * percentiles that FormatSummary prints.
 */
#include "track_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string CsvHeader() {
  return "frame,targets,score,center_x,center_y,width,height,angle,latency_us,second_score,state";
}

std::string CsvLine(const FrameRecord& record) {
  char line[320];
  const long long latency = static_cast<long long>(record.latencyUs);
  if (record.targets.empty()) {
    // The six fields from score to angle and the second score stay empty, so the row still has
    // eleven columns.
    std::snprintf(line, sizeof line, "%d,0,,,,,,,%lld,,%s", record.frame, latency, StateName(record.state));
    return line;
  }
  // Relies on the targets being ordered best first.
  const tagMatcherTarget& best = record.targets.front();
  char second[32] = "";
  if (record.targets.size() > 1) std::snprintf(second, sizeof second, "%.4f", record.targets[1].score);
  // Adding 0 prints the unrotated match's negative zero angle as 0.
  std::snprintf(line, sizeof line, "%d,%zu,%.4f,%.2f,%.2f,%d,%d,%.2f,%lld,%s,%s", record.frame, record.targets.size(),
                best.score, best.centerX, best.centerY, best.width, best.height, best.angle + 0.0f, latency, second,
                StateName(record.state));
  return line;
}

// Takes a copy because it sorts, and needs at least one value.
int64_t NearestRankPercentile(std::vector<int64_t> values, double percent) {
  std::sort(values.begin(), values.end());
  // Ranks count from 1: for 120 values the 99th percentile has rank ceil(118.8) = 119, hence index
  // 118.
  const double rank = std::ceil(percent / 100.0 * static_cast<double>(values.size()));
  const size_t index = rank < 1.0 ? 0 : std::min(values.size(), static_cast<size_t>(rank)) - 1;
  return values[index];
}

TrackSummary Summarise(const std::vector<FrameRecord>& records) {
  TrackSummary summary;
  summary.frames = static_cast<int>(records.size());
  std::vector<int64_t> latencies;
  for (const FrameRecord& r : records) {
    if (r.state == FrameState::kTracked) {
      ++summary.tracked;
    } else {
      // Any state other than kTracked counts as lost.
      ++summary.lost;
      // A negative firstLoss means no loss so far, so later losses leave it alone.
      if (summary.firstLoss < 0) summary.firstLoss = r.frame;
    }
    latencies.push_back(r.latencyUs);
  }
  // Without records the percentiles keep their defaults.
  if (!latencies.empty()) {
    summary.medianLatencyUs = NearestRankPercentile(latencies, 50.0);
    summary.p99LatencyUs = NearestRankPercentile(latencies, 99.0);
  }
  return summary;
}

std::string FormatSummary(const TrackSummary& summary) {
  char firstLoss[48] = "";
  if (summary.firstLoss >= 0) std::snprintf(firstLoss, sizeof firstLoss, ", first loss at frame %d", summary.firstLoss);
  char text[256];
  std::snprintf(text, sizeof text, "frames %d, tracked %d, lost %d%s, latency median %lld us, p99 %lld us",
                summary.frames, summary.tracked, summary.lost, firstLoss,
                static_cast<long long>(summary.medianLatencyUs), static_cast<long long>(summary.p99LatencyUs));
  return text;
}
