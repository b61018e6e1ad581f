#include "data/nocase_collation.h"

#include <sqlite3.h>

namespace brackwell::dao {

namespace {

// An ASCII capital as its small letter; every other byte as it is.
inline int folded(int c) { return static_cast<unsigned>(c - 'A') < 26u ? c + ('a' - 'A') : c; }

}  // namespace

int compareNoCase(void*, int size1, const void* text1, int size2, const void* text2) {
    const auto* a = static_cast<const unsigned char*>(text1);
    const auto* b = static_cast<const unsigned char*>(text2);
    // SQLite's answers for texts without bytes.
    if (a == nullptr) return b != nullptr ? -1 : size1 - size2;
    if (b == nullptr) return 1;
    // The texts are mostly a few letters long (account and property codes): byte by byte,
    // folding only the bytes that differ.
    const int size = size1 < size2 ? size1 : size2;
    for (int i = 0; i < size; ++i) {
        const int x = a[i];
        const int y = b[i];
        if (x != y) {
            const int difference = folded(x) - folded(y);
            if (difference != 0) return difference;
        } else if (x == 0) {
            // SQLite stops at a NUL byte in the first text.
            break;
        }
    }
    return size1 - size2;
}

bool useFastNoCase(sqlite3* db) {
    return sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, compareNoCase, nullptr) == SQLITE_OK;
}

}  // namespace brackwell::dao
