#include "core/pvt_tables.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace zan {

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

// One node's branch in deck form: abscissa (pressure or Rv), formation volume factor, viscosity.
struct Branch {
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> mu;

    std::size_t size() const { return a.size(); }
    void push(double av, double bv, double muv) {
        a.push_back(av);
        b.push_back(bv);
        mu.push_back(muv);
    }
};

// `last` changed by the template's relative step from t0 to t1 (centred form of last * t1 / t0).
double ratioStep(double last, double t0, double t1) {
    const double d = (t1 - t0) / (0.5 * (t1 + t0));
    return (1.0 + 0.5 * d) * last / (1.0 - 0.5 * d);
}

// Gives a single-point node as many further points as the template has beyond its first: the
// abscissa advances by the template's steps, B and mu keep the template's relative changes.
void extendFrom(Branch& node, const Branch& tpl) {
    for (std::size_t l = 1; l < tpl.size(); ++l) {
        const double a = node.a.back() + (tpl.a[l] - tpl.a[l - 1]);
        const double b = ratioStep(node.b.back(), tpl.b[l - 1], tpl.b[l]);
        const double mu = ratioStep(node.mu.back(), tpl.mu[l - 1], tpl.mu[l]);
        node.push(a, b, mu);
    }
}

}  // namespace

void checkPvtColumn(const XYTable& table, const std::string& name) {
    if (table.x.size() < 2 || table.x.size() != table.y.size()) fail(name + ": needs at least two rows");
    for (std::size_t i = 1; i < table.x.size(); ++i) {
        if (!(table.x[i] > table.x[i - 1])) fail(name + ": pressure/Rs column must increase");
    }
}

void OilPvtTable::setLive(const std::vector<double>& rsIn, const std::vector<double>& pSat,
                          const std::vector<double>& bo, const std::vector<double>& mu,
                          const std::vector<std::vector<double>>& undersaturated) {
    const std::size_t n = rsIn.size();
    if (n < 2) fail("live-oil table: at least two saturated rows needed");
    if (pSat.size() != n || bo.size() != n || mu.size() != n) {
        fail("live-oil table: saturated columns differ in length");
    }

    std::vector<Branch> nodes(n);
    for (std::size_t j = 0; j < n; ++j) {
        nodes[j].push(pSat[j], bo[j], mu[j]);
        if (j < undersaturated.size()) {
            const std::vector<double>& u = undersaturated[j];
            for (std::size_t t = 0; t + 2 < u.size(); t += 3) nodes[j].push(u[t], u[t + 1], u[t + 2]);
        }
    }

    // Complete single-point nodes: the first richer node above, else the nearest richer node
    // below (nodes completed earlier count), else a flat branch 1e9 Pa long.
    for (std::size_t j = 0; j < n; ++j) {
        if (nodes[j].size() > 1) continue;
        const Branch* tpl = nullptr;
        for (std::size_t k = j + 1; k < n && !tpl; ++k) {
            if (nodes[k].size() > 1) tpl = &nodes[k];
        }
        for (std::size_t k = j; k-- > 0 && !tpl;) {
            if (nodes[k].size() > 1) tpl = &nodes[k];
        }
        if (tpl) {
            extendFrom(nodes[j], *tpl);
        } else {
            nodes[j].push(pSat[j] + 1e9, bo[j], mu[j]);
        }
    }

    std::vector<std::vector<double>> pOut(n), invBOut(n), invBMuOut(n);
    for (std::size_t j = 0; j < n; ++j) {
        const Branch& node = nodes[j];
        for (std::size_t l = 0; l < node.size(); ++l) {
            if (l > 0 && !(node.a[l] > node.a[l - 1])) {
                fail("live-oil table: undersaturated pressures must increase");
            }
            pOut[j].push_back(node.a[l]);
            invBOut[j].push_back(1.0 / node.b[l]);
            invBMuOut[j].push_back(1.0 / (node.mu[l] * node.b[l]));
        }
    }

    XYTable sat{pSat, rsIn};
    checkPvtColumn(sat, "Rs_sat(p)");

    XYTable bSat{pSat, {}}, bMuSat{pSat, {}};
    for (std::size_t k = 0; k < n; ++k) {
        bSat.y.push_back(1.0 / bo[k]);
        bMuSat.y.push_back(1.0 / (bo[k] * mu[k]));
    }

    rs = rsIn;
    rsIncreasing = true;
    for (std::size_t j = 1; j < n; ++j) rsIncreasing = rsIncreasing && rs[j] > rs[j - 1];
    pressure = std::move(pOut);
    invB = std::move(invBOut);
    invBMu = std::move(invBMuOut);
    rsSat = std::move(sat);
    invBSat = std::move(bSat);
    invBMuSat = std::move(bMuSat);
    dead = false;
}

