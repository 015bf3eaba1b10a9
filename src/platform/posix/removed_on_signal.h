// A named temporary removed when a signal ends the program: SIGINT, SIGTERM
// and SIGHUP (what a terminal and systemd send) and SIGPIPE. The signal
// then ends the program as it would have.
#pragma once

#include <signal.h>

#include <array>
#include <string>

namespace doket {

inline constexpr std::array<int, 4> ending_signals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// While alive, the ending signals wait: the few system calls that put a
// complete file in place are not cut short between them.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_{};
};

// While alive, the ending signals remove `name` (relative to the folder
// open as `folder`, or AT_FDCWD) before they end the program; a signal that
// was ignored stays ignored. One at a time.
class RemovedOnSignal {
 public:
  RemovedOnSignal(int folder, const std::string& name);
  ~RemovedOnSignal();
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

 private:
  std::string name_;
  std::array<struct sigaction, ending_signals.size()> saved_{};
};

}  // namespace doket
