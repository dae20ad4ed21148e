#include "music/xm_loader.h"

#include <cstdlib>
#include <cstring>

#include "music/module_stream.h"
#include "music/player.h"

namespace {

// Limits of what we accept beyond those in song.h.
constexpr int maxPatterns = 256;            // order entries are bytes: later patterns are unreachable
constexpr int maxInstruments = 128;         // cell instrument numbers above 128 are read as none
constexpr int maxEnvelopeValue = 64;        // the player's envelope levels are values in 16.16, 32 bits
constexpr int64_t maxSourceBytes = 1 << 30; // stream positions are 32-bit; no module comes near this
// Allocation budget: patterns of packed size 0 cost nothing in the file (at most 256 * 256 * 32 cells, 10 MiB),
// sample data costs twice its stored size plus guard frames; anything beyond this is a hostile header.
constexpr int64_t baseAllocationBytes = 32 << 20;
constexpr int64_t allocationBytesPerSourceByte = 4;

constexpr int fileHeaderBytes = 80; // offsets 0..79 before the order table
constexpr int patternHeaderBytes = 9;
constexpr int instrumentHeadBytes = 29;  // size, name, type, sample count
constexpr int instrumentBodyBytes = 212; // sample header size, note samples, envelopes, 16 bytes of settings
constexpr int sampleHeaderBytes = 40;
constexpr int keyOffNoteInFile = 97;

uint16_t le16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
uint32_t le32(const uint8_t* bytes)
{
    return uint32_t{le16(bytes)} | uint32_t{le16(bytes + 2)} << 16;
}

struct Loader {
    ModuleStream* stream;
    int64_t sourceSize;
    int64_t budget;    // bytes that may still be allocated
    const char* error; // first refusal
};

bool fail(Loader& loader, const char* reason)
{
    if (loader.error == nullptr)
        loader.error = reason;
    return false;
}

// Reads exactly count bytes or refuses with `truncated`.
bool readBytes(Loader& loader, void* destination, uint32_t count, const char* truncated)
{
    if (streamRead(destination, count, loader.stream) != count)
        return fail(loader, truncated);
    return true;
}

bool readByte(Loader& loader, uint8_t& value, const char* truncated)
{
    return readBytes(loader, &value, 1, truncated);
}

int64_t position(Loader& loader)
{
    return streamTell(loader.stream);
}

// Seeks to an absolute position; positions beyond the source land at its end, as the stream does.
void seekTo(Loader& loader, int64_t target)
{
    if (target < 0 || target > loader.sourceSize)
        target = loader.sourceSize;
    streamSeek(loader.stream, static_cast<int32_t>(target), SeekStart);
}

// Zero-filled allocation charged to the budget; null with a refusal when the budget is spent.
void* allocate(Loader& loader, int64_t bytes)
{
    if (bytes <= 0)
        return nullptr;
    if (bytes > loader.budget) {
        fail(loader, "file asks for far more memory than its size explains");
        return nullptr;
    }
    void* memory = std::calloc(1, static_cast<size_t>(bytes));
    if (memory == nullptr) {
        fail(loader, "out of memory");
        return nullptr;
    }
    loader.budget -= bytes;
    return memory;
}

bool readHeader(Loader& loader, Song* song, int& filePatternCount)
{
    uint8_t header[fileHeaderBytes];
    if (!readBytes(loader, header, fileHeaderBytes, "file ends inside the header"))
        return false;
    uint32_t headerSize = le32(header + 60);
    uint16_t songLength = le16(header + 64);
    uint16_t channelCount = le16(header + 68);
    uint16_t patternCount = le16(header + 70);
    uint16_t instrumentCount = le16(header + 72);
    if (songLength > maxOrders)
        return fail(loader, "song length above 256");
    if (channelCount > maxChannels)
        return fail(loader, "more than 32 channels");
    if (patternCount > maxPatterns)
        return fail(loader, "more than 256 patterns");
    if (instrumentCount > maxInstruments)
        return fail(loader, "more than 128 instruments");
    song->songLength = static_cast<int16_t>(songLength);
    song->restartPosition = static_cast<int16_t>(le16(header + 66));
    song->channelCount = static_cast<int16_t>(channelCount);
    song->instrumentCount = static_cast<int16_t>(instrumentCount);
    song->songFlags = le16(header + 74);
    song->defaultSpeed = static_cast<int16_t>(le16(header + 76));
    song->defaultBpm = static_cast<int16_t>(le16(header + 78));
    filePatternCount = patternCount;

    // Only the orders in use must be present; the rest of the table may be cut short by a small header.
    if (streamRead(song->orderTable, maxOrders, loader.stream) < songLength)
        return fail(loader, "file ends inside the order table");

    int64_t firstPattern = 60 + int64_t{headerSize};
    if (firstPattern > loader.sourceSize)
        return fail(loader, "header size points past the end of the file");
    seekTo(loader, firstPattern);
    return true;
}

bool decodeCells(Loader& loader, PatternCell* cells, int64_t cellCount)
{
    const char* truncated = "file ends inside pattern data";
    for (int64_t i = 0; i < cellCount; ++i) {
        PatternCell& cell = cells[i];
        uint8_t b;
        if (!readByte(loader, b, truncated))
            return false;
        if (b & 0x80) {
            if ((b & 0x01) && !readByte(loader, cell.note, truncated))
                return false;
            if ((b & 0x02) && !readByte(loader, cell.instrument, truncated))
                return false;
            if ((b & 0x04) && !readByte(loader, cell.volumeColumn, truncated))
                return false;
            if ((b & 0x08) && !readByte(loader, cell.effect, truncated))
                return false;
            if ((b & 0x10) && !readByte(loader, cell.effectParam, truncated))
                return false;
        } else {
            if (b != 0)
                cell.note = b;
            uint8_t rest[4];
            if (!readBytes(loader, rest, 4, truncated))
                return false;
            cell.instrument = rest[0];
            cell.volumeColumn = rest[1];
            cell.effect = rest[2];
            cell.effectParam = rest[3];
        }
        if (cell.note == keyOffNoteInFile)
            cell.note = NoteKeyOff;
        if (cell.instrument > maxInstruments)
            cell.instrument = 0;
    }
    return true;
}

bool readPatterns(Loader& loader, Song* song, int filePatternCount)
{
    int referenced = 0;
    for (int order = 0; order < song->songLength; ++order)
        if (song->orderTable[order] + 1 > referenced)
            referenced = song->orderTable[order] + 1;
    song->referencedPatternCount = referenced;
    song->patternCount = filePatternCount > referenced ? filePatternCount : referenced;
    if (song->patternCount == 0)
        return true;
    song->patterns = static_cast<Pattern*>(allocate(loader, int64_t{song->patternCount} * int64_t{sizeof(Pattern)}));
    if (song->patterns == nullptr)
        return false;

    for (int p = 0; p < filePatternCount; ++p) {
        uint8_t header[patternHeaderBytes];
        if (!readBytes(loader, header, patternHeaderBytes, "file ends inside a pattern header"))
            return false;
        uint16_t rows = le16(header + 5);
        uint16_t packedSize = le16(header + 7);
        // The player indexes the current row: a pattern needs at least one row; 256 is the format's most.
        if (rows == 0)
            return fail(loader, "pattern without rows");
        if (rows > maxRows)
            return fail(loader, "pattern of more than 256 rows");
        Pattern& pattern = song->patterns[p];
        pattern.rowCount = rows;
        int64_t cellCount = int64_t{rows} * song->channelCount;
        if (cellCount == 0)
            continue;
        pattern.cells = static_cast<PatternCell*>(allocate(loader, cellCount * int64_t{sizeof(PatternCell)}));
        if (pattern.cells == nullptr)
            return false;
        if (packedSize != 0 && !decodeCells(loader, pattern.cells, cellCount))
            return false;
    }

    // Patterns that the orders name but the file lacks play as empty 64-row patterns.
    constexpr int missingPatternRows = 64;
    for (int p = filePatternCount; p < referenced; ++p) {
        Pattern& pattern = song->patterns[p];
        pattern.rowCount = missingPatternRows;
        int64_t cellCount = int64_t{missingPatternRows} * song->channelCount;
        if (cellCount == 0)
            continue;
        pattern.cells = static_cast<PatternCell*>(allocate(loader, cellCount * int64_t{sizeof(PatternCell)}));
        if (pattern.cells == nullptr)
            return false;
    }
    return true;
}

void decodeEnvelope(const uint8_t* bytes, EnvelopePoint* points)
{
    for (int i = 0; i < maxEnvelopePoints; ++i) {
        points[i].time = le16(bytes + 4 * i);
        points[i].value = le16(bytes + 4 * i + 2);
    }
}

// An envelope in use must keep the player's stepping inside its points and its 16.16 levels in range.
bool checkEnvelope(Loader& loader, const Envelope& envelope)
{
    const EnvelopePoint* points = envelope.points;
    const int count = envelope.pointCount;
    if (count > maxEnvelopePoints)
        return fail(loader, "envelope of more than 12 points");
    if (!(envelope.flags & EnvelopeOn))
        return true;
    if ((envelope.flags & EnvelopeSustain) && envelope.sustain >= count)
        return fail(loader, "envelope sustain point beyond its points");
    if ((envelope.flags & EnvelopeLoop) && (envelope.loopStart >= count || envelope.loopEnd >= count))
        return fail(loader, "envelope loop point beyond its points");
    for (int i = 0; i < count; ++i) {
        if (points[i].value > maxEnvelopeValue)
            return fail(loader, "envelope value above 64");
        if (i > 0 && points[i].time < points[i - 1].time)
            return fail(loader, "envelope times go backwards");
    }
    return true;
}

bool readInstrumentBody(Loader& loader, Instrument& instrument)
{
    uint8_t body[instrumentBodyBytes];
    if (!readBytes(loader, body, instrumentBodyBytes, "file ends inside an instrument header"))
        return false;
    // body[0..3]: sample header size, not used: sample headers are taken to be 40 bytes.
    std::memcpy(instrument.noteSamples, body + 4, noteCount);
    Envelope& volume = instrument.volumeEnvelope;
    Envelope& panning = instrument.panningEnvelope;
    decodeEnvelope(body + 100, volume.points);
    decodeEnvelope(body + 148, panning.points);
    const uint8_t* settings = body + 196;
    volume.pointCount = settings[0];
    panning.pointCount = settings[1];
    volume.sustain = settings[2];
    volume.loopStart = settings[3];
    volume.loopEnd = settings[4];
    panning.sustain = settings[5];
    panning.loopStart = settings[6];
    panning.loopEnd = settings[7];
    volume.flags = settings[8];
    panning.flags = settings[9];
    instrument.vibratoType = settings[10];
    instrument.vibratoSweep = settings[11];
    instrument.vibratoDepth = settings[12];
    instrument.vibratoRate = settings[13];
    instrument.fadeout = static_cast<uint16_t>(le16(settings + 14) * 2);
    if (volume.pointCount < 2)
        volume.flags = 0;
    if (panning.pointCount < 2)
        panning.flags = 0;
    return checkEnvelope(loader, volume) && checkEnvelope(loader, panning);
}

// Reads one sample header and converts its lengths to frames. storedBytes receives the size of its data
// in the file.
bool readSampleHeader(Loader& loader, Sample& sample, int64_t& storedBytes)
{
    uint8_t header[sampleHeaderBytes];
    if (!readBytes(loader, header, sampleHeaderBytes, "file ends inside a sample header"))
        return false;
    uint32_t length = le32(header);
    uint32_t loopStart = le32(header + 4);
    uint32_t loopLength = le32(header + 8);
    uint8_t type = header[14];
    sample.volume = header[12];
    sample.finetune = static_cast<int8_t>(header[13]);
    sample.panning = header[15];
    sample.relativeNote = static_cast<int8_t>(header[16]);

    uint8_t loopType = LoopNone;
    sample.bits = 8;
    if (type & 1)
        loopType = LoopForward;
    if (type & 2)
        loopType = LoopBidirectional;
    if (type & 16)
        sample.bits = 16;
    sample.storedBits = sample.bits;
    if (loopType == LoopNone) {
        loopStart = 0;
        loopLength = length;
    }
    if (sample.bits == 16) {
        length /= 2;
        loopStart /= 2;
        loopLength /= 2;
    }
    if (loopLength == 0) {
        loopStart = 0;
        loopLength = length;
        loopType = LoopNone;
    }
    // The data must be in the file; this also keeps every length far inside 32 bits.
    storedBytes = sample.bits == 16 ? 2 * int64_t{length} : int64_t{length};
    if (storedBytes > loader.sourceSize)
        return fail(loader, "sample longer than the file");
    // A loop reaching past the sample is cut at its end, so its guard frame stays inside the data.
    if (loopType != LoopNone && int64_t{loopStart} + loopLength > length) {
        if (loopStart >= length) {
            loopType = LoopNone;
            loopStart = 0;
            loopLength = length;
        } else {
            loopLength = length - loopStart;
        }
    }
    sample.length = static_cast<int32_t>(length);
    sample.loopStart = static_cast<int32_t>(loopStart);
    sample.loopLength = static_cast<int32_t>(loopLength);
    sample.loopType = loopType;
    if (length > 0) {
        sample.data = static_cast<int16_t*>(allocate(loader, (int64_t{length} + sampleGuardFrames) * 2));
        if (sample.data == nullptr)
            return false;
    }
    return true;
}

// Reads the stored (delta-coded) data into sample.data and decodes it to 16-bit frames with the guard frame.
bool readSampleData(Loader& loader, Sample& sample)
{
    int32_t length = sample.length;
    if (length == 0)
        return true;
    auto* bytes = reinterpret_cast<uint8_t*>(sample.data);
    uint32_t storedBytes = static_cast<uint32_t>(sample.bits == 16 ? 2 * length : length);
    if (!readBytes(loader, bytes, storedBytes, "file ends inside sample data"))
        return false;
    uint16_t sum = 0;
    if (sample.bits == 16) {
        for (int32_t i = 0; i < length; ++i) {
            sum = static_cast<uint16_t>(sum + le16(bytes + 2 * i));
            sample.data[i] = static_cast<int16_t>(sum);
        }
    } else {
        // Widen in place from the end: frame i occupies bytes 2i and 2i+1, never below byte i.
        for (int32_t i = length - 1; i >= 0; --i) {
            uint8_t byte = bytes[i];
            sample.data[i] = static_cast<int16_t>(static_cast<uint16_t>(byte << 8));
        }
        for (int32_t i = 0; i < length; ++i) {
            sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(sample.data[i]));
            sample.data[i] = static_cast<int16_t>(sum);
        }
        sample.bits = 16;
    }
    int32_t guard = sample.loopStart + sample.loopLength;
    if (sample.loopType == LoopForward)
        sample.data[guard] = sample.data[sample.loopStart];
    else if (sample.loopType == LoopBidirectional)
        sample.data[guard] = sample.data[guard - 1];
    return true;
}

