#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavril {

class DataChunk;
class TextureMap;

// A planet's atmosphere for single scattering: its parameters and two tables
// computed ahead of time, a 2-D transmittance table and a 3-D in-scattering
// table, uploaded as floating-point textures for the composed shaders. Read
// from an "atmscatr" file (all little-endian): the magic "atmscatr", version 1,
// the Rayleigh scale height, three Rayleigh coefficients, the Mie scale
// height, coefficient and asymmetry, three further coefficients, the planet
// radius, the transmittance width and height and the scatter width, height
// and depth, then W·H RGB float triples and X·Y·Z RGBA float quadruples.
class Atmosphere : public Object {
public:
    // Wavelengths of the default Rayleigh coefficients, metres.
    static constexpr double RedWavelength = 650.0e-9;
    static constexpr double GreenWavelength = 550.0e-9;
    static constexpr double BlueWavelength = 440.0e-9;
    // Table values are uploaded within these bounds; NaN becomes the lower one.
    static constexpr float MinimumTableValue = 1.0e-5f;
    static constexpr float MaximumTableValue = 256.0f;

    // Earth-like defaults, empty tables, no textures.
    Atmosphere();
    ~Atmosphere() override;

    virtual std::string className() const;

    // A new atmosphere from the bytes of an "atmscatr" file, or null after one
    // debugLog line saying what is wrong (header, version, a zero dimension,
    // a table shorter than its dimensions say), which `reason` (when given)
    // also receives. Nothing larger than the file's own tables is ever
    // allocated.
    static CountedPtr<Atmosphere> loadAtmScat(const DataChunk& chunk, std::string* reason = nullptr);

    // Uploads the transmittance table as an RGB16F 2-D texture and the
    // scatter table as an RGBA16F 3-D texture, values clamped to
    // [MinimumTableValue, MaximumTableValue], bindings left at 0. A table
    // larger than the driver's texture limits gets a debugLog line and no
    // texture. Needs a current GL context; later calls do nothing.
    void generateTextures();
    bool texturesGenerated() const { return m_texturesGenerated; }

    // Thickness of the shell a globe draws: eight of the larger scale height, km.
    float atmosphereHeight() const;
    // The colour of a path of pathLength metres through the surface air:
    // 1 − exp(−pathLength·β) per Rayleigh coefficient, scaled so that the
    // largest is 1; fourth value 0.
    Spectrum computeColor(float pathLength) const;

    float planetRadius() const { return m_planetRadius; }
    void setPlanetRadius(float radius) { m_planetRadius = radius; }
    float rayleighScaleHeight() const { return m_rayleighScaleHeight; }
    void setRayleighScaleHeight(float height) { m_rayleighScaleHeight = height; }
    // Red, green and blue, per metre at the surface.
    const float* rayleighCoefficients() const { return m_rayleighCoefficients; }
    void setRayleighCoefficients(float red, float green, float blue);
    float mieScaleHeight() const { return m_mieScaleHeight; }
    void setMieScaleHeight(float height) { m_mieScaleHeight = height; }
    float mieCoefficient() const { return m_mieCoefficient; }
    void setMieCoefficient(float coefficient) { m_mieCoefficient = coefficient; }
    float mieAsymmetry() const { return m_mieAsymmetry; }
    void setMieAsymmetry(float asymmetry) { m_mieAsymmetry = asymmetry; }
    const float* furtherCoefficients() const { return m_furtherCoefficients; }

    std::uint32_t transmittanceWidth() const { return m_transmittanceWidth; }
    std::uint32_t transmittanceHeight() const { return m_transmittanceHeight; }
    std::uint32_t scatterWidth() const { return m_scatterWidth; }
    std::uint32_t scatterHeight() const { return m_scatterHeight; }
    std::uint32_t scatterDepth() const { return m_scatterDepth; }
    // Three floats per entry, row after row.
    const std::vector<float>& transmittanceTable() const { return m_transmittanceTable; }
    // Four floats per entry, x fastest, then y, then z.
    const std::vector<float>& scatterTable() const { return m_scatterTable; }

    TextureMap* transmittanceTexture() const { return m_transmittanceTexture.get(); }
    TextureMap* scatterTexture() const { return m_scatterTexture.get(); }

private:
    void generateTransmittanceTexture();
    void generateScatterTexture();

    float m_planetRadius = 6378.14f;
    float m_rayleighScaleHeight = 8.0f;
    float m_rayleighCoefficients[3];
    float m_mieScaleHeight = 1.2f;
    float m_mieCoefficient = 2.1e-6f;
    float m_mieAsymmetry = 0.76f;
    float m_furtherCoefficients[3] = { 0.0f, 0.0f, 0.0f };
    std::vector<float> m_transmittanceTable;
    std::vector<float> m_scatterTable;
    CountedPtr<TextureMap> m_transmittanceTexture;
    CountedPtr<TextureMap> m_scatterTexture;
    std::uint32_t m_transmittanceHeight = 0;
    std::uint32_t m_transmittanceWidth = 0;
    std::uint32_t m_scatterDepth = 0;
    std::uint32_t m_scatterHeight = 0;
    std::uint32_t m_scatterWidth = 0;
    bool m_texturesGenerated = false;
};

// Rayleigh scattering coefficient per metre of air with the given refractive
// index and molecular density (per cubic metre) at a wavelength in metres:
// 8π³(n² − 1)² / (3·N·λ⁴).
double rayleighScatteringCoefficient(double refractiveIndex, double moleculeDensity, double wavelength);

// A table value as uploaded: within [Atmosphere::MinimumTableValue,
// Atmosphere::MaximumTableValue], NaN to the minimum.
float clampAtmosphereTableValue(float value);

} // namespace tavril
