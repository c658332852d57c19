/*
 * Filters added series into drawable points, derives axis ranges and ticks from them, and paints
 * them in an offscreen VTK window saved as PNG or SVG. Chart::State is the shared store: addSeries
 * fills it, range() and ChartPainter read it. Each save builds a short-lived ChartWindow that sets
 * the font scale in the state, renders, and resets the scale on destruction. setStyle has to come
 * before addSeries, because the logarithmic flags decide which points are kept. saveFigure writes
 * a chart's files and then lists the figure in the report.
 */
#include "view/report/chart.hpp"

#include <vtkBrush.h>
#include <vtkContext2D.h>
#include <vtkContextActor.h>
#include <vtkContextItem.h>
#include <vtkContextScene.h>
#include <vtkImageData.h>
#include <vtkMarkerUtilities.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkPen.h>
#include <vtkPointData.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSVGExporter.h>
#include <vtkTextProperty.h>
#include <vtkUnsignedCharArray.h>
#include <vtkWindowToImageFilter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "view/color_maps.hpp"
#include "view/scene.hpp"
#include "view/scene_view.hpp"

namespace post {

// series and drawn grow together in addSeries, so index i means the same series in both. Paint
// relies on this: colour and points come from drawn, but width, line style and marker come from
// series.
struct Chart::State {
    PlotStyle style;
    int seriesCount = 0;
    double scale = 1.0;  // font scale of the picture being rendered (height / 700)
    std::vector<Series> series;
    std::vector<Drawn> drawn;

