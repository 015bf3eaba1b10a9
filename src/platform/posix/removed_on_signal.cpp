/*
 * One class blocks the ending signals for a scope; the other installs a handler that unlinks the
 * name published in two atomics. Those atomics are shared by the whole process, and each
 * destructor puts back what its constructor saved.
 */
#include "platform/posix/removed_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace doket {

namespace {

// The named temporary to remove, or null, and its folder. Only these are
// read by the handler, which calls nothing but unlinkat(), signal() and
// raise().
std::atomic<const char*> temporary_to_remove{nullptr};
std::atomic<int> temporary_folder{AT_FDCWD};

// The raised signal stays blocked while its own handler runs, so it ends the program as the
// handler returns.
extern "C" void remove_temporary_and_end(int signal_number) {
  const char* name = temporary_to_remove.exchange(nullptr);
  if (name != nullptr) ::unlinkat(temporary_folder.load(), name, 0);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : ending_signals) sigaddset(&held, signal_number);
  ::sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

RemovedOnSignal::RemovedOnSignal(int folder, const std::string& name) : name_(name) {
  // The folder goes first: a handler that finds the name must find its folder too.
  temporary_folder.store(folder);
  temporary_to_remove.store(name_.c_str());
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_end;
    sigemptyset(&action.sa_mask);
    ::sigaction(ending_signals[i], nullptr, &saved_[i]);
    if (saved_[i].sa_handler != SIG_IGN) ::sigaction(ending_signals[i], &action, nullptr);
  }
}

RemovedOnSignal::~RemovedOnSignal() {
  // Cleared while the handlers are still installed, so that none of them reads name_ once it is
  // freed.
  temporary_to_remove.store(nullptr);
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    ::sigaction(ending_signals[i], &saved_[i], nullptr);
  }
}

}  // namespace doket
