/*
 * Renders 3D views of a case into the report, either as still pictures or as an animation with a
 * small player in the page. Both items take the same path: find the case, read the options, make
 * sure a display exists, create one SceneView and apply the options to it. Output names pass
 * through ctx.report.file before anything is written to them, because that call throws when a name
 * would hit an input file. The mark-up is added last, so a failed rendering leaves no figure in
 * the report.
 */
#include <filesystem>
#include <stdexcept>

#include "core/printf_text.hpp"
#include "view/report/items.hpp"
#include "view/scene_view.hpp"
#include "view/snapshot_command.hpp"

namespace post {

namespace {

// Only the first character counts, and its case is kept: "Gas" gives 'G', "oil" gives 'o'. A
// missing key and an empty text both give 'G'.
char firstLetter(const Json& object, const char* key) {
    const std::string text = object.value(key, std::string("G"));
    return text.empty() ? 'G' : text[0];
}

}  // namespace

// A step outside the case's list has no time, so its bare number is used instead, as in "step 7".
std::string stepLabel(const ResultCase& rc, int step) {
    if (step >= 0 && step < rc.stepCount()) return formatTime(rc.stepTimes[static_cast<std::size_t>(step)]);
    return "step " + std::to_string(step);
}

// Accepts a relative path that names something below the output folder and never climbs above it
// on the way. Throws otherwise, with `key` and `kind` making up the message.
void checkOutputName(const std::string& name, const std::string& key, const std::string& kind) {
    const std::filesystem::path p(name);
    // has_root_name() catches a Windows path such as "C:data", which has a drive but does not
    // count as absolute.
    bool leaves = p.is_absolute() || p.has_root_name() || name.empty();
    int depth = 0;
    // depth follows the position below the output folder, part by part. "a/../b" runs 1, 0, 1 and
    // passes. "../a/b" runs -1, 0, 1 and is refused although it ends at 1, because `leaves` stays
    // set once the depth was negative. "a/.." ends at 0, which is the output folder itself, and is
    // refused too.
    for (const auto& part : p) {
        if (part == "..")
            --depth;
        else if (part != "." && !part.empty())
            ++depth;
        leaves = leaves || depth < 0;
    }
    if (leaves || depth == 0)
        throw std::runtime_error(key + " must be " + kind + " inside the output folder");
    // movieItem puts the name unescaped into single-quoted HTML attributes and a script string,
    // where these characters would end the text or change its meaning.
    if (name.find_first_of("'\"\\<>&") != std::string::npos)
        throw std::runtime_error(key + " must not hold quotes, backslashes, '<', '>' or '&'");
}

void requireDisplay() {
    // VTK aborts the program when its render window finds no X server: ask first.
    if (!offscreenDisplayAvailable())
        throw std::runtime_error("no X display for offscreen rendering (run under xvfb-run)");
}

ViewOptions readViewOptions(const JobContext& ctx, const Json& item, const ResultCase& rc) {
    ViewOptions o = defaultViewOptions();
    o.font = ctx.optInt(item, "font", 16);
    o.property = item.value("property", std::string(kDefaultProperty));
    o.colormap = ctx.optString(item, "colormap", "turbo");
    o.reverse = ctx.optBool(item, "reverse", false);
    o.log = ctx.optBool(item, "log", false);
    o.levels = ctx.optInt(item, "levels", 0);
    o.zscale = ctx.optDouble(item, "zscale", 1.0);
    // The mesh is on by default only for cases below 200000 cells.
    o.mesh = ctx.optBool(item, "mesh", rc.cellCount() < 200000);
    o.opacity = ctx.optDouble(item, "opacity", 1.0);
    o.grid = ctx.optBool(item, "grid", true);
    o.camera = ctx.optString(item, "camera", "auto");
    o.azimuth = ctx.optDouble(item, "azimuth", 0.0);
    o.elevation = ctx.optDouble(item, "elevation", 0.0);
    o.zoom = ctx.optDouble(item, "zoom", 1.0);
    o.background = ctx.optString(item, "background", "gradient");
    o.wells = ctx.optBool(item, "wells", true);
    // true or "all" gives 2, false or "none" gives 0, and any other text gives 1. A value of
    // another type leaves the default in place.
    if (item.contains("well_labels")) {
        const Json& w = item["well_labels"];
        if (w.is_boolean())
            o.wellLabels = w.get<bool>() ? 2 : 0;
        else if (w.is_string())
            o.wellLabels = w == "all" ? 2 : w == "none" ? 0 : 1;
    }
    o.axes = ctx.optBool(item, "axes", true);
    o.rangeMode = ctx.optString(item, "range_mode", "all");
    // An explicit "range" overrides "range_mode", so this block must stay after the line that
    // reads the mode. Entries after the second are ignored.
    if (item.contains("range")) {
        const Json& r = item["range"];
        if (!r.is_array() || r.size() < 2) throw std::runtime_error("'range' needs two numbers [min, max]");
        o.rangeMode = "fixed";
        o.rangeMin = r[0].get<double>();
        o.rangeMax = r[1].get<double>();
    }
    o.filter = readCellFilter(item);
    for (const Json& s : listMember(item, "slices")) {
        const std::string dir = s.at("dir").get<std::string>();
        SliceSpec slice;
        // Only the first letter of "dir" is used, and an empty text means 'K'. Both "dir" and
        // "pos" must be present, or at() throws.
        slice.dir = dir.empty() ? 'K' : dir[0];
        slice.pos = s.at("pos").get<double>();
        o.slices.push_back(slice);
    }
    for (const Json& c : listMember(item, "contours")) {
        ContourSpec contour;
        contour.property = c.value("property", std::string());
        // "values" must be present but may be a single number or a list: 0.3 and [0.3] give the
        // same contour. null gives a contour without values.
        const Json& values = c.at("values");
        if (values.is_number())
            contour.values.push_back(values.get<double>());
        else if (!values.is_null())
            for (const Json& v : values) contour.values.push_back(v.get<double>());
        contour.color = c.value("color", std::string());
        contour.opacity = c.value("opacity", 0.55);
        o.contours.push_back(contour);
    }
    if (item.contains("streamlines")) {
        const Json& s = item["streamlines"];
        if (!s.is_object()) throw std::runtime_error("\"streamlines\" must be an object");
        // The key's presence switches the layer on, so an empty object draws streamlines with the
        // defaults. "vectors" below works the same way.
        o.streamlines = true;
        o.streamPhase = firstLetter(s, "phase");
        o.streamSeeds = itemInt(s, "seeds", 300);
        o.streamTube = s.value("tube", 0.0);
    }
    if (item.contains("vectors")) {
        const Json& v = item["vectors"];
        if (!v.is_object()) throw std::runtime_error("\"vectors\" must be an object");
        o.vectors = true;
        o.vectorPhase = firstLetter(v, "phase");
        o.vectorMax = itemInt(v, "max", 4000);
        o.vectorScale = v.value("scale", 0.0);
    }
    if (item.contains("title")) o.title = item["title"].get<std::string>();
    o.lengthUnit = rc.lengthUnit;
    const std::string continuum = ctx.optString(item, "continuum", "");
    // Any other text, the empty default included, leaves the choice to defaultContinuum. That call
    // needs o.property, so it has to run after the property is read.
    o.continuum = continuum == "matrix"     ? 1
                  : continuum == "fracture" ? 2
                  : continuum == "both"     ? 0
                                            : defaultContinuum(rc, o.property);
    return o;
}

void view3dItem(JobContext& ctx, const Json& item, int number) {
    const std::shared_ptr<ResultCase> rc = ctx.findCase(item);
    // The options are read before the display is checked, so a mistake in the item is reported
    // even on a machine without a display.
    ViewOptions options = readViewOptions(ctx, item, *rc);
    requireDisplay();
    SceneView scene(rc, ctx.developer);
    const int width = ctx.optWidth(item, 1600), height = ctx.optHeight(item, 1000);
    const std::string& p = options.property;
    std::vector<std::pair<std::string, std::string>> pictures;
    // One scene serves all the steps, and only options.step changes between pictures. The step
    // number in the file name keeps the pictures of one item apart.
    for (const int step : selectSteps(item, *rc)) {
        options.step = step;
        scene.apply(options);
        const std::string name =
            itemFilePrefix(p + "_3d_" + rc->name + "_s" + std::to_string(step), number, ".png");
        const std::string path = ctx.report.file(name);
        if (!scene.snapshot(path, width, height)) throw std::runtime_error("cannot write " + path);
        pictures.emplace_back(name, rc->isStaticProperty(p) ? p : stepLabel(*rc, step));
    }
    const std::string caption =
        item.value("caption", "3D view of " + propertyLabel(*rc, p) + ", case " + rc->name + ".");
    if (pictures.size() == 1)
        ctx.report.figure(pictures[0].first, caption);
    else
        ctx.report.gallery(pictures, caption);
}

void movieItem(JobContext& ctx, const Json& item, int number) {
    const std::shared_ptr<ResultCase> rc = ctx.findCase(item);
    ViewOptions options = readViewOptions(ctx, item, *rc);
    const std::string& p = options.property;
    // The default name holds only letters, digits, "_" and "-", so it passes the check below; a
    // "dir" from the item may not.
    const std::string dir = item.value("dir", itemFilePrefix(p + "_movie_" + rc->name, number, ""));
    checkOutputName(dir, "movie: \"dir\"", "a folder");
    requireDisplay();
    SceneView scene(rc, ctx.developer);
    options.step = 0;
    scene.apply(options);
    const std::vector<int> steps = selectSteps(item, *rc);
    const int height = ctx.optHeight(item, 720), width = ctx.optWidth(item, 1280);
    static_cast<void>(itemInt(item, "fps", 4));  // a text "fps" still fails; the player has a fixed pace
    // Asks for the folder and each frame path only for the check against the input files; the
    // returned paths are not used. Doing this for all frames first means that a clash stops the
    // item before any frame is written.
    ctx.report.file(dir);
    for (std::size_t n = 0; n < steps.size(); ++n)
        ctx.report.file(dir + zan::printfText("/frame_%04zu.png", n));
    if (!scene.writeFrames(ctx.report.output + "/" + dir, steps, width, height))
        throw std::runtime_error("animation frames could not be written");
    const std::size_t n = steps.size();
    const std::string caption =
        item.value("caption", "Animation of " + propertyLabel(*rc, p) + " over " + std::to_string(n) +
                                  " report steps, case " + rc->name + ".");
    // The animation takes its number from the same counter as the other figures, which also makes
    // the element id unique in the page.
    const int figure = ++ctx.report.figures;
    const std::string id = "pl" + std::to_string(figure);
    std::ostringstream& b = ctx.report.body;
    // The script sits in a function of its own, so several players in one page do not share their
    // constants and timers.
    b << "<figure><div class='player' id='" << id << "'><img src='" << dir << "/frame_0000.png'>"
      << "<div class='ctl'><button>&#9654;</button><input type='range' min='0' max='" << n - 1
      << "' value='0'><span></span></div></div>"
      << "<script>(function(){const r=document.getElementById('" << id
      << "'),im=r.querySelector('img'),s=r.querySelector('input'),"
      << "b=r.querySelector('button'),l=r.querySelector('span'),L=[";
    // Label i belongs to frame i, since both follow the order of `steps`.
    for (std::size_t i = 0; i < n; ++i) b << (i ? "," : "") << "'" << stepLabel(*rc, steps[i]) << "'";
    // f(i) keeps slider, picture and label together. Its padStart(4,'0') must match the "%04zu" of
    // the frame names: 12 loads frame_0012.png. The button starts or stops a timer that wraps
    // around: with 10 frames, (9 + 1) % 10 goes back to 0.
    b << "];let t=null;const f=i=>{s.value=i;im.src='" << dir
      << "/frame_'+String(i).padStart(4,'0')+'.png';l.textContent=L[i];};"
      << "s.oninput=()=>f(+s.value);b.onclick=()=>{if(t){clearInterval(t);t=null;b.innerHTML='&#9654;';}else{"
         "b."
         "innerHTML='&#10074;&#10074;';"
      << "t=setInterval(()=>f((+s.value+1)%L.length),400);}};f(0);})();</script>"
      << "<figcaption><b>Figure " << figure << ".</b> " << htmlEscape(caption) << "</figcaption></figure>\n";
}

}  // namespace post
