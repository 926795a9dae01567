// The state stream: writing version 4, reading versions 1 to 4, every bound,
// the parameter recovery of the older versions, and streams that misbehave.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/comma_locale.h"
#include "tests/controller/plugin_support.h"
#include "tools/hostkit/state_bytes.h"

namespace tarvi {
namespace {

using host::MemoryStream;
using host::StateBytes;
using Bytes = std::vector<std::uint8_t>;
using Params = std::array<double, 16>;
using Growth = std::array<double, 13>;  // growth[0..3], phaseTime, voices

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The normalized values of a freshly created object. Versions 1 to 3 carry only parameters 0 to 4,
// so parameters 5 to 15 keep these after such a restore unless the scene's parameter recovery
// supplies them.
constexpr Params defaults = {0.75,
                             0.5,
                             0.65,
                             0.55,
                             0,
                             0.85,
                             0.8,
                             0.5,
                             0.5,
                             0.5,
                             0.5272727272727272,
                             0.5285714285714285,
                             0,
                             0,
                             0.9244444444444448,
                             0.2727272727272727};

// Plain ranges of the parameters 5 to 15, which the recovery reads.
struct Range {
  // Searched for, quoted and followed by a colon, inside the older scene's params object; matching
  // is case-sensitive, so "Spread" and "xspread" do not count.
  const char* key;
  double minimum, maximum;
};
// Rows 0 to 4 are left empty because the recovery never looks up those keys. A recovered plain
// value maps as (plain - minimum) / (maximum - minimum): spread 0.55 gives (0.55 - 0.2) / 0.7 =
// 0.5.
constexpr Range recovered[16] = {{},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {"audioComplexity", 0, 1},
                                 {"audioFilaments", 0, 1},
                                 {"bassDrive", 0, 2},
                                 {"midDrive", 0, 2},
                                 {"highDrive", 0, 2},
                                 {"branchSize", 0.3, 0.85},
                                 {"spread", 0.2, 0.9},
                                 {"fractalPower", 2, 6},
                                 {"orbitStyle", 0, 3},
                                 {"feedback", 0.8, 1.025},
                                 {"orbitDensity", 0.25, 3}};

// Comparing bit patterns tells -0.0 from 0.0, which == treats as equal, so the round-trip tests
// can prove that a sign or a subnormal survived.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Layout: an 8-byte magic, 16 doubles at offset 8, 13 growth doubles at 136, a 32-bit scene length
// at 240 and the scene text from 244.
Bytes versionFour(const Params& params, const Growth& growth,
                  std::string_view scene) {
  return test::versionFourStream(params, growth, scene);
}

// Versions 1 to 3: parameters 0 to 4, and from version 2 on growth[0..3] and
// phaseTime.
Bytes older(int version, const std::array<double, 5>& params,
            const std::array<double, 5>& growth, std::string_view scene) {
  // The length field therefore sits at offset 48 in version 1 (8 + 5 * 8) and at 88 in versions 2
  // and 3 (8 + 5 * 8 + 5 * 8).
  StateBytes state;
  state.magic(version).f64s(params);
  if (version > 1) state.f64s(growth);
  return state.u32(static_cast<std::uint32_t>(scene.size())).text(scene).bytes;
}

// Reads the live atomics rather than a saved stream, so a test sees exactly what a restore
// committed.
Params paramsOf(Plugin& plugin) {
  Params out;
  for (int id = 0; id < 16; ++id) out[id] = plugin.params[id].load();
  return out;
}

// Gathers the values in stream order: growth[0..3], then phaseTime, then the eight voices,
// matching the layout of versionFourStream.
Growth growthOf(Plugin& plugin) {
  Growth out;
  for (int i = 0; i < 4; ++i) out[i] = plugin.growth[i].load();
  out[4] = plugin.phaseTime.load();
  for (int i = 0; i < 8; ++i) out[5 + i] = plugin.voices[i].load();
  return out;
}

// Each mismatch names its index and both values, since a plain array comparison would not show
// which of the 13 failed.
void expectSameBits(const Growth& got, const Growth& expected) {
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(bits(got[i]), bits(expected[i]))
        << "growth value " << i << ": " << got[i] << " instead of "
        << expected[i];
}

// A valid stream's parameters and growth block, inside every bound.
constexpr Params validParams = {0.1, 0.2, 0.3, 0.4, 0,   0.6, 0.7,  0.8,
                                0.9, 1.0, 0.0, 0.5, 0.5, 1.0, 0.25, 0.75};
// Every value lies inside the bound that growthBounds gives its index, so a refusal in a test
// comes only from the value that test changes.
constexpr Growth validGrowth = {0.5, -1.5, 2.5, 7.0, 12.0, 0.1, 0.2,
                                0.3, 0.4,  0.5, 0.6, 0.7,  0.8};

// Every test starts from an object whose state differs in every field from
// what the streams carry, so that any change shows in its saved state.
class State : public ::testing::Test {
 protected:
  // Priming every field away from the streams' values means that a refusal which committed
  // anything, even one field, changes the saved state and fails the comparison with before.
  void SetUp() override {
    // The handler is connected so that tests can check that a restore makes no calls to the host.
    host.connect();
    // The values of IDs 4, 12 and 13 (1, 0.75 and 1/3) lie on steps of those stepped parameters,
    // so setParamNormalized stores them as given and does not quantize them.
    const Params primed = {0.01, 0.02, 0.03, 0.04, 1,    0.06,    0.07, 0.08,
                           0.09, 0.11, 0.12, 0.13, 0.75, 1.0 / 3, 0.15, 0.16};
    for (ParamID id = 0; id < 16; ++id)
      ASSERT_EQ(plugin.setParamNormalized(id, primed[id]), kResultOk);
    const Growth growth = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07,
                           0.08, 0.09, 0.10, 0.11, 0.12, 0.13};
    // The growth block has no setter, so the fixture writes the atomics directly.
    for (int i = 0; i < 4; ++i) plugin.growth[i] = growth[i];
    plugin.phaseTime = growth[4];
    for (int i = 0; i < 8; ++i) plugin.voices[i] = growth[5 + i];
    plugin.soundDriven = true;
    plugin.scene = "primed scene";
    plugin.sceneRevision = 3;
    // Taken after all priming, this snapshot is what every refused restore must still match.
    before = test::persistent(plugin);
  }

