#include "app/catalog/dmod_mesh_loader.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/texture_map_loader.h"
#include "tavril/scene/counted_ptr.h"
#include "fuzz/fuzz_support.h"

#include <QBuffer>
#include <QByteArray>

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Counts the textures that materials ask for and leaves them unloaded.
class RecordingLoader : public tavril::TextureMapLoader {
public:
    void handleMakeResident(tavril::TextureMap* texture) override { texture->setStatus(tavril::TextureMap::Loading); }
    std::string resolveName(const std::string& name) override
    {
        ++requests;
        return name;
    }

    int requests = 0;
};

} // namespace

// Reads the input as a .dmod mesh; a mesh it returns is cleaned up as the
// catalog does and then picked along a few rays, as the view would.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = [] {
        fuzzsupport::silenceDiagnostics();
        return true;
    }();
    static_cast<void>(silenced);

    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const tavril::CountedPtr<RecordingLoader> textures = tavril::makeCounted<RecordingLoader>();
    DmodMeshLoader loader(&buffer, textures.get());
    const tavril::CountedPtr<tavril::MeshGeometry> mesh = loader.load();
    if (!mesh) {
        return 0;
    }
    mesh->mergeSubmeshes();
    mesh->uniquifyVertices(0.0f, 0.0f, 0.0f);
    mesh->mergeMaterials();
    mesh->compressIndices();

    const Eigen::Vector3d origins[] = { { 0.0, 0.0, 10.0 }, { 0.3, -0.2, -5.0 }, { 1e6, 1.0, 0.5 } };
    const Eigen::Vector3d directions[] = { { 0.0, 0.0, -1.0 }, { 0.0, 0.1, 1.0 }, { -1.0, 0.0, 0.0 } };
    volatile double sink = mesh->boundingSphereRadius();
    for (int i = 0; i < 3; ++i) {
        double distance = 0.0;
        if (mesh->handleRayPick(origins[i], directions[i], 0.0, distance)) {
            sink = distance;
        }
    }
    static_cast<void>(sink);
    return 0;
}
