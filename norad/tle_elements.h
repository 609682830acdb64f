#pragma once

#include <string>

// Mean elements of a two-line element set; angles in radians, time unit the
// minute.
struct TleElements {
    double epoch = 0.0; // Julian date, UTC
    double meanMotionDot = 0.0; // first derivative of the mean motion / 2, rad/min²
    double meanMotionDotDot = 0.0; // second derivative of the mean motion / 6, rad/min³
    double bstar = 0.0; // drag term, per earth radius
    double inclination = 0.0;
    double ascendingNode = 0.0;
    double eccentricity = 0.0;
    double argumentOfPerigee = 0.0;
    double meanAnomaly = 0.0;
    double meanMotion = 0.0; // rad/min
};

// The checksum test of one element line: 0 when the digit in column 69
// matches the sum of columns 1–68 ('1'–'9' their value, '-' one) modulo 10,
// else 1–9; −1 when the line does not start with '1' or '2' and a blank, −2
// when it is shorter than 69 characters or holds a character outside ' '…'z'
// in columns 1–68, −3 when column 70 holds something other than a blank or a
// line end.
int tleChecksum(const std::string& line);

// Reads an element set: 0 on success; 1, 2 or 3 when the checksum digit of
// line 1, line 2 or both does not match (the fields are read all the same);
// −104 when the lines do not start with '1' and '2'; −101 … −103 when the
// checksum test of line 1 gave −1 … −3, −1 … −3 when that of line 2 did. No
// field is read on a negative result.
int parseTwoLineElements(const std::string& line1, const std::string& line2, TleElements& elements);
