#pragma once
// Reference counting and QueryInterface for an object of one interface: it answers IUnknown,
// the interface's identifier and, where given, one more (IDispatch for a dispatch interface,
// or the events' identifier for an event sink). An object starts with one reference, which
// its creator owns.

#include <unknwn.h>

#include <atomic>

namespace brackwell::com {

template <class Interface>
class UnknownObject : public Interface {
public:
    explicit UnknownObject(REFIID iid, REFIID also = IID_NULL) : iid_(iid), also_(also) {}
    virtual ~UnknownObject() = default;
    UnknownObject(const UnknownObject&) = delete;
    UnknownObject& operator=(const UnknownObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = answers(riid) ? static_cast<Interface*>(this) : otherInterface(riid);
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --references_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    // Further interfaces the object answers to, or nullptr.
    virtual void* otherInterface(REFIID) { return nullptr; }

private:
    bool answers(REFIID riid) const {
        return IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_) ||
               (!IsEqualIID(also_, IID_NULL) && IsEqualIID(riid, also_));
    }

    const IID iid_;
    const IID also_;
    std::atomic<long> references_{1};
};

}  // namespace brackwell::com