bool readInstrument(Loader& loader, Instrument& instrument)
{
    int64_t start = position(loader);
    uint8_t head[instrumentHeadBytes];
    if (!readBytes(loader, head, instrumentHeadBytes, "file ends inside an instrument header"))
        return false;
    uint32_t headerSize = le32(head);
    uint16_t sampleCount = le16(head + 27);
    if (sampleCount > maxSamplesPerInstrument)
        return fail(loader, "instrument of more than 16 samples");
    if (sampleCount == 0) {
        for (const Sample*& slot : instrument.samples)
            slot = &emptySample;
        seekTo(loader, start + headerSize);
        return true;
    }
    instrument.sampleCount = sampleCount;
    if (!readInstrumentBody(loader, instrument))
        return false;
    seekTo(loader, start + headerSize);

    int64_t dataBytes = 0;
    for (int s = 0; s < sampleCount; ++s) {
        auto* sample = static_cast<Sample*>(allocate(loader, sizeof(Sample)));
        if (sample == nullptr)
            return false;
        instrument.samples[s] = sample;
        int64_t storedBytes = 0;
        if (!readSampleHeader(loader, *sample, storedBytes))
            return false;
        // The data of every sample so far follows the remaining headers.
        dataBytes += storedBytes;
        if (dataBytes > loader.sourceSize - position(loader))
            return fail(loader, "sample data runs past the end of the file");
    }
    for (int s = sampleCount; s < maxSamplesPerInstrument; ++s)
        instrument.samples[s] = &emptySample;
    for (int s = 0; s < sampleCount; ++s)
        if (!readSampleData(loader, *const_cast<Sample*>(instrument.samples[s])))
            return false;
    return true;
}

