#pragma once

// Keeps the figures of every run so that, after the table of runs, each goal can be printed as
// met or missed with the ratio it was judged by. With --benchmark_repetitions the goals are
// judged by the medians of the repetitions; with one run each, by the runs themselves.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace dclbench {

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // A counter of the named benchmark (its name without any aggregate suffix), or NaN when
  // that benchmark did not run.
  double figure(const std::string& benchmark, const std::string& counter) const;

  // Prints one line: the goal, the ratio, the target and whether it is met. A NaN ratio (a
  // benchmark left out by a filter) is "not run".
  static void printGoal(const std::string& what, double ratio, double target, bool atLeast);
  static void printHeading(const std::string& heading);

 private:
  struct Figures {
    bool fromMedian = false;
    std::map<std::string, double> counters;
  };
  std::map<std::string, Figures> figures_;
};

}  // namespace dclbench