  // chunk caps the bytes that each stream call passes; SIZE_MAX passes everything in one call, and
  // 1 forces the reader to assemble every field byte by byte.
  tresult restore(const Bytes& bytes, std::size_t chunk = SIZE_MAX) {
    MemoryStream stream(bytes);
    stream.chunk = chunk;
    return plugin.setState(&stream);
  }

  // A refusal must answer kResultFalse and commit nothing at all, not just leave the fields it
  // failed on.
  void expectRefused(const Bytes& bytes) {
    EXPECT_EQ(restore(bytes), kResultFalse);
    EXPECT_EQ(test::persistent(plugin), before);
  }

  // Restores a stream that must be accepted and answers the parameters.
  Params recover(const Bytes& bytes) {
    EXPECT_EQ(restore(bytes), kResultOk);
    return paramsOf(plugin);
  }

  test::PluginWithHandler host;
  Plugin& plugin = *host.plugin;
  test::Persistent before;
};

// --- writing and reading back -------------------------------------------

TEST_F(State, WritesVersionFourFieldByField) {
  // The embedded zero and the 0xFF and 0xFE bytes show that the length field, and not a terminator
  // or any text check, bounds the scene.
  std::string scene = "{\"k\":1}";
  scene.push_back('\0');
  scene += "\xff\xfe tail";
  plugin.scene = scene;
  const Bytes saved = test::savedState(plugin);
  // 244 = 8 magic + 16 * 8 parameters + 13 * 8 growth + 4 length bytes.
  ASSERT_EQ(saved.size(), 244 + scene.size());
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 8),
            std::string("TVSPI04\0", 8));
  const Params params = paramsOf(plugin);
  for (int id = 0; id < 16; ++id)
    EXPECT_EQ(bits(host::f64At(saved, 8 + 8 * id)), bits(params[id])) << id;
  const Growth growth = growthOf(plugin);
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(bits(host::f64At(saved, 136 + 8 * i)), bits(growth[i])) << i;
  EXPECT_EQ(host::u32At(saved, 240), scene.size());
  EXPECT_EQ(std::string(saved.begin() + 244, saved.end()), scene);
}

// With no scene, only the fixed fields remain, the length is zero, and the stream ends there.
TEST_F(State, AnEmptySceneWritesExactly244Bytes) {
  plugin.scene.clear();
  const Bytes saved = test::savedState(plugin);
  ASSERT_EQ(saved.size(), 244u);
  EXPECT_EQ(host::u32At(saved, 240), 0u);
  // Read back into an object that has a scene: it is emptied.
  test::PluginWithHandler other;
  other.plugin->scene = "old";
  MemoryStream stream(saved);
  EXPECT_EQ(other.plugin->setState(&stream), kResultOk);
  EXPECT_TRUE(other.plugin->scene.empty());
  // A fresh object reaches revision 1 after a single restore, because each accepted restore adds
  // one, even when the scene it brings is empty.
  EXPECT_EQ(other.plugin->sceneRevision.load(), 1u);
}

