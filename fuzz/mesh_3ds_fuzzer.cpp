#include "tavril/geometry/mesh_3ds_file.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/scene/counted_ptr.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the input as a 3DS file; what is read is converted and cleaned up as
// the catalog would.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = [] {
        fuzzsupport::silenceDiagnostics();
        return true;
    }();
    static_cast<void>(silenced);

    tavril::File3ds file;
    std::string error;
    if (!tavril::read3dsBytes(data, size, file, error)) {
        return 0;
    }
    const tavril::CountedPtr<tavril::MeshGeometry> mesh = tavril::convert3dsFile(file, nullptr);
    mesh->mergeSubmeshes();
    mesh->uniquifyVertices(0.0f, 0.0f, 0.0f);
    mesh->mergeMaterials();
    mesh->compressIndices();
    return 0;
}
