#pragma once

#include <cstddef>

/** Zeroed float storage from FFTW's own allocator, aligned for its SIMD code. Move-only. */
class FftwBuffer
{
public:
    FftwBuffer() = default;
    explicit FftwBuffer (size_t numFloats);
    ~FftwBuffer();

    FftwBuffer (FftwBuffer&& other) noexcept;
    FftwBuffer& operator= (FftwBuffer&& other) noexcept;
    FftwBuffer (const FftwBuffer&) = delete;
    FftwBuffer& operator= (const FftwBuffer&) = delete;

    float* data() noexcept { return floats; }
    const float* data() const noexcept { return floats; }
    size_t size() const noexcept { return count; }
    void clear() noexcept;

private:
    float* floats = nullptr;
    size_t count = 0;
};

/** An out-of-place real FFT of one size. Plans come from a process-wide cache that is
    filled under a lock and never on the audio thread; running them on FftwBuffer storage
    is thread-safe and allocates nothing. Spectra are interleaved complex, size / 2 + 1
    bins; neither direction scales. */
class RealFft
{
public:
    /** Never on the audio thread. */
    static const RealFft& ofSize (int size);

    int getSize() const noexcept { return size; }

    void forward (float* time, float* spectrum) const noexcept;

    /** Overwrites the spectrum. */
    void inverse (float* spectrum, float* time) const noexcept;

    RealFft (int numPoints, void* forward, void* inverse) noexcept
        : size (numPoints), forwardPlan (forward), inversePlan (inverse) {}
    /** With the cache, when the process ends or the library is unloaded. */
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

private:
    int size;
    void* forwardPlan;
    void* inversePlan;
};
