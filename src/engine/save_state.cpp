/*
 * Moves the game state between memory and a save file by walking the same joined field list for
 * writing and for reading. The order of that list is the layout of the file, so a field added or
 * moved shifts everything after it. Each field's kind picks how its values are stored.
 */
#include "engine/save_state.h"

#include "engine/byte_io.h"
#include "engine/module.h"

namespace {

// T must match the field's kind; the stride is in bytes, so values may sit inside larger records.
template <class T>
T& At(const SaveField& f, int32_t i) {
    return *reinterpret_cast<T*>(static_cast<char*>(f.data) + size_t(i) * f.stride);
}

}  // namespace

void ReadSavedString(ByteReader& in, std::string* s) {
    if (!in.String(s)) s->clear();
}

void WriteSaveField(const SaveField& f, ByteWriter& out) {
    switch (f.kind) {
    case SaveKind::Int32:
        for (int32_t i = 0; i < f.count; ++i) out.I32(At<int32_t>(f, i));
        break;
    case SaveKind::Bool:
        for (int32_t i = 0; i < f.count; ++i) out.I32(At<bool>(f, i) ? 1 : 0);
        break;
    case SaveKind::String:
        for (int32_t i = 0; i < f.count; ++i) out.String(At<std::string>(f, i));
        break;
    case SaveKind::Custom: f.write(out); break;
    }
}

void ReadSaveField(const SaveField& f, ByteReader& in) {
    switch (f.kind) {
    case SaveKind::Int32:
        for (int32_t i = 0; i < f.count; ++i) in.I32(&At<int32_t>(f, i));
        break;
    case SaveKind::Bool:
        for (int32_t i = 0; i < f.count; ++i) {
            // Goes through a local because the stored value is an int32, wider than the usual
            // bool.
            int32_t v;
            in.I32(&v);
            At<bool>(f, i) = v != 0;
        }
        break;
    case SaveKind::String:
        for (int32_t i = 0; i < f.count; ++i) ReadSavedString(in, &At<std::string>(f, i));
        break;
    case SaveKind::Custom: f.read(in); break;
    }
}

void WriteSaveState(ByteWriter& out) {
    for (const SaveField* f : SaveBlockFields()) WriteSaveField(*f, out);
}

void ReadSaveState(ByteReader& in, int32_t version) {
    // A skipped group consumes no input, and its fields keep the values they had.
    for (const SaveField* f : SaveBlockFields())
        if (f->group != SaveGroup::BarsAndNumbers || version >= 1) ReadSaveField(*f, in);
}
