#pragma once
// The published coefficients of IAPWS-IF97 (regions 1, 2 and 4) and of the IAPWS 2008 viscosity, and
// the region-4 equations on any value type (double or AD), shared by if97.cpp and if97_impl.hpp.
#include <cmath>

namespace zan::thermo::if97 {

inline constexpr double kGasConstant = 461.526;   // J/(kg K), regions 1 and 2
inline constexpr double kRegion1PStar = 16.53e6;  // Pa
inline constexpr double kRegion1TStar = 1386.0;   // K
inline constexpr double kRegion2PStar = 1e6;      // Pa
inline constexpr double kRegion2TStar = 540.0;    // K

// Region 1: gamma = sum n (7.1 - pi)^I (tau - 1.222)^J.
inline constexpr int kRegion1I[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1,  1,  1,  2,  2,  2,
                                    2, 2, 3, 3, 3, 4, 4, 4, 5, 8, 8, 21, 23, 29, 30, 31, 32};
inline constexpr int kRegion1J[] = {-2, -1, 0,  1, 2, 3,  4,  5,  -9, -7,  -1, 0,   1,   3,   -3,  0,   1,
                                    3,  17, -4, 0, 6, -5, -2, 10, -8, -11, -6, -29, -31, -38, -39, -40, -41};
inline constexpr double kRegion1N[] = {
    0.14632971213167,     -0.84548187169114,    -3.756360367204,      3.3855169168385,
    -0.95791963387872,    0.15772038513228,     -0.016616417199501,   0.00081214629983568,
    0.00028319080123804,  -0.00060706301565874, -0.018990068218419,   -0.032529748770505,
    -0.021841717175414,   -5.283835796993e-05,  -0.00047184321073267, -0.00030001780793026,
    4.7661393906987e-05,  -4.4141845330846e-06, -7.2694996297594e-16, -3.1679644845054e-05,
    -2.8270797985312e-06, -8.5205128120103e-10, -2.2425281908e-06,    -6.5171222895601e-07,
    -1.4341729937924e-13, -4.0516996860117e-07, -1.2734301741641e-09, -1.7424871230634e-10,
    -6.8762131295531e-19, 1.4478307828521e-20,  2.6335781662795e-23,  -1.1947622640071e-23,
    1.8228094581404e-24,  -9.3537087292458e-26};

// Region 2, ideal-gas part: ln(pi) + sum n tau^J.
inline constexpr int kRegion2IdealJ[] = {0, 1, -5, -4, -3, -2, -1, 2, 3};
inline constexpr double kRegion2IdealN[] = {-9.6927686500217,  10.086655968018,   -0.005608791128302,
                                            0.071452738081455, -0.40710498223928, 1.4240819171444,
                                            -4.383951131945,   -0.28408632460772, 0.021268463753307};

// Region 2, residual part: sum n pi^I (tau - 0.5)^J.
inline constexpr int kRegion2I[] = {1,  1,  1,  1,  1,  2,  2,  2,  2,  2,  3,  3,  3, 3,  3,
                                    4,  4,  4,  5,  6,  6,  6,  7,  7,  7,  8,  8,  9, 10, 10,
                                    10, 16, 16, 18, 20, 20, 20, 21, 22, 23, 24, 24, 24};
inline constexpr int kRegion2J[] = {0,  1,  2,  3,  6,  1,  2,  4,  7,  36, 0,  1,  3,  6, 35,
                                    1,  2,  3,  7,  3,  16, 35, 0,  11, 25, 8,  36, 13, 4, 10,
                                    14, 29, 50, 57, 20, 35, 48, 21, 53, 39, 26, 40, 58};
inline constexpr double kRegion2N[] = {
    -0.0017731742473213,  -0.017834862292358,   -0.045996013696365,   -0.057581259083432,
    -0.05032527872793,    -3.3032641670203e-05, -0.00018948987516315, -0.0039392777243355,
    -0.043797295650573,   -2.6674547914087e-05, 2.0481737692309e-08,  4.3870667284435e-07,
    -3.227767723857e-05,  -0.0015033924542148,  -0.040668253562649,   -7.8847309559367e-10,
    1.2790717852285e-08,  4.8225372718507e-07,  2.2922076337661e-06,  -1.6714766451061e-11,
    -0.0021171472321355,  -23.895741934104,     -5.905956432427e-18,  -1.2621808899101e-06,
    -0.038946842435739,   1.1256211360459e-11,  -8.2311340897998,     1.9809712802088e-08,
    1.0406965210174e-19,  -1.0234747095929e-13, -1.0018179379511e-09, -8.0882908646985e-11,
    0.10693031879409,     -0.33662250574171,    8.9185845355421e-25,  3.0629316876232e-13,
    -4.2002467698208e-06, -5.9056029685639e-26, 3.7826947613457e-06,  -1.2768608934681e-15,
    7.3087610595061e-29,  5.5414715350778e-17,  -9.436970724121e-07};

// Region 4 (saturation line): n_1 .. n_10.
inline constexpr double kRegion4N[] = {1167.0521452767,   -724213.16703206, -17.073846940092, 12020.82470247,
                                       -3232555.0322333,  14.91510861353,   -4823.2657361591, 405113.40542057,
                                       -0.23855557567849, 650.17534844798};

// IAPWS 2008 viscosity: dilute-gas H_0..H_3 and the residual H_ij, row i the power of (1/Tr - 1),
// column j the power of (rho_r - 1).
inline constexpr double kViscosityH0[] = {1.67752, 2.20462, 0.6366564, -0.241605};
inline constexpr double kViscosityHij[6][7] = {
    {0.520094, 0.222531, -0.281378, 0.161913, -0.0325372, 0.0, 0.0},
    {0.0850895, 0.999115, -0.906851, 0.257399, 0.0, 0.0, 0.0},
    {-1.08374, 1.88797, -0.772479, 0.0, 0.0, 0.0, 0.0},
    {-0.289555, 1.26613, -0.489837, 0.0, 0.0698452, 0.0, -0.00435673},
    {0.0, 0.0, -0.25704, 0.0, 0.0, 0.00872102, 0.0},
    {0.0, 0.120573, 0.0, 0.0, 0.0, 0.0, -0.000593264}};
inline constexpr double kViscosityTStar = 647.096;  // K
inline constexpr double kViscosityRhoStar = 322.0;  // kg/m3

inline double valueOf(double v) {
    return v;
}
template <class V>
double valueOf(const V& v) {
    return v.value;
}

// The square root of a discriminant that rounding or a pressure below the line's range (under about
// 0.01 Pa) takes below zero: zero there, with zero derivatives, instead of NaN.
template <class V>
V discriminantRoot(const V& x) {
    using std::sqrt;
    return valueOf(x) > 0.0 ? V(sqrt(x)) : V(0.0);
}

// T_sat (K) at p (Pa), the backward equation of region 4.
template <class V>
V saturationTemperatureOf(const V& p) {
    using std::sqrt;
    const double* n = kRegion4N;
    const V beta = sqrt(sqrt(p / 1e6));
    const V beta2 = beta * beta;
    const V e = beta2 + n[2] * beta + n[5];
    const V f = n[0] * beta2 + n[3] * beta + n[6];
    const V g = n[1] * beta2 + n[4] * beta + n[7];
    const V d = 2.0 * g / (-f - discriminantRoot(f * f - 4.0 * e * g));
    const V s = n[9] + d;
    return 0.5 * (s - sqrt(s * s - 4.0 * (n[8] + n[9] * d)));
}

// p_sat (Pa) at T (K), the forward equation of region 4.
template <class V>
V saturationPressureOf(const V& T) {
    using std::sqrt;
    const double* n = kRegion4N;
    const V theta = T + n[8] / (T - n[9]);
    const V theta2 = theta * theta;
    const V a = theta2 + n[0] * theta + n[1];
    const V b = n[2] * theta2 + n[3] * theta + n[4];
    const V c = n[5] * theta2 + n[6] * theta + n[7];
    const V x = 2.0 * c / (-b + sqrt(b * b - 4.0 * a * c));
    const V x2 = x * x;
    return 1e6 * (x2 * x2);
}

}  // namespace zan::thermo::if97
