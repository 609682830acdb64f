// The view's six texture fonts read from the data directory as the view
// reads them at start (TXF parsed, glyph texture uploaded), in the tests' GL
// context; and the measuring of a label's text (the UTF-8 reading, the
// composition and the glyph lookup that drawing does too) and its drawing,
// for names in several scripts. ORRELIS_FONT_DIR names another directory of fonts (to
// compare older ones).

#include "tavril/render/data_chunk.h"
#include "tavril/render/texture_font.h"
#include "tests/support/gl_test_context.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kFontFiles[] = { "sans-large-1x.txf", "sans-large-2x.txf", "sans-medium-1x.txf", "sans-medium-2x.txf",
    "sans-label-1x.txf", "sans-label-2x.txf" };

std::string fontDirectory()
{
    const char* directory = std::getenv("ORRELIS_FONT_DIR");
    return directory ? directory : ORRELIS_DATA_DIR;
}

// The bytes of each font file; empty when one is missing.
std::vector<std::string> readFontFiles()
{
    std::vector<std::string> files;
    for (const char* name : kFontFiles) {
        std::ifstream file(fontDirectory() + "/" + name, std::ios::binary);
        if (!file) {
            return {};
        }
        files.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return files;
}

void loadViewFonts(benchmark::State& state)
{
    if (!testsupport::GLTestContext::makeCurrent()) {
        state.SkipWithError(testsupport::GLTestContext::failureReason().c_str());
        return;
    }
    const std::vector<std::string> files = readFontFiles();
    if (files.empty()) {
        state.SkipWithError("no texture fonts: run scripts/prepare-data.sh");
        return;
    }
    double glyphs = 0.0;
    double texels = 0.0;
    for (auto _ : state) {
        glyphs = 0.0;
        texels = 0.0;
        for (const std::string& bytes : files) {
            const tavril::DataChunk chunk(bytes.data(), bytes.size());
            const auto font = tavril::TextureFont::loadFromChunk(chunk);
            if (!font) {
                state.SkipWithError("a font does not load");
                return;
            }
            glyphs += double(font->glyphs().size());
            GLint width = 0;
            GLint height = 0;
            glBindTexture(GL_TEXTURE_2D, font->glyphTexture()->handle());
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
            texels += double(width) * double(height);
            glFinish();
        }
    }
    state.counters["glyphs"] = glyphs;
    // One byte a texel (GL_ALPHA).
    state.counters["textureBytes"] = texels;
}

// arg: the name measured.
const char* const kNames[] = {
    "Lunar Reconnaissance Orbiter",
    "\xc5\x81\xc3\xb3\x64\xc5\xba Probe",
    "Chang\xe2\x80\x99"
    "e \xe2\x80\x9c"
    "5\xe2\x80\x9d \xe2\x80\x93 Relay",
    "Cafe\xcc\x81 Probe",
    "\xe5\xab\xa6\xe5\xa8\xa5\xe4\xba\x94\xe5\x8f\xb7",
};

// The label font (sans-label-1x), or null after skipping the benchmark.
tavril::CountedPtr<tavril::TextureFont> labelFont(benchmark::State& state)
{
    if (!testsupport::GLTestContext::makeCurrent()) {
        state.SkipWithError(testsupport::GLTestContext::failureReason().c_str());
        return nullptr;
    }
    const std::vector<std::string> files = readFontFiles();
    if (files.empty()) {
        state.SkipWithError("no texture fonts: run scripts/prepare-data.sh");
        return nullptr;
    }
    const tavril::DataChunk chunk(files[4].data(), files[4].size());
    return tavril::TextureFont::loadFromChunk(chunk);
}

void measureLabel(benchmark::State& state)
{
    const auto font = labelFont(state);
    if (!font) {
        return;
    }
    const std::string name = kNames[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(font->textWidthUtf8(name));
    }
    state.SetLabel(name);
}

// The same name's quads handed to GL (immediate mode, as every label is
// drawn), a thousand times to one finish, outside the view.
void drawLabel(benchmark::State& state)
{
    const auto font = labelFont(state);
    if (!font) {
        return;
    }
    constexpr int kLabelsPerFinish = 1000;
    const std::string name = kNames[state.range(0)];
    font->bind();
    // Pixels, with the labels outside the view: the vertices are processed
    // and clipped, no pixel is filled.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, double(testsupport::GLTestContext::Width), 0.0, double(testsupport::GLTestContext::Height), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (auto _ : state) {
        for (int i = 0; i < kLabelsPerFinish; ++i) {
            benchmark::DoNotOptimize(font->renderUtf8(name, Eigen::Vector2f(-1000.0f, -1000.0f)));
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kLabelsPerFinish);
    state.SetLabel(name);
}

} // namespace

BENCHMARK(loadViewFonts)->Unit(benchmark::kMillisecond);
BENCHMARK(measureLabel)->DenseRange(0, int(std::size(kNames)) - 1)->Unit(benchmark::kNanosecond);
BENCHMARK(drawLabel)->DenseRange(0, int(std::size(kNames)) - 1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
