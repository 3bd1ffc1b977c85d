// Whole-file reads and writes for the image tools; a write never leaves a partial file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why);
