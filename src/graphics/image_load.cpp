/*
 * Turns an image specification into the pixels and display settings of an ImageObject. LoadImage
 * makes one attempt and, under jpegmode, a second with a changed extension; each attempt parses
 * the text, applies its tag, finds the file, decodes it, joins a separate mask and scales the
 * colours, in that order. Files are looked for on disk first, then directly in the archive, then
 * through the general resource reader. The script commands at the end change the shared imageLoad
 * settings, which steer later loads and decide whether failures are reported.
 */
#include "graphics/image_load.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archive/archive.h"
#include "archive/library_cache.h"
#include "archive/picture_codec.h"
#include "archive/resource.h"
#include "engine/byte_io.h"
#include "engine/dispatcher.h"
#include "engine/error.h"
#include "engine/read_logs.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "graphics/bmp.h"
#include "graphics/image_spec.h"
#include "graphics/screen_roles.h"
#include "platform/files.h"
#include "platform/gif_decoder.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"

ImageLoadSettings imageLoad;

namespace {

constexpr PictureLimits kLimits{kMaxPictureSide, kMaxPicturePixels};

// Missing-file messages are silenced by either setting.
bool Quiet() { return imageLoad.jpegFallback || archiveSettings.noLoadError; }

std::string Lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

// The text after the last ".", lower-cased.
std::string Extension(std::string_view name) {
    // "photo.old.JPG" gives "jpg"; a name without a dot gives an empty string, which matches none
    // of the built-in decoders.
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : Lowered(name.substr(dot + 1));
}

void ToSurface(DecodedPicture&& picture, Surface* out) {
    *out = Surface();
    // The surface has been emptied by now, so a picture without width or height ends as no picture
    // rather than as the previous one.
    if (picture.width < 1 || picture.height < 1) return;
    out->width = picture.width;
    out->height = picture.height;
    out->bitsPerPixel = 24;
    out->pixels = std::move(picture.pixels);
}

[[noreturn]] void CannotOpen(std::string_view name) {
    ReportError("ロードエラー", Utf8ToCp932("ファイル") + std::string(name) + Utf8ToCp932("を開けません。"));
}
[[noreturn]] void JpegFailed() { ReportError("エラー", Utf8ToCp932("JPEGがロード出来ません。OLEが使えません")); }

// ---- Picture plug-ins ----

// The library of the first plug-in registered for the extension; empty when there is none.
std::string PluginFor(std::string_view extension) {
    // An entry reads "library|extension", the extension with or without its dot: "lib.spi|.tif"
    // and "lib.spi|tif" both serve "tif". The comparison is exact and relies on CmdSpi having
    // lower-cased the entry and Extension the name. Entries without a bar are passed over.
    for (const std::string& entry : imageLoad.plugins) {
        size_t bar = entry.find('|');
        if (bar == std::string::npos) continue;
        std::string_view ext = std::string_view(entry).substr(bar + 1);
        if (!ext.empty() && ext[0] == '.') ext.remove_prefix(1);
        if (ext == extension) return entry.substr(0, bar);
    }
    return {};
}

// The two blocks a plug-in returns, copied into a surface and released.
bool TakePluginResult(void* info, void* bits, Surface* out) {
    // This function owns both blocks from here on: whatever the checks decide, control reaches the
    // two frees at the end, and free accepts null when only one block came back.
    bool ok = false;
    if (info && bits) {
        const auto* header = static_cast<const uint8_t*>(info);
        uint32_t headerSize = LoadLe32(header);
        // The blocks come without their sizes: they are taken as the header declares them.
        if (headerSize >= 40 && headerSize <= 124) {
            int32_t width = int32_t(LoadLe32(header + 4)), height = int32_t(LoadLe32(header + 8));
            uint16_t bpp = LoadLe16(header + 14);
            uint32_t colours = LoadLe32(header + 32);
            // A negative height marks a DIB stored top row first, so the row count is its
            // magnitude. It is negated in 64 bits because the lowest 32-bit value has no positive
            // counterpart.
            int64_t rows = height < 0 ? -int64_t(height) : height;
            if (PictureSizeAllowed(width, rows) && colours <= 256) {
                // A colour count of 0 means the full palette for the depth: 8 bits give 256
                // entries and 4 bits give 16, while 24 bits give none.
                size_t entries = colours ? colours : bpp <= 8 ? size_t(1) << bpp : 0;
                size_t infoSize = headerSize + entries * 4 + 12;
                size_t bitsSize = size_t(StrideFor(bpp, width)) * size_t(rows);
                ok = DecodeDib(header, infoSize, static_cast<const uint8_t*>(bits), bitsSize, out);
            }
        }
    }
    std::free(info);
    std::free(bits);
    return ok;
}

}  // namespace

