/* The floor lines of the PNG tools' benchmark: the least a C program does
 * with libpng for each tool's job, with the same output byte for byte
 * (libpng's default compression and filters, the same chunks in the same
 * order). No checks beyond what keeps it in its buffers, no careful save:
 * one fopen and fwrite of the output.
 *
 *   png_floor set2png IN.set OUT.png PALETTE   (5 columns; PALETTE: the
 *                                               768 bytes of tiledit's colours)
 *   png_floor png2set IN.png OUT.set
 *   png_floor btm2png IN.btm OUT.png
 *   png_floor png2btm IN.png OUT.btm
 */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The sizes fix both formats: a set is 20 tiles of 20x20 bytes, 20 * 400 = 8000, and a btm is 768
   palette bytes, 320 * 200 = 64000 pixels and one last byte, 64769. */
enum { W = 320, H = 200, Side = 20, Tiles = 20, Columns = 5, SetBytes = 8000, BtmBytes = 64769 };

/* Ends the program with 1 when the file is missing or shorter than size; bytes past size are left
   unread. */
static void ReadWhole(const char *name, unsigned char *into, size_t size) {
    FILE *f = fopen(name, "rb");
    if (f == NULL || fread(into, 1, size, f) != size) exit(1);
    fclose(f);
}

static void WriteWhole(const char *name, const unsigned char *bytes, size_t size) {
    FILE *f = fopen(name, "wb");
    /* fclose counts too, since buffered bytes may reach the file only then. */
    if (f == NULL || fwrite(bytes, 1, size, f) != size || fclose(f) != 0) exit(1);
}

