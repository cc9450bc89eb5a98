#pragma once
#include <string>
#include <vector>

#include "app/sweep/SweepRecord.h"

struct SweepManifest;
struct SweepSummary;

/// report.html: one self-contained page of charts (inline SVG, no scripts) for a level designer.
class SweepReport {
 public:
  static std::string Html(const std::vector<SweepRecord>& records, const SweepSummary& summary,
                          const SweepManifest& manifest);
};
