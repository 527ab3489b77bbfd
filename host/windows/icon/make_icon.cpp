// Draws the program's icon in the brand colours and writes it as a Windows icon file with
// the seven sizes the shell picks from: a ring with a tail, a "Q", on the page background.
// Usage: make_icon <output.ico>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

struct Colour
{
    double red;
    double green;
    double blue;
};

constexpr Colour rgb(std::uint32_t value)
{
    return { double((value >> 16) & 0xFF), double((value >> 8) & 0xFF), double(value & 0xFF) };
}

// The app theme's page background, primary and secondary colours.
constexpr Colour background = rgb(0x11151C);
constexpr Colour primary = rgb(0x83BBED);
constexpr Colour secondary = rgb(0xD78678);

constexpr std::array sizes { 16, 24, 32, 48, 64, 128, 256 };
// Each pixel is the average of this many samples across and down.
constexpr int samples = 4;

double distanceToSegment(double x, double y, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

bool insideRoundedSquare(double x, double y)
{
    constexpr double radius = 0.18;
    const double cx = std::fmin(std::fmax(x, radius), 1.0 - radius);
    const double cy = std::fmin(std::fmax(y, radius), 1.0 - radius);
    return x >= 0 && x <= 1 && y >= 0 && y <= 1 && std::hypot(x - cx, y - cy) <= radius;
}

// The colour at a point of the unit square (y downwards), or none outside the icon.
const Colour *colourAt(double x, double y)
{
    if (distanceToSegment(x, y, 0.58, 0.60, 0.78, 0.80) <= 0.06)
        return &secondary;
    const double fromCentre = std::hypot(x - 0.47, y - 0.47);
    if (fromCentre <= 0.30 && fromCentre >= 0.19)
        return &primary;
    if (insideRoundedSquare(x, y))
        return &background;
    return nullptr;
}

// 32-bit BGRA rows, bottom row first, as an icon's bitmap stores them.
std::vector<std::uint8_t> drawPixels(int size)
{
    std::vector<std::uint8_t> pixels(std::size_t(size) * size * 4);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            double red = 0, green = 0, blue = 0;
            int covered = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = (column + (sx + 0.5) / samples) / size;
                    const double y = (row + (sy + 0.5) / samples) / size;
                    if (const Colour *colour = colourAt(x, y)) {
                        red += colour->red;
                        green += colour->green;
                        blue += colour->blue;
                        ++covered;
                    }
                }
            }
            std::uint8_t *pixel = &pixels[(std::size_t(size - 1 - row) * size + column) * 4];
            if (covered) {
                pixel[0] = std::uint8_t(std::lround(blue / covered));
                pixel[1] = std::uint8_t(std::lround(green / covered));
                pixel[2] = std::uint8_t(std::lround(red / covered));
                pixel[3] = std::uint8_t(std::lround(255.0 * covered / (samples * samples)));
            }
        }
    }
    return pixels;
}

void put16(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void put32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One icon image: a bitmap header of twice the height (colour and mask), the colour rows,
// then the 1-bit mask rows (set where fully transparent), each padded to four bytes.
std::vector<std::uint8_t> iconImage(int size)
{
    const std::vector<std::uint8_t> pixels = drawPixels(size);
    const std::uint32_t maskStride = std::uint32_t((size + 31) / 32 * 4);
    std::vector<std::uint8_t> image;
    put32(image, 40);
    put32(image, std::uint32_t(size));
    put32(image, std::uint32_t(size * 2));
    put16(image, 1);
    put16(image, 32);
    put32(image, 0);
    put32(image, std::uint32_t(pixels.size() + maskStride * size));
    for (int i = 0; i < 4; ++i)
        put32(image, 0);
    image.insert(image.end(), pixels.begin(), pixels.end());
    for (int row = 0; row < size; ++row) {
        std::vector<std::uint8_t> mask(maskStride, 0);
        for (int column = 0; column < size; ++column) {
            if (pixels[(std::size_t(row) * size + column) * 4 + 3] == 0)
                mask[std::size_t(column / 8)] |= std::uint8_t(0x80 >> (column % 8));
        }
        image.insert(image.end(), mask.begin(), mask.end());
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon <output.ico>\n");
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : sizes)
        images.push_back(iconImage(size));

    std::vector<std::uint8_t> file;
    put16(file, 0);
    put16(file, 1);
    put16(file, std::uint32_t(sizes.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // 256 is written as 0 in the directory's single byte.
        file.push_back(std::uint8_t(sizes[i] % 256));
        file.push_back(std::uint8_t(sizes[i] % 256));
        file.push_back(0);
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, std::uint32_t(images[i].size()));
        put32(file, offset);
        offset += std::uint32_t(images[i].size());
    }
    for (const std::vector<std::uint8_t> &image : images)
        file.insert(file.end(), image.begin(), image.end());

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
