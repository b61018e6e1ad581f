/*
 * Turns database rows into owner groups and listings for the rest of the program. Each query sorts
 * its rows, and the functions take them in that order: ownersOf needs it to group neighbouring
 * rows, and the listings return it unchanged. Null columns become empty text or zero on the way.
 */
#include "office/owners.h"

#include <algorithm>
#include <cctype>

#include "data/query_helpers.h"

namespace brackwell::office {

namespace {

// Null and empty text come out the same here, so a caller that must tell them apart has to ask the
// Variant itself, as ownersOf does.
std::string textOf(const Variant& value) { return value.isNull() ? std::string() : value.toText(); }

std::size_t countOf(const Variant& value) { return value.isNull() ? 0 : static_cast<std::size_t>(value.toDouble()); }

// " and COLUMN in ('A','B')" when codes are given, else nothing.
std::string restrictedTo(const std::string& column, const std::vector<std::string>& codes) {
    // The text starts with " and ", so it can only follow a where clause that already has a
    // condition.
    return codes.empty() ? std::string() : " and " + column + " in " + SqlList(codes);
}

}  // namespace

std::string foldedCode(const std::string& code) {
    std::string folded = code;
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold.
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

bool sameCode(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal is given no end for b and would otherwise
    // read past it.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<OwnerProperties> ownersOf(HostDatabase& database, const std::vector<std::string>& propertyCodes) {
    std::vector<OwnerProperties> owners;
    bool lastWasNull = false;
    for (const std::vector<Variant>& row :
         database.rows("select ownercode, Code from property where Code in " + SqlList(propertyCodes) +
                       " order by ownercode, code")) {
        const bool isNull = row[0].isNull();
        const std::string code = textOf(row[0]);
        // A row opens a new owner unless it matches the group before it. Rows "ab", "AB", "b" give
        // two owners, "ab" with two properties and "b" with one. The null test keeps properties
        // without an owner code apart from those whose code is empty text.
        if (owners.empty() || isNull != lastWasNull || !sameCode(code, owners.back().code))
            owners.push_back(OwnerProperties{code, {}});
        owners.back().properties.push_back(row[1].toText());
        lastWasNull = isNull;
    }
    return owners;
}

std::vector<OwnerListing> listOwners(HostDatabase& database, const std::vector<std::string>& codes) {
    std::vector<OwnerListing> owners;
    // The first half yields owner rows, marked 1; the second yields codes found only on property
    // rows, marked 0. The final "order by 1" sorts both halves together by code.
    for (const std::vector<Variant>& row : database.rows(
             "select o.code, o.name, (select count(*) from property p where p.ownercode = o.code), 1 from owner o "
             "where o.code is not null" +
             restrictedTo("o.code", codes) +
             " union all select p.ownercode, null, count(*), 0 from property p where p.ownercode is not null and "
             "not exists (select 1 from owner o where o.code = p.ownercode)" +
             restrictedTo("p.ownercode", codes) + " group by p.ownercode order by 1")) {
        owners.push_back(OwnerListing{textOf(row[0]), textOf(row[1]), countOf(row[3]) != 0, countOf(row[2])});
    }
    return owners;
}

std::vector<PropertyListing> listProperties(HostDatabase& database, const std::vector<std::string>& owners) {
    std::vector<PropertyListing> properties;
    for (const std::vector<Variant>& row :
         database.rows("select Code, ownercode, address1, address2, address3 from property where Code is not null" +
                       restrictedTo("ownercode", owners) + " order by Code")) {
        properties.push_back(
            PropertyListing{textOf(row[0]), textOf(row[1]), {textOf(row[2]), textOf(row[3]), textOf(row[4])}});
    }
    return properties;
}

}  // namespace brackwell::office
