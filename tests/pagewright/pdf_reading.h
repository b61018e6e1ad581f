#pragma once
// A PDF read back as a user's tools see it: the output of poppler's command-line tools, the
// words with their boxes, and one PDF held against another drawn on another system.

#include <string>
#include <vector>

namespace pagewright::testing {

// Runs a command and returns what it printed; a failing command fails the test.
std::string run(const std::string& command);

struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;  // points
};

// The words of a PDF with their boxes, as `pdftotext -bbox` reports them.
std::vector<Word> wordsOf(const std::string& pdf);

// Expects `theirs` to print the same lines as `ours` (`pdftotext -layout`, blank lines
// aside) and every word to lie within half a point of where `ours` has it.
void expectSamePdf(const std::string& theirs, const std::string& ours);

}  // namespace pagewright::testing