    // A fontSize of 15 in a picture 800 pixels high gives 15 * 800 / 700 = 17.1, cut to 17. The
    // result never goes below 8.
    int fontPx() const { return std::max(8, static_cast<int>(style.fontSize * scale)); }
    // The x range, or the y range of the series on `axis` (0 left, 1 right; fixed limits are the
    // left axis's).
    std::array<double, 2> range(bool xAxis, int axis = 0) const;
    bool rightAxis() const {
        return std::any_of(drawn.begin(), drawn.end(), [](const Drawn& d) { return d.axis == 1; });
    }
};

namespace {

constexpr double kInk = 0.08, kGrid = 0.85;

bool isNumber(double v) {
    return !std::isnan(v);
}

// Tick values from lo to hi at a step of 1, 2 or 5 times a power of ten, about `target` of them.
std::vector<double> linearTicks(double lo, double hi, int target) {
    std::vector<double> ticks;
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
    const double raw = (hi - lo) / std::max(target, 1);
    // The largest power of ten not above the raw step. For 0 to 10 with target 7, raw is 1.43 and
    // power is 1, so the loop below passes 1 and takes 2: the ticks are 0, 2, 4, 6, 8, 10.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    // The 1e-9 tolerances keep a tick that rounding has pushed just past either end, and a sum
    // that ends a hair off 0 becomes exactly 0 so that its label reads "0". The cap of 100 also
    // ends the loop when the step is too small to change t.
    for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9 && ticks.size() < 100;
         t += step)
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    return ticks;
}

std::vector<double> logTicks(double lo, double hi) {
    std::vector<double> ticks;
    // The negated comparisons reject NaN as well as ends that log10 cannot take.
    if (!(lo > 0) || !(hi > lo)) return ticks;
    const int first = static_cast<int>(std::ceil(std::log10(lo) - 1e-9));
    const int last = static_cast<int>(std::floor(std::log10(hi) + 1e-9));
    // Thins the decades of a wide range: 1 to 1e10 gives a stride of 10 / 8 + 1 = 2, so the ticks
    // are 1, 100, 1e4 and so on up to 1e10. A range holding no power of ten, such as 2 to 5, gets
    // no ticks.
    const int stride = std::max(1, (last - first) / 8 + 1);
    for (int e = first; e <= last; e += stride) ticks.push_back(std::pow(10.0, e));
    return ticks;
}

std::string tickLabel(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Cuts the segment to the rectangle (Liang-Barsky); false when nothing of it is inside.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, const double box[4]) {
    // t0 and t1 bound the visible part as fractions of the segment; box is {left, right, bottom,
    // top}. For x from -10 to 30 in a box from 0 to 20, the left edge gives t0 = 10 / 40 and the
    // right edge t1 = 30 / 40, so the ends become 0 and 20.
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - box[0], box[1] - x0, y0 - box[2], box[3] - y0};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge is either wholly outside it or not limited by it; the
        // test also avoids a division by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

int lineType(int style) {
    static const int types[] = {vtkPen::SOLID_LINE, vtkPen::DASH_LINE, vtkPen::DOT_LINE,
                                vtkPen::DASH_DOT_LINE};
    return types[std::clamp(style, 0, 3)];
}

int markerStyle(int marker) {
    // Has to stay in the order given for Series::marker, and the upper limit of the clamp has to
    // match the last index. Numbers out of range take the nearest end.
    static const int styles[] = {vtkMarkerUtilities::CIRCLE, vtkMarkerUtilities::CROSS,
                                 vtkMarkerUtilities::PLUS, vtkMarkerUtilities::SQUARE,
                                 vtkMarkerUtilities::DIAMOND};
    return styles[std::clamp(marker, 0, 4)];
}

// Sets each text property the chart uses, because the painter keeps them between calls and one
// left out would carry over from the previous text.
void setText(vtkContext2D* painter, int size, bool bold, int hAlign, int vAlign, double orientation = 0.0) {
    vtkTextProperty* t = painter->GetTextProp();
    t->SetFontSize(size);
    t->SetBold(bold);
    t->SetItalic(false);
    t->SetColor(kInk, kInk, kInk);
    t->SetOpacity(1.0);
    t->SetJustification(hAlign);
    t->SetVerticalJustification(vAlign);
    t->SetOrientation(orientation);
}

// Needs setText first, as both measures depend on the current font size. At 15 pixels a
// four-character label counts as at least 0.62 * 15 * 4 = 37.2 pixels wide.
float textWidth(vtkContext2D* painter, const std::string& text) {
    // The font's measure, or an estimate from the character count where it measures short.
    float bounds[4] = {0, 0, 0, 0};
    painter->ComputeStringBounds(text, bounds);
    const float estimate = 0.62f * static_cast<float>(painter->GetTextProp()->GetFontSize() * text.size());
    return std::max(bounds[2], estimate);
}

// Paints the whole chart (axes, grid, series, legend, titles) into the scene.
class ChartPainter : public vtkContextItem {
  public:
    static ChartPainter* New();
    vtkTypeMacro(ChartPainter, vtkContextItem) bool Paint(vtkContext2D* painter) override;
    // Borrowed from the Chart; ChartWindow sets it before the first render, and Paint needs it
    // set.
    const Chart::State* state = nullptr;
};
vtkStandardNewMacro(ChartPainter);

// Called by VTK during Render(). Later parts cover earlier ones, so the order is grid and axes,
// series, titles, then legend. Coordinates are pixels with y growing upward.
bool ChartPainter::Paint(vtkContext2D* painter) {
    const Chart::State& s = *state;
    const PlotStyle& st = s.style;
    const double width = GetScene()->GetSceneWidth(), height = GetScene()->GetSceneHeight();
    const int fontPx = s.fontPx(), tickPx = std::max(8, fontPx - 2), titlePx = static_cast<int>(fontPx * 1.2);
    const bool twoAxes = s.rightAxis();
    const auto xr = s.range(true), yr = s.range(false), y2r = s.range(false, 1);
    const std::vector<double> xt = st.logX ? logTicks(xr[0], xr[1]) : linearTicks(xr[0], xr[1], 7);
    const std::vector<double> yt = st.logY ? logTicks(yr[0], yr[1]) : linearTicks(yr[0], yr[1], 6);
    std::vector<double> y2t;
    if (twoAxes) y2t = st.logY ? logTicks(y2r[0], y2r[1]) : linearTicks(y2r[0], y2r[1], 6);

    setText(painter, tickPx, false, VTK_TEXT_RIGHT, VTK_TEXT_CENTERED);
    float labelWidth = 0.0f, label2Width = 0.0f;
    for (const double t : yt) labelWidth = std::max(labelWidth, textWidth(painter, tickLabel(t)));
    for (const double t : y2t) label2Width = std::max(label2Width, textWidth(painter, tickLabel(t)));
    const double left = labelWidth + tickPx * 0.8 + (st.yTitle.empty() ? 0.0 : fontPx * 1.8) + 10.0;
    // In a picture 800 pixels high with a font of 15, fontPx is 17, tickPx 15 and titlePx 20. With
    // both titles present, bottom is 27 + 30.6 + 8 = 65.6 and top is 800 - 44 = 756.
    const double bottom = tickPx * 1.8 + (st.xTitle.empty() ? 0.0 : fontPx * 1.8) + 8.0;
    const double top = height - (st.title.empty() ? fontPx : titlePx * 2.2);
    // Without a right axis, the margin only has to hold the part of the last x label that can hang
    // over the edge, since x labels are centred on their ticks.
    const double right =
        twoAxes
            ? width - (label2Width + tickPx * 0.8 + (st.y2Title.empty() ? 0.0 : fontPx * 1.8) + 10.0)
            : width - std::max(fontPx * 1.5, 0.6 * textWidth(painter, tickLabel(xt.empty() ? 0 : xt.back())));
    const double box[4] = {left, right, bottom, top};
    // With no room for a plot the picture stays white, and painting still counts as done.
    if (right - left < 10 || top - bottom < 10) return true;

    // Pixel position of a value on the x axis, or on the y axis `axis` (0 left, 1 right).
    auto toPx = [&](double v, bool xAxis, int axis = 0) {
        const bool lg = xAxis ? st.logX : st.logY;
        const auto& r = xAxis ? xr : axis == 1 ? y2r : yr;
        const double a = lg ? std::log10(r[0]) : r[0], b = lg ? std::log10(r[1]) : r[1];
        // The fraction along the axis, taken in log10 on a logarithmic one: on 1 to 1000 the value
        // 10 gives u = 1/3. Nothing is clamped, so values outside a fixed range land outside the
        // box and each series kind below has to deal with them itself.
        const double u = ((lg ? std::log10(v) : v) - a) / (b - a);
        return xAxis ? left + u * (right - left) : bottom + u * (top - bottom);
    };

    // Grid, axes and tick labels.
    painter->GetPen()->SetLineType(vtkPen::SOLID_LINE);
    painter->GetPen()->SetWidth(1.0f);
    painter->GetPen()->SetColorF(kGrid, kGrid, kGrid);
    for (const double t : xt) painter->DrawLine(toPx(t, true), bottom, toPx(t, true), top);
    for (const double t : yt) painter->DrawLine(left, toPx(t, false), right, toPx(t, false));
    painter->GetPen()->SetColorF(kInk, kInk, kInk);
    painter->DrawLine(left, bottom, right, bottom);
    painter->DrawLine(left, bottom, left, top);
    for (const double t : yt) painter->DrawString(left - tickPx * 0.5, toPx(t, false), tickLabel(t));
    if (twoAxes) {
        painter->DrawLine(right, bottom, right, top);
        setText(painter, tickPx, false, VTK_TEXT_LEFT, VTK_TEXT_CENTERED);
        for (const double t : y2t) painter->DrawString(right + tickPx * 0.5, toPx(t, false, 1), tickLabel(t));
    }
    setText(painter, tickPx, false, VTK_TEXT_CENTERED, VTK_TEXT_TOP);
    for (const double t : xt) painter->DrawString(toPx(t, true), bottom - tickPx * 0.4, tickLabel(t));

    // Series, in the order added.
    for (const Chart::Drawn& d : s.drawn) {
        painter->GetPen()->SetColorF(d.color[0], d.color[1], d.color[2]);
        painter->GetBrush()->SetColorF(d.color[0], d.color[1], d.color[2]);
        // Gets the index of d from its address, which works only because the loop takes elements
        // by reference; looping over copies would break it.
        const Chart::Series& src = s.series[static_cast<std::size_t>(&d - s.drawn.data())];
        if (d.kind == "points") {
            std::vector<float> pts;
            for (std::size_t i = 0; i < d.x.size(); ++i) {
                const double px = toPx(d.x[i], true), py = toPx(d.y[i], false, d.axis);
                if (px >= left && px <= right && py >= bottom && py <= top)
                    pts.insert(pts.end(), {float(px), float(py)});
            }
            painter->GetPen()->SetLineType(vtkPen::SOLID_LINE);
            // DrawMarkers takes the marker size from the pen width.
            painter->GetPen()->SetWidth(src.markerSize);
            if (!pts.empty())
                painter->DrawMarkers(markerStyle(src.marker), false, pts.data(), int(pts.size() / 2));
        } else if (d.kind == "bar") {
            // The narrowest gap between successive points sets the width of all bars; repeated x
            // values give a gap of 0 and are passed over. A gap of 40 pixels makes a bar reach 19
            // to each side. With no gap at all, a tenth of the plot width stands in.
            double spacing = 0.0;
            for (std::size_t i = 1; i < d.x.size(); ++i) {
                const double gap = std::fabs(toPx(d.x[i], true) - toPx(d.x[i - 1], true));
                if (gap > 0 && (spacing == 0.0 || gap < spacing)) spacing = gap;
            }
            if (spacing == 0.0) spacing = (right - left) / 10.0;
            const double base = std::clamp(st.logY ? top : toPx(0.0, false, d.axis), bottom, top);
            for (std::size_t i = 0; i < d.x.size(); ++i) {
                const double cx = toPx(d.x[i], true);
                const double x0 = std::max(left, cx - 0.475 * spacing),
                             x1 = std::min(right, cx + 0.475 * spacing);
                const double y1 = std::clamp(toPx(d.y[i], false, d.axis), bottom, top);
                // A logarithmic axis has no zero, so its bars stand on the bottom edge. On a
                // linear one they start at the zero line, held inside the box, and negative values
                // hang below it.
                const double lo = st.logY ? bottom : base;
                if (x1 > x0) painter->DrawRect(x0, std::min(lo, y1), x1 - x0, std::fabs(y1 - lo));
            }
        } else {
            painter->GetPen()->SetWidth(src.width);
            painter->GetPen()->SetLineType(lineType(src.lineStyle));
            // Holds connected visible points as x, y pairs; flush draws them as one polyline once
            // there are two points, which is four floats.
            std::vector<float> run;
            auto flush = [&] {
                if (run.size() >= 4) painter->DrawPoly(run.data(), int(run.size() / 2));
                run.clear();
            };
            for (std::size_t i = 1; i < d.x.size(); ++i) {
                double x0 = toPx(d.x[i - 1], true), y0 = toPx(d.y[i - 1], false, d.axis);
                double x1 = toPx(d.x[i], true), y1 = toPx(d.y[i], false, d.axis);
                const double ex0 = x0, ey0 = y0;
                if (!clipSegment(x0, y0, x1, y1, box)) {
                    flush();
                    continue;
                }
                // A start moved by the clip means the curve has just come in from outside. Ending
                // the run here, and below when the end was cut, keeps an exit and the next entry
                // from being joined by a false line.
                if (x0 != ex0 || y0 != ey0) flush();
                if (run.empty()) run.insert(run.end(), {float(x0), float(y0)});
                run.insert(run.end(), {float(x1), float(y1)});
                if (x1 != toPx(d.x[i], true) || y1 != toPx(d.y[i], false, d.axis)) flush();
            }
            flush();
        }
    }

    // Titles.
    if (!st.title.empty()) {
        setText(painter, titlePx, true, VTK_TEXT_CENTERED, VTK_TEXT_CENTERED);
        painter->DrawString((left + right) / 2, height - titlePx * 1.1, st.title);
    }
    if (!st.xTitle.empty()) {
        setText(painter, fontPx, true, VTK_TEXT_CENTERED, VTK_TEXT_BOTTOM);
        painter->DrawString((left + right) / 2, 6.0, st.xTitle);
    }
    if (!st.yTitle.empty()) {
        setText(painter, fontPx, true, VTK_TEXT_CENTERED, VTK_TEXT_TOP, 90.0);
        painter->DrawString(6.0, (bottom + top) / 2, st.yTitle);
    }
    if (twoAxes && !st.y2Title.empty()) {
        setText(painter, fontPx, true, VTK_TEXT_CENTERED, VTK_TEXT_TOP, -90.0);
        painter->DrawString(width - 6.0, (bottom + top) / 2, st.y2Title);
    }

    // Legend at the top right of the plot area.
    if (st.legend && s.seriesCount > 0) {
        setText(painter, fontPx, false, VTK_TEXT_LEFT, VTK_TEXT_CENTERED);
        float widest = 0.0f;
        for (const Chart::Drawn& d : s.drawn) widest = std::max(widest, textWidth(painter, d.label));
        // With fontPx 20 and two series, row is 28 and the box is 68 high, with rows centred 20
        // and 48 below y1. A line or bar sample spans 10 to 42 from x0 and the text starts at 52,
        // leaving 12 after the widest label.
        const double row = fontPx * 1.4, w = widest + fontPx * 3.2,
                     h = row * double(s.drawn.size()) + fontPx * 0.6;
        const double x0 = right - w - 8, y1 = top - 8;
        painter->GetPen()->SetLineType(vtkPen::SOLID_LINE);
        painter->GetPen()->SetWidth(1.0f);
        painter->GetPen()->SetColorF(kGrid, kGrid, kGrid);
        painter->GetBrush()->SetColorF(1.0, 1.0, 1.0, 0.85);
        painter->DrawRect(x0, y1 - h, w, h);
        for (std::size_t i = 0; i < s.drawn.size(); ++i) {
            const Chart::Drawn& d = s.drawn[i];
            const double cy = y1 - fontPx * 0.3 - row * (double(i) + 0.5), sx = x0 + fontPx * 0.5;
            painter->GetPen()->SetColorF(d.color[0], d.color[1], d.color[2]);
            painter->GetBrush()->SetColorF(d.color[0], d.color[1], d.color[2], 1.0);
            if (d.kind == "points") {
                float p[2] = {float(sx + fontPx * 0.8), float(cy)};
                painter->GetPen()->SetWidth(s.series[i].markerSize);
                painter->DrawMarkers(markerStyle(s.series[i].marker), false, p, 1);
            } else if (d.kind == "bar") {
                painter->DrawRect(sx, cy - fontPx * 0.35, fontPx * 1.6, fontPx * 0.7);
            } else {
                painter->GetPen()->SetWidth(s.series[i].width);
                painter->GetPen()->SetLineType(lineType(s.series[i].lineStyle));
                painter->DrawLine(sx, cy, sx + fontPx * 1.6, cy);
            }
            painter->DrawString(sx + fontPx * 2.1, cy, d.label);
        }
    }
    return true;
}

// True when every pixel of the window's picture has one colour: a failed multisample buffer.
bool blankPicture(vtkRenderWindow* window) {
    vtkNew<vtkWindowToImageFilter> filter;
    filter->SetInput(window);
    filter->SetInputBufferTypeToRGB();
    filter->ReadFrontBufferOff();
    filter->Update();
    auto* px = vtkUnsignedCharArray::SafeDownCast(filter->GetOutput()->GetPointData()->GetScalars());
    if (!px || px->GetNumberOfTuples() == 0) return true;
    const unsigned char* p = px->GetPointer(0);
    // Compares each byte with the same channel of the first pixel. A chart too small for Paint to
    // draw is uniformly white as well; that only costs a second render.
    const vtkIdType n = px->GetNumberOfTuples() * 3;
    for (vtkIdType i = 3; i < n; ++i)
        if (p[i] != p[i % 3]) return false;
    return true;
}

bool fileWritten(const std::string& path) {
    std::error_code ec;
    // file_size returns the largest value of its type on failure, which passes the > 0 test, so ec
    // has to be checked after it.
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec;
}

// One offscreen window showing the chart at width x height, for the length of one save.
class ChartWindow {
  public:
    // The checks come before the scale is changed, because the destructor that resets it does not
    // run when the constructor throws. Two windows alive on one chart would overwrite each other's
    // scale, so use one at a time.
    ChartWindow(Chart::State& state, int width, int height) : state_(state) {
        if (!offscreenDisplayAvailable())
            throw std::runtime_error("no X display for offscreen rendering (run under xvfb-run)");
        if (width < 1 || height < 1 || width > 16384 || height > 16384)
            throw std::runtime_error("picture size " + std::to_string(width) + "x" + std::to_string(height) +
                                     " is outside 1..16384 pixels");
        state_.scale = height / 700.0;
        painter_->state = &state_;
        actor_->GetScene()->AddItem(painter_);
        actor_->GetScene()->SetRenderer(renderer_);
        renderer_->SetBackground(1.0, 1.0, 1.0);
        renderer_->AddActor(actor_);
        window_->SetShowWindow(false);
        window_->SetOffScreenRendering(1);
        window_->SetMultiSamples(8);
        window_->SetSize(width, height);
        window_->AddRenderer(renderer_);
        window_->Render();
        if (blankPicture(window_)) {
            window_->SetMultiSamples(0);
            window_->Render();
        }
    }
    ~ChartWindow() {
        // Later calls see the unscaled font again. The renderer is detached and the window
        // finalized while both still exist; the members are released after this body.
        state_.scale = 1.0;
        window_->RemoveRenderer(renderer_);
        window_->Finalize();
    }
    ChartWindow(const ChartWindow&) = delete;
    ChartWindow& operator=(const ChartWindow&) = delete;
    vtkRenderWindow* window() { return window_; }
    vtkRenderer* renderer() { return renderer_; }

