#pragma once

// A heap allocation counter for benchmark binaries: linking AllocCounter.cpp replaces malloc,
// calloc, realloc, the aligned forms and free of the whole process (every library's C and C++
// allocations pass through them), forwarding to the C library's own functions.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace alloc_counter {

// Allocations (malloc, calloc, realloc, aligned) made so far, by every thread or by the thread
// that called Start() first (the main thread).
uint64_t All();
uint64_t Main();
// Marks the calling thread as the main thread.
void Start();

// Stack tracing of main-thread allocations while on: each distinct call stack is kept with its
// count (a fixed table, no allocation of its own). Print writes the most frequent `top` stacks,
// with symbol names where the loader knows them, to `out`.
void SetTracing(bool on);
void PrintTraces(std::FILE* out, int top);
void ClearTraces();

}  // namespace alloc_counter
