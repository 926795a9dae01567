// The editor's operations toward the host: edit gestures, edits reported as
// automation, and the scene text with its dirty mark.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/controller/plugin_support.h"

namespace tarvi {
namespace {

using Call = host::RecordingComponentHandler::Call;

// NaN and infinity are fed in as edit values, and the values stored from them must come out
// finite.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One editor operation of a sequence.
struct Step {
  // Begin and end steps use only id. value, which defaults to 0, matters only for edit steps.
  enum Kind { begin, end, edit } kind;
  ParamID id;
  double value = 0;
};

// Applies each step in order to the plugin, which alone decides which host calls follow.
void run(Plugin& plugin, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::begin:
        plugin.beginGesture(step.id);
        break;
      case Step::end:
        plugin.endGesture(step.id);
        break;
      case Step::edit:
        plugin.edit(step.id, step.value);
        break;
    }
  }
}

// Begin and end calls are recorded with value 0, so these helpers build calls that compare equal
// to the recorded ones.
Call beginEdit(ParamID id) { return {"beginEdit", id, 0}; }
Call performEdit(ParamID id, double v) { return {"performEdit", id, v}; }
Call endEdit(ParamID id) { return {"endEdit", id, 0}; }

// A named list of steps, together with the exact host calls, in order, that it must produce.
struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<Call> calls;
};

// IDs 0 to 15 are parameters, and 16 produces no calls at all. The last case shows that the stored
// value is the one reported: 0.7 on ID 4 is sent as 1, 0.5 on ID 13 as 2/3, 2.5 on ID 0 as 1, and
// NaN and both infinities as 0.
const SequenceCase sequences[] = {
    {"second begin sends nothing",
     {{Step::begin, 3}, {Step::begin, 3}},
     {beginEdit(3)}},
    {"second end sends nothing",
     {{Step::begin, 3}, {Step::end, 3}, {Step::end, 3}},
     {beginEdit(3), endEdit(3)}},
    {"end without a gesture sends nothing", {{Step::end, 3}}, {}},
    {"ID 16 is ignored",
     {{Step::begin, 16}, {Step::edit, 16, 0.5}, {Step::end, 16}},
     {}},
    {"an edit outside a gesture brings its own",
     {{Step::edit, 3, 0.42}},
     {beginEdit(3), performEdit(3, 0.42), endEdit(3)}},
    {"an edit inside a gesture is reported alone",
     {{Step::begin, 3}, {Step::edit, 3, 0.42}, {Step::end, 3}},
     {beginEdit(3), performEdit(3, 0.42), endEdit(3)}},
    {"several edits in one gesture",
     {{Step::begin, 3},
      {Step::edit, 3, 0.1},
      {Step::edit, 3, 0.2},
      {Step::end, 3}},
     {beginEdit(3), performEdit(3, 0.1), performEdit(3, 0.2), endEdit(3)}},
    {"a gesture covers its own parameter only",
     {{Step::begin, 3}, {Step::edit, 5, 0.1}, {Step::end, 3}},
     {beginEdit(3), beginEdit(5), performEdit(5, 0.1), endEdit(5), endEdit(3)}},
    {"an edit neither opens nor closes a gesture",
     {{Step::edit, 3, 0.1}, {Step::end, 3}},
     {beginEdit(3), performEdit(3, 0.1), endEdit(3)}},
    {"the stored value is reported: stepped, clamped, made finite",
     {{Step::edit, 4, 0.7},
      {Step::begin, 13},
      {Step::edit, 13, 0.5},
      {Step::end, 13},
      {Step::begin, 0},
      {Step::edit, 0, 2.5},
      {Step::edit, 0, nan},
      {Step::edit, 0, inf},
      {Step::edit, 0, -inf},
      {Step::end, 0}},
     {beginEdit(4), performEdit(4, 1), endEdit(4), beginEdit(13),
      performEdit(13, 2.0 / 3), endEdit(13), beginEdit(0), performEdit(0, 1),
      performEdit(0, 0), performEdit(0, 0), performEdit(0, 0), endEdit(0)}},
};

// Gestures do not depend on the second handler interface: both kinds of
// host see the same calls.
class GestureSequence : public ::testing::TestWithParam<bool> {};

