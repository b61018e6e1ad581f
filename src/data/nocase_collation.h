#pragma once
// SQLite's NOCASE collation in fewer instructions, for the connections of the data engine:
// the host's text columns compare without regard to case, and their comparisons are the
// bulk of an index search or a grouping. The order is SQLite's own to the byte, since the
// indexes of a file were built with SQLite's.

struct sqlite3;

namespace brackwell::dao {

// Compares as SQLite's NOCASE does: bytes up to the shorter length with the ASCII capitals
// read as small letters, stopping early at a NUL byte in the first text; equal that far,
// the shorter text first. The sign of the result is SQLite's, and so is the value.
int compareNoCase(void* unused, int size1, const void* text1, int size2, const void* text2);

// Puts compareNoCase in the place of SQLite's NOCASE on a connection; to be called before
// the connection prepares any statement. False when SQLite refuses.
bool useFastNoCase(sqlite3* db);

}  // namespace brackwell::dao
