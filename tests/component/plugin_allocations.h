// Watches the plug-in objects that the factory allocates and frees, so that
// a test can see whether a creation left an object behind, and can make the
// next allocation of a plug-in fail.
#pragma once

namespace tarvi::test {

struct PluginAllocations {
  int allocated = 0;
  int freed = 0;
  int living() const { return allocated - freed; }
};

PluginAllocations pluginAllocations();

// While one of these lives, allocating a plug-in object fails.
class FailingPluginAllocation {
 public:
  FailingPluginAllocation();
  ~FailingPluginAllocation();
  FailingPluginAllocation(const FailingPluginAllocation&) = delete;
  FailingPluginAllocation& operator=(const FailingPluginAllocation&) = delete;
};

}  // namespace tarvi::test
