#include "com/report_object.h"

#include "com/com_error.h"
#include "com/com_text.h"
#include "core/error.h"

namespace brackwell::com {

namespace {

// An in/out or out argument the caller did not give.
void require(const void* argument) {
    if (argument == nullptr) throw errors::invalidProcedureCall("a required argument was not given");
}

}  // namespace

ReportObject::ReportObject() : DispatchObject(IID__clsReport) {}

HRESULT ReportObject::PrintReport(BSTR* ReportFilename) {
    return guarded(IID__clsReport, [&] {
        require(ReportFilename);
        report_.PrintReport(fromBstr(*ReportFilename));
    });
}

HRESULT ReportObject::SetParam(BSTR* ParamName, VARIANT* ParamValue) {
    return guarded(IID__clsReport, [&] {
        require(ParamName);
        require(ParamValue);
        // A value without a form of its own here (an object, an array) has no text either,
        // so it is kept as Null: reading it gives the default, as it would in the host.
        report_.SetParam(fromBstr(*ParamName), fromVariant(*ParamValue).value_or(Variant::null()));
    });
}

HRESULT ReportObject::ReportLogoFilename(BSTR* result) {
    return guarded(IID__clsReport, [&] {
        require(result);
        *result = toBstr(report_.ReportLogoFilename());
    });
}

HRESULT ReportObject::NumberFormatWithComma(BSTR* result) {
    return guarded(IID__clsReport, [&] {
        require(result);
        *result = toBstr(report_.NumberFormatWithComma());
    });
}

HRESULT ReportObject::YearStartDate(DATE* dCurrentDate, DATE* result) {
    return guarded(IID__clsReport, [&] {
        require(dCurrentDate);
        require(result);
        *result = report_.YearStartDate(*dCurrentDate);
    });
}

HRESULT ReportObject::YearDepn(DATE dPurchase, double* nOpening, short iReqYear, float nPercent, BSTR sType,
                               double* nDepn) {
    return guarded(IID__clsReport, [&] {
        require(nOpening);
        require(nDepn);
        report_.YearDepn(dPurchase, *nOpening, iReqYear, nPercent, fromBstr(sType), *nDepn);
    });
}

HRESULT ReportObject::UseParameter(BSTR* ParamName, VARIANT_BOOL* result) {
    return guarded(IID__clsReport, [&] {
        require(ParamName);
        require(result);
        *result = toVariantBool(report_.UseParameter(fromBstr(*ParamName)));
    });
}

}  // namespace brackwell::com
