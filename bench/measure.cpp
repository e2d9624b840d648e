// measure: runs one command several times and reports how long it took and
// how much memory it held, for the benchmark scripts.
//
//   measure RUNS PROGRAM [ARGUMENT ...]
//
// Each run gets this process's standard input and standard error; its
// standard output goes to /dev/null. The wall time of a run is taken from
// just before the spawn to the return of wait4, whose resource usage gives the
// run's own CPU time and peak resident set.
//
// Prints one line to standard output:
//   BEST_SECONDS CPU_SECONDS PEAK_RSS_KIB STATUS
// BEST_SECONDS is the shortest wall time of the runs and CPU_SECONDS the user
// and system time of that run; PEAK_RSS_KIB is the largest peak resident set
// of all runs. STATUS is 0 when every run exited with 0, else the exit status
// of the first run that did not (128 + the signal number for a killed run),
// and the runs stop there. A program that cannot be started gives status 127.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

constexpr int runs_max = 100;  // runs one call may ask for

struct run_result {
  double wall_seconds = 0;  // spawn to reaped
  double cpu_seconds = 0;   // user and system time of the child
  long peak_rss_kib = 0;    // largest resident set of the child
  int status = 0;           // exit status, 128 + signal, or 127
};

double seconds_since(const timespec& start)
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) * 1e-9;
}

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// One run of the command, standard output to /dev/null.
run_result run_once(char** command)
{
  run_result result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  int spawn_error = posix_spawnp(&pid, command[0], &actions, nullptr, command, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    std::fprintf(stderr, "measure: cannot start %s: %s\n", command[0], std::strerror(spawn_error));
    result.status = 127;
    return result;
  }
  int wait_status = 0;
  rusage usage{};
  pid_t reaped;
  do
    reaped = wait4(pid, &wait_status, 0, &usage);
  while (reaped < 0 && errno == EINTR);
  result.wall_seconds = seconds_since(start);
  if (reaped < 0) {
    std::fprintf(stderr, "measure: wait4: %s\n", std::strerror(errno));
    result.status = 127;
    return result;
  }
  result.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  result.peak_rss_kib = usage.ru_maxrss;  // Linux counts it in KiB
  if (WIFEXITED(wait_status))
    result.status = WEXITSTATUS(wait_status);
  else if (WIFSIGNALED(wait_status))
    result.status = 128 + WTERMSIG(wait_status);
  return result;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure RUNS PROGRAM [ARGUMENT ...]\n");
    return 2;
  }
  int runs = std::atoi(argv[1]);
  if (runs < 1 || runs > runs_max) {
    std::fprintf(stderr, "measure: RUNS must be 1 to %d\n", runs_max);
    return 2;
  }
  run_result best;
  long peak_rss_kib = 0;
  int status = 0;
  for (int i = 0; i < runs; ++i) {
    run_result run = run_once(argv + 2);
    if (run.peak_rss_kib > peak_rss_kib)
      peak_rss_kib = run.peak_rss_kib;
    if (i == 0 || run.wall_seconds < best.wall_seconds)
      best = run;
    if (run.status != 0) {
      status = run.status;
      break;
    }
  }
  std::printf("%.6f %.6f %ld %d\n", best.wall_seconds, best.cpu_seconds, peak_rss_kib, status);
  return 0;
}
