// The system's strong random source, for names and keys that must not be
// guessed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Fills the buffer from the kernel's random source; false when it cannot
// give all the bytes (the buffer then holds what it gave).
bool FillRandomBytes(void* buffer, std::size_t size);

// A number in 0..bound, every value equally likely, from the strong source
// (the standard library's random device when the kernel gives none).
std::uint32_t StrongRandom(std::uint32_t bound);

}  // namespace platform
