/*
 * Supplies the sky label positions of the constellations as ConstellationInfo objects. The source
 * data are plain constant records; the first call of constellationTable turns each record into an
 * object in a heap vector, and later calls hand back that same vector. Callers get a const
 * reference, so they share one table and can't change it through that reference. Nothing here
 * checks or converts the coordinates.
 */
#include "app/view/constellation_info.h"

#include <iterator>

// Stores the values as given: the caller must pass hours for right ascension and degrees for
// declination, since neither is range-checked. The name is copied, so the argument need not
// outlive the call.
ConstellationInfo::ConstellationInfo(const std::string& name, float rightAscension, float declination)
    : m_name(name)
    , m_rightAscension(rightAscension)
    , m_declination(declination)
{
}

// A declared destructor suppresses the implicit move constructor, so moving a ConstellationInfo
// copies its name string as well.
ConstellationInfo::~ConstellationInfo() = default;

namespace {

// An aggregate of plain values, so that the table below can be constant data without any string
// construction; the std::string is made only when the vector is filled.
struct ConstellationRecord {
    const char* name;
    // Hours and not degrees: one hour is 15 degrees, so Orion's 5.5765 stands for about 83.65
    // degrees. Convert before using it in trigonometry.
    float rightAscension; // hours
    float declination; // degrees
};

} // namespace

const std::vector<ConstellationInfo>& constellationTable()
{
    // The order of the records is the order of the returned vector, so a new entry goes at its
    // alphabetical place. Right ascension comes first, then declination; swapping them would still
    // compile.
    static const ConstellationRecord records[] = {
        { "Andromeda", 0.807667f, 37.43183f },
        { "Antlia", 10.273833f, -32.4835f },
        { "Apus", 16.144167f, -75.3f },
        { "Aquarius", 22.289667f, -10.789167f },
        { "Aquila", 19.667f, 3.410833f },
        { "Ara", 17.374832f, -56.588333f },
        { "Aries", 2.636f, 20.792334f },
        { "Auriga", 6.073667f, 42.028f },
        { "Bootes", 14.710667f, 31.202667f },
        { "Caelum", 4.7045f, -37.881668f },
        { "Camelopardalis", 8.856167f, 69.3815f },
        { "Cancer", 8.649333f, 19.805834f },
        { "Canes Venatici", 13.116f, 40.101833f },
        { "Canis Major", 6.829f, -22.140333f },
        { "Canis Minor", 7.652833f, 6.427167f },
        { "Capricornus", 21.048834f, -18.023167f },
        { "Carina", 8.695f, -63.219334f },
        { "Cassiopeia", 1.319333f, 62.184f },
        { "Centaurus", 13.071167f, -47.345333f },
        { "Cepheus", 2.544f, 71.0085f },
        { "Cetus", 1.668333f, -7.179333f },
        { "Chamaeleon", 10.692167f, -79.205f },
        { "Circinus", 14.575667f, -63.030334f },
        { "Columba", 5.862667f, -35.0945f },
        { "Coma Berenices", 12.787833f, 23.305668f },
        { "Corona Australis", 18.6465f, -41.1475f },
        { "Corona Borealis", 15.843167f, 32.624832f },
        { "Corvus", 12.442f, -18.436666f },
        { "Crater", 11.395833f, -15.929f },
        { "Crux", 12.449833f, -60.1865f },
        { "Cygnus", 20.588f, 44.545f },
        { "Delphinus", 20.6935f, 11.671f },
        { "Dorado", 5.241833f, -59.387f },
        { "Draco", 15.144f, 67.00667f },
        { "Equuleus", 21.187668f, 7.758167f },
        { "Eridanus", 3.300333f, -28.756166f },
        { "Fornax", 2.798f, -31.6345f },
        { "Gemini", 7.070667f, 22.600166f },
        { "Grus", 22.4565f, -46.351833f },
        { "Hercules", 17.386f, 27.498833f },
        { "Horologium", 3.276f, -53.336334f },
        { "Hydra", 11.612167f, -14.531833f },
        { "Hydrus", 2.344167f, -69.9565f },
        { "Indus", 21.972166f, -59.70667f },
        { "Lacerta", 22.461332f, 46.041832f },
        { "Leo", 10.667167f, 13.138667f },
        { "Leo Minor", 10.245333f, 32.134666f },
        { "Lepus", 5.565833f, -19.046333f },
        { "Libra", 15.199333f, -15.234667f },
        { "Lupus", 15.220167f, -42.70883f },
        { "Lynx", 7.992167f, 47.466667f },
        { "Lyra", 18.852833f, 36.689335f },
        { "Mensa", 5.415f, -77.504f },
        { "Microscopium", 20.964666f, -36.274834f },
        { "Monoceros", 7.0605f, 0.282167f },
        { "Musca", 12.588f, -70.161f },
        { "Norma", 15.903f, -51.3515f },
        { "Octans", 23.0f, -82.152f },
        { "Ophiuchus", 17.394833f, -7.912333f },
        { "Orion", 5.5765f, 5.949f },
        { "Pavo", 19.611834f, -65.7815f },
        { "Pegasus", 22.697332f, 19.466333f },
        { "Perseus", 3.175f, 45.01317f },
        { "Phoenix", 0.931833f, -48.580666f },
        { "Pictor", 5.707667f, -53.474167f },
        { "Pisces", 0.482833f, 13.687167f },
        { "Piscis Austrinus", 22.2845f, -30.642166f },
        { "Puppis", 7.258f, -31.177334f },
        { "Pyxis", 8.952667f, -27.351667f },
        { "Reticulum", 3.921167f, -59.9975f },
        { "Sagitta", 19.650833f, 18.861334f },
        { "Sagittarius", 19.099f, -28.476833f },
        { "Scorpius", 16.887333f, -27.0315f },
        { "Sculptor", 0.438f, -32.088333f },
        { "Scutum", 18.673166f, -9.888667f },
        { "Serpens (Caput)", 15.774833f, 10.97f },
        { "Serpens (Cauda)", 18.126667f, -4.862167f },
        { "Sextans", 10.2715f, -2.614667f },
        { "Taurus", 4.702167f, 14.877167f },
        { "Telescopium", 19.325666f, -51.036835f },
        { "Triangulum", 2.1845f, 31.476f },
        { "Triangulum Australe", 16.0825f, -65.388f },
        { "Tucana", 23.777332f, -65.83f },
        { "Ursa Major", 11.312667f, 50.72117f },
        { "Ursa Minor", 15.0f, 77.69984f },
        { "Vela", 9.577333f, -47.167168f },
        { "Virgo", 13.4065f, -4.1585f },
        { "Volans", 7.7955f, -69.80117f },
        { "Vulpecula", 20.231333f, 24.442667f },
    };
    // Process-wide and never destroyed, like the program's other tables.
    static std::vector<ConstellationInfo>* table = new std::vector<ConstellationInfo>;
    // True on the first call only, as the records are never empty and nothing here removes
    // elements.
    if (table->empty()) {
        // One allocation of the final size: growth during the loop would copy the objects already
        // added, names included.
        table->reserve(std::size(records));
        for (const ConstellationRecord& record : records) {
            table->emplace_back(record.name, record.rightAscension, record.declination);
        }
    }
    // The vector is not altered after it is filled, so references and pointers to its elements
    // stay valid for the rest of the run.
    return *table;
}
