// The one kind of error the tracker reports: a one-line message and the exit
// code that goes with it.
#ifndef CORVINA_TOOLS_TOOL_ERROR_H
#define CORVINA_TOOLS_TOOL_ERROR_H

#include <stdexcept>
#include <string>

enum ExitCode : int {
  kExitOk = 0,
  kExitInputError = 1,     // a file that cannot be read or does not fit
  kExitUsageError = 2,     // the command line itself is wrong
  kExitAccuracyFailed = 3  // --check-accuracy found a frame off the known path
};

class ToolError : public std::runtime_error {
 public:
  ToolError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const { return code_; }

 private:
  ExitCode code_;
};

inline ToolError UsageError(const std::string& message) { return ToolError(kExitUsageError, message); }
inline ToolError InputError(const std::string& message) { return ToolError(kExitInputError, message); }

#endif  // CORVINA_TOOLS_TOOL_ERROR_H
