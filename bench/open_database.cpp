// Opens a database file through the data engine, as the component does, a number of times
// and prints the mean time of one open in milliseconds. For a host's Jet file that is the
// whole import into SQLite, which scripts/bench.sh sets against mdb-export of its tables.
//
//   open_database FILE [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "data/dao.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: open_database FILE [ROUNDS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    try {
        brackwell::dao::DBEngine engine;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) engine.OpenDatabase(path);
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        std::printf("%.3f\n", spent.count() / rounds);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "open_database: %s\n", e.what());
        return 1;
    }
}