// Two chunk sizes run over the same saved bytes, because a reader that only handled whole reads
// could still pass with the default chunk.
TEST_F(State, WhatIsWrittenIsRestoredBitForBit) {
  // Values at the edges: negative zero, the smallest subnormal, steps, the
  // growth bounds themselves, and a scene with every byte value.
  const Params params = {0.1,  -0.0,           0.3,    4.9e-324,
                         1,    0.123456789,    1,      0,
                         0.5,  0.999999999999, 0.5,    0.25,
                         0.75, 2.0 / 3,        1e-300, 0.2727272727272727};
  // phaseTime (index 4) holds 1e300 because it has no bound; the others sit at or inside their
  // bounds, some of them exactly at ±1000 or ±1e12.
  const Growth growth = {-0.0, 1000,  -1000, 1e12, 1e300, 5e-324, -3,
                         2,    -1e12, 999.9, -0.5, 0.25,  -1e12};
  for (ParamID id = 0; id < 16; ++id) plugin.params[id] = params[id];
  for (int i = 0; i < 4; ++i) plugin.growth[i] = growth[i];
  plugin.phaseTime = growth[4];
  for (int i = 0; i < 8; ++i) plugin.voices[i] = growth[5 + i];
  std::string scene;
  // 768 characters run through every byte value three times, zero and 0x80 to 0xFF included.
  for (int i = 0; i < 3 * 256; ++i) scene.push_back(static_cast<char>(i));
  plugin.scene = scene;
  const Bytes saved = test::savedState(plugin);

  for (std::size_t chunk : {SIZE_MAX, std::size_t{1}}) {
    SCOPED_TRACE(chunk);
    test::PluginWithHandler other;
    MemoryStream stream(saved);
    stream.chunk = chunk;
    ASSERT_EQ(other.plugin->setState(&stream), kResultOk);
    // Saving the restored object yields the identical bytes, which covers the order of the fields
    // as well as their values.
    EXPECT_EQ(test::savedState(*other.plugin), saved);
    for (int id = 0; id < 16; ++id)
      EXPECT_EQ(bits(other.plugin->params[id].load()), bits(params[id])) << id;
    expectSameBits(growthOf(*other.plugin), growth);
    EXPECT_EQ(other.plugin->scene, scene);
    // soundDriven is true here because the growth magnitudes, phaseTime left out, add up far
    // beyond the 1e-4 threshold.
    EXPECT_TRUE(other.plugin->soundDriven.load());
    EXPECT_EQ(other.plugin->sceneRevision.load(), 1u);
  }
}

TEST_F(State, OneBytePerCallWritesTheSameStream) {
  const Bytes whole = test::savedState(plugin);
  MemoryStream stream;
  stream.chunk = 1;
  ASSERT_EQ(plugin.getState(&stream), kResultOk);
  EXPECT_EQ(stream.data, whole);
  // With chunk 1, each write call takes exactly one byte, so the call count equals the stream
  // length.
  EXPECT_EQ(stream.calls, static_cast<int>(whole.size()));
}

// The reader stops right after the declared scene length, and the four trailing bytes stay in the
// stream unread.
TEST_F(State, BytesAfterTheSceneAreLeftUnread) {
  Bytes bytes = versionFour(validParams, validGrowth, "{}");
  const std::size_t end = bytes.size();
  bytes.insert(bytes.end(), {'j', 'u', 'n', 'k'});
  MemoryStream stream(bytes);
  ASSERT_EQ(plugin.setState(&stream), kResultOk);
  EXPECT_EQ(stream.position, end);
  EXPECT_EQ(plugin.scene, "{}");
}

// The component's setState and both of the controller's restoring calls each count as one restore,
// and each adds exactly one to sceneRevision.
TEST_F(State, EveryRestoringEntryRestoresOnceAndTheViewsAgree) {
  const Bytes bytes = versionFour(validParams, validGrowth, "{\"v\":4}");
  IComponent* component = &plugin;
  IEditController* controller = &plugin;
  using Entry = tresult (*)(IComponent*, IEditController*, IBStream*);
  const Entry entries[] = {
      [](IComponent* c, IEditController*, IBStream* s) {
        return c->setState(s);
      },
      [](IComponent*, IEditController* e, IBStream* s) {
        return e->setState(s);
      },
      [](IComponent*, IEditController* e, IBStream* s) {
        return e->setComponentState(s);
      },
  };
  // Counting from the primed revision, which is 3, the three entries should leave it at 4, 5 and
  // 6.
  std::uint32_t revision = plugin.sceneRevision;
  for (Entry entry : entries) {
    MemoryStream stream(bytes);
    ASSERT_EQ(entry(component, controller, &stream), kResultOk);
    EXPECT_EQ(plugin.sceneRevision.load(), ++revision);
    EXPECT_EQ(paramsOf(plugin), validParams);
  }
  MemoryStream fromComponent, fromController;
  ASSERT_EQ(component->getState(&fromComponent), kResultOk);
  ASSERT_EQ(controller->getState(&fromController), kResultOk);
  // Both views save the same object, so each must give back exactly the stream that was restored
  // last.
  EXPECT_EQ(fromComponent.data, bytes);
  EXPECT_EQ(fromController.data, bytes);
}

