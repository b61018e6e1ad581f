#pragma once
// clsReport as a COM object: each method of _clsReport converts its arguments, calls the
// component's clsReport and hands a failure back as an HRESULT with its error object.

#include "brackwell_idl.h"
#include "com/dispatch_object.h"
#include "component/clsReport.h"

namespace brackwell::com {

class ReportObject final : public DispatchObject<_clsReport> {
public:
    ReportObject();

    HRESULT STDMETHODCALLTYPE PrintReport(BSTR* ReportFilename) override;
    HRESULT STDMETHODCALLTYPE SetParam(BSTR* ParamName, VARIANT* ParamValue) override;
    HRESULT STDMETHODCALLTYPE ReportLogoFilename(BSTR* result) override;
    HRESULT STDMETHODCALLTYPE NumberFormatWithComma(BSTR* result) override;
    HRESULT STDMETHODCALLTYPE YearStartDate(DATE* dCurrentDate, DATE* result) override;
    HRESULT STDMETHODCALLTYPE YearDepn(DATE dPurchase, double* nOpening, short iReqYear, float nPercent, BSTR sType,
                                       double* nDepn) override;
    HRESULT STDMETHODCALLTYPE UseParameter(BSTR* ParamName, VARIANT_BOOL* result) override;

private:
    clsReport report_;
};

}  // namespace brackwell::com
