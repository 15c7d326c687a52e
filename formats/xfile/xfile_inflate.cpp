// MSZIP-compressed .x files (tzip, bzip): a u32 with the decompressed size of the whole file, then chunks of
// raw deflate data, each inflated with the previous chunk's output as preset dictionary.
#include "xfile_internal.h"

#include "platform/sys/bytes.h"

#include <algorithm>
#include <zlib.h>

namespace xfile_detail {
namespace {

// The 16 header bytes stay uncompressed, and the u32 total size follows them.
constexpr std::size_t kHeaderSize = 16;
// Largest output of one chunk, which is also the deflate window that the dictionary fills.
constexpr std::uint32_t kMaxChunk = 32768;

// Owns a raw deflate stream (negative window bits: no zlib header). ready makes the destructor end
// only a stream that initialised, and copying is deleted so inflateEnd runs once.
struct InflateStream {
    z_stream z{};
    bool ready = false;
    InflateStream() { ready = inflateInit2(&z, -15) == Z_OK; }
    ~InflateStream() {
        if (ready) inflateEnd(&z);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

} // namespace

// total counts the header, so payload is total minus 16. Each chunk has a 6-byte head: the plain
// size, the packed size (which includes the 2 "CK" bytes), then "CK". Example: total 1000 gives
// payload 984, and packed 102 means 100 deflate bytes.
void InflateMsZip(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
    std::size_t pos = kHeaderSize;
    if (size - pos < 4) Fail(pos, "the compressed file ends before its size field");
    const std::uint32_t total = ReadLe32(data + pos);
    if (total < kHeaderSize)
        Fail(pos, "the decompressed size " + std::to_string(total) + " is smaller than the header");
    const std::uint64_t payload = total - kHeaderSize;
    if (payload > kMaxInflated)
        Fail(pos, "the decompressed size " + std::to_string(total) + " exceeds the limit of 1 GiB");
    pos += 4;

    // Each chunk of at least 6 bytes yields at most 32 KiB: never reserve more than the input can produce.
    const std::uint64_t producible = static_cast<std::uint64_t>(size - pos) / 6 * kMaxChunk;
    out.clear();
    out.reserve(static_cast<std::size_t>(kHeaderSize + std::min(payload, producible)));
    out.insert(out.end(), data, data + kHeaderSize);

    InflateStream stream;
    if (!stream.ready) Fail(pos, "the decompressor could not be started");
    std::size_t previous = 0, previousSize = 0; // the previous chunk's output within `out`
    // Ends exactly when payload bytes exist. Because each chunk's size is checked against what
    // remains before inflating, out never grows past header plus payload.
    for (unsigned chunk = 0; out.size() - kHeaderSize < payload; ++chunk) {
        const std::string name = "compressed chunk " + std::to_string(chunk);
        if (size - pos < 6)
            Fail(pos, pos == size
                          ? "the compressed data ends after " + std::to_string(out.size() - kHeaderSize) +
                                " of " + std::to_string(payload) + " bytes"
                          : name + " is cut short");
        const std::uint32_t plain = ReadLe16(data + pos);
        const std::uint32_t packed = ReadLe16(data + pos + 2);
        if (data[pos + 4] != 'C' || data[pos + 5] != 'K') Fail(pos + 4, name + " lacks its \"CK\" signature");
        if (plain == 0 || plain > kMaxChunk)
            Fail(pos, name + " declares " + std::to_string(plain) + " bytes (1 to 32768 allowed)");
        // The comparison is written as packed - 2 > size - pos - 6 so that it cannot overflow;
        // size - pos is at least 6 here.
        if (packed < 2 || packed - 2 > size - pos - 6)
            Fail(pos + 2, name + " declares " + std::to_string(packed) +
                              " compressed bytes, more than the file holds");
        if (plain > payload - (out.size() - kHeaderSize))
            Fail(pos, name + " holds more than the declared decompressed size");
        pos += 6;

        z_stream& z = stream.z;
        // Each chunk is its own deflate stream, primed with the previous chunk's output. The
        // dictionary is set before the resize below, because the resize may move out's storage and
        // zlib copies the dictionary into its window.
        if (inflateReset(&z) != Z_OK) Fail(pos, name + " could not be decompressed");
        if (previousSize > 0 &&
            inflateSetDictionary(&z, out.data() + previous, static_cast<uInt>(previousSize)) != Z_OK)
            Fail(pos, name + " could not be decompressed");
        const std::size_t start = out.size();
        out.resize(start + plain);
        z.next_in = const_cast<Bytef*>(data + pos);
        z.avail_in = packed - 2;
        z.next_out = out.data() + start;
        z.avail_out = plain;
        // The output buffer is exactly plain bytes and must be filled. Z_OK and Z_BUF_ERROR are
        // accepted when it fills before the stream end. Any unread packed bytes are skipped, since
        // pos advances by the declared size.
        const int rc = inflate(&z, Z_FINISH);
        if ((rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) || z.avail_out != 0)
            Fail(pos, name + " is corrupt");
        // The previous chunk is kept as an offset, not a pointer, because later resizes may move
        // out.
        previous = start;
        previousSize = plain;
        pos += packed - 2;
    }
}

} // namespace xfile_detail
