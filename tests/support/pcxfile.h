// Test support: small PCX files put together in code, so that each test
// shows the bytes it feeds the converter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/files.h"

namespace testing_support {
using Palette = std::array<std::uint8_t, 768>;  // 8-bit components as a PCX file holds them

// Run-length encodes one line the way the usual encoders do: runs of up to
// 63, a single byte as itself unless it has both top bits set.
inline Bytes EncodeLine(const Bytes& pixels) {
    Bytes out;
    for (std::size_t i = 0; i < pixels.size();) {
        std::size_t run = 1;
        while (i + run < pixels.size() && run < 63 && pixels[i + run] == pixels[i]) ++run;
        if (run > 1 || pixels[i] >= 0xC0) {
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
            out.push_back(pixels[i]);
        } else {
            out.push_back(pixels[i]);
        }
        i += run;
    }
    return out;
}

struct PcxBuilder {
    std::uint8_t manufacturer = 10;
    std::uint8_t bitsPerPixel = 8;
    std::uint8_t planes = 1;
    std::int16_t xmax = 319;
    std::int16_t ymin = 0;
    std::int16_t ymax = 199;
    std::int16_t bytesPerLine = 320;
    std::array<std::uint8_t, 48> colormap{};
    Bytes data;                      // the encoded lines, as they are
    std::optional<Palette> palette;  // written behind the marker byte 12

    // Appends the encoded pixels of a whole picture, line by line.
    PcxBuilder& Lines(const Bytes& pixels, std::size_t lineBytes) {
        for (std::size_t at = 0; at < pixels.size(); at += lineBytes) {
            const Bytes line(pixels.begin() + at, pixels.begin() + at + lineBytes);
            const Bytes encoded = EncodeLine(line);
            data.insert(data.end(), encoded.begin(), encoded.end());
        }
        return *this;
    }

    Bytes Build() const {
        Bytes file(128, 0);
        auto word = [&file](std::size_t at, std::int16_t value) {
            file[at] = static_cast<std::uint8_t>(value & 0xFF);
            file[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        };
        file[0] = manufacturer;
        file[1] = 5;  // version 3.0 with palette
        file[2] = 1;  // run-length encoded
        file[3] = bitsPerPixel;
        word(4, 0);
        word(6, ymin);
        word(8, xmax);
        word(10, ymax);
        for (std::size_t i = 0; i < colormap.size(); ++i) file[16 + i] = colormap[i];
        file[65] = planes;
        word(66, bytesPerLine);
        file.insert(file.end(), data.begin(), data.end());
        if (palette) {
            file.push_back(12);
            file.insert(file.end(), palette->begin(), palette->end());
        }
        return file;
    }
};

// A palette in which each component differs, with low bits that the
// division by 4 drops.
inline Palette TestPalette() {
    Palette p{};
    for (int i = 0; i < 768; ++i) p[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
    return p;
}

}  // namespace testing_support
