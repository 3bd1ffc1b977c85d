// The images the campaign damages, as the build made them: by default the demo image,
// whose boots take well under a tenth of a second each.
#pragma once

#include <map>
#include <string>

#include "tests/boot/boot_images.h"
#include "tests/campaign/judge.h"

namespace campaign {

// An image under the build's images directory, by its name there ("boot_mips_4m").
inline const target_image& target_named(const std::string& name) {
    static std::map<std::string, target_image> targets;
    auto found = targets.find(name);
    if (found == targets.end()) {
        const boot_test::built_image& built = boot_test::image_named(name);
        found = targets.emplace(name, target_from(built.image, built.loader_elf)).first;
    }
    return found->second;
}

inline const target_image& demo_target() { return target_named(TARNISK_DEMO_IMAGE); }

}  // namespace campaign
