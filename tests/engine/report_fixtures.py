#!/usr/bin/python3
"""Independent computation of the calculation reports expected by ReportTest.cpp.

Written from the description of the method, not from the C++ code: least squares by numpy,
eigenvectors by the cyclic Jacobi method (whose eigenvector signs fix the printed trends), and
the text layout. Run with /usr/bin/python3 and paste the output into ReportTest.cpp.
"""
import math
import numpy as np

RAD = 57.29577951308232
PI = 3.141592653589793


def jacobi(m):
    n = len(m)
    a = [row[:] for row in m]
    v = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    d = [a[i][i] for i in range(n)]
    b = d[:]
    z = [0.0] * n
    for sweep in range(1, 51):
        sm = sum(abs(a[p][q]) for p in range(n - 1) for q in range(p + 1, n))
        if sm == 0.0:
            return d, v
        tresh = 0.2 * sm / (n * n) if sweep < 4 else 0.0
        for p in range(n - 1):
            for q in range(p + 1, n):
                g = 100.0 * abs(a[p][q])
                if sweep > 4 and abs(d[p]) + g == abs(d[p]) and abs(d[q]) + g == abs(d[q]):
                    a[p][q] = 0.0
                elif abs(a[p][q]) > tresh:
                    h = d[q] - d[p]
                    if abs(h) + g == abs(h):
                        t = a[p][q] / h
                    else:
                        theta = 0.5 * h / a[p][q]
                        t = 1.0 / (abs(theta) + math.sqrt(1.0 + theta * theta))
                        if theta < 0.0:
                            t = -t
                    c = 1.0 / math.sqrt(1 + t * t)
                    s = t * c
                    tau = s / (1.0 + c)
                    h = t * a[p][q]
                    z[p] -= h; z[q] += h; d[p] -= h; d[q] += h
                    a[p][q] = 0.0

                    def rot(M, i, j, k, l):
                        g2, h2 = M[i][j], M[k][l]
                        M[i][j] = g2 - s * (h2 + g2 * tau)
                        M[k][l] = h2 + s * (g2 - h2 * tau)
                    for j in range(p):
                        rot(a, j, p, j, q)
                    for j in range(p + 1, q):
                        rot(a, p, j, j, q)
                    for j in range(q + 1, n):
                        rot(a, p, j, q, j)
                    for j in range(n):
                        rot(v, j, p, j, q)
        for i in range(n):
            b[i] += z[i]; d[i] = b[i]; z[i] = 0.0
    raise RuntimeError("jacobi")


def principal(E, frame_f):
    n = len(E)
    d, v = jacobi(E)
    # selection sort, descending, last of equal values wins
    for i in range(n - 1):
        k, p = i, d[i]
        for j in range(i + 1, n):
            if d[j] >= p:
                k, p = j, d[j]
        if k != i:
            d[k] = d[i]; d[i] = p
            for r in range(n):
                v[r][i], v[r][k] = v[r][k], v[r][i]
    out = []
    for k in range(n):
        lam = d[k]
        c1, c2 = v[0][k], v[1][k]
        c3 = v[2][k] if n == 3 else 0.0
        ext = math.sqrt(1.0 / (1.0 - 2.0 * lam)) - 1.0 if frame_f else math.sqrt(1.0 + 2.0 * lam) - 1.0
        pl = math.asin(c3) * RAD if n == 3 else 0.0
        if abs(c1) < 0.0001:
            tr = 4.71238898038469 if c2 < 0 else 1.5707963267948966
        else:
            tr = math.atan(c2 / c1) + (PI if c1 < 0 else 0.0)
        if pl < 0:
            pl = -pl; tr += PI
        if tr < 0:
            tr += 6.283185307179586
        if tr >= 6.283185307179586:
            tr -= 6.283185307179586
        out.append((ext, tr * RAD, pl))
    return out


def strain_tensor(L, frame_f):
    n = len(L)
    E = [[0.5 * (L[i][j] + L[j][i]) for j in range(n)] for i in range(n)]
    for i in range(n):
        for j in range(n):
            for k in range(n):
                term = 0.5 * L[k][i] * L[k][j]
                E[i][j] = E[i][j] - term if frame_f else E[i][j] + term
    return E


def frame_matrix(T, P):
    t, p = T / RAD, P / RAD
    sT, cT, sP, cP = math.sin(t), math.cos(t), math.sin(p), math.cos(p)
    return [[sP * sT, sP * cT, cP], [cT, -sT, 0.0], [cP * sT, cP * cT, -sP]]


def to_ref(v, A):
    return [sum(A[k][i] * v[k] for k in range(3)) for i in range(3)]


def tensor_to_ref(T, A):
    R = []
    for i in range(3):
        for j in range(3):
            s = 0.0
            for k in range(3):
                for l in range(3):
                    s += A[k][i] * T[3 * k + l] * A[l][j]
            R.append(s)
    return R