// beginGesture makes the single handler call that the fixture expects; the restore must neither
// close that gesture nor reset the block counter or the analysis value.
TEST_F(State, ARestoreTouchesNothingElseAndTellsTheHostNothing) {
  plugin.beginGesture(3);
  plugin.blockCount = 77;
  plugin.bass = 0.5f;
  ASSERT_EQ(restore(versionFour(validParams, validGrowth, "{}")), kResultOk);
  EXPECT_TRUE(plugin.gestureOpen[3]);
  EXPECT_EQ(plugin.blockCount.load(), 77u);
  EXPECT_EQ(plugin.bass.load(), 0.5f);
  EXPECT_EQ(host.handler.calls.size(), 1u);  // the beginEdit of the gesture
}

// Every entry point refuses a null stream before it touches any state.
TEST_F(State, ANullStreamIsAnInvalidArgument) {
  IEditController* controller = &plugin;
  EXPECT_EQ(plugin.getState(nullptr), kInvalidArgument);
  EXPECT_EQ(plugin.setState(nullptr), kInvalidArgument);
  EXPECT_EQ(plugin.setComponentState(nullptr), kInvalidArgument);
  EXPECT_EQ(controller->getState(nullptr), kInvalidArgument);
  EXPECT_EQ(controller->setState(nullptr), kInvalidArgument);
  EXPECT_EQ(test::persistent(plugin), before);
}

// --- streams that fail -----------------------------------------------------

TEST_F(State, AStreamThatEndsEarlyIsRefused) {
  // Each prefix shorter than the whole stream, from no bytes at all up to one byte missing, is cut
  // off inside some field and must be refused.
  const Bytes whole = versionFour(validParams, validGrowth, "{\"s\":1}");
  for (std::size_t chunk : {SIZE_MAX, std::size_t{1}}) {
    for (std::size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(testing::Message()
                   << "chunk " << chunk << ", " << length << " bytes");
      MemoryStream stream(Bytes(whole.begin(), whole.begin() + length));
      stream.chunk = chunk;
      ASSERT_EQ(plugin.setState(&stream), kResultFalse);
      ASSERT_EQ(test::persistent(plugin), before);
    }
  }
}

// Each fault kind is armed at every byte offset; the reader must treat an error, a read of zero
// bytes and a report of too many bytes alike, refusing the restore and committing nothing.
TEST_F(State, AReadThatFailsAtAnyByteIsRefused) {
  const Bytes whole = versionFour(validParams, validGrowth, "{\"s\":1}");
  for (MemoryStream::Fault fault :
       {MemoryStream::Fault::error, MemoryStream::Fault::zeroBytes,
        MemoryStream::Fault::tooMany}) {
    for (std::size_t chunk : {SIZE_MAX, std::size_t{1}}) {
      for (std::size_t at = 0; at < whole.size(); ++at) {
        SCOPED_TRACE(testing::Message()
                     << "fault " << static_cast<int>(fault) << ", chunk "
                     << chunk << ", at " << at);
        MemoryStream stream(whole);
        stream.chunk = chunk;
        stream.fault = fault;
        stream.faultAt = at;
        ASSERT_EQ(plugin.setState(&stream), kResultFalse);
        ASSERT_EQ(test::persistent(plugin), before);
      }
      // A fault armed just past the end is never reached.
      test::PluginWithHandler other;
      MemoryStream stream(whole);
      stream.chunk = chunk;
      stream.fault = fault;
      stream.faultAt = whole.size();
      EXPECT_EQ(other.plugin->setState(&stream), kResultOk);
    }
  }
}

// After a failed write at a given offset, the stream holds exactly the bytes before that offset;
// getState stops at once and does not retry.
TEST_F(State, AWriteThatFailsAtAnyByteEndsTheStreamThere) {
  const Bytes whole = test::savedState(plugin);
  for (MemoryStream::Fault fault :
       {MemoryStream::Fault::error, MemoryStream::Fault::zeroBytes,
        MemoryStream::Fault::tooMany}) {
    for (std::size_t chunk : {SIZE_MAX, std::size_t{1}}) {
      for (std::size_t at = 0; at < whole.size(); ++at) {
        SCOPED_TRACE(testing::Message()
                     << "fault " << static_cast<int>(fault) << ", chunk "
                     << chunk << ", at " << at);
        MemoryStream stream;
        stream.chunk = chunk;
        stream.fault = fault;
        stream.faultAt = at;
        ASSERT_EQ(plugin.getState(&stream), kResultFalse);
        // What was written stays, and nothing after the fault.
        ASSERT_EQ(stream.data, Bytes(whole.begin(), whole.begin() + at));
      }
    }
  }
  // A failed save changes nothing in the object itself.
  EXPECT_EQ(test::persistent(plugin), before);
}

