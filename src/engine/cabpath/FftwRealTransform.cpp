#include "engine/cabpath/FftwRealTransform.h"

#include <fftw3.h>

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
const RealFft& RealFft::ofSize (int size)
{
    // FFTW's planner is not thread-safe; plans live as long as the process (or the library).
    static std::mutex plannerLock;
    static std::map<int, std::unique_ptr<RealFft>> plans;

    const std::lock_guard<std::mutex> lock (plannerLock);
    auto& entry = plans[size];
    if (entry == nullptr)
    {
        // Planned on FFTW's own aligned storage, as every buffer it will run on.
        FftwBuffer time ((size_t) size), spectrum ((size_t) size + 2);
        auto* complex = reinterpret_cast<fftwf_complex*> (spectrum.data());
        auto* forwardPlan = fftwf_plan_dft_r2c_1d (size, time.data(), complex, FFTW_ESTIMATE);
        auto* inversePlan = fftwf_plan_dft_c2r_1d (size, complex, time.data(), FFTW_ESTIMATE);
        if (forwardPlan == nullptr || inversePlan == nullptr)
            throw std::bad_alloc();
        entry = std::make_unique<RealFft> (size, forwardPlan, inversePlan);
    }
    return *entry;
}

RealFft::~RealFft()
{
    fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
}

void RealFft::forward (float* time, float* spectrum) const noexcept
{
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forwardPlan), time, reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (float* spectrum, float* time) const noexcept
{
    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inversePlan), reinterpret_cast<fftwf_complex*> (spectrum), time);
}
