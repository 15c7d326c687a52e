// The program icons as PNG bytes. The build embeds resources/icons/ (drawn by scripts/make_icons.py) as
// icons.inc.
#include "resources/resources.h"

namespace {

#include "resources/icons.inc" // kIconLarge (107, 32 x 32), kIconSmall (108, 16 x 16)

template <std::size_t N> std::vector<std::uint8_t> Bytes(const unsigned char (&data)[N]) {
    return std::vector<std::uint8_t>(data, data + N);
}

} // namespace

std::vector<std::uint8_t> GetIcon(unsigned id) {
    if (id == kResIconLarge) return Bytes(kIconLarge);
    if (id == kResIconSmall) return Bytes(kIconSmall);
    return {};
}