// Each case gets a fresh host, so no gesture state or recorded call carries over.
TEST_P(GestureSequence, SendsTheHostCallsInOrder) {
  for (const SequenceCase& c : sequences) {
    SCOPED_TRACE(c.name);
    // GetParam() chooses whether the host offers the second handler interface.
    test::PluginWithHandler host(GetParam());
    host.connect();
    run(*host.plugin, c.steps);
    EXPECT_EQ(host.handler.calls, c.calls);
  }
}

TEST_P(GestureSequence, EditsStoreTheRuleValue) {
  struct Case {
    ParamID id;
    double value, stored;
  };
  // ID 12 with 0.3 stores 0.25, and a negative value clamps to 0. Infinity on ID 9 stores 0, as
  // NaN does, not 1.
  const Case cases[] = {{3, 0.42, 0.42}, {4, 0.7, 1}, {13, 0.5, 2.0 / 3},
                        {12, 0.3, 0.25}, {0, 2.5, 1}, {0, -0.5, 0},
                        {0, nan, 0},     {9, inf, 0}};
  test::PluginWithHandler host(GetParam());
  host.connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << " with " << c.value);
    host.plugin->edit(c.id, c.value);
    EXPECT_EQ(host.plugin->params[c.id].load(), c.stored);
  }
}

// Runs both parameterized tests once with true and once with false.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutHandler2, GestureSequence,
                         ::testing::Bool());

TEST(Gestures, WithoutAHandlerValuesAreStoredAndGesturesTracked) {
  // No handler is connected yet, so the begin and the edit send nothing, while the state is still
  // kept.
  test::PluginWithHandler host;
  Plugin& plugin = *host.plugin;
  plugin.beginGesture(7);
  plugin.edit(3, 0.42);
  EXPECT_EQ(plugin.params[3].load(), 0.42);
  EXPECT_TRUE(plugin.gestureOpen[7]);
  // The gesture opened without a host is still closed toward the host that
  // has been set by then.
  host.connect();
  // endEdit goes to the handler connected by now, even though no beginEdit ever reached it.
  plugin.endGesture(7);
  EXPECT_FALSE(plugin.gestureOpen[7]);
  EXPECT_EQ(host.handler.calls, std::vector<Call>{endEdit(7)});
}

TEST(Gestures, EndingEveryGestureAsTheEditorDoesOnRemoval) {
  test::PluginWithHandler host;
  host.connect();
  Plugin& plugin = *host.plugin;
  plugin.beginGesture(2);
  plugin.beginGesture(9);
  // Ending all sixteen IDs sends endEdit only for the open ones, in ID order.
  for (ParamID id = 0; id < 16; ++id) plugin.endGesture(id);
  EXPECT_EQ(host.handler.calls, (std::vector<Call>{beginEdit(2), beginEdit(9),
                                                   endEdit(2), endEdit(9)}));
  for (bool open : plugin.gestureOpen) EXPECT_FALSE(open);
}

// A host that reacts to endEdit by closing the editor ends every gesture
// again from inside it: the gesture it is hearing of is closed already.
TEST(Gestures, EndingAgainFromInsideEndEditSendsNothing) {
  test::PluginWithHandler host;
  host.connect();
  Plugin& plugin = *host.plugin;
  plugin.beginGesture(2);
  plugin.beginGesture(9);
  int reentered = 0;
  // Only on the first endEdit does the host end all sixteen gestures again. reentered stops
  // further recursion through the nested endEdit(9).
  host.handler.onCall = [&](const Call& call) {
    if (call.name != "endEdit" || reentered++ > 0) return;
    for (ParamID id = 0; id < 16; ++id) plugin.endGesture(id);
  };
  // Exactly one endEdit(2) results, which requires gesture 2 to be marked closed before its
  // endEdit is sent. Otherwise the nested pass would send it a second time.
  plugin.endGesture(2);
  // Cleared so that no later handler call re-enters the plugin.
  host.handler.onCall = nullptr;
  EXPECT_EQ(host.handler.calls, (std::vector<Call>{beginEdit(2), beginEdit(9),
                                                   endEdit(2), endEdit(9)}));
  for (bool open : plugin.gestureOpen) EXPECT_FALSE(open);
}

