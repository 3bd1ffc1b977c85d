// Boots one image on the simulated board and judges the whole boot against the reference
// decoder's reading of the image's own stream: the ending and its console text, every byte
// of RAM afterwards, and the final cache pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace campaign {

// Where the payload stream lies in an image built by the project.
struct image_map {
    size_t blob_offset;    // in the ELF file
    uint32_t blob_size;
    size_t stream_offset;  // in the ELF file
    uint32_t stream_size;
    uint32_t stack_top;    // the workspace starts here
};

// Reads the map from the image and its loader ELF; false (with a reason) when they lack it.
bool read_image_map(const std::vector<uint8_t>& image, const std::vector<uint8_t>& loader_elf, image_map& map,
                    std::string& why);

enum class boot_ending { kernel_entered, data_error, bad_properties };
const char* boot_ending_name(boot_ending e);

struct verdict {
    boot_ending expected;       // what the reference decoder says the boot must end in
    std::vector<std::string> faults;  // empty when the boot did all it must and nothing else
};

verdict boot_and_judge(const std::vector<uint8_t>& image, const std::vector<uint8_t>& loader_elf,
                       const image_map& map);

}  // namespace campaign