// --- magic and bounds --------------------------------------------------------

TEST_F(State, OnlyTheFourMagicsAreRead) {
  // Only the first 8 bytes vary; the rest is a valid version-4 body, so each refusal comes from
  // the magic alone.
  const Bytes body = versionFour(validParams, validGrowth, "{}");
  const Bytes rest(body.begin() + 8, body.end());
  const std::string magics[] = {
      std::string("TVSPI00\0", 8),   std::string("TVSPI05\0", 8),
      std::string("TVSPI09\0", 8),   std::string("TVSPI04\x01", 8),
      std::string("TVSPI04\xff", 8), std::string("tvspi04\0", 8),
      std::string("TVSPI04 ", 8),    std::string("TVSPI4\0\0", 8),
      std::string("\0TVSPI04", 8),   std::string(8, '\0')};
  for (const std::string& magic : magics) {
    SCOPED_TRACE(testing::PrintToString(magic));
    Bytes bytes = StateBytes().text(magic).bytes;
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    expectRefused(bytes);
  }
}

TEST_F(State, ParameterValuesMustLieWithinZeroAndOne) {
  struct Case {
    double value;
    bool accepted;
  };
  // -0.0 is accepted because it does not compare below zero, while the smallest negative subnormal
  // is refused; the bound is a comparison and not a check of the sign bit.
  const Case cases[] = {
      {1.0, true},
      {0.0, true},
      {-0.0, true},
      {std::nextafter(1.0, 2.0), false},
      {-std::numeric_limits<double>::denorm_min(), false},
      {-1, false},
      {2, false},
      {nan, false},
      {-nan, false},
      {inf, false},
      {-inf, false},
  };
  for (ParamID id = 0; id < 16; ++id) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "ID " << id << " at " << c.value);
      Params params = validParams;
      params[id] = c.value;
      if (c.accepted) {
        // Accepted values are restored into a fresh object so that the fixture object keeps its
        // primed state for the refusal cases.
        test::PluginWithHandler other;
        MemoryStream stream(versionFour(params, validGrowth, ""));
        ASSERT_EQ(other.plugin->setState(&stream), kResultOk);
        EXPECT_EQ(bits(other.plugin->params[id].load()), bits(c.value));
      } else {
        expectRefused(versionFour(params, validGrowth, ""));
      }
    }
  }
}

TEST_F(State, OlderParameterValuesAreBoundAlike) {
  for (int version = 1; version <= 3; ++version) {
    SCOPED_TRACE(version);
    expectRefused(
        older(version, {0.1, 0.2, std::nextafter(1.0, 2.0), 0.4, 0}, {}, ""));
    expectRefused(older(version, {0.1, 0.2, 0.3, 0.4, nan}, {}, ""));
    expectRefused(older(version, {-1e-300, 0.2, 0.3, 0.4, 0}, {}, ""));
  }
  for (int version = 1; version <= 3; ++version) {
    SCOPED_TRACE(version);
    // Values at both ends are accepted, and negative zero keeps its sign through the older readers
    // as well.
    const Params params = recover(older(version, {1, -0.0, 0, 0.5, 1}, {}, ""));
    EXPECT_EQ(params[0], 1);
    EXPECT_TRUE(std::signbit(params[1]));
  }
}

// The bound of each growth value in stream order; phaseTime has none.
constexpr std::array<double, 13> growthBounds = {1000, 1000, 1000, 1e12, inf,
                                                 1000, 1000, 1000, 1e12, 1000,
                                                 1000, 1000, 1e12};

TEST_F(State, GrowthValuesMustBeFiniteAndWithinTheirBounds) {
  for (int i = 0; i < 13; ++i) {
    const double bound = growthBounds[i];
    // For phaseTime, which has no bound, huge finite values up to ±DBL_MAX stand in for the ends
    // of a range.
    const bool bounded = std::isfinite(bound);
    std::vector<double> accepted =
        bounded ? std::vector<double>{bound, -bound}
                : std::vector<double>{1e300, DBL_MAX, -DBL_MAX};
    std::vector<double> refused = {inf, -inf, nan};
    if (bounded) {
      // The next double beyond each end is refused, so each bound is inclusive and exact.
      refused.push_back(std::nextafter(bound, inf));
      refused.push_back(std::nextafter(-bound, -inf));
    }
    for (double value : accepted) {
      SCOPED_TRACE(testing::Message() << "value " << i << " at " << value);
      Growth growth = validGrowth;
      growth[i] = value;
      test::PluginWithHandler other;
      MemoryStream stream(versionFour(validParams, growth, ""));
      ASSERT_EQ(other.plugin->setState(&stream), kResultOk);
      expectSameBits(growthOf(*other.plugin), growth);
    }
    for (double value : refused) {
      SCOPED_TRACE(testing::Message() << "value " << i << " at " << value);
      Growth growth = validGrowth;
      growth[i] = value;
      expectRefused(versionFour(validParams, growth, ""));
    }
  }
}

