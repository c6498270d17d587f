#pragma once
// The plans of a world are compiled and checked in parallel with oneTBB's
// work-stealing loop, which balances plans of very different cost (a
// one-hour circuit against a week of rotations). The cross-built Windows
// tool has no oneTBB among its libraries: there the plans run one after the
// other, with the same results.
#include <cstddef>
#include <memory>

#if __has_include(<tbb/parallel_for.h>)
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <mutex>
#define VELMOR_PLANS_IN_PARALLEL 1
#endif

namespace velmor::world {

// Calls body(i) for every i below count, on as many threads as allowed, and
// then, one call at a time, progress(plans done, count) when given.
template <typename Body, typename Progress>
void forEachPlan(std::size_t count, const Body& body, const Progress& progress) {
#ifdef VELMOR_PLANS_IN_PARALLEL
  std::mutex progressMutex;
  std::size_t done = 0;
  tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) {
    body(i);
    if (progress) {
      const std::lock_guard<std::mutex> lock(progressMutex);
      progress(++done, count);
    }
  });
#else
  for (std::size_t i = 0; i < count; ++i) {
    body(i);
    if (progress) progress(i + 1, count);
  }
#endif
}

// While it lives, forEachPlan uses at most `threads` threads (0: all cores).
class PlanThreads {
 public:
  explicit PlanThreads(std::size_t threads) {
#ifdef VELMOR_PLANS_IN_PARALLEL
    if (threads > 0) {
      limit_ = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, threads);
    }
#else
    (void)threads;
#endif
  }

 private:
#ifdef VELMOR_PLANS_IN_PARALLEL
  std::unique_ptr<tbb::global_control> limit_;
#endif
};

}  // namespace velmor::world
