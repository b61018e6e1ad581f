#pragma once
// File names for owners' statements, made from their owner codes: safe on Linux and on
// Windows (no folders, no hidden or device names, no characters either forbids, not too
// long) and distinct from one another without regard to letter case, so that no owner's
// file ever replaces another's, wherever the files are copied to.

#include <string>
#include <vector>

namespace brackwell::office {

// The code made safe for a file name, without an extension: ASCII letters, digits, '-',
// '_' and '.' and other valid UTF-8 stay, but for the bidirectional controls, which are
// dropped (so that no name shows another extension than it has); any other character
// becomes '_', as does a leading dot or '-' or a trailing dot or blank; a device name (CON,
// NUL, COM1 ...) gets a '_' after it; at most 100 bytes; never empty ("_").
std::string safeFileStem(const std::string& code);

// One owner's files as written: each name is the owner's stem followed by its own part
// (".pdf", or "-2.png" for the second page of several).
struct OwnerFiles {
    std::string stem;
    std::vector<std::string> parts;
};

// The final names of every owner's files, in owner order: an owner keeps its stem unless
// one of its names is taken already (by an earlier owner or by `reserved`), in which case
// its stem gets the first suffix "-2", "-3" ... that gives names nobody else has or
// would have. Names compare without regard to ASCII letter case.
std::vector<std::vector<std::string>> assignFileNames(const std::vector<OwnerFiles>& owners,
                                                      const std::vector<std::string>& reserved);

}  // namespace brackwell::office
