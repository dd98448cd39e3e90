/*
 * Replaces the program's C allocation functions and C++ new and delete operators so that heap
 * calls are counted while an AllocationScope is open on the calling thread. The C functions take
 * the count, then hand over to glibc's __libc_ functions, so a replacement does not call itself.
 * The C++ operators go through the C functions and are counted there, once per call. The total is
 * shared between threads, while the scope depth belongs to one thread.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <unistd.h>

namespace
{
// A depth rather than a flag, so closing an inner scope leaves the outer one counting. A scope
// must end on the thread that opened it.
thread_local int scopeDepth = 0;
std::atomic<uint64_t> counted { 0 };

void noteAllocation() noexcept
{
    if (scopeDepth > 0)
        counted.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size)
{
    // malloc (0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t> (alignment);
    // Rounded up to a multiple of the alignment, as C11 asks of aligned_alloc: with alignment 64,
    // 100 bytes become 163 / 64 * 64 = 128, and 0 bytes become 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (auto* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

// JUCE's HeapBlock and many C++ containers end up in malloc, so the C allocator is
// counted too, every entry point of it, releases included (glibc's own functions do the work).
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12;
}

// FFTW's own allocator, among others, comes in through these.
void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* valloc (std::size_t size)
{
    noteAllocation();
    return __libc_memalign ((std::size_t) sysconf (_SC_PAGESIZE), size);
}

void* pvalloc (std::size_t size)
{
    noteAllocation();
    const auto page = (std::size_t) sysconf (_SC_PAGESIZE);
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes become 8192.
    return __libc_memalign (page, (size + page - 1) / page * page);
}

void free (void* p)
{
    // Releasing null does no heap work, so it is not counted.
    if (p != nullptr)
        noteAllocation();
    __libc_free (p);
}
}

namespace tonvik::bench
{
AllocationScope::AllocationScope() { ++scopeDepth; }
AllocationScope::~AllocationScope() { --scopeDepth; }
uint64_t allocationsCounted() noexcept { return counted.load(); }
void resetAllocationCount() noexcept { counted.store (0); }
} // namespace tonvik::bench

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Plain and aligned blocks both come from the C allocator, so free suits each form of delete and
// counts the release.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
