/*
 * Counts how many of a compressed file's first frames its own codec decodes, in order and
 * undamaged, straight from bytes held in memory. A Cursor stands in for the file, and both
 * libraries' I/O callbacks read, seek and tell through it. For FLAC, the stream decoder's write
 * callback counts each frame's samples and stops the decode once enough have come or a gap or
 * error shows. For Ogg Vorbis, vorbisfile decodes float frames in chunks until the count is
 * reached or it reports the end or a hole. framesThatDecode picks between the two by JUCE's format
 * name.
 */
#include "engine/CompressedAudio.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace hollvane
{

namespace
{
    /** The file's bytes as the codec libraries read them: a position in a
        block of memory. */
    struct Cursor
    {
        // Not owned: each Cursor is made inside the count that reads this block and dies with it,
        // so the block outlives it.
        const juce::MemoryBlock& bytes;
        size_t position = 0;

        size_t read (void* destination, size_t wanted)
        {
            // Clamped to what is left, so a read at the end returns 0, which both libraries take
            // as the end of the data. The subtraction cannot wrap, because moveTo never lets
            // position pass the size.
            const auto count = std::min (wanted, bytes.getSize() - position);

            if (count > 0)
                std::memcpy (destination, static_cast<const char*> (bytes.getData()) + position, count);

            position += count;
            return count;
        }

        bool moveTo (juce::int64 target)
        {
            // The end itself (target equal to the size) is a valid place to stand, as in a file. A
            // negative or later target fails and leaves the position as it was.
            if (target < 0 || (juce::uint64) target > bytes.getSize())
                return false;

            position = (size_t) target;
            return true;
        }
    };

    //==============================================================================
    struct FlacCount
    {
        // wanted is where counting may stop; decoded is the samples per channel counted so far
        // from sample 0; damaged is set once a frame is out of order or an error comes after
        // audio.
        Cursor cursor;
        juce::int64 wanted = 0;
        juce::int64 decoded = 0;
        bool damaged = false;
    };

    FlacCount& countOf (void* context) { return *static_cast<FlacCount*> (context); }

    FLAC__StreamDecoderReadStatus readFlac (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* context)
    {
        *bytes = countOf (context).cursor.read (buffer, *bytes);
        // Hands FLAC as much as it asked for, or what is left. Nothing left is reported as the end
        // of the stream, not as an error.
        return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    FLAC__StreamDecoderSeekStatus seekFlac (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* context)
    {
        // An offset too large for a signed 64-bit position is refused before the cast, where it
        // would turn negative.
        return offset <= (FLAC__uint64) std::numeric_limits<juce::int64>::max() && countOf (context).cursor.moveTo ((juce::int64) offset)
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    FLAC__StreamDecoderTellStatus tellFlac (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* context)
    {
        *offset = countOf (context).cursor.position;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    FLAC__StreamDecoderLengthStatus lengthOfFlac (const FLAC__StreamDecoder*, FLAC__uint64* length, void* context)
    {
        *length = countOf (context).cursor.bytes.getSize();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    FLAC__bool flacAtEnd (const FLAC__StreamDecoder*, void* context)
    {
        const auto& cursor = countOf (context).cursor;
        return cursor.position >= cursor.bytes.getSize();
    }

    FLAC__StreamDecoderWriteStatus countFrames (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const[], void* context)
    {
        auto& count = countOf (context);

        // JUCE's reader plays the frames one after the other as they come,
        // so the first must begin at the first sample: one that begins
        // later had audio lost before it.
        if (frame->header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
            || frame->header.number.sample_number != (FLAC__uint64) count.decoded)
            count.damaged = true;

        // A damaged frame adds nothing, so the count stays at the audio before it.
        if (! count.damaged)
            count.decoded += frame->header.blocksize;

        // Example: 4096-sample blocks with 10000 wanted. Frames starting at 0, 4096 and 8192 each
        // match decoded, which goes 4096, 8192, 12288. The third reaches wanted and aborts the
        // decode.
        return count.damaged || count.decoded >= count.wanted ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT
                                                               : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void noteDamage (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* context)
    {
        auto& count = countOf (context);

        // Bytes skipped before the first frame (padding after the metadata,
        // say) cost no audio; where the first frame begins tells whether
        // they did. Once audio has come, an error means a frame was lost,
        // which the decoder may even stand in for with silent frames of
        // its own; and a frame that fails its check comes as silence.
        if (count.decoded > 0 || status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
            count.damaged = true;
    }

    // Frames decoded in order before the first damage, capped at wanted; 0 when the decoder cannot
    // be made or set up.
    juce::int64 flacFramesThatDecode (const juce::MemoryBlock& file, juce::int64 wanted)
    {
        // Deleted on every return, the early ones included.
        const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)>
            decoder (FLAC__stream_decoder_new(), &FLAC__stream_decoder_delete);

        if (decoder == nullptr)
            return 0;

        FlacCount count { Cursor { file } };
        count.wanted = wanted;

        if (FLAC__stream_decoder_init_stream (decoder.get(), readFlac, seekFlac, tellFlac, lengthOfFlac, flacAtEnd,
                                              countFrames, nullptr, noteDamage, &count)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return 0;

        // With nothing wanted, the stream is not decoded at all. The decode's own result goes
        // unchecked: an abort from countFrames ends it as intended, and the count holds the answer
        // either way.
        if (wanted > 0)
            FLAC__stream_decoder_process_until_end_of_stream (decoder.get());

        FLAC__stream_decoder_finish (decoder.get());
        // The last frame may run past wanted (12288 in the example above), so the count is capped
        // to what was asked.
        return std::min (count.decoded, wanted);
    }

    //==============================================================================
    size_t readOgg (void* destination, size_t size, size_t count, void* source)
    {
        // Answers in whole items, as fread does. A size of 0 reads nothing and avoids the
        // division.
        return size == 0 ? 0 : static_cast<Cursor*> (source)->read (destination, size * count) / size;
    }

    int seekOgg (void* source, ogg_int64_t offset, int whence)
    {
        auto& cursor = *static_cast<Cursor*> (source);
        // SEEK_SET, and any other whence, counts from the start. The 0 or -1 returned follows
        // fseek's convention.
        const auto origin = whence == SEEK_CUR ? (ogg_int64_t) cursor.position
                          : whence == SEEK_END ? (ogg_int64_t) cursor.bytes.getSize()
                                               : 0;
        return cursor.moveTo (origin + offset) ? 0 : -1;
    }

    long tellOgg (void* source)
    {
        return (long) static_cast<Cursor*> (source)->position;
    }

    juce::int64 oggFramesThatDecode (const juce::MemoryBlock& file, juce::int64 wanted)
    {
        Cursor cursor { file };
        // No close callback: the cursor holds nothing to close.
        const ov_callbacks callbacks { readOgg, seekOgg, nullptr, tellOgg };
        OggVorbis_File vorbis {};

        // A file vorbisfile cannot open as Ogg Vorbis counts as 0 frames.
        if (ov_open_callbacks (&cursor, &vorbis, nullptr, 0, callbacks) != 0)
            return 0;

        juce::int64 decoded = 0;

        while (decoded < wanted)
        {
            float** pcm = nullptr;
            int stream = 0;
            // Never asks for more than is still wanted, at most 4096 at a time. With 10000 wanted,
            // the requests are 4096, 4096 and 1808 when each is met in full, so decoded stops
            // exactly at wanted.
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

// Returns -1 rather than a count for any other name, so a format this does not check stays apart
// from one that decoded nothing.
juce::int64 framesThatDecode (const juce::MemoryBlock& file, const juce::String& formatName, juce::int64 wanted)
{
    if (formatName == "FLAC file")
        return flacFramesThatDecode (file, wanted);

    if (formatName == "Ogg-Vorbis file")
        return oggFramesThatDecode (file, wanted);

    return -1;
}

} // namespace hollvane