bool LoadViaPicturePlugin(ImageObject& object, const std::string& path, const std::vector<uint8_t>* bytes,
                          std::string_view pluginName) {
    // With bytes given, the plug-in gets the data, its length and a 1; otherwise it gets the path
    // with two zeros. If the function cannot be bound, the object is left untouched.
    auto decode = reinterpret_cast<PictureDecoderFunction>(BindLibraryFunction(pluginName, "GetPicture"));
    if (!decode) return false;
    Surface* out = &object.surface;
    void* info = nullptr;
    void* bits = nullptr;
    int32_t result = bytes ? decode(reinterpret_cast<const char*>(bytes->data()), int32_t(bytes->size()), 1,
                                    &info, &bits, nullptr, 0)
                           : decode(path.c_str(), 0, 0, &info, &bits, nullptr, 0);
    // Anything but 0 is a failure. The blocks are released here too, as the plug-in may have
    // filled one before giving up; they started as null, so unfilled ones do no harm.
    if (result != 0) {
        std::free(info);
        std::free(bits);
        return false;
    }
    return TakePluginResult(info, bits, out);
}

namespace {

// ---- Decoding by extension ----

// The file's bytes into the object by the name's extension. loosePath is set when the
// bytes are a file on disk, for plug-ins that read files themselves.
void DecodeByExtension(ImageObject& object, std::string_view name, const std::vector<uint8_t>& bytes,
                       const std::string& loosePath) {
    // The name alone picks the decoder; the contents are not examined. A JPEG that fails to decode
    // raises an error at once, even when messages are silenced, while a failed PNG or GIF just
    // leaves the surface alone and LoadImageOnce finds that there is no picture.
    const std::string ext = Extension(name);
    DecodedPicture picture;
    if (ext == "jpg" || ext == "jpeg") {
        if (!DecodeJpeg(bytes.data(), bytes.size(), kLimits, &picture)) JpegFailed();
        ToSurface(std::move(picture), &object.surface);
    } else if (ext == "bmp") {
        LoadBmpMemory(object, bytes.data(), bytes.size());
    } else if (ext == "spb") {
        if (DecodePicture(bytes.data(), bytes.size(), &picture)) ToSurface(std::move(picture), &object.surface);
        else object.surface = Surface();
    } else if (ext == "png") {
        if (DecodePng(bytes.data(), bytes.size(), kLimits, &picture)) ToSurface(std::move(picture), &object.surface);
    } else if (ext == "gif") {
        if (DecodeGif(bytes.data(), bytes.size(), kLimits, &picture)) ToSurface(std::move(picture), &object.surface);
    } else if (std::string plugin = PluginFor(ext); !plugin.empty()) {
        // A plug-in gets the path of a file on disk, and the bytes only when the data came from
        // elsewhere.
        if (!loosePath.empty()) LoadViaPicturePlugin(object, loosePath, nullptr, plugin);
        else LoadViaPicturePlugin(object, std::string(), &bytes, plugin);
    } else if (!Quiet()) {
        CannotOpen(name);
    }
}

// Pictures that are not on disk, straight from the archive index. False when the name
// is to go the extraction route instead.
bool LoadArchiveDirect(ImageObject& object, const std::string& name) {
    const std::string ext = Extension(name);
    ArchiveEntry entry;
    // For JPEG and BMP names this function settles the matter, so it returns true even when
    // nothing was loaded. Other names return false if there is no entry or no plug-in, and
    // LoadFile goes on to the resource reader.
    bool found = LookupArchiveEntry(name, &entry);
    if (ext == "jpg" || ext == "jpeg" || ext == "bmp") {
        if (!found) {
            if (imageLoad.optionalLoad) CreateSurface(object, 2, 2, 24);
            else if (!Quiet())
                ReportError("エラー", Utf8ToCp932("CVAアーカイブからファイル") + name + Utf8ToCp932("がみつかりません"));
            return true;
        }
        if (ext == "bmp" && entry.kind == EntryKind::Stored)
            ReportError("エラー", Utf8ToCp932("BMPが圧縮されていません"));
        EntryContents contents;
        if (!ReadEntryToMemory(entry, &contents)) {
            if (ext != "bmp") JpegFailed();
            return true;   // an unreadable entry leaves the object empty
        }
        // The archive reader may hand back a picture already decoded, whatever the extension; it
        // must be taken before the bytes are given to a decoder.
        if (contents.isPicture) {
            ToSurface(std::move(contents.picture), &object.surface);
            return true;
        }
        if (ext == "bmp") {
            LoadBmpMemory(object, contents.bytes.data(), contents.bytes.size());
            return true;
        }
        DecodedPicture picture;
        if (!DecodeJpeg(contents.bytes.data(), contents.bytes.size(), kLimits, &picture)) JpegFailed();
        ToSurface(std::move(picture), &object.surface);
        return true;
    }
    std::string plugin = PluginFor(ext);
    if (!found || plugin.empty()) return false;
    std::vector<uint8_t> bytes;
    if (!ReadEntryBytes(entry, &bytes)) return false;
    // A failing plug-in also returns false, so LoadFile reads the entry again as a resource and
    // DecodeByExtension makes another attempt.
    return LoadViaPicturePlugin(object, std::string(), &bytes, plugin);
}

void LoadFile(ImageObject& object, const std::string& name) {
    // A file on disk wins over an archive entry of the same name. Once it is known to exist the
    // search ends here: if it cannot be read, the archive is not tried and the object stays
    // without a picture.
    if (IsSafeGameName(name) && FileExists(name)) {
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(name, &bytes)) DecodeByExtension(object, name, bytes, ResolvePath(name));
        return;
    }
    if (archiveSettings.enabled && LoadArchiveDirect(object, name)) return;
    std::vector<uint8_t> bytes;
    if (!ReadResourceToMemory(name, &bytes)) {
        if (imageLoad.optionalLoad) CreateSurface(object, 2, 2, 24);
        else if (!Quiet()) CannotOpen(name);
        return;
    }
    // The empty path tells DecodeByExtension that there is no file on disk, so plug-ins receive
    // the bytes.
    DecodeByExtension(object, name, bytes, std::string());
}

