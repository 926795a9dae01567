// The page commands, from the page's web message to the plug-in's edit
// gestures, parameter values and scene text, and on to the host's
// component handler.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/editor/fake_webview2/editor_fixture.h"
#include "tests/support/comma_locale.h"
#include "tools/hostkit/component_handler.h"

namespace {

using fake::EditorTest;
using HostCall = tarvi::host::RecordingComponentHandler::Call;

// The scene that is stored before each test. A row whose scene is empty of value expects this text
// afterwards, so any store, even of the empty text, shows up as a difference.
constexpr const char* untouched = "untouched";

// Each command test starts from a plug-in whose component handler is the recording one, whose
// scene is preset to a known text and whose editor is attached. Every row and every single test
// below therefore begins with no host calls recorded.
class CommandTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The handler is set before the editor is attached, so edits that the page's messages trigger
    // from the first message on reach the recorder.
    ASSERT_EQ(plugin->setComponentHandler(&handler), Steinberg::kResultOk);
    plugin->scene = untouched;
    ASSERT_EQ(attach(), Steinberg::kResultOk);
    // The origin rows build their sources from this name, so an empty name would make them compare
    // against a meaningless address.
    ASSERT_FALSE(hostName().empty());
  }
  void TearDown() override {
    // The base teardown runs first because that is where the plug-in goes; only afterwards can the
    // handler's count show that the plug-in released its hold.
    EditorTest::TearDown();
    // The plug-in, now gone, released its handler.
    EXPECT_EQ(handler.refCount, 1);
  }
  // A member of the fixture, so it is destroyed after TearDown and outlives the plug-in that holds
  // a reference on it.
  tarvi::host::RecordingComponentHandler handler;
};

// A message source: the page's own address unless it says otherwise;
// "{host}" stands for the virtual host name.
struct Source {
  // An empty optional stands for a message with no source at all; it reaches the fake as a null
  // pointer.
  std::optional<std::wstring> uri = L"https://{host}/index.html?native=1";
};

struct Message {
  std::wstring text;
  Source source = {};
  // Any failing value makes the message unreadable as a string, and the row NotAString expects
  // such a message to be ignored.
  HRESULT result = S_OK;  // what TryGetWebMessageAsString answers
};

// One row of the table. Each field left at its default means nothing happened: no host calls, no
// parameter changed (id -1 matches none), the scene untouched and the page not ready. For example,
// {"ReadyWithSpace", {...}} expects no effect at all.
struct CommandRow {
  const char* name;
  std::vector<Message> messages;
  std::vector<HostCall> calls = {};       // what the host sees, in order
  int id = -1;                            // the parameter that changes, if any
  double value = 0;                       // its stored value afterwards
  std::optional<std::string> scene = {};  // afterwards; none: untouched
  bool ready = false;
};

// Lets gtest print a failing row by its name instead of dumping its bytes.
void PrintTo(const CommandRow& row, std::ostream* out) { *out << row.name; }

class Command : public CommandTest,
                public ::testing::WithParamInterface<CommandRow> {
 protected:
  // Shared by both parameterised tests, so every row runs once in the ambient locale and once
  // under a comma locale.
  void expectReachesThePlugin(const CommandRow& row);
};

TEST_P(Command, ReachesThePluginAsItSays) {
  expectReachesThePlugin(GetParam());
}

// A host or another plug-in in the process may set a locale that writes and
// reads a comma as decimal separator; the page writes its numbers with a
// point all the same, and every command reads as in the C locale.
TEST_P(Command, ReachesThePluginAsItSaysUnderACommaLocale) {
  // The comma locale is held for the scope of the test. The test is skipped rather than failed
  // when the machine offers no such locale.
  const tarvi::test::CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << tarvi::test::noCommaLocale;
  expectReachesThePlugin(GetParam());
}

