#include "com/server_module.h"

#include <oleauto.h>

#include <atomic>
#include <cstring>
#include <map>

#include "com/com_ptr.h"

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
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

ITypeInfo* ServerModule::typeInfo(REFIID iid) {
    // Objects live in single-threaded apartments; each thread keeps its own descriptions.
    thread_local ComPtr<ITypeLib> library;
    thread_local std::map<GUID, ComPtr<ITypeInfo>, bool (*)(const GUID&, const GUID&)> infos(
        [](const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; });
    if (auto it = infos.find(iid); it != infos.end()) return it->second.get();
    if (!library && FAILED(::LoadTypeLibEx(path().c_str(), REGKIND_NONE, library.put()))) return nullptr;
    ComPtr<ITypeInfo> info;
    if (FAILED(library->GetTypeInfoOfGuid(iid, info.put()))) return nullptr;
    return infos.emplace(iid, std::move(info)).first->second.get();
}

void ServerModule::addObject() { ++gObjects; }
void ServerModule::removeObject() { --gObjects; }
void ServerModule::lock(bool locking) { locking ? ++gLocks : --gLocks; }
bool ServerModule::inUse() { return gObjects > 0 || gLocks > 0; }

}  // namespace brackwell::com
