#include "image/file_io.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {
std::string os_reason(const char* doing) { return std::string(doing) + ": " + std::strerror(errno); }
}  // namespace

bool read_input_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        why = os_reason("cannot open");
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        why = "is a directory";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "is not a regular file";
        return false;
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        why = os_reason("cannot open");
        return false;
    }
    bytes.clear();
    uint8_t chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(in) != 0;
    const int read_errno = errno;
    std::fclose(in);
    if (failed) {
        errno = read_errno;
        why = os_reason("cannot read");
        return false;
    }
    if (bytes.empty()) {
        why = "is empty";
        return false;
    }
    return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why) {
    const std::string temporary = path + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            why = os_reason("cannot write");
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        why = os_reason("cannot write");
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
