// The picture onto the window's surface: the frame scaled where Layout
// placed it, the mouse driver's arrow drawn over it, and of each new
// picture only the bands that changed sent to the display.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/pc/arrow.h"
#include "platform/window/sdl_parts.h"
#include "platform/window/sdl_state.h"

namespace window::sdl::video {

namespace {

constexpr const auto& Arrow = pc::arrow::Rows;
constexpr int ArrowWidth = pc::arrow::Width;
constexpr std::uint32_t ArrowOutline = Black;
constexpr std::uint32_t ArrowFill = 0xFFFFFFFFu;

// A present sends at most this many rectangles; the changes past the last
// one go into it.
constexpr int MaxBands = 16;

// Row `arrowRow` of the arrow over one row of the picture, its hot spot's column at x.
void DrawArrowRow(std::array<std::uint32_t, pc::FrameWidth>& row, int x, int arrowRow) {
    for (int col = 0; Arrow[arrowRow][col] != 0; ++col) {
        const int fx = x + col;
        if (fx < 0 || fx >= pc::FrameWidth) continue;
        const char c = Arrow[arrowRow][col];
        if (c == 'o') row[fx] = ArrowOutline;
        if (c == 'w') row[fx] = ArrowFill;
    }
}

// X's usual 24-bit depth is XRGB8888: the very same bits.
bool ArgbSurface(const SDL_Surface* target) {
    const Uint32 format = target->format->format;
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}

// Rows [top, bottom) and columns [left, right) of the frame's rectangle,
// from the shown picture onto the surface.
void Scale(SDL_Surface* target, int top, int bottom, int left, int right) {
    VideoState& v = S().video;
    const SDL_Rect& f = v.frameRect;
    const int bytes = target->format->BytesPerPixel;
    auto* const at = static_cast<std::uint8_t*>(target->pixels) + (f.y + top) * target->pitch + (f.x + left) * bytes;
    if (ArgbSurface(target)) {
        placement::Scale(v.where, v.shown.data(), top, bottom, left, right, reinterpret_cast<std::uint32_t*>(at),
                         target->pitch / 4);
        return;
    }
    const int w = right - left, h = bottom - top;
    v.converted.resize(static_cast<std::size_t>(w) * h);
    placement::Scale(v.where, v.shown.data(), top, bottom, left, right, v.converted.data(), w);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, v.converted.data(), w * 4, target->format->format, at,
                      target->pitch);
}

// The changed parts of the frame, in frame pixels: [top, bottom) x [left, right).
struct Band {
    int top, bottom, left, right;
};

// Unchanged columns that part two changes of a row into bands of their own.
constexpr int BandGap = 16;

// Columns [left, right) of row y into the band that reaches the row above
// or this one near those columns; into a new band, or past the last one into
// that.
void Join(std::array<Band, MaxBands>& bands, int& count, int y, int left, int right) {
    int i = count - 1;
    while (i >= 0 && (bands[i].bottom < y || left >= bands[i].right + BandGap || right + BandGap <= bands[i].left)) --i;
    if (i < 0 && count < MaxBands) {
        bands[count++] = Band{y, y + 1, left, right};
        return;
    }
    Band& b = bands[i >= 0 ? i : count - 1];
    b.bottom = y + 1;
    b.left = std::min(b.left, left);
    b.right = std::max(b.right, right);
}

// The bands onto the surface, and only they sent; the whole surface (the
// bars too) when `whole`, after a change of size, an expose or a new mode.
void Draw(const Band* bands, int count, bool whole) {
    VideoState& v = S().video;
    if (!v.visible || v.minimized) return;
    SDL_Surface* target = SDL_GetWindowSurface(v.handle);
    if (target == nullptr) return;
    if (target->w != v.surfaceW || target->h != v.surfaceH) {
        Layout();
        target = SDL_GetWindowSurface(v.handle);
        if (target == nullptr) return;
        whole = true;
    }
    if (!ArgbSurface(target) && target->format->BytesPerPixel < 2) return;  // a palette display
    const SDL_Rect& f = v.frameRect;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    if (whole) {
        // Black where the frame leaves the surface free (a side may be 0
        // wide); the frame covers the rest.
        const int right = f.x + f.w, below = f.y + f.h;
        const SDL_Rect bars[4] = {
            {0, 0, f.x, target->h},
            {right, 0, target->w - right, target->h},
            {f.x, 0, f.w, f.y},
            {f.x, below, f.w, target->h - below},
        };
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        SDL_FillRects(target, bars, 4, SDL_MapRGB(target->format, 0, 0, 0));
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
        Scale(target, 0, f.h, 0, f.w);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        SDL_UpdateWindowSurface(v.handle);
        return;
    }
    std::array<SDL_Rect, MaxBands> sent;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        int top = 0, bottom = 0, left = 0, right = 0;
        placement::SurfacePixelsOf(v.where.rows, bands[i].top, bands[i].bottom, top, bottom);
        placement::SurfacePixelsOf(v.where.columns, bands[i].left, bands[i].right, left, right);
        if (top >= bottom || left >= right) continue;
        Scale(target, top, bottom, left, right);
        sent[n++] = SDL_Rect{f.x + left, f.y + top, right - left, bottom - top};
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (n > 0) SDL_UpdateWindowSurfaceRects(v.handle, sent.data(), n);
}

}  // namespace

