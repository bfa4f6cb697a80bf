#include "engine/FilterChain.h"

namespace hollvane
{

void preparePalmMuteSplit (ChainState& state, double sampleRate, int channels)
{
    state.sampleRate = std::max (sampleRate, 8000.0);
    state.numChannels = channels <= 0 ? 1 : std::min (channels, 2);
    state.palmMuteGainReductionDb.store (0.0f);
}

} // namespace hollvane
