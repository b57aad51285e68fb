"""An independent horizontal strain-rate fit of GNSS velocities, for checking ostrel-cli.

It shares nothing with the program but the ellipsoid: positions go to Earth-centred coordinates
with pyproj, the rigid rotation of the Earth that best fits the velocities (an Euler vector) is
taken out in those coordinates, the remaining velocities (as Earth-centred vectors) and the
positions are projected on the plane tangent to the ellipsoid at the network's centre and fitted
there by weighted least squares (numpy) as a uniform gradient, and the Euler vector's spin about
the local vertical is put back into the rotation. It uses no map projection, so it differs from a
fit in a projection grid only to the order of the network's curvature: for a network several
hundred kilometres wide, about a part in a thousand and a tenth of a degree.
"""

import math

import numpy as np
import pyproj


def read_station_file(path):
    """Stations (name, lon, lat, ve, vn, se, sn) of an `Xe 2 LL` file (columns: name, lon, lat,
    ve, se, vn, sn)."""
    rows = []
    with open(path) as f:
        header = f.readline().split()
        assert header[:3] == ["Xe", "2", "LL"], header
        for line in f:
            parts = line.split()
            if len(parts) < 7:
                continue
            lon, lat, ve, se, vn, sn = map(float, parts[1:7])
            rows.append((parts[0], lon, lat, ve, vn, se, sn))
    return rows


def enu_axes(lon, lat):
    lo, la = math.radians(lon), math.radians(lat)
    east = np.array([-math.sin(lo), math.cos(lo), 0.0])
    north = np.array([-math.sin(la) * math.cos(lo), -math.sin(la) * math.sin(lo), math.cos(la)])
    up = np.array([math.cos(la) * math.cos(lo), math.cos(la) * math.sin(lo), math.sin(la)])
    return east, north, up


def whitened(blocks):
    """Stacks (design rows, observations, 2 x 2 covariance) per station, each multiplied by the
    inverse of its covariance's Cholesky factor, so that ordinary least squares on the result is
    the generalised least-squares fit."""
    rows, rhs = [], []
    for A, b, C in blocks:
        Linv = np.linalg.inv(np.linalg.cholesky(C))
        rows.append(Linv @ A)
        rhs.append(Linv @ b)
    return np.vstack(rows), np.concatenate(rhs)


def strain_rate(stations, corr=None):
    """emax, emin, azimuth of emax (degrees from true north, 0..180), max shear, dilatation, the
    rotation (radians, clockwise seen from above positive, as the program reports it) and the
    velocity gradient (2x2, east and north) of the best fit to `stations`. `corr`, when given,
    holds each station's correlation of its east and north errors: the fits then weigh each
    station by its full 2 x 2 covariance."""
    lon = np.array([s[1] for s in stations])
    lat = np.array([s[2] for s in stations])
    ve = np.array([s[3] for s in stations])
    vn = np.array([s[4] for s in stations])
    se = np.array([s[5] for s in stations])
    sn = np.array([s[6] for s in stations])

    to_ecef = pyproj.Transformer.from_crs("EPSG:4979", "EPSG:4978", always_xy=True)
    x, y, z = to_ecef.transform(lon, lat, np.zeros_like(lon))
    pos = np.column_stack([x, y, z])
    axes = [enu_axes(a, b) for a, b in zip(lon, lat)]

    rho = np.zeros_like(lon) if corr is None else np.asarray(corr, float)
    cov = [np.array([[se[k] ** 2, rho[k] * se[k] * sn[k]], [rho[k] * se[k] * sn[k], sn[k] ** 2]])
           for k in range(len(lon))]

    # Euler vector: v_k = (w x p_k) . (east_k, north_k), weighted by the errors.
    blocks = []
    for k, (e, n, _) in enumerate(axes):
        # (w x p).a = w.(p x a)
        blocks.append((np.array([np.cross(pos[k], e), np.cross(pos[k], n)]), np.array([ve[k], vn[k]]), cov[k]))
    Aw, bw = whitened(blocks)
    omega = np.linalg.lstsq(Aw, bw, rcond=None)[0]
    A = np.vstack([blk[0] for blk in blocks])
    b = np.concatenate([blk[1] for blk in blocks])
    residual = b - A @ omega
    re, rn = residual[0::2], residual[1::2]

    # The rest in the plane tangent to the ellipsoid at the centre of the longitude-latitude box
    # (where the program reports its best fit): positions and residual velocities, as Earth-centred
    # vectors, projected on that plane's east and north axes.
    lon0 = 0.5 * (lon.min() + lon.max())
    lat0 = 0.5 * (lat.min() + lat.max())
    p0 = np.array(to_ecef.transform(lon0, lat0, 0.0))
    e0, n0, up0 = enu_axes(lon0, lat0)

    # Uniform field: v = t + L x, both components, weighted by each station's covariance carried
    # onto the plane's axes (R C R^T).
    blocks = []
    for k, (e, n, _) in enumerate(axes):
        v = re[k] * e + rn[k] * n
        px, py = (pos[k] - p0) @ e0, (pos[k] - p0) @ n0
        R = np.array([[e @ e0, n @ e0], [e @ n0, n @ n0]])
        blocks.append((np.array([[1, 0, px, py, 0, 0], [0, 1, 0, 0, px, py]], float),
                       np.array([v @ e0, v @ n0]), R @ cov[k] @ R.T))
    Dw, ow = whitened(blocks)
    p = np.linalg.lstsq(Dw, ow, rcond=None)[0]
    L = np.array([[p[2], p[3]], [p[4], p[5]]])

    sym = 0.5 * (L + L.T)
    # Counter-clockwise spin of the field, the Euler vector's included.
    up_spin = float(omega @ up0)
    spin = 0.5 * (L[1, 0] - L[0, 1]) + up_spin
    # The velocity gradient (row: component east, north; column: d/d east, d/d north) with the
    # Euler vector's spin about the local vertical put back: d(v_e)/dn = -w, d(v_n)/de = w.
    gradient = L + up_spin * np.array([[0.0, -1.0], [1.0, 0.0]])
    values, vectors = np.linalg.eigh(sym)
    emin, emax = values[0], values[1]
    vx, vy = vectors[:, 1]
    trend = math.degrees(math.atan2(vx, vy)) % 180.0
    return {
        "emax": emax,
        "emin": emin,
        "trend": trend,
        "max_shear": 0.5 * (emax - emin),
        "dilatation": emax + emin,
        "rotation_clockwise": -spin,
        "gradient": gradient,
    }