// Snapshots every parameter, then raises each message through the fake runtime. Afterwards it
// checks, in order, the host calls, the parameters (only row.id may differ), the scene, its
// revision, readiness, the posted messages and the status text.
void Command::expectReachesThePlugin(const CommandRow& row) {
  const std::wstring host = hostName();
  std::vector<double> before;
  for (const auto& value : plugin->params) before.push_back(value.load());

  for (const Message& message : row.messages) {
    std::optional<std::wstring> uri = message.source.uri;
    if (uri) {
      const std::size_t at = uri->find(L"{host}");
      if (at != std::wstring::npos) uri->replace(at, 6, host);
    }
    // The text is passed with an explicit size, so an embedded NUL reaches the editor and the rows
    // can check that reading stops there.
    const fake::EventResult result = control->raiseWebMessage(
        uri ? uri->c_str() : nullptr, message.text.data(), message.text.size(),
        message.result);
    // Exactly one registered handler must see each message, and the argument object must be left
    // with one reference as the fake counts it.
    ASSERT_EQ(result.handlersInvoked, 1);
    EXPECT_EQ(result.argumentRefs, 1);
  }

  // Compared as a whole ordered list, so a missing, extra or reordered host call fails the row.
  EXPECT_EQ(handler.calls, row.calls);
  for (int id = 0; id < tarvi::parameterCount; ++id)
    EXPECT_EQ(plugin->params[id].load(), id == row.id ? row.value : before[id])
        << "parameter " << id;
  EXPECT_EQ(plugin->scene, row.scene.value_or(untouched));
  // Stays zero even for rows that store a scene: a store from the page does not raise the
  // revision.
  EXPECT_EQ(plugin->sceneRevision.load(), 0u);
  EXPECT_EQ(editor()->pageReady, row.ready);
  // Nothing is answered; only "tarvi-ready" sends the scene back.
  EXPECT_EQ(posted().size(), row.ready ? 1u : 0u);
  // No command changes the status that the editor showed when it was attached.
  EXPECT_EQ(statusText(), fake::status::starting);
}

// A message from the page's own address, with the default source.
Message page(std::wstring text) { return Message{std::move(text)}; }
Message from(std::optional<std::wstring> uri, std::wstring text) {
  return Message{std::move(text), Source{std::move(uri)}};
}
// For example, withNul(L"tarvi-state:ab", L"cd") gives "tarvi-state:ab", a NUL, then "cd"; the row
// expects only "ab" to be stored.
std::wstring withNul(std::wstring before, std::wstring after) {
  return before + std::wstring(1, L'\0') + after;
}

// The host call that a scene store produces, with 1 as its third field.
const HostCall dirty{"setDirty", 0, 1};
HostCall begin(int id) { return {"beginEdit", static_cast<unsigned>(id), 0}; }
HostCall end(int id) { return {"endEdit", static_cast<unsigned>(id), 0}; }
HostCall perform(int id, double value) {
  return {"performEdit", static_cast<unsigned>(id), value};
}
// A parameter edit sent outside any gesture comes to the host wrapped in its own begin and end.
// Inside an open gesture only performEdit is sent, as the row OneEdit shows.
std::vector<HostCall> editOutsideGesture(int id, double value) {
  return {begin(id), perform(id, value), end(id)};
}

