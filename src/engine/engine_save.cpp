#include "engine/engine_save.h"

#include <algorithm>

#include "engine/byte_io.h"
#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/variables.h"

namespace {

// Globals live in gloval.sav, so a save holds the variables below globalBorder only.
int32_t LocalCount() { return std::clamp(engine.globalBorder, 0, kVariableCount); }

void WriteLocals(ByteWriter& out) {
    for (int32_t i = 0, n = LocalCount(); i < n; ++i) {
        out.I32(vars.num[i]);
        out.String(vars.str[i]);
    }
}
void ReadLocals(ByteReader& in) {
    for (int32_t i = 0, n = LocalCount(); i < n; ++i) {
        in.I32(&vars.num[i]);
        ReadSavedString(in, &vars.str[i]);
    }
}

void WriteCallStack(ByteWriter& out) {
    out.I32(control.callDepth);
    for (int32_t i = 0; i < control.callDepth; ++i) out.I32(control.callStack[i]);
}
void ReadCallStack(ByteReader& in) {
    int32_t depth;
    in.I32(&depth);
    // A depth the stack cannot hold means the block is not ours: the rest reads as zeros
    // rather than as values taken from the wrong places.
    if (depth < 0 || depth > kCallStackSize) {
        depth = 0;
        in.failed = true;
    }
    control.callDepth = depth;
    for (int32_t i = 0; i < depth; ++i) in.I32(&control.callStack[i]);
}

// The define block declares the arrays again before a load, so only their elements are
// kept, in declaration order.
void WriteArrays(ByteWriter& out) {
    for (const ArrayRecord& a : vars.arrays)
        for (int32_t v : a.elements) out.I32(v);
}
void ReadArrays(ByteReader& in) {
    for (ArrayRecord& a : vars.arrays)
        for (int32_t& v : a.elements) in.I32(&v);
}

void WriteReserved(ByteWriter& out) { out.I32(0); }
void ReadReserved(ByteReader& in) {
    int32_t unused;
    in.I32(&unused);
}

const SaveField kFields[] = {
    SaveCustom(SaveGroup::LocalVariables, 0, "locals", WriteLocals, ReadLocals),
    SaveCustom(SaveGroup::CallStack, 0, "callStack", WriteCallStack, ReadCallStack),
    SaveCustom(SaveGroup::Reserved, 0, "reserved", WriteReserved, ReadReserved),
    SaveCustom(SaveGroup::Arrays, 0, "arrays", WriteArrays, ReadArrays),
    SaveBool(SaveGroup::Tags, 1, "lineTagDone", &mainLoop.lineTagDone),
};

}  // namespace

std::span<const SaveField> EngineSaveFields() { return kFields; }
