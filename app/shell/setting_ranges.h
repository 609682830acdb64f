#pragma once

#include "app/view/simulation_settings.h"

// The values a settings control reaches, ends included.
struct SettingRange {
    double minimum;
    double maximum;

    // False for NaN.
    constexpr bool contains(double value) const { return value >= minimum && value <= maximum; }
};

// The ends of the settings panel's sliders, which the panel takes from the
// view bridge. The stored values keep to them too, except the star limit,
// which the "[" and "]" keys take further.
constexpr SettingRange kStarBrightnessRange { 4.0, SimulationSettings::FaintestLimitingMagnitude };
constexpr SettingRange kAmbientLightRange { 0.0, 0.5 };
constexpr SettingRange kGotoObjectTimeRange { 1.0, 20.0 };
constexpr SettingRange kVectorScaleFactorRange { 0.0, 1.0 };
