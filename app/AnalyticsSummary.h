#pragma once
#include <iosfwd>
#include <string>

/// `brickyard analytics <data dir>`: a designer's summary of the local analytics files
/// (levels started and finished, win rate, median level time, ads shown and their results).
/// Returns the exit code (2 when the files cannot be read).
int PrintAnalyticsSummary(const std::string& dataDir, std::ostream& out, std::ostream& err);