void MergeMask(ImageObject& object, const ImageSpec& spec) {
    if (object.cellCount > 1)
        ReportError("エラー", Utf8ToCp932("画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。"));
    ImageObject mask;
    // The mask name goes through the whole of LoadImage as a specification of its own, so jpegmode
    // and the optional setting apply to it as well.
    LoadImage(mask, spec.maskFile);
    if (!HasPicture(object)) return;
    const int32_t cw = CellWidth(object), h = object.surface.height;
    Surface merged;
    // Colour goes in the left half and the mask in the right: a cell 100 pixels wide gives 200
    // columns, colour in 0..99 and mask in 100..199. The mask is copied from its top left corner
    // without scaling.
    MakeSurface(&merged, 2 * cw, h, 24);
    CopyRect(merged, 0, 0, cw, h, object.surface, 0, 0);
    if (HasPicture(mask)) CopyRect(merged, cw, 0, cw, h, mask.surface, 0, 0);
    object.surface = std::move(merged);
    object.transMode = TransMode::Alpha;
}

// The colour part of the first cell, each byte times factor / 255, kept within 0..255.
void ApplyFilters(ImageObject& object, const ImageSpec& spec) {
    if (!spec.hasBrightness && !spec.hasColourFactors) return;
    if (!HasPicture(object)) return;
    if (object.surface.paletteCount != 0 || object.surface.bitsPerPixel != 24)
        ReportError("エラー", Utf8ToCp932("フルカラー画像以外ではフィルタはかけられません"));
    // The product is 64 bits wide so that a large factor cannot overflow it. Byte 200 with factor
    // 128 gives 25600 / 255 = 100; with factor 510 it gives 400, held to 255; a negative factor
    // gives 0.
    auto scale = [](uint8_t& byte, int32_t factor) {
        int64_t v = int64_t(byte) * factor / 255;
        byte = uint8_t(std::clamp<int64_t>(v, 0, 255));
    };
    const int32_t cw = CellWidth(object);
    for (int32_t y = 0; y < object.surface.height; ++y) {
        uint8_t* p = RowAt(object.surface, y);
        for (int32_t x = 0; x < cw; ++x, p += 3) {
            // Brightness comes first, and the colour factors then work on its rounded and clamped
            // result, so swapping the two can change the bytes.
            if (spec.hasBrightness)
                for (int k = 0; k < 3; ++k) scale(p[k], spec.brightness);
            if (spec.hasColourFactors) {
                // Pixels are stored blue, green, red.
                scale(p[0], spec.blue);
                scale(p[1], spec.green);
                scale(p[2], spec.red);
            }
        }
    }
}