bool readInstruments(Loader& loader, Song* song)
{
    if (song->instrumentCount == 0)
        return true;
    song->instruments =
        static_cast<Instrument*>(allocate(loader, int64_t{song->instrumentCount} * int64_t{sizeof(Instrument)}));
    if (song->instruments == nullptr)
        return false;
    for (int i = 0; i < song->instrumentCount; ++i)
        if (!readInstrument(loader, song->instruments[i]))
            return false;
    return true;
}

// Parses an XM file from the stream into a zero-filled song. On failure returns false, leaves in the song
// only what freeSong can release, and stores a one-line reason (a static string) in *reason unless it is
// null.
bool loadModule(Song* song, ModuleStream* stream, const char** reason = nullptr)
{
    Loader loader{stream, 0, 0, nullptr};
    song->tickCallback = playerTick;
    song->initialGlobalVolume = 64;

    streamSeek(stream, 0, SeekEnd);
    loader.sourceSize = streamTell(stream);
    streamSeek(stream, 0, SeekStart);
    bool loaded = false;
    if (loader.sourceSize < 0 || loader.sourceSize > maxSourceBytes) {
        fail(loader, "file too large");
    } else {
        loader.budget = baseAllocationBytes + allocationBytesPerSourceByte * loader.sourceSize;
        int filePatternCount = 0;
        loaded = readHeader(loader, song, filePatternCount) && readPatterns(loader, song, filePatternCount) &&
                 readInstruments(loader, song);
    }
    if (!loaded && reason != nullptr)
        *reason = loader.error != nullptr ? loader.error : "cannot load";
    return loaded;
}

} // namespace

