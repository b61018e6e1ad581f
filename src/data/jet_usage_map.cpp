/*
 * Resolves a usage map row into a flat list of page numbers. The row's first byte picks the form:
 * a bitmap in the row itself with its own first page, or a list of bitmap pages, where the place
 * in the list fixes the stretch of the file each one covers. Both forms end in the same bit scan,
 * which checks each page against the file's page count, so a map that points outside the file
 * raises an error and yields no partial list.
 */
#include "data/jet_usage_map.h"

#include <string>

namespace brackwell::dao {

namespace {

constexpr unsigned char kMapInRow = 0x00;    // the bitmap follows in the row, after its first page
constexpr unsigned char kMapOnPages = 0x01;  // the row lists usage map pages
constexpr std::size_t kMapPageHeader = 4;

// Adds the page of each set bit, the first bit standing for page `first`.
void addPages(const JetFile& file, const unsigned char* bitmap, std::size_t size, std::uint64_t first,
              std::vector<std::uint32_t>& pages) {
    for (std::size_t byte = 0; byte < size; ++byte) {
        if (bitmap[byte] == 0) continue;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((bitmap[byte] & (1u << bit)) == 0) continue;
            // Summed in 64 bits so that a large first page cannot wrap round and pass the check
            // below. With first 100, bit 3 of byte 2 is page 100 + 16 + 3 = 119.
            const std::uint64_t page = first + byte * 8 + bit;
            if (page >= file.pageCount())
                throw UnreadableJetFile("its usage map names page " + std::to_string(page) + ", beyond the file's " +
                                        std::to_string(file.pageCount()) + " pages");
            pages.push_back(static_cast<std::uint32_t>(page));
        }
    }
}

}  // namespace

std::vector<std::uint32_t> usageMapPages(const JetFile& file, JetRowPointer map) {
    const JetDataPage holder(file, map.page, "its usage map");
    if (map.row >= holder.rowCount())
        throw UnreadableJetFile("its usage map is row " + std::to_string(map.row) + " of page " +
                                std::to_string(map.page) + ", which has " + std::to_string(holder.rowCount()) +
                                " rows");
    const JetRow row = holder.row(map.row);
    if (row.deleted) throw UnreadableJetFile("its usage map is a deleted row of page " + std::to_string(map.page));
    std::vector<std::uint32_t> pages;
    if (row.data[0] == kMapInRow) {
        if (row.size < 5)
            throw UnreadableJetFile("its usage map on page " + std::to_string(map.page) + " is cut short");
        // Byte 0 is the kind and bytes 1 to 4 the first page. A row of exactly 5 bytes has an
        // empty bitmap and names no pages.
        addPages(file, row.data + 5, row.size - 5, readU32(row.data + 1), pages);
    } else if (row.data[0] == kMapOnPages) {
        const std::size_t pagesPerMapPage = (file.pageSize() - kMapPageHeader) * 8;
        // Reads whole four-byte entries only: a row of 10 bytes gives two, and its last byte is
        // ignored.
        for (std::size_t k = 0; 1 + 4 * k + 4 <= row.size; ++k) {
            const std::uint32_t mapPage = readU32(row.data + 1 + 4 * k);
            // A zero entry adds nothing, but k still counts it, so later entries keep their
            // stretch: with 4096-byte pages each covers 4092 * 8 = 32736 pages, and entry 2 starts
            // at page 65472 whether or not entry 1 is zero.
            if (mapPage == 0) continue;
            const unsigned char* bitmap = file.page(mapPage, "a page of its usage map");
            if (bitmap[0] != kUsageMapPage)
                throw UnreadableJetFile("its usage map names page " + std::to_string(mapPage) +
                                        " as a usage map page, which it is not");
            addPages(file, bitmap + kMapPageHeader, file.pageSize() - kMapPageHeader, k * pagesPerMapPage, pages);
        }
    } else {
        throw UnreadableJetFile("its usage map on page " + std::to_string(map.page) + " is of the unknown kind " +
                                std::to_string(row.data[0]));
    }
    return pages;
}

}  // namespace brackwell::dao
