#pragma once

#include "engine/cabpath/FftwRealTransform.h"

#include <functional>
#include <memory>

/** The IR partitions' spectra of a stage, shared by every stage in the process built from the
    same taps and partition size (both channels of a cab, and every instance that plays it), so
    that a block reads one copy of them. A spectrum lives as long as a stage holds it; never
    used on the audio thread. */
namespace tonvik::spectra
{
using SharedSpectra = std::shared_ptr<const FftwBuffer>;

/** The spectra of `taps` samples of `ir` at partitions of `partitionSize`: one that a stage holds
    already, or a new one that `compute` fills (`numFloats` floats, zeroed). */
SharedSpectra sharedIRSpectra (const float* ir, int taps, int partitionSize, size_t numFloats,
                               const std::function<void (FftwBuffer&)>& compute);
} // namespace tonvik::spectra
