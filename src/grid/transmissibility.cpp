/*
 * Turns the contact between two cells into a connection record, and a cell's outer face into a
 * boundary record. For a connection, one half transmissibility is computed per cell, both are
 * scaled by area factors, joined harmonically and then multiplied. The record goes straight into
 * the grid, or into a ConnectionLists when the builder was given one. In that case the grid and
 * the face table stay unchanged until joinConnectionLists copies the lists over and shifts their
 * local indices to grid indices.
 */
#include "grid/transmissibility.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/team_pages.hpp"
#include "grid/vec3.hpp"

namespace zan {

using namespace vec;

namespace {

// An empty array means the property was not supplied, so `absent` stands in for it; otherwise the
// array is indexed by global cell.
double valueOr(const std::vector<double>& v, std::int32_t g, double absent) {
    return v.empty() ? absent : v[static_cast<std::size_t>(g)];
}

const std::vector<double>& multiplierList(const Grid::BuildInput& in, int axis) {
    return axis == 0 ? in.transI : (axis == 1 ? in.transJ : in.transK);
}

}  // namespace

ConnectionBuilder::ConnectionBuilder(Grid& grid, const Grid::BuildInput& input,
                                     const std::vector<Vec3>& cellCentres,
                                     std::vector<std::int32_t>* faceTable, ConnectionLists* lists)
    : grid_(grid),
      input_(input),
      centres_(cellCentres),
      faceTable_(faceTable),
      lists_(lists),
      dualHalf_(input.dualHalf) {}

ConnectionBuilder::Half ConnectionBuilder::halfTransmissibility(std::int32_t g, int axis, int side,
                                                                const FaceGeometry& face) const {
    Vec3 faceCentre = face.centroid;
    if (input_.transScheme == 1) {
        // Corner-mean scheme: the centre of the cell's whole face, even for a piece of it.
        const FacePoints p = faceCorners(grid_.corners[static_cast<std::size_t>(g)], axis, side);
        faceCentre = scale(add(add(p[0], p[1]), add(p[2], p[3])), 0.25);
    }
    const Vec3 d = sub(faceCentre, centres_[static_cast<std::size_t>(g)]);
    Vec3 n = side == 0 ? scale(face.areaVector, -1.0) : face.areaVector;
    // After this flip n lies on the same side as d, so geom cannot depend on the face's
    // orientation. The tensor form of trans can still go negative: n = (1, 1, 0), d = (2, -1, 0)
    // and k = (1, 10, 0) sum to 2 - 10 = -8, although dot(n, d) is 1.
    if (dot(n, d) < 0.0) n = scale(n, -1.0);
    const double len2 = dot(d, d);
    Half h;
    // A face centre that coincides with the cell centre gives two zero halves instead of a
    // division by zero.
    if (!(len2 > 0.0)) return h;
    h.geom = std::fabs(dot(n, d)) / len2;

    const double ntg = valueOr(input_.netToGross, g, 1.0);
    const Vec3 k = {valueOr(input_.permI, g, 0.0) * ntg, valueOr(input_.permJ, g, 0.0) * ntg,
                    valueOr(input_.permK, g, 0.0)};
    if (input_.transScheme == 1) {
        h.trans = k[static_cast<std::size_t>(axis)] * h.geom;
    } else {
        // Two-point flux through a full tensor diagonal; negative on strongly skewed cells.
        h.trans = (n[0] * k[0] * d[0] + n[1] * k[1] * d[1] + n[2] * k[2] * d[2]) / len2;
    }
    return h;
}

void ConnectionBuilder::addConnection(std::int32_t a, std::int32_t b, int axis, const FaceGeometry& faceA,
                                      const FaceGeometry& faceB, bool nonNeighbour) {
    const Half ha = halfTransmissibility(a, axis, 1, faceA);
    const Half hb = halfTransmissibility(b, axis, 0, faceB);
    // The value before area factors, needed only to scale the area further down. A half that is
    // zero or negative blocks the flow.
    const double plain = (ha.trans > 0.0 && hb.trans > 0.0) ? 1.0 / (1.0 / ha.trans + 1.0 / hb.trans) : 0.0;

    // Slots 0 to 2 hold the factors of a cell's plus faces and 3 to 5 those of its minus faces, so
    // a and b read different slots for the same axis.
    const double fa = areaFactor(a, axis);
    const double fb = areaFactor(b, axis + 3);
    const double ta = ha.trans * fa, ga = ha.geom * fa;
    const double tb = hb.trans * fb, gb = hb.geom * fb;

    double area = 0.5 * (faceA.area + faceB.area);
    const Vec3 centre = scale(add(faceA.centroid, faceB.centroid), 0.5);

    double mult = valueOr(multiplierList(input_, axis), a, 1.0);
    if (input_.connectionMultiplier) mult *= input_.connectionMultiplier(a, b, axis, nonNeighbour);

    double trans = 0.0;
    if (ta > 0.0 && tb > 0.0) {
        const double scaled = 1.0 / (1.0 / ta + 1.0 / tb);
        trans = mult * scaled;
        // The area follows the area factors but not the multipliers. Halves of 2 and 2 give a
        // plain value of 1; factors of 0.5 on both give 0.5, so the area is halved.
        if (plain > 0.0) area *= scaled / plain;
    } else if (plain > 0.0) {
        area = 0.0;
    }
    if (!(trans > 0.0) && !(ga > 0.0)) return;

    PlacedConnection c;
    c.cell1 = grid_.globalToActive[static_cast<std::size_t>(a)];
    c.cell2 = grid_.globalToActive[static_cast<std::size_t>(b)];
    c.kind = nonNeighbour ? ConnectionKind::NonNeighbour : alongAxis(axis);
    c.trans = trans;
    c.area = area;
    c.centre = centre;
    c.geomFactor1 = ga;
    c.geomFactor2 = gb;
    if (lists_ != nullptr) {
        lists_->connections.push_back(c);
        lists_->centres.push_back(c.centre);
        if (nonNeighbour) {
            ++lists_->nonNeighbours;
        } else if (faceTable_ != nullptr) {
            // The index counts within this list only, and the join adds the list's offset. Cell 5
            // along axis 2 has slot 17.
            lists_->faceSlots.emplace_back(3 * static_cast<std::size_t>(a) + axis,
                                           static_cast<std::int32_t>(lists_->connections.size() - 1));
        }
        return;
    }
    grid_.addConnection(c);
    if (nonNeighbour) {
        ++grid_.nonNeighbourCount;
    } else if (faceTable_ != nullptr) {
        (*faceTable_)[3 * static_cast<std::size_t>(a) + axis] =
            static_cast<std::int32_t>(grid_.connections.size() - 1);
    }
}

void ConnectionBuilder::addBoundaryFace(std::int32_t g, int axis, int side) {
    const FaceGeometry face = cellFace(grid_.corners[static_cast<std::size_t>(g)], axis, side);
    const double f = areaFactor(g, side == 1 ? axis : axis + 3);
    const Vec3 d = sub(face.centroid, centres_[static_cast<std::size_t>(g)]);
    const double len2 = dot(d, d);
    BoundaryFace bf;
    bf.cell = grid_.globalToActive[static_cast<std::size_t>(g)];
    bf.axis = axis;
    bf.side = side == 1 ? 1 : -1;
    bf.area = f * face.area;
    bf.centre = face.centroid;
    bf.geomFactor = len2 > 0.0 ? f * std::fabs(dot(face.areaVector, d)) / len2 : 0.0;
    (lists_ != nullptr ? lists_->boundaryFaces : grid_.boundaryFaces).push_back(bf);
}

void joinConnectionLists(Grid& grid, const std::vector<ConnectionLists>& lists,
                         std::vector<std::int32_t>* faceTable) {
    // Where each list's connections and faces go in the joined lists.
    std::vector<std::size_t> connectionAt(lists.size()), faceAt(lists.size());
    // Counting starts after what the grid already holds: with 10 connections there and lists of 4,
    // 0 and 3, the lists start at 10, 14 and 14 and the total is 17.
    std::size_t connections = grid.connections.size(), faces = grid.boundaryFaces.size();
    for (std::size_t k = 0; k < lists.size(); ++k) {
        connectionAt[k] = connections;
        faceAt[k] = faces;
        connections += lists[k].connections.size();
        faces += lists[k].boundaryFaces.size();
    }
    // The joined lists' fresh pages are faulted in on the team, and the lists are copied into their
    // places on the team; the sizes set here only write the new elements once.
    reserveOnTeam(grid.connections, connections);
    reserveOnTeam(grid.boundaryFaces, faces);
    // Levels the centres with the existing connections, padding with zero vectors, so that one
    // index serves both lists. It must run before connections is resized, because it reads the old
    // size.
    grid.connectionCentres.resize(grid.connections.size(), Vec3{});
    reserveOnTeam(grid.connectionCentres, connections);
    grid.connections.resize(connections);
    grid.connectionCentres.resize(connections);
    grid.boundaryFaces.resize(faces);
    // Each list is copied into a range of its own, so the threads need no lock. The loop runs
    // serially for a single list or when already inside a parallel region.
    const auto count = static_cast<std::int64_t>(lists.size());
#pragma omp parallel for schedule(dynamic, 1) if (count > 1 && !omp_in_parallel())
    for (std::int64_t k = 0; k < count; ++k) {
        const ConnectionLists& l = lists[static_cast<std::size_t>(k)];
        const auto at = static_cast<std::ptrdiff_t>(connectionAt[static_cast<std::size_t>(k)]);
        std::copy(l.connections.begin(), l.connections.end(), grid.connections.begin() + at);
        std::copy(l.centres.begin(), l.centres.end(), grid.connectionCentres.begin() + at);
        std::copy(
            l.boundaryFaces.begin(), l.boundaryFaces.end(),
            grid.boundaryFaces.begin() + static_cast<std::ptrdiff_t>(faceAt[static_cast<std::size_t>(k)]));
    }
    // This pass is serial, so if two lists name the same slot the later list wins, whatever the
    // thread timing was.
    for (std::size_t k = 0; k < lists.size(); ++k) {
        const ConnectionLists& l = lists[k];
        if (faceTable != nullptr) {
            const auto offset = static_cast<std::int32_t>(connectionAt[k]);
            for (const auto& [slot, index] : l.faceSlots) (*faceTable)[slot] = offset + index;
        }
        grid.nonNeighbourCount += l.nonNeighbours;
    }
}

}  // namespace zan
