// Build-identification texts of the library, built when it is loaded.
#ifndef CORVINA_BUILD_INFO_H
#define CORVINA_BUILD_INFO_H

#include <string>

namespace corvina_internal {
namespace buildinfo {

extern const std::string kBuildTime;  // "BUILD_TIME yyyy_mm_dd-hh.mm.ss"
extern const std::string kVersion;    // "BUILD_VERSION 1.0.1"
extern const std::string kGitLog;     // "GIT_LOG <describe> <branch> <commit date>"
extern const std::string kProject;    // "PROJECT Corvina"

}  // namespace buildinfo
}  // namespace corvina_internal

#endif  // CORVINA_BUILD_INFO_H