void Layout() {
    VideoState& v = S().video;
    int winW = 0, winH = 0;
    SDL_GetWindowSize(v.handle, &winW, &winH);
    // The surface is made again at its new size after a change of the window's.
    SDL_Surface* target = SDL_GetWindowSurface(v.handle);
    v.surfaceW = target != nullptr ? target->w : winW;
    v.surfaceH = target != nullptr ? target->h : winH;
    v.where = placement::Place(v.frameW, v.frameH, v.surfaceW, v.surfaceH, winW, winH, v.scaling);
    v.frameRect = SDL_Rect{v.where.frame.x, v.where.frame.y, v.where.frame.w, v.where.frame.h};
}

void Render() { Draw(nullptr, 0, true); }

// Only the rectangles that changed since the last picture are scaled and
// sent: a stroke or a pointer move touches a few cells of the frame.
void Present(const pc::Picture& picture) {
    VideoState& v = S().video;
    if (!v.graphics) {
        v.lastValid = false;  // the rows the next picture brings are not all that changed
        return;
    }
    const auto& colours = *picture.colours;
    // Only the columns whose indices changed, or that the arrow leaves or
    // enters, are made anew; with new colours, all of them.
    const bool whole = !v.lastValid || colours != v.lastColours || picture.changed == nullptr;
    // Each row is made, compared with the shown one and copied into it before
    // the next: no second frame of 256 KB is kept for it.
    std::array<std::uint32_t, pc::FrameWidth> row;
    std::array<Band, MaxBands> bands;
    int count = 0;
    for (int y = 0; y < pc::FrameHeight; ++y) {
        int left = pc::FrameWidth, right = 0;
        const auto take = [&](int from, int to) {
            left = std::min(left, std::max(from, 0));
            right = std::max(right, std::min(to, pc::FrameWidth));
        };
        if (whole) {
            take(0, pc::FrameWidth);
        } else if (picture.changed[y].left < picture.changed[y].right) {
            take(picture.changed[y].left, picture.changed[y].right);
        }
        const auto underArrow = [y](bool visible, int top) {
            return visible && y >= top && y < top + static_cast<int>(Arrow.size());
        };
        if (underArrow(v.lastCursor, v.lastCursorY)) take(v.lastCursorX, v.lastCursorX + ArrowWidth);
        const bool arrowHere = underArrow(picture.cursorVisible, picture.cursorY);
        if (arrowHere) take(picture.cursorX, picture.cursorX + ArrowWidth);
        if (left >= right) continue;
        const std::uint8_t* indices = picture.frame + static_cast<std::size_t>(y) * pc::FrameWidth;
        for (int x = left; x < right; ++x) row[x] = colours[indices[x]];
        if (arrowHere) DrawArrowRow(row, picture.cursorX, y - picture.cursorY);
        const std::uint32_t* now = row.data();
        std::uint32_t* was = &v.shown[y * pc::FrameWidth];
        // The changes of a row far apart (a painted cell and the tile views
        // beside the grid) go in bands of their own, not one across both.
        for (int x = left; x < right;) {
            while (x < right && now[x] == was[x]) ++x;
            if (x == right) break;
            int end = x + 1;  // one past the last change of this part
            for (int look = end; look < right && look - end < BandGap; ++look)
                if (now[look] != was[look]) end = look + 1;
            std::memcpy(was + x, now + x, (end - x) * sizeof(std::uint32_t));
            Join(bands, count, y, x, end);
            x = end;
        }
    }
    v.lastColours = colours;
    v.lastValid = true;
    v.lastCursor = picture.cursorVisible;
    v.lastCursorX = picture.cursorX;
    v.lastCursorY = picture.cursorY;
    if (count > 0) Draw(bands.data(), count, false);
}

}  // namespace window::sdl::video
