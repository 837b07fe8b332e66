// How appending costs as the memo and the list grow: the time of the last 10,000 data
// events against the first 10,000 of the same run, the memo up to 10 MB of text and the
// list up to 100,000 rows, on the bare views and through vcl's controls and the backend.
// A cost that follows the amount already held shows as a ratio well above 1.
#include <benchmark/benchmark.h>

#include <QTest>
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

void BM_MemoAppendUpTo10MB(benchmark::State& state) {
  for (auto _ : state) {
    TMemoView memo;
    bench::PlaceMemo(memo);
    memo.show();
    if (!QTest::qWaitForWindowExposed(&memo)) {
      state.SkipWithError("the memo was not shown");
      return;
    }
    std::vector<Clock::time_point> after;
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; memo.NarrowLength() < kMemoBytes; ++i) {
      bench::AppendChunk(memo, bench::Chunk(i));
      after.push_back(Clock::now());
    }
    state.counters["bytes"] = static_cast<double>(memo.NarrowLength());
    Report(state, after, start);
  }
}
BENCHMARK(BM_MemoAppendUpTo10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ListAddUpTo100kRows(benchmark::State& state) {
  for (auto _ : state) {
    TListBoxView list;
    bench::PlaceList(list);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list)) {
      state.SkipWithError("the list was not shown");
      return;
    }
    std::vector<Clock::time_point> after;
    after.reserve(kListRows);
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < kListRows; ++i) {
      bench::AddRow(list, i);
      after.push_back(Clock::now());
    }
    Report(state, after, start);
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
    std::vector<Clock::time_point> after;
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; window.memo->Text().size() < kMemoBytes; ++i) {
      bench::AppendChunk(window, bench::Chunk(i));
      after.push_back(Clock::now());
    }
    state.counters["bytes"] = static_cast<double>(window.memo->Text().size());
    Report(state, after, start);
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
    std::vector<Clock::time_point> after;
    after.reserve(kListRows);
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < kListRows; ++i) {
      bench::AddRow(window, i);
      after.push_back(Clock::now());
    }
    Report(state, after, start);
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
