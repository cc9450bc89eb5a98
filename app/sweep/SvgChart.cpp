/*
 * Collects a chart's ranges, marks, legend and texts, and turns them into one SVG string when
 * Render is called. Marks stay in data units until then, and X and Y convert them to pixels from
 * the final ranges, size and legend, so ranges, marks and legend entries may be set in any order.
 * Of the two x setters the later call wins. Both numeric axes take their labels from Ticks, and
 * the caller's texts pass Escape before they enter the markup.
 */
#include "app/sweep/SvgChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Plot area margins [px]: room for tick labels and axis labels, the title, the legend.
constexpr double kLeft = 64, kRight = 16, kTop = 40, kBottom = 58;
// With a legend, it takes this much on the right [px].
constexpr double kLegendWidth = 170;

// A value that is not finite is written as 0.0, since nan or inf is no valid SVG coordinate.
std::string Px(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::isfinite(v) ? v : 0.0);
  return text;
}
}  // namespace

SvgChart::SvgChart(std::string t, std::string x, std::string y, double w, double h)
    : title(std::move(t)), xLabel(std::move(x)), yLabel(std::move(y)), width(w), height(h) {}

// An empty or reversed range becomes one unit wide, as X divides by its width; dropping the
// categories brings the numeric ticks back.
void SvgChart::SetXRange(double min, double max) {
  xMin = min;
  xMax = max > min ? max : min + 1;
  categories.clear();
}

void SvgChart::SetCategories(std::vector<std::string> labels) {
  categories = std::move(labels);
  xMin = 0;
  xMax = std::max<double>(1, static_cast<double>(categories.size()));
}

// Raises the top to the last tick, so that a grid line closes the plot: for 0 to 87 the ticks are
// 0, 20, 40, 60, 80 and 100, and yMax becomes 100.
void SvgChart::SetYRange(double min, double max) {
  yMin = min;
  yMax = max > min ? max : min + 1;
  std::vector<double> ticks = Ticks(yMin, yMax, 5);
  if (!ticks.empty()) yMax = std::max(yMax, ticks.back());
}

double SvgChart::RightMargin() const {
  return legend.empty() ? kRight : kLegendWidth;
}
// Maps the x range onto the plot: at width 640 without a legend it covers 64 to 624 px, so the
// middle of the range lands at 344.
double SvgChart::X(double v) const {
  return kLeft + (v - xMin) / (xMax - xMin) * (width - kLeft - RightMargin());
}
// SVG counts y downwards, hence the subtraction: at height 340, yMin lands at 282 and yMax at 40.
double SvgChart::Y(double v) const {
  return height - kBottom - (v - yMin) / (yMax - yMin) * (height - kTop - kBottom);
}

std::vector<double> SvgChart::Ticks(double min, double max, int count) {
  std::vector<double> ticks;
  if (!(max > min) || count < 1 || !std::isfinite(min) || !std::isfinite(max)) return ticks;
  // The step becomes the smallest of 1, 2, 2.5, 5 or 10 times a power of ten that is no less than
  // this raw step: 0 to 87 in 5 gives 17.4, so 20.
  const double raw = (max - min) / count;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * magnitude >= raw) {
      step = m * magnitude;
      break;
    }
  // The first multiple of step at or above min; the tolerance keeps a min that is itself a
  // multiple, despite rounding.
  const double first = std::ceil(min / step - 1e-9) * step;
  // Runs on until a tick reaches or passes max, with 100 ticks as the limit; a value next to zero
  // becomes 0, so no label shows a rounding remainder.
  for (double t = first; t < max + step - 1e-9 && ticks.size() < 100; t += step)
    ticks.push_back(std::fabs(t) < 1e-12 ? 0 : t);
  return ticks;
}

// The markup here puts attributes in double quotes, so a single quote needs no escape.
std::string SvgChart::Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string SvgChart::Number(double v) {
  char text[32];
  if (!std::isfinite(v)) return "-";
  // Whole numbers print without decimals, others with three significant digits: 12.34 becomes
  // 12.3.
  std::snprintf(text, sizeof text, std::fabs(v - std::round(v)) < 1e-9 ? "%.0f" : "%.3g", v);
  return text;
}

void SvgChart::Bar(double x0, double x1, double y0, double y1, const std::string& fill,
                   const std::string& hover) {
  marks.push_back({false, x0, x1, y0, y1, fill, hover});
}

void SvgChart::ErrorBar(double x, double low, double high, const std::string& hover) {
  marks.push_back({true, x, x, low, high, "", hover});
}

