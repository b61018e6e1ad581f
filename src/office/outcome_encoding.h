#pragma once
// An owner's outcome as bytes, for a worker process to send to the process it works for:
// the message boxes, the failure, the cancel, the pages and the statement read back. The
// engine a job keeps stays in the worker; jobs that keep it run on threads.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "office/owner_runner.h"

namespace brackwell::office {

// Bytes that end before what they hold does, or that hold what no outcome can.
class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads what appendNumber and appendText wrote, from the start of `bytes` on.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint64_t number();
    std::string text();
    // A count of things that follow, each of at least one number's bytes: an EncodingError
    // when the bytes left cannot hold that many, so that damage cannot ask for a vast vector.
    std::size_t count();
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

void appendNumber(std::string& bytes, std::uint64_t value);
void appendText(std::string& bytes, std::string_view text);

void appendOutcome(std::string& bytes, const OwnerOutcome& outcome);
// An EncodingError when the bytes hold no whole outcome.
OwnerOutcome readOutcome(ByteReader& bytes);

}  // namespace brackwell::office
