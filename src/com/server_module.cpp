/*
 * Holds the process-wide state of the server: the module handle, the counts of objects and locks,
 * and a cache of interface descriptions. The handle has to be attached first, since the path comes
 * from it and the type library is loaded by that path.
 */
#include "com/server_module.h"

#include <oleauto.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>


namespace brackwell::com {

namespace {

HINSTANCE gModule = nullptr;
std::atomic<long> gObjects{0};
std::atomic<long> gLocks{0};

}  // namespace

void ServerModule::attach(HINSTANCE module) { gModule = module; }

HINSTANCE ServerModule::handle() { return gModule; }

std::wstring ServerModule::path() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(gModule, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        // A result as long as the buffer means the path was cut off, so the buffer doubles and the
        // call is repeated: 260 characters become 520.
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

ITypeInfo* ServerModule::typeInfo(REFIID iid) {
    // Type descriptions belong to no apartment: one set serves the process, and is kept for
    // its life (released at exit, they might outlive the system's own DLLs).
    static std::mutex mutex;
    static ITypeLib* library = nullptr;
    static std::map<GUID, ITypeInfo*, bool (*)(const GUID&, const GUID&)> infos(
        [](const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; });
    std::lock_guard lock(mutex);
    if (auto it = infos.find(iid); it != infos.end()) return it->second;
    if (library == nullptr && FAILED(::LoadTypeLibEx(path().c_str(), REGKIND_NONE, &library))) return nullptr;
    ITypeInfo* info = nullptr;
    if (FAILED(library->GetTypeInfoOfGuid(iid, &info))) return nullptr;
    // The map keeps the reference obtained here, so a caller that wants to own the description has
    // to add its own.
    return infos.emplace(iid, info).first->second;
}

void ServerModule::addObject() { ++gObjects; }
void ServerModule::removeObject() { --gObjects; }
void ServerModule::lock(bool locking) { locking ? ++gLocks : --gLocks; }
bool ServerModule::inUse() { return gObjects > 0 || gLocks > 0; }

}  // namespace brackwell::com
