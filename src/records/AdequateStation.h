#pragma once
// The copy of a usable station that the plot draws and the strain computations work on: its name,
// its position, displacement and errors in the computation frame (2D: the first axis northing-like,
// the second easting-like; 3D: the axes of the slice), the radius it is drawn with and the distance
// a neighbour search found it at. It has the accessors of Station for these fields and only them:
// a data set of millions of stations holds one such copy per usable station, at 144 bytes instead
// of the 208 of a full record.

#include <memory>
#include <string>
#include <vector>

#include "OptionalNumber.h"

namespace ostrel {

class AdequateStation {
public:
    using Number = OptionalNumber;

    const std::string& stationName() const { return stationName_; }
    void setStationName(std::string v) { stationName_ = std::move(v); }

    OSTREL_NUMBER_ACCESSORS(x1fp, setX1fp)
    OSTREL_NUMBER_ACCESSORS(x2fp, setX2fp)
    OSTREL_NUMBER_ACCESSORS(x3fp, setX3fp)
    OSTREL_NUMBER_ACCESSORS(u1, setU1)
    OSTREL_NUMBER_ACCESSORS(u2, setU2)
    OSTREL_NUMBER_ACCESSORS(u3, setU3)
    OSTREL_NUMBER_ACCESSORS(u1Err, setU1Err)
    OSTREL_NUMBER_ACCESSORS(u2Err, setU2Err)
    OSTREL_NUMBER_ACCESSORS(u3Err, setU3Err)
    OSTREL_NUMBER_ACCESSORS(radius, setRadius)
    // The correlation coefficient of the errors of u1 and u2 (absent: independent).
    OSTREL_NUMBER_ACCESSORS(u12Corr, setU12Corr)

    double distance() const { return distance_; }
    void setDistance(double v) { distance_ = v; }

    // Geographic data only (empty otherwise): the displacement of this station, in the computation
    // frame, under a unit rotation of the Earth about each of its three Earth-centred axes; nine
    // numbers, the three components (u1, u2, u3) for the x, then the y, then the z axis.
    const std::vector<double>& rotationBasis() const { return geographic_.get().rotationBasis; }
    void setRotationBasis(std::vector<double> v) {
        Geographic g = geographic_.get();
        g.rotationBasis = std::move(v);
        geographic_.set(std::move(g));
    }

    // Geographic data only (empty otherwise): the station's Earth-centred position in metres (x, y,
    // z), so that a fit can judge the stations' geometry on the ground rather than in the grid.
    const std::vector<double>& earthPosition() const { return geographic_.get().earthPosition; }
    void setEarthPosition(std::vector<double> v) {
        Geographic g = geographic_.get();
        g.earthPosition = std::move(v);
        geographic_.set(std::move(g));
    }

    bool operator==(const AdequateStation&) const = default;

private:
    struct Geographic {
        std::vector<double> rotationBasis, earthPosition;
        bool operator==(const Geographic&) const = default;
    };
    // The geographic numbers, held apart (plain data have none) and shared by the copies of the
    // station, which the neighbour searches make many of; compared by value.
    class SharedGeographic {
    public:
        const Geographic& get() const {
            static const Geographic none;
            return p_ ? *p_ : none;
        }
        void set(Geographic g) { p_ = std::make_shared<const Geographic>(std::move(g)); }
        bool operator==(const SharedGeographic& o) const { return get() == o.get(); }

    private:
        std::shared_ptr<const Geographic> p_;
    };

    std::string stationName_;
    Number x1fp_, x2fp_, x3fp_, u1_, u2_, u3_, u1Err_, u2Err_, u3Err_, radius_, u12Corr_;
    double distance_ = 0;
    SharedGeographic geographic_;
};

}  // namespace ostrel
