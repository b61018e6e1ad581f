#pragma once
// The engine contract over a report engine that is a COM server: the factory's creator for
// "Pagewright.Report" makes the object by its programmatic identifier (CLSIDFromProgID,
// CoCreateInstance), adapts Report, ReportSection and ReportControl to the contract, and
// subscribes to PrintToPrinterButton through the object's connection point for as long as
// the adapter lives.

#include "component/engine_factory.h"

namespace brackwell::com {

// Makes the engine factory create "Pagewright.Report" through COM.
void registerComEngine();

}  // namespace brackwell::com
