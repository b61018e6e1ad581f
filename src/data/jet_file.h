#pragma once
// A Jet 3 or Jet 4 database file held in memory: its header (version, page size, text
// encoding), its pages, and the rows of its data pages. Every page number, offset and length
// read from the file is checked against it; what does not fit raises UnreadableJetFile.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/jet_text.h"

namespace brackwell::dao {

// What could not be read in a Jet file, in words that complete "Cannot read the database
// '...': ", such as "table 'owner': row 3 of page 12 lies outside the page's space for rows".
class UnreadableJetFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The values of a Jet file are little-endian; these read them from checked positions.
inline std::uint16_t readU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t readU24(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16;
}
inline std::uint32_t readU32(const unsigned char* p) { return readU24(p) | static_cast<std::uint32_t>(p[3]) << 24; }

// A row as Jet points to one: the page in the high 24 bits, the row's number on it in the low 8.
struct JetRowPointer {
    std::uint32_t page;
    unsigned row;
    static JetRowPointer from(std::uint32_t value) { return {value >> 8, value & 0xFF}; }
};

// Page types, the first byte of every page.
inline constexpr unsigned char kDataPage = 0x01;
inline constexpr unsigned char kTableDefinitionPage = 0x02;
inline constexpr unsigned char kUsageMapPage = 0x05;

// RC4, the stream cipher of a Jet file's header page and of every other page of an
// encrypted file, keyed by the four bytes of `key` (least significant first); applied in
// place, it enciphers and deciphers alike.
void jetRc4(std::uint32_t key, unsigned char* data, std::size_t size);

class JetFile {
public:
    // Reads the whole file. A file that cannot be read, or whose header is not that of a Jet
    // 3 or Jet 4 file, raises UnreadableJetFile.
    static JetFile read(const std::string& path);
    explicit JetFile(std::vector<unsigned char> bytes);

    bool jet3() const { return header_.jet3; }
    std::size_t pageSize() const { return header_.pageSize; }
    std::uint32_t pageCount() const { return pageCount_; }
    std::uint64_t size() const { return bytes_.size(); }
    // Text as the file stores it: Jet 3 in the header's code page, Jet 4 in UTF-16.
    const JetText& text() const { return text_; }

    // The first byte of a page; UnreadableJetFile when the file has no such page, `what`
    // saying what the page was wanted for ("its definition").
    const unsigned char* page(std::uint32_t number, const std::string& what) const;

    // What the header page says.
    struct Header {
        bool jet3;
        std::size_t pageSize;
        int codePage;
        std::uint32_t key;  // 0 unless the pages are encrypted
    };

private:
    // An encrypted file's pages are deciphered when first read.
    mutable std::vector<unsigned char> bytes_;
    Header header_;
    std::uint32_t pageCount_;
    JetText text_;
    mutable std::vector<bool> deciphered_;
};

// One row of a data page: its bytes and the flags of its entry in the page's table of rows.
struct JetRow {
    const unsigned char* data;
    std::size_t size;
    bool deleted;
    bool overflow;  // the row holds only a pointer to where it lives now
};

// A data page (type 1): the table it belongs to and its rows, each checked to lie within the
// page behind its table of rows.
class JetDataPage {
public:
    // UnreadableJetFile when the page is missing, of another type, or its table of rows
    // does not fit it.
    JetDataPage(const JetFile& file, std::uint32_t number, const std::string& what);

    std::uint32_t number() const { return number_; }
    // The definition page of the table that owns the page.
    std::uint32_t owner() const { return readU32(page_ + 4); }
    unsigned rowCount() const { return rowCount_; }
    bool deleted(unsigned index) const;
    // A row's bytes and flags, deleted or not; index is below rowCount().
    JetRow row(unsigned index) const;

private:
    const unsigned char* page_;
    std::size_t pageSize_;
    std::uint32_t number_;
    std::size_t rowTable_;  // where the table of row offsets starts
    unsigned rowCount_;
};

}  // namespace brackwell::dao