Song* createSong(int32_t argument)
{
    auto* song = static_cast<Song*>(std::calloc(1, sizeof(Song)));
    if (song == nullptr)
        return nullptr;
    ModuleStream* stream = openModuleStream(argument);
    bool loaded = stream != nullptr && loadModule(song, stream);
    closeModuleStream(stream);
    if (!loaded) {
        freeSong(song);
        return nullptr;
    }
    return song;
}

Song* loadSongFromMemory(const uint8_t* bytes, size_t size, const char** reason)
{
    if (bytes == nullptr || size > static_cast<size_t>(maxSourceBytes)) {
        if (reason != nullptr)
            *reason = bytes == nullptr ? "no data" : "file too large";
        return nullptr;
    }
    StreamCallbackTable installed = StreamCallbacks;
    installModuleCallbacks();
    setMemorySource(bytes, static_cast<int32_t>(size));
    Song* song = static_cast<Song*>(std::calloc(1, sizeof(Song)));
    ModuleStream* stream = song != nullptr ? openModuleStream(0) : nullptr;
    bool loaded = stream != nullptr && loadModule(song, stream, reason);
    if (stream == nullptr && reason != nullptr)
        *reason = "out of memory";
    closeModuleStream(stream);
    setMemorySource(nullptr, 0);
    StreamCallbacks = installed;
    if (!loaded) {
        freeSong(song);
        return nullptr;
    }
    return song;
}

bool freeSong(Song* song)
{
    if (song == nullptr)
        return false;
    if (song->instruments != nullptr) {
        for (int i = 0; i < song->instrumentCount; ++i) {
            Instrument& instrument = song->instruments[i];
            for (int s = 0; s < instrument.sampleCount; ++s) {
                const Sample* sample = instrument.samples[s];
                if (sample == nullptr || sample == &emptySample)
                    continue;
                std::free(sample->data);
                std::free(const_cast<Sample*>(sample));
            }
        }
        std::free(song->instruments);
    }
    if (song->patterns != nullptr) {
        for (int p = 0; p < song->patternCount; ++p)
            std::free(song->patterns[p].cells);
        std::free(song->patterns);
    }
    std::free(song);
    return true;
}
