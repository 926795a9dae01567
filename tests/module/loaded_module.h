// The built module loaded by path as a Windows host loads it, with a factory
// from it and the class ID of its one class.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/hostkit/module_loader.h"
#include "vst3/factory.h"

namespace tarvi::test {

class LoadedModule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(module.load(TARVI_MODULE_PATH, error)) << error;
    factory = module.createFactory();
    ASSERT_NE(factory, nullptr);
    Steinberg::PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), Steinberg::kResultOk);
    std::memcpy(cid, info.cid, sizeof(Steinberg::TUID));
  }

  tarvi::host::Module module;
  Steinberg::IPluginFactory* factory = nullptr;
  Steinberg::TUID cid = {};
};

}  // namespace tarvi::test
