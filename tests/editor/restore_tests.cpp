// The restore message: the page's own scene text handed back with the
// growth state, on "tarvi-ready" and on the first tick after the host has
// restored a state.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/editor/fake_webview2/editor_fixture.h"

namespace {

using fake::EditorTest;

// Frames are told apart by this prefix alone; any other text posted in these tests is a restore
// message.
constexpr const wchar_t* framePrefix = L"{\"type\":\"tarvi-audio\",";

bool isFrame(const std::wstring& text) {
  // rfind starting at position 0 can only match at index 0, so this is a starts-with check.
  return text.rfind(framePrefix, 0) == 0;
}

class RestoreTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_EQ(attach(), Steinberg::kResultOk);
  }
  void ready() { ASSERT_EQ(sendFromPage(L"tarvi-ready").handlersInvoked, 1); }
  // What the host's state restore leaves for the editor to see.
  void restoreState(const std::string& scene) {
    // The scene is set before the revision is bumped. On a tick the editor compares its
    // seenRevision with sceneRevision, so it must find the new scene in place once it sees the new
    // revision.
    plugin->scene = scene;
    plugin->sceneRevision.fetch_add(1);
  }
  // The texts posted from index `from` on.
  std::vector<std::wstring> postedSince(std::size_t from) const {
    const std::vector<std::wstring> all = posted();
    // `from` must not exceed the number of texts posted so far, or begin() + from runs past end.
    return std::vector<std::wstring>(all.begin() + from, all.end());
  }
};

struct MessageRow {
  const char* name;
  std::string scene;
  // Written in this order into the message's "growth" array.
  double growth[4];
  double phaseTime;
  // A null expected text means the scene is not sent at all, neither on ready nor on the tick;
  // only the tick's frame is posted.
  const wchar_t* expected;  // null: nothing is posted
};

// Names the parameter after its row in gtest output, instead of a byte dump of the struct.
void PrintTo(const MessageRow& row, std::ostream* out) { *out << row.name; }

class RestoreMessage : public RestoreTest,
                       public ::testing::WithParamInterface<MessageRow> {};

TEST_P(RestoreMessage, EmbedsTheSceneAndGrowth) {
  const MessageRow& row = GetParam();
  // Growth and phaseTime are set before both sends, so the ready reply and the tick's restore
  // carry the same numbers.
  for (int i = 0; i < 4; ++i) plugin->growth[i].store(row.growth[i]);
  plugin->phaseTime.store(row.phaseTime);
  // Through the page's "tarvi-ready" and through a tick after a restore.
  plugin->scene = row.scene;
  // First send: the ready reply carries plugin->scene. Then restoreState bumps the revision, so
  // the tick owes a second restore and posts it before its frame.
  ready();
  restoreState(row.scene);
  editor()->tick();
  std::vector<std::wstring> texts = posted();
  // For unusable scenes neither point posts anything, yet the last check still expects
  // seenRevision to have caught up. An unusable scene therefore is not retried on every tick.
  if (row.expected == nullptr) {
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(isFrame(texts[0]));
  } else {
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], row.expected);
    EXPECT_EQ(texts[1], row.expected);
    EXPECT_TRUE(isFrame(texts[2]));
  }
  EXPECT_EQ(editor()->seenRevision, plugin->sceneRevision.load());
}

