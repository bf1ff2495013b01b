// Random bytes from the system's generator, for names and numbers that must not repeat or be guessed.
#pragma once

#include <cstddef>

namespace corvane {

// Fills `size` bytes at `bytes` from the kernel's generator (getrandom); false when it gives none.
bool systemRandom(void* bytes, std::size_t size);

} // namespace corvane
