// The PNG writer (headless renders): stb_image_write, compiled here with its symbols private to this file.
#include "image.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// Write callback for stb_image_write: context is the std::string given to the call, and each block
// of encoded bytes is appended in the order the library emits it.
void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

} // namespace

bool EncodePng(const Image& image, std::string& png) {
    png.clear();
    // A 64-bit product, so 16384 * 16384 * 4 cannot wrap; once these checks pass, w * 4 is at most
    // 65536 and fits an int.
    const std::uint64_t texels = std::uint64_t{image.width} * image.height;
    if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide ||
        image.height > kMaxImageSide || image.rgba.size() != texels * 4)
        return false;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    // Rows are packed, so the stride is w * 4. A zero return discards any partial output, so a
    // false result always leaves png empty.
    if (!stbi_write_png_to_func(Append, &png, w, h, 4, image.rgba.data(), w * 4)) {
        png.clear();
        return false;
    }
    return true;
}
