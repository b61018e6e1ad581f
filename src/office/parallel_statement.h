#pragma once
// The statement of many owners to one file, built on several threads: each worker builds
// its owners' statements into engines that keep them in memory, and they are laid one
// after another into the engine that writes the file, in owner order. The file is the one
// a single run writes, page numbers and all.

#include <string>
#include <vector>

#include "office/owners.h"
#include "office/statement_host.h"

namespace brackwell::office {

// Writes the statement of the owners' properties to the request's output file (PDF, PNG,
// JSON or text) with `jobs` workers; returns the files written. A RunFailure, with no file
// left, when the run failed; a RunCancelled when the user interrupted it.
std::vector<std::string> runStatementInParallel(const StatementRequest& request,
                                                const std::vector<OwnerProperties>& owners, unsigned jobs);

}  // namespace brackwell::office
