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

/** What a SlotDesigner holds between its steps. */
struct SlotDesigner::State
{
    State (const juce::AudioBuffer<float>& workingIr, double rate, bool absolute, WorkerPool& channelPool, int participants)
        : working (workingIr),
          sampleRate (rate),
          absoluteLevel (absolute),
          designer (working, sampleRate, &channelPool),
          workingPeak (working.getMagnitude (0, working.getNumSamples())),
          workspaces (static_cast<std::size_t> (participants))
    {
        // The loudness and Gram sums transform at the designer's size, so its
        // FFT serves them, and its spectra of the working IR are theirs too.
        // An empty IR, one without channels or one at 1000 Hz or less is not
        // designed; it keeps unity gain and a Gram matrix of zeros.
        if (const auto* transform = designer.transform())
        {
            jassert (transform->getSize() == 1 << analysisFftOrder (working.getNumSamples()));
            analyser.emplace (*transform, sampleRate);
        }

        slot.variants[indexOf (IrVariant::Aligned)] = working;
    }

    // Each variant is designed, peak-matched and measured into its own
    // place; the work memory is kept per thread.
    struct Workspace
    {
        RefineVariantDesigner::Workspace design;
        std::vector<float> analysis;
    };

    const juce::AudioBuffer<float>& working;
    const double sampleRate;
    const bool absoluteLevel;
    const RefineVariantDesigner designer;
    const float workingPeak;
    std::optional<BandSpectrumAnalyser> analyser;
    std::vector<std::optional<Workspace>> workspaces;
    std::array<BandSpectra, numIrVariants> spectra;
    DesignedSlot slot;
};

SlotDesigner::SlotDesigner (const juce::AudioBuffer<float>& workingIr, double sampleRate, bool absoluteLevel,
                            WorkerPool& pool)
    : sharing (static_cast<juce::int64> (workingIr.getNumChannels()) << analysisFftOrder (workingIr.getNumSamples())
                   >= minPointsWorthSharing)
{
    WorkerPool callerAlone (0);
    state = std::make_unique<State> (workingIr, sampleRate, absoluteLevel, sharing ? pool : callerAlone,
                                     pool.maxParticipants());
}

SlotDesigner::~SlotDesigner() = default;

void SlotDesigner::designVariant (int piece, int participant)
{
    auto& s = *state;
    const auto& [variant, body, soul] = designedVariants[static_cast<std::size_t> (piece)];
    auto& workspace = s.workspaces[static_cast<std::size_t> (participant)];

    if (! workspace.has_value())
        workspace.emplace();

    auto& designed = s.slot.variants[indexOf (variant)];
    designed = s.designer.design (designAmount, body, soul, workspace->design);
    matchPeak (designed, s.workingPeak);

    if (s.analyser.has_value())
        s.spectra[indexOf (variant)] = s.analyser->analyse (designed, workspace->analysis);
}

DesignedSlot SlotDesigner::finish()
{
    auto& s = *state;
    s.workspaces.clear();

    if (s.analyser.has_value())
    {
        const auto& band = s.analyser->band();
        auto& aligned = s.spectra[indexOf (IrVariant::Aligned)];

        for (int c = 0; c < s.working.getNumChannels(); ++c)
            aligned.push_back (band.cut (s.designer.spectrum (c)));

        if (! s.absoluteLevel)
            s.slot.gain = loudnessGainOf (aligned, band);

        s.slot.gramMatrix = gramMatrixOf (s.spectra, band);
    }

    return std::move (s.slot);
}

DesignedSlot designSlot (const juce::AudioBuffer<float>& workingIr, double sampleRate, bool absoluteLevel,
                         WorkerPool& pool)
{
    SlotDesigner designer (workingIr, sampleRate, absoluteLevel, pool);
    WorkerPool callerAlone (0);

    (designer.worthSharing() ? pool : callerAlone).run (SlotDesigner::numPieces, [&designer] (int piece, int participant)
    {
        designer.designVariant (piece, participant);
    });

    return designer.finish();
}

DesignedSlot designSlot (const juce::AudioBuffer<float>& workingIr, double sampleRate, bool absoluteLevel)
{
    WorkerPool callerAlone (0);
    return designSlot (workingIr, sampleRate, absoluteLevel, callerAlone);
}

} // namespace hollvane
