/*
 * Builds the HTML page of a sweep as one string, with its charts inlined as figures. Html first
 * gathers pointers to the ended levels; the chart sections group these by landmark, colour or
 * slot, reduce each group to counts, means or medians, and hand the numbers to a chart. The win
 * rates come from the summary instead, and the table of stalls and crashes from the full records.
 * A section with nothing to draw returns a short sentence or an empty string, so its heading still
 * stands in the page.
 */
#include "app/sweep/SweepReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/sweep/SvgChart.h"
#include "app/sweep/SweepManifest.h"
#include "app/sweep/SweepStats.h"
#include "app/sweep/SweepSummary.h"

namespace {
// Must stay equal to the length of the per-slot arrays in SweepRecord, which the loops below index
// up to this bound.
constexpr int kSlots = 4;
const char* const kSlotNames[kSlots] = {"player", "opponent 1", "opponent 2", "opponent 3"};
// Fills of the slots where a level had no colour for them.
const char* const kSlotFallback[kSlots] = {"#4a78c2", "#c94f4f", "#4fa35f", "#d6b03a"};

// Text past 511 characters is cut off. The arguments go straight to snprintf, so a std::string has
// to be passed as c_str() and each type must match its format.
std::string Format(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

/// A word for a "#rrggbb" colour, from its hue, so a legend reads "blue" rather than a code.
std::string ColourName(const std::string& hex) {
  unsigned r = 0, g = 0, b = 0;
  // Anything that is not "#" and six hex digits comes back unchanged.
  if (hex.size() != 7 || std::sscanf(hex.c_str(), "#%2x%2x%2x", &r, &g, &b) != 3) return hex;
  const double R = r / 255.0, G = g / 255.0, B = b / 255.0;
  const double hi = std::max({R, G, B}), lo = std::min({R, G, B});
  // With the channels this close together the hue means little; leaving here also keeps hi - lo
  // from being zero in the divisions below.
  if (hi - lo < 0.1) return hi > 0.8 ? "white" : hi < 0.2 ? "black" : "grey";
  // The strongest channel picks the third of the colour circle and the other two shift the hue
  // within it. "#4a78c2" is 74, 120, 194: blue leads, so (74 - 120) / 120 + 4 = 3.62, times 60
  // gives 217 degrees, "blue".
  double hue = hi == R   ? std::fmod((G - B) / (hi - lo), 6.0)
               : hi == G ? (B - R) / (hi - lo) + 2
                         : (R - G) / (hi - lo) + 4;
  hue *= 60;
  // fmod keeps the sign of G - B, so a red leaning to blue comes out negative: "#d04060" gives
  // about -13, which becomes 347 and reads "red".
  if (hue < 0) hue += 360;
  const char* name = hue < 15    ? "red"
                     : hue < 40  ? "orange"
                     : hue < 70  ? "yellow"
                     : hue < 165 ? "green"
                     : hue < 195 ? "cyan"
                     : hue < 255 ? "blue"
                     : hue < 290 ? "purple"
                     : hue < 340 ? "pink"
                                 : "red";
  return name;
}

std::string Escaped(const std::string& text) {
  return SvgChart::Escape(text);
}

/// The colour each slot had most often (the palette deals them per level).
std::array<std::string, kSlots> SlotColours(const std::vector<const SweepRecord*>& levels) {
  // One tally of colour to number of levels for each slot; a level without a character in the slot
  // adds nothing to it.
  std::array<std::map<std::string, int>, kSlots> seen;
  for (const SweepRecord* r : levels)
    for (int i = 0; i < kSlots; ++i)
      if (!r->colours[static_cast<size_t>(i)].empty())
        ++seen[static_cast<size_t>(i)][r->colours[static_cast<size_t>(i)]];
  std::array<std::string, kSlots> out;
  for (int i = 0; i < kSlots; ++i) {
    out[static_cast<size_t>(i)] = kSlotFallback[i];
    // The map runs in text order and a later colour must beat the count, so a tie goes to the
    // colour that sorts first. A slot seen in no level keeps its fallback.
    int best = 0;
    for (const auto& [c, n] : seen[static_cast<size_t>(i)])
      if (n > best) best = n, out[static_cast<size_t>(i)] = c;
  }
  return out;
}

// The rendered chart is markup and goes in as it is; the caption is plain text and is escaped.
std::string Figure(const SvgChart& chart, const std::string& caption) {
  return "<figure>" + chart.Render() + "<figcaption>" + Escaped(caption) + "</figcaption></figure>\n";
}

// Draws one histogram per landmark. The longest level of all landmarks sets the bin width and the
// time axis for every chart, so that has to be known before the first chart is made.
std::string TimeHistograms(const std::vector<const SweepRecord*>& levels) {
  std::map<int, std::vector<double>> byLandmark;
  double longest = 0;
  for (const SweepRecord* r : levels) {
    byLandmark[r->templateIndex].push_back(r->seconds);
    longest = std::max(longest, r->seconds);
  }
  if (byLandmark.empty()) return "<p>No level ended.</p>\n";
  // One bin width for every landmark, so their shapes compare.
  std::vector<double> ticks = SvgChart::Ticks(0, std::max(1.0, longest), 30);
  // The gap between two axis ticks serves as the bin width, so bin edges fall on round numbers; 1
  // s stands in when there are fewer than two ticks.
  const double bin = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1;
  // Rounds up to a whole number of bins. With 10 s bins a longest level of 95 s gives 100, and one
  // of exactly 100 s gives 110, because the tiny addend pushes it into the next bin, where its bar
  // starts. It also keeps the axis one bin long when every time is 0.
  const double top = std::ceil(longest / bin + 1e-9) * bin;
  std::string out;
  for (const auto& [landmark, seconds] : byLandmark) {
    // lround absorbs the rounding error of the division, which should give a whole number. A top
    // of 100 with 10 s bins makes 11 counters, one more than the axis shows.
    std::vector<long> counts(static_cast<size_t>(std::lround(top / bin)) + 1, 0);
    // A level of 95 s with 10 s bins lands in counter 9. Negative times are clamped to the first
    // counter and anything past the end to the last, so the index stays within the vector.
    for (double s : seconds)
      ++counts[std::min(counts.size() - 1, static_cast<size_t>(std::max(0.0, s / bin)))];
    long most = *std::max_element(counts.begin(), counts.end());
    SvgChart chart(Format("Level time, landmark %d (%zu levels)", landmark, seconds.size()),
                   "level time from the first tap to the end screen [s]", "levels", 540, 300);
    // The time axis is the same for all landmarks, while the count axis below follows each
    // landmark's own fullest bin.
    chart.SetXRange(0, top);
    chart.SetYRange(0, static_cast<double>(std::max(1L, most)));
    for (size_t i = 0; i < counts.size(); ++i) {
      if (!counts[i]) continue;
      const double x0 = static_cast<double>(i) * bin;
      chart.Bar(x0, x0 + bin * 0.95, 0, static_cast<double>(counts[i]), "#4a78c2",
                Format("%s-%s s: %ld levels", SvgChart::Number(x0).c_str(),
                       SvgChart::Number(x0 + bin).c_str(), counts[i]));
    }
    const double median = SweepStats::Median(seconds), p95 = SweepStats::Percentile(seconds, 95);
    chart.Note(Format("median %.1f s, 95th percentile %.1f s; bins of %s s", median, p95,
                      SvgChart::Number(bin).c_str()));
    out += Figure(chart, Format("How long landmark %d's levels last.", landmark));
  }
  return out;
}

// Reads the wins and levels already counted in the summary rather than the records, so the chart
// and the printed summary rest on the same numbers.
std::string WinRates(const SweepSummary& summary) {
  if (summary.landmarks.empty()) return "";
  std::vector<std::string> names;
  for (const auto& entry : summary.landmarks) names.push_back(Format("landmark %d", entry.first));
  SvgChart chart("Player's win rate per landmark", "landmark (building template)", "levels won");
  chart.SetCategories(names);
  chart.SetYRange(0, 100);
  chart.SetYSuffix(" %");
  // Columns are numbered in map order, the order `names` was filled in, and not by landmark:
  // landmarks 2 and 5 stand in columns 0 and 1.
  size_t i = 0;
  for (const auto& [landmark, l] : summary.landmarks) {
    const double rate = l.levels ? 100.0 * static_cast<double>(l.wins) / static_cast<double>(l.levels) : 0;
    // The interval comes as fractions and is scaled by 100 to match the rate. It need not be
    // centred on the bar: 7 wins of 10 give a rate of 70 and whiskers from about 40 to 89.
    SweepStats::Interval ci = SweepStats::Wilson(l.wins, l.levels);
    const double x = static_cast<double>(i++);
    const std::string hover = Format("landmark %d: %ld of %ld won, %.1f %% (95 %% interval %.1f-%.1f %%)",
                                     landmark, l.wins, l.levels, rate, ci.low * 100, ci.high * 100);
    chart.Bar(x + 0.25, x + 0.75, 0, rate, "#4fa35f", hover);
    chart.ErrorBar(x + 0.5, ci.low * 100, ci.high * 100, hover);
  }
  chart.Note("whiskers: 95 % Wilson score interval");
  return Figure(chart, "Share of ended levels the player won, per landmark.");
}

std::string RoundLengths(const std::vector<const SweepRecord*>& levels) {
  // Round k lasts from the end of round k - 1 (the first tap for round 1) to its own end.
  std::map<int, std::vector<std::vector<double>>> byLandmark;  // landmark -> round -> lengths [s]
  for (const SweepRecord* r : levels) {
    // The lookup creates the landmark's entry even if the level has no round ends, so such a
    // landmark keeps its column, without bars.
    auto& rounds = byLandmark[r->templateIndex];
    double start = 0;
    for (size_t k = 0; k < r->roundEnds.size(); ++k) {
      // Grows to the most rounds a level of this landmark finished. A level adds to each round
      // from the first up to its last, so no list of lengths stays empty and each median below has
      // data.
      if (rounds.size() <= k) rounds.resize(k + 1);
      // roundEnds counts from the first tap, so ends at 40 and 95 s give lengths of 40 and 55 s.
      rounds[k].push_back(r->roundEnds[k] - start);
      start = r->roundEnds[k];
    }
  }
  if (byLandmark.empty()) return "";
  static const char* const kRoundFills[] = {"#4a78c2", "#7fa7e0", "#b9cff0", "#dde7f7"};
  std::vector<std::string> names;
  size_t mostRounds = 0;
  // Starting at 1 keeps the axis from collapsing when no round was finished.
  double tallest = 1;
  std::map<int, std::vector<double>> medians;
  for (const auto& [landmark, rounds] : byLandmark) {
    names.push_back(Format("landmark %d", landmark));
    double total = 0;
    // The height of a stack is the sum of its round medians, which is not the median level time:
    // fewer levels may have reached the later rounds.
    for (const auto& lengths : rounds) {
      medians[landmark].push_back(SweepStats::Median(lengths));
      total += medians[landmark].back();
    }
    mostRounds = std::max(mostRounds, rounds.size());
    tallest = std::max(tallest, total);
  }
  SvgChart chart("Round lengths per landmark", "landmark (building template)", "median round length [s]", 720,
                 340);
  chart.SetCategories(names);
  chart.SetYRange(0, tallest);
  // Rounds beyond the number of fills get neither a legend entry nor a bar; drawing a fifth round
  // takes a fifth fill.
  for (size_t k = 0; k < mostRounds && k < std::size(kRoundFills); ++k)
    chart.LegendEntry(Format("round %zu", k + 1), kRoundFills[k]);
  size_t i = 0;
  for (const auto& [landmark, rounds] : byLandmark) {
    const double x = static_cast<double>(i++);
    // Each round's bar starts where the one before ended: medians of 40 and 55 s are drawn from 0
    // to 40 and from 40 to 95.
    double bottom = 0;
    for (size_t k = 0; k < rounds.size() && k < std::size(kRoundFills); ++k) {
      const double top = bottom + medians[landmark][k];
      chart.Bar(x + 0.25, x + 0.75, bottom, top, kRoundFills[k],
                Format("landmark %d, round %zu: median %.1f s over %zu levels that reached its end", landmark,
                       k + 1, medians[landmark][k], rounds[k].size()));
      bottom = top;
    }
  }
  chart.Note("each round's median over the levels that finished it, stacked; a lost level ends mid-round");
  return Figure(chart, "How long each round lasts, per landmark.");
}

// Counts by colour rather than by slot, since the same slot can have another colour in the next
// level.
std::string DropoutOrder(const std::vector<const SweepRecord*>& levels) {
  // Which colour leaves at each place of the order, and which is left last.
  std::vector<std::string> colours;
  std::map<std::string, std::map<size_t, long>> counts;  // colour -> place -> levels
  size_t places = 0;
  for (const SweepRecord* r : levels) {
    // The winner is appended as the last to leave. Drop-outs 2, 0, 3 with winner 1 make the order
    // 2, 0, 3, 1, counted under places 0, 1, 2 and the key 99.
    std::vector<int> order = r->dropouts;
    if (r->winner) order.push_back(*r->winner);
    places = std::max(places, order.size());
    for (size_t p = 0; p < order.size(); ++p) {
      // The slot number comes from a record line and is used as an index next, so values outside 0
      // to 3 are passed over.
      if (order[p] < 0 || order[p] >= kSlots) continue;
      const std::string& c = r->colours[static_cast<size_t>(order[p])];
      if (c.empty()) continue;
      if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
      // The winner is always drawn in the last column, however many dropped out before.
      ++counts[c][r->winner && p + 1 == order.size() ? 99 : p];
    }
  }
  if (colours.empty()) return "";
  // Sorting makes the legend and the bars independent of the order in which the records were met.
  std::sort(colours.begin(), colours.end());
  std::vector<std::string> names;
  // The longest order minus its last place: four places give the columns "out 1st", "out 2nd" and
  // "out 3rd", followed by the winner's.
  const size_t outs = places ? places - 1 : 0;
  for (size_t p = 0; p < outs; ++p)
    names.push_back(Format("out %zu%s", p + 1, p == 0 ? "st" : p == 1 ? "nd" : p == 2 ? "rd" : "th"));
  names.push_back("left last (winner)");
  SvgChart chart("Order in which colours drop out", "place in the drop-out order", "share of levels", 720,
                 340);
  chart.SetCategories(names);
  chart.SetYRange(0, 100);
  chart.SetYSuffix(" %");
  const double n = static_cast<double>(std::max<size_t>(1, levels.size()));
  // The bars of one place share 0.8 of its column. With four colours each gets 0.2, so the third
  // colour at the second place starts at 1 + 0.1 + 0.4 = 1.5 and is drawn 0.18 wide.
  const double width = 0.8 / static_cast<double>(colours.size());
  for (size_t ci = 0; ci < colours.size(); ++ci)
    chart.LegendEntry(ColourName(colours[ci]) + " " + colours[ci], colours[ci]);
  for (size_t p = 0; p < names.size(); ++p) {
    // Must be the same key the counting loop above used for the winner; the two change together.
    const size_t key = p + 1 == names.size() ? 99 : p;
    for (size_t ci = 0; ci < colours.size(); ++ci) {
      auto it = counts[colours[ci]].find(key);
      const long k = it == counts[colours[ci]].end() ? 0 : it->second;
      const double x0 = static_cast<double>(p) + 0.1 + width * static_cast<double>(ci);
      chart.Bar(x0, x0 + width * 0.9, 0, 100.0 * static_cast<double>(k) / n, colours[ci],
                Format("%s, %s: %ld levels (%.1f %%)", ColourName(colours[ci]).c_str(), names[p].c_str(), k,
                       100.0 * static_cast<double>(k) / n));
    }
  }
  chart.Note(Format("share of %zu ended levels; each group adds up to 100 %%", levels.size()));
  return Figure(chart, "For every place of the drop-out order, how often each colour took it.");
}

std::string DeliveredPerRound(const std::vector<const SweepRecord*>& levels,
                              const std::array<std::string, kSlots>& fills) {
  size_t rounds = 0;
  for (const SweepRecord* r : levels) rounds = std::max(rounds, r->roundDelivered.size());
  if (!rounds) return "";
  // Mean over the levels in which the character was still in the match when the round began.
  std::vector<std::array<double, kSlots>> sum(rounds);
  std::vector<std::array<long, kSlots>> count(rounds);
  for (const SweepRecord* r : levels) {
    for (size_t round = 0; round < r->roundDelivered.size(); ++round) {
      for (int s = 0; s < kSlots; ++s) {
        const size_t slot = static_cast<size_t>(s);
        if (r->colours[slot].empty()) continue;
        // The first `round` entries of dropouts are taken as the characters gone before this
        // round, one for each round played. With drop-outs 2, 0 the second round (index 1) skips
        // slot 2 and still counts slot 0. The min keeps the iterator inside the list when there
        // are more rounds than drop-outs.
        const auto out = r->dropouts.begin() + static_cast<long>(std::min(round, r->dropouts.size()));
        if (std::find(r->dropouts.begin(), out, s) != out) continue;
        // roundDelivered holds running totals, so the previous round's is taken off: 3 and then 7
        // bricks mean 4 delivered in the second round.
        const int before = round ? r->roundDelivered[round - 1][slot] : 0;
        sum[round][slot] += r->roundDelivered[round][slot] - before;
        ++count[round][slot];
      }
    }
  }
  double most = 1;
  for (size_t round = 0; round < rounds; ++round)
    for (size_t s = 0; s < kSlots; ++s)
      if (count[round][s]) most = std::max(most, sum[round][s] / static_cast<double>(count[round][s]));
  std::vector<std::string> names;
  for (size_t round = 0; round < rounds; ++round) names.push_back(Format("round %zu", round + 1));
  SvgChart chart("Bricks delivered per character and round", "round", "bricks delivered in the round (mean)",
                 720, 340);
  chart.SetCategories(names);
  chart.SetYRange(0, most);
  for (int s = 0; s < kSlots; ++s)
    chart.LegendEntry(std::string(kSlotNames[s]) + " (" + ColourName(fills[static_cast<size_t>(s)]) + ")",
                      fills[static_cast<size_t>(s)]);
  for (size_t round = 0; round < rounds; ++round) {
    for (size_t s = 0; s < kSlots; ++s) {
      // A slot no level had in this round has no mean; skipping it avoids a division by zero and
      // leaves a gap.
      if (!count[round][s]) continue;
      const double mean = sum[round][s] / static_cast<double>(count[round][s]);
      // Four bars 0.2 apart fill the column from 0.1 to 0.9: slot 3 in the second round runs from
      // 1.7 to 1.88.
      const double x0 = static_cast<double>(round) + 0.1 + 0.2 * static_cast<double>(s);
      chart.Bar(x0, x0 + 0.18, 0, mean, fills[s],
                Format("%s, round %zu: %.1f bricks on average over %ld levels", kSlotNames[s], round + 1,
                       mean, count[round][s]));
    }
  }
  chart.Note("mean over the ended levels in which the character was still in the match at the round's start");
  return Figure(chart, "Bricks each character delivered within each round.");
}

// Makes two charts from one pass over the levels: how many levels had each total, and the mean per
// slot. Returning early on an empty list also keeps the division by levels.size() defined.
std::string KnockDowns(const std::vector<const SweepRecord*>& levels,
                       const std::array<std::string, kSlots>& fills) {
  if (levels.empty()) return "";
  std::map<int, long> perLevel;
  std::array<double, kSlots> bySlot{};
  int most = 0;
  for (const SweepRecord* r : levels) {
    int total = 0;
    for (size_t s = 0; s < kSlots; ++s) {
      total += r->knockDowns[s];
      bySlot[s] += r->knockDowns[s];
    }
    ++perLevel[total];
    most = std::max(most, total);
  }
  long tallest = 1;
  for (const auto& entry : perLevel) tallest = std::max(tallest, entry.second);
  SvgChart histogram("Knock-downs per level", "knock-downs in a level, all characters together", "levels");
  // The bar for k spans k + 0.05 to k + 0.95, so the axis has to reach one past the largest total.
  histogram.SetXRange(0, most + 1);
  histogram.SetYRange(0, static_cast<double>(tallest));
  for (const auto& [k, n] : perLevel)
    histogram.Bar(k + 0.05, k + 0.95, 0, static_cast<double>(n), "#c94f4f",
                  Format("%d knock-downs: %ld levels", k, n));
  // Unrolls the tally into one value per level for the median: two levels with 0 and one with 3
  // give 0, 0, 3.
  std::vector<double> totals;
  for (const auto& [k, n] : perLevel)
    totals.insert(totals.end(), static_cast<size_t>(n), static_cast<double>(k));
  histogram.Note(Format("median %.1f knock-downs per level; the bar at k counts levels with k",
                        SweepStats::Median(totals)));

  SvgChart bySlotChart("Knock-downs per level by character", "character",
                       "times knocked down per level (mean)");
  bySlotChart.SetCategories({kSlotNames, kSlotNames + kSlots});
  double mean[kSlots];
  double highest = 0.1;
  // The assignment inside max stores each slot's mean for the bars below while finding the
  // highest. Its start of 0.1 leaves the axis some height when nobody was knocked down.
  for (int s = 0; s < kSlots; ++s)
    highest =
        std::max(highest, mean[s] = bySlot[static_cast<size_t>(s)] / static_cast<double>(levels.size()));
  bySlotChart.SetYRange(0, highest);
  for (int s = 0; s < kSlots; ++s)
    bySlotChart.Bar(s + 0.25, s + 0.75, 0, mean[s], fills[static_cast<size_t>(s)],
                    Format("%s: %.2f per level", kSlotNames[s], mean[s]));
  return Figure(histogram, "How often characters are knocked down in a level.") +
         Figure(bySlotChart,
                "Who is knocked down: bumps by a character carrying more bricks, and obstacles.");
}

// Takes the full records, since crashed and stalled levels may be missing from the ended ones the
// charts use. A record with both flags is shown as a crash.
std::string Problems(const std::vector<SweepRecord>& records) {
  std::string rows;
  for (const SweepRecord& r : records) {
    if (!r.stalled && !r.crashed) continue;
    std::string detail =
        r.crashed ? Escaped(r.exitStatus) : Format("not ended after %.1f s of play", r.seconds);
    if (r.crashed && !r.stderrTail.empty()) {
      std::string tail;
      for (const std::string& line : r.stderrTail) tail += Escaped(line) + "\n";
      detail += "<details><summary>last lines of standard error</summary><pre>" + tail + "</pre></details>";
    }
    // `detail` already holds markup whose record text was escaped when it was put together;
    // escaping it again would show the tags as text.
    rows += "<tr><td>" + std::to_string(r.seed) + "</td><td>" + std::to_string(r.place) + "</td><td>" +
            (r.crashed ? "crash" : "stall") + "</td><td>" + detail + "</td><td><code>" + Escaped(r.command) +
            "</code></td></tr>\n";
  }
  if (rows.empty()) return "<p>No level stalled and no worker crashed.</p>\n";
  return "<table><tr><th>seed</th><th>level of the run</th><th>what</th><th>detail</th><th>command that "
         "replays "
         "it</th></tr>\n" +
         rows + "</table>\n";
}
}  // namespace

std::string SweepReport::Html(const std::vector<SweepRecord>& records, const SweepSummary& summary,
                              const SweepManifest& manifest) {
  // The pointers refer into `records` and are used within this call.
  std::vector<const SweepRecord*> ended;
  for (const SweepRecord& r : records)
    if (r.ended && !r.crashed) ended.push_back(&r);
  // Chosen once, so a character has the same colour in the delivery and knock-down charts.
  const std::array<std::string, kSlots> fills = SlotColours(ended);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Brickyard "
      "sweep</title>\n<style>"
      "body{font-family:'DejaVu Sans',sans-serif;max-width:1100px;margin:2em auto;padding:0 1em;color:#222}"
      "figure{display:inline-block;margin:0 1em 1.5em "
      "0;vertical-align:top}figcaption{font-size:0.9em;color:#555}"
      "table{border-collapse:collapse;font-size:0.9em}td,th{border:1px solid #ccc;padding:4px "
      "8px;text-align:left;"
      "vertical-align:top}code{word-break:break-all}pre{background:#f6f6f6;padding:0.8em}</style></"
      "head><body>\n";
  page += "<h1>Brickyard sweep</h1>\n";
  // Templates "3-5" add ", first level at landmark 3-5 by seed", a single "3" leaves out "by
  // seed", and an empty string adds nothing.
  page += "<p>Seeds " + Escaped(manifest.seeds) + ", " + std::to_string(manifest.levels) +
          (manifest.levels == 1 ? " level" : " levels") + " per seed, scene " +
          Escaped(manifest.scene.empty() ? std::string("Level1") : manifest.scene) +
          (manifest.templates.empty()
               ? std::string()
               : ", first level at landmark " + Escaped(manifest.templates) +
                     (manifest.templates.find('-') == std::string::npos ? "" : " by seed")) +
          ", a level stalls after " + Format("%g", manifest.maxSeconds) + " s of game time.</p>\n";
  page += "<pre>" + Escaped(summary.Text()) + "</pre>\n";
  page += "<h2>Level time per landmark</h2>\n" + TimeHistograms(ended);
  page += "<h2>Round lengths per landmark</h2>\n" + RoundLengths(ended);
  page += "<h2>Win rate per landmark</h2>\n" + WinRates(summary);
  page += "<h2>Drop-out order by colour</h2>\n" + DropoutOrder(ended);
  page += "<h2>Delivered bricks per character and round</h2>\n" + DeliveredPerRound(ended, fills);
  page += "<h2>Knock-downs</h2>\n" + KnockDowns(ended, fills);
  page += "<h2>Stalls and crashes</h2>\n" + Problems(records);
  page += "</body></html>\n";
  return page;
}
