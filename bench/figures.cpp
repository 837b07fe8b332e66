/*
 * Runs two measurements in turn, reduces the samples to medians of per-pair ratios, and checks
 * results against targets. Alternate fills both vectors in step, and the ratio functions depend on
 * equal indexes belonging to the same pair. TReport keeps the figures until Finish prints them and
 * turns them into an exit status.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bench {

double Median(std::vector<double> samples) {
  return Percentile(std::move(samples), 50);
}

double Percentile(std::vector<double> samples, double percent) {
  if (samples.empty()) {
    return 0;
  }
  std::sort(samples.begin(), samples.end());
  // Nearest rank, counted from 1: 7 samples at 50 percent give 3.5, rounded up to rank 4, index 3.
  // The clamp lifts rank 0, from 0 percent, to the first sample.
  const double rank = std::ceil(percent / 100 * static_cast<double>(samples.size()));
  const auto index = static_cast<std::size_t>(std::clamp(rank, 1.0, 1.0 * samples.size())) - 1;
  // An even count has two middle samples: with 4, rank 2 gives index 1, averaged with index 2.
  if (percent == 50 && samples.size() % 2 == 0) {
    return (samples[index] + samples[index + 1]) / 2;
  }
  return samples[index];
}

int Repetitions() {
  const char* text = std::getenv("VORNIC_BENCH_REPETITIONS");
  const int asked = text != nullptr ? std::atoi(text) : 7;
  // A setting of 3, or text that atoi reads as 0, still gives 5.
  return std::max(5, asked);
}

TPairs Alternate(int repetitions, const std::function<double()>& baseline,
                 const std::function<double()>& subject) {
  TPairs pairs;
  for (int i = 0; i < repetitions; ++i) {
    pairs.baseline.push_back(baseline());
    pairs.subject.push_back(subject());
  }
  return pairs;
}

double MedianSubjectOverBaseline(const TPairs& pairs) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < pairs.baseline.size(); ++i) {
    // Dividing within the pair first lets a slow spell that hits both runs cancel out.
    ratios.push_back(pairs.subject[i] / pairs.baseline[i]);
  }
  return Median(std::move(ratios));
}

double MedianBaselineOverSubject(const TPairs& pairs) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < pairs.baseline.size(); ++i) {
    ratios.push_back(pairs.baseline[i] / pairs.subject[i]);
  }
  return Median(std::move(ratios));
}

void TReport::AtLeast(const std::string& name, double value, double target, std::string detail) {
  figures_.push_back({name, value, target, true, std::move(detail), false});
}

void TReport::AtMost(const std::string& name, double value, double target, std::string detail) {
  figures_.push_back({name, value, target, false, std::move(detail), false});
}

void TReport::Failed(const std::string& name, const std::string& why) {
  // The two zeros are never printed, because Finish looks at failed first.
  figures_.push_back({name, 0, 0, true, why, true});
}

int TReport::Finish() const {
  bool met = true;
  for (const TFigure& f : figures_) {
    if (f.failed) {
      std::printf("%s: not measured (%s) MISSED\n", f.name.c_str(), f.detail.c_str());
      met = false;
      continue;
    }
    const bool ok = f.atLeast ? f.value >= f.target : f.value <= f.target;
    met = met && ok;
    std::printf("%s: %.3f (%s %.3g)%s%s%s\n", f.name.c_str(), f.value,
                f.atLeast ? ">=" : "<=", f.target, ok ? "" : " MISSED",
                f.detail.empty() ? "" : "  ", f.detail.c_str());
  }
  std::fflush(stdout);
  return met ? 0 : 1;
}

}  // namespace bench
