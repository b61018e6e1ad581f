#pragma once
// What an in-process server knows of itself: its module, the type library embedded in it as
// resource 1, and the count of live objects and locks that DllCanUnloadNow answers from.

#include <oaidl.h>
#include <windows.h>

#include <string>

namespace brackwell::com {

class ServerModule {
public:
    // Called from DllMain on process attach.
    static void attach(HINSTANCE module);

    static HINSTANCE handle();
    // The full path of the DLL.
    static std::wstring path();
    // The description of one interface, from the embedded type library (loaded once).
    static ITypeInfo* typeInfo(REFIID iid);

    // Live objects and server locks; the DLL may be unloaded when both are 0.
    static void addObject();
    static void removeObject();
    static void lock(bool locking);
    static bool inUse();
};

}  // namespace brackwell::com