// Worked cases from the rows: 4294967299 is 2^32 + 3, so the ID reads as 3. "0,42" stops at the
// comma and gives 0. "0x1p-2" is 1 × 2^-2 = 0.25. 1.5 is clamped to 1 and -0.2 to 0. "3 :0.42"
// fails because "%u:" needs the colon right after the digits.
const CommandRow commandRows[] = {
    // "tarvi-ready", the whole text and nothing else.
    {"Ready", {page(L"tarvi-ready")}, {}, -1, 0, {}, true},
    {"ReadyUpToItsNul",
     {page(withNul(L"tarvi-ready", L" and more"))},
     {},
     -1,
     0,
     {},
     true},
    {"ReadyWithSpace", {page(L"tarvi-ready ")}},
    {"ReadyCapital", {page(L"Tarvi-ready")}},
    {"ReadyCut", {page(L"tarvi-read")}},
    {"ReadyFromElsewhere", {from(L"https://example.com/", L"tarvi-ready")}},
    // "tarvi-growth:" is accepted and does nothing.
    {"GrowthAlone", {page(L"tarvi-growth:")}},
    {"GrowthNumbers", {page(L"tarvi-growth:0.1,0.2,0.3,0.4,5")}},
    {"GrowthOtherText", {page(L"tarvi-growth:tarvi-param:3:0.5")}},
    // "tarvi-state:" stores the rest, bytes unchanged.
    {"StateEmpty", {page(L"tarvi-state:")}, {dirty}, -1, 0, ""},
    {"StateObject", {page(L"tarvi-state:{}")}, {dirty}, -1, 0, "{}"},
    {"StateKeepsSpaces",
     {page(L"tarvi-state: {\"a\": 1} ")},
     {dirty},
     -1,
     0,
     " {\"a\": 1} "},
    {"StateUtf8",
     {page(L"tarvi-state:{\"n\":\"\u00E9\U0001F600\"}")},
     {dirty},
     -1,
     0,
     "{\"n\":\"\xC3\xA9\xF0\x9F\x98\x80\"}"},
    {"StateUpToItsNul",
     {page(withNul(L"tarvi-state:ab", L"cd"))},
     {dirty},
     -1,
     0,
     "ab"},
    {"StateCommandInside",
     {page(L"tarvi-state:tarvi-ready")},
     {dirty},
     -1,
     0,
     "tarvi-ready"},
    // "tarvi-begin:" and "tarvi-end:" read the ID with "%u".
    {"Begin", {page(L"tarvi-begin:3")}, {begin(3)}},
    {"BeginAfterSpace", {page(L"tarvi-begin: 3")}, {begin(3)}},
    {"BeginBeforeLetter", {page(L"tarvi-begin:3x")}, {begin(3)}},
    {"BeginPlus", {page(L"tarvi-begin:+3")}, {begin(3)}},
    {"BeginTwice",
     {page(L"tarvi-begin:3"), page(L"tarvi-begin:3")},
     {begin(3)}},
    {"BeginAlone", {page(L"tarvi-begin:")}},
    {"BeginLetterFirst", {page(L"tarvi-begin:x3")}},
    {"BeginMinusOne", {page(L"tarvi-begin:-1")}},
    {"BeginSixteen", {page(L"tarvi-begin:16")}},
    // The digits count modulo 2^32 on every build.
    {"BeginModulo2To32", {page(L"tarvi-begin:4294967299")}, {begin(3)}},
    {"BeginEnd",
     {page(L"tarvi-begin:15"), page(L"tarvi-end:15")},
     {begin(15), end(15)}},
    {"EndWithoutBegin", {page(L"tarvi-end:3")}},
    {"EndOtherId", {page(L"tarvi-begin:3"), page(L"tarvi-end:4")}, {begin(3)}},
    {"EndAlone", {page(L"tarvi-begin:3"), page(L"tarvi-end:")}, {begin(3)}},
    {"EndModulo2To32",
     {page(L"tarvi-begin:3"), page(L"tarvi-end:4294967299")},
     {begin(3), end(3)}},
    // "tarvi-param:" reads "%u:%lf" and edits a finite value below ID 16.
    {"Param",
     {page(L"tarvi-param:3:0.42")},
     editOutsideGesture(3, 0.42),
     3,
     0.42},
    {"ParamSpaceBeforeValue",
     {page(L"tarvi-param:3: 0.42")},
     editOutsideGesture(3, 0.42),
     3,
     0.42},
    {"ParamExponent",
     {page(L"tarvi-param:0:4.2e-1")},
     editOutsideGesture(0, 0.42),
     0,
     0.42},
    {"ParamTrailingText",
     {page(L"tarvi-param:3:0.42abc")},
     editOutsideGesture(3, 0.42),
     3,
     0.42},
    {"ParamUpToItsNul",
     {page(withNul(L"tarvi-param:3:0.4", L"2"))},
     editOutsideGesture(3, 0.4),
     3,
     0.4},
    {"ParamAboveOne",
     {page(L"tarvi-param:3:1.5")},
     editOutsideGesture(3, 1),
     3,
     1},
    {"ParamBelowZero",
     {page(L"tarvi-param:3:-0.2")},
     editOutsideGesture(3, 0),
     3,
     0},
    {"ParamStepped",
     {page(L"tarvi-param:12:0.3")},
     editOutsideGesture(12, 0.25),
     12,
     0.25},
    {"ParamLastId",
     {page(L"tarvi-param:15:0.125")},
     editOutsideGesture(15, 0.125),
     15,
     0.125},
    {"ParamIdModulo2To32",
     {page(L"tarvi-param:4294967299:0.42")},
     editOutsideGesture(3, 0.42),
     3,
     0.42},
    // The value reads as the C library reads a floating number in the C
    // locale: a comma ends it, a hexadecimal form counts, an exponent needs
    // its digits, and "0x" alone is no number.
    {"ParamComma",
     {page(L"tarvi-param:3:0,42")},
     editOutsideGesture(3, 0),
     3,
     0},
    {"ParamHexadecimal",
     {page(L"tarvi-param:3:0x1p-2")},
     editOutsideGesture(3, 0.25),
     3,
     0.25},
    {"ParamExponentWithoutDigits",
     {page(L"tarvi-param:3:0.5e+")},
     editOutsideGesture(3, 0.5),
     3,
     0.5},
    {"ParamHexadecimalPrefixOnly", {page(L"tarvi-param:3:0x")}},
    {"ParamSpaceBeforeColon", {page(L"tarvi-param:3 :0.42")}},
    {"ParamWithoutValue", {page(L"tarvi-param:3")}},
    {"ParamWithoutId", {page(L"tarvi-param::0.42")}},
    {"ParamSixteen", {page(L"tarvi-param:16:0.5")}},
    {"ParamMinusOne", {page(L"tarvi-param:-1:0.5")}},
    {"ParamInfinite", {page(L"tarvi-param:3:inf")}},
    {"ParamMinusInfinite", {page(L"tarvi-param:3:-inf")}},
    {"ParamNan", {page(L"tarvi-param:3:nan")}},
    {"ParamHuge", {page(L"tarvi-param:3:1e999")}},
    // The road of one edit: inside the gesture only performEdit.
    {"OneEdit",
     {page(L"tarvi-begin:3"), page(L"tarvi-param:3:0.42"),
      page(L"tarvi-end:3")},
     {begin(3), perform(3, 0.42), end(3)},
     3,
     0.42},
    // Anything else, and anything from elsewhere, is ignored.
    {"Empty", {page(L"")}},
    {"UnknownCommand", {page(L"tarvi-other:3")}},
    {"PrefixOnly", {page(L"tarvi-")}},
    {"CapitalPrefix", {page(L"Tarvi-param:3:0.5")}},
    {"LeadingSpace", {page(L" tarvi-param:3:0.5")}},
    {"ForeignOrigin", {from(L"https://example.com/", L"tarvi-state:x")}},
    {"NoSlashAfterHost", {from(L"https://{host}", L"tarvi-state:x")}},
    {"HostWithPort", {from(L"https://{host}:443/", L"tarvi-state:x")}},
    {"LongerHost", {from(L"https://{host}.example/", L"tarvi-state:x")}},
    {"PlainHttp", {from(L"http://{host}/", L"tarvi-state:x")}},
    {"SchemeInCapitals", {from(L"HTTPS://{host}/", L"tarvi-state:x")}},
    {"NoSource", {from(std::nullopt, L"tarvi-state:x")}},
    {"NotAString", {Message{L"tarvi-state:x", Source{}, E_INVALIDARG}}},
};

