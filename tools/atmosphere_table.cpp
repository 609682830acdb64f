/*
 * Integrates light through an exponential atmosphere by the trapezoidal rule along straight rays,
 * and writes the resulting tables as bytes. computeAtmosphereTables must fill the transmittance
 * table first, because the scattering pass looks up in it how much sunlight reaches each point of
 * a view ray. Texel centres become radii and cosines through viewCosineAt, sunCosineAt and
 * altitudeAt, while viewCoordinate goes the other way for look-ups. Lengths are in kilometres but
 * coefficients are per metre, so each integral carries a factor of 1000.
 */
#include "tools/atmosphere_table.h"

#include "common/constants.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMetresPerKilometre = 1000.0;
// Aerosols scatter nine tenths of the light they take out of a beam.
constexpr double kMieSingleScatteringAlbedo = 0.9;
// Integration steps: along a transmittance ray, along a view ray, and over
// the Sun's azimuth about the zenith.
constexpr int kTransmittanceSteps = 500;
constexpr int kViewSteps = 64;
constexpr int kAzimuthSteps = 8;

struct Ray {
    double length; // km, to the ground or the top
    bool hitsGround;
};

// Solves |x + s·d| = R for a ray at radius r, which gives s = -rμ ± sqrt(r²(μ² - 1) + R²). The
// ground is met at the nearer root, the top at the farther one. Straight down from 10 km up, the
// ground root is r - R = 10.
Ray rayToBoundary(const AtmosphereParameters& p, double r, double mu)
{
    const double top = p.planetRadius + p.atmosphereHeight();
    const double ground = p.planetRadius;
    const double groundDiscriminant = r * r * (mu * mu - 1.0) + ground * ground;
    // With μ at or above zero the line may still cut the ground sphere, but behind the start, so
    // only descending rays are tested.
    if (mu < 0.0 && groundDiscriminant >= 0.0)
        return { std::max(0.0, -r * mu - std::sqrt(groundDiscriminant)), true };
    const double topDiscriminant = std::max(0.0, r * r * (mu * mu - 1.0) + top * top);
    // At the top looking outwards both terms cancel; the clamp keeps rounding from making the
    // length negative.
    return { std::max(0.0, -r * mu + std::sqrt(topDiscriminant)), false };
}

// Law of cosines, with a plus sign because μ is measured from the zenith: for μ = 1 the radius is
// simply r + s.
double altitudeAlong(const AtmosphereParameters& p, double r, double mu, double s)
{
    return std::sqrt(std::max(0.0, r * r + s * s + 2.0 * r * mu * s)) - p.planetRadius;
}

// The result is per kilometre. A Mie coefficient of 4e-6 per metre at density 1 gives 4e-6 / 0.9 ·
// 1000, about 4.4e-3.
std::array<double, 3> extinction(const AtmosphereParameters& p, double rayleighDensity, double mieDensity)
{
    std::array<double, 3> e;
    for (int c = 0; c < 3; ++c)
        e[c] = (p.rayleighCoefficients[c] * rayleighDensity + p.mieCoefficient / kMieSingleScatteringAlbedo * mieDensity)
            * kMetresPerKilometre;
    return e;
}

// Steepest at μ = -0.15, so texels crowd around the horizon. It can run past the edge: μ = 1 gives
// about 1.006, which the look-up clamps.
double viewCoordinate(double mu)
{
    const double m = mu + 0.15;
    return 0.55 * m / (0.1 + std::abs(m)) + 0.5;
}

// Bilinear look-up in the transmittance table (at least 2 x 2), as a texture
// with clamped edges.
std::array<double, 3> lookUpTransmittance(const AtmosphereTables& t, double r, double mu)
{
    const double height = t.parameters.atmosphereHeight();
    const double z = std::clamp(r - t.parameters.planetRadius, 0.0, height);
    // Texel i has its centre at (i + 0.5) / width, hence the half subtracted before splitting into
    // index and fraction.
    const double x = std::clamp(viewCoordinate(mu) * t.size.transmittanceWidth - 0.5, 0.0,
        t.size.transmittanceWidth - 1.0);
    const double y = std::clamp(std::sqrt(z / height) * t.size.transmittanceHeight - 0.5, 0.0,
        t.size.transmittanceHeight - 1.0);
    // Stopping at size - 2 keeps the right neighbour inside the table. At the last of 256 texels x
    // = 255 gives x0 = 254 and a fraction of 1, which reads texel 255 alone.
    const int x0 = std::min(int(x), int(t.size.transmittanceWidth) - 2);
    const int y0 = std::min(int(y), int(t.size.transmittanceHeight) - 2);
    const int x1 = x0 + 1, y1 = y0 + 1;
    const double ax = x - x0, ay = y - y0;
    auto at = [&t](int i, int j) { return t.transmittance[std::size_t(j) * t.size.transmittanceWidth + i]; };
    std::array<double, 3> result;
    for (int c = 0; c < 3; ++c)
        result[c] = (1 - ay) * ((1 - ax) * at(x0, y0)[c] + ax * at(x1, y0)[c])
            + ay * ((1 - ax) * at(x0, y1)[c] + ax * at(x1, y1)[c]);
    return result;
}

} // namespace

