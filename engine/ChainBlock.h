#pragma once

// How the filter chain's stages work through a block: filter sections run
// over the whole block a few at a time, and stages that need copies of their
// input take them chunk by chunk on the stack. Real-time safe: nothing here
// allocates.

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>

namespace hollvane
{

inline constexpr int maxChainChannels = 2;

/** The channels of a block that the chain processes; those from the block's
    channel count on are null. */
using ChannelPointers = std::array<float*, maxChainChannels>;
using ConstChannelPointers = std::array<const float*, maxChainChannels>;

namespace chain_block
{
    /** Runs K sections of a cascade over a block of one channel, or of two
        channels side by side: each sample goes through the K sections in
        turn, as sample by sample processing would, and each section hands on
        a float either way, so the result is the same to the bit. Working
        through a block a few sections at a time keeps the sections' states
        in registers for the whole block, and the K sections (times two
        channels) are independent chains of multiplies that the processor
        overlaps; a whole long cascade per sample would keep them in memory. */
    template <size_t K, typename Section>
    void runOverBlock (std::array<Section*, K> sections, float* data, int n) noexcept
    {
        std::array<Section, K> local;

        for (size_t k = 0; k < K; ++k)
            local[k] = *sections[k];

        for (int i = 0; i < n; ++i)
        {
            float x = data[i];

           #pragma GCC unroll 4
            for (size_t k = 0; k < K; ++k)
                x = local[k].process (x);

            data[i] = x;
        }

        for (size_t k = 0; k < K; ++k)
            *sections[k] = local[k];
    }

    template <size_t K, typename Section>
    void runOverBlock (std::array<Section*, K> left, std::array<Section*, K> right, float* l, float* r, int n) noexcept
    {
        std::array<Section, K> a, b;

        for (size_t k = 0; k < K; ++k)
        {
            a[k] = *left[k];
            b[k] = *right[k];
        }

        for (int i = 0; i < n; ++i)
        {
            float x = l[i];
            float y = r[i];

           #pragma GCC unroll 4
            for (size_t k = 0; k < K; ++k)
            {
                x = a[k].process (x);
                y = b[k].process (y);
            }

            l[i] = x;
            r[i] = y;
        }

        for (size_t k = 0; k < K; ++k)
        {
            *left[k] = a[k];
            *right[k] = b[k];
        }
    }

    /** Sections first to first + K - 1 of each channel's cascade, as
        `sectionOf (channel, index)` gives them, run over the block. */
    template <size_t K, typename SectionOf>
    void runSections (ChannelPointers data, int channels, int n, size_t first, SectionOf&& sectionOf) noexcept
    {
        const auto pick = [&] (int ch)
        {
            std::array<std::remove_reference_t<decltype (sectionOf (0, first))>*, K> sections {};

            for (size_t k = 0; k < K; ++k)
                sections[k] = &sectionOf (ch, first + k);

            return sections;
        };

        if (channels == 2)
            runOverBlock (pick (0), pick (1), data[0], data[1], n);
        else
            for (int ch = 0; ch < channels; ++ch)
                runOverBlock (pick (ch), data[(size_t) ch], n);
    }
} // namespace chain_block

/** A whole cascade of `count` sections of each channel, as
    `sectionOf (channel, index)` gives them, two at a time over the block. */
template <typename SectionOf>
void runCascade (ChannelPointers data, int channels, int n, size_t count, SectionOf&& sectionOf) noexcept
{
    size_t first = 0;

    for (; first + 2 <= count; first += 2)
        chain_block::runSections<2> (data, channels, n, first, sectionOf);

    if (count - first == 1)
        chain_block::runSections<1> (data, channels, n, first, sectionOf);
}

/** One section of each channel, as `sectionOf (channel)` gives it, over the block. */
template <typename SectionOf>
void runSection (ChannelPointers data, int channels, int n, SectionOf&& sectionOf) noexcept
{
    chain_block::runSections<1> (data, channels, n, 0, [&] (int ch, size_t) -> auto& { return sectionOf (ch); });
}

/** Stages that need copies of their input work through the block in chunks
    of this many samples, the copies on the stack. */
inline constexpr int chainChunkSize = 256;

/** Works through a block of n samples chunk by chunk. For each chunk it
    copies the chunk of every channel of each source into a stack buffer of
    its own, then calls body (start, length, copies), where copies[j] holds
    the channels of source j's copy. The body may work on the copies in
    place. */
template <size_t NumSources, typename Body>
void forEachChunk (const std::array<ConstChannelPointers, NumSources>& sources, int channels, int n, Body&& body) noexcept
{
    using ChunkBuffer = std::array<std::array<float, chainChunkSize>, maxChainChannels>;
    std::array<ChunkBuffer, NumSources> buffers;

    for (int start = 0; start < n; start += chainChunkSize)
    {
        const int length = std::min (chainChunkSize, n - start);
        std::array<ChannelPointers, NumSources> copies {};

        for (size_t j = 0; j < NumSources; ++j)
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto c = (size_t) ch;
                copies[j][c] = buffers[j][c].data();
                std::copy (sources[j][c] + start, sources[j][c] + start + length, buffers[j][c].begin());
            }

        body (start, length, copies);
    }
}

/** The channels of data from sample `start` on. */
inline ChannelPointers offsetBy (ChannelPointers data, int channels, int start) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        data[(size_t) ch] += start;

    return data;
}

/** Read-only views of the same channels. */
inline ConstChannelPointers readOnly (ChannelPointers data) noexcept
{
    return { data[0], data[1] };
}

} // namespace hollvane
