#pragma once
// Geomechanics input of a case (*GEOMECH): elastic properties, burden layers around the reservoir,
// boundary conditions, coupling with the flow, initial stress and the failure criterion.
#include <array>
#include <cstdint>
#include <vector>

namespace zan::geomech {

// One burden layer set (over-, under- or side-burden); count 0 means no burden on that side.
struct BurdenLayers {
    std::int32_t count = 0;
    double thickness = 0.0;       // total thickness, m
    double elasticModulus = 0.0;  // Young's modulus, Pa
    double poissonRatio = 0.25;
    double growth = 1.0;  // ratio of successive layer thicknesses away from the reservoir
};

// Sides of the model, in the order of `GeomechSpec::freeBoundary`.
enum BoundarySide : std::int32_t { SideXMin = 0, SideXMax = 1, SideYMin = 2, SideYMax = 3 };

// Coupling of the geomechanics to the flow: iterated, loosely coupled or one-way.
enum class GeomechCoupling : std::int32_t { Iterative = 0, Loose = 1, OneWay = 2 };

struct GeomechSpec {
    bool enabled = false;                     // the deck has a *GEOMECH section
    std::vector<double> elasticModulusCells;  // *GMELASTMOD per cell, Pa
    std::vector<double> poissonRatioCells;    // *GMPOISSON per cell
    std::vector<double> biotCells;            // *GMBIOT per cell
    double elasticModulus = 0.0;              // first per-cell modulus, Pa
    double poissonRatio = 0.25;
    double biotCoefficient = 1.0;
    BurdenLayers overburden;
    BurdenLayers underburden;
    BurdenLayers sideburden;
    double topLoad = 0.0;                                             // *GMTOPLOAD, Pa
    bool rigidTop = false;                                            // *GMTOPLOAD ... *RIGID
    std::array<bool, 4> freeBoundary = {false, false, false, false};  // true *FREE, false *ROLLER
    GeomechCoupling couplingMode = GeomechCoupling::Iterative;
    double couplingTolerance = 1e-6;
    std::int32_t couplingMaxIterations = 20;
    double stressGradient = 0.0;  // vertical stress gradient, Pa/m; 0 = no initial stress
    double horizontalStressRatio = 0.5;
    double frictionAngle = 30.0;  // degrees
    double cohesion = 0.0;        // Pa
};

}  // namespace zan::geomech
