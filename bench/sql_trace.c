/* Records the SQL text of every statement a process runs through SQLite, for the
 * benchmark that runs the same texts through the sqlite3 shell. Loaded with LD_PRELOAD;
 * BRACKWELL_SQL_TRACE names the file the texts are appended to, one statement a line,
 * each ending in ";". A statement is recorded when it starts running (its first step after
 * being prepared or reset), so statements that are only prepared (to read column types)
 * are left out, as they do no database work. A statement with parameters (one the data
 * engine keeps for a query shape) is recorded with its bound values written in.
 * BRACKWELL_SQL_TIMES, when it names a file, is given one line at the process's normal
 * exit: its pid and the seconds to the exit from the first reading statement after the last
 * one that writes (for a run over a Jet file, the run after the import, which writes the file's rows
 * into an in-memory database). Nothing else of the process changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef int (*StepFunction)(sqlite3_stmt*);

static FILE* traceFile(void) {
    static FILE* file = NULL;
    static int opened = 0;
    if (!opened) {
        const char* path = getenv("BRACKWELL_SQL_TRACE");
        opened = 1;
        if (path != NULL && *path != '\0') file = fopen(path, "a");
    }
    return file;
}

static double firstStatement = -1;
static int wrote = 0; /* the last statement started wrote */

static double now(void) {
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return (double)time.tv_sec + (double)time.tv_nsec / 1e9;
}

static void writeTimes(void) {
    const char* path = getenv("BRACKWELL_SQL_TIMES");
    FILE* file = path != NULL && *path != '\0' ? fopen(path, "a") : NULL;
    if (file == NULL) return;
    fprintf(file, "%ld %.6f\n", (long)getpid(), now() - firstStatement);
    fclose(file);
}

int sqlite3_step(sqlite3_stmt* statement) {
    static StepFunction step = NULL;
    if (step == NULL) {
        /* POSIX guarantees a function's address survives the trip through void*. */
        void* found = dlsym(RTLD_NEXT, "sqlite3_step");
        memcpy(&step, &found, sizeof step);
    }
    const int starting = statement != NULL && !sqlite3_stmt_busy(statement);
    if (starting && !sqlite3_stmt_readonly(statement)) {
        wrote = 1;
    } else if (starting && (wrote || firstStatement < 0)) {
        /* The clock starts at a reading statement: the first, or the first after a writer. */
        if (firstStatement < 0) atexit(writeTimes);
        firstStatement = now();
        wrote = 0;
    }
    FILE* file = traceFile();
    if (file != NULL && starting) {
        char* expanded = sqlite3_bind_parameter_count(statement) > 0 ? sqlite3_expanded_sql(statement) : NULL;
        const char* sql = expanded != NULL ? expanded : sqlite3_sql(statement);
        if (sql != NULL) {
            size_t length = strlen(sql);
            while (length > 0 && (sql[length - 1] == ';' || sql[length - 1] == ' ' || sql[length - 1] == '\n')) --length;
            fwrite(sql, 1, length, file);
            fputs(";\n", file);
            fflush(file);
        }
        sqlite3_free(expanded);
    }
    return step(statement);
}
