/*
 * Serialises a Video into a RIFF file held in one growing byte buffer. The encoder checks size,
 * rate and frame lengths first, then writes the headers, the frames and the index in a single
 * forward pass. Opening a chunk leaves a zero in its size field and hands back that field's
 * position; closing it patches the real size in, so an inner chunk must be closed before the one
 * around it. While the frames are written, their offsets are collected for the index that follows
 * them.
 */
#include "avi_file.h"

#include <string>
#include <string_view>

#include "base/little_endian.h"

namespace cdgen {

namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyFrame = 0x10;
constexpr uint32_t kBitmapInfoBytes = 40;

// Positions in the buffer are handed out as indices, not pointers, because each append may
// reallocate it.
class Riff {
 public:
  void fourcc(std::string_view code) { bytes_.insert(bytes_.end(), code.begin(), code.end()); }
  void u32(uint32_t v) {
    uint8_t b[4];
    base::writeLe32(b, v);
    bytes_.insert(bytes_.end(), b, b + 4);
  }
  void u16(uint16_t v) {
    uint8_t b[2];
    base::writeLe16(b, v);
    bytes_.insert(bytes_.end(), b, b + 2);
  }
  void raw(const std::vector<uint8_t>& data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }

  // Starts a chunk ("RIFF" and "LIST" take a form type after the size); returns the place of
  // the size field for `close`.
  std::size_t open(std::string_view code, std::string_view form = {}) {
    fourcc(code);
    const std::size_t sizeAt = bytes_.size();
    u32(0);
    if (!form.empty()) fourcc(form);
    return sizeAt;
  }
  void close(std::size_t sizeAt) {
    // The size leaves out the chunk code and the size field itself but counts a form type: the 14
    // words of "avih" give 56.
    const std::size_t body = bytes_.size() - sizeAt - 4;
    base::writeLe32(bytes_.data() + sizeAt, static_cast<uint32_t>(body));
    // The pad byte comes after the size is patched, so this chunk does not count it; the enclosing
    // list, closed later, does.
    if (body % 2 != 0) bytes_.push_back(0);  // chunks are word-aligned
  }
  std::size_t size() const { return bytes_.size(); }
  // Moves the buffer out, so it must be the last call on the object.
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

base::Expected<std::vector<uint8_t>> encodeAvi(const Video& video) {
  if (video.width <= 0 || video.height <= 0 || video.width % 4 != 0) {
    return base::Error{"a video of " + std::to_string(video.width) + " x " +
                       std::to_string(video.height) +
                       " pixels: the width must be a positive multiple of 4"};
  }
  if (video.frames.empty()) return base::Error{"a video needs at least one frame"};
  if (video.framesPerSecond <= 0) return base::Error{"the frame rate must be positive"};
  const uint32_t frameBytes = static_cast<uint32_t>(video.width) * video.height;
  for (std::size_t i = 0; i < video.frames.size(); ++i) {
    if (video.frames[i].size() != frameBytes) {
      return base::Error{"frame " + std::to_string(i) + " has " +
                         std::to_string(video.frames[i].size()) + " pixels, not " +
                         std::to_string(frameBytes)};
    }
  }
  const uint32_t frameCount = static_cast<uint32_t>(video.frames.size());
  const uint32_t width = static_cast<uint32_t>(video.width);
  const uint32_t height = static_cast<uint32_t>(video.height);
  const uint32_t fps = static_cast<uint32_t>(video.framesPerSecond);

  Riff r;
  const std::size_t riff = r.open("RIFF", "AVI ");
  const std::size_t hdrl = r.open("LIST", "hdrl");

  const std::size_t avih = r.open("avih");
  // Whole microseconds: 4 frames a second give 250000, 6 give 166666. The exact rate is the rate
  // and scale pair in "strh".
  r.u32(1000000 / fps);     // microseconds a frame
  r.u32(frameBytes * fps);  // bytes a second
  r.u32(0);                 // padding granularity
  r.u32(kAvifHasIndex);
  r.u32(frameCount);
  r.u32(0);  // initial frames
  r.u32(1);  // streams
  r.u32(frameBytes);
  r.u32(width);
  r.u32(height);
  for (int i = 0; i < 4; ++i) r.u32(0);
  r.close(avih);

  const std::size_t strl = r.open("LIST", "strl");
  const std::size_t strh = r.open("strh");
  r.fourcc("vids");
  r.fourcc("DIB ");
  r.u32(0);  // flags
  r.u16(0);  // priority
  r.u16(0);  // language
  r.u32(0);  // initial frames
  r.u32(1);  // scale: rate / scale is the frame rate
  r.u32(fps);
  r.u32(0);  // start
  r.u32(frameCount);
  r.u32(frameBytes);
  r.u32(0xFFFFFFFF);  // quality: the player's default
  r.u32(0);           // sample size: frames vary in principle
  r.u16(0);
  r.u16(0);
  r.u16(static_cast<uint16_t>(width));
  r.u16(static_cast<uint16_t>(height));
  r.close(strh);

  const std::size_t strf = r.open("strf");
  // The 40 bytes run from this field to the last one before the palette; 256 entries of 4 bytes
  // follow, so the chunk's size is 1064.
  r.u32(kBitmapInfoBytes);
  r.u32(width);
  r.u32(height);  // positive: rows are stored bottom-up
  r.u16(1);       // planes
  r.u16(8);       // bits a pixel
  r.u32(0);       // BI_RGB, uncompressed
  r.u32(frameBytes);
  r.u32(0);
  r.u32(0);
  r.u32(256);  // colours used
  r.u32(0);    // all of them important
  for (const VideoColour& c : video.palette) {
    // A palette entry in a DIB is stored blue first, with a zero fourth byte.
    const std::vector<uint8_t> quad = {c.b, c.g, c.r, 0};
    r.raw(quad);
  }
  r.close(strf);
  r.close(strl);
  r.close(hdrl);

  const std::size_t movi = r.open("LIST", "movi");
  // `movi` is the place of the size field, so 4 bytes further lies the form code.
  const std::size_t moviTypeAt = movi + 4;  // the index counts from the "movi" code
  std::vector<uint32_t> offsets;
  std::vector<uint8_t> rows(frameBytes);
  for (const auto& frame : video.frames) {
    for (uint32_t y = 0; y < height; ++y) {
      // Turns the picture over for the bottom-up DIB: with 120 rows, output row 0 takes source row
      // 119.
      const auto from = frame.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * width);
      std::copy(from, from + width, rows.begin() + static_cast<std::ptrdiff_t>(y * width));
    }
    // Taken before the chunk is opened, as the index points at the "00db" code and not at the
    // pixels. The first offset is 4; with frames of 19200 bytes the second is 19212.
    offsets.push_back(static_cast<uint32_t>(r.size() - moviTypeAt));
    const std::size_t chunk = r.open("00db");
    r.raw(rows);
    r.close(chunk);
  }
  r.close(movi);

  const std::size_t idx1 = r.open("idx1");
  for (uint32_t offset : offsets) {
    r.fourcc("00db");
    // Each frame is stored whole, so playback can start at any of them.
    r.u32(kAviifKeyFrame);
    r.u32(offset);
    r.u32(frameBytes);
  }
  r.close(idx1);
  r.close(riff);
  return r.take();
}

}  // namespace cdgen
