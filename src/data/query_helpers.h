#pragma once
// Every query of the component goes through these: they repair the SQL text, open it
// against the open database, walk it, and trap and report their own failures.

#include <cstdint>
#include <string>
#include <vector>

#include "data/dao.h"

namespace brackwell {

void CreateRecordset(dao::RecordsetPtr& rs, std::string& sSQL, std::int16_t iType, std::int16_t iLockEdit);
std::string FixSqlQuotes(std::string& sSQL);
bool DataIsEmpty(dao::RecordsetPtr& rs);
bool DataEOF(dao::RecordsetPtr& rs);
void DataMoveNext(dao::RecordsetPtr& rs);
void DataClose(dao::RecordsetPtr& rs);
std::string SqlDate(double dDate);

// A text value between apostrophes, every apostrophe in it doubled.
std::string SqlQuoted(const std::string& value);
// The values as an SQL list of quoted texts: ('A','B').
std::string SqlList(const std::vector<std::string>& values);

}  // namespace brackwell
