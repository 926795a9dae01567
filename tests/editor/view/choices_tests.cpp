// Two choices of the editor seen through its messages: the count of stale
// ticks stops at the top of its range instead of wrapping round and opening
// the gate, and message numbers keep "." under a locale with a decimal
// comma.
#include <windows.h>

#include <cstdint>
#include <string>

#include "tests/editor/fake_webview2/editor_fixture.h"
#include "tests/support/comma_locale.h"

namespace {

using fake::EditorTest;
using fake::member;

class ReadyPage : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_EQ(attach(), Steinberg::kResultOk);
  }
  void ready() { ASSERT_EQ(sendFromPage(L"tarvi-ready").handlersInvoked, 1); }
  std::wstring tick() {
    editor()->tick();
    return posted().empty() ? std::wstring() : posted().back();
  }
};

TEST_F(ReadyPage, StaleTicksStopAtTheTopOfTheirRange) {
  ready();
  plugin->blockRms.store(0.5f);
  plugin->bass.store(0.25f);
  editor()->lastBlockCount = plugin->blockCount.load();
  editor()->staleTicks = INT32_MAX - 1;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(member(tick(), L"bass"), L"0.000000") << "tick " << i;
    EXPECT_EQ(editor()->staleTicks, INT32_MAX) << "tick " << i;
  }
  plugin->blockCount.fetch_add(1);
  EXPECT_EQ(member(tick(), L"bass"), L"0.250000");
  EXPECT_EQ(editor()->staleTicks, 0);
}

TEST_F(ReadyPage, MessageNumbersKeepThePointUnderACommaLocale) {
  const tarvi::test::CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << tarvi::test::noCommaLocale;
  plugin->scene = "{}";
  plugin->growth[0].store(0.5);
  plugin->phaseTime.store(1.25);
  plugin->blockRms.store(1.0f);
  plugin->bass.store(0.5f);
  plugin->transportSeconds.store(2.5);
  ready();
  ASSERT_EQ(posted().size(), 1u);
  EXPECT_EQ(posted()[0],
            L"{\"type\":\"tarvi-restore\",\"state\":{},\"growth\":[0.5,0,0,0],"
            L"\"phaseTime\":1.25}");

  const std::wstring frame = tick();
  EXPECT_EQ(member(frame, L"bass"), L"0.500000");
  EXPECT_EQ(member(frame, L"bpm"), L"120.000");
  EXPECT_EQ(member(frame, L"gain"), L"2.00000");
  EXPECT_EQ(member(frame, L"phaseTime"), L"1.25");
  EXPECT_EQ(member(frame, L"transportSeconds"), L"2.50000000");
}

}  // namespace
