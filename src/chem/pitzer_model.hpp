#pragma once
// The Pitzer interaction parameters of one chemical system, resolved to species positions with
// alphas, multiplicities and E-theta records made in advance, so that the activity routines only
// walk the flat parameter list.
#include <array>
#include <cstdint>
#include <vector>

#include "chem/chemical_system.hpp"
#include "chem/database.hpp"
#include "core/ad.hpp"

namespace zan::chem {

// Kinds of Pitzer parameters; kEtheta records are made by the model itself.
enum PitzerKind : std::int32_t {
    kPitzerB0 = 0,
    kPitzerB1 = 1,
    kPitzerB2 = 2,
    kPitzerC0 = 3,
    kPitzerTheta = 4,
    kPitzerEtheta = 5,
    kPitzerPsi = 6,
    kPitzerLambda = 7,
    kPitzerZeta = 8,
    kPitzerMu = 9,
    kPitzerEta = 10,
};

struct PitzerParam {
    std::int32_t type = 0;
    std::array<std::int32_t, 3> species{-1, -1, -1};  // first -1: disabled record
    std::array<double, 6> coef{};
    double alpha = 0.0;
    std::array<double, 3> lnCoef{1.0, 1.0, 1.0};
    double osCoef = 1.0;
};

class PitzerModel {
  public:
    std::vector<double> charges;  // system species, then any added reference ions (Cl-, K+)
    std::int32_t speciesCount = 0;
    std::int32_t chlorideIndex = -1;
    bool macInnes = true;
    bool useEtheta = true;
    std::int32_t kclB0 = -1;
    std::int32_t kclB1 = -1;
    std::int32_t kclC0 = -1;
    std::int32_t aphiGiven = -1;
    std::vector<PitzerParam> params;
    std::array<double, 6> aphi{};

    // Fills a model holding its defaults from the PITZER entries and the system's aqueous species.
    void build(const Database& db, const ChemicalSystem& system);

    // ln gamma of the first speciesCount species and ln aw at molalities m (species order), ionic
    // strength I (used as given), T in K, P in atm; aphiFallback serves when the database gives no
    // APHI. Callers pass Aphi = A ln 10 / 3 of the solvent. The parameters' temperature functions
    // carry the derivatives of T, so that the local-equilibrium derivatives hold in temperature.
    template <int M>
    void activityCoefficients(const std::vector<AD<M>>& m, const AD<M>& I, const AD<M>& T, const AD<M>& P,
                              const AD<M>& aphiFallback, std::vector<AD<M>>& lnGamma, AD<M>& lnAw) const;
    void activityCoefficients(const std::vector<double>& m, double I, double T, double P, double aphiFallback,
                              std::vector<double>& lnGamma, double& lnAw) const;
};

}  // namespace zan::chem
