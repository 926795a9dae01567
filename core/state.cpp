// The state stream: the one byte format in which the parameters, the growth
// block and the page's scene text leave the plug-in and come back. Version 4
// is written; versions 1 to 3 are still read.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "core/c_number.h"
#include "core/plugin.h"

namespace tarvi {

namespace {

// Numbers travel little-endian, which is how both targets hold them, so
// fields move straight between the stream and their variables.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(double) == 8);

constexpr int32 magicSize = 8;
constexpr int32 doubleSize = 8;
constexpr int32 sceneLengthSize = 4;

// The magic of version v is magics[v - 1]; each literal carries its zero.
constexpr char magics[][magicSize] = {"TVSPI01", "TVSPI02", "TVSPI03",
                                      "TVSPI04"};
constexpr int versionCount = static_cast<int>(std::size(magics));
constexpr int writtenVersion = 4;
constexpr int versionTwo = 2;

// The growth block in stream order: growth[0..3], phaseTime, voices[0..7].
constexpr int growthValues = 13;
constexpr int phaseTimeIndex = 4;

// How many parameter values and growth values each version holds.
struct Layout {
  int32 parameterValues;
  int32 growthValues;
};
constexpr Layout layouts[versionCount] = {{5, 0}, {5, 5}, {5, 5}, {16, 13}};

// A growth value passes when its magnitude is at most its bound; phaseTime
// only has to be finite.
constexpr double unbounded = std::numeric_limits<double>::infinity();
constexpr std::array<double, growthValues> growthBounds = {
    1000, 1000, 1000, 1e12, unbounded, 1000, 1000,
    1000, 1e12, 1000, 1000, 1000,      1e12};

// Above this sum of growth magnitudes a restored state counts as shaped by
// sound.
constexpr double soundDrivenThreshold = 1e-4;

// The parameter recovery of the older versions: the "params" object of the
// scene text, and the first parameter looked up in it.
constexpr std::string_view paramsObject = "\"params\":{";
constexpr ParamID firstRecoveredParameter = 5;

// A needle is a double quote, the key, a double quote and a colon; the
// longest key sizes the buffer it is built in, so building one cannot fail.
constexpr std::size_t longestKey = [] {
  std::size_t longest = 0;
  for (const ParameterDefinition& row : parameterDefinitions)
    longest = std::max(longest, std::char_traits<char>::length(row.key));
  return longest;
}();
constexpr std::size_t needleCapacity = longestKey + 3;

// The private working copy of one setState call.
struct StagingRecord {
  std::array<double, parameterCount> params;
  std::array<double, growthValues> growth{};
  uint32 sceneLength = 0;
  std::string scene;
};

StagingRecord presetStaging() {
  StagingRecord staged;
  for (int id = 0; id < parameterCount; ++id)
    staged.params[id] = parameterDefinitions[id].defaultValue;
  return staged;
}

std::array<std::atomic<double>*, growthValues> growthFields(Plugin& plugin) {
  return {&plugin.growth[0], &plugin.growth[1], &plugin.growth[2],
          &plugin.growth[3], &plugin.phaseTime, &plugin.voices[0],
          &plugin.voices[1], &plugin.voices[2], &plugin.voices[3],
          &plugin.voices[4], &plugin.voices[5], &plugin.voices[6],
          &plugin.voices[7]};
}

using StreamCall = tresult (PLUGIN_API IBStream::*)(void*, int32, int32*);

// Block transfer: a stream that moves fewer bytes than asked is called again
// for the rest; a call counts only when it answers kResultOk with
// 0 < count <= remaining, and any other answer fails the transfer.
bool transfer(IBStream* stream, StreamCall call, void* buffer, int32 width) {
  char* position = static_cast<char*>(buffer);
  int32 remaining = width;
  while (remaining > 0) {
    int32 count = 0;
    if ((stream->*call)(position, remaining, &count) != kResultOk ||
        count <= 0 || count > remaining)
      return false;
    position += count;
    remaining -= count;
  }
  return true;
}

bool readExact(IBStream* stream, void* buffer, int32 count) {
  return transfer(stream, &IBStream::read, buffer, count);
}

bool writeExact(IBStream* stream, void* buffer, int32 count) {
  return transfer(stream, &IBStream::write, buffer, count);
}

// The version whose magic the 8 bytes are, or 0.
int findVersion(const char (&magic)[magicSize]) {
  for (int version = 1; version <= versionCount; ++version)
    if (std::memcmp(magic, magics[version - 1], magicSize) == 0) return version;
  return 0;
}

// Version 2 stored the flow state unbounded; it is brought into the ranges
// the flow integrator works in.
void mapVersionTwoGrowth(std::array<double, growthValues>& growth) {
  growth[0] = 0.1 * std::tanh(growth[0]);
  growth[1] = 2 * std::tanh(growth[1]);
  growth[2] = 3 * std::tanh(growth[2]);
  growth[3] = 0.1 * std::tanh(growth[3]);
}

std::string_view buildNeedle(const char* key,
                             std::array<char, needleCapacity>& buffer) {
  const std::size_t keyLength = std::char_traits<char>::length(key);
  buffer[0] = '"';
  std::memcpy(buffer.data() + 1, key, keyLength);
  buffer[keyLength + 1] = '"';
  buffer[keyLength + 2] = ':';
  return std::string_view(buffer.data(), keyLength + 3);
}

// Versions 1 to 3 kept parameters 5 to 15 only in the page's scene text; they
// are taken from its "params" object where they are found and usable.
void recoverParameters(StagingRecord& staged) {
  const std::string_view text = staged.scene;
  // 1. The start of the "params" object.
  const std::size_t objectStart = text.find(paramsObject);
  if (objectStart == std::string_view::npos) return;
  for (ParamID id = firstRecoveredParameter; id < parameterCount; ++id) {
    const ParameterDefinition& row = parameterDefinitions[id];
    // 2. The first occurrence of the key from there on, to the text's end.
    std::array<char, needleCapacity> buffer;
    const std::string_view needle = buildNeedle(row.key, buffer);
    const std::size_t found = text.find(needle, objectStart);
    if (found == std::string_view::npos) continue;
    // 3. A number in the C locale's form right after the colon.
    const CNumber number = readCNumber(text.substr(found + needle.size()));
    // 4. Only a finite number within the plain range is taken.
    if (number.length == 0 || !std::isfinite(number.value) ||
        number.value < row.minimum || number.value > row.maximum)
      continue;
    staged.params[id] = std::clamp(
        (number.value - row.minimum) / (row.maximum - row.minimum), 0.0, 1.0);
  }
}

// Lets a block's write-back that is under way finish. It is a few stores, so
// yielding is enough, unless the processing thread lost the processor in the
// middle of them to threads that a yield does not give way to; then the wait
// sleeps. For a thread that does not come back (the host suspended or ended
// it) the restore goes ahead after about a second rather than hang the host.
constexpr int yieldsBeforeSleeping = 64;
constexpr int sleepsAtMost = 1000;
constexpr auto sleepStep = std::chrono::milliseconds(1);

void waitForWriteBack(const Plugin& plugin) {
  for (int waits = 0; plugin.growthWriteBack.load(); ++waits) {
    if (waits < yieldsBeforeSleeping)
      std::this_thread::yield();
    else if (waits < yieldsBeforeSleeping + sleepsAtMost)
      std::this_thread::sleep_for(sleepStep);
    else
      return;
  }
}

void commit(Plugin& plugin, StagingRecord& staged) {
  // 1. Parameters through the store, quantized where stepped.
  for (ParamID id = 0; id < parameterCount; ++id)
    plugin.store(id, staged.params[id]);
  // 2. The growth block in stream order. The odd count keeps blocks from
  //    writing theirs back; one that is already writing is let finish first.
  plugin.growthRestores.fetch_add(1);
  waitForWriteBack(plugin);
  const auto fields = growthFields(plugin);
  for (int i = 0; i < growthValues; ++i) fields[i]->exchange(staged.growth[i]);
  // 3. Whether sound has shaped the growth: phaseTime does not count. The
  //    even count then lets blocks evolve from what was restored.
  double magnitudes = 0;
  for (int i = 0; i < growthValues; ++i)
    if (i != phaseTimeIndex) magnitudes += std::fabs(staged.growth[i]);
  plugin.soundDriven.exchange(magnitudes > soundDrivenThreshold);
  plugin.growthRestores.fetch_add(1);
  // 4. The scene text moves in. Exchanging frees the old storage now, where
  // assigning a short text would copy it into that storage and keep it.
  std::exchange(plugin.scene, std::move(staged.scene));
  // 5. Only now may the editor see a new revision.
  plugin.sceneRevision.fetch_add(1);
}

}  // namespace

tresult PLUGIN_API Plugin::getState(IBStream* stream) {
  if (stream == nullptr) return kInvalidArgument;
  // Each value read once.
  char magic[magicSize];
  std::memcpy(magic, magics[writtenVersion - 1], magicSize);
  std::array<double, parameterCount> paramCopy;
  for (int id = 0; id < parameterCount; ++id) paramCopy[id] = params[id];
  std::array<double, growthValues> growthCopy;
  const auto fields = growthFields(*this);
  for (int i = 0; i < growthValues; ++i) growthCopy[i] = fields[i]->load();
  uint32 sceneLength = static_cast<uint32>(scene.size());
  // The blocks in stream order; the first that fails ends it.
  const bool written =
      writeExact(stream, magic, magicSize) &&
      writeExact(stream, paramCopy.data(), parameterCount * doubleSize) &&
      writeExact(stream, growthCopy.data(), growthValues * doubleSize) &&
      writeExact(stream, &sceneLength, sceneLengthSize) &&
      writeExact(stream, scene.data(), static_cast<int32>(sceneLength));
  return written ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Plugin::setState(IBStream* stream) {
  if (stream == nullptr) return kInvalidArgument;
  StagingRecord staged = presetStaging();
  // The version, by its magic.
  char magic[magicSize];
  if (!readExact(stream, magic, magicSize)) return kResultFalse;
  const int version = findVersion(magic);
  if (version == 0) return kResultFalse;
  const Layout& layout = layouts[version - 1];
  // Parameter values from ID 0.
  if (!readExact(stream, staged.params.data(),
                 layout.parameterValues * doubleSize))
    return kResultFalse;
  // Growth values from growth[0].
  if (!readExact(stream, staged.growth.data(),
                 layout.growthValues * doubleSize))
    return kResultFalse;
  if (!readExact(stream, &staged.sceneLength, sceneLengthSize))
    return kResultFalse;
  // A refused length reads and allocates nothing more.
  if (staged.sceneLength > sceneLimit) return kResultFalse;
  // Parameter values within [0, 1]; NaN fails both comparisons.
  for (double value : staged.params)
    if (!(value >= 0 && value <= 1)) return kResultFalse;
  // Growth values finite.
  for (double value : staged.growth)
    if (!std::isfinite(value)) return kResultFalse;
  if (version == versionTwo) mapVersionTwoGrowth(staged.growth);
  // Magnitudes within their bounds, after the mapping.
  for (int i = 0; i < growthValues; ++i)
    if (!(std::fabs(staged.growth[i]) <= growthBounds[i])) return kResultFalse;
  // The scene text, taken unchanged. Without memory for it the restore is
  // answered kOutOfMemory; nothing has been committed yet.
  try {
    staged.scene.resize(staged.sceneLength);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (!readExact(stream, staged.scene.data(),
                 static_cast<int32>(staged.sceneLength)))
    return kResultFalse;
  if (version < writtenVersion) recoverParameters(staged);
  commit(*this, staged);
  return kResultOk;
}

tresult PLUGIN_API Plugin::setComponentState(IBStream* stream) {
  return setState(stream);
}

}  // namespace tarvi
