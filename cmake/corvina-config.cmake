# find_package(corvina), in lower case, finds the same package as
# find_package(Corvina): the same targets, Corvina::corvina and
# Corvina::corvina_static.
include("${CMAKE_CURRENT_LIST_DIR}/CorvinaConfig.cmake")
