#pragma once
// The class object of a creatable class: makes new objects of T (which are created with one
// reference, as DispatchObject does) and keeps the server loaded while locked.

#include <unknwn.h>

#include <new>

#include "com/com_error.h"
#include "com/server_module.h"
#include "com/unknown_object.h"

namespace brackwell::com {

template <class T>
class ClassFactory final : public UnknownObject<IClassFactory> {
public:
    ClassFactory() : UnknownObject(IID_IClassFactory) { ServerModule::addObject(); }
    ~ClassFactory() override { ServerModule::removeObject(); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        T* created = nullptr;
        try {
            created = new T();
        } catch (...) {
            return failedCall(IID_IUnknown);
        }
        const HRESULT hr = created->QueryInterface(riid, object);
        created->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL locking) override {
        ServerModule::lock(locking != FALSE);
        return S_OK;
    }
};

// DllGetClassObject for one class.
template <class T>
HRESULT getClassObject(REFCLSID requested, REFCLSID served, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(requested, served)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) ClassFactory<T>();
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}

}  // namespace brackwell::com
