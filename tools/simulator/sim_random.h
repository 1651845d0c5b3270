#pragma once

// A small deterministic random generator (SplitMix64).  The simulator's
// output depends only on its seed, on every platform and library, so the
// shipped sample files regenerate byte for byte.

#include <cmath>
#include <cstdint>

namespace taviron::sim {

class SimRandom {
 public:
  explicit SimRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // Integer in [lo, hi].
  int Int(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // Roughly normal noise of the given standard deviation (sum of uniforms).
  double Noise(double sigma) {
    double s = 0;
    for (int i = 0; i < 4; ++i) s += Uniform();
    return (s - 2.0) * sigma * std::sqrt(3.0);
  }

 private:
  std::uint64_t state_;
};

}  // namespace taviron::sim
