#include "core/unit_factors.hpp"

#include "core/units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct PublishedCase {
    const char* name;
    double factor;     // the factor the suite converts with
    double published;  // the published SI value (NIST SP 811, appendix B; exact where the unit is defined)
    double relTol;     // 0 where the factor must be the published double itself
};

// Each factor against its published value: a mistyped digit or a wrong derivation (a psi from the
// kilogram instead of the pound-force, a gallon of 230 cubic inches) moves it far beyond these limits.
const std::vector<PublishedCase> kPublished = {
    {"inch", zan::kMetresPerInch, 0.0254, 0},
    {"foot", zan::kMetresPerFoot, 0.3048, 0},
    {"US survey foot", zan::kMetresPerSurveyFoot, 0.3048006096012192, 1e-15},
    {"cubic foot", zan::kCubicMetresPerCubicFoot, 0.028316846592, 1e-15},
    {"barrel", zan::kCubicMetresPerBarrel, 0.158987294928, 0},
    {"cubic feet per barrel", zan::kCubicFeetPerBarrel, 5.614583333333333, 1e-15},
    {"pound", zan::kKilogramsPerPound, 0.45359237, 0},
    {"pound-force", zan::kNewtonsPerPoundForce, 4.4482216152605, 0},
    {"psi to 13 digits", zan::kPascalsPerPsiPublished, 6894.757293168, 0},
    {"psi", zan::kPascalsPerPsi, 6894.757293168361, 1e-15},
    {"bar", zan::kPascalsPerBar, 1e5, 0},
    {"atmosphere", zan::kStandardAtmosphere, 101325.0, 0},
    {"lb/ft3", zan::kKilogramsPerCubicMetrePerPoundPerCubicFoot, 16.01846337396014, 1e-15},
    {"lb/bbl", zan::kKilogramsPerCubicMetrePerPoundPerBarrel, 2.853010174211825, 1e-15},
    {"centipoise", zan::kPascalSecondsPerCentipoise, 1e-3, 0},
    {"millidarcy", zan::kSquareMetresPerMilliDarcy, 9.869233e-16, 0},
    {"darcy", zan::kSquareMetresPerDarcy, 9.869233e-13, 1e-15},
    {"Btu (IT)", zan::kJoulesPerBtu, 1055.05585262, 0},
    {"day", zan::kSecondsPerDay, 86400.0, 0},
    {"minute", zan::kSecondsPerMinute, 60.0, 0},
    {"standard temperature (60 F)", zan::kStandardTemperature, 288.705556, 2e-5},
    {"standard pressure", zan::kStandardPressure, 101325.0, 0},
    {"standard temperature in F", zan::kStandardTemperatureFahrenheit, 60.0, 0},
    {"standard temperature in C", zan::kStandardTemperatureCelsius, 15.5556, 3e-4},
    {"standard pressure in psia", zan::kStandardPressurePsia, 14.69595, 4e-6},
    {"standard pressure in psia (ECLIPSE)", zan::kStandardPressurePsiaEclipse, 14.69595, 4e-6},
    {"standard pressure in kPa", zan::kStandardPressureKilopascals, 101.325, 1e-15},
    {"standard pressure in bar", zan::kStandardPressureBars, 1.01325, 1e-15},
};

TEST(UnitFactors, EachFactorMatchesItsPublishedValue) {
    for (const PublishedCase& c : kPublished) {
        SCOPED_TRACE(c.name);
        if (c.relTol == 0)
            EXPECT_EQ(c.factor, c.published);
        else
            EXPECT_NEAR(c.factor, c.published, c.relTol * c.published);
    }
}

// The derived units hold their defining relations: 12 inches to the foot, 42 gallons of 231 cubic
// inches to the barrel, psi = lbf / in2, and one unit in the last place at most where the home
// writes the exact decimal instead of the double product.
TEST(UnitFactors, DerivedUnitsKeepTheirDefiningRelations) {
    struct Relation {
        const char* name;
        double factor, fromDefinition;
    };
    const double inch = zan::kMetresPerInch;
    const std::vector<Relation> relations = {
        {"foot = 12 in", zan::kMetresPerFoot, 12.0 * inch},
        {"barrel = 42 gal of 231 in3", zan::kCubicMetresPerBarrel, 42.0 * 231.0 * inch * inch * inch},
        {"psi = lbf / in2", zan::kPascalsPerPsi, 0.45359237 * 9.80665 / (inch * inch)},
        {"lbf = lb g", zan::kNewtonsPerPoundForce, 0.45359237 * 9.80665},
        {"lb/bbl", zan::kKilogramsPerCubicMetrePerPoundPerBarrel, 0.45359237 / 0.158987294928},
        {"ft3 = ft^3", zan::kCubicMetresPerCubicFoot, 0.3048 * 0.3048 * 0.3048},
    };
    for (const Relation& r : relations) {
        SCOPED_TRACE(r.name);
        EXPECT_LE(std::fabs(r.factor - r.fromDefinition), std::nextafter(r.factor, 2 * r.factor) - r.factor);
    }
}

// The deck values the designer writes for the standard temperature read back to exactly the kelvin
// value the reader holds, in Fahrenheit and in Celsius decks.
TEST(UnitFactors, StandardTemperatureDeckValuesReadBackExactly) {
    struct Case {
        const char* word;
        double deckValue;
    };
    for (const Case& c :
         {Case{"FIELD", zan::kStandardTemperatureFahrenheitReadBack},
          Case{"METRIC", zan::kStandardTemperatureCelsius}, Case{"SI", zan::kStandardTemperatureCelsius},
          Case{"LAB", zan::kStandardTemperatureCelsius}}) {
        SCOPED_TRACE(c.word);
        const zan::UnitSystem u = zan::unitSystemForWord(c.word);
        EXPECT_EQ(u.temperatureToKelvin(c.deckValue), zan::kStandardTemperature);
    }
}

}  // namespace
