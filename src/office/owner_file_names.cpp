#include "office/owner_file_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string_view>

#include "pagewright/utf8_text.h"

namespace brackwell::office {

namespace {

constexpr std::size_t kMaxStemBytes = 100;

std::string folded(const std::string& name) {
    std::string result = name;
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Windows takes these names, with any extension, for devices.
bool isDeviceName(const std::string& stem) {
    static const std::array<const char*, 4> plain = {"con", "prn", "aux", "nul"};
    const std::string base = folded(stem.substr(0, stem.find('.')));
    for (const char* name : plain) {
        if (base == name) return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
           std::isdigit(static_cast<unsigned char>(base[3]));
}

// The marks and embeddings that reorder the text shown around them (U+200E-200F,
// U+202A-202E, U+2066-2069): in a file name they make "evil<U+202E>fdp.exe.pdf" show as a PDF.
bool isBidiControl(std::string_view code, std::size_t i, std::size_t length) {
    if (length != 3) return false;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(code[i + k])); };
    const unsigned point = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    return (point >= 0x200E && point <= 0x200F) || (point >= 0x202A && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069);
}

std::vector<std::string> namesOf(const std::string& stem, const std::vector<std::string>& parts) {
    std::vector<std::string> names;
    for (const std::string& part : parts) names.push_back(stem + part);
    return names;
}

}  // namespace

std::string safeFileStem(const std::string& code) {
    std::string stem;
    for (std::size_t i = 0; i < code.size();) {
        bool valid = false;
        const std::size_t length = pagewright::utf8SequenceAt(code, i, valid);
        const auto c = static_cast<unsigned char>(code[i]);
        // A character is kept whole or not at all, so the stem stays valid UTF-8.
        if (valid && length > 1) {
            if (!isBidiControl(code, i, length) && stem.size() + length <= kMaxStemBytes) stem.append(code, i, length);
        } else if (stem.size() < kMaxStemBytes) {
            stem += valid && (std::isalnum(c) || c == '-' || c == '_' || c == '.') ? static_cast<char>(c) : '_';
        }
        i += length;
    }
    if (stem.empty()) return "_";
    // A leading '-' reads as an option to most commands and as a formula to a spreadsheet
    // (which index.csv would then have to mark, naming a file that is not there).
    if (stem.front() == '.' || stem.front() == '-') stem.front() = '_';
    if (stem.back() == '.' || stem.back() == ' ') stem.back() = '_';
    if (isDeviceName(stem)) {
        const std::size_t dot = std::min(stem.find('.'), stem.size());
        stem = stem.substr(0, dot) + "_" + stem.substr(dot);
    }
    return stem;
}

std::vector<std::vector<std::string>> assignFileNames(const std::vector<OwnerFiles>& owners,
                                                      const std::vector<std::string>& reserved) {
    std::set<std::string> taken;
    for (const std::string& name : reserved) taken.insert(folded(name));
    // Every name an owner would have under its own stem: a suffixed name avoids them all,
    // so that no owner loses its natural name to another's suffix.
    std::set<std::string> natural = taken;
    for (const OwnerFiles& owner : owners) {
        for (const std::string& name : namesOf(owner.stem, owner.parts)) natural.insert(folded(name));
    }
    // Whether the names are all free: not taken, not twice among themselves, and for a
    // suffixed stem none that any owner would have under its own.
    auto free = [&](const std::vector<std::string>& names, bool suffixed) {
        std::set<std::string> own;
        for (const std::string& name : names) {
            const std::string key = folded(name);
            if (taken.count(key) || (suffixed && natural.count(key)) || !own.insert(key).second) return false;
        }
        return true;
    };
    auto take = [&](const std::vector<std::string>& names) {
        for (const std::string& name : names) taken.insert(folded(name));
    };

    std::vector<std::vector<std::string>> assigned(owners.size());
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < owners.size(); ++i) {
        std::vector<std::string> names = namesOf(owners[i].stem, owners[i].parts);
        if (free(names, false)) {
            take(names);
            assigned[i] = std::move(names);
        } else {
            pending.push_back(i);
        }
    }
    for (std::size_t i : pending) {
        for (int suffix = 2;; ++suffix) {
            std::vector<std::string> names = namesOf(owners[i].stem + "-" + std::to_string(suffix), owners[i].parts);
            if (free(names, true)) {
                take(names);
                assigned[i] = std::move(names);
                break;
            }
        }
    }
    return assigned;
}

}  // namespace brackwell::office