void OilPvtTable::setDead(const std::vector<double>& p, const std::vector<double>& bo,
                          const std::vector<double>& mu) {
    if (p.size() < 2 || bo.size() < 2 || mu.size() < 2) fail("dead-oil table: at least two rows needed");
    if (bo.size() != p.size() || mu.size() != p.size()) fail("dead-oil table: columns differ in length");
    std::vector<double> b(p.size()), bm(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        b[i] = 1.0 / bo[i];
        bm[i] = 1.0 / (bo[i] * mu[i]);
    }
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (!(p[i] > p[i - 1])) fail("dead-oil table: pressures must increase");
    }
    rs = {0.0};
    rsIncreasing = false;
    pressure = {p};
    invB = {std::move(b)};
    invBMu = {std::move(bm)};
    rsSat = XYTable{{p.front(), p.back()}, {0.0, 0.0}};
    invBSat = XYTable{};
    invBMuSat = XYTable{};
    dead = true;
}

void GasPvtTable::set(const std::vector<double>& p, const std::vector<double>& bg,
                      const std::vector<double>& mu) {
    if (bg.size() < p.size() || mu.size() < p.size()) fail("gas PVT: columns differ in length");
    XYTable b{p, std::vector<double>(p.size())};
    XYTable bm{p, std::vector<double>(p.size())};
    for (std::size_t i = 0; i < p.size(); ++i) {
        b.y[i] = 1.0 / bg[i];
        bm.y[i] = 1.0 / (mu[i] * bg[i]);
    }
    checkPvtColumn(b, "gas PVT");
    invB = std::move(b);
    invBMu = std::move(bm);
}

void WetGasPvtTable::setPvtg(const std::vector<std::vector<double>>& rows) {
    if (rows.size() < 2) fail("*PVTG: at least two pressure nodes needed");

    const std::size_t n = rows.size();
    std::vector<double> pNodes, rvSatNodes;
    std::vector<Branch> nodes(n);
    for (std::size_t j = 0; j < n; ++j) {
        const std::vector<double>& r = rows[j];
        if (r.size() < 4 || (r.size() - 4) % 3 != 0) fail("*PVTG row: p Rv Bg mu [Rv Bg mu ...]");
        if (j > 0 && !(r[0] > pNodes.back())) fail("*PVTG: pressures must increase");
        pNodes.push_back(r[0]);
        rvSatNodes.push_back(r[1]);
        for (std::size_t t = 1; t + 2 < r.size(); t += 3) {
            const double rvv = r[t], bg = r[t + 1], mu = r[t + 2];
            if (!(bg > 0.0) || !(mu > 0.0)) fail("*PVTG: Bg and viscosity must be > 0");
            if (t > 1 && !(rvv < nodes[j].a.back())) {
                fail("*PVTG: undersaturated Rv must decrease along a pressure node");
            }
            nodes[j].push(rvv, bg, mu);
        }
    }

    // Complete nodes without undersaturated samples from the first richer node above only.
    for (std::size_t j = 0; j < n; ++j) {
        if (nodes[j].size() > 1) continue;
        const Branch* tpl = nullptr;
        for (std::size_t k = j + 1; k < n && !tpl; ++k) {
            if (nodes[k].size() > 1) tpl = &nodes[k];
        }
        if (!tpl) {
            fail("*PVTG: the last pressure node must have undersaturated rows (no node to extend node " +
                 std::to_string(j + 1) + " from)");
        }
        extendFrom(nodes[j], *tpl);
    }

    // Stored with Rv increasing: the saturated sample last.
    std::vector<std::vector<double>> rvOut(n), invBOut(n), invBMuOut(n);
    XYTable bSat{pNodes, {}}, bMuSat{pNodes, {}};
    for (std::size_t j = 0; j < n; ++j) {
        const Branch& node = nodes[j];
        for (std::size_t l = node.size(); l-- > 0;) {
            if (!rvOut[j].empty() && !(node.a[l] > rvOut[j].back())) {
                fail("*PVTG: Rv samples of a pressure node must be distinct");
            }
            rvOut[j].push_back(node.a[l]);
            invBOut[j].push_back(1.0 / node.b[l]);
            invBMuOut[j].push_back(1.0 / (node.mu[l] * node.b[l]));
        }
        bSat.y.push_back(invBOut[j].back());
        bMuSat.y.push_back(invBMuOut[j].back());
    }

    XYTable sat{pNodes, rvSatNodes};
    checkPvtColumn(sat, "*PVTG Rv_sat(p)");

    pressure = std::move(pNodes);
    rvSat = std::move(rvSatNodes);
    rv = std::move(rvOut);
    invB = std::move(invBOut);
    invBMu = std::move(invBMuOut);
    rvSatTable = std::move(sat);
    invBSat = std::move(bSat);
    invBMuSat = std::move(bMuSat);
}

}  // namespace zan
