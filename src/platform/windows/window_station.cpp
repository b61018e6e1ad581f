#include "platform/windows/window_station.h"

#include <windows.h>

namespace brackwell::platform {

bool interactiveWindowStation() {
    static const bool interactive = [] {
        USEROBJECTFLAGS flags{};
        HWINSTA station = ::GetProcessWindowStation();
        // A station that cannot be asked is taken as a service's: nothing waits unseen.
        if (station == nullptr || !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
            return false;
        return (flags.dwFlags & WSF_VISIBLE) != 0;
    }();
    return interactive;
}

}  // namespace brackwell::platform
