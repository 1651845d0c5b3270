#pragma once

// The N-type thermocouple reference function (ITS-90): EMF in microvolts
// against a reference junction at 0 degrees Celsius.  The simulator uses it
// to turn modelled temperatures into thermocouple signals, and to write the
// reference table of the configuration folder.

#include <utility>
#include <vector>

namespace taviron::sim {

// EMF in microvolts of an N-type thermocouple at `celsius` (-270 .. 1300).
double NTypeReferenceEmf(double celsius);
// Temperature in degrees Celsius for an EMF in microvolts (the inverse of
// the reference function, clamped to -270 .. 1300).
double NTypeReferenceTemperature(double microvolts);

// Rows of the shipped table: (EMF in whole microvolts, temperature in whole
// degrees), strictly ascending in both columns, -270 .. 1300 degrees.
std::vector<std::pair<int, int>> NTypeTableRows();

}  // namespace taviron::sim
