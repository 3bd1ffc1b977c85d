// The one error the simulator throws.
#pragma once

#include <stdexcept>

namespace sim {

// An image or option the board cannot take, or a run it cannot carry out.
struct image_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace sim
