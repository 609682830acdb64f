#include "norad/tle_elements.h"

#include "common/constants.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr double kMinutesPerDay = 1440.0;
constexpr double kRadiansPerMinutePerRevPerDay = 2.0 * kPi / kMinutesPerDay;

// Columns of the checksum test, counted from 1.
constexpr std::size_t kChecksumColumn = 69;
constexpr std::size_t kSummedColumns = 68;

// A check character that is no digit can match no sum; the test reports it
// like a digit that is off by one.
constexpr int kNoCheckDigit = 1;

// Two-digit years below this are 20xx, the others 19xx.
constexpr int kFirstCenturyYear = 57;

char charAt(const std::string& line, std::size_t column)
{
    return column >= 1 && column <= line.size() ? line[column - 1] : '\0';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

double toDouble(const std::string& text)
{
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The decimal number starting at a column (blanks before it skipped) up to its
// first character that is no part of it, or up to lastColumn when that is not 0.
double decimalField(const std::string& line, std::size_t column, std::size_t lastColumn = 0)
{
    const std::size_t end = lastColumn == 0 ? line.size() : std::min(lastColumn, line.size());
    std::size_t c = column;
    while (c <= end && charAt(line, c) == ' ') {
        ++c;
    }
    bool negative = false;
    if (c <= end && (charAt(line, c) == '-' || charAt(line, c) == '+')) {
        negative = charAt(line, c) == '-';
        ++c;
    }
    std::string digits;
    while (c <= end && isDigit(charAt(line, c))) {
        digits += charAt(line, c++);
    }
    if (c <= end && charAt(line, c) == '.') {
        digits += charAt(line, c++);
        while (c <= end && isDigit(charAt(line, c))) {
            digits += charAt(line, c++);
        }
    }
    if (digits.empty() || digits == ".") {
        return 0.0;
    }
    if (digits.front() == '.') {
        digits.insert(digits.begin(), '0');
    }
    const double value = toDouble(digits);
    return negative ? -value : value;
}

// The digits in columns first…last read after a decimal point ("0086731" is 0.0086731).
double impliedFractionField(const std::string& line, std::size_t first, std::size_t last)
{
    std::size_t c = first;
    while (c <= last && charAt(line, c) == ' ') {
        ++c;
    }
    std::string digits = "0.";
    while (c <= last && isDigit(charAt(line, c))) {
        digits += charAt(line, c++);
    }
    return toDouble(digits);
}

// The form ±ddddd±d in the eight columns from `column`: ±0.ddddd × 10^±d, and 0
// when the field's second column is blank.
double impliedExponentField(const std::string& line, std::size_t column)
{
    if (charAt(line, column + 1) == ' ') {
        return 0.0;
    }
    std::string text = "0.";
    std::size_t c = column + 1;
    while (c <= column + 5 && isDigit(charAt(line, c))) {
        text += charAt(line, c++);
    }
    const char exponentSign = charAt(line, column + 6);
    if ((exponentSign == '-' || exponentSign == '+') && isDigit(charAt(line, column + 7))) {
        text += 'e';
        text += exponentSign;
        text += charAt(line, column + 7);
    }
    const double value = toDouble(text);
    return charAt(line, column) == '-' ? -value : value;
}

void readFields(const std::string& line1, const std::string& line2, TleElements& elements)
{
    int year = int(decimalField(line1, 19, 20));
    if (year < kFirstCenturyYear) {
        year += 100;
    }
    const double dayOfYear = decimalField(line1, 21);
    // Julian date of day 0.0 of the year: 1900 January 0.0 is 2415019.5.
    elements.epoch = dayOfYear + 2415019.5 + 365.0 * year + std::floor((year - 1) / 4.0);

    const double radiansPerMinuteSquared = kRadiansPerMinutePerRevPerDay / kMinutesPerDay;
    elements.meanMotionDot = decimalField(line1, 34) * radiansPerMinuteSquared;
    elements.meanMotionDotDot = impliedExponentField(line1, 45) * radiansPerMinuteSquared / kMinutesPerDay;
    elements.bstar = impliedExponentField(line1, 54);

    elements.inclination = decimalField(line2, 9) * kRadiansPerDegree;
    elements.ascendingNode = decimalField(line2, 18) * kRadiansPerDegree;
    elements.eccentricity = impliedFractionField(line2, 27, 33);
    elements.argumentOfPerigee = decimalField(line2, 35) * kRadiansPerDegree;
    elements.meanAnomaly = decimalField(line2, 44) * kRadiansPerDegree;
    elements.meanMotion = decimalField(line2, 53, 63) * kRadiansPerMinutePerRevPerDay;
}

} // namespace

int tleChecksum(const std::string& line)
{
    if ((charAt(line, 1) != '1' && charAt(line, 1) != '2') || charAt(line, 2) != ' ') {
        return -1;
    }
    if (line.size() < kChecksumColumn) {
        return -2;
    }
    int sum = 0;
    for (std::size_t column = 1; column <= kSummedColumns; ++column) {
        const unsigned char c = static_cast<unsigned char>(charAt(line, column));
        if (c < ' ' || c > 'z') {
            return -2;
        }
        if (c >= '1' && c <= '9') {
            sum += c - '0';
        } else if (c == '-') {
            sum += 1;
        }
    }
    if (static_cast<unsigned char>(charAt(line, kChecksumColumn + 1)) > ' ') {
        return -3;
    }
    const char checkCharacter = charAt(line, kChecksumColumn);
    if (!isDigit(checkCharacter)) {
        return kNoCheckDigit;
    }
    return ((sum - (checkCharacter - '0')) % 10 + 10) % 10;
}

int parseTwoLineElements(const std::string& line1, const std::string& line2, TleElements& elements)
{
    if (charAt(line1, 1) != '1' || charAt(line2, 1) != '2') {
        return -104;
    }
    const int check1 = tleChecksum(line1);
    if (check1 < 0) {
        return check1 - 100;
    }
    const int check2 = tleChecksum(line2);
    if (check2 < 0) {
        return check2;
    }
    readFields(line1, line2, elements);
    return (check1 != 0 ? 1 : 0) + (check2 != 0 ? 2 : 0);
}
