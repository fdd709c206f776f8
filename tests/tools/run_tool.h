// Runs the built corvina-track (under the cross build's emulator, if any) as
// a user would, and collects how it ended.
#ifndef CORVINA_TESTS_TRACKER_RUN_TOOL_H
#define CORVINA_TESTS_TRACKER_RUN_TOOL_H

#include <filesystem>
#include <string>
#include <vector>

struct ToolOutcome {
  bool exited = false;  // false: killed by a signal, or not started at all
  int code = -1;
  std::string stdoutText;
  std::string stderrText;
};

// Starts the tool with `args` in `workDir` and waits for it. Standard output
// and standard error are kept in workDir/stdout.txt and workDir/stderr.txt.
ToolOutcome RunTool(const std::vector<std::string>& args, const std::filesystem::path& workDir);

// The non-empty pieces of `text` between separators.
std::vector<std::string> SplitText(const std::string& text, char separator);

#endif  // CORVINA_TESTS_TRACKER_RUN_TOOL_H
