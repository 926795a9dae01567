// What the editor view tests share: a stand-in for the host's parent window,
// the message loop, and a plug-in with its view that is checked for balanced
// references when the test ends.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "core/plugin.h"
#include "editor/editor.h"

namespace viewtest {

// Runs every message waiting for this thread.
void pumpMessages();

// A top-level window standing in for the host's parent window.
HWND makeParent();

// A plug-in and one editor view on it, attached to nothing yet. The test
// program's own folder holds no WebView2 loader, so an attached view's
// start-up stops at the loader.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Removes and releases the host's reference on the view.
  void releaseView();

  tarvi::Plugin* plugin = nullptr;  // the test's reference
  Steinberg::IPlugView* view = nullptr;
  tarvi::Editor* editor = nullptr;
  HWND parent = nullptr;
};

}  // namespace viewtest