// setDirty is recorded with ID 0 and with the flag as value 1.
const Call dirtyMark{"setDirty", 0, 1};

TEST(StoreScene, KeepsTheTextAndAsksForTheDirtyMark) {
  test::PluginWithHandler host;
  host.connect();
  // The count is taken after connect, so it shows whether storeScene gives back any reference it
  // takes on the second interface.
  const int references = host.handler.refCount;
  // A nonzero revision shows whether storing bumps it, and it must stay 5.
  host.plugin->sceneRevision = 5;
  host.plugin->storeScene("{\"a\":1}");
  EXPECT_EQ(host.plugin->scene, "{\"a\":1}");
  EXPECT_EQ(host.handler.calls, std::vector<Call>{dirtyMark});
  // The second interface was released again.
  EXPECT_EQ(host.handler.refCount, references);
  // The page does not get its own text back.
  EXPECT_EQ(host.plugin->sceneRevision.load(), 5u);
}

TEST(StoreScene, TheLimitIsAcceptedAndOneByteMoreIgnored) {
  test::PluginWithHandler host;
  host.connect();
  Plugin& plugin = *host.plugin;
  plugin.storeScene("before");
  // Cleared so that only calls made by the stores below are checked.
  host.handler.calls.clear();

  // Just over sceneLimit: the scene keeps its old text and no dirty mark is asked for.
  plugin.storeScene(std::string(sceneLimit + 1, 'b'));
  EXPECT_EQ(plugin.scene, "before");
  EXPECT_TRUE(host.handler.calls.empty());

  // A text of 33554432 bytes is stored whole and unchanged, with one dirty mark.
  plugin.storeScene(std::string(33554432, 'a'));
  EXPECT_EQ(plugin.scene.size(), 33554432u);
  EXPECT_EQ(plugin.scene.find_first_not_of('a'), std::string::npos);
  EXPECT_EQ(host.handler.calls, std::vector<Call>{dirtyMark});
}

TEST(StoreScene, TheTextIsMovedInAndTheOldOneFreed) {
  test::PluginWithHandler host;
  Plugin& plugin = *host.plugin;
  std::string text(1 << 20, 's');
  // The buffer's address, compared after the move to show that the text was not copied.
  const char* storage = text.data();
  plugin.storeScene(std::move(text));
  EXPECT_EQ(plugin.scene.data(), storage);
  // An empty text empties the scene and gives its storage back.
  plugin.storeScene("");
  EXPECT_TRUE(plugin.scene.empty());
  // The capacity bound shows the megabyte buffer was released, not just cleared.
  EXPECT_LT(plugin.scene.capacity(), 1000u);
}

TEST(StoreScene, AnEmptyTextStillAsksForTheDirtyMark) {
  test::PluginWithHandler host;
  host.connect();
  host.plugin->storeScene("x");
  // Emptying the scene still counts as a change, so a second dirty mark follows.
  host.plugin->storeScene("");
  EXPECT_TRUE(host.plugin->scene.empty());
  EXPECT_EQ(host.handler.calls, (std::vector<Call>{dirtyMark, dirtyMark}));
}

TEST(StoreScene, AHostWithoutTheSecondInterfaceGetsNoDirtyMark) {
  test::PluginWithHandler host(/*offersHandler2=*/false);
  host.connect();
  const int references = host.handler.refCount;
  host.plugin->storeScene("{}");
  EXPECT_EQ(host.plugin->scene, "{}");
  EXPECT_TRUE(host.handler.calls.empty());
  // A failed query for the second interface must leave the handler's reference count as it was.
  EXPECT_EQ(host.handler.refCount, references);
  // The revision stays 0.
  EXPECT_EQ(host.plugin->sceneRevision.load(), 0u);
}

TEST(StoreScene, WithoutAHandlerTheTextIsKept) {
  test::PluginWithHandler host;
  // No handler is connected, and the text is still stored.
  host.plugin->storeScene("{}");
  EXPECT_EQ(host.plugin->scene, "{}");
}

}  // namespace
}  // namespace tarvi
