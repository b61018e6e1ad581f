#pragma once
// Text values of Jet database files, from their stored bytes to UTF-8: Jet 4 keeps text as
// UTF-16 (little-endian), often in its compressed form; Jet 3 keeps it in the database's code
// page.

#include <iconv.h>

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

    JetText(JetText&& other) noexcept;
    JetText& operator=(JetText&&) = delete;
    JetText(const JetText&) = delete;
    ~JetText();

    std::string operator()(const unsigned char* bytes, std::size_t size) const;

private:
    explicit JetText(iconv_t converter) : converter_(converter) {}
    std::string fromCodePage(const unsigned char* bytes, std::size_t size) const;

    iconv_t converter_;  // none for Jet 4's UTF-16
};

}  // namespace brackwell::dao
