// The statement header: period, property and owner addresses, logo; and the logo path.

#include "core/error.h"
#include "data/query_helpers.h"
#include "platform/files.h"
#include "settings/settings.h"
#include "statement/owner_statement.h"

namespace brackwell {

namespace {

// A column's text, Null written as the empty text.
std::string textOf(dao::Recordset& rs, const std::string& column) {
    // Null is tested before the conversion, so toText is called only on a value that is there.
    Variant value = rs.Value(column);
    return value.isNull() ? std::string() : value.toText();
}

}  // namespace

// Fills the Header section's controls from the report parameters, the current row of rsProperty
// and the owner's record, then prints it. rsProperty must stand on a row.
void OwnerStatement::PrintHeader() {
    ReportSection& secHeader = Engine().Section("Header");
    secHeader.Control("DateRange")
        .Text("Transactions From " + report_.GetParam("sFrom", "").toText() + " to " +
              report_.GetParam("sTo", "").toText());
    secHeader.Control("PA1").Text(textOf(*rsProperty, "Code"));
    secHeader.Control("PA2").Text(textOf(*rsProperty, "address1"));
    secHeader.Control("PA3").Text(textOf(*rsProperty, "address2"));
    secHeader.Control("PA4").Text(textOf(*rsProperty, "address3"));

    dao::RecordsetPtr rsOwner;
    std::string sOwnerSQL = "select name, street1, street2, street3, postal1, postal2, postal3 from owner where code = " +
                            SqlQuoted(rsProperty->Value("ownercode").toText());
    CreateRecordset(rsOwner, sOwnerSQL, dao::dbOpenForwardOnly, dao::dbReadOnly);
    if (!DataIsEmpty(rsOwner)) {
        secHeader.Control("OA1").Text(textOf(*rsOwner, "name"));
        // One filled postal line is enough to choose the postal address, and all three lines then
        // come from it. With only postal2 filled, OA3 shows it while OA2 and OA4 are empty; street
        // lines are never mixed in.
        bool noPostal = textOf(*rsOwner, "postal1").empty() && textOf(*rsOwner, "postal2").empty() &&
                        textOf(*rsOwner, "postal3").empty();
        const char* lines = noPostal ? "street" : "postal";
        // The std::string makes this a concatenation, "street" and "1" giving the column street1;
        // two C strings cannot be added.
        secHeader.Control("OA2").Text(textOf(*rsOwner, lines + std::string("1")));
        secHeader.Control("OA3").Text(textOf(*rsOwner, lines + std::string("2")));
        secHeader.Control("OA4").Text(textOf(*rsOwner, lines + std::string("3")));
    }
    secHeader.Control("reportlogo").Text(report_.ReportLogoFilename());
    Engine().PrintSection(secHeader.Name());
}

// Falls back to reportlogo.bmp in the component's folder when the setting is absent, is
// "<Default>" or names no ordinary file. The fallback itself is not checked, so the returned path
// may name no file.
std::string clsReport::ReportLogoFilename() {
    std::string defaultPath = platform::joinPath(platform::componentFolder(), "reportlogo.bmp");
    try {
        std::string path = ReadSetting("Configure", "ReportLogo", defaultPath);
        if (path == "<Default>") path = defaultPath;
        return platform::isOrdinaryFile(path) ? path : defaultPath;
    } catch (...) {
        // An unreadable settings store ends here too, so that a logo setting cannot stop the
        // statement.
        return defaultPath;
    }
}

}  // namespace brackwell