  private:
    Chart::State& state_;
    vtkNew<ChartPainter> painter_;
    vtkNew<vtkContextActor> actor_;
    vtkNew<vtkRenderer> renderer_;
    vtkNew<vtkRenderWindow> window_;
};

}  // namespace

// Serves both Paint and the public getters, so the ranges they report are the ones drawn.
std::array<double, 2> Chart::State::range(bool xAxis, int axis) const {
    const double fixedLo = xAxis ? style.xMin : style.yMin, fixedHi = xAxis ? style.xMax : style.yMax;
    if ((xAxis || axis == 0) && isNumber(fixedLo) && isNumber(fixedHi)) return {fixedLo, fixedHi};
    const bool lg = xAxis ? style.logX : style.logY;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const Drawn& d : drawn) {
        if (!xAxis && d.axis != axis) continue;
        for (const double v : xAxis ? d.x : d.y) {
            if (!std::isfinite(v) || (lg && v <= 0)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Bars grow from zero, so a linear axis has to include it: bars of 5 and 8 make the range
        // 0 to 8 instead of 5 to 8.
        if (!xAxis && d.kind == "bar" && !lg) {
            lo = std::min(lo, 0.0);
            hi = std::max(hi, 0.0);
        }
    }
    if (lo > hi) return lg ? std::array<double, 2>{1.0, 10.0} : std::array<double, 2>{0.0, 1.0};
    if (lg) {
        // Out to whole decades: 3 to 450 becomes 1 to 1000. If all values are 100, both ends come
        // out as 100 and the upper one moves to 1000.
        lo = std::pow(10.0, std::floor(std::log10(lo)));
        hi = std::pow(10.0, std::ceil(std::log10(hi)));
        if (hi <= lo) hi = lo * 10.0;
        return {lo, hi};
    }
    if (hi == lo) {
        // Gives a single value a range of some length, since toPx divides by it: 200 becomes 190
        // to 210, and 5 becomes 4.5 to 5.5.
        const double pad = std::max(std::fabs(lo) * 0.05, 0.5);
        lo -= pad;
        hi += pad;
    }
    // Out to the ticks around the data.
    const std::vector<double> ticks = linearTicks(lo, hi, xAxis ? 7 : 6);
    if (ticks.size() >= 2) {
        const double step = ticks[1] - ticks[0];
        // For y data from 0.3 to 9.7 the step is 2 and the ticks run from 2 to 8, so the ends move
        // out to 0 and 10. min and max keep the tolerance from pulling an end inside the data.
        lo = std::min(lo, std::floor(lo / step + 1e-9) * step);
        hi = std::max(hi, std::ceil(hi / step - 1e-9) * step);
    }
    return {lo, hi};
}

void stepPoints(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& sx,
                std::vector<double>& sy) {
    // The outputs are cleared before the inputs are read, so they must not be the same vectors. x
    // 0, 1, 2 with y 5, 7, 6 gives (0,5), (1,5), (1,7), (2,7), (2,6): n points become 2n - 1.
    sx.clear();
    sy.clear();
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            sx.push_back(x[i]);
            sy.push_back(y[i - 1]);
        }
        sx.push_back(x[i]);
        sy.push_back(y[i]);
    }
}

