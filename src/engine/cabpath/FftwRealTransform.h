#pragma once

#include <cstddef>
#include <memory>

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

/** An out-of-place real FFT of one size, run as FFTW's complex transform of half the size
    and one pass into split spectra (see SplitSpectra.h). Plans and twiddles come from a
    process-wide cache that is filled under a lock and never on the audio thread; running
    them on FftwBuffer storage is thread-safe and allocates nothing.

    Whoever runs a transform holds it: a transform lives as long as the cache or an
    engine holds it, so no static destructor can take it from an engine that a host
    still runs while the library is being unloaded or the process ends. */
class RealFft
{
public:
    using Ptr = std::shared_ptr<const RealFft>;

    /** Never on the audio thread. `size` is a power of two, at least 16. */
    static Ptr ofSize (int size);

    /** When the library is unloaded or the program ends: the cache lets go of its
        transforms, and FFTW's planner is cleaned up as soon as no transform is left,
        now or when the last holder lets go. Transforms asked for later are not cached. */
    static void releaseCache();

    int getSize() const noexcept { return size; }

    /** Twice the spectrum of `size` samples as size / 2 split bins (the real part of the
        last bin in im[0]). `scratch` holds size + 2 floats; `time` is left as it is. */
    void forward (const float* time, float* re, float* im, float* scratch) const noexcept;

    /** `size` samples such that inverse (forward (x)) is 2 * size * x. */
    void inverse (const float* re, const float* im, float* time, float* scratch) const noexcept;

    RealFft (int numPoints, void* forward, void* inverse);
    /** With its last holder, off the audio thread. */
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

private:
    int size;
    void* forwardPlan;
    void* inversePlan;
    FftwBuffer twiddleRe, twiddleIm;
};
