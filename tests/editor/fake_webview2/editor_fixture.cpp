/*
 * Loads the fake loader and the three standIn modules once per process, then builds each editor
 * test around a real parent window, a fresh plug-in and its editor view, with the fake's Control
 * and the Windows watch reset first. TearDown does the checks every test shares, in a fixed order:
 * the view is removed and released with the message loop pumped on both sides, then fault records,
 * reference counts, handlers and task-memory strings are checked, and only after
 * releaseModuleHolds are library loads matched against frees and COM entries against exits. The
 * remaining helpers read the fake's call log: the mapped host name, the page address, the texts
 * posted to the page, and messages raised as if sent from the page. member, elements and widenUtf8
 * build and pick apart expected texts.
 */
#include "tests/editor/fake_webview2/editor_fixture.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/module.h"
#include "editor/module_holds.h"

namespace fake {
namespace {

HMODULE loadOnce(const std::wstring& path) {
  // Kept loaded for the whole program: the fake's message window and every
  // object it handed out must outlive each test.
  return LoadLibraryW(path.c_str());
}

HMODULE fakeLoader() {
  // A function-local static, so the load happens on first use and its result, null included, is
  // kept for every later test; SetUp asserts on it each time.
  static const HMODULE loaded = loadOnce(fakeLoaderPath());
  return loaded;
}

HMODULE standIn(Layout layout) {
  // All three modules are loaded the first time any layout is asked for, whatever the layout.
  static const HMODULE bundle = loadOnce(standInPath(Layout::bundle));
  static const HMODULE noLoader = loadOnce(standInPath(Layout::noLoader));
  static const HMODULE noExport = loadOnce(standInPath(Layout::noExport));
  switch (layout) {
    case Layout::bundle:
      return bundle;
    case Layout::noLoader:
      return noLoader;
    case Layout::noExport:
      return noExport;
  }
  // Reached only for a value outside the three layouts; the null then becomes tarvi::module.
  return nullptr;
}

// Call.method names that TearDown turns into one test failure per record, each with the record's
// text.
constexpr const char* faults[] = {"unexpected slot",
                                  "call on a destroyed object",
                                  "handler refuses its interface",
                                  "null handler",
                                  "unknown token",
                                  "apartment left inside a callback"};

}  // namespace

void EditorTest::SetUp() {
  watch = &windowsWatch();
  ASSERT_TRUE(watch->complete) << "the program's imports could not be watched";
  watch->reset();
  ASSERT_NE(fakeLoader(), nullptr);
  control = connectFakeWebView2(fakeLoader());
  ASSERT_NE(control, nullptr);
  // Clears the last test's calls and objects; completions it left queued would survive, but that
  // test's TearDown already expected none pending.
  control->reset();

  parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0,
                           1200, 800, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  plugin = new tarvi::Plugin;
  view = tarvi::createEditor(plugin);
  ASSERT_NE(view, nullptr);
  editorObject = static_cast<tarvi::Editor*>(view);
}

void EditorTest::TearDown() {
  // Runs completions queued by the attach while the view is still attached, before removed() is
  // called.
  pumpMessages();
  if (view != nullptr) {
    view->removed();
    releaseView();
  }
  // A second pass delivers what removal and release queued, such as handler releases deferred by
  // releaseCompletionHandlersLater.
  pumpMessages();
  EXPECT_EQ(control->pendingCompletions(), 0);

  for (const char* fault : faults) {
    for (const Call& call : callsNamed(*control, fault)) {
      const std::wstring text = call.text.value_or(L"");
      // Each UTF-16 unit is cut to one char, so only ASCII text comes through unchanged.
      ADD_FAILURE() << fault << ": " << std::string(text.begin(), text.end());
    }
  }
  for (const std::vector<const void*>* objects :
       {&control->controllers, &control->webViews, &control->settings})
    for (const void* object : *objects)
      EXPECT_EQ(control->refs(object), 0) << "a runtime object was kept";
  for (const void* environment : control->environments)
    EXPECT_EQ(control->refs(environment), 1)
        << "the environment's references are unbalanced";
  EXPECT_EQ(control->registeredHandlers(), 0);
  for (const Call& call : callsNamed(*control, "handler released"))
    EXPECT_EQ(call.number, 0) << "a handler outlived the runtime's reference";
  expectEachFreedOnce(control->handedOut, 0, 0, true);

  // Once the module is done with (ExitDll), every library the editor loaded
  // is freed as often, and every entry into COM is left again.
  tarvi::releaseModuleHolds();
  // A set, so each distinct module is compared once; failed loads (null result) are left out.
  std::set<HMODULE> loaded;
  for (const WindowsWatch::Load& load : watch->loads)
    if (load.result != nullptr) loaded.insert(load.result);
  for (HMODULE library : loaded)
    EXPECT_EQ(std::count_if(watch->loads.begin(), watch->loads.end(),
                            [&](const WindowsWatch::Load& load) {
                              return load.result == library;
                            }),
              watch->freesOf(library));
  // Skipped when watch->coInitializeAnswer tests true; otherwise each successful CoInitialize must
  // be matched by one CoUninitialize.
  if (!watch->coInitializeAnswer) {
    EXPECT_EQ(std::count_if(watch->coInitializeCalls.begin(),
                            watch->coInitializeCalls.end(),
                            [](const WindowsWatch::CoInitialize& call) {
                              return SUCCEEDED(call.answer);
                            }),
              watch->coUninitializeCalls);
  }
  // So the next test's watch records start empty.
  watch->reset();

  // 1 is the test's own reference, taken in SetUp.
  EXPECT_EQ(plugin->refCount.load(), 1) << "the view kept its plug-in";
  plugin->release();
  DestroyWindow(parent);
}

void EditorTest::expectEachFreedOnce(const std::vector<const void*>& handedOut,
                                     std::size_t handedFrom,
                                     std::size_t freedFrom,
                                     bool withFolders) const {
  // An address comes back from the allocator only after it was freed, so
  // every string was freed once exactly when each address was handed out
  // as often as it was freed. The shell's folder strings count as handed
  // out too when asked for, since they share the allocator.
  std::map<const void*, int> open;
  for (std::size_t i = handedFrom; i < handedOut.size(); ++i)
    ++open[handedOut[i]];
  if (withFolders)
    for (const WindowsWatch::KnownFolder& call : watch->knownFolderCalls)
      if (call.handedOut != nullptr) ++open[call.handedOut];
  for (std::size_t i = freedFrom; i < watch->taskMemFrees.size(); ++i) {
    auto found = open.find(watch->taskMemFrees[i]);
    // Frees of addresses never handed out are other allocations and are ignored.
    if (found != open.end()) --found->second;
  }
  // An address handed out twice and freed once ends at 1, "not freed"; one handed out once and
  // freed twice ends at -1, "freed twice".
  for (const auto& [text, count] : open)
    EXPECT_EQ(count, 0) << (count > 0 ? "a string was not freed"
                                      : "a string was freed twice");
}

Steinberg::tresult EditorTest::attachOnly(Layout layout) {
  // Set before attached() so the attach runs with the module of the chosen layout.
  tarvi::module = standIn(layout);
  return view->attached(parent, "HWND");
}

Steinberg::tresult EditorTest::attach(Layout layout) {
  const Steinberg::tresult result = attachOnly(layout);
  pumpMessages();
  return result;
}

void EditorTest::releaseView() {
  Steinberg::IPlugView* host = view;
  // Nulled before the release so TearDown does not release the view a second time.
  view = nullptr;
  host->release();
}

std::wstring EditorTest::statusText() const {
  // Copies element by element with no decoding, so it matches the ASCII status texts.
  return std::wstring(editorObject->status.begin(), editorObject->status.end());
}

std::wstring EditorTest::hostName() const {
  const auto mappings =
      callsNamed(*control, "SetVirtualHostNameToFolderMapping");
  // The latest mapping counts; empty when there was none or its host name was null.
  if (mappings.empty() || !mappings.back().text) return {};
  return *mappings.back().text;
}

std::wstring EditorTest::pageUri() const {
  return L"https://" + hostName() + L"/index.html?native=1&v=1.9.0";
}

EventResult EditorTest::sendFromPage(std::wstring_view text) {
  const std::wstring source = pageUri();
  return sendFrom(source.c_str(), text);
}

EventResult EditorTest::sendFrom(const wchar_t* source,
                                 std::wstring_view text) {
  // Answers S_OK so TryGetWebMessageAsString hands the text to the editor.
  return control->raiseWebMessage(source, text.data(), text.size(), S_OK);
}

std::vector<std::wstring> EditorTest::posted() const {
  std::vector<std::wstring> texts;
  for (const Call& call : callsNamed(*control, "PostWebMessageAsJson"))
    texts.push_back(call.text.value_or(L"<null>"));
  return texts;
}

// Finds the first "key": anywhere, nested or not, with no space allowed before the value; the
// value ends at a comma or closing bracket at depth 0. For {"a":[1,2],"b":3} and key a, the comma
// inside the brackets is at depth 1, ] takes the depth back to 0, and the next comma ends the
// value at [1,2].
std::wstring member(const std::wstring& json, std::wstring_view key) {
  const std::wstring quoted = L"\"" + std::wstring(key) + L"\":";
  const std::size_t at = json.find(quoted);
  if (at == std::wstring::npos) return {};
  const std::size_t begin = at + quoted.size();
  std::size_t end = begin;
  int depth = 0;
  for (; end < json.size(); ++end) {
    const wchar_t c = json[end];
    if (c == L'[' || c == L'{') ++depth;
    if (c == L']' || c == L'}') {
      if (depth == 0) break;
      --depth;
    }
    if (c == L',' && depth == 0) break;
  }
  return json.substr(begin, end - begin);
}

std::vector<std::wstring> elements(const std::wstring& json,
                                   std::wstring_view key) {
  std::wstring array = member(json, key);
  std::vector<std::wstring> items;
  if (array.size() < 2 || array.front() != L'[') return items;
  array = array.substr(1, array.size() - 2);
  std::size_t begin = 0;
  while (begin <= array.size()) {
    const std::size_t comma = array.find(L',', begin);
    // Splits on every comma, nested or not, so "[1,2,3]" gives 1, 2 and 3.
    items.push_back(array.substr(begin, comma - begin));
    if (comma == std::wstring::npos) break;
    begin = comma + 1;
  }
  return items;
}

std::wstring widenUtf8(std::string_view bytes) {
  // The first call, with no buffer, answers the number of UTF-16 units needed; the second fills a
  // string of exactly that size.
  const int units = MultiByteToWideChar(
      CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(units, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                      text.data(), units);
  return text;
}

}  // namespace fake
