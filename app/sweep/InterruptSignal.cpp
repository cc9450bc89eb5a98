/*
 * Turns SIGINT and SIGTERM into a process-wide flag and a readable pipe while an InterruptSignal
 * exists. As that state is shared, only one object may live at a time.
 */
#include "app/sweep/InterruptSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace {
volatile std::sig_atomic_t received = 0;
int wakeFds[2] = {-1, -1};
struct sigaction previousInt {
}, previousTerm{};

void OnSignal(int signal) {
  received = signal;
  if (wakeFds[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFds[1], &byte, 1);
  }
}
}  // namespace

InterruptSignal::InterruptSignal() {
  received = 0;
  // Made before the handlers go in, and non-blocking so that a full pipe cannot hang OnSignal.
  if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) wakeFds[0] = wakeFds[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &previousInt);
  sigaction(SIGTERM, &sa, &previousTerm);
}

InterruptSignal::~InterruptSignal() {
  // Handlers go back first, so OnSignal is out of use when the descriptors close.
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
  for (int& fd : wakeFds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

bool InterruptSignal::Requested() const {
  return received != 0;
}
int InterruptSignal::Fd() const {
  return wakeFds[0];
}
int InterruptSignal::Signal() const {
  return received;
}
