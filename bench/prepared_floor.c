/* The floor of the database work of a statement run: the run's SQL texts (a trace written
 * through sql_trace.c) executed with each query shape prepared only once. Every quoted text
 * and every whole number of a text becomes a bound parameter; texts of one shape share one
 * prepared statement, which is reset and rebound for each of them. Every column of every row
 * is read, by its stored type. A shape that does not prepare with parameters (a PRAGMA, say)
 * is prepared as its literal text instead.
 *
 *   prepared_floor DATABASE TRACE
 *
 * Prints the number of statements, shapes and rows read and a checksum of what was read; the
 * time of the setup (reading the trace and taking each text's shape) goes to standard error. */
#define _POSIX_C_SOURCE 200809L
#include <sqlite3.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef struct {
    int isText;
    long long number;
    const char* text; /* unescaped, inside the owning query's value buffer */
    int length;
} Value;

typedef struct {
    int shape; /* index into the shapes */
    Value* values;
    int count;
} Query;

typedef struct {
    char* text;
    sqlite3_stmt* statement;
} Shape;

static void* grow(void* block, size_t count, size_t size) {
    void* grown = realloc(block, count * size);
    if (grown == NULL) {
        fprintf(stderr, "prepared_floor: out of memory\n");
        exit(1);
    }
    return grown;
}

static int isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           (unsigned char)c >= 0x80;
}

static double seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* Takes the shape of one SQL text: `shape` receives the text with its literals replaced by
 * "?", `query` the values; the unescaped texts are written into `buffer`. */
static void takeShape(const char* sql, char* shape, char* buffer, Query* query) {
    size_t out = 0;
    int capacity = 0;
    for (size_t i = 0; sql[i] != '\0';) {
        const char c = sql[i];
        if (c == '\'') {
            const char* start = buffer;
            size_t j = i + 1;
            for (; sql[j] != '\0'; ++j) {
                if (sql[j] == '\'') {
                    if (sql[j + 1] != '\'') break;
                    ++j;
                }
                *buffer++ = sql[j];
            }
            if (query->count == capacity) query->values = grow(query->values, (size_t)(capacity = capacity * 2 + 8), sizeof(Value));
            query->values[query->count++] = (Value){1, 0, start, (int)(buffer - start)};
            shape[out++] = '?';
            i = sql[j] == '\0' ? j : j + 1;
            continue;
        }
        if (c == '[' || c == '"') {
            const char close = c == '[' ? ']' : '"';
            size_t j = i + 1;
            while (sql[j] != '\0' && sql[j] != close) ++j;
            if (sql[j] != '\0') ++j;
            memcpy(shape + out, sql + i, j - i);
            out += j - i;
            i = j;
            continue;
        }
        if (c >= '0' && c <= '9' && (i == 0 || !isWordChar(sql[i - 1]))) {
            size_t j = i;
            long long number = 0;
            while (sql[j] >= '0' && sql[j] <= '9' && j - i < 18) number = number * 10 + (sql[j++] - '0');
            if (!isWordChar(sql[j]) && sql[j] != '.') {
                if (query->count == capacity) query->values = grow(query->values, (size_t)(capacity = capacity * 2 + 8), sizeof(Value));
                query->values[query->count++] = (Value){0, number, NULL, 0};
                shape[out++] = '?';
                i = j;
                continue;
            }
            while (isWordChar(sql[j]) || sql[j] == '.') ++j;
            memcpy(shape + out, sql + i, j - i);
            out += j - i;
            i = j;
            continue;
        }
        shape[out++] = c;
        ++i;
    }
    shape[out] = '\0';
}