void ApplyTag(ImageObject& object, const ImageSpec& spec) {
    // A negative mode means that the tag named none, and the default set by transmode stays.
    if (spec.mode >= 0) object.transMode = TransMode(spec.mode);
    // The key colour is packed as 0xRRGGBB: 0x75FE1B splits into red 117, green 254 and blue 27.
    if (spec.keyFromColour) {
        object.keyRed = (spec.keyColour >> 16) & 255;
        object.keyGreen = (spec.keyColour >> 8) & 255;
        object.keyBlue = spec.keyColour & 255;
    }
    if (spec.keyFromIndex) object.keyIndex = spec.keyIndex;
    if (spec.hasCells) {
        object.cellCount = spec.cellCount;
        object.cellInterval = spec.cellInterval;
        object.cellIntervals = spec.cellIntervals;
        object.loopMode = spec.loopMode;
    }
}

void LoadStringImage(ImageObject& object, const ImageSpec& spec) {
    StringPictureSpec picture;
    picture.colours = spec.colours;
    // A variable number of 0 or more takes the text from that string variable; a negative one
    // means the text stands in the specification itself.
    picture.text = spec.textVariable >= 0 ? StrVar(spec.textVariable) : spec.text;
    picture.sized = spec.stringSized;
    picture.fontWidth = spec.fontWidth;
    picture.fontHeight = spec.fontHeight;
    picture.pitch = spec.pitch;
    picture.textType = spec.textType;
    renderStringPicture(object, picture);
    // One cell is set per colour, with no animation between them. These lines run after ApplyTag
    // and so override the mode and cell settings it made.
    object.cellCount = int32_t(spec.colours.size());
    object.cellInterval = kNoAnimation;
    object.loopMode = 3;
    object.cell = 0;
    object.transMode = TransMode::Alpha;
    object.isTextImage = 1;
}

