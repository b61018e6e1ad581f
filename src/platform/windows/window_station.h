#pragma once
// Whether this process may show windows to a user: false in a process whose window station
// is not interactive (a service), where a window or a message box would wait unseen.

namespace brackwell::platform {

bool interactiveWindowStation();

}  // namespace brackwell::platform
