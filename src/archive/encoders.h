// The writing side of the archives, for the author's tool and the tests: encoders whose
// streams the engine's decoders read back byte for byte, and the archive file layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "platform/decoded_picture.h"

// LZSS with the 256-byte ring the decoder starts from (positions 0 to 238 spaces).
std::vector<uint8_t> EncodeLzss(const uint8_t* data, size_t size);
// The picture compression of a picture; false when a side is above 65535.
bool EncodePicture(const DecodedPicture& picture, std::vector<uint8_t>* out);
// A 24-bit uncompressed BMP file into a bottom-up picture; false for anything else.
bool ParseBmp24(const std::vector<uint8_t>& file, DecodedPicture* out);

enum class PackMethod : uint8_t { Store, Lzss, Auto };

struct PackedEntry {
    std::string name;   // CP932, `\` as separator
    uint8_t kind = EntryKind::Stored;
    std::vector<uint8_t> data;   // as it lies in the archive
    uint32_t decodedLength = 0;
};
// The entry for a file's bytes: 24-bit BMP files as pictures when asked, else stored,
// LZSS, or whichever of the two is smaller.
PackedEntry PackFile(std::string name, std::vector<uint8_t> bytes, PackMethod method, bool compressPictures);
// The whole archive file; false (with a reason) when it cannot hold the entries.
bool BuildArchiveBytes(const std::vector<PackedEntry>& entries, ArchiveFlavour flavour, std::vector<uint8_t>* out,
                       std::string* error);