double AtmosphereParameters::atmosphereHeight() const
{
    // With the default scale heights this is 64 km, where the Rayleigh density has fallen to
    // exp(-8), about 0.0003.
    return 8.0 * std::max(rayleighScaleHeight, mieScaleHeight);
}

double rayleighCoefficient(double refractiveIndex, double moleculesPerCubicMetre, double wavelength)
{
    const double n2 = refractiveIndex * refractiveIndex - 1.0;
    return 8.0 * kPi * kPi * kPi * n2 * n2 / (3.0 * moleculesPerCubicMetre * std::pow(wavelength, 4.0));
}

double viewCosineAt(double u)
{
    // Undoes y = m / (0.1 + |m|). The clamp keeps 1 - |y| off zero in the next line.
    const double y = std::clamp((u - 0.5) / 0.55, -0.999999, 0.999999);
    // u = 0.5 gives -0.15 and u = 1 gives 0.85; u = 0 would give -1.15 and is held at -1.
    return std::clamp(0.1 * y / (1.0 - std::abs(y)) - 0.15, -1.0, 1.0);
}

// Runs from -0.3 at u = 0 to 1 at u = 1, so the table also covers a Sun some 17 degrees below the
// horizontal.
double sunCosineAt(double u)
{
    return -(std::log(1.0 - u * (1.0 - std::exp(-2.6))) + 0.6) / 2.0;
}

double altitudeAt(double v, double atmosphereHeight)
{
    // Squaring packs samples near the ground: the first of 64 rows in a 64 km atmosphere lies
    // about 4 m up.
    return v * v * atmosphereHeight;
}

std::array<double, 3> opticalDepthToBoundary(const AtmosphereParameters& p, double r, double mu)
{
    const Ray ray = rayToBoundary(p, r, mu);
    std::array<double, 3> depth { 0.0, 0.0, 0.0 };
    if (ray.length <= 0.0)
        return depth;
    const double step = ray.length / kTransmittanceSteps;
    for (int i = 0; i <= kTransmittanceSteps; ++i) {
        const double z = altitudeAlong(p, r, mu, i * step);
        // Trapezoidal rule: the 501 points span 500 steps, so the two ends count half.
        const double weight = (i == 0 || i == kTransmittanceSteps) ? 0.5 : 1.0;
        const std::array<double, 3> e
            = extinction(p, std::exp(-z / p.rayleighScaleHeight), std::exp(-z / p.mieScaleHeight));
        for (int c = 0; c < 3; ++c)
            depth[c] += weight * e[c] * step;
    }
    return depth;
}

