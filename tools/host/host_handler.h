// The host's component handler: prints every edit, dirty mark and restart
// request that the plug-in reports, as they come.
#pragma once

#include <atomic>

#include "vst3/controller.h"

namespace tarvi::host {

class HostHandler final : public Steinberg::Vst::IComponentHandler,
                          public Steinberg::Vst::IComponentHandler2 {
 public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid,
                                               void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }
  Steinberg::uint32 PLUGIN_API release() override { return --refCount; }

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(
      Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API
  restartComponent(Steinberg::int32 flags) override;

  Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API
  requestOpenEditor(Steinberg::FIDString name) override;
  Steinberg::tresult PLUGIN_API startGroupEdit() override;
  Steinberg::tresult PLUGIN_API finishGroupEdit() override;

  // The object lives on the host's stack; the count only shows whether the
  // plug-in gives back every reference it takes.
  std::atomic<Steinberg::uint32> refCount{1};
};

}  // namespace tarvi::host
