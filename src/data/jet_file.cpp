#include "data/jet_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/files.h"

namespace brackwell::dao {

namespace {

// The header page's enciphered part: from 0x18, 126 bytes in Jet 3 and 128 in Jet 4, under a
// fixed key. It holds the code page of Jet 3 text and the key of an encrypted file's pages.
constexpr std::size_t kHeaderCipherStart = 0x18;
constexpr std::uint32_t kHeaderKey = 0x6B39DAC7;
constexpr std::size_t kCodePageAt = 0x3C;
constexpr std::size_t kPageKeyAt = 0x3E;
constexpr std::size_t kVersionAt = 0x14;

// The low 13 bits of an entry in a data page's table of rows are the row's offset.
constexpr unsigned kRowOffsetMask = 0x1FFF;
constexpr unsigned kDeletedRow = 0x8000;
constexpr unsigned kOverflowRow = 0x4000;

JetFile::Header readHeader(const std::vector<unsigned char>& bytes) {
    if (bytes.size() <= kVersionAt)
        throw UnreadableJetFile("it ends after " + std::to_string(bytes.size()) + " bytes, within its header");
    const unsigned version = bytes[kVersionAt];
    // 0 is Jet 3; 1 Jet 4; the later versions of the engine keep Jet 4's pages.
    if (version > 6) throw UnreadableJetFile("its header gives the unknown format version " + std::to_string(version));
    JetFile::Header header{version == 0, version == 0 ? 2048u : 4096u, 0, 0};
    if (bytes.size() < header.pageSize)
        throw UnreadableJetFile("it ends after " + std::to_string(bytes.size()) + " bytes, within its header page");
    std::array<unsigned char, 128> plain{};
    const std::size_t cipherSize = header.jet3 ? 126 : 128;
    std::memcpy(plain.data(), bytes.data() + kHeaderCipherStart, cipherSize);
    jetRc4(kHeaderKey, plain.data(), cipherSize);
    header.codePage = readU16(plain.data() + (kCodePageAt - kHeaderCipherStart));
    header.key = readU32(plain.data() + (kPageKeyAt - kHeaderCipherStart));
    return header;
}

JetText textOf(const JetFile::Header& header) {
    if (!header.jet3) return JetText::unicode();
    try {
        return JetText::codePage(header.codePage);
    } catch (const std::invalid_argument& e) {
        throw UnreadableJetFile(e.what());
    }
}

}  // namespace

void jetRc4(std::uint32_t key, unsigned char* data, std::size_t size) {
    const unsigned char keyBytes[4] = {static_cast<unsigned char>(key), static_cast<unsigned char>(key >> 8),
                                       static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 24)};
    std::array<unsigned char, 256> state;
    for (unsigned i = 0; i < 256; ++i) state[i] = static_cast<unsigned char>(i);
    for (unsigned i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + keyBytes[i % 4]) & 0xFF;
        std::swap(state[i], state[j]);
    }
    for (std::size_t n = 0, i = 0, j = 0; n < size; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        data[n] ^= state[(state[i] + state[j]) & 0xFF];
    }
}

JetFile JetFile::read(const std::string& path) {
    const std::filesystem::path file = platform::filePath(path);
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!in || ec)
        throw UnreadableJetFile(std::string("it cannot be read: ") + (ec ? ec.message() : std::strerror(errno)));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The file may have changed size since it was measured: what could be read is the file.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw UnreadableJetFile(std::string("it cannot be read: ") + std::strerror(errno));
    return JetFile(std::move(bytes));
}

JetFile::JetFile(std::vector<unsigned char> bytes)
    : bytes_(std::move(bytes)),
      header_(readHeader(bytes_)),
      pageCount_(static_cast<std::uint32_t>(bytes_.size() / header_.pageSize)),
      text_(textOf(header_)),
      deciphered_(header_.key != 0 ? pageCount_ : 0) {}

const unsigned char* JetFile::page(std::uint32_t number, const std::string& what) const {
    if (number >= pageCount_)
        throw UnreadableJetFile(what + " is on page " + std::to_string(number) + ", beyond the file's " +
                                std::to_string(pageCount_) + " pages");
    unsigned char* page = bytes_.data() + static_cast<std::size_t>(number) * header_.pageSize;
    // An encrypted file enciphers every page after the header, each under the file's key
    // combined with the page's number.
    if (header_.key != 0 && number > 0 && !deciphered_[number]) {
        jetRc4(header_.key ^ number, page, header_.pageSize);
        deciphered_[number] = true;
    }
    return page;
}

JetDataPage::JetDataPage(const JetFile& file, std::uint32_t number, const std::string& what)
    : page_(file.page(number, what)),
      pageSize_(file.pageSize()),
      number_(number),
      rowTable_(file.jet3() ? 0x0A : 0x0E) {
    if (page_[0] != kDataPage)
        throw UnreadableJetFile(what + " is on page " + std::to_string(number) + ", which is not a data page");
    rowCount_ = readU16(page_ + rowTable_ - 2);
    if (rowTable_ + 2 * static_cast<std::size_t>(rowCount_) > pageSize_)
        throw UnreadableJetFile("page " + std::to_string(number) + " lists more rows (" + std::to_string(rowCount_) +
                                ") than it can hold");
}

bool JetDataPage::deleted(unsigned index) const { return (readU16(page_ + rowTable_ + 2 * index) & kDeletedRow) != 0; }

JetRow JetDataPage::row(unsigned index) const {
    // Rows fill the page from its end: a row ends where the one before it starts.
    const unsigned entry = readU16(page_ + rowTable_ + 2 * index);
    JetRow row{nullptr, 0, (entry & kDeletedRow) != 0, (entry & kOverflowRow) != 0};
    const std::size_t start = entry & kRowOffsetMask;
    const std::size_t end = index == 0 ? pageSize_ : readU16(page_ + rowTable_ + 2 * (index - 1)) & kRowOffsetMask;
    if (start < rowTable_ + 2 * static_cast<std::size_t>(rowCount_) || end > pageSize_ || start >= end)
        throw UnreadableJetFile("row " + std::to_string(index) + " of page " + std::to_string(number_) +
                                " lies outside the page's space for rows");
    row.data = page_ + start;
    row.size = end - start;
    return row;
}

}  // namespace brackwell::dao
