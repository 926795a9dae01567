// A host-side component handler that records every call in order and counts
// its references; it answers IComponentHandler2 only when asked to. The
// project's host uses it too, with an observer that prints each call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vst3/controller.h"

namespace tarvi::host {

class RecordingComponentHandler : public Steinberg::Vst::IComponentHandler,
                                  public Steinberg::Vst::IComponentHandler2 {
 public:
  struct Call {
    std::string name;  // beginEdit, performEdit, endEdit, restartComponent,
                       // setDirty, ...
    Steinberg::Vst::ParamID id = 0;
    double value = 0;
    bool operator==(const Call&) const = default;
  };

  explicit RecordingComponentHandler(bool offersHandler2 = true)
      : offersHandler2(offersHandler2) {}

  bool offersHandler2;
  int refCount = 1;
  std::vector<Call> calls;
  // When set, handed each call as it is recorded.
  std::function<void(const Call&)> onCall;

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

 private:
  Steinberg::tresult record(Call call);
};

}  // namespace tarvi::host
