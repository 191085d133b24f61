// Double-double sin, cos and atan: the argument reduced against pi/2 in six 26-bit parts,
// Taylor series in double-double for the large terms and in double for the small ones.
// Every product that must be exact is split by hand (Dekker), because no fused
// multiply-add may be used.
#include "base/exact_trig.h"

#include <cmath>
#include <limits>

#include "base/fixed_point.h"

namespace {

// Nearest integer, ties to even, for |x| < 2^51 (std::nearbyint, without its call).
double Nearest(double x) { return (x + kRoundingBias) - kRoundingBias; }

struct Dd {
  double hi, lo;  // hi = hi + lo rounded; |lo| <= half an ulp of hi
};

// a + b exactly, for |a| >= |b| (or a = 0).
Dd QuickSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a + b exactly.
Dd Sum(double a, double b) {
  const double s = a + b, bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a * b exactly (|a|, |b| below 2^995, so that the split cannot overflow).
Dd Product(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = kSplit * a, ah = ca - (ca - a), al = a - ah;
  const double cb = kSplit * b, bh = cb - (cb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Dd Add(Dd a, Dd b) {
  Dd s = Sum(a.hi, b.hi);
  const Dd t = Sum(a.lo, b.lo);
  s = QuickSum(s.hi, s.lo + t.hi);
  return QuickSum(s.hi, s.lo + t.lo);
}

Dd AddD(Dd a, double b) {
  const Dd s = Sum(a.hi, b);
  return QuickSum(s.hi, s.lo + a.lo);
}

Dd Mul(Dd a, Dd b) {
  const Dd p = Product(a.hi, b.hi);
  return QuickSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

Dd MulD(Dd a, double b) {
  const Dd p = Product(a.hi, b);
  return QuickSum(p.hi, p.lo + a.lo * b);
}

Dd Div(Dd a, Dd b) {
  const double q1 = a.hi / b.hi;
  const Dd r = Add(a, Mul(b, {-q1, 0.0}));
  const double q2 = r.hi / b.hi;
  const Dd r2 = Add(r, Mul(b, {-q2, 0.0}));
  const double q3 = r2.hi / b.hi;
  const Dd q = QuickSum(q1, q2);
  return AddD(q, q3);
}

double Round(Dd a) { return a.hi + a.lo; }

// pi/2 in parts of 26 bits: k times a part is exact for |k| < 2^27.
constexpr double kHalfPiParts[6] = {0x1.921fb50000000p+0, 0x1.110b460000000p-26,
                                    0x1.1a62630000000p-54, 0x1.8a2e030000000p-81,
                                    0x1.c1cd128000000p-107, 0x1.024e088000000p-135};
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kReduceLimit = 0x1p27;

// (-1)^n / (2n+1)! for n = 1..7 as double-doubles, then n = 8..14 as doubles.
constexpr Dd kSinTerms[7] = {
    {-0x1.5555555555555p-3, -0x1.5555555555555p-57}, {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73}, {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
    {-0x1.ae64567f544e4p-26, 0x1.c062e06d1f209p-80}, {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {-0x1.ae7f3e733b81fp-41, -0x1.1d8656b0ee8cbp-97}};
constexpr double kSinTail[7] = {0x1.952c77030ad4ap-49,  -0x1.2f49b46814157p-57, 0x1.71b8ef6dcf572p-66,
                                -0x1.761b41316381ap-75, 0x1.3f3ccdd165fa9p-84,  -0x1.d1ab1c2dccea3p-94,
                                0x1.259f98b4358adp-103};
// (-1)^n / (2n)! for n = 1..8 as double-doubles, then n = 9..15 as doubles.
constexpr Dd kCosTerms[8] = {
    {-0x1.0000000000000p-1, 0.0}, {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65}, {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76}, {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
    {-0x1.93974a8c07c9dp-37, -0x1.05d6f8a2efd1fp-92}, {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101}};
constexpr double kCosTail[7] = {-0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62, -0x1.0ce396db7f853p-70,
                                0x1.f2cf01972f578p-80,  -0x1.88e85fc6a4e5ap-89, 0x1.0a18a2635085dp-98,
                                -0x1.3932c5047d60ep-108};

template <int N>
double Horner(const double (&c)[N], double z) {
  double s = c[N - 1];
  for (int i = N - 2; i >= 0; --i) s = c[i] + z * s;
  return s;
}

// 1 + z (terms[0] + z (terms[1] + ... + z tail(z))).
template <int N, int M>
Dd Series(const Dd (&terms)[N], const double (&tail)[M], Dd z) {
  Dd s = {Horner(tail, z.hi), 0.0};
  for (int i = N - 1; i >= 0; --i) s = Add(terms[i], Mul(z, s));
  return AddD(Mul(z, s), 1.0);
}

// x - k pi/2 with all six parts of pi/2, for k = x 2/pi rounded: |r| a little over pi/4
// at most. x - k p0 is exact: the two are within a factor of 2 of each other (or k = 0).
Dd Reduce(double x, double k) {
  Dd r = {x - k * kHalfPiParts[0], 0.0};
  for (int i = 1; i < 6; ++i) r = AddD(r, -k * kHalfPiParts[i]);
  return r;
}

Dd SinReduced(Dd r, Dd z) { return Mul(r, Series(kSinTerms, kSinTail, z)); }
Dd CosReduced(Dd z) { return Series(kCosTerms, kCosTail, z); }
Dd Negate(Dd a) { return {-a.hi, -a.lo}; }

#ifndef DEMO_PLAIN_LOOPS  // the size build takes the series alone
// The fast path. sin and cos of a = j/64 for j = 0..51 as double-doubles: r = a + b with
// |b| <= 1/128 gives sin r = sin a cos b + cos a sin b and cos r = cos a cos b - sin a sin b,
// with sin b - b and cos b - 1 small enough for double polynomials.
struct SinCosRow {
  double sinHi, sinLo, cosHi, cosLo;
};
constexpr SinCosRow kSixtyFourths[52] = {
    {0.0, 0.0, 0x1.0000000000000p+0, 0.0},
    {0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0776p-63, 0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55},
    {0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60, 0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55},
    {0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59, 0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56},
    {0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59, 0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55},
    {0x1.3facb12d1755bp-4, -0x1.921915299468bp-58, 0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f97p-57},
    {0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60, 0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55},
    {0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58, 0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57},
    {0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59, 0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55},
    {0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57, 0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58},
    {0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57, 0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55},
    {0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57, 0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55},
    {0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59, 0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55},
    {0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58, 0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d4p-57},
    {0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57, 0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57},
    {0x1.db9e15fb5a5d0p-3, -0x1.32e20d6cc6fc2p-57, 0x1.f20073086649fp-1, 0x1.b940416c1984bp-56},
    {0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57, 0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55},
    {0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b4p-56, 0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59},
    {0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff4p-56, 0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55},
    {0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57, 0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55},
    {0x1.3ad129769d3d8p-2, 0x1.03d550487839ap-63, 0x1.e733ea0193d40p-1, -0x1.6428b3546ce13p-55},
    {0x1.4a00c9b0f3d20p-2, 0x1.823ba6bb08eadp-56, 0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55},
    {0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57, 0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636bp-58},
    {0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56, 0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55},
    {0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57, 0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58},
    {0x1.85e7a12826949p-2, 0x1.8a40e9b5face0p-56, 0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55},
    {0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56, 0x1.d653f073e4040p-1, -0x1.76236434bec37p-55},
    {0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58, 0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56},
    {0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56, 0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55},
    {0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa7p-57, 0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57},
    {0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57, 0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56},
    {0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56, 0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa880p-57},
    {0x1.eaee8744b05f0p-2, -0x1.789b43c9b027dp-58, 0x1.c1528065b7d50p-1, -0x1.892111312e828p-55},
    {0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58, 0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56},
    {0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55, 0x1.b96eeef58840ep-1, 0x1.45a3cc78fade0p-58},
    {0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55, 0x1.b553a410c104ep-1, 0x1.8ff7947027a15p-58},
    {0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55, 0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56},
    {0x1.17c8e5f2eedb0p-1, 0x1.35e57102e2488p-57, 0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55},
    {0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56, 0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57},
    {0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56, 0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55},
    {0x1.2b91dea88421ep-1, -0x1.fa371db216ab0p-55, 0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55},
    {0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55, 0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55},
    {0x1.386597456282bp-1, -0x1.10fada93b07a8p-56, 0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55},
    {0x1.3eb25d36cd53ap-1, -0x1.be570e1570fc0p-58, 0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56},
    {0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55, 0x1.8bb105a5dc900p-1, 0x1.863e03e9474c1p-55},
    {0x1.4b0fc46aab761p-1, 0x1.0da05738cc59cp-61, 0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56},
    {0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55, 0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57},
    {0x1.571a6966d59b3p-1, 0x1.c843b4d0fb197p-58, 0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57},
    {0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55, 0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57},
    {0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55, 0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55},
    {0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55, 0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56},
    {0x1.6e2b77c40bde1p-1, -0x1.0e729857fad53p-56, 0x1.65dc1fdeb8cbap-1, -0x1.97c1b47337c77p-58},
};
// (sin b - b) / b^3 and (cos b - 1) / b^2 as polynomials in b^2, for |b| <= 1/128.
constexpr double kSinSmall[4] = {-0x1.5555555555555p-3, 0x1.1111111111111p-7, -0x1.a01a01a01a01ap-13,
                                 0x1.71de3a556c734p-19};
constexpr double kCosSmall[4] = {-0x1.0000000000000p-1, 0x1.5555555555555p-5, -0x1.6c16c16c16c17p-10,
                                 0x1.a01a01a01a01ap-16};
constexpr double kQuickLimit = 0x1p20;  // largest |k| the fast reduction serves

// sin r (or cos r with `cosine`) for r = rh + rl from the reduction of k, rounded to
// double into `out`; false, with nothing written, where the error bound (terms computed in
// double, the table, the part of pi/2 the reduction leaves out) reaches a rounding midpoint.
// Both are u + v b + ... for (u, v) = (sin a, cos a) or (cos a, -sin a); they are picked by
// index, not by a branch, since the choice follows the data.
bool QuickKernel(double rh, double rl, double k, int cosine, double& out) {
  const double j = Nearest(rh * 64.0);
  const double bh = rh - j * 0x1p-6;  // exact
  const SinCosRow& row = kSixtyFourths[static_cast<int>(std::fabs(j))];
  const double sign = std::copysign(1.0, j);  // sin(-a) = -sin a
  const double rows[2][2][2] = {{{sign * row.sinHi, sign * row.sinLo}, {row.cosHi, row.cosLo}},
                                {{row.cosHi, row.cosLo}, {-sign * row.sinHi, -sign * row.sinLo}}};
  const double(&u)[2] = rows[cosine][0];
  const double(&v)[2] = rows[cosine][1];
  const double b2 = bh * bh;
  // sin(bh + rl) - bh and cos(bh + rl) - 1, to far below the bound.
  const double sinB = rl + bh * b2 * Horner(kSinSmall, b2);
  const double cosB = b2 * Horner(kCosSmall, b2) - rl * bh;
  const Dd p = Product(v[0], bh);
  const Dd lead = Sum(u[0], p.hi);
  const double rest = lead.lo + (p.lo + (u[1] + v[1] * bh + (v[0] * sinB + u[0] * cosB)));
  const double big = std::fabs(u[0] * b2) + std::fabs(v[0] * bh * b2);
  const double bound = big * 0x1p-49 + std::fabs(lead.hi) * 0x1p-98 + std::fabs(k) * 0x1p-100 + 0x1p-1000;
  const double y = lead.hi + rest;
  if (lead.hi + (rest + bound) != y || lead.hi + (rest - bound) != y) return false;
  out = y;
  return true;
}

// x - k pi/2 with the first four parts of pi/2, as rh + rl; what it leaves out is below
// |k| 2^-105.
void QuickReduce(double x, double k, double& rh, double& rl) {
  const Dd s = Sum(x - k * kHalfPiParts[0], -k * kHalfPiParts[1]);
  const Dd t = AddD(s, -k * kHalfPiParts[2]);
  const Dd r = QuickSum(t.hi, t.lo - k * kHalfPiParts[3]);
  rh = r.hi;
  rl = r.lo;
}
#endif

// sin x (or cos x with `cosine`) for 2^-27 <= |x| < 2^27: the fast path (when `quick`),
// then the double-double series where it cannot vouch for the rounding.
double SinOrCos(double x, bool cosine, bool quick) {
  const double k = Nearest(x * kTwoOverPi);
  const int quarter = static_cast<int>(static_cast<long long>(k) & 3) + (cosine ? 1 : 0);
  // sin(k pi/2 + r) is sin r, cos r, -sin r, -cos r by k mod 4; cos x is sin(x + pi/2).
  const int useCos = quarter & 1;
  const bool negate = quarter & 2;
#ifndef DEMO_PLAIN_LOOPS
  if (quick && std::fabs(k) < kQuickLimit) {
    double rh, rl, v;
    QuickReduce(x, k, rh, rl);
    if (QuickKernel(rh, rl, k, useCos, v)) return v * (1 - (quarter & 2));  // times 1 or -1
  }
#else
  (void)quick;
#endif
  const Dd r = Reduce(x, k);
  const Dd z = Mul(r, r);
  const Dd v = useCos ? CosReduced(z) : SinReduced(r, z);
  return Round(negate ? Negate(v) : v);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// atan(j/16) for j = 0..16 as double-doubles.
constexpr Dd kAtanSixteenths[17] = {
    {0.0, 0.0},
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60}, {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},  {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57}, {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56}, {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56}, {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},  {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},  {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56}, {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55}};
constexpr Dd kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
// (-1)^n / (2n+1) for n = 1..5 as double-doubles, then n = 6..12 as doubles.
constexpr Dd kAtanTerms[5] = {
    {-0x1.5555555555555p-2, -0x1.5555555555555p-56}, {0x1.999999999999ap-3, -0x1.999999999999ap-57},
    {-0x1.2492492492492p-3, -0x1.2492492492492p-57}, {0x1.c71c71c71c71cp-4, 0x1.c71c71c71c71cp-58},
    {-0x1.745d1745d1746p-4, 0x1.745d1745d1746p-59}};
constexpr double kAtanTail[7] = {0x1.3b13b13b13b14p-4, -0x1.1111111111111p-4, 0x1.e1e1e1e1e1e1ep-5,
                                 -0x1.af286bca1af28p-5, 0x1.8618618618618p-5, -0x1.642c8590b2164p-5,
                                 0x1.47ae147ae147bp-5};

// atan(v) for 0 <= v <= 1: atan(c) + atan((v - c) / (1 + v c)) about the nearest c = j/16,
// the second by its series in t = (v - c) / (1 + v c), |t| <= 1/32.
Dd AtanUnit(Dd v) {
  const double j = Nearest(v.hi * 16.0);
  const double c = j / 16.0;
  const Dd t = Div(AddD(v, -c), AddD(MulD(v, c), 1.0));
  const Dd z = Mul(t, t);
  const Dd series = Mul(t, Series(kAtanTerms, kAtanTail, z));
  return Add(kAtanSixteenths[static_cast<int>(j)], series);
}

// The special arguments of sin and cos, then SinOrCos.
double SinOf(double x, bool quick) {
  const double a = std::fabs(x);
  if (!(a < kReduceLimit)) return kNaN;
  if (a < 0x1p-26) return x;  // |sin x - x| < x^3/6 is below half an ulp of x
  return SinOrCos(x, false, quick);
}

double CosOf(double x, bool quick) {
  const double a = std::fabs(x);
  if (!(a < kReduceLimit)) return kNaN;
  if (a < 0x1p-27) return 1.0;  // 1 - x^2/2 rounds to 1
  return SinOrCos(x, true, quick);
}

}  // namespace

double ExactSin(double x) { return SinOf(x, true); }
double ExactCos(double x) { return CosOf(x, true); }
double SeriesSin(double x) { return SinOf(x, false); }
double SeriesCos(double x) { return CosOf(x, false); }

double ExactAtan(double x) {
  const double a = std::fabs(x);
  if (std::isnan(x)) return x;
  if (a < 0x1p-27) return x;                            // |atan x - x| < x^3/3
  if (a > 0x1p54) return std::copysign(kHalfPi.hi, x);  // pi/2 - 1/a rounds to pi/2
  // Above 1: atan(a) = pi/2 - atan(1/a).
  const Dd y = a <= 1.0 ? AtanUnit({a, 0.0}) : Add(kHalfPi, Negate(AtanUnit(Div({1.0, 0.0}, {a, 0.0}))));
  return std::copysign(Round(y), x);
}
