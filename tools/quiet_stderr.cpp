/*
 * Swaps descriptor 2 for /dev/null on construction and puts the kept duplicate back on
 * destruction.
 */
#include "quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

QuietStderr::QuietStderr() {
  std::cerr.flush();
  std::fflush(stderr);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ >= 0 && dup2(null, STDERR_FILENO) < 0) {
    close(saved_);
    saved_ = -1;
  }
  close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  // Text still buffered must drain into /dev/null before the real descriptor returns.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}