// "GrowthDigits" shows twelve significant digits with trailing zeros dropped: 1/3 becomes
// 0.333333333333, 12345.678901234 becomes 12345.6789012, and 1e-20 keeps exponent form.
// "NotJsonIsPostedAnyway" shows the scene is embedded as it stands, without parsing. "Utf8Scene"
// shows the scene's bytes converted to UTF-16, a character outside the basic plane included.
INSTANTIATE_TEST_SUITE_P(
    Rows, RestoreMessage,
    ::testing::Values(
        MessageRow{"EmptyObject",
                   "{}",
                   {0, 0, 0, 0},
                   0,
                   L"{\"type\":\"tarvi-restore\",\"state\":{},"
                   L"\"growth\":[0,0,0,0],\"phaseTime\":0}"},
        MessageRow{"GrowthDigits",
                   "{\"a\":[1,2]}",
                   {0.1, -2.5, 1 / 3.0, 1e-20},
                   12345.678901234,
                   L"{\"type\":\"tarvi-restore\",\"state\":{\"a\":[1,2]},"
                   L"\"growth\":[0.1,-2.5,0.333333333333,1e-20],"
                   L"\"phaseTime\":12345.6789012}"},
        MessageRow{"Utf8Scene",
                   "{\"n\":\"\xC3\xA9\xF0\x9F\x98\x80\"}",
                   {1, 2, 3, 4},
                   0.5,
                   L"{\"type\":\"tarvi-restore\",\"state\":{\"n\":"
                   L"\"\u00E9\U0001F600\"},\"growth\":[1,2,3,4],"
                   L"\"phaseTime\":0.5}"},
        MessageRow{"NotJsonIsPostedAnyway",
                   "not json",
                   {0, 0, 0, 0},
                   0,
                   L"{\"type\":\"tarvi-restore\",\"state\":not json,"
                   L"\"growth\":[0,0,0,0],\"phaseTime\":0}"},
        MessageRow{"EmptyScene", "", {0, 0, 0, 0}, 0, nullptr},
        MessageRow{"ByteFF", "{\"x\":\"\xFF\"}", {0, 0, 0, 0}, 0, nullptr},
        MessageRow{
            "CutSequence", "{\"x\":\"\xC3\"}", {0, 0, 0, 0}, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestoreTest, TickSendsTheRestoreBeforeItsFrameOnce) {
  // The second tick finds seenRevision already current, so it posts only its frame: restore,
  // frame, frame.
  ready();
  restoreState("{}");
  editor()->tick();
  editor()->tick();
  const std::vector<std::wstring> texts = posted();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].rfind(L"{\"type\":\"tarvi-restore\",", 0), 0u);
  EXPECT_TRUE(isFrame(texts[1]));
  EXPECT_TRUE(isFrame(texts[2]));
}

TEST_F(RestoreTest, TwoRestoresBetweenTicksSendTheLaterScene) {
  ready();
  // Two bumps before one tick: the tick reads the scene as it is at that moment and sends it once.
  restoreState("{\"first\":1}");
  restoreState("{\"second\":2}");
  editor()->tick();
  const std::vector<std::wstring> texts = posted();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find(L"\"state\":{\"second\":2}"), std::wstring::npos);
  EXPECT_TRUE(isFrame(texts[1]));
}

TEST_F(RestoreTest, ReadyWithEmptySceneCatchesUpWithoutSending) {
  // With an empty scene, ready sends nothing but still adopts the current revision 3. The
  // following ticks therefore owe no restore and post only frames.
  plugin->sceneRevision.store(3);
  ready();
  EXPECT_EQ(editor()->seenRevision, 3u);
  editor()->tick();
  editor()->tick();
  for (const std::wstring& text : posted()) EXPECT_TRUE(isFrame(text));
  EXPECT_EQ(posted().size(), 2u);
}

TEST_F(RestoreTest, InvalidSceneIsNotTriedAgainUntilTheNextRestore) {
  ready();
  // The invalid scene is not sent, but seenRevision still moves to 1. The next tick only retries
  // after a further restore bumps the revision.
  restoreState("\xFF");
  editor()->tick();
  editor()->tick();
  EXPECT_EQ(posted().size(), 2u) << "frames only";
  EXPECT_EQ(editor()->seenRevision, 1u);
  restoreState("{}");
  editor()->tick();
  const std::vector<std::wstring> texts = postedSince(2);
  ASSERT_EQ(texts.size(), 2u);
  // After the valid restore, the tick posts the restore first and its frame second.
  EXPECT_FALSE(isFrame(texts[0]));
}

TEST_F(RestoreTest, NothingBeforeThePageIsReady) {
  restoreState("{}");
  editor()->tick();
  // Before ready, neither the tick nor restore() posts or advances seenRevision. The pending scene
  // is therefore carried by the ready reply, and the tick after ready finds nothing new.
  editor()->restore();
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(editor()->seenRevision, 0u) << "stays behind";
  ready();
  ASSERT_EQ(posted().size(), 1u) << "ready sends it";
  editor()->tick();
  ASSERT_EQ(posted().size(), 2u);
  EXPECT_TRUE(isFrame(posted()[1])) << "and the tick does not repeat it";
}

TEST_F(RestoreTest, EveryReadySendsTheSceneAgain) {
  plugin->scene = "{}";
  ready();
  // Each ready is answered; a repeated ready is not suppressed.
  ready();
  EXPECT_EQ(posted().size(), 2u);
}

TEST_F(RestoreTest, NothingWithoutAWebView) {
  ready();
  // Once the view is removed there is no web view to post to. restore() then sends nothing and
  // leaves seenRevision at 0.
  view->removed();
  restoreState("{}");
  editor()->restore();
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(editor()->seenRevision, 0u);
}

}  // namespace
