/*
 * Moves whole files between disk and byte vectors, returning false with the reason in why. Writing
 * goes through a second file beside the target, which then takes the target's name.
 */
#include "image/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why) {
    // Kept in the target's own directory, since a rename cannot cross file systems.
    const std::string temporary = path + ".partial";
    {
        // The stream lives in its own block so that it is flushed and closed before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            why = std::string("cannot write: ") + std::strerror(errno);
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        why = std::string("cannot write: ") + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
