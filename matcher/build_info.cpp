// The build supplies the time and the version-control facts of this file's
// compilation; a build outside a git checkout passes "unknown".
#include "matcher/build_info.h"

#ifndef CORVINA_BUILD_TIME
#define CORVINA_BUILD_TIME "unknown"
#endif
#ifndef CORVINA_VERSION
#define CORVINA_VERSION "1.0.1"
#endif
#ifndef CORVINA_GIT_DESCRIBE
#define CORVINA_GIT_DESCRIBE "unknown"
#endif
#ifndef CORVINA_GIT_BRANCH
#define CORVINA_GIT_BRANCH "unknown"
#endif
#ifndef CORVINA_GIT_DATE
#define CORVINA_GIT_DATE "unknown"
#endif

namespace corvina_internal {
namespace buildinfo {

const std::string kBuildTime = "BUILD_TIME " CORVINA_BUILD_TIME;
const std::string kVersion = "BUILD_VERSION " CORVINA_VERSION;
const std::string kGitLog = "GIT_LOG " CORVINA_GIT_DESCRIBE " " CORVINA_GIT_BRANCH " " CORVINA_GIT_DATE;
const std::string kProject = "PROJECT Corvina";

}  // namespace buildinfo
}  // namespace corvina_internal
