/*
 * Decodes the first image of an in-memory GIF into bottom-up BGR pixels. DecodeGif gives giflib a
 * cursor over the caller's bytes, and DecodeFirstFrame walks the records, passing over extensions
 * until an image turns up. It reads the colour indices in full before it sizes the output, then
 * paints the background and the frame over it. A failed step returns false up to DecodeGif, which
 * closes the handle and leaves the picture empty.
 */
#include "platform/gif_decoder.h"

#include <algorithm>
#include <cstring>

#include <gif_lib.h>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size, pos;
};

// giflib pulls its input through this callback and takes a short count as the end of the data.
// With 10 bytes left and 16 wanted it returns 10, then 0. `pos` never passes `size`, so the
// subtraction cannot wrap.
int ReadBytes(GifFileType* gif, GifByteType* buffer, int wanted) {
    auto* r = static_cast<Reader*>(gif->UserData);
    size_t n = std::min(size_t(std::max(wanted, 0)), r->size - r->pos);
    std::memcpy(buffer, r->data + r->pos, n);
    r->pos += n;
    return int(n);
}

bool SkipExtension(GifFileType* gif) {
    int code;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    // The sub-blocks must be drained up to the terminator, where giflib sets `block` to null;
    // otherwise the next record type would be read from the middle of the extension.
    while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    return true;
}

bool DecodeFirstFrame(GifFileType* gif, const PictureLimits& limits, DecodedPicture* out) {
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!SkipExtension(gif)) return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) return false;   // the stream ended without a frame
        if (DGifGetImageDesc(gif) != GIF_OK) return false;
        const GifImageDesc& desc = gif->Image;
        // Checked before the index buffer is allocated from these sizes. With left and top not
        // negative, the copy below has only the right and bottom edges to clip.
        if (!WithinLimits(limits, desc.Width, desc.Height) || desc.Left < 0 || desc.Top < 0) return false;
        // The frame's own palette takes precedence over the global one.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || !map->Colors || map->ColorCount < 1) return false;

        std::vector<GifPixelType> indices(size_t(desc.Width) * size_t(desc.Height));
        if (desc.Interlace) {
            static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            // Lines arrive in four passes and are stored at their final rows. For a height of 10:
            // rows 0, 8; then 4; then 2, 6; then 1, 3, 5, 7, 9.
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < desc.Height; y += kStep[pass])
                    if (DGifGetLine(gif, &indices[size_t(y) * size_t(desc.Width)], desc.Width) != GIF_OK) return false;
        } else {
            for (int y = 0; y < desc.Height; ++y)
                if (DGifGetLine(gif, &indices[size_t(y) * size_t(desc.Width)], desc.Width) != GIF_OK) return false;
        }

        // The logical screen, when it is a sane size; else the frame alone.
        int64_t w = gif->SWidth, h = gif->SHeight;
        int left = desc.Left, top = desc.Top;
        if (!WithinLimits(limits, w, h)) {
            w = desc.Width;
            h = desc.Height;
            left = top = 0;
        }
        const size_t stride = DecodedStride(int32_t(w));
        out->width = int32_t(w);
        out->height = int32_t(h);
        out->pixels.assign(stride * size_t(h), 0);
        const ColorMapObject* screenMap = gif->SColorMap;
        // The background index refers to the global palette, even when the frame brings its own.
        // Without a usable entry the screen stays black from the zero fill.
        if (screenMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < screenMap->ColorCount) {
            const GifColorType& c = screenMap->Colors[gif->SBackGroundColor];
            for (int64_t y = 0; y < h; ++y)
                for (int64_t x = 0; x < w; ++x) {
                    uint8_t* p = out->pixels.data() + stride * size_t(y) + size_t(x) * 3;
                    p[0] = c.Blue;
                    p[1] = c.Green;
                    p[2] = c.Red;
                }
        }
        for (int y = 0; y < desc.Height && top + y < h; ++y) {
            // Output rows run bottom-up: with h = 100 and top = 10, the frame's first line goes to
            // row 89.
            uint8_t* row = out->pixels.data() + stride * size_t(h - 1 - (top + y));
            for (int x = 0; x < desc.Width && left + x < w; ++x) {
                int index = indices[size_t(y) * size_t(desc.Width) + size_t(x)];
                // An index beyond the palette leaves the background pixel showing.
                if (index >= map->ColorCount) continue;
                uint8_t* p = row + size_t(left + x) * 3;
                p[0] = map->Colors[index].Blue;
                p[1] = map->Colors[index].Green;
                p[2] = map->Colors[index].Red;
            }
        }
        return true;
    }
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, const PictureLimits& limits, DecodedPicture* out) {
    *out = DecodedPicture();
    if (!data || size < 6) return false;
    Reader reader{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
    if (!gif) return false;
    bool ok = DecodeFirstFrame(gif, limits, out);
    DGifCloseFile(gif, &error);
    if (!ok) *out = DecodedPicture();
    return ok;
}
