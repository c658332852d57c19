#!/usr/bin/python3
"""Writes the reference rows of the prior-quantile tests (parameter_space_test.cpp) with scipy.

Run with the Debian python3 and python3-scipy: /usr/bin/python3 tests/hm/quantile_rows.py. The output
is pasted into the test's tables; the test itself does not need python.
"""

import math

from scipy import special, stats

NDTRI_P = [1e-300, 1e-200, 1e-100, 1e-50, 1e-20, 1e-10, 1e-5, 1e-3, 0.02, 0.02425, 0.1, 0.3, 0.5,
           0.7, 0.9, 0.975, 0.97575, 0.99, 1 - 1e-6, 1 - 1e-10, 1 - 1e-16]

# (low, high, mean or median or mode, sd or sdln)
NORMAL = [(0.0, 1.0, 0.5, 0.2), (10.0, 20.0, 12.0, 5.0), (-3.0, 1.0, 0.0, 1.0)]
LOGNORMAL = [(1.0, 100.0, 10.0, 1.0), (0.5, 4.0, 2.0, 0.3)]
TRIANGULAR = [(0.0, 1.0, 0.3), (2.0, 5.0, 5.0), (-1.0, 1.0, -1.0)]
PRIOR_P = [0.001, 0.1, 0.25, 0.5, 0.8, 0.999]


def main():
    print("// normalQuantile: p, scipy.special.ndtri(p)")
    for p in NDTRI_P:
        print(f"{{{p!r}, {float(special.ndtri(p))!r}}},")
    print("// truncated normal: low, high, mean, sd, p, scipy.stats.truncnorm.ppf")
    for low, high, m, s in NORMAL:
        for p in PRIOR_P:
            x = stats.truncnorm.ppf(p, (low - m) / s, (high - m) / s, loc=m, scale=s)
            print(f"{{{low!r}, {high!r}, {m!r}, {s!r}, {p!r}, {float(x)!r}}},")
    print("// truncated log-normal: low, high, median, sdln, p, scipy.stats.lognorm.ppf")
    for low, high, med, s in LOGNORMAL:
        fa = stats.lognorm.cdf(low, s, scale=med)
        fb = stats.lognorm.cdf(high, s, scale=med)
        for p in PRIOR_P:
            x = stats.lognorm.ppf(fa + p * (fb - fa), s, scale=med)
            print(f"{{{low!r}, {high!r}, {med!r}, {s!r}, {p!r}, {float(x)!r}}},")
    print("// triangular: low, high, mode, p, scipy.stats.triang.ppf")
    for low, high, mode in TRIANGULAR:
        for p in PRIOR_P:
            x = stats.triang.ppf(p, (mode - low) / (high - low), loc=low, scale=high - low)
            print(f"{{{low!r}, {high!r}, {mode!r}, {p!r}, {float(x)!r}}},")
    assert math.isclose(special.ndtri(0.975), 1.959963984540054, rel_tol=1e-15)


if __name__ == "__main__":
    main()
