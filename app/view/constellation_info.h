#pragma once

#include <string>
#include <vector>

// A constellation's name and the sky position of its label.
class ConstellationInfo {
public:
    ConstellationInfo(const std::string& name, float rightAscension, float declination);
    virtual ~ConstellationInfo();

    const std::string& name() const { return m_name; }
    // Hours, 0 to 24, equatorial J2000 axes.
    float rightAscension() const { return m_rightAscension; }
    // Degrees, -90 to +90.
    float declination() const { return m_declination; }

private:
    std::string m_name;
    float m_rightAscension;
    float m_declination;
};

// The 88 constellations, Serpens twice (head and tail), in alphabetical order;
// built on the first call, the same vector afterwards.
const std::vector<ConstellationInfo>& constellationTable();