static void WritePng(const char *name, int width, int height, unsigned char *pixels, const png_color *palette,
                     png_text *text) {
    FILE *f = fopen(name, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    /* libpng reports its errors by a longjmp back to this setjmp, which then returns non-zero and
       ends the program with 1. The null tests must come first, as png_jmpbuf reads through png. */
    if (f == NULL || png == NULL || info == NULL || setjmp(png_jmpbuf(png))) exit(1);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    /* Set before png_write_info, so that the text chunk goes out ahead of the pixel rows. */
    if (text != NULL) png_set_text(png, info, text, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + (size_t)y * width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (fclose(f) != 0) exit(1);
}

/* A palette PNG of at most W x H pixels, one byte a pixel. */
static void ReadPng(const char *name, unsigned char *pixels, int *width, int *height, png_colorp *palette,
                    int *entries, png_textp *texts, int *textCount, png_structp *png, png_infop *info) {
    FILE *f = fopen(name, "rb");
    *png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    *info = png_create_info_struct(*png);
    if (f == NULL || *png == NULL || *info == NULL || setjmp(png_jmpbuf(*png))) exit(1);
    png_init_io(*png, f);
    png_read_info(*png, *info);
    *width = (int)png_get_image_width(*png, *info);
    *height = (int)png_get_image_height(*png, *info);
    /* Both sides are held to W because the caller's buffer has W * W bytes. Rows are stored at the
       picture's own width, without gaps. */
    if (png_get_color_type(*png, *info) != PNG_COLOR_TYPE_PALETTE || *width > W || *height > W) exit(1);
    /* Spreads indices of 1, 2 or 4 bits to a byte each; it must be asked for before
       png_read_update_info to take effect. */
    png_set_packing(*png);
    png_read_update_info(*png, *info);
    for (int y = 0; y < *height; ++y) png_read_row(*png, pixels + (size_t)y * *width, NULL);
    /* Reads the chunks behind the pixels as well, so a text stored there is found below. */
    png_read_end(*png, *info);
    /* The palette and texts handed out belong to info, so the caller destroys the structs only
       after using them. */
    png_get_PLTE(*png, *info, palette, entries);
    *textCount = 0;
    png_get_text(*png, *info, texts, textCount);
    fclose(f);
}

/* Where byte i of a set lies in the sheet of 100x80 pixels, 5 tiles across and 4 down. Byte 2425
   is byte 25 of tile 6: column 1, row 1, and within the tile x 5, y 1, so x = 25, y = 21 and the
   offset is 2125. Each i below 8000 has its own place, so the same mapping serves both directions. */
static size_t SheetOffset(int i) {
    const int tile = i / (Side * Side), in = i % (Side * Side);
    const int x = (tile % Columns) * Side + in % Side, y = (tile / Columns) * Side + in / Side;
    return (size_t)y * Side * Columns + x;
}

int main(int argc, char **argv) {
    if (argc < 4) return 2;
    static unsigned char in[BtmBytes], out[BtmBytes], pixels[W * W];
    png_color palette[256];
    /* A set2png with the wrong number of arguments matches no branch and ends with 2. */
    if (strcmp(argv[1], "set2png") == 0 && argc == 5) {
        unsigned char colours[768];
        ReadWhole(argv[2], in, SetBytes);
        ReadWhole(argv[4], colours, sizeof colours);
        memset(pixels, 0, (size_t)Side * Columns * Side * 4);
        for (int i = 0; i < SetBytes; ++i) pixels[SheetOffset(i)] = in[i];
        for (int e = 0; e < 256; ++e) palette[e] = (png_color){colours[3 * e], colours[3 * e + 1], colours[3 * e + 2]};
        WritePng(argv[3], Side * Columns, Side * 4, pixels, palette, NULL);
    } else if (strcmp(argv[1], "btm2png") == 0) {
        ReadWhole(argv[2], in, BtmBytes);
        for (int e = 0; e < 256; ++e) {
            unsigned char c[3];
            for (int k = 0; k < 3; ++k) {
                /* Six-bit colours are scaled to eight bits with rounding, values over 63 counting
                   as 63: 32 gives 8191 / 63 = 130, and 63 gives 255. The shift by 2 in png2btm
                   turns these back into 32 and 63. */
                const unsigned v = in[3 * e + k] > 63 ? 63 : in[3 * e + k];
                c[k] = (unsigned char)((v * 255 + 31) / 63);
            }
            palette[e] = (png_color){c[0], c[1], c[2]};
        }
        /* Room for the three digits of 255 and the closing zero. */
        char spare[4];
        snprintf(spare, sizeof spare, "%u", in[BtmBytes - 1]);
        png_text text = {PNG_TEXT_COMPRESSION_NONE, "btm spare byte", spare, strlen(spare)};
        WritePng(argv[3], W, H, in + 768, palette, &text);
    } else if (strcmp(argv[1], "png2set") == 0 || strcmp(argv[1], "png2btm") == 0) {
        int width, height, entries = 0, textCount = 0;
        png_colorp got = NULL;
        png_textp texts = NULL;
        png_structp png;
        png_infop info;
        ReadPng(argv[2], pixels, &width, &height, &got, &entries, &texts, &textCount, &png, &info);
        if (strcmp(argv[1], "png2set") == 0) {
            for (int i = 0; i < SetBytes; ++i) out[i] = pixels[SheetOffset(i)];
            WriteWhole(argv[3], out, SetBytes);
        } else {
            /* Colours beyond the end of a shorter palette stay black. */
            memset(out, 0, 768);
            for (int e = 0; e < entries && e < 256; ++e) {
                out[3 * e] = got[e].red >> 2;
                out[3 * e + 1] = got[e].green >> 2;
                out[3 * e + 2] = got[e].blue >> 2;
            }
            memcpy(out + 768, pixels, (size_t)W * H);
            /* The last byte is 0 unless a text with the right key gives it; of several such texts
               the last one counts. */
            out[BtmBytes - 1] = 0;
            for (int t = 0; t < textCount; ++t)
                if (strcmp(texts[t].key, "btm spare byte") == 0) out[BtmBytes - 1] = (unsigned char)atoi(texts[t].text);
            WriteWhole(argv[3], out, BtmBytes);
        }
        /* Frees got and texts too, hence only after the output is written. */
        png_destroy_read_struct(&png, &info, NULL);
    } else {
        return 2;
    }
    return 0;
}
