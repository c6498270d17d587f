#pragma once
// π and the factors between the angle units of the records: radians for
// points and headings, degrees in the files and the tools.
namespace velmor {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kRadiansPerDegree = kPi / 180.0;
constexpr double kDegreesPerRadian = 180.0 / kPi;

}  // namespace velmor
