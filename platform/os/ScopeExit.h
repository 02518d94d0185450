// The one scope guard: a step that runs when the scope is left, by return or
// by exception. A step that fails on a normal exit throws on; one that fails
// while an exception is already on its way is dropped, so the first failure
// is the one reported.
#pragma once
#include <exception>
#include <utility>

template <class F>
class TScopeExit {
 public:
  explicit TScopeExit(F f) : f_(std::move(f)), exceptions_(std::uncaught_exceptions()) {}
  ~TScopeExit() noexcept(false) {
    if (std::uncaught_exceptions() == exceptions_) {
      f_();
      return;
    }
    try {
      f_();
    } catch (...) {
    }
  }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  F f_;
  int exceptions_;
};