// The length field sits at offset 240 for version 4, 88 for versions 2 and 3, and 48 for version
// 1.
TEST_F(State, TheSceneLengthBoundIsTestedBeforeAnySceneByteIsRead) {
  struct Case {
    int version;
    std::size_t lengthOffset;
  };
  for (const Case& c : {Case{4, 240}, Case{3, 88}, Case{2, 88}, Case{1, 48}}) {
    // 33554433 is one past the largest accepted length of 33554432 (2^25); the other two values
    // test the sign bit and the maximum.
    for (std::uint32_t length : {33554433u, 0x80000000u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(testing::Message()
                   << "version " << c.version << ", length " << length);
      Bytes bytes = c.version == 4 ? versionFour(validParams, validGrowth, "")
                                   : older(c.version, {}, {}, "");
      // Patch the length; the scene bytes that it declares are not there,
      // so only a read of them could tell.
      for (int b = 0; b < 4; ++b)
        bytes[c.lengthOffset + b] = static_cast<std::uint8_t>(length >> 8 * b);
      bytes.insert(bytes.end(), 64, 'x');
      MemoryStream stream(bytes);
      ASSERT_EQ(plugin.setState(&stream), kResultFalse);
      // The stream's position stops right after the length field: the refusal happens before any
      // scene byte is requested, so a huge declared length costs no read.
      EXPECT_EQ(stream.position, c.lengthOffset + 4);
      EXPECT_EQ(test::persistent(plugin), before);
    }
  }
}

// Exactly 2^25 bytes is the largest accepted scene, and it is both restored and saved again whole.
TEST_F(State, TheLargestSceneIsAcceptedWhole) {
  std::string scene(33554432, 'q');
  scene.front() = '{';
  scene.back() = '}';
  ASSERT_EQ(restore(versionFour(validParams, validGrowth, scene)), kResultOk);
  EXPECT_EQ(plugin.scene, scene);
  // And written out again whole.
  const Bytes saved = test::savedState(plugin);
  ASSERT_EQ(saved.size(), 244u + 33554432u);
  EXPECT_EQ(host::u32At(saved, 240), 33554432u);
}

// The restored scene replaces the old string's storage as well as its contents, so the 1 MiB
// buffer is not kept behind a two-byte scene.
TEST_F(State, ARestoredSceneGivesTheOldStorageBack) {
  plugin.scene = std::string(1 << 20, 'o');
  ASSERT_EQ(restore(versionFour(validParams, validGrowth, "{}")), kResultOk);
  EXPECT_EQ(plugin.scene, "{}");
  EXPECT_LT(plugin.scene.capacity(), 1000u);
}

// One byte missing from a 1000-byte scene is enough for a refusal.
TEST_F(State, ASceneShorterThanItsLengthIsRefused) {
  Bytes bytes = versionFour(validParams, validGrowth, std::string(1000, 's'));
  bytes.pop_back();
  expectRefused(bytes);
}

// --- the older versions ------------------------------------------------------

TEST_F(State, VersionOneHasNoGrowthBlock) {
  // The scene holds no params object, so parameters 5 to 15 keep their defaults; with no growth
  // block, every growth value is zero and soundDriven is false.
  ASSERT_EQ(restore(older(1, {0.1, 0.2, 0.3, 0.4, 1}, {}, "{\"one\":1}")),
            kResultOk);
  const Params params = paramsOf(plugin);
  const Params expected = {
      0.1,          0.2,          0.3,          0.4,          1,
      defaults[5],  defaults[6],  defaults[7],  defaults[8],  defaults[9],
      defaults[10], defaults[11], defaults[12], defaults[13], defaults[14],
      defaults[15]};
  EXPECT_EQ(params, expected);
  expectSameBits(growthOf(plugin), Growth{});
  EXPECT_FALSE(plugin.soundDriven.load());
  EXPECT_EQ(plugin.scene, "{\"one\":1}");
  EXPECT_EQ(plugin.sceneRevision.load(), before.sceneRevision + 1);
}

// Version 3 stores the flow as given. Version 2 maps each of growth[0..3] through tanh and a scale
// of 0.1, 2, 3 and 0.1, so a stored 1 becomes 0.1 * tanh(1), about 0.076. phaseTime passes
// unchanged and the voices stay zero.
TEST_F(State, VersionsTwoAndThreeHoldTheFlowButNoVoices) {
  const std::array<double, 5> stored = {1, 1, 1, 1, 42.5};
  const double t = std::tanh(1.0);
  ASSERT_EQ(restore(older(3, {0, 0, 0, 0, 0}, stored, "")), kResultOk);
  expectSameBits(growthOf(plugin), Growth{1, 1, 1, 1, 42.5});
  ASSERT_EQ(restore(older(2, {0, 0, 0, 0, 0}, stored, "")), kResultOk);
  expectSameBits(growthOf(plugin),
                 Growth{0.1 * t, 2 * t, 3 * t, 0.1 * t, 42.5});
  EXPECT_TRUE(plugin.soundDriven.load());
  for (ParamID id = 5; id < 16; ++id)
    EXPECT_EQ(plugin.params[id].load(), defaults[id]) << id;
}

// Because tanh saturates, 5000, -1e6, 1e300 and -5000 map to 0.1, -2, 3 and -0.1, all inside their
// bounds.
TEST_F(State, VersionTwoIsBoundAfterItsMapping) {
  // Mapped into range: accepted.
  ASSERT_EQ(restore(older(2, {}, {5000, -1e6, 1e300, -5000, 0}, "")),
            kResultOk);
  expectSameBits(growthOf(plugin), Growth{0.1, -2, 3, -0.1, 0});
  // The accepted restore changed the object, so the snapshot is taken again for the refusals that
  // follow.
  before = test::persistent(plugin);
  // Not finite before the mapping: refused, though tanh would bound it.
  expectRefused(older(2, {}, {inf, 0, 0, 0, 0}, ""));
  expectRefused(older(2, {}, {0, 0, 0, nan, 0}, ""));
  expectRefused(older(2, {}, {0, 0, 0, 0, inf}, ""));
  // The same value without the mapping is out of bounds.
  expectRefused(older(3, {}, {5000, 0, 0, 0, 0}, ""));
  expectRefused(older(3, {}, {0, 0, 0, std::nextafter(1e12, inf), 0}, ""));
  // Values exactly at the bounds pass in version 3, and phaseTime may be any finite value, even
  // -1e300.
  EXPECT_EQ(restore(older(3, {}, {1000, -1000, 1000, 1e12, -1e300}, "")),
            kResultOk);
}

// soundDriven is set when the sum of the magnitudes of the growth values, phaseTime left out, is
// strictly above 1e-4: 5e-5 plus 5e-5 stays off, while 5e-5 plus |-6e-5| = 1.1e-4 turns it on.
TEST_F(State, SoundDrivenFollowsTheRestoredMagnitudes) {
  struct Case {
    Growth growth;
    bool soundDriven;
  };
  const double above = std::nextafter(1e-4, 1.0);
  const Case cases[] = {
      {{1e-4}, false},  // exactly at the threshold
      {{above}, true},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -above}, true},
      {{5e-5, 0, 0, 0, 0, 5e-5}, false},  // the sum, not each value
      {{5e-5, 0, 0, 0, 0, -6e-5}, true},
      {{0, 0, 0, 0, 1e300}, false},  // phaseTime does not count
      {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.growth));
    ASSERT_EQ(restore(versionFour(validParams, c.growth, "")), kResultOk);
    EXPECT_EQ(plugin.soundDriven.load(), c.soundDriven);
  }
}