def line_from_dircos(c):
    c = [0.0 if abs(x) < 1e-5 else x for x in c]
    c = [math.copysign(1.0, x) if abs(x) > 1 else x for x in c]
    if c[0] != 0:
        tr = math.atan(c[1] / c[0]) * RAD + (180.0 if c[0] < 0 else 0.0)
    else:
        tr = 90.0 if c[1] >= 0 else 270.0
    pl = math.asin(c[2]) * RAD
    if pl < 0:
        tr += 180.0; pl = -pl
    if tr < 0:
        tr += 360.0
    if tr >= 360.0:
        tr -= 360.0
    return tr, pl


def dir_to_ref(tr, pl, A):
    t, p = tr / RAD, pl / RAD
    c = [math.cos(t) * math.cos(p), math.sin(t) * math.cos(p), math.sin(p)]
    r = to_ref(c, A)
    return line_from_dircos([r[1], r[0], -r[2]])


def report(names, X, U, S, d, frame_f, one_sigma, date, min_error):
    N = len(names)
    m = d * d + d
    rows, ys, sg = [], [], []
    for k in range(N):
        for i in range(d):
            r = [0.0] * m
            r[i] = 1.0
            for j in range(d):
                r[d + i * d + j] = X[k][j]
            rows.append(r); ys.append(U[k][i]); sg.append(S[k][i] if S[k][i] > 0 else min_error)
    A = np.array(rows) / np.array(sg)[:, None]
    b = np.array(ys) / np.array(sg)
    a, *_ = np.linalg.lstsq(A, b, rcond=None)
    cov = np.linalg.inv(A.T @ A)
    chi = float(np.sum(((np.array(ys) - np.array(rows) @ a) / np.array(sg)) ** 2))
    sa = np.sqrt(np.diag(cov)) * (1.0 if one_sigma else 2.0)
    L = [[a[d + i * d + j] for j in range(d)] for i in range(d)]
    SL = [[sa[d + i * d + j] for j in range(d)] for i in range(d)]
    Lp = [[L[i][j] + SL[i][j] for j in range(d)] for i in range(d)]
    E, EE = strain_tensor(L, frame_f), strain_tensor(Lp, frame_f)
    P, PE = principal(E, frame_f), principal(EE, frame_f)
    P = [list(x) for x in P]; PE = [list(x) for x in PE]
    P[0][0] = min(P[0][0], 10.0); PE[0][0] = min(PE[0][0], 10.0)
    l1, l3 = (1 + P[0][0]) ** 2, (1 + P[-1][0]) ** 2
    l1e, l3e = (1 + PE[0][0]) ** 2, (1 + PE[-1][0]) ** 2
    maxsh = (l1 - l3) / (2 * math.sqrt(l1 * l3))
    maxshe = abs((l1e - l3e) / (2 * math.sqrt(l1e * l3e)) - maxsh)
    maxshor = math.atan(math.sqrt(l3 / l1)) * RAD if frame_f else 45.0
    maxshore = abs(math.atan(math.sqrt(l3e / l1e)) * RAD - maxshor) if frame_f else 0.0
    prod = lambda Q: math.prod(1 + q[0] for q in Q) - 1
    dil, dile = prod(P), abs(prod(PE) - prod(P))
    W = lambda M: (0.5 * (M[2][1] - M[1][2]) if d == 3 else 0.0,
                   0.5 * (M[0][2] - M[2][0]) if d == 3 else 0.0,
                   0.5 * (M[1][0] - M[0][1]))
    w, we = W(L), W(Lp)
    if d == 2:
        rot, rote, axis = w[2] * RAD, abs(we[2] * RAD - w[2] * RAD), (0.0, 90.0)
    else:
        M, ME = math.sqrt(sum(x * x for x in w)), math.sqrt(sum(x * x for x in we))
        u = [x / M for x in w]
        pl = math.asin(u[2]) * RAD
        tr = math.atan(u[1] / u[0]) + (PI if u[0] < 0 else 0) if abs(u[0]) >= 1e-4 else PI / 2 + (PI if u[1] < 0 else 0)
        if pl < 0:
            tr += PI; pl = -pl; M = -M; ME = -ME
        tr = tr + 2 * PI if tr < 0 else tr
        rot, rote, axis = M * RAD, abs(ME * RAD - M * RAD), (tr * RAD, pl)

    Av = frame_matrix(0.0, 90.0)
    pad = lambda v: list(v) + [0.0] * (3 - len(v))
    t = to_ref(pad(a[:d]), Av)
    # Errors are magnitudes: the frame change may flip their sign, so they are shown as absolute values.
    te = [abs(x) for x in to_ref(pad(sa[:d]), Av)]
    T9 = lambda M: [M[i][j] if i < d and j < d else 0.0 for i in range(3) for j in range(3)]
    g = tensor_to_ref(T9(L), Av)
    ge = [abs(x) for x in tensor_to_ref(T9(SL), Av)]
    e = tensor_to_ref(T9(E), Av)
    idx = [0, 1, 2] if d == 3 else [0, None, 1]
    dirs = [dir_to_ref(P[i][1], P[i][2], Av) if i is not None else (0.0, 0.0) for i in idx]
    dirse = [dir_to_ref(PE[i][1], PE[i][2], Av) if i is not None else (0.0, 0.0) for i in idx]
    rax = dir_to_ref(axis[0], axis[1], Av)
    deg = "\u00b0"

    r = f"{date}. {d}D Strain calculation:\n\n"
    r += "Reference frame = Deformed configuration\n\n" if frame_f else "Reference frame = Undeformed configuration\n\n"
    r += "Total number of stations = %d\n\n" % N
    r += "Stations name: " + " - ".join(names[:50]) + (" - ...Too many stations to write\n\n" if N > 50 else "\n\n")
    r += "Chi squared for least squares fit = %.6f " % chi
    r += "(1 sigma errors shown below)\n\n" if one_sigma else "(2 sigma errors shown below)\n\n"
    r += "Cartesian components of translation vector:\n"
    r += "\t%e ± %e      %e ± %e" % (t[0], te[0], t[1], te[1])
    if d == 3:
        r += "      %e ± %e" % (t[2], te[2])
    r += "\n\n"
    r += "Displacement gradient tensor:\n"
    for i in range(d):
        r += "\t" + "      ".join("%e ± %e" % (g[3 * i + j], ge[3 * i + j]) for j in range(d)) + "\n"
    r += "\n"
    r += "Eulerian strain tensor:\n" if frame_f else "Lagrangian strain tensor:\n"
    for i in range(d):
        r += "\t" + "      ".join("%e" % e[3 * i + j] for j in range(d)) + "\n"
    r += "\n"
    r += "Magnitude and orientation (trend and plunge) of principal extensions:\n"
    if d == 2:
        r += "emax:\t%e ± %e      %.2f%s ± %.2f%s      0.0%s \n" % (
            P[0][0], abs(PE[0][0] - P[0][0]), dirs[0][0], deg, abs(dirse[0][0] - dirs[0][0]), deg, deg)
        r += "emin:\t%e ± %e      %.2f%s ± %.2f%s      0.0%s\n\n" % (
            P[1][0], abs(PE[1][0] - P[1][0]), dirs[2][0], deg, abs(dirse[2][0] - dirs[2][0]), deg, deg)
    else:
        for name, i in (("emax", 0), ("eint", 1), ("emin", 2)):
            r += "%s:\t%e ± %e      %.2f%s ± %.2f%s      %.2f%s ± %.2f%s\n" % (
                name, P[i][0], abs(PE[i][0] - P[i][0]), dirs[i][0], deg, abs(dirse[i][0] - dirs[i][0]), deg,
                dirs[i][1], deg, abs(dirse[i][1] - dirs[i][1]), deg)
        r += "\n"
    r += "Maximum shear strain magnitude:\n"
    r += "\t%e ± %e \tat %.2f ± %.2f%s to maximum principal strain axis\n\n" % (maxsh, maxshe, maxshor, maxshore, deg)
    r += "Volume strain (dilatation; -ve = excess shortening): \n"
    r += "\t%e ± %e\n\n" % (dil, dile)
    r += "Infinitesimal rotation axis (clockwise +ve): \n"
    r += "\tTrend = %.2f%s;  Plunge = %.2f%s;  Magnitude = %e ± %e\n\n" % (rax[0], deg, rax[1], deg, rot, rote)
    r += "=" * 88 + "\n\n\n"
    return r


