// Little-endian integers, raw bytes and NUL-terminated strings in byte buffers: the
// layout of gloval.sav, the save files and the BMP headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// For fixed offsets the caller has already checked against the buffer's size.
inline uint16_t LoadLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void StoreLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
    StoreLe16(p, uint16_t(v));
    StoreLe16(p + 2, uint16_t(v >> 16));
}

struct ByteWriter {
    std::vector<uint8_t> bytes;

    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        uint8_t b[2];
        StoreLe16(b, v);
        bytes.insert(bytes.end(), b, b + 2);
    }
    void U32(uint32_t v) {
        uint8_t b[4];
        StoreLe32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    // The string and its NUL; a NUL inside it would end it early for the reader.
    void String(std::string_view s) {
        Bytes(s.data(), s.size());
        bytes.push_back(0);
    }
};

// A read past the end fails and sets `failed`, after which every read fails: a run of
// reads can be checked once at the end. Nothing is read outside `bytes`.
struct ByteReader {
    std::span<const uint8_t> bytes;
    size_t pos = 0;
    bool failed = false;

    size_t Remaining() const { return bytes.size() - pos; }
    bool AtEnd() const { return pos >= bytes.size(); }

    bool Has(size_t n) {
        if (!failed && n <= Remaining()) return true;
        failed = true;
        return false;
    }
    bool Skip(size_t n) {
        if (!Has(n)) return false;
        pos += n;
        return true;
    }
    bool Bytes(void* out, size_t n) {
        if (!Has(n)) return false;
        if (n) std::memcpy(out, bytes.data() + pos, n);
        pos += n;
        return true;
    }
    // A value that cannot be read is 0.
    bool U8(uint8_t* v) {
        *v = 0;
        if (!Has(1)) return false;
        *v = bytes[pos++];
        return true;
    }
    bool U16(uint16_t* v) {
        *v = 0;
        if (!Has(2)) return false;
        *v = LoadLe16(bytes.data() + pos);
        pos += 2;
        return true;
    }
    bool U32(uint32_t* v) {
        *v = 0;
        if (!Has(4)) return false;
        *v = LoadLe32(bytes.data() + pos);
        pos += 4;
        return true;
    }
    bool I16(int16_t* v) {
        uint16_t u;
        bool ok = U16(&u);
        *v = int16_t(u);
        return ok;
    }
    bool I32(int32_t* v) {
        uint32_t u;
        bool ok = U32(&u);
        *v = int32_t(u);
        return ok;
    }
    // Up to and past its NUL. Without a NUL before the end it fails, with *s holding the
    // bytes up to the end (gloval.sav keeps those) and the position at the end.
    bool String(std::string* s) {
        s->clear();
        if (failed) return false;
        const uint8_t* start = bytes.data() + pos;
        const void* nul = AtEnd() ? nullptr : std::memchr(start, 0, Remaining());
        size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - start) : Remaining();
        s->assign(reinterpret_cast<const char*>(start), n);
        pos += n;
        if (!nul) {
            failed = true;
            return false;
        }
        ++pos;
        return true;
    }
};
