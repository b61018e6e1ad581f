#include "pagewright/warning.h"

#include <iostream>
#include <mutex>
#include <set>

#include "pagewright/engine_log.h"

namespace pagewright {

void warnOnce(const std::string& subject, const std::string& message) {
    static std::mutex mutex;
    static std::set<std::string> warned;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!warned.insert(subject).second) return;
    std::cerr << "pagewright: " << message << std::endl;
    writeEngineLog("warning: " + message);
}

}  // namespace pagewright
