#pragma once
// The error every layer raises: a number, a source and a description, as the host's
// run-time errors and the database engine's errors carry them.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace brackwell {

class Error : public std::runtime_error {
public:
    Error(std::int32_t number, std::string source, std::string description);

    std::int32_t number() const noexcept { return number_; }
    const std::string& source() const noexcept { return source_; }
    const std::string& description() const noexcept { return description_; }

private:
    std::int32_t number_;
    std::string source_;
    std::string description_;
};

// The source of the component's own run-time errors.
inline constexpr const char* kComponentSource = "Brackwell";

// Run-time errors of the host language that the component raises itself.
namespace errors {
inline constexpr std::int32_t kInvalidProcedureCall = 5;
inline constexpr std::int32_t kOverflow = 6;
inline constexpr std::int32_t kSubscriptOutOfRange = 9;
inline constexpr std::int32_t kTypeMismatch = 13;
inline constexpr std::int32_t kInvalidUseOfNull = 94;
inline constexpr std::int32_t kCannotCreateObject = 429;
inline constexpr std::int32_t kDuplicateKey = 457;

Error invalidProcedureCall(const std::string& what);
Error overflow();
Error subscriptOutOfRange();
Error typeMismatch();
Error typeMismatch(const std::string& what);
Error invalidUseOfNull();
Error duplicateKey();
// Turns any exception into an Error, so that trapping handlers see number, source and text.
Error fromCurrentException();
}  // namespace errors

}  // namespace brackwell
