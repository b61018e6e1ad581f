#pragma once
// Everything a query answers, as one text, for comparing two engines: each field's name and
// type, then row by row every value with its type and the field's type once read; or the
// error's number, source and description. Used by tests and by a fuzz target.

#include <string>

#include "core/error.h"
#include "data/dao.h"

namespace brackwell::testing {

inline std::string queryAnswer(dao::Database& db, const std::string& sql) {
    std::string out;
    try {
        dao::RecordsetPtr rs = db.OpenRecordset(sql);
        dao::Fields& fields = rs->Fields();
        for (int i = 0; i < fields.Count(); ++i)
            out += fields.Item(i).Name() + ":" + std::to_string(static_cast<int>(fields.Item(i).Type())) + " ";
        out += rs->BOF() ? "| empty" : "|";
        for (; !rs->Eof(); rs->MoveNext()) {
            out += "\n";
            for (int i = 0; i < fields.Count(); ++i) {
                const Variant value = fields.Item(i).Value();
                out += std::to_string(static_cast<int>(value.type())) + "/" +
                       std::to_string(static_cast<int>(fields.Item(i).Type())) + ":" +
                       (value.isNull() ? "Null" : value.toText()) + " ";
            }
        }
    } catch (const Error& e) {
        out += "error " + std::to_string(e.number()) + " (" + e.source() + "): " + e.description();
    }
    return out;
}

}  // namespace brackwell::testing