Chart::Chart() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
Chart::~Chart() = default;

void Chart::setStyle(const PlotStyle& style) {
    state_->style = style;
}

void Chart::addSeries(const Series& series) {
    State& s = *state_;
    Drawn d;
    d.label = series.name.empty() ? "series " + std::to_string(s.seriesCount + 1) : series.name;
    // A "step" series becomes a plain line, as its staircase is already in the points by the time
    // it is painted.
    d.kind = series.kind == "points" || series.kind == "bar" ? series.kind : "line";
    d.axis = series.axis == 1 ? 1 : 0;
    if (series.color[0] < 0.0)
        d.color = categoryColor(s.seriesCount);
    else
        d.color = series.color;
    std::vector<double> x = series.x, y = series.y;
    if (series.kind == "step") stepPoints(series.x, series.y, x, y);
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        if (std::isnan(x[i]) || std::isnan(y[i])) continue;
        // log10 has no value at 0 or below. A dropped pair leaves no gap, so a line joins its
        // neighbours. Infinite values stay in drawn, but range() passes over them.
        if ((s.style.logX && !(x[i] > 0)) || (s.style.logY && !(y[i] > 0))) continue;
        d.x.push_back(x[i]);
        d.y.push_back(y[i]);
    }
    s.drawn.push_back(std::move(d));
    s.series.push_back(series);
    ++s.seriesCount;
}

