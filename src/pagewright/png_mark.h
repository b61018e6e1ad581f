#pragma once
// The mark that tells a PNG page of ours from any other picture: text chunks naming the
// software and the export the page belongs to, added after the image header as the page is
// written, and read back before an earlier export's pages are removed.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace pagewright {

class AtomicFile;

// A PNG stream on its way to `file`, with the mark of the export named `exportName` (the
// file name the export was given, "chart.png") put in after the image header.
class MarkedPngStream {
public:
    MarkedPngStream(AtomicFile& file, const std::string& exportName);
    // Passes `size` bytes of the PNG on; false once a write failed.
    bool write(const unsigned char* data, std::size_t size);

private:
    AtomicFile& file_;
    std::string mark_;
    std::size_t written_ = 0;
};

// One PNG chunk: the data's length, the type, the data and their checksum.
std::string pngChunk(std::string_view type, std::string_view data);

// Whether the file at `file` is a PNG page marked as one of the export named `exportName`.
// Anything else (another picture, another export's page, a file it cannot read) is not.
bool isPageOfExport(const std::filesystem::path& file, const std::string& exportName);

}  // namespace pagewright
