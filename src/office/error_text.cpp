#include "office/error_text.h"

#include <cstdint>

namespace brackwell::office {

namespace {

// The first number of the object errors, 0x80040000; a component's own errors follow it.
constexpr std::int64_t kObjectErrorBase = -2147221504;
constexpr std::int64_t kObjectErrorRange = 0x10000;

}  // namespace

std::string errorText(const Error& error) {
    const std::int64_t number = error.number();
    std::string text = error.description() + " (error ";
    if (number >= kObjectErrorBase && number < kObjectErrorBase + kObjectErrorRange) {
        text += std::to_string(number - kObjectErrorBase) + (error.source().empty() ? "" : " of " + error.source());
    } else {
        text += std::to_string(number) + (error.source().empty() ? "" : " from " + error.source());
    }
    return text + ")";
}

}  // namespace brackwell::office
