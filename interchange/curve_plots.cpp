// ROC and precision-recall curves as tables and as SVG drawings.
#include "interchange/curve_plots.h"
#include "interchange/xml_text.h"

#include <cstdio>
#include <sstream>

#include "interchange/number_cells.h"
#include "output/number_text.h"

namespace kintrace::interchange {

namespace {

// Drawing geometry, in SVG user units: the unit square is drawn plotSize wide and high, with
// room on the left and bottom for tick labels and axis titles, and on top for the title.
constexpr double plotSize = 400.0;
// Together with plotSize these margins give a 490 by 500 drawing whose plot frame spans x 70 to
// 470 and y 40 to 440.
constexpr double leftMargin = 70.0;
constexpr double topMargin = 40.0;
constexpr double rightMargin = 20.0;
constexpr double bottomMargin = 60.0;
constexpr int tickCount = 5;  // ticks at 0, 0.2, ..., 1

// The tick labels also go through here and are cut by character position, so a change in the
// number of decimals affects them too.
std::string coordinate(double value) { return fixedNumberText(value, 2); }

// Maps 0..1 to 70..470 without clamping, so a value outside that range lands outside the frame.
double screenX(double x) { return leftMargin + x * plotSize; }
// SVG's y axis points down, hence the flip: 0 maps to 440 at the bottom of the frame and 1 to 40
// at its top.
double screenY(double y) { return topMargin + (1.0 - y) * plotSize; }

}  // namespace

// The column names go out as given, so they must hold no tab or line end. With no points the table
// is just its header row.
std::string formatCurveTable(const std::vector<CurvePoint>& points, std::string_view xName,
                             std::string_view yName) {
  std::ostringstream out;
  out << xName << '\t' << yName << '\n';
  for (const CurvePoint& point : points) {
    out << shortestNumberText(point.x) << '\t' << shortestNumberText(point.y) << '\n';
  }
  return out.str();
}

// Elements are written back to front, because SVG paints later ones over earlier ones: background,
// title, frame, ticks, axis titles, chance line and last the curve. The title and labels are
// escaped here, so callers pass plain text.
std::string formatCurveSvg(const std::vector<CurvePoint>& points, std::string_view title,
                           std::string_view xLabel, std::string_view yLabel,
                           ChanceLine chanceLine, double chanceLevel) {
  const double width = leftMargin + plotSize + rightMargin;
  const double height = topMargin + plotSize + bottomMargin;
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height
      << "\" font-family=\"Helvetica, Arial, sans-serif\" font-size=\"12\">\n"
      << "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "  <text x=\"" << coordinate(leftMargin + plotSize / 2) << "\" y=\"24\" "
      << "text-anchor=\"middle\" font-size=\"15\">" << xmlEscaped(title) << "</text>\n"
      << "  <rect x=\"" << coordinate(leftMargin) << "\" y=\"" << coordinate(topMargin)
      << "\" width=\"" << coordinate(plotSize) << "\" height=\"" << coordinate(plotSize)
      << "\" fill=\"none\" stroke=\"black\"/>\n";
  for (int t = 0; t <= tickCount; ++t) {
    // The cast prevents an integer division, which would give 0 for every tick but the last.
    const double value = static_cast<double>(t) / tickCount;
    // Keeps one decimal: 0.20 becomes 0.2 and 1.00 becomes 1.0.
    const std::string label = coordinate(value).substr(0, 3);
    out << "  <line x1=\"" << coordinate(screenX(value)) << "\" y1=\""
        << coordinate(screenY(0.0)) << "\" x2=\"" << coordinate(screenX(value)) << "\" y2=\""
        << coordinate(screenY(0.0) + 5) << "\" stroke=\"black\"/>\n"
        << "  <text x=\"" << coordinate(screenX(value)) << "\" y=\""
        << coordinate(screenY(0.0) + 20) << "\" text-anchor=\"middle\">" << label << "</text>\n"
        << "  <line x1=\"" << coordinate(screenX(0.0) - 5) << "\" y1=\""
        << coordinate(screenY(value)) << "\" x2=\"" << coordinate(screenX(0.0)) << "\" y2=\""
        << coordinate(screenY(value)) << "\" stroke=\"black\"/>\n"
        << "  <text x=\"" << coordinate(screenX(0.0) - 8) << "\" y=\""
        << coordinate(screenY(value) + 4) << "\" text-anchor=\"end\">" << label << "</text>\n";
  }
  // The y title is anchored at (18, 240) and turned about that same point, so it stays centred on
  // the frame's height.
  out << "  <text x=\"" << coordinate(leftMargin + plotSize / 2) << "\" y=\""
      << coordinate(height - 15) << "\" text-anchor=\"middle\">" << xmlEscaped(xLabel)
      << "</text>\n"
      << "  <text x=\"18\" y=\"" << coordinate(topMargin + plotSize / 2)
      << "\" text-anchor=\"middle\" transform=\"rotate(-90 18 "
      << coordinate(topMargin + plotSize / 2) << ")\">" << xmlEscaped(yLabel) << "</text>\n";
  // A diagonal ignores chanceLevel. Otherwise both ends share it, so a level of 0.25 gives a
  // horizontal line at y = 340.
  const double chanceStart = chanceLine == ChanceLine::Diagonal ? 0.0 : chanceLevel;
  const double chanceEnd = chanceLine == ChanceLine::Diagonal ? 1.0 : chanceLevel;
  out << "  <line x1=\"" << coordinate(screenX(0.0)) << "\" y1=\""
      << coordinate(screenY(chanceStart)) << "\" x2=\"" << coordinate(screenX(1.0)) << "\" y2=\""
      << coordinate(screenY(chanceEnd))
      << "\" stroke=\"grey\" stroke-dasharray=\"6 4\"/>\n"
      << "  <polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\" points=\"";
  // Points are joined in the order given, without sorting; an empty list leaves an empty attribute
  // and draws no curve.
  for (std::size_t k = 0; k < points.size(); ++k) {
    out << (k > 0 ? " " : "") << coordinate(screenX(points[k].x)) << ','
        << coordinate(screenY(points[k].y));
  }
  out << "\"/>\n</svg>\n";
  return out.str();
}

}  // namespace kintrace::interchange
