// What every benchmark here reports: each figure a ratio against a baseline measured in the
// same run, printed as "name: value (target)", and an exit status that says whether every
// target was met. Baseline and subject run alternately, so that a machine that gets busier
// or quieter during the run weighs on both alike, and the median of the pairs counts.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

// The median and a percentile (0 to 100, nearest rank) of samples; 0 for none.
double Median(std::vector<double> samples);
double Percentile(std::vector<double> samples, double percent);

// How often baseline and subject run: VORNIC_BENCH_REPETITIONS, at least 5, default 7.
int Repetitions();

// Runs baseline, then subject, `repetitions` times; what each run returned, in pairs.
struct TPairs {
  std::vector<double> baseline;
  std::vector<double> subject;
};
TPairs Alternate(int repetitions, const std::function<double()>& baseline,
                 const std::function<double()>& subject);
// The median over the pairs of subject / baseline, and of baseline / subject.
double MedianSubjectOverBaseline(const TPairs& pairs);
double MedianBaselineOverSubject(const TPairs& pairs);

class TReport {
 public:
  // A figure that must be at least, or at most, its target; `detail` says what was measured.
  void AtLeast(const std::string& name, double value, double target, std::string detail = {});
  void AtMost(const std::string& name, double value, double target, std::string detail = {});
  // A figure that could not be measured (the reason is printed); it counts as missed.
  void Failed(const std::string& name, const std::string& why);

  // Prints every figure; the exit status: 0 when all met their targets, 1 otherwise.
  int Finish() const;

 private:
  struct TFigure {
    std::string name;
    double value;
    double target;
    bool atLeast;
    std::string detail;
    bool failed;
  };
  std::vector<TFigure> figures_;
};

}  // namespace bench
