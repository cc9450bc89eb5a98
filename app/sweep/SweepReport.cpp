#include "app/sweep/SweepReport.h"

#include "app/sweep/SweepManifest.h"
#include "app/sweep/SweepSummary.h"

std::string SweepReport::Html(const std::vector<SweepRecord>&, const SweepSummary& summary, const SweepManifest&) {
  return "<!DOCTYPE html><html><body><pre>" + summary.Text() + "</pre></body></html>\n";
}
