#include "pagewright/progress.h"

namespace pagewright {

// Nothing to show: the command reports progress itself.
class Progress::Window {};

Progress::Progress() = default;

Progress::~Progress() = default;

void Progress::begin(const std::string&) {}

void Progress::retitle(const std::string&) {}

bool Progress::building(int) { return true; }

bool Progress::writing(int, int) { return true; }

void Progress::end() {}

}  // namespace pagewright
