#include "engine/SlotDesign.h"

#include "engine/RefineDesign.h"
#include "engine/SlotAnalysis.h"

#include <array>

namespace hollvane
{

namespace
{
    // The largest Refine amount: the audio path scales the morph towards
    // these variants by the Refine parameter.
    constexpr float designAmount = 2.0f;
    constexpr float silencePeak = 1.0e-9f;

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

DesignedSlot designSlot (const juce::AudioBuffer<float>& workingIr, double sampleRate, bool absoluteLevel)
{
    DesignedSlot slot;
    slot.variants[indexOf (IrVariant::Aligned)] = workingIr;

    RefineVariantDesigner designer (workingIr, sampleRate);
    const float workingPeak = workingIr.getMagnitude (0, workingIr.getNumSamples());

    for (const auto& [variant, body, soul] : designedVariants)
    {
        auto& designed = slot.variants[indexOf (variant)];
        designed = designer.design (designAmount, body, soul);
        matchPeak (designed, workingPeak);
    }

    // An empty IR, one without channels or one at 1000 Hz or less is not
    // designed; it keeps unity gain and a Gram matrix of zeros.
    const auto* transform = designer.transform();

    if (transform == nullptr)
        return slot;

    // The loudness and Gram sums transform at the designer's size, so its
    // FFT serves them, and its spectra of the working IR are theirs too.
    jassert (transform->getSize() == 1 << analysisFftOrder (workingIr.getNumSamples()));
    BandSpectrumAnalyser analyser (*transform, sampleRate);
    const auto& band = analyser.band();

    std::array<BandSpectra, numIrVariants> spectra;
    auto& aligned = spectra[indexOf (IrVariant::Aligned)];

    for (int c = 0; c < workingIr.getNumChannels(); ++c)
        aligned.push_back (band.cut (designer.spectrum (c)));

    if (! absoluteLevel)
        slot.gain = loudnessGainOf (aligned, band);

    for (const auto& designed : designedVariants)
        spectra[indexOf (designed.variant)] = analyser.analyse (slot.variants[indexOf (designed.variant)]);

    slot.gramMatrix = gramMatrixOf (spectra, band);
    return slot;
}

} // namespace hollvane
