// The edit controller's parameter operations: count, descriptions, value
// texts in both directions, conversions, and reading and setting a value.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "core/host_text.h"
#include "core/plugin.h"

namespace tarvi {

namespace {

constexpr ParamID gainParameter = 1;
constexpr char gainUnits[] = "x";
constexpr char noUnits[] = "";

// Value texts go through the C library's formatting in a buffer of this
// size; "%.2f" of any plain value in the table needs far less.
constexpr std::size_t valueTextSize = 64;
constexpr char valueTextFormat[] = "%.2f";

// A value text from the host is read in a zero-filled 8-bit buffer of this
// size, so at most one unit less than it holds is taken.
constexpr std::size_t hostTextSize = 128;

bool validId(ParamID id) { return id < parameterCount; }

}  // namespace

int32 PLUGIN_API Plugin::getParameterCount() { return parameterCount; }

tresult PLUGIN_API Plugin::getParameterInfo(int32 paramIndex,
                                            ParameterInfo& info) {
  if (paramIndex < 0 || paramIndex >= parameterCount) return kInvalidArgument;
  const ParameterDefinition& row = parameterDefinitions[paramIndex];
  info = ParameterInfo{};
  info.id = static_cast<ParamID>(paramIndex);
  widen(info.title, row.title);
  widen(info.shortTitle, row.title);
  widen(info.units, static_cast<ParamID>(paramIndex) == gainParameter
                        ? gainUnits
                        : noUnits);
  info.stepCount = row.stepCount;
  info.defaultNormalizedValue = row.defaultValue;
  info.flags = ParameterInfo::kCanAutomate;
  if (static_cast<ParamID>(paramIndex) == bypassParameter)
    info.flags |= ParameterInfo::kIsBypass;
  return kResultOk;
}

tresult PLUGIN_API Plugin::getParamStringByValue(ParamID id,
                                                 ParamValue valueNormalized,
                                                 String128 string) {
  // The field is the host's out-pointer: a null one is refused like any.
  if (!validId(id) || string == nullptr) return kInvalidArgument;
  char text[valueTextSize] = {};
  std::snprintf(text, sizeof text, valueTextFormat,
                toPlain(id, valueNormalized));
  widen(string, std::extent_v<String128>, text);
  return kResultOk;
}

tresult PLUGIN_API Plugin::getParamValueByString(ParamID id, TChar* string,
                                                 ParamValue& valueNormalized) {
  // 1. Refuse what cannot be read at all.
  if (!validId(id) || string == nullptr) return kInvalidArgument;
  // 2. Narrow into a zero-filled buffer, each unit cut to its low 8 bits.
  char text[hostTextSize] = {};
  for (std::size_t i = 0; i + 1 < hostTextSize && string[i] != 0; ++i)
    text[i] = static_cast<char>(string[i] & 0xFF);
  // 3. Parse in the process's locale; strtod skips leading white space.
  char* end = nullptr;
  const double plain = std::strtod(text, &end);
  // 4. Nothing parsed, anything after the number, or not finite: refused.
  if (end == text || *end != 0 || !std::isfinite(plain)) return kResultFalse;
  // 5. Answer it normalized.
  valueNormalized = toNormalized(id, plain);
  return kResultOk;
}

ParamValue PLUGIN_API
Plugin::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
  return toPlain(id, valueNormalized);
}

ParamValue PLUGIN_API Plugin::plainParamToNormalized(ParamID id,
                                                     ParamValue plainValue) {
  return toNormalized(id, plainValue);
}

ParamValue PLUGIN_API Plugin::getParamNormalized(ParamID id) {
  if (!validId(id)) return 0.0;
  return params[id].load();
}

tresult PLUGIN_API Plugin::setParamNormalized(ParamID id, ParamValue value) {
  if (!validId(id) || !std::isfinite(value)) return kInvalidArgument;
  store(id, value);
  return kResultOk;
}

}  // namespace tarvi
