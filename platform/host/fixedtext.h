// A text in fixed memory, built with plain byte copies, for what a signal
// handler must write (a file's name, a closing line): nothing here
// allocates or calls what a handler may not. A text that does not fit is
// cut and says so, so that a name cut short is never used.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace host {

template <std::size_t N>
struct FixedText {
    static_assert(N > 0, "room for the closing zero");
    char bytes[N] = {};
    std::size_t length = 0;
    bool fits = true;

    void Clear() {
        length = 0;
        fits = true;
        bytes[0] = '\0';
    }
    void Add(const char* text, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            if (length + 1 >= N) {
                fits = false;
                break;
            }
            bytes[length++] = text[k];
        }
        bytes[length] = '\0';
    }
    template <std::size_t M>
    void Add(const FixedText<M>& other) {
        Add(other.bytes, other.length);
        fits = fits && other.fits;
    }
    void Add(const char* text) { Add(text, std::strlen(text)); }
    // Not from a handler: the string was made before.
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    void Number(unsigned long number) {
        char digits[24];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        while (count > 0) Add(&digits[--count], 1);
    }
    // The whole text anew (not from a handler).
    void Set(const std::string& text) {
        Clear();
        Add(text);
    }
};

}  // namespace host
