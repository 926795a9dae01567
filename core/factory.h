// tarvi::Factory: describes the one plug-in class and creates its objects.
#pragma once

#include <atomic>

#include "vst3/factory.h"

namespace tarvi {

using namespace Steinberg;

// The class ID of "Tarvi Spindrel", the same 16 bytes wherever a class ID is
// given out or compared.
extern const TUID classId;

class Factory final : public IPluginFactory3 {
 public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;
  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
  int32 PLUGIN_API countClasses() override;
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid,
                                    void** obj) override;
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;
  tresult PLUGIN_API getClassInfoUnicode(int32 index,
                                         PClassInfoW* info) override;
  tresult PLUGIN_API setHostContext(FUnknown* context) override;

  std::atomic<int32> refCount{1};
};

}  // namespace tarvi
