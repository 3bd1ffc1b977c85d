#include "image/boot_image.h"

#include "boot/layout.h"
#include "image/elf32.h"

std::vector<uint8_t> build_boot_image(const std::vector<uint8_t>& blob) {
    const uint32_t base = layout::load_address;
    const uint32_t blob_size = static_cast<uint32_t>(blob.size());
    // startup, then the three symbols that a link step gives a raw input file named loader.bin.
    return elf32::write_executable(blob, base, base,
                                   {{"startup", base, false},
                                    {"_binary_loader_bin_size", blob_size, true},
                                    {"_binary_loader_bin_start", base, false},
                                    {"_binary_loader_bin_end", base + blob_size, false}});
}
