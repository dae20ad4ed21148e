#include "wav_writer.h"

#include <bit>

namespace {

constexpr size_t headerBytes = 44;
constexpr size_t writeBufferBytes = 1 << 16; // a few blocks of 884 frames go to the system at once
constexpr size_t swapChunkSamples = 2048;

void putLittle(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// The 44-byte header of 16-bit stereo PCM at rate frames per second holding dataBytes bytes of samples.
void fillHeader(uint8_t* header, int32_t rate, uint32_t dataBytes)
{
    const uint8_t tags[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    for (size_t i = 0; i < sizeof tags; ++i)
        header[i] = tags[i];
    putLittle(header + 4, 36 + dataBytes, 4);
    putLittle(header + 16, 16, 4); // format chunk size
    putLittle(header + 20, 1, 2);  // PCM
    putLittle(header + 22, 2, 2);  // stereo
    putLittle(header + 24, uint32_t(rate), 4);
    putLittle(header + 28, uint32_t(rate) * 4, 4); // bytes per second
    putLittle(header + 32, 4, 2);                  // bytes per frame
    putLittle(header + 34, 16, 2);                 // bits per sample
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    putLittle(header + 40, dataBytes, 4);
}

uint32_t dataBytesFor(int64_t frames)
{
    return uint32_t((frames < 0 ? 0 : frames > wavFrameLimit ? wavFrameLimit : frames) * 4);
}

} // namespace

bool openWav(WavWriter& writer, const char* path, int32_t rate, int64_t frames)
{
    writer = WavWriter{};
    writer.file = std::fopen(path, "wb");
    if (writer.file == nullptr)
        return false;
    std::setvbuf(writer.file, nullptr, _IOFBF, writeBufferBytes);
    uint8_t header[headerBytes];
    fillHeader(header, rate, dataBytesFor(frames));
    writer.headerFrames = frames;
    writer.failed = std::fwrite(header, 1, headerBytes, writer.file) != headerBytes;
    return true;
}

void appendWav(WavWriter& writer, const int16_t* samples, int32_t frames)
{
    if (writer.file == nullptr || frames < 1)
        return;
    const size_t count = size_t(frames) * 2;
    if constexpr (std::endian::native == std::endian::little) {
        writer.failed |= std::fwrite(samples, sizeof(int16_t), count, writer.file) != count;
    } else {
        uint8_t bytes[2 * swapChunkSamples];
        for (size_t done = 0; done < count;) {
            const size_t n = count - done < swapChunkSamples ? count - done : swapChunkSamples;
            for (size_t i = 0; i < n; ++i)
                putLittle(bytes + 2 * i, uint16_t(samples[done + i]), 2);
            writer.failed |= std::fwrite(bytes, 2, n, writer.file) != n;
            done += n;
        }
    }
    writer.frames += frames;
}

bool finishWav(WavWriter& writer)
{
    if (writer.file == nullptr)
        return false;
    bool ok = !writer.failed && writer.frames <= wavFrameLimit;
    // A length known from the start leaves the header as it is, so the file need not be seekable.
    if (ok && writer.frames != writer.headerFrames) {
        const uint32_t dataBytes = dataBytesFor(writer.frames);
        uint8_t size[4];
        putLittle(size, 36 + dataBytes, 4);
        ok = std::fseek(writer.file, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, writer.file) == 4;
        putLittle(size, dataBytes, 4);
        ok = ok && std::fseek(writer.file, 40, SEEK_SET) == 0 && std::fwrite(size, 1, 4, writer.file) == 4;
    }
    ok = std::fclose(writer.file) == 0 && ok;
    writer.file = nullptr;
    return ok;
}
