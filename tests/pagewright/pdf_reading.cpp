/*
 * Runs poppler's pdftotext through the shell and turns what it prints into values that tests can
 * compare. Captured output feeds two views of a PDF: its text lines in layout order, and its words
 * with their boxes. The comparison needs both, as lines catch changed text or order and boxes
 * catch shifted words. Mismatches are recorded as gtest failures, not returned.
 */
#include "pagewright/pdf_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <tuple>

namespace pagewright::testing {

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[4096];
    std::size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
    // pclose gives the command's wait status, so a non-zero exit fails the test here, yet whatever
    // was read is still returned.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

std::vector<Word> wordsOf(const std::string& pdf) {
    const std::string html = run("pdftotext -bbox '" + pdf + "' -");
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
        // The text is the fifth capture but the first field of Word, hence the order.
        words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    }
    return words;
}

void expectSamePdf(const std::string& theirs, const std::string& ours) {
    // The lines as laid out, less blank ones: how many blank lines pdftotext puts between two
    // lines turns on a fraction of a point, which the word positions below hold to.
    auto printedLines = [](const std::string& pdf) {
        std::istringstream text(run("pdftotext -layout '" + pdf + "' -"));
        std::string lines;
        for (std::string line; std::getline(text, line);) {
            // A line holding only spaces or a form feed is dropped, but a form feed in front of
            // text stays and is compared.
            if (line.find_first_not_of(" \f") != std::string::npos) lines += line + "\n";
        }
        return lines;
    };
    EXPECT_EQ(printedLines(theirs), printedLines(ours));
    // Matched word for word, whatever order pdftotext reads lines that lie a hair apart in.
    auto byTextAndPlace = [](std::vector<Word> words) {
        std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
            // Position breaks ties, so a word that occurs several times is paired from the top
            // down, then left to right.
            return std::tie(a.text, a.yMin, a.xMin) < std::tie(b.text, b.yMin, b.xMin);
        });
        return words;
    };
    const std::vector<Word> mine = byTextAndPlace(wordsOf(ours));
    const std::vector<Word> their = byTextAndPlace(wordsOf(theirs));
    // Stops here on unequal counts, since the loop indexes both lists by the same i.
    ASSERT_EQ(their.size(), mine.size());
    for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(their[i].text, mine[i].text);
        // For example, 72.0 against 72.4 passes and 72.0 against 72.6 fails.
        EXPECT_NEAR(their[i].xMin, mine[i].xMin, 0.5) << mine[i].text;
        EXPECT_NEAR(their[i].xMax, mine[i].xMax, 0.5) << mine[i].text;
        EXPECT_NEAR(their[i].yMin, mine[i].yMin, 0.5) << mine[i].text;
        EXPECT_NEAR(their[i].yMax, mine[i].yMax, 0.5) << mine[i].text;
    }
}

}  // namespace pagewright::testing
