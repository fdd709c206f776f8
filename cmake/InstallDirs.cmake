# Installation directories (GNUInstallDirs), with the library directory
# lib/<multiarch> wherever the toolchain names a Debian multiarch directory
# (natively on Debian, and the cross toolchain's), whatever the prefix: the
# dynamic loader, pkg-config and find_package search it under /usr and
# /usr/local alike, and a cross build lands in the target's directory.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)
