// Times two commands in turns (A B A B ...), so that a loaded machine slows
// both sides alike, and prints "median_A median_B median_ratio" in seconds,
// the ratio being the median of the per-pair ratios A/B.
//   pair_timer [-n RUNS] [-w WARMUPS] [-a PREPARE_A] [-b PREPARE_B] -- A [ARGS...] -- B [ARGS...]
// PREPARE_A/B are shell commands run before each run of that side, untimed.
// The commands run with standard input from /dev/null and output to /dev/null;
// a command that fails ends the timer with its status.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Side {
  std::vector<char*> argv;
  std::string prepare;
  std::vector<double> seconds;
};

double runOnce(const Side& side) {
  if (!side.prepare.empty() && std::system(side.prepare.c_str()) != 0) {
    std::fprintf(stderr, "pair_timer: prepare failed: %s\n", side.prepare.c_str());
    std::exit(1);
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(side.argv[0], side.argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "pair_timer: %s failed (status %d)\n", side.argv[0], status);
    std::exit(1);
  }
  return seconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int usage() {
  std::fprintf(stderr, "usage: pair_timer [-n RUNS] [-w WARMUPS] [-a PREPARE_A] [-b PREPARE_B] -- A... -- B...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11, warmups = 1;
  Side a, b;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (i + 1 >= argc) return usage();
    const std::string option = argv[i];
    const char* value = argv[++i];
    if (option == "-n")
      runs = std::max(1, std::atoi(value));
    else if (option == "-w")
      warmups = std::max(0, std::atoi(value));
    else if (option == "-a")
      a.prepare = value;
    else if (option == "-b")
      b.prepare = value;
    else
      return usage();
  }
  Side* filling = nullptr;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      filling = filling == nullptr ? &a : &b;
      continue;
    }
    if (filling == nullptr) return usage();
    filling->argv.push_back(argv[i]);
  }
  if (a.argv.empty() || b.argv.empty()) return usage();
  a.argv.push_back(nullptr);
  b.argv.push_back(nullptr);

  for (int w = 0; w < warmups; ++w) {
    runOnce(a);
    runOnce(b);
  }
  std::vector<double> ratios;
  for (int r = 0; r < runs; ++r) {
    a.seconds.push_back(runOnce(a));
    b.seconds.push_back(runOnce(b));
    ratios.push_back(a.seconds.back() / b.seconds.back());
  }
  std::printf("%.6f %.6f %.4f\n", median(a.seconds), median(b.seconds), median(ratios));
  return 0;
}