// --- parameter recovery ------------------------------------------------------

double normalizedFrom(ParamID id, double plain) {
  return (plain - recovered[id].minimum) /
         (recovered[id].maximum - recovered[id].minimum);
}

// Parameters 0 to 4 come from the stream through firstFive, so only the pairs given replace the
// defaults of parameters 5 to 15.
Params withDefaults(std::initializer_list<std::pair<ParamID, double>> set) {
  Params params = defaults;
  for (int id = 0; id < 5; ++id) params[id] = validParams[id];
  for (const auto& [id, value] : set) params[id] = value;
  return params;
}

std::array<double, 5> firstFive() {
  return {validParams[0], validParams[1], validParams[2], validParams[3],
          validParams[4]};
}

// fractalPower 4 becomes (4 - 2) / 4 = 0.5, and orbitStyle 1.4 gives 1.4 / 3 ≈ 0.467, which rounds
// to the nearest step, 1/3. Out-of-range and quoted values are skipped rather than clamped, only
// the first occurrence of a key counts, and a key found after the params object still counts.
TEST_F(State, TheExamplesOfTheOlderScenes) {
  struct Case {
    const char* scene;
    Params expected;
  };
  const Case cases[] = {
      {R"({"params":{"spread":0.9,"fractalPower":4,"orbitStyle":1.4}})",
       withDefaults({{11, 1.0}, {12, 0.5}, {13, 1.0 / 3}})},
      {R"({"params":{"spread":0.95}})", withDefaults({})},   // out of range
      {R"({"params":{"spread":"0.9"}})", withDefaults({})},  // nothing read
      {"{\"params\":{\"spread\": \n\t0.9}}", withDefaults({{11, 1.0}})},
      {R"({"spread":0.9,"params":{}})", withDefaults({})},  // before it
      {R"({"params":{},"spread":0.9})", withDefaults({{11, 1.0}})},  // after
      {R"({"params":{"spread":"x","spread":0.9}})", withDefaults({})},
      {R"({"params":{"spread":0.3,"spread":0.9}})",
       withDefaults({{11, normalizedFrom(11, 0.3)}})},
      {R"({"params":{"xspread":0.9,"Spread":0.9}})", withDefaults({})},
      {R"({"params": {"spread":0.9}})", withDefaults({})},  // no object
      {R"({"params":{"branchSize":0.29,"feedback":1.0250001}})",
       withDefaults({})},
      {R"({"params":{"branchSize":0.3,"feedback":1.025}})",
       withDefaults({{10, 0.0}, {14, 1.0}})},
      {R"({"params":{"audioComplexity":0x1p-2,"audioFilaments":+.5}})",
       withDefaults({{5, 0.25}, {6, 0.5}})},
      // strtod reads 0x1 and stops before "p+-1": bassDrive is 1 of [0, 2].
      {R"({"params":{"bassDrive":0x1p+-1}})", withDefaults({{7, 0.5}})},
      {R"({"params":{"audioComplexity":nan,"audioFilaments":inf,"bassDrive":1e999}})",
       withDefaults({})},
      // strtod gives a finite zero where the number is too small for a double.
      {R"({"params":{"audioComplexity":1e-400,"audioFilaments":-1e-999}})",
       withDefaults({{5, 0.0}, {6, 0.0}})},
      // The keys of parameters 0 to 4 are never looked up.
      {R"({"params":{"audioAmount":0.9,"bypass":1,"audioGain":0}})",
       withDefaults({})},
  };
  // The recovery gives the same result for all three older versions, and the scene text is kept
  // byte for byte.
  for (int version = 1; version <= 3; ++version) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "version " << version << ": " << c.scene);
      EXPECT_EQ(recover(older(version, firstFive(), {}, c.scene)), c.expected);
      EXPECT_EQ(plugin.scene, c.scene);  // committed unchanged
    }
  }
}

