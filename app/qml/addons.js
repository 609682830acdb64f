.pragma library

// The add-on catalogs the settings panel offers, in the order it lists
// them; each source is relative to the data directory. Only catalogs the
// data directory holds are listed: a toggle for a missing one could only
// report that the file cannot be read.
var InstalledAddons = [
    {
        name: "ISS and Hubble",
        description: "View the International Space Station and the Hubble Space Telescope",
        source: "earthorbiting.json"
    },
    {
        name: "Aurora Borealis",
        description: "A curtain of aurora above the Earth's arctic region",
        source: "addons/aurora.json"
    },
    {
        name: "Science Satellites",
        description: "The SORCE solar monitoring satellite",
        source: "addons/sciencesat.json"
    },
    {
        name: "First Asteroids",
        description: "The 2,192 asteroids numbered 1 to 5,000 whose orbits the asteroid table holds",
        source: "addons/asteroids.json"
    },
    {
        name: "Hilda Asteroids",
        description: "The 92 asteroids of the Hilda family, in a 3:2 orbital resonance with Jupiter. These asteroids maintain a curious triangular formation as they orbit the Sun.",
        source: "addons/hildas.json"
    },
    {
        name: "Tvashtar Paterae",
        description: "Active volcanic craters on Jupiter's moon Io.",
        source: "addons/tvashtar.json"
    },
    {
        name: "Enceladus' Geysers",
        description: "Active geysers in the south polar region of Enceladus (as observed by the Cassini spacecraft).",
        source: "addons/enceladus-jets.json"
    },
    {
        name: "GPS Satellites",
        description: "The 31 operational satellites of the Global Positioning System",
        source: "addons/gps.json"
    }
];
