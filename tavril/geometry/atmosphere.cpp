/*
 * Loads precomputed scattering tables from a byte chunk and turns them into floating-point
 * textures. loadAtmScat validates the header, checks the dimensions against the bytes present, and
 * fills a new object that the caller receives once both tables have been read. generateTextures is
 * a separate later step, because it needs a GL context; it clamps the tables in place and uploads
 * them. The remaining functions derive the shell height and a path colour from the scalar
 * parameters, without using the tables.
 */
#include "tavril/geometry/atmosphere.h"

#include "common/constants.h"
#include "tavril/render/binary_reader.h"
#include "tavril/render/data_chunk.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/texture_properties.h"
#include "tavril/scene/debug_log.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace tavril {

namespace {

// Refractive index and molecular density of air at sea level.
constexpr double AirRefractiveIndex = 1.00027712;
constexpr double AirMoleculeDensity = 2.546962249347475e25;

// Eight characters without a terminating zero, so it is compared with memcmp over its size and not
// as a string.
constexpr char Magic[8] = { 'a', 't', 'm', 's', 'c', 'a', 't', 'r' };
// Magic 8, version 4, eleven floats 44 and five dimensions 20 bytes make 76. The entry sizes below
// are three and four 4-byte floats. These must follow any change to what loadAtmScat reads.
constexpr std::uint64_t HeaderSize = 76;
constexpr std::uint64_t TransmittanceEntrySize = 12;
constexpr std::uint64_t ScatterEntrySize = 16;

// True when a × b × c entries of entrySize bytes fit in available bytes,
// computed without overflow for any 32-bit dimensions.
bool tableFits(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t entrySize, std::uint64_t available)
{
    // Dividing instead of multiplying by c avoids overflow. With 1200 bytes and 12-byte entries
    // the maximum is 100, so 10 × 10 × 1 fits (1 <= 100 / 100) and 10 × 10 × 2 does not. The ab ==
    // 0 test guards the division.
    const std::uint64_t maxEntries = available / entrySize;
    const std::uint64_t ab = a * b; // below 2^64 for 32-bit factors
    return ab <= maxEntries && (ab == 0 || c <= maxEntries / ab);
}

// Reads count little-endian floats into table.
void readFloats(BinaryReader& reader, std::vector<float>& table)
{
    // The table's current size decides how much is read, so callers resize it first and check the
    // reader's status afterwards.
    reader.readBytes(table.data(), table.size() * sizeof(float));
    if (BinaryReader::hostByteOrder() != LittleEndian) {
        for (float& value : table) {
            unsigned char bytes[4];
            std::memcpy(bytes, &value, 4);
            std::swap(bytes[0], bytes[3]);
            std::swap(bytes[1], bytes[2]);
            std::memcpy(&value, bytes, 4);
        }
    }
}

void clampTable(std::vector<float>& table)
{
    for (float& value : table) {
        value = clampAtmosphereTableValue(value);
    }
}

// Sets the parameters of whichever texture is bound to target, so it must follow glBindTexture.
// The minifying filter has to be set: GL's default expects mipmaps, and with level 0 alone the
// texture would be incomplete.
void setClampedLinear(GLenum target)
{
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (target == GL_TEXTURE_3D) {
        glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    }
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

TextureProperties clampedProperties()
{
    TextureProperties properties(TextureProperties::Clamp);
    // Agrees with the uploads, which supply level 0 and no smaller levels.
    properties.useMipmaps = false;
    return properties;
}

bool exceedsLimit(std::uint32_t size, int limit)
{
    // A limit of 0 or less refuses every size; testing it first also keeps a negative limit from
    // becoming a huge unsigned number in the cast.
    return limit <= 0 || size > static_cast<std::uint32_t>(limit);
}

} // namespace

// The λ⁴ divisor makes short wavelengths scatter most. With the constants above, the results are
// about 5.6e-6 for red, 1.09e-5 for green and 2.66e-5 for blue, per metre.
double rayleighScatteringCoefficient(double refractiveIndex, double moleculeDensity, double wavelength)
{
    const double n2 = refractiveIndex * refractiveIndex - 1.0;
    const double lambda2 = wavelength * wavelength;
    return 8.0 * kPi * kPi * kPi * n2 * n2 / (3.0 * moleculeDensity * lambda2 * lambda2);
}

float clampAtmosphereTableValue(float value)
{
    // The negated test is true for NaN, which std::min would otherwise pass through. Positive
    // infinity ends at the maximum. Both bounds stay finite and non-zero in the 16-bit float
    // textures.
    if (!(value >= Atmosphere::MinimumTableValue)) {
        return Atmosphere::MinimumTableValue;
    }
    return std::min(value, Atmosphere::MaximumTableValue);
}

Atmosphere::Atmosphere()
{
    // m_rayleighCoefficients has no initialiser in the class, so it must be filled here.
    const double wavelengths[3] = { RedWavelength, GreenWavelength, BlueWavelength };
    for (int i = 0; i < 3; ++i) {
        m_rayleighCoefficients[i] = static_cast<float>(
            rayleighScatteringCoefficient(AirRefractiveIndex, AirMoleculeDensity, wavelengths[i]));
    }
}

Atmosphere::~Atmosphere() = default;

std::string Atmosphere::className() const
{
    return "Atmosphere";
}

void Atmosphere::setRayleighCoefficients(float red, float green, float blue)
{
    m_rayleighCoefficients[0] = red;
    m_rayleighCoefficients[1] = green;
    m_rayleighCoefficients[2] = blue;
}

CountedPtr<Atmosphere> Atmosphere::loadAtmScat(const DataChunk& chunk, std::string* reason)
{
    // Shared exit for failures: logs the message, copies it to reason when one was given, and
    // yields null. reason is left untouched on success.
    const auto refuse = [reason](const std::string& message) -> CountedPtr<Atmosphere> {
        debugLog("%s", message.c_str());
        if (reason) {
            *reason = message;
        }
        return nullptr;
    };
    // The length is passed explicitly because the data is binary and may contain zero bytes.
    BinaryReader reader(std::string(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
    reader.setFileByteOrder(LittleEndian);

    char magic[8] = {};
    reader.readBytes(magic, sizeof magic);
    if (reader.status() != BinaryReader::Good || std::memcmp(magic, Magic, sizeof magic) != 0) {
        return refuse("Incorrect header in atmscat file.");
    }
    const std::uint32_t version = reader.readUint32();
    if (reader.status() != BinaryReader::Good) {
        return refuse("Error reading header of atmscat file.");
    }
    if (version != 1) {
        return refuse("Unsupported atmscat file version " + std::to_string(version));
    }

    float parameters[11];
    for (float& parameter : parameters) {
        parameter = reader.readFloat();
    }
    std::uint32_t dimensions[5];
    for (std::uint32_t& dimension : dimensions) {
        dimension = reader.readUint32();
    }
    if (reader.status() != BinaryReader::Good) {
        return refuse("Error reading header of atmscat file.");
    }
    const std::uint32_t width = dimensions[0];
    const std::uint32_t height = dimensions[1];
    const std::uint32_t scatterWidth = dimensions[2];
    const std::uint32_t scatterHeight = dimensions[3];
    const std::uint32_t scatterDepth = dimensions[4];
    if (width == 0 || height == 0) {
        return refuse("Bad atmscat file (zero dimension for transmittance table)");
    }
    if (scatterWidth == 0 || scatterHeight == 0 || scatterDepth == 0) {
        return refuse("Bad atmscat file (zero dimension for inscatter table)");
    }

    // The dimensions are checked against the bytes the chunk holds before
    // anything is allocated: a few bytes must not ask for gigabytes.
    const std::uint64_t tableBytes = chunk.size() - std::min<std::uint64_t>(chunk.size(), HeaderSize);
    if (!tableFits(width, height, 1, TransmittanceEntrySize, tableBytes)) {
        return refuse("Error reading transmittance table in atmscat file.");
    }
    const std::uint64_t transmittanceEntries = std::uint64_t(width) * height;
    // Cannot go below zero, since the transmittance table has just been shown to fit. A 256 × 64
    // table, for example, takes 16384 × 12 = 196608 bytes.
    const std::uint64_t scatterBytes = tableBytes - transmittanceEntries * TransmittanceEntrySize;
    // Computed now but acted on after the first table has been read, so a fault in the
    // transmittance table is reported first.
    const bool scatterFits = tableFits(scatterWidth, scatterHeight, scatterDepth, ScatterEntrySize, scatterBytes);

    // From here a refusal drops this partly filled object and the caller gets null.
    CountedPtr<Atmosphere> atmosphere = makeCounted<Atmosphere>();
    atmosphere->m_rayleighScaleHeight = parameters[0];
    atmosphere->setRayleighCoefficients(parameters[1], parameters[2], parameters[3]);
    atmosphere->m_mieScaleHeight = parameters[4];
    atmosphere->m_mieCoefficient = parameters[5];
    atmosphere->m_mieAsymmetry = parameters[6];
    // The end is exclusive: parameters 7, 8 and 9 are copied, and 10 is the planet radius.
    std::copy(parameters + 7, parameters + 10, atmosphere->m_furtherCoefficients);
    atmosphere->m_planetRadius = parameters[10];
    atmosphere->m_transmittanceWidth = width;
    atmosphere->m_transmittanceHeight = height;
    atmosphere->m_scatterWidth = scatterWidth;
    atmosphere->m_scatterHeight = scatterHeight;
    atmosphere->m_scatterDepth = scatterDepth;

    try {
        atmosphere->m_transmittanceTable.resize(transmittanceEntries * 3);
    } catch (const std::bad_alloc&) {
        return refuse("Out of memory error (allocating atmosphere transmittance table)");
    }
    readFloats(reader, atmosphere->m_transmittanceTable);
    if (reader.status() != BinaryReader::Good) {
        return refuse("Error reading transmittance table in atmscat file.");
    }

    if (!scatterFits) {
        return refuse("Error reading inscatter table in atmscat file.");
    }
    try {
        atmosphere->m_scatterTable.resize(std::uint64_t(scatterWidth) * scatterHeight * scatterDepth * 4);
    } catch (const std::bad_alloc&) {
        return refuse("Out of memory error (allocating atmosphere inscatter table)");
    }
    readFloats(reader, atmosphere->m_scatterTable);
    if (reader.status() != BinaryReader::Good) {
        return refuse("Error reading inscatter table in atmscat file.");
    }
    return atmosphere;
}

void Atmosphere::generateTextures()
{
    if (m_texturesGenerated) {
        return;
    }
    // Set before the uploads, so a table that is refused is not tried again by later calls.
    m_texturesGenerated = true;
    // Table rows are tightly packed. Under an alignment of 8, a row of three 12-byte entries would
    // be read as 40 bytes instead of 36. The setting remains in the context afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    generateTransmittanceTexture();
    generateScatterTexture();
}

void Atmosphere::generateTransmittanceTexture()
{
    if (std::uint64_t(m_transmittanceWidth) * m_transmittanceHeight == 0) {
        debugLog("Zero size transmittance table for atmosphere");
        return;
    }
    const int limit = GLCapabilities::current().maxTextureSize;
    if (exceedsLimit(m_transmittanceWidth, limit) || exceedsLimit(m_transmittanceHeight, limit)) {
        debugLog("Transmittance table of %u x %u exceeds the driver's texture size limit %d", m_transmittanceWidth,
            m_transmittanceHeight, limit);
        return;
    }
    // Changes the stored table itself, so transmittanceTable() returns clamped values from now on.
    clampTable(m_transmittanceTable);

    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_2D, handle);
    setClampedLinear(GL_TEXTURE_2D);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F_ARB, GLsizei(m_transmittanceWidth), GLsizei(m_transmittanceHeight), 0,
        GL_RGB, GL_FLOAT, m_transmittanceTable.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The TextureMap takes over the raw handle, together with properties that repeat the wrapping
    // set above.
    m_transmittanceTexture = makeCounted<TextureMap>(handle, clampedProperties());
}

void Atmosphere::generateScatterTexture()
{
    const int limit = GLCapabilities::current().max3DTextureSize;
    // Unlike the transmittance table, an empty scatter table does not end the function: it skips
    // the limit check and still gets a texture object, specified with null data.
    const bool empty = std::uint64_t(m_scatterWidth) * m_scatterHeight * m_scatterDepth == 0;
    if (!empty
        && (exceedsLimit(m_scatterWidth, limit) || exceedsLimit(m_scatterHeight, limit)
            || exceedsLimit(m_scatterDepth, limit))) {
        debugLog("Inscatter table of %u x %u x %u exceeds the driver's 3-D texture size limit %d", m_scatterWidth,
            m_scatterHeight, m_scatterDepth, limit);
        return;
    }
    clampTable(m_scatterTable);

    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_3D, handle);
    setClampedLinear(GL_TEXTURE_3D);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA16F_ARB, GLsizei(m_scatterWidth), GLsizei(m_scatterHeight),
        GLsizei(m_scatterDepth), 0, GL_RGBA, GL_FLOAT, empty ? nullptr : m_scatterTable.data());
    glBindTexture(GL_TEXTURE_3D, 0);
    m_scatterTexture = makeCounted<TextureMap>(handle, clampedProperties());
}

float Atmosphere::atmosphereHeight() const
{
    // Density falls by a factor e per scale height, so eight of them leave about 0.03 % of the
    // surface value. The defaults 8 and 1.2 give 64 km.
    return 8.0f * std::max(m_rayleighScaleHeight, m_mieScaleHeight);
}

Spectrum Atmosphere::computeColor(float pathLength) const
{
    float c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = 1.0f - std::exp(-pathLength * m_rayleighCoefficients[i]);
    }
    // Scaling by the largest keeps the hue and drops the brightness. For 100000 m and the default
    // coefficients, the values 0.43, 0.66 and 0.93 become about 0.46, 0.71 and 1. A path of 0
    // gives three zeros, which the test below keeps from being divided by zero.
    const float largest = std::max({ c[0], c[1], c[2] });
    if (largest > 0.0f) {
        for (float& value : c) {
            value /= largest;
        }
    }
    return Spectrum(c[0], c[1], c[2]);
}

} // namespace tavril
