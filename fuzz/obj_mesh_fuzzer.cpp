#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/obj_loader.h"
#include "tavril/scene/counted_ptr.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

// Reads the input as an OBJ mesh and, when it loads, runs the clean-up the
// catalog runs on every mesh it loads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = [] {
        fuzzsupport::silenceDiagnostics();
        return true;
    }();
    static_cast<void>(silenced);

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    tavril::ObjLoader loader;
    const tavril::CountedPtr<tavril::MeshGeometry> mesh = loader.load(in);
    if (mesh) {
        mesh->mergeSubmeshes();
        mesh->uniquifyVertices(0.0f, 0.0f, 0.0f);
        mesh->mergeMaterials();
        mesh->compressIndices();
    }
    return 0;
}
