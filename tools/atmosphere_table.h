#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

// Single-scattering tables of a planet's atmosphere, in the "atmscatr" layout
// that globes load: a 2-D transmittance table and a 3-D in-scattering table,
// indexed the way the globe shaders look them up.
//
// Physics: an exponential atmosphere of Rayleigh (molecules) and Mie
// (aerosols) scatterers over a spherical planet. At altitude z the Rayleigh
// scattering coefficient is βR·exp(-z/HR) and the Mie one βM·exp(-z/HM);
// extinction is scattering for molecules and βM / 0.9 for aerosols (they
// absorb a tenth of what they take out). The atmosphere ends at
// 8·max(HR, HM) above the surface, the shell the globes draw.
//
// Transmittance T(r, μ): exp(-optical depth) along the ray from radius r
// with cosine μ to the zenith, up to the top of the atmosphere or to the
// ground when the ray meets it.
//
// In-scattering S(r, μ, μs): for a ray entering at radius r with view cosine
// μ and the Sun at cosine μs to the local zenith, the light the ray gathers
// by one scattering, for a Sun of unit irradiance and without the phase
// functions (the shaders apply them with the actual view–Sun angle):
// ∫ β(x) T(x0→x) T(x→Sun) ds over the ray up to the ground or the top. The
// table has no axis for the Sun's azimuth about the zenith, so each entry is
// the mean over that azimuth. Rayleigh in red, green and blue; the Mie term
// of the red channel in the fourth component, from which the shaders scale
// the other two channels by the ratios of the Rayleigh coefficients.
//
// Table coordinates (texel centres, i + 0.5 over the size):
//   altitude: sqrt(z / atmosphere height);
//   view cosine: u = 0.55·m / (0.1 + |m|) + 0.5 with m = μ + 0.15;
//   Sun cosine: u = (1 - exp(-2μs - 0.6)) / (1 - exp(-2.6)).
struct AtmosphereParameters {
    double planetRadius = 6378.14;                        // km
    double rayleighScaleHeight = 8.0;                     // km
    std::array<double, 3> rayleighCoefficients {};        // per metre at the surface: red, green, blue
    double mieScaleHeight = 1.2;                          // km
    double mieCoefficient = 4.0e-6;                       // scattering, per metre at the surface
    double mieAsymmetry = 0.76;                           // Henyey–Greenstein g, used by the shaders

    double atmosphereHeight() const; // km
};

// Rayleigh's scattering coefficient per metre, 8π³(n² - 1)² / (3Nλ⁴), for
// refractive index n, molecules per cubic metre N and wavelength λ (metres).
double rayleighCoefficient(double refractiveIndex, double moleculesPerCubicMetre, double wavelength);

struct AtmosphereTableSize {
    uint32_t transmittanceWidth = 256;  // view cosine
    uint32_t transmittanceHeight = 64;  // altitude
    uint32_t scatterWidth = 32;         // Sun cosine
    uint32_t scatterHeight = 128;       // view cosine
    uint32_t scatterDepth = 32;         // altitude
};

// Inverse of the table coordinates above.
double viewCosineAt(double u);
double sunCosineAt(double u);
double altitudeAt(double v, double atmosphereHeight); // km

struct AtmosphereTables {
    AtmosphereParameters parameters;
    AtmosphereTableSize size;
    std::vector<std::array<float, 3>> transmittance; // width × height, row after row
    std::vector<std::array<float, 4>> scatter;       // x fastest, then y, then z
};

// Integrates both tables; integration steps are fixed (no iteration). The
// transmittance table must be at least 2 x 2 and the others at least 1.
AtmosphereTables computeAtmosphereTables(const AtmosphereParameters& parameters, const AtmosphereTableSize& size);

// Optical depth (dimensionless, per channel, Rayleigh plus Mie) from radius r
// (km) along cosine μ to the top of the atmosphere or the ground.
std::array<double, 3> opticalDepthToBoundary(const AtmosphereParameters& parameters, double r, double mu);

// The file bytes, little-endian, version 1.
QByteArray encodeAtmScat(const AtmosphereTables& tables);
