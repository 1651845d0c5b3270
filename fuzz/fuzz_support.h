#pragma once

// Helpers of the fuzz targets: the readers work on files, so each input is
// written to a file of this process first.

#include <cstddef>
#include <cstdint>
#include <string>

namespace taviron::fuzz {

// Writes the bytes to this process's scratch file `name` and returns its path.
std::string WriteScratch(const std::string& name, const std::uint8_t* data, size_t size);

}  // namespace taviron::fuzz
