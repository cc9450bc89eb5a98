#pragma once
#include <string>
#include <vector>

/// A chart as an inline SVG element: a title, two labelled axes with ticks, and marks placed in
/// data units (bars, error bars, a legend). Each bar can carry a hover text (an SVG <title>), so
/// the page needs no script. The x axis is numeric, or a row of categories: category i spans
/// [i, i + 1] in data units.
class SvgChart {
 public:
  SvgChart(std::string title, std::string xLabel, std::string yLabel, double width = 640,
           double height = 340);

  /// Numeric x range; ticks at round numbers.
  void SetXRange(double min, double max);
  /// Categorical x: the range becomes [0, n] with each label under the middle of its band.
  void SetCategories(std::vector<std::string> labels);
  /// y range; the top is widened to a round number.
  void SetYRange(double min, double max);
  /// y tick labels end with this (e.g. " %"); empty by default.
  void SetYSuffix(std::string suffix) { ySuffix = std::move(suffix); }

  void Bar(double x0, double x1, double y0, double y1, const std::string& fill,
           const std::string& hover = "");
  /// A vertical interval with whiskers at `x`, from `low` to `high`.
  void ErrorBar(double x, double low, double high, const std::string& hover = "");
  /// Legend entries are listed right of the plot, in the order added.
  void LegendEntry(const std::string& label, const std::string& fill);
  /// A line of text under the chart (what the chart leaves out, how it was made).
  void Note(std::string text) { note = std::move(text); }

  std::string Render() const;

  /// Round tick values covering [min, max], about `count` of them.
  static std::vector<double> Ticks(double min, double max, int count);
  /// `text` with &, <, >, " escaped for XML.
  static std::string Escape(const std::string& text);
  /// A tick or value label: integers without decimals, others with up to two.
  static std::string Number(double v);

 private:
  double RightMargin() const;
  double X(double v) const;
  double Y(double v) const;
  std::string title, xLabel, yLabel, ySuffix, note;
  double width, height;
  double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
  std::vector<std::string> categories;
  struct Mark {
    bool interval;  ///< an error bar at x0 from y0 to y1; else a bar
    double x0, x1, y0, y1;
    std::string fill, hover;
  };
  std::string RenderMark(const Mark& m) const;
  std::vector<Mark> marks;  ///< in drawing order, in data units
  std::vector<std::pair<std::string, std::string>> legend;
};
