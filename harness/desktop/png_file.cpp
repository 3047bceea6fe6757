/*
 * Saves a snapshot as an 8-bit RGB PNG and loads one back, with both directions keeping the top
 * row first, as Image::rows does. Writing uses libpng's row-by-row interface, whose errors jump
 * back to a setjmp point; reading uses its simplified png_image interface, which returns 0 and
 * leaves a message instead.
 */
#include "png_file.hpp"

#include <cstdio>
#include <memory>

#include <png.h>

namespace harness {

bool write_png(const Image &image, const std::string &path, std::string &error)
{
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // One test covers both allocations, since info stays null when png is null.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // libpng reports failure by longjmp; nothing with a destructor lives here.
    if (setjmp(png_jmpbuf(png))) { // NOLINT(cert-err52-cpp): libpng's only way to report errors
        png_destroy_write_struct(&png, &info);
        error = "cannot write " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        // Rgb is three packed bytes, just what an RGB row is.
        static_assert(sizeof(Rgb) == 3, "Rgb must be packed");
        const auto *row =
            reinterpret_cast<png_const_bytep>(&image.rows[static_cast<size_t>(y) * static_cast<size_t>(image.width)]);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::optional<Image> read_png(const std::string &path, std::string &error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        error = "cannot read " + path + ": " + static_cast<const char *>(png.message);
        return std::nullopt;
    }
    // Set between the two read calls: the first has filled in the size, and the second converts
    // whatever the file holds to three bytes a pixel, the layout of Rgb.
    png.format = PNG_FORMAT_RGB;
    Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rows.resize(static_cast<size_t>(png.width) * png.height);
    // A row stride of 0 means rows packed without gaps. With no background given, transparent
    // pixels are blended onto the buffer, which resize has filled with black.
    if (png_image_finish_read(&png, nullptr, image.rows.data(), 0, nullptr) == 0) {
        error = "cannot read " + path + ": " + static_cast<const char *>(png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

} // namespace harness
