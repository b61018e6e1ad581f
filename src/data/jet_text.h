#pragma once
// Text values of Jet database files, from their stored bytes to UTF-8: Jet 4 keeps text as
// UTF-16 (little-endian), often in its compressed form; Jet 3 keeps it in the database's code
// page.

#include <cstddef>
#include <string>

namespace brackwell::dao {

class JetText {
public:
    // Jet 4 text: UTF-16LE, or after the marker FF FE the compressed form, in which a zero byte
    // switches between one byte a character (U+0001 to U+00FF, the start) and two. A surrogate
    // pair becomes one character; a lone surrogate or an odd last byte becomes U+FFFD.
    static JetText unicode();
    // Jet 3 text in a Windows code page (0, "not given", is 1252). Bytes the code page does not
    // define become U+FFFD. Raises std::invalid_argument when this system cannot convert it.
    static JetText codePage(int number);

    std::string operator()(const unsigned char* bytes, std::size_t size) const;
    // The same into `out`, in place of what it held (its room kept for the next text).
    void decode(const unsigned char* bytes, std::size_t size, std::string& out) const;

private:
    explicit JetText(int codePage) : codePage_(codePage) {}

    int codePage_;  // 0 for Jet 4's UTF-16
};

}  // namespace brackwell::dao