// Each row's name becomes the test name, so the names must stay unique and usable as gtest test
// names.
INSTANTIATE_TEST_SUITE_P(Rows, Command, ::testing::ValuesIn(commandRows),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

TEST_F(CommandTest, HostNameInCapitalsIsAnotherOrigin) {
  std::wstring upper = L"https://" + hostName() + L"/";
  // Uppercases the whole address, the scheme and the host alike; the origin check compares the
  // host exactly, so the message is ignored.
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  const std::wstring text = L"tarvi-state:x";
  control->raiseWebMessage(upper.c_str(), text.data(), text.size(), S_OK);
  EXPECT_EQ(plugin->scene, untouched);
  EXPECT_TRUE(handler.calls.empty());
}

TEST_F(CommandTest, NullTextIsTheEmptyText) {
  const std::wstring source = pageUri();
  // A null text of length zero is read as the empty text: no host call, and the page does not
  // become ready.
  control->raiseWebMessage(source.c_str(), nullptr, 0, S_OK);
  EXPECT_TRUE(handler.calls.empty());
  EXPECT_FALSE(editor()->pageReady);
}

TEST_F(CommandTest, GestureLeftOpenIsClosedWhenRemoved) {
  sendFromPage(L"tarvi-begin:3");
  sendFromPage(L"tarvi-begin:9");
  // Removing the view ends every gesture that is still open, in the order the gestures were begun:
  // 3, then 9.
  view->removed();
  EXPECT_EQ(handler.calls,
            (std::vector<HostCall>{begin(3), begin(9), end(3), end(9)}));
}

TEST_F(CommandTest, EditReachesTheNextFrame) {
  sendFromPage(L"tarvi-ready");
  sendFromPage(L"tarvi-begin:3");
  sendFromPage(L"tarvi-param:3:0.42");
  sendFromPage(L"tarvi-end:3");
  // One tick posts one frame. texts[0] is the scene restore sent for "tarvi-ready" and texts[1] is
  // the frame: its color member reads 0.42 written with five decimals, and hostParams[3] reads
  // "0.42".
  editor()->tick();
  const std::vector<std::wstring> texts = posted();
  ASSERT_EQ(texts.size(), 2u) << "the restore of the scene, then a frame";
  EXPECT_EQ(fake::member(texts[1], L"color"), L"0.42000");
  EXPECT_EQ(fake::elements(texts[1], L"hostParams").at(3), L"0.42");
}

// A scene stored by the page is not sent back in later frames. Both ticks post audio frames only,
// and the stored text is handed back only on the next "tarvi-ready", inside a restore message.
TEST_F(CommandTest, StoredSceneIsNotEchoed) {
  sendFromPage(L"tarvi-ready");
  sendFromPage(L"tarvi-state:{\"mine\":1}");
  editor()->tick();
  editor()->tick();
  const std::vector<std::wstring> texts = posted();
  ASSERT_EQ(texts.size(), 3u);
  for (std::size_t i = 1; i < texts.size(); ++i)
    EXPECT_EQ(texts[i].rfind(L"{\"type\":\"tarvi-audio\",", 0), 0u);
  // The next ready hands it back.
  sendFromPage(L"tarvi-ready");
  EXPECT_EQ(posted().back(),
            L"{\"type\":\"tarvi-restore\",\"state\":{\"mine\":1},"
            L"\"growth\":[0,0,0,0],\"phaseTime\":0}");
}

TEST_F(CommandTest, NoCommandAfterRemoved) {
  view->removed();
  const std::wstring text = L"tarvi-state:x";
  const std::wstring source = pageUri();
  // After removed, the editor's message handler is no longer registered, so raising a message
  // invokes no handler and the scene stays as it was.
  EXPECT_EQ(
      control->raiseWebMessage(source.c_str(), text.data(), text.size(), S_OK)
          .handlersInvoked,
      0);
  EXPECT_EQ(plugin->scene, untouched);
}

}  // namespace
