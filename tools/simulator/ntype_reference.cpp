#include "simulator/ntype_reference.h"

#include <cmath>

namespace taviron::sim {

namespace {

// Coefficients of the reference function, EMF in millivolts.
constexpr double kBelowZero[] = {0.0,
                                 2.6159105962e-2,
                                 1.0957484228e-5,
                                 -9.3841111554e-8,
                                 -4.6412039759e-11,
                                 -2.6303357716e-12,
                                 -2.2653438003e-14,
                                 -7.6089300791e-17,
                                 -9.3419667835e-20};
constexpr double kAboveZero[] = {0.0,
                                 2.5929394601e-2,
                                 1.5710141880e-5,
                                 4.3825627237e-8,
                                 -2.5261169794e-10,
                                 6.4311819339e-13,
                                 -1.0063471519e-15,
                                 9.9745338992e-19,
                                 -6.0863245607e-22,
                                 2.0849229339e-25,
                                 -3.0682196151e-29};

template <size_t N>
double Polynomial(const double (&c)[N], double t) {
  double sum = 0;
  for (size_t i = N; i-- > 0;) sum = sum * t + c[i];
  return sum;
}

constexpr double kLowest = -270.0;
constexpr double kHighest = 1300.0;

}  // namespace

double NTypeReferenceEmf(double celsius) {
  if (celsius < kLowest) celsius = kLowest;
  if (celsius > kHighest) celsius = kHighest;
  double mv = celsius < 0 ? Polynomial(kBelowZero, celsius) : Polynomial(kAboveZero, celsius);
  return mv * 1000.0;
}

double NTypeReferenceTemperature(double microvolts) {
  // The function rises monotonically over the range: bisection is exact
  // enough and needs no derivative.
  double lo = kLowest, hi = kHighest;
  if (microvolts <= NTypeReferenceEmf(lo)) return lo;
  if (microvolts >= NTypeReferenceEmf(hi)) return hi;
  for (int i = 0; i < 60; ++i) {
    double mid = 0.5 * (lo + hi);
    if (NTypeReferenceEmf(mid) < microvolts) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

std::vector<std::pair<int, int>> NTypeTableRows() {
  // Close rows over the working range of the instrument (-60 .. 400 degrees),
  // wider ones towards both ends of the reference range.  The first and last
  // rows serve only as neighbours for the slope estimates.
  std::vector<int> temperatures = {-270, -260, -250, -240};
  for (int t = -220; t <= -80; t += 20) temperatures.push_back(t);
  for (int t = -60; t <= 400; t += 10) temperatures.push_back(t);
  for (int t = 420; t <= 1000; t += 20) temperatures.push_back(t);
  for (int t = 1050; t <= 1300; t += 50) temperatures.push_back(t);
  std::vector<std::pair<int, int>> rows;
  rows.reserve(temperatures.size());
  for (int t : temperatures) {
    rows.emplace_back(static_cast<int>(std::lround(NTypeReferenceEmf(t))), t);
  }
  return rows;
}

}  // namespace taviron::sim
