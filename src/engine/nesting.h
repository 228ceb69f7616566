// A bound on how deeply the readers may nest (parentheses, array subscripts, variable
// numbers, conditional strings), so that no script can exhaust the native stack.
#pragma once

constexpr int kMaxNesting = 256;

struct NestingGuard {
    NestingGuard();
    ~NestingGuard() { --depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    static int depth;
};
