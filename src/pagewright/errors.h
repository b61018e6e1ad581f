#pragma once
// The numbers and source of the errors the report engine raises, in the range the host
// expects from an outside component (its object-error base plus the engine's own code).

#include <cstdint>

namespace pagewright {

inline constexpr const char* kErrorSource = "Pagewright";

namespace errors {
inline constexpr std::int32_t kObjectErrorBase = -2147221504;  // 0x80040000
// A layout file that is missing, unreadable or malformed.
inline constexpr std::int32_t kLayout = kObjectErrorBase + 1001;
// A section or control name that the loaded layout does not have.
inline constexpr std::int32_t kUnknownName = kObjectErrorBase + 1002;
// An export file that cannot be written.
inline constexpr std::int32_t kOutput = kObjectErrorBase + 1003;
// A call the engine cannot honour in its present state (no layout, unknown destination).
inline constexpr std::int32_t kInvalidCall = kObjectErrorBase + 1004;
}  // namespace errors

}  // namespace pagewright
