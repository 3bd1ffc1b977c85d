// Whole-file reads and writes for the host tools, the simulator and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads all of an input file. Refuses anything but a readable, non-empty regular file;
// `why` then holds the reason, fit to follow the file's name on one line ("is a
// directory", "is empty", "cannot open: No such file or directory").
bool read_input_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);

// Writes through a temporary file and a rename: a failed write never leaves a partial file.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why);
