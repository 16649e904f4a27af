// Runs two commands alternately, A B A B ..., each a whole process, and
// prints for each the median and mean wall time and the peak resident
// memory (from wait4), so both see the same machine state.
// Usage: alternate_runs ROUNDS -- A... -- B...
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

struct Result {
  double seconds;
  long peakKiB;
};

Result runOnce(char** command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) std::exit(2);
  if (child == 0) {
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) std::exit(2);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", command[0]);
    std::exit(1);
  }
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

void summary(const char* label, std::vector<Result>& runs) {
  std::vector<double> times;
  long peak = 0;
  for (const Result& r : runs) {
    times.push_back(r.seconds);
    peak = std::max(peak, r.peakKiB);
  }
  std::sort(times.begin(), times.end());
  const double mean = std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
  std::printf("%s %.6f %.6f %ld\n", label, times[times.size() / 2], mean, peak);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: %s ROUNDS -- A... -- B...\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  char** a = argv + 3;
  char** b = nullptr;
  for (int i = 3; i < argc; ++i)
    if (std::strcmp(argv[i], "--") == 0) {
      argv[i] = nullptr;
      b = argv + i + 1;
    }
  if (b == nullptr || *b == nullptr) return 2;
  runOnce(a);  // warm-up
  runOnce(b);
  std::vector<Result> runsA, runsB;
  for (int k = 0; k < rounds; ++k) {
    runsA.push_back(runOnce(a));
    runsB.push_back(runOnce(b));
  }
  summary("A", runsA);
  summary("B", runsB);
  return 0;
}