def c_literal(text):
    out = []
    for line in text.split("\n"):
        out.append(line)
    body = "\\n\"\n        \"".join(x.replace("\\", "\\\\").replace("\"", "\\\"").replace("\t", "\\t") for x in out)
    return "\"" + body + "\""


# 2D: four stations, x1 north and x2 east as the engine sees them, one displacement off the
# uniform field, one zero error replaced by the minimum error.
X2 = [[0.0, 0.0], [1000.0, 0.0], [0.0, 1500.0], [1200.0, 900.0]]
L2 = [[1e-4, 2e-5], [-1e-5, -5e-5]]
t2 = [0.01, -0.02]
U2 = [[t2[i] + sum(L2[i][j] * x[j] for j in range(2)) for i in range(2)] for x in X2]
U2[3][0] += 0.001
S2 = [[0.002, 0.002], [0.002, 0.0], [0.002, 0.002], [0.002, 0.002]]
print(c_literal(report(["A", "B", "C", "D"], X2, U2, S2, 2, False, True, "DATE", 0.001)))

# 3D: five stations, deformed frame, two-sigma errors.
X3 = [[0.0, 0.0, 0.0], [1000.0, 0.0, 100.0], [0.0, 1500.0, -50.0], [1200.0, 900.0, 300.0], [-400.0, 700.0, 800.0]]
L3 = [[1e-4, 2e-5, -3e-5], [-1e-5, -5e-5, 4e-5], [2e-5, 1e-5, 3e-5]]
t3 = [0.01, -0.02, 0.005]
U3 = [[t3[i] + sum(L3[i][j] * x[j] for j in range(3)) for i in range(3)] for x in X3]
U3[2][2] += 0.002
S3 = [[0.002, 0.002, 0.004]] * 5
print(c_literal(report(["P1", "P2", "P3", "P4", "P5"], X3, U3, S3, 3, True, False, "DATE", 0.001)))