bool Chart::savePng(const std::string& path, int width, int height) {
    ChartWindow w(*state_, width, height);
    return writePng(w.window(), path, 1);
}

bool Chart::saveSvg(const std::string& path, int width, int height) {
    ChartWindow w(*state_, width, height);
    std::error_code ec;
    // Success is judged by the file alone, so an older one has to go first or it would pass for
    // the new picture.
    std::filesystem::remove(path, ec);
    vtkNew<vtkSVGExporter> exporter;
    exporter->SetRenderWindow(w.window());
    exporter->SetActiveRenderer(w.renderer());
    exporter->DrawBackgroundOn();
    exporter->SetTitle(state_->style.title.c_str());
    exporter->SetFileName(path.c_str());
    exporter->Write();
    return fileWritten(path);
}

const std::vector<Chart::Series>& Chart::series() const {
    return state_->series;
}
const std::vector<Chart::Drawn>& Chart::drawn() const {
    return state_->drawn;
}
const PlotStyle& Chart::style() const {
    return state_->style;
}
std::array<double, 2> Chart::xRange() const {
    return state_->range(true);
}
std::array<double, 2> Chart::yRange() const {
    return state_->range(false);
}
std::array<double, 2> Chart::y2Range() const {
    // Returns 0 and 0; without this test range() would give its fallback of 0 to 1, or 1 to 10 on
    // a logarithmic axis.
    if (!state_->rightAxis()) return {};
    return state_->range(false, 1);
}
bool Chart::hasRightAxis() const {
    return state_->rightAxis();
}

