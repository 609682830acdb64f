// The particle system and asteroid swarm readers of CatalogLoader.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/observations/keplerian_swarm.h"
#include "app/observations/orbit_list_files.h"
#include "app/textures/path_relative_texture_loader.h"
#include "app/units/measurement_units.h"
#include "common/constants.h"
#include "tavril/geometry/arc_strip_particle_generator.h"
#include "tavril/geometry/box_generator.h"
#include "tavril/geometry/disc_generator.h"
#include "tavril/geometry/particle_budget.h"
#include "tavril/geometry/particle_emitter.h"
#include "tavril/geometry/particle_system_geometry.h"
#include "tavril/geometry/point_generator.h"
#include "tavril/geometry/strip_particle_generator.h"
#include "tavril/render/texture_properties.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/universe.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

using tavril::CountedPtr;

namespace {

// One state is six numbers, which loadStripGenerator splits into two vectors of three.
constexpr int StripStateValues = 6;
// A strip takes at least two states, which is 12 numbers.
constexpr int MinStripValues = 2 * StripStateValues;
// One arc point is a latitude and a longitude in degrees, a distance and a speed.
constexpr int ArcPointValues = 4;
// At least two points, which is 8 numbers.
constexpr int MinArcValues = 2 * ArcPointValues;
constexpr float DefaultSwarmFadeSize = 50.0f;

// The list's numbers in single precision; false after `refuse` has the first
// element that does not read as one, naming the list as `key` (a key path).
bool readParticleNumbers(
    const QVariantList& values, const QString& key, const ValueWarning& refuse, std::vector<float>* numbers)
{
    numbers->reserve(std::size_t(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        bool ok = false;
        // The number is appended before its check, so after a failure the vector holds the
        // elements up to and including the bad one. Callers drop it then.
        numbers->push_back(catalogFloat(values.at(i), &ok));
        if (!ok) {
            refuse(QStringLiteral("Cannot read %1 element %2 '%3' as a number.")
                       .arg(key)
                       .arg(i + 1)
                       .arg(catalogValueText(values.at(i))));
            return false;
        }
    }
    return true;
}

// A count of particles as the messages write it.
QString particleCount(double particles)
{
    // Going through an integer writes all the digits; QString::number on a double would turn
    // 1234567 into 1.23457e+06.
    return QString::number(qint64(std::llround(particles)));
}

// Particle textures are clamped at their edges in both directions.
tavril::TextureProperties particleTextureProperties()
{
    return tavril::TextureProperties(tavril::TextureProperties::Clamp);
}

} // namespace

// A missing or malformed emitters list refuses the system, but a single bad emitter is left out
// with a message and the rest are kept. If none can be built, the system is still returned,
// without emitters. The particle budget is checked at the end, once every emitter has been added.
CountedPtr<tavril::ParticleSystemGeometry> CatalogLoader::loadParticleSystemGeometry(const CatalogObject& item)
{
    if (!isPresent(item, QStringLiteral("emitters"))) {
        reportError(QStringLiteral("Emitters are missing from particle system"));
        return nullptr;
    }
    const QVariant emitters = item.value(QStringLiteral("emitters"));
    if (!isList(emitters)) {
        reportError(QStringLiteral("Emitters in particle system must be an array"));
        return nullptr;
    }
    auto system = tavril::makeCounted<tavril::ParticleSystemGeometry>();
    const QVariantList entries = emitters.toList();
    for (int index = 0; index < entries.size(); ++index) {
        // Emitters are counted from 1, as an author counts them.
        const int number = index + 1;
        // A skipped entry keeps its number: if the first entry is bad, the next one is still
        // emitter 2 in the messages.
        if (!isMap(entries[index])) {
            emitterRefusal(number, QStringLiteral("Bad emitter in particle system."))(
                QStringLiteral("'%1' is no object.").arg(catalogValueText(entries[index])));
            continue;
        }
        // Its messages name the emitter in their own words ("Emitter 2 is left out").
        const CatalogObject emitterItem
            = item.element(QStringLiteral("emitters"), entries[index], number).withoutElement();
        // Without a texture each particle is a square of its colour; an empty
        // name would resolve to the catalog's folder.
        tavril::TextureMap* texture = nullptr;
        const QVariant textureName = emitterItem.value(QStringLiteral("texture"));
        if (m_textureLoader && isPresent(emitterItem, QStringLiteral("texture"))
            && !(isText(textureName) && textureName.toString().isEmpty())) {
            texture = loadItemTexture(textureName, particleTextureProperties());
        }
        // The texture is looked up before the emitter is built, so it is requested even for an
        // emitter that is then left out.
        if (const CountedPtr<tavril::ParticleEmitter> emitter = loadParticleEmitter(emitterItem, number)) {
            system->addEmitter(emitter.get(), texture);
        }
    }
    const double requested = system->requestedParticles();
    const double budget = double(tavril::MaxSystemParticles);
    // Exceeding the budget is a warning and not a refusal: the system is returned with every
    // emitter that could be built.
    if (requested > budget) {
        reportWarning(QStringLiteral("Particle system asks for %1 live particles, more than the %2 a system draws: "
                                     "each emitter draws %3% of its particles.")
                          .arg(particleCount(requested), particleCount(budget),
                              percentRoundedDown(tavril::particleShare(requested, budget))));
    }
    return system;
}

// Compares what the whole scene will ask for with what a scene draws, and warns without changing
// anything. The sum has two parts that must not overlap: the bodies just loaded, each counted
// once, and the bodies in the universe that are not among them.
void CatalogLoader::reportSceneParticleBudget(const CatalogContents& contents, const UniverseCatalog& catalog)
{
    // Most loads bring no particles: they build no set of their bodies.
    const auto asksForParticles = [&](const QString& name) {
        const tavril::Entity* body = catalog.find(name, UniverseCatalog::ExactMatch);
        // A name that the catalog does not find counts as asking for nothing.
        return body && tavril::particleDemand(*body) > 0.0;
    };
    if (std::none_of(contents.bodyNames.begin(), contents.bodyNames.end(), asksForParticles)) {
        return;
    }
    // Keyed by entity and not by name, so a body reached through two entries of bodyNames is
    // counted once.
    QSet<const tavril::Entity*> loaded;
    double loadedDemand = 0.0;
    double largest = 0.0;
    QString largestName;
    for (const QString& name : contents.bodyNames) {
        const tavril::Entity* body = catalog.find(name, UniverseCatalog::ExactMatch);
        if (!body || loaded.contains(body)) {
            continue;
        }
        loaded.insert(body);
        const double demand = tavril::particleDemand(*body);
        loadedDemand += demand;
        // The strict comparison keeps the first of several equal bodies. After the early return
        // above at least one body asks for more than 0, so largestName is set by the end of the
        // loop.
        if (demand > largest) {
            largest = demand;
            largestName = name;
        }
    }
    // The scene once the view has placed the loaded bodies: a body read again
    // is already in the universe, with its new geometry.
    double sceneDemand = loadedDemand;
    // Without a universe the loaded bodies are the whole scene.
    if (m_universe) {
        for (const CountedPtr<tavril::Entity>& entity : m_universe->entityList()) {
            // Skips entities already counted in loadedDemand; adding them here would count them
            // twice.
            if (!loaded.contains(entity.get())) {
                sceneDemand += tavril::particleDemand(*entity);
            }
        }
    }
    const double sceneBudget = double(tavril::MaxSceneParticles);
    if (sceneDemand > sceneBudget) {
        // Files the warning under the loaded body that asks for the most. The name is cleared
        // afterwards and not restored, so this method must not run while an item is being read.
        m_currentItemName = largestName;
        reportWarning(QStringLiteral("Particle systems ask for %1 live particles in all, more than the %2 a scene "
                                     "draws: each system draws %3% of its particles.")
                          .arg(particleCount(sceneDemand), particleCount(sceneBudget),
                              percentRoundedDown(tavril::particleShare(sceneDemand, sceneBudget))));
        m_currentItemName.clear();
    }
}

// Everything that can refuse the emitter comes first: the required keys, the generator, the
// positive values, the cap and the sizes. Once the emitter object exists, bad values lead to
// warnings and fallbacks, and it is returned in every case. The number serves just to name the
// emitter in messages.
CountedPtr<tavril::ParticleEmitter> CatalogLoader::loadParticleEmitter(const CatalogObject& item, int number)
{
    // The body loads without an emitter that cannot be built, after a warning.
    if (!isPresent(item, QStringLiteral("spawnRate"))) {
        emitterRefusal(number)(QStringLiteral("Spawn rate not specified for particle emitter."));
        return nullptr;
    }
    if (!isPresent(item, QStringLiteral("lifetime"))) {
        emitterRefusal(number)(QStringLiteral("Lifetime not specified for particle emitter."));
        return nullptr;
    }
    const QVariant generatorItem = item.value(QStringLiteral("generator"));
    if (!isMap(generatorItem)) {
        const QString refusal = QStringLiteral("Invalid or missing generator for particle emitter.");
        if (isPresent(item, QStringLiteral("generator"))) {
            emitterRefusal(number, refusal)(
                keyValueText(item, QStringLiteral("generator")) + QStringLiteral(" is no object."));
        } else {
            // With no value to quote, the sentence that is otherwise the heading is passed as the
            // detail itself.
            emitterRefusal(number)(refusal);
        }
        return nullptr;
    }
    // A null generator has already been reported, so the emitter is dropped without a second
    // message.
    const CountedPtr<tavril::InitialStateGenerator> generator
        = loadParticleGenerator(item.object(QStringLiteral("generator")), number);
    if (!generator) {
        return nullptr;
    }

    // Reads a number that must be above 0; the negated comparison also turns away a NaN. The
    // detail completes the refusal sentence: "must be a positive value", followed by the key and
    // its value "is not."
    const auto positive = [this, &item, number](const QString& key, const QString& refusal) -> std::optional<double> {
        const std::optional<double> value = requiredNumber(item, key, emitterRefusal(number, refusal));
        if (value && !(*value > 0.0)) {
            emitterRefusal(number, refusal)(keyValueText(item, key) + QStringLiteral(" is not."));
            return std::nullopt;
        }
        return value;
    };
    const std::optional<double> lifetime
        = positive(QStringLiteral("lifetime"), QStringLiteral("Particle lifetime must be a positive value."));
    if (!lifetime) {
        return nullptr;
    }
    const std::optional<double> spawnRate
        = positive(QStringLiteral("spawnRate"), QStringLiteral("Particle spawn rate must be a positive value."));
    if (!spawnRate) {
        return nullptr;
    }
    // Spawn rate × lifetime is the particles alive at once, which an emitter caps.
    const double alive = *spawnRate * *lifetime;
    // A spawn rate of 500 with a lifetime of 60 keeps 500 * 60 = 30000 particles alive. The test
    // is negated so that a product that is no number is refused too, and one that overflows to
    // infinity fails it as well.
    if (!(alive <= double(tavril::MaxEmitterParticles))) {
        emitterRefusal(number, QStringLiteral("200K particle per emitter rate exceeded. Reduce particle spawn rate."))(
            QStringLiteral("%1 times %2 is %3 particles alive at once, more than %4.")
                .arg(keyValueText(item, QStringLiteral("spawnRate")), keyValueText(item, QStringLiteral("lifetime")),
                    QString::number(alive, 'g', 10), particleCount(double(tavril::MaxEmitterParticles))));
        return nullptr;
    }

    // A negative size would turn each particle's square over, as wide as the
    // size's magnitude: one such emitter once covered the whole view.
    const float startSize
        = float(distanceValue(item, QStringLiteral("startSize"), LengthUnit::Kilometer, 0.0, m_warnUnreadable));
    const float endSize
        = float(distanceValue(item, QStringLiteral("endSize"), LengthUnit::Kilometer, 0.0, m_warnUnreadable));
    // Both sizes pass through the same check, and the first negative one is reported. Zero is
    // allowed and is also what a missing size gives.
    for (const auto& [key, size] :
        { std::pair { QStringLiteral("startSize"), startSize }, std::pair { QStringLiteral("endSize"), endSize } }) {
        if (size < 0.0f) {
            emitterRefusal(number)(
                keyValueText(item, key) + QStringLiteral(" is negative; a particle's size must not be."));
            return nullptr;
        }
    }

    auto emitter = tavril::makeCounted<tavril::ParticleEmitter>();
    // From here on the method does not return null.
    emitter->setGenerator(generator);
    emitter->setLifetime(*lifetime);
    emitter->setSpawnRate(*spawnRate);
    emitter->setStartSize(startSize);
    emitter->setEndSize(endSize);

    // Present values that do not read count as 0 (J2000.0 for the times), with a warning.
    const bool hasStart = isPresent(item, QStringLiteral("startTime"));
    // Both flags are kept because the warning below words each combination of missing times
    // differently.
    const bool hasEnd = isPresent(item, QStringLiteral("endTime"));
    if (hasStart) {
        emitter->setStartTime(dateValue(item, QStringLiteral("startTime"), 0.0, m_warnUnreadable));
    }
    if (hasEnd) {
        emitter->setEndTime(dateValue(item, QStringLiteral("endTime"), 0.0, m_warnUnreadable));
    }
    // Particles are sent out from the start to the end: none at all unless the end comes later.
    if (!(emitter->endTime() > emitter->startTime())) {
        // The test reads the times back from the emitter, so a default takes part when a key is
        // missing. A startTime in 2010 alone is warned of, since the end stays at J2000.0; one in
        // 1990 alone is not, because J2000.0 comes after it.
        const QString emitterWords = QStringLiteral("Emitter %1 sends out no particle: ").arg(number);
        if (!hasStart && !hasEnd) {
            reportWarning(emitterWords + QStringLiteral("it has neither startTime nor endTime; give both."));
        } else if (!hasEnd) {
            reportWarning(emitterWords
                + QStringLiteral("without an endTime it stops at J2000.0, not after its %1.")
                      .arg(keyValueText(item, QStringLiteral("startTime"))));
        } else if (!hasStart) {
            reportWarning(emitterWords
                + QStringLiteral("without a startTime it starts at J2000.0, not before its %1.")
                      .arg(keyValueText(item, QStringLiteral("endTime"))));
        } else {
            reportWarning(emitterWords
                + QStringLiteral("%1 is not after %2.")
                      .arg(keyValueText(item, QStringLiteral("endTime")),
                          keyValueText(item, QStringLiteral("startTime"))));
        }
    }
    if (isPresent(item, QStringLiteral("velocityVariation"))) {
        // Set just when the key is present, so that otherwise the emitter's own default stands;
        // the same goes for trace. The force below is set in every case, to zero when it is
        // missing.
        emitter->setVelocityVariation(floatValue(item, QStringLiteral("velocityVariation"), 0.0f, m_warnUnreadable));
    }
    if (isPresent(item, QStringLiteral("trace"))) {
        emitter->setTraceLength(floatValue(item, QStringLiteral("trace"), 0.0f, m_warnUnreadable));
    }
    emitter->setForce(vectorValue(item, QStringLiteral("force"), Eigen::Vector3d::Zero(), m_warnUnreadable).cast<float>());

    const QVariant colors = item.value(QStringLiteral("colors"));
    if (isList(colors)) {
        const QVariantList entries = colors.toList();
        // Entries come in pairs, and the whole-number division drops an odd one: 5 entries give 2
        // keys, and the fifth is reported below.
        const int keys = entries.size() / 2;
        // Keys past the fifth have no place in the emitter and are ignored.
        for (int k = 0; k < std::min(keys, tavril::ParticleEmitter::MaxColorKeys); ++k) {
            bool colorOk = false;
            // Key k takes its colour from entry 2k and its opacity from entry 2k + 1, counted from
            // 0. For k = 1 these are entries 2 and 3, which the messages call 3 and 4.
            const Eigen::Vector4f color
                = parseColor(entries.at(2 * k), Eigen::Vector4f(1.0f, 1.0f, 1.0f, 0.0f), &colorOk);
            bool opacityOk = false;
            const float opacity = catalogFloat(entries.at(2 * k + 1), &opacityOk);
            // Entries are counted from 1 as an author counts them: a colour, then its opacity.
            if (!colorOk) {
                reportWarning(QStringLiteral("Cannot read colors entry %1 '%2' as a colour; using white.")
                                  .arg(QString::number(2 * k + 1), catalogValueText(entries.at(2 * k))));
            }
            if (!opacityOk) {
                reportWarning(QStringLiteral("Cannot read colors entry %1 '%2' as an opacity; using 1.")
                                  .arg(QString::number(2 * k + 2), catalogValueText(entries.at(2 * k + 1))));
            }
            // The fourth component from parseColor is dropped, since the opacity has its own entry
            // in the list.
            emitter->setColorKey(k, color.head<3>(), opacityOk ? opacity : 1.0f);
        }
        // Five or more keys are stored but leave the count at one.
        if (keys >= 1 && keys < tavril::ParticleEmitter::MaxColorKeys) {
            emitter->setColorKeyCount(keys);
        } else if (keys >= tavril::ParticleEmitter::MaxColorKeys) {
            reportWarning(QStringLiteral("colors gives %1 colour keys; an emitter fades through at most %2, so only "
                                         "the first is used.")
                              .arg(QString::number(keys), QString::number(tavril::ParticleEmitter::MaxColorKeys - 1)));
        }
        if (entries.size() % 2 != 0) {
            reportWarning(QStringLiteral("colors ends in '%1' without an opacity; it is left out.")
                              .arg(catalogValueText(entries.last())));
        }
    } else if (isPresent(item, QStringLiteral("colors"))) {
        reportWarning(QStringLiteral("Cannot read colors '%1' as a list of colours and opacities; using white.")
                          .arg(catalogValueText(colors)));
    }

    const QVariant emissive = item.value(QStringLiteral("emissive"));
    // Just a real boolean counts, as for globes; a text or a number leaves the emitter's default.
    if (emissive.userType() == QMetaType::Bool) {
        emitter->setEmissive(emissive.toBool());
    }

    if (isPresent(item, QStringLiteral("phaseAsymmetry"))) {
        // The fallback is the emitter's current value, so the default is defined in one place, the
        // emitter.
        const float asymmetry
            = floatValue(item, QStringLiteral("phaseAsymmetry"), emitter->phaseAsymmetry(), m_warnUnreadable);
        // Both ends are excluded, so exactly -1 or 1 is turned down. A NaN fails both comparisons
        // and lands in the warning too.
        if (asymmetry > -1.0f && asymmetry < 1.0f) {
            emitter->setPhaseAsymmetry(asymmetry);
        } else {
            reportWarning(QStringLiteral("Value for phaseAsymmetry must be between -1 and 1, not %1; using the default.")
                              .arg(catalogValueText(item.value(QStringLiteral("phaseAsymmetry")))));
        }
    }
    return emitter;
}

// Builds the generator named by type, matched exactly. Point, Box and Disc cannot fail, because
// their values fall back to 0; Strip and ArcStrip return null when their list is unusable. After a
// null, loadParticleEmitter leaves the emitter out.
CountedPtr<tavril::InitialStateGenerator> CatalogLoader::loadParticleGenerator(
    const CatalogObject& item, int emitterNumber)
{
    if (!isPresent(item, QStringLiteral("type"))) {
        emitterRefusal(emitterNumber)(QStringLiteral("Missing type for particle generator."));
        return nullptr;
    }
    const QString type = item.value(QStringLiteral("type")).toString();
    // Vectors and the radius that do not read count as 0, with a warning.
    const auto vector = [this, &item](const char* key) -> Eigen::Vector3f {
        // Read in double precision and narrowed here, since the generators work with floats.
        return vectorValue(item, QLatin1String(key), Eigen::Vector3d::Zero(), m_warnUnreadable).cast<float>();
    };
    if (type == QLatin1String("Point")) {
        return tavril::makeCounted<tavril::PointGenerator>(vector("position"), vector("velocity"));
    }
    if (type == QLatin1String("Box")) {
        // The arguments are sides, centre and velocity. All three have the same type, so a wrong
        // order would compile unnoticed.
        return tavril::makeCounted<tavril::BoxGenerator>(vector("sides"), vector("center"), vector("velocity"));
    }
    if (type == QLatin1String("Disc")) {
        // A missing radius is worth a warning but not a refusal; the generator is built with
        // radius 0.
        if (!isPresent(item, QStringLiteral("radius"))) {
            reportWarning(QStringLiteral("Disc generator of emitter %1 has no radius: its particles all start at its "
                                         "centre.")
                              .arg(emitterNumber));
        }
        return tavril::makeCounted<tavril::DiscGenerator>(
            floatValue(item, QStringLiteral("radius"), 0.0f, m_warnUnreadable), vector("velocity"));
    }
    if (type == QLatin1String("Strip")) {
        return loadStripGenerator(item, emitterNumber);
    }
    if (type == QLatin1String("ArcStrip")) {
        return loadArcStripGenerator(item, emitterNumber);
    }
    emitterRefusal(emitterNumber)(QStringLiteral("Unknown particle generator type '%1'; the types are Point, Box, "
                                                 "Disc, Strip and ArcStrip.")
                                      .arg(messageQuote(type)));
    return nullptr;
}

// The list is flat, and the checks run from the outside in: present, a list, the right count, and
// then each element a number. The first failure is reported and returns null.
CountedPtr<tavril::StripParticleGenerator> CatalogLoader::loadStripGenerator(
    const CatalogObject& item, int emitterNumber)
{
    if (!isPresent(item, QStringLiteral("states"))) {
        emitterRefusal(emitterNumber)(QStringLiteral("Missing states for strip particle generator"));
        return nullptr;
    }
    const QVariant states = item.value(QStringLiteral("states"));
    if (!isList(states)) {
        emitterRefusal(emitterNumber)(QStringLiteral("Strip particles states must be a list of numbers"));
        return nullptr;
    }
    const QVariantList values = states.toList();
    // This also keeps the grouping below within bounds: a multiple of six is a multiple of three,
    // so no vector reads past the end.
    if (values.size() < MinStripValues || values.size() % StripStateValues != 0) {
        emitterRefusal(
            emitterNumber, QStringLiteral("Bad number of values in states list for strip particle generator"))(
            QStringLiteral("It holds %1; it takes a multiple of %2, at least %3.")
                .arg(values.size())
                .arg(StripStateValues)
                .arg(MinStripValues));
        return nullptr;
    }
    std::vector<float> numbers;
    if (!readParticleNumbers(values, item.keyPath(QStringLiteral("states")),
            emitterRefusal(emitterNumber, QStringLiteral("Strip particles states must be a list of numbers")),
            &numbers)) {
        return nullptr;
    }
    // Each state gives two neighbouring vectors, so 12 numbers become 4 vectors for 2 states. The
    // generator receives them in one list, in catalog order.
    std::vector<Eigen::Vector3f> vectors;
    vectors.reserve(numbers.size() / 3);
    for (std::size_t i = 0; i < numbers.size(); i += 3) {
        vectors.emplace_back(numbers[i], numbers[i + 1], numbers[i + 2]);
    }
    return tavril::makeCounted<tavril::StripParticleGenerator>(vectors);
}

// Takes the same steps as loadStripGenerator, but turns each group of four numbers into a position
// and a speed.
CountedPtr<tavril::ArcStripParticleGenerator> CatalogLoader::loadArcStripGenerator(
    const CatalogObject& item, int emitterNumber)
{
    if (!isPresent(item, QStringLiteral("arcs"))) {
        emitterRefusal(emitterNumber)(QStringLiteral("Missing arcs for arc strip particle generator"));
        return nullptr;
    }
    const QVariant arcs = item.value(QStringLiteral("arcs"));
    if (!isList(arcs)) {
        emitterRefusal(emitterNumber)(QStringLiteral("Arc strip particles arcs must be a list of numbers"));
        return nullptr;
    }
    const QVariantList values = arcs.toList();
    // Whole groups of four are required because the loop below reads four elements at a time
    // without further checks; 8 values make the shortest strip, of two points.
    if (values.size() < MinArcValues || values.size() % ArcPointValues != 0) {
        emitterRefusal(
            emitterNumber, QStringLiteral("Bad number of values in arcs list for arc strip particle generator"))(
            QStringLiteral("It holds %1; it takes a multiple of %2, at least %3.")
                .arg(values.size())
                .arg(ArcPointValues)
                .arg(MinArcValues));
        return nullptr;
    }
    std::vector<float> numbers;
    if (!readParticleNumbers(values, item.keyPath(QStringLiteral("arcs")),
            emitterRefusal(emitterNumber, QStringLiteral("Arc strip particles arcs must be a list of numbers")),
            &numbers)) {
        return nullptr;
    }
    // Filled together, one entry each per group, so points[n] and speeds[n] belong to the same arc
    // point.
    std::vector<Eigen::Vector3f> points;
    std::vector<float> speeds;
    for (std::size_t i = 0; i < numbers.size(); i += ArcPointValues) {
        // The angles come in degrees, but the trigonometric functions take radians.
        const float latitude = float(numbers[i] * kRadiansPerDegree);
        const float longitude = float(numbers[i + 1] * kRadiansPerDegree);
        const float distance = numbers[i + 2];
        // Spherical to Cartesian, with latitude measured from the x-y plane. Latitude 0, longitude
        // 90 and distance 7000 give about (0, 7000, 0); latitude 90 gives about (0, 0, 7000)
        // whatever the longitude.
        points.emplace_back(distance * std::cos(latitude) * std::cos(longitude),
            distance * std::cos(latitude) * std::sin(longitude), distance * std::sin(latitude));
        speeds.push_back(numbers[i + 3]);
    }
    return tavril::makeCounted<tavril::ArcStripParticleGenerator>(points, speeds);
}

// The required keys are checked first, then the look is read with fallbacks, and the orbit file is
// opened last. A missing key, an unknown format or a file that does not load returns null; bad
// sizes, colours and opacities do not.
CountedPtr<KeplerianSwarm> CatalogLoader::loadKeplerianSwarmGeometry(const CatalogObject& item)
{
    if (!isPresent(item, QStringLiteral("source"))) {
        reportError(QStringLiteral("Missing source for swarm geometry"));
        return nullptr;
    }
    if (!isPresent(item, QStringLiteral("format"))) {
        reportError(QStringLiteral("Missing format for swarm geometry"));
        return nullptr;
    }
    // A text that does not read counts as 0 and other values as missing; both are warned of.
    const QVariant particleSize = item.value(QStringLiteral("particleSize"));
    const QVariant fadeSize = item.value(QStringLiteral("fadeSize"));
    // The fallback depends on the kind of value: a particleSize given as the text "abc" becomes 0,
    // while a list or a missing key gives 1. fadeSize follows the same rule with its own default.
    const float pointSize
        = floatValue(item, QStringLiteral("particleSize"), isConvertible(particleSize) ? 0.0f : 1.0f, m_warnUnreadable);
    const float fade = floatValue(
        item, QStringLiteral("fadeSize"), isConvertible(fadeSize) ? 0.0f : DefaultSwarmFadeSize, m_warnUnreadable);
    const Eigen::Vector4f color
        = colorValue(item, QStringLiteral("color"), Eigen::Vector4f(1.0f, 1.0f, 1.0f, 0.0f), m_warnUnreadable);
    const float opacity = floatValue(item, QStringLiteral("opacity"), 1.0f, m_warnUnreadable);

    const QString source = resolveDataFileName(item.value(QStringLiteral("source")).toString());
    // The format key decides how the file is read; its name or extension plays no part.
    const QString format = item.value(QStringLiteral("format")).toString();
    CountedPtr<KeplerianSwarm> swarm;
    QString error;
    // The three loaders share one form: the path, a limit on the number of records, and a place
    // for the error text, with a null swarm as the sign of failure.
    if (format == QLatin1String("astorb")) {
        swarm = loadAstorbFile(source, MaxOrbitListRecords, &error);
    } else if (format == QLatin1String("binary")) {
        swarm = loadBinaryAstorbFile(source, MaxOrbitListRecords, &error);
    } else if (format == QLatin1String("kepbin")) {
        swarm = loadBinaryKeplerianOrbitFile(source, MaxOrbitListRecords, &error);
    } else {
        itemRefusal(QStringLiteral("Unknown format for Keplerian swarm geometry."))(
            keyValueText(item, QStringLiteral("format")) + QStringLiteral(" is none of astorb, binary and kepbin."));
        return nullptr;
    }
    if (!swarm) {
        // Filled by whichever loader ran. An unknown format has returned above with its own
        // message, so it does not get here.
        reportError(error);
        return nullptr;
    }
    // The colour's fourth component is not used; transparency comes from the separate opacity key.
    swarm->setColor(tavril::Spectrum(color.x(), color.y(), color.z()));
    swarm->setOpacity(opacity);
    swarm->setPointSize(pointSize);
    swarm->setFadeSize(fade);
    return swarm;
}
