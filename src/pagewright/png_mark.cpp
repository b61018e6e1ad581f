/*
 * Splices two text chunks into a PNG byte stream as it passes to a file, and later finds them
 * again by walking the chunks of a file's first bytes. Writer and reader build the export chunk's
 * data with the same helper, so the two match byte for byte. The stream counts the bytes it was
 * given to find the end of the image header, however the writes are cut up.
 */
#include "pagewright/png_mark.h"

#include <array>
#include <cstdint>
#include <fstream>

#include "pagewright/atomic_file.h"

namespace pagewright {

namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
// The signature and the image header chunk (13 bytes of data), which the mark follows.
constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;
constexpr std::string_view kSoftware = "pagewright";
constexpr std::string_view kExportKeyword = "pagewright export";
// How far into a file the mark is looked for: it sits right after the image header.
constexpr std::size_t kMarkSearch = 4096;

std::uint32_t crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    // The unsigned char matters: a signed byte above 127 would be sign-extended before the xor.
    for (unsigned char byte : bytes) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t readBigEndian(std::string_view bytes) {
    std::uint32_t value = 0;
    // The most significant byte comes first: 00 00 01 02 gives 258.
    for (unsigned char byte : bytes.substr(0, 4)) value = value << 8 | byte;
    return value;
}

// The export's name in an international text chunk (UTF-8, uncompressed, no language),
// as file names need not be Latin-1.
std::string exportChunkData(std::string_view exportName) {
    std::string data(kExportKeyword);
    data += '\0';
    data += '\0';  // not compressed
    data += '\0';  // compression method
    data += '\0';  // no language tag
    data += '\0';  // no translated keyword
    data += exportName;
    return data;
}

}  // namespace

std::string pngChunk(std::string_view type, std::string_view data) {
    std::string out;
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    out += typed;
    // The checksum covers the type and the data but not the length, as PNG requires.
    appendBigEndian(out, crc32(typed));
    return out;
}

MarkedPngStream::MarkedPngStream(AtomicFile& file, const std::string& exportName) : file_(file) {
    std::string software("Software");
    software += '\0';
    software += kSoftware;
    mark_ = pngChunk("tEXt", software) + pngChunk("iTXt", exportChunkData(exportName));
}

bool MarkedPngStream::write(const unsigned char* data, std::size_t size) {
    // True for one write at most, the one that reaches byte 33. After a first write of 20 bytes, a
    // second of 30 is split into 13 bytes, the mark, then 17.
    if (written_ < kHeaderEnd && written_ + size >= kHeaderEnd) {
        const std::size_t head = kHeaderEnd - written_;
        written_ += size;
        return file_.write(data, head) && file_.write(mark_.data(), mark_.size()) &&
               file_.write(data + head, size - head);
    }
    written_ += size;
    return file_.write(data, size);
}

bool isPageOfExport(const std::filesystem::path& file, const std::string& exportName) {
    std::ifstream in(file, std::ios::binary);
    std::string head(kMarkSearch, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A short file keeps just the bytes read; one that cannot be opened leaves none and fails the
    // signature test.
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (!head.starts_with(kSignature)) return false;
    const std::string wanted = exportChunkData(exportName);
    std::size_t at = kSignature.size();
    while (at + 12 <= head.size()) {
        const std::uint32_t length = readBigEndian(std::string_view(head).substr(at));
        const std::string_view type = std::string_view(head).substr(at + 4, 4);
        // The loop condition keeps this subtraction from wrapping below zero. A chunk running past
        // the bytes read ends the search, as does the first image data.
        if (type == "IDAT" || length > head.size() - at - 12) return false;
        if (type == "iTXt" && std::string_view(head).substr(at + 8, length) == wanted) return true;
        // Length, type and checksum take 12 bytes beside the data, so a 13-byte header chunk at 8
        // leads to 33.
        at += 12 + length;
    }
    return false;
}

}  // namespace pagewright