// One attempt, without the jpegmode retry.
void LoadImageOnce(ImageObject& object, std::string_view specText) {
    // The same specification again only rewinds to the first cell. The text is compared, not the
    // result, so a changed file, string variable or default mode has no effect until the object's
    // name differs or is cleared.
    if (!object.name.empty() && object.name == specText) {
        object.cell = 0;
        return;
    }
    ResetImage(object);
    object.name.assign(specText);
    object.transMode = imageLoad.defaultMode;

    ImageSpec spec;
    // The error cases need no break because ReportError does not return.
    switch (ParseImageSpec(specText, &spec)) {
    case SpecError::None: break;
    case SpecError::Tag: ReportError("タグエラー", Utf8ToCp932("タグの指定がおかしいです。"));
    case SpecError::NoColour: ReportError("エラー", Utf8ToCp932("画像タグ:sの次は色指定#rrggbbです。"));
    case SpecError::BadColour:
        ReportError("構文エラー", Utf8ToCp932("カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"));
    }
    if (spec.layer) {
        CreateSurface(object, 1, 1, 24);
        object.transMode = TransMode::LeftUp;
        return;
    }
    // The tag goes in before the file is loaded: MergeMask refuses a picture with several cells by
    // the count set here, and afterwards sets the mode to Alpha over the tag's choice.
    ApplyTag(object, spec);
    if (spec.stringImage) {
        LoadStringImage(object, spec);
        return;
    }
    // Layers and string pictures have returned by now, so just the names of files reach the log.
    if (readLogs.fileLogOn) AddToFileLog(spec.fileName);
    LoadFile(object, spec.fileName);
    if (!spec.maskFile.empty()) MergeMask(object, spec);
    if (!HasPicture(object) && !Quiet()) ReportError("エラー", Utf8ToCp932("ロード失敗!"));
    // This comes after the mask is joined and covers one cell width, which keeps the factors off
    // the mask half.
    ApplyFilters(object, spec);
}

// Only lower-case b, m and p are turned: "X.BMP" stays as it is.
std::string JpegName(std::string_view spec) {
    std::string out(spec);
    size_t dot = out.rfind('.');
    if (dot == std::string::npos) return out;
    // The else-if chain turns each letter once, so "bmp" becomes "jpg"; with separate tests the m
    // turned to p would go on to become g.
    for (size_t i = dot + 1; i < out.size(); ++i) {
        if (out[i] == 'b') out[i] = 'j';
        else if (out[i] == 'm') out[i] = 'p';
        else if (out[i] == 'p') out[i] = 'g';
    }
    return out;
}

// transmode leftup | copy | alpha
void CmdTransmode() {
    std::string word;
    ReadToken(&word);
    // Any other word leaves the default as it was. Pictures already loaded keep their mode, since
    // it is copied into the object at load time.
    if (word == "leftup") imageLoad.defaultMode = TransMode::LeftUp;
    else if (word == "copy") imageLoad.defaultMode = TransMode::Copy;
    else if (word == "alpha") imageLoad.defaultMode = TransMode::Alpha;
}

// jpegmode
void CmdJpegmode() { imageLoad.jpegFallback = true; }

// spi "library|extension"
void CmdSpi() {
    std::string entry;
    ReadStringExpr(&entry);
    // The limit is tested before the entry is added, so the list never grows past
    // kMaxPicturePlugins.
    if (imageLoad.plugins.size() >= kMaxPicturePlugins) ReportError("エラー", Utf8ToCp932("SPI設定が多すぎます。"));
    imageLoad.plugins.push_back(Lowered(entry));
}

}  // namespace

void LoadImage(ImageObject& object, std::string_view spec) {
    LoadImageOnce(object, spec);
    // jpegFallback makes Quiet true, so a missing file passes the first attempt in silence and the
    // second can run. If JpegName changes nothing, the second attempt stops at the equal-name test
    // and the error below is raised.
    if (!imageLoad.jpegFallback || HasPicture(object)) return;
    std::string retry = JpegName(spec);
    LoadImageOnce(object, retry);
    if (!HasPicture(object)) ReportError("ロードエラー(JPEGMODE)", retry);
}

void LoadImageOptional(ImageObject& object, std::string_view spec) {
    // The previous value is put back instead of false so that nested calls keep the outer setting.
    // The catch does the same when an error leaves LoadImage as an exception; otherwise later
    // loads would treat missing files as optional.
    bool was = imageLoad.optionalLoad;
    imageLoad.optionalLoad = true;
    try {
        LoadImage(object, spec);
    } catch (...) {
        imageLoad.optionalLoad = was;
        throw;
    }
    imageLoad.optionalLoad = was;
}

void ResetImageLoadSettings() { imageLoad = ImageLoadSettings(); }

const CommandEntry kImageCommandList[] = {
    {"transmode", CmdTransmode},
    {"jpegmode", CmdJpegmode},
    {"spi", CmdSpi},
};
const CommandTable imageCommands{kImageCommandList};
