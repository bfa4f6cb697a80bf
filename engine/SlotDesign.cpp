#include "engine/SlotDesign.h"

#include "engine/RefineDesign.h"
#include "engine/SlotAnalysis.h"
#include "engine/WorkerPool.h"

#include <array>
#include <optional>
#include <vector>

namespace hollvane
{

namespace
{
    // The largest Refine amount: the audio path scales the morph towards
    // these variants by the Refine parameter.
    constexpr float designAmount = 2.0f;
    constexpr float silencePeak = 1.0e-9f;

    // Below this many transform points over all channels (a mono IR of up to
    // about 0.7 s), a variant designs in well under a millisecond, less than
    // waking a worker can take on a busy machine: the caller designs alone.
    constexpr int minPointsWorthSharing = 1 << 17;

    struct DesignedVariant
    {
        IrVariant variant;
        float body;
        float soul;
    };

    constexpr std::array<DesignedVariant, numIrVariants - 1> designedVariants { {
        { IrVariant::Neutral, 0.0f, 0.0f },
        { IrVariant::BodyMinus, -1.0f, 0.0f },
        { IrVariant::BodyPlus, 1.0f, 0.0f },
        { IrVariant::SoulMinus, 0.0f, -1.0f },
        { IrVariant::SoulPlus, 0.0f, 1.0f },
    } };

    std::size_t indexOf (IrVariant v) noexcept { return static_cast<std::size_t> (variantIndex (v)); }

    // Every variant peaks where the working IR does, so the morph moves the
    // tone and not the level.
    void matchPeak (juce::AudioBuffer<float>& variant, float targetPeak)
    {
        const float peak = variant.getMagnitude (0, variant.getNumSamples());

        if (targetPeak > silencePeak && peak > silencePeak)
            variant.applyGain (targetPeak / peak);
    }
} // namespace

DesignedSlot designSlot (const juce::AudioBuffer<float>& workingIr, double sampleRate, bool absoluteLevel,
                         WorkerPool& pool)
{
    DesignedSlot slot;
    slot.variants[indexOf (IrVariant::Aligned)] = workingIr;

    WorkerPool callerAlone (0);
    auto& designPool = static_cast<juce::int64> (workingIr.getNumChannels()) << analysisFftOrder (workingIr.getNumSamples())
                           >= minPointsWorthSharing ? pool : callerAlone;

    const RefineVariantDesigner designer (workingIr, sampleRate, &designPool);
    const float workingPeak = workingIr.getMagnitude (0, workingIr.getNumSamples());

    // An empty IR, one without channels or one at 1000 Hz or less is not
    // designed; it keeps unity gain and a Gram matrix of zeros.
    const auto* transform = designer.transform();

    // The loudness and Gram sums transform at the designer's size, so its
    // FFT serves them, and its spectra of the working IR are theirs too.
    std::optional<BandSpectrumAnalyser> analyser;

    if (transform != nullptr)
    {
        jassert (transform->getSize() == 1 << analysisFftOrder (workingIr.getNumSamples()));
        analyser.emplace (*transform, sampleRate);
    }

    std::array<BandSpectra, numIrVariants> spectra;

    // Each variant is designed, peak-matched and measured on its own, into
    // its own place; the work memory is kept per thread.
    struct Workspace
    {
        RefineVariantDesigner::Workspace design;
        std::vector<float> analysis;
    };

    std::vector<std::optional<Workspace>> workspaces (static_cast<std::size_t> (designPool.maxParticipants()));

    designPool.run (static_cast<int> (designedVariants.size()), [&] (int index, int participant)
    {
        const auto& [variant, body, soul] = designedVariants[static_cast<std::size_t> (index)];
        auto& workspace = workspaces[static_cast<std::size_t> (participant)];

        if (! workspace.has_value())
            workspace.emplace();

        auto& designed = slot.variants[indexOf (variant)];
        designed = designer.design (designAmount, body, soul, workspace->design);
        matchPeak (designed, workingPeak);

        if (analyser.has_value())
            spectra[indexOf (variant)] = analyser->analyse (designed, workspace->analysis);
    });

    if (! analyser.has_value())
        return slot;

    const auto& band = analyser->band();
    auto& aligned = spectra[indexOf (IrVariant::Aligned)];

    for (int c = 0; c < workingIr.getNumChannels(); ++c)
        aligned.push_back (band.cut (designer.spectrum (c)));

    if (! absoluteLevel)
        slot.gain = loudnessGainOf (aligned, band);

    slot.gramMatrix = gramMatrixOf (spectra, band);
    return slot;
}

DesignedSlot designSlot (const juce::AudioBuffer<float>& workingIr, double sampleRate, bool absoluteLevel)
{
    WorkerPool callerAlone (0);
    return designSlot (workingIr, sampleRate, absoluteLevel, callerAlone);
}

} // namespace hollvane
