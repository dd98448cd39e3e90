#include "engine/cabpath/FftwRealTransform.h"

#include "engine/cabpath/SplitSpectra.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

FftwBuffer::FftwBuffer (size_t numFloats)
    : floats (numFloats > 0 ? fftwf_alloc_real (numFloats) : nullptr), count (numFloats)
{
    if (numFloats > 0 && floats == nullptr)
        throw std::bad_alloc();
    clear();
}

FftwBuffer::~FftwBuffer()
{
    if (floats != nullptr)
        fftwf_free (floats);
}

FftwBuffer::FftwBuffer (FftwBuffer&& other) noexcept
    : floats (std::exchange (other.floats, nullptr)), count (std::exchange (other.count, 0))
{
}

FftwBuffer& FftwBuffer::operator= (FftwBuffer&& other) noexcept
{
    if (this != &other)
    {
        if (floats != nullptr)
            fftwf_free (floats);
        floats = std::exchange (other.floats, nullptr);
        count = std::exchange (other.count, 0);
    }
    return *this;
}

void FftwBuffer::clear() noexcept
{
    if (floats != nullptr)
        std::memset (floats, 0, count * sizeof (float));
}

//==============================================================================
namespace
{
/** FFTW's planner is not thread-safe: plans are made and destroyed under `lock`. */
struct PlanCache
{
    std::mutex lock;
    std::map<int, RealFft::Ptr> transforms;
    int livePlans = 0;     // transforms that exist, cached or not
    bool released = false; // the library is going: clean up with the last plan
};

/** Never destroyed: a transform held by an engine may go after every static destructor
    of the library has run. Its storage is part of the library, so nothing stays on the
    heap once the cache is released and the last transform is gone. */
PlanCache& planCache()
{
    alignas (PlanCache) static unsigned char storage[sizeof (PlanCache)];
    static auto* const cache = new (storage) PlanCache();
    return *cache;
}
} // namespace

RealFft::Ptr RealFft::ofSize (int size)
{
    auto& cache = planCache();
    const std::lock_guard<std::mutex> lock (cache.lock);
    if (auto found = cache.transforms.find (size); found != cache.transforms.end())
        return found->second;

    // Planned on FFTW's own aligned storage, as every buffer it will run on.
    const auto half = size / 2;
    FftwBuffer time ((size_t) size), spectrum ((size_t) size + 2);
    auto* samples = reinterpret_cast<fftwf_complex*> (time.data());
    auto* bins = reinterpret_cast<fftwf_complex*> (spectrum.data());
    auto* forwardPlan = fftwf_plan_dft_1d (half, samples, bins, FFTW_FORWARD, FFTW_ESTIMATE);
    auto* inversePlan = fftwf_plan_dft_1d (half, bins, samples, FFTW_BACKWARD, FFTW_ESTIMATE);
    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        fftwf_destroy_plan (forwardPlan);
        fftwf_destroy_plan (inversePlan);
        throw std::bad_alloc();
    }

    ++cache.livePlans;
    Ptr transform;
    try
    {
        transform = std::make_shared<RealFft> (size, forwardPlan, inversePlan);
    }
    catch (...)
    {
        // Not constructed, so its destructor will not run: undo here, still under the lock.
        fftwf_destroy_plan (forwardPlan);
        fftwf_destroy_plan (inversePlan);
        --cache.livePlans;
        throw;
    }
    if (! cache.released)
        cache.transforms[size] = transform;
    return transform;
}

void RealFft::releaseCache()
{
    auto& cache = planCache();
    std::map<int, Ptr> dropped;
    {
        const std::lock_guard<std::mutex> lock (cache.lock);
        cache.released = true;
        dropped.swap (cache.transforms);
        if (cache.livePlans == 0)
            fftwf_cleanup();
    }
    // Each transform that nobody else holds is destroyed here, taking the lock itself.
}

RealFft::RealFft (int numPoints, void* forward, void* inverse)
    : size (numPoints), forwardPlan (forward), inversePlan (inverse),
      twiddleRe ((size_t) numPoints / 2), twiddleIm ((size_t) numPoints / 2)
{
    for (int k = 0; k < numPoints / 2; ++k)
    {
        const auto angle = -2.0 * 3.14159265358979323846 * k / numPoints;
        twiddleRe.data()[k] = (float) std::cos (angle);
        twiddleIm.data()[k] = (float) std::sin (angle);
    }
}

RealFft::~RealFft()
{
    auto& cache = planCache();
    const std::lock_guard<std::mutex> lock (cache.lock);
    fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
    if (--cache.livePlans == 0 && cache.released)
        fftwf_cleanup();
}

void RealFft::forward (const float* time, float* re, float* im, float* scratch) const noexcept
{
    // Out-of-place complex transforms leave their input as it is.
    fftwf_execute_dft (static_cast<fftwf_plan> (forwardPlan), reinterpret_cast<fftwf_complex*> (const_cast<float*> (time)),
                       reinterpret_cast<fftwf_complex*> (scratch));
    tonvik::spectra::unpackRealSpectrum (scratch, twiddleRe.data(), twiddleIm.data(), re, im, size / 2);
}

void RealFft::inverse (const float* re, const float* im, float* time, float* scratch) const noexcept
{
    tonvik::spectra::packRealSpectrum (re, im, twiddleRe.data(), twiddleIm.data(), scratch, size / 2);
    fftwf_execute_dft (static_cast<fftwf_plan> (inversePlan), reinterpret_cast<fftwf_complex*> (scratch),
                       reinterpret_cast<fftwf_complex*> (time));
}
