#include "engine/CompressedAudio.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <memory>

namespace hollvane
{

namespace
{
    struct FlacCount
    {
        juce::int64 wanted = 0;
        juce::int64 decoded = 0;
        bool damaged = false;
    };

    FLAC__StreamDecoderWriteStatus countFrames (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const[], void* context)
    {
        auto& count = *static_cast<FlacCount*> (context);

        // A frame after damage is decoded again, but the audio before it
        // is gone, so the count stops at the damage.
        if (! count.damaged)
            count.decoded += frame->header.blocksize;

        return count.decoded >= count.wanted ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT
                                             : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void noteDamage (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* context)
    {
        static_cast<FlacCount*> (context)->damaged = true;
    }

    juce::int64 flacFramesThatDecode (const juce::File& file, juce::int64 wanted)
    {
        const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)>
            decoder (FLAC__stream_decoder_new(), &FLAC__stream_decoder_delete);

        if (decoder == nullptr)
            return 0;

        FlacCount count;
        count.wanted = wanted;

        if (FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), countFrames, nullptr,
                                            noteDamage, &count)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return 0;

        if (wanted > 0)
            FLAC__stream_decoder_process_until_end_of_stream (decoder.get());

        FLAC__stream_decoder_finish (decoder.get());
        return std::min (count.decoded, wanted);
    }

    juce::int64 oggFramesThatDecode (const juce::File& file, juce::int64 wanted)
    {
        OggVorbis_File vorbis {};

        if (ov_fopen (file.getFullPathName().toRawUTF8(), &vorbis) != 0)
            return 0;

        juce::int64 decoded = 0;

        while (decoded < wanted)
        {
            float** pcm = nullptr;
            int stream = 0;
            const auto frames = ov_read_float (&vorbis, &pcm, (int) std::min<juce::int64> (wanted - decoded, 4096), &stream);

            // 0 is the end of the data; a negative answer is a hole or a
            // broken link in it.
            if (frames <= 0)
                break;

            decoded += frames;
        }

        ov_clear (&vorbis);
        return decoded;
    }
} // namespace

juce::int64 framesThatDecode (const juce::File& file, const juce::String& formatName, juce::int64 wanted)
{
    if (formatName == "FLAC file")
        return flacFramesThatDecode (file, wanted);

    if (formatName == "Ogg-Vorbis file")
        return oggFramesThatDecode (file, wanted);

    return -1;
}

} // namespace hollvane