std::string SvgChart::RenderMark(const Mark& k) const {
  if (!k.interval) {
    // The ends may come in either order; sorting them keeps width and height from going negative,
    // which SVG does not allow.
    const double left = X(std::min(k.x0, k.x1)), right = X(std::max(k.x0, k.x1));
    const double top = Y(std::max(k.y0, k.y1)), bottom = Y(std::min(k.y0, k.y1));
    std::string m = "<rect x=\"" + Px(left) + "\" y=\"" + Px(top) + "\" width=\"" +
                    Px(std::max(0.0, right - left)) + "\" height=\"" + Px(std::max(0.0, bottom - top)) +
                    "\" fill=\"" + Escape(k.fill) + "\"";
    return m + (k.hover.empty() ? "/>" : "><title>" + Escape(k.hover) + "</title></rect>");
  }
  const std::string cx = Px(X(k.x0)), lo = Px(Y(k.y0)), hi = Px(Y(k.y1));
  const std::string w0 = Px(X(k.x0) - 6), w1 = Px(X(k.x0) + 6);
  std::string m = "<g stroke=\"#222\" stroke-width=\"1.5\">";
  if (!k.hover.empty()) m += "<title>" + Escape(k.hover) + "</title>";
  m += "<line x1=\"" + cx + "\" y1=\"" + lo + "\" x2=\"" + cx + "\" y2=\"" + hi + "\"/>";
  m += "<line x1=\"" + w0 + "\" y1=\"" + lo + "\" x2=\"" + w1 + "\" y2=\"" + lo + "\"/>";
  m += "<line x1=\"" + w0 + "\" y1=\"" + hi + "\" x2=\"" + w1 + "\" y2=\"" + hi + "\"/></g>";
  return m;
}

void SvgChart::LegendEntry(const std::string& label, const std::string& fill) {
  legend.emplace_back(label, fill);
}

std::string SvgChart::Render() const {
  const double plotLeft = kLeft, plotRight = width - RightMargin(), plotTop = kTop,
               plotBottom = height - kBottom;
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Px(width) + "\" height=\"" +
                  Px(height) + "\" viewBox=\"0 0 " + Px(width) + " " + Px(height) +
                  "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\" role=\"img\">";
  s += "<title>" + Escape(title) + "</title>";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>";
  s += "<text x=\"" + Px(width / 2) +
       "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">" + Escape(title) +
       "</text>";
  // Grid and y ticks.
  for (double t : Ticks(yMin, yMax, 5)) {
    if (t > yMax + 1e-9) continue;
    const std::string y = Px(Y(t));
    s += "<line x1=\"" + Px(plotLeft) + "\" y1=\"" + y + "\" x2=\"" + Px(plotRight) + "\" y2=\"" + y +
         "\" stroke=\"#ddd\"/>";
    s += "<text x=\"" + Px(plotLeft - 6) + "\" y=\"" + y + "\" dy=\"4\" text-anchor=\"end\">" + Number(t) +
         Escape(ySuffix) + "</text>";
  }
  // x ticks: category names under their bands, or round numbers.
  if (!categories.empty()) {
    for (size_t i = 0; i < categories.size(); ++i)
      s += "<text x=\"" + Px(X(static_cast<double>(i) + 0.5)) + "\" y=\"" + Px(plotBottom + 16) +
           "\" text-anchor=\"middle\">" + Escape(categories[i]) + "</text>";
  } else {
    for (double t : Ticks(xMin, xMax, 8)) {
      // SetXRange does not widen its range to a tick, so for 0 to 90 the tick at 100 is left out
      // here.
      if (t > xMax + 1e-9) continue;
      const std::string x = Px(X(t));
      s += "<line x1=\"" + x + "\" y1=\"" + Px(plotBottom) + "\" x2=\"" + x + "\" y2=\"" +
           Px(plotBottom + 4) + "\" stroke=\"#444\"/>";
      s += "<text x=\"" + x + "\" y=\"" + Px(plotBottom + 16) + "\" text-anchor=\"middle\">" + Number(t) +
           "</text>";
    }
  }
  // Drawn after the grid, since later SVG elements cover earlier ones; among the marks, the last
  // added lies on top.
  for (const Mark& m : marks) s += RenderMark(m);
  // Axes on top of the marks.
  s += "<line x1=\"" + Px(plotLeft) + "\" y1=\"" + Px(plotBottom) + "\" x2=\"" + Px(plotRight) + "\" y2=\"" +
       Px(plotBottom) + "\" stroke=\"#444\"/>";
  s += "<line x1=\"" + Px(plotLeft) + "\" y1=\"" + Px(plotTop) + "\" x2=\"" + Px(plotLeft) + "\" y2=\"" +
       Px(plotBottom) + "\" stroke=\"#444\"/>";
  s += "<text x=\"" + Px((plotLeft + plotRight) / 2) + "\" y=\"" + Px(plotBottom + 36) +
       "\" text-anchor=\"middle\">" + Escape(xLabel) + "</text>";
  s += "<text transform=\"translate(16 " + Px((plotTop + plotBottom) / 2) +
       ") rotate(-90)\" text-anchor=\"middle\">" + Escape(yLabel) + "</text>";
  // Legend along the top right of the plot.
  double ly = plotTop + 4;
  for (const auto& [label, fill] : legend) {
    const double lx = plotRight + 14;
    s += "<rect x=\"" + Px(lx) + "\" y=\"" + Px(ly) + "\" width=\"12\" height=\"12\" fill=\"" + Escape(fill) +
         "\" stroke=\"#444\" stroke-width=\"0.5\"/>";
    s += "<text x=\"" + Px(lx + 18) + "\" y=\"" + Px(ly + 10) + "\">" + Escape(label) + "</text>";
    ly += 16;
  }
  if (!note.empty())
    s += "<text x=\"" + Px(plotLeft) + "\" y=\"" + Px(height - 6) + "\" font-size=\"11\" fill=\"#555\">" +
         Escape(note) + "</text>";
  s += "</svg>";
  return s;
}
