/* Records the peak memory (maximum resident set) of a process and of every child process it
 * waits for, for the benchmark that adds up the peaks of a run and its worker processes.
 * Loaded with LD_PRELOAD; BRACKWELL_MEMORY_LOG names the file appended to: "worker KB" for
 * each child waited for through waitpid, and "main KB" at the process's normal exit.
 * Nothing else of the process changes. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

static void record(const char* kind, long kilobytes) {
    const char* path = getenv("BRACKWELL_MEMORY_LOG");
    if (path == NULL || *path == '\0') return;
    FILE* log = fopen(path, "a");
    if (log == NULL) return;
    fprintf(log, "%s %ld\n", kind, kilobytes);
    fclose(log);
}

pid_t waitpid(pid_t pid, int* status, int options) {
    struct rusage usage;
    const pid_t ended = wait4(pid, status, options, &usage);
    if (ended > 0) record("worker", usage.ru_maxrss);
    return ended;
}

__attribute__((destructor)) static void atExit(void) {
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) == 0) record("main", usage.ru_maxrss);
}