AtmosphereTables computeAtmosphereTables(const AtmosphereParameters& p, const AtmosphereTableSize& size)
{
    AtmosphereTables tables;
    tables.parameters = p;
    tables.size = size;
    const double height = p.atmosphereHeight();

    tables.transmittance.resize(std::size_t(size.transmittanceWidth) * size.transmittanceHeight);
    for (uint32_t j = 0; j < size.transmittanceHeight; ++j) {
        const double r = p.planetRadius + altitudeAt((j + 0.5) / size.transmittanceHeight, height);
        for (uint32_t i = 0; i < size.transmittanceWidth; ++i) {
            const std::array<double, 3> depth
                = opticalDepthToBoundary(p, r, viewCosineAt((i + 0.5) / size.transmittanceWidth));
            auto& entry = tables.transmittance[std::size_t(j) * size.transmittanceWidth + i];
            for (int c = 0; c < 3; ++c)
                entry[c] = float(std::exp(-depth[c]));
        }
    }

    tables.scatter.resize(std::size_t(size.scatterWidth) * size.scatterHeight * size.scatterDepth);
    // Samples along one view ray. They do not depend on the Sun, so they are computed once per
    // altitude and view angle and reused for each Sun cosine.
    std::vector<double> rayleighDensity(kViewSteps + 1), mieDensity(kViewSteps + 1), radius(kViewSteps + 1);
    std::vector<double> distance(kViewSteps + 1);
    std::vector<std::array<double, 3>> viewTransmittance(kViewSteps + 1);
    for (uint32_t k = 0; k < size.scatterDepth; ++k) {
        const double r = p.planetRadius + altitudeAt((k + 0.5) / size.scatterDepth, height);
        for (uint32_t j = 0; j < size.scatterHeight; ++j) {
            const double mu = viewCosineAt((j + 0.5) / size.scatterHeight);
            const double sinMu = std::sqrt(std::max(0.0, 1.0 - mu * mu));
            // Points along the view ray, which starts at (0, 0, r) and runs
            // along (sin, 0, cos) of the view's zenith angle.
            const Ray ray = rayToBoundary(p, r, mu);
            const double step = ray.length / kViewSteps;
            std::array<double, 3> depth { 0.0, 0.0, 0.0 };
            std::array<double, 3> previous {};
            for (int i = 0; i <= kViewSteps; ++i) {
                distance[i] = i * step;
                const double z = altitudeAlong(p, r, mu, distance[i]);
                radius[i] = p.planetRadius + z;
                rayleighDensity[i] = std::exp(-z / p.rayleighScaleHeight);
                mieDensity[i] = std::exp(-z / p.mieScaleHeight);
                const std::array<double, 3> e = extinction(p, rayleighDensity[i], mieDensity[i]);
                // The depth up to point i adds one trapezoid to that of point i - 1; at the start
                // it is zero and the transmittance is 1.
                if (i > 0)
                    for (int c = 0; c < 3; ++c)
                        depth[c] += 0.5 * (previous[c] + e[c]) * step;
                previous = e;
                for (int c = 0; c < 3; ++c)
                    viewTransmittance[i][c] = std::exp(-depth[c]);
            }
            for (uint32_t i = 0; i < size.scatterWidth; ++i) {
                const double muS = std::clamp(sunCosineAt((i + 0.5) / size.scatterWidth), -1.0, 1.0);
                const double sinMuS = std::sqrt(std::max(0.0, 1.0 - muS * muS));
                std::array<double, 4> sum { 0.0, 0.0, 0.0, 0.0 };
                for (int a = 0; a < kAzimuthSteps; ++a) {
                    // Midpoints over half a turn, from 11.25 to 168.75 degrees. The view ray lies
                    // in the x–z plane, so the other half mirrors this one.
                    const double azimuth = (a + 0.5) * kPi / kAzimuthSteps;
                    // The Sun's y component is left out because points on the view ray have y = 0.
                    const double sx = sinMuS * std::cos(azimuth), sz = muS;
                    for (int s = 0; s <= kViewSteps; ++s) {
                        // A ray of no length gathers nothing, and its entry stays zero.
                        if (step <= 0.0)
                            break;
                        const double px = distance[s] * sinMu, pz = r + distance[s] * mu;
                        // Cosine between the Sun and the zenith at this point, which differs from
                        // muS as the ray moves round the planet.
                        const double sunCosine = (px * sx + pz * sz) / radius[s];
                        // Cosine of the horizon seen from this radius: 0 on the surface, about
                        // -0.14 at 64 km above the default planet.
                        const double horizon = -std::sqrt(std::max(0.0,
                            1.0 - (p.planetRadius / radius[s]) * (p.planetRadius / radius[s])));
                        // The planet hides the Sun here. The test cannot be left to the table,
                        // whose rays towards the ground hold the transmittance down to the ground
                        // and not zero.
                        if (sunCosine < horizon)
                            continue;
                        const std::array<double, 3> sun = lookUpTransmittance(tables, radius[s], sunCosine);
                        const double weight = (s == 0 || s == kViewSteps) ? 0.5 : 1.0;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += weight * p.rayleighCoefficients[c] * rayleighDensity[s] * viewTransmittance[s][c]
                                * sun[c];
                        // Channel 0 is red, for the sunlight as well as for the path back to the
                        // viewer.
                        sum[3] += weight * p.mieCoefficient * mieDensity[s] * viewTransmittance[s][0] * sun[0];
                    }
                }
                auto& entry = tables.scatter[(std::size_t(k) * size.scatterHeight + j) * size.scatterWidth + i];
                // Turns the sums into integrals: the step is in kilometres against coefficients
                // per metre, and dividing by the azimuth count takes the mean.
                for (int c = 0; c < 4; ++c)
                    entry[c] = float(sum[c] * step * kMetresPerKilometre / kAzimuthSteps);
            }
        }
    }
    return tables;
}

QByteArray encodeAtmScat(const AtmosphereTables& t)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Without this QDataStream would write each float as eight bytes, its default being double
    // precision.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // Raw, so that neither a length prefix nor a terminating zero gets into the file.
    out.writeRawData("atmscatr", 8);
    out << uint32_t(1);
    out << float(t.parameters.rayleighScaleHeight);
    for (double c : t.parameters.rayleighCoefficients)
        out << float(c);
    out << float(t.parameters.mieScaleHeight) << float(t.parameters.mieCoefficient)
        << float(t.parameters.mieAsymmetry);
    // Zeros fill bytes 40 to 51, so the planet radius lands at byte 52.
    out << float(0) << float(0) << float(0);
    out << float(t.parameters.planetRadius);
    // A reader needs these five sizes to find where the first table ends; the data start at byte
    // 76.
    out << t.size.transmittanceWidth << t.size.transmittanceHeight << t.size.scatterWidth << t.size.scatterHeight
        << t.size.scatterDepth;
    for (const auto& entry : t.transmittance)
        out << entry[0] << entry[1] << entry[2];
    for (const auto& entry : t.scatter)
        out << entry[0] << entry[1] << entry[2] << entry[3];
    return bytes;
}