TEST_F(State, EveryRecoveredKeyInItsRange) {
  const std::string scene =
      R"({"params":{"orbitDensity":0.25,"feedback":0.9,"orbitStyle":2,)"
      R"("fractalPower":5,"spread":0.55,"branchSize":0.85,"highDrive":2,)"
      R"("midDrive":0,"bassDrive":1.5,"audioFilaments":1,)"
      R"("audioComplexity":0.25}})";
  const Params expected = withDefaults({{5, 0.25},
                                        {6, 1},
                                        {7, 0.75},
                                        {8, 0},
                                        {9, 1},
                                        {10, 1},
                                        {11, normalizedFrom(11, 0.55)},
                                        {12, 0.75},
                                        {13, 2.0 / 3},
                                        {14, normalizedFrom(14, 0.9)},
                                        {15, 0}});
  EXPECT_EQ(recover(older(3, firstFive(), {}, scene)), expected);
}

// Under a comma locale the recovery still reads 0.55 whole, and "1,5" stops after the 1, so
// midDrive gets 1 / 2 = 0.5.
TEST_F(State, RecoveryReadsTheCLocaleWhateverTheProcessSet) {
  test::CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << test::noCommaLocale;
  const std::string scene =
      R"({"params":{"spread":0.55,"orbitStyle":1.4,"midDrive":1,5}})";
  // "1,5" is the number 1 followed by a comma in the C locale's reading.
  EXPECT_EQ(
      recover(older(3, firstFive(), {}, scene)),
      withDefaults({{11, normalizedFrom(11, 0.55)}, {13, 1.0 / 3}, {8, 0.5}}));
}

TEST_F(State, RecoveryStopsAtTheEndOfTheScene) {
  // The digits after the scene belong to the stream, not to the text.
  Bytes bytes =
      older(3, firstFive(), {}, R"({"params":{"audioComplexity":0.2)");
  // The scene ends at "0.2"; the '5' and '}' that follow are outside its declared length, so the
  // value read is 0.2 and not 0.25.
  bytes.insert(bytes.end(), {'5', '}'});
  EXPECT_EQ(recover(bytes), withDefaults({{5, 0.2}}));
  // A key whose colon is the last character finds no number.
  EXPECT_EQ(recover(older(3, firstFive(), {}, R"({"params":{"spread":)")),
            withDefaults({}));
}

// Version 4 takes all 16 parameters from the stream and never parses the scene, even when it holds
// keys that an older version would recover.
TEST_F(State, VersionFourNeverLooksIntoItsScene) {
  const std::string scene =
      R"({"params":{"spread":0.9,"fractalPower":4,"orbitStyle":1.4}})";
  EXPECT_EQ(recover(versionFour(validParams, validGrowth, scene)), validParams);
}

}  // namespace
}  // namespace tarvi
