// The boot image: the loader blob wrapped whole in an ELF executable at the load address,
// with one read-and-execute segment and the symbols that a link step gives a raw
// input file named loader.bin.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> build_boot_image(const std::vector<uint8_t>& blob);
