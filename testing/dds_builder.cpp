// Building DDS files for the tests.
#include "testing/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes `v` little-endian into four bytes that must already exist at `at`; the 128 zero bytes
// made below cover every offset used.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
// Little-endian like Put32, but grows the vector, so the DX10 words land right after the 128-byte
// header in order.
void Append32(Bytes& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

} // namespace

Bytes MakeDds(std::uint32_t width, std::uint32_t height, const DdsPixelFormat& pf, const Bytes& data,
              std::uint32_t mips, std::uint32_t caps2, const DdsDx10* dx10) {
    // 4-byte magic plus the 124-byte header; every field not set below stays zero.
    Bytes b(128, 0);
    b[0] = 'D', b[1] = 'D', b[2] = 'S', b[3] = ' ';
    Put32(b, 4, 124);
    // Caps, height, width and pixel-format flags always; the mipmap-count flag only when `mips` is
    // nonzero.
    Put32(b, 8, 0x1007 | (mips ? 0x20000u : 0u));
    Put32(b, 12, height);
    Put32(b, 16, width);
    Put32(b, 28, mips);
    Put32(b, 76, 32);
    // With `dx10` the block only announces the DX10 FourCC, though the bits and masks of `pf` are
    // still written.
    Put32(b, 80, dx10 ? kDdsFourCC : pf.flags);
    Put32(b, 84, dx10 ? DdsFourCC("DX10") : pf.fourCC);
    Put32(b, 88, pf.bits);
    Put32(b, 92, pf.r);
    Put32(b, 96, pf.g);
    Put32(b, 100, pf.b);
    Put32(b, 104, pf.a);
    // Texture always; complex and mipmap with mips, complex alone when `caps2` is set.
    Put32(b, 108, 0x1000 | (mips ? 0x400008u : 0u) | (caps2 ? 0x8u : 0u));
    Put32(b, 112, caps2);
    if (dx10) {
        Append32(b, dx10->dxgi);
        Append32(b, dx10->dimension);
        Append32(b, dx10->misc);
        Append32(b, dx10->arraySize);
        Append32(b, 0);
    }
    // Appended as given, never checked against width, height or mips.
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::string MakeDdsFromRgba(std::uint32_t width, std::uint32_t height,
                            const std::vector<std::uint8_t>& rgba) {
    Bytes argb;
    argb.reserve(rgba.size());
    // `i + 3 < size` drops a trailing partial texel; each texel R,G,B,A becomes B,G,R,A, e.g.
    // {1,2,3,4} gives {3,2,1,4}.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        argb.insert(argb.end(), {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
    // Read as a little-endian word, bytes B,G,R,A put blue at 0xFF, green at 0xFF00, red at
    // 0xFF0000 and alpha at 0xFF000000.
    const DdsPixelFormat pf{
        kDdsRgb | kDdsAlphaPixels, 0, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    const Bytes file = MakeDds(width, height, pf, argb);
    return std::string(file.begin(), file.end());
}
