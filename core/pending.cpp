// Stand-ins for operations that are still to be written, so that the module
// and the tests link in the meantime. Each answers as not implemented.
#include "core/plugin.h"

namespace tarvi {

tresult PLUGIN_API Plugin::setState(IBStream*) { return kNotImplemented; }
tresult PLUGIN_API Plugin::getState(IBStream*) { return kNotImplemented; }
tresult PLUGIN_API Plugin::setComponentState(IBStream*) {
  return kNotImplemented;
}

int32 PLUGIN_API Plugin::getParameterCount() { return 0; }
tresult PLUGIN_API Plugin::getParameterInfo(int32, ParameterInfo&) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::getParamStringByValue(ParamID, ParamValue,
                                                 String128) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::getParamValueByString(ParamID, TChar*, ParamValue&) {
  return kNotImplemented;
}
ParamValue PLUGIN_API Plugin::normalizedParamToPlain(ParamID, ParamValue) {
  return 0;
}
ParamValue PLUGIN_API Plugin::plainParamToNormalized(ParamID, ParamValue) {
  return 0;
}
ParamValue PLUGIN_API Plugin::getParamNormalized(ParamID) { return 0; }
tresult PLUGIN_API Plugin::setParamNormalized(ParamID, ParamValue) {
  return kNotImplemented;
}

#if defined(_WIN32)
IPlugView* createEditor(Plugin*) { return nullptr; }
#endif

}  // namespace tarvi
