#include "goal_reporter.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace dclbench {

void GoalReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    // Of the aggregates only the median stands for the runs; a mean is swayed by one slow
    // repetition on a busy machine, and a spread is not a figure of the benchmark at all.
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    Figures& f = figures_[run.run_name.str()];
    if (f.fromMedian && !median) continue;
    f.fromMedian = median;
    for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
  }
}

double GoalReporter::figure(const std::string& benchmark, const std::string& counter) const {
  const auto it = figures_.find(benchmark);
  if (it == figures_.end()) return std::numeric_limits<double>::quiet_NaN();
  const auto c = it->second.counters.find(counter);
  return c == it->second.counters.end() ? std::numeric_limits<double>::quiet_NaN() : c->second;
}

void GoalReporter::printHeading(const std::string& heading) {
  std::printf("\n%-58s %9s %9s\n", heading.c_str(), "measured", "target");
}

void GoalReporter::printGoal(const std::string& what, double ratio, double target, bool atLeast) {
  if (std::isnan(ratio)) {
    std::printf("%-58s %9s %s%7.2f  not run\n", what.c_str(), "-", atLeast ? ">=" : "<=", target);
    return;
  }
  const bool met = atLeast ? ratio >= target : ratio <= target;
  std::printf("%-58s %9.3f %s%7.2f  %s\n", what.c_str(), ratio, atLeast ? ">=" : "<=", target,
              met ? "met" : "MISSED");
}

}  // namespace dclbench
