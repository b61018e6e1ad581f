#pragma once
// The common part of our automation objects: reference counting, IDispatch through the
// interface's description in the server's type library (so late-bound callers reach the
// same methods as the vtable), and ISupportErrorInfo for that interface. A class derives
// from DispatchObject<Interface> and implements the interface's own methods.

#include <oaidl.h>
#include <windows.h>

#include "com/server_module.h"
#include "com/unknown_object.h"

namespace brackwell::com {

template <class Interface>
class DispatchObject : public UnknownObject<Interface>, public ISupportErrorInfo {
public:
    explicit DispatchObject(REFIID iid) : UnknownObject<Interface>(iid, IID_IDispatch), iid_(iid) {
        ServerModule::addObject();
    }
    ~DispatchObject() override { ServerModule::removeObject(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return UnknownObject<Interface>::QueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return UnknownObject<Interface>::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return UnknownObject<Interface>::Release(); }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (info == nullptr) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        ITypeInfo* description = ServerModule::typeInfo(iid_);
        if (description == nullptr) return TYPE_E_ELEMENTNOTFOUND;
        description->AddRef();
        *info = description;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        ITypeInfo* description = ServerModule::typeInfo(iid_);
        if (description == nullptr) return TYPE_E_ELEMENTNOTFOUND;
        return description->GetIDsOfNames(names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argumentError) override {
        ITypeInfo* description = ServerModule::typeInfo(iid_);
        if (description == nullptr) return TYPE_E_ELEMENTNOTFOUND;
        ::SetErrorInfo(0, nullptr);
        const HRESULT hr = description->Invoke(static_cast<Interface*>(this), id, flags, parameters, result,
                                               exception, argumentError);
        if (FAILED(hr) && hr != DISP_E_EXCEPTION && exception != nullptr && fillException(hr, exception))
            return DISP_E_EXCEPTION;
        return hr;
    }

    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
        return IsEqualIID(riid, iid_) ? S_OK : S_FALSE;
    }

protected:
    // Further interfaces: ISupportErrorInfo, and those of the object's own.
    void* otherInterface(REFIID riid) override {
        if (IsEqualIID(riid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
        return moreInterfaces(riid);
    }
    virtual void* moreInterfaces(REFIID) { return nullptr; }

private:
    // A method's failure as a late-bound caller sees it: the error object's source and
    // description with the HRESULT as the exception's code.
    static bool fillException(HRESULT hr, EXCEPINFO* exception) {
        IErrorInfo* info = nullptr;
        if (::GetErrorInfo(0, &info) != S_OK || info == nullptr) return false;
        *exception = EXCEPINFO{};
        info->GetSource(&exception->bstrSource);
        info->GetDescription(&exception->bstrDescription);
        exception->scode = hr;
        // Put back for a caller that asks the thread's error object rather than EXCEPINFO.
        ::SetErrorInfo(0, info);
        info->Release();
        return true;
    }

    const IID iid_;
};

}  // namespace brackwell::com