std::string csvTable(const std::vector<std::vector<double>>& columns,
                     const std::vector<std::string>& header) {
    std::string text = csvLine(header);
    std::size_t rows = 0;
    // The longest column sets the row count. Columns {1, 2} and {3} give two rows, the second
    // ending in an empty cell; its comma is still written, so the cells stay aligned.
    for (const auto& col : columns) rows = std::max(rows, col.size());
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c) text += ",";
            if (r < columns[c].size()) text += formatNumber(columns[c][r]);
        }
        text += "\n";
    }
    return text;
}

void saveFigure(JobContext& ctx, Chart& chart, const Json& item, int number, const std::string& stem,
                const std::string& caption, const std::vector<std::vector<double>>& columns,
                const std::vector<std::string>& header) {
    const std::string& out = ctx.report.output;
    const int width = ctx.optWidth(item, 1400), height = ctx.optHeight(item, 800);
    const std::string png = itemFilePrefix(stem, number, ".png");
    if (!chart.savePng(ctx.report.file(png), width, height))
        throw std::runtime_error("cannot write " + out + "/" + png);
    if (item.value("svg", false)) {
        const std::string svg = ctx.report.file(itemFilePrefix(stem, number, ".svg"));
        // Rendered again in its own window, so its font scale differs from the PNG's: at 850 high
        // a font of 15 becomes 18.
        if (!chart.saveSvg(svg, 1400, 850)) throw std::runtime_error("cannot write " + svg);
    }
    // Columns are ignored without a header.
    if (!header.empty())
        writeTextFile(ctx.report.file(itemFilePrefix(stem, number, ".csv")), csvTable(columns, header));
    ctx.report.figure(png, caption);
}

}  // namespace post
