# The version check of find_package(corvina ...), the same as for
# find_package(Corvina ...).
include("${CMAKE_CURRENT_LIST_DIR}/CorvinaConfigVersion.cmake")