static char* readWhole(const char* path, size_t* size) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        perror(path);
        exit(1);
    }
    fseek(file, 0, SEEK_END);
    *size = (size_t)ftell(file);
    fseek(file, 0, SEEK_SET);
    char* text = grow(NULL, *size + 1, 1);
    if (fread(text, 1, *size, file) != *size) {
        perror(path);
        exit(1);
    }
    text[*size] = '\0';
    fclose(file);
    return text;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: prepared_floor DATABASE TRACE\n");
        return 2;
    }
    const double start = seconds();
    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) {
        fprintf(stderr, "prepared_floor: %s: %s\n", argv[1], sqlite3_errmsg(db));
        return 1;
    }

    /* The trace: one statement a line, each ending in ";". */
    size_t size = 0;
    char* trace = readWhole(argv[2], &size);
    char* shapeText = grow(NULL, size + 1, 1);
    char* values = grow(NULL, size + 1, 1);
    char* nextValue = values;
    Query* queries = NULL;
    int queryCount = 0, queryCapacity = 0;
    Shape* shapes = NULL;
    int shapeCount = 0, shapeCapacity = 0;
    for (char* line = trace; *line != '\0';) {
        char* end = strchr(line, '\n');
        if (end != NULL) *end = '\0';
        Query query = {0, NULL, 0};
        takeShape(line, shapeText, nextValue, &query);
        for (int v = 0; v < query.count; ++v)
            if (query.values[v].isText) nextValue = (char*)query.values[v].text + query.values[v].length;
        int found = -1;
        for (int s = 0; s < shapeCount && found < 0; ++s)
            if (strcmp(shapes[s].text, shapeText) == 0) found = s;
        if (found < 0) {
            if (shapeCount == shapeCapacity) shapes = grow(shapes, (size_t)(shapeCapacity = shapeCapacity * 2 + 16), sizeof(Shape));
            Shape shape = {strdup(shapeText), NULL};
            if (sqlite3_prepare_v2(db, shape.text, -1, &shape.statement, NULL) != SQLITE_OK) {
                /* No parameters here: the literal text is a shape of its own. */
                sqlite3_finalize(shape.statement);
                shape.statement = NULL;
                free(shape.text);
                shape.text = strdup(line);
                query.count = 0;
                if (sqlite3_prepare_v2(db, line, -1, &shape.statement, NULL) != SQLITE_OK) {
                    fprintf(stderr, "prepared_floor: %s: %s\n", line, sqlite3_errmsg(db));
                    return 1;
                }
            }
            found = shapeCount;
            shapes[shapeCount++] = shape;
        }
        query.shape = found;
        if (queryCount == queryCapacity) queries = grow(queries, (size_t)(queryCapacity = queryCapacity * 2 + 1024), sizeof(Query));
        queries[queryCount++] = query;
        line = end != NULL ? end + 1 : line + strlen(line);
    }
    const double setUp = seconds();

    uint64_t checksum = 0;
    long long rows = 0;
    for (int q = 0; q < queryCount; ++q) {
        const Query* query = &queries[q];
        sqlite3_stmt* statement = shapes[query->shape].statement;
        for (int v = 0; v < query->count; ++v) {
            const Value* value = &query->values[v];
            if (value->isText)
                sqlite3_bind_text(statement, v + 1, value->text, value->length, SQLITE_STATIC);
            else
                sqlite3_bind_int64(statement, v + 1, value->number);
        }
        const int columns = sqlite3_column_count(statement);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                    case SQLITE_INTEGER: checksum += (uint64_t)sqlite3_column_int64(statement, c); break;
                    case SQLITE_FLOAT: checksum += (uint64_t)(int64_t)(sqlite3_column_double(statement, c) * 100); break;
                    case SQLITE_TEXT: {
                        const unsigned char* text = sqlite3_column_text(statement, c);
                        const int bytes = sqlite3_column_bytes(statement, c);
                        checksum += (uint64_t)bytes + (bytes > 0 ? text[0] : 0u);
                        break;
                    }
                    case SQLITE_BLOB: checksum += (uint64_t)sqlite3_column_bytes(statement, c); break;
                    default: break;
                }
            }
        }
        if (rc != SQLITE_DONE) {
            fprintf(stderr, "prepared_floor: %s: %s\n", shapes[query->shape].text, sqlite3_errmsg(db));
            return 1;
        }
        sqlite3_reset(statement);
    }
    const double done = seconds();
    printf("%d statements, %d shapes, %lld rows, checksum %llu\n", queryCount, shapeCount, rows,
           (unsigned long long)checksum);
    fprintf(stderr, "prepared_floor: set-up %.3f s, queries %.3f s\n", setUp - start, done - setUp);

    for (int s = 0; s < shapeCount; ++s) {
        sqlite3_finalize(shapes[s].statement);
        free(shapes[s].text);
    }
    for (int q = 0; q < queryCount; ++q) free(queries[q].values);
    free(queries);
    free(shapes);
    free(values);
    free(shapeText);
    free(trace);
    sqlite3_close(db);
    return 0;
}
