// How appending costs as the memo and the list grow: the time of the last 10,000 data
// events against the first 10,000 of the same run, the memo up to 10 MB of text and the
// list up to 100,000 rows, on the bare views and through vcl's controls and the backend.
// A cost that follows the amount already held shows as a ratio well above 1.
#include <benchmark/benchmark.h>

#include <QTest>
#include <QWidget>
#include <chrono>
#include <vector>

#include "memo_list_workload.h"

namespace {

constexpr std::size_t kWindow = 10'000;
constexpr std::size_t kMemoBytes = 10'000'000;
constexpr std::size_t kListRows = 100'000;

using Clock = std::chrono::steady_clock;

// Seconds taken by the first and the last kWindow steps, from the time after each step.
void Report(benchmark::State& state, const std::vector<Clock::time_point>& after,
            Clock::time_point start) {
  const std::size_t steps = after.size();
  const double first = std::chrono::duration<double>(after[kWindow - 1] - start).count();
  const double last =
      std::chrono::duration<double>(after[steps - 1] - after[steps - kWindow - 1]).count();
  state.SetIterationTime(std::chrono::duration<double>(after.back() - start).count());
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["first_10k_s"] = first;
  state.counters["last_10k_s"] = last;
  state.counters["last_over_first"] = last / first;
}

// Runs step(0), step(1)... while more(i), timing each step, and reports the ratio.
template <class More, class Step>
void TimeSteps(benchmark::State& state, More more, Step step) {
  std::vector<Clock::time_point> after;
  after.reserve(kListRows);
  const Clock::time_point start = Clock::now();
  for (std::size_t i = 0; more(i); ++i) {
    step(i);
    after.push_back(Clock::now());
  }
  Report(state, after, start);
}

// Shows a bare view the way the window would, or says why it could not.
bool Shown(benchmark::State& state, QWidget& view) {
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) {
    state.SkipWithError("the view was not shown");
    return false;
  }
  return true;
}

void BM_MemoAppendUpTo10MB(benchmark::State& state) {
  for (auto _ : state) {
    TMemoView memo;
    bench::PlaceMemo(memo);
    if (!Shown(state, memo)) {
      return;
    }
    TimeSteps(
        state, [&](std::size_t) { return memo.NarrowLength() < kMemoBytes; },
        [&](std::size_t i) { bench::AppendChunk(memo, bench::Chunk(i)); });
    state.counters["bytes"] = static_cast<double>(memo.NarrowLength());
  }
}
BENCHMARK(BM_MemoAppendUpTo10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ListAddUpTo100kRows(benchmark::State& state) {
  for (auto _ : state) {
    TListBoxView list;
    bench::PlaceList(list);
    if (!Shown(state, list)) {
      return;
    }
    TimeSteps(
        state, [](std::size_t i) { return i < kListRows; },
        [&](std::size_t i) { bench::AddRow(list, i); });
  }
}
BENCHMARK(BM_ListAddUpTo100kRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_VclMemoAppendUpTo10MB(benchmark::State& state) {
  for (auto _ : state) {
    bench::TVclWindow window;
    if (!window.Exposed) {
      state.SkipWithError("the window was not shown");
      return;
    }
    TimeSteps(
        state, [&](std::size_t) { return window.memo->Text().size() < kMemoBytes; },
        [&](std::size_t i) { bench::AppendChunk(window, bench::Chunk(i)); });
    state.counters["bytes"] = static_cast<double>(window.memo->Text().size());
  }
}
BENCHMARK(BM_VclMemoAppendUpTo10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_VclListAddUpTo100kRows(benchmark::State& state) {
  for (auto _ : state) {
    bench::TVclWindow window;
    if (!window.Exposed) {
      state.SkipWithError("the window was not shown");
      return;
    }
    TimeSteps(
        state, [](std::size_t i) { return i < kListRows; },
        [&](std::size_t i) { bench::AddRow(window, i); });
  }
}
BENCHMARK(BM_VclListAddUpTo100kRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  bench::UseOffscreenByDefault();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
