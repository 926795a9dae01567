/*
 * Prints the info command's reports: the factory and each of its classes, the created instance,
 * its buses and processing abilities, its parameters and its editor view. Helpers turn fixed-size
 * SDK fields, class ids, flag words and speaker arrangements into text. narrow converts the SDK's
 * 16-bit strings to UTF-8. printFactory asks for IPluginFactory2 and IPluginFactory3 and prints
 * their extra class information only where the factory answers them.
 */
#include "tools/host/report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/host/output.h"
#include "vst3/view.h"

namespace tarvi::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A fixed-size 8-bit field, which need not end in a zero.
std::string field(const char8* text, std::size_t capacity) {
  // strnlen stops at capacity, so a full field with no terminator is read whole and no further.
  return std::string(text, strnlen(text, capacity));
}

std::string hexId(const TUID id) {
  std::string text;
  // Three bytes hold two hex digits and the terminator.
  char byte[3];
  // Each of the 16 bytes becomes two uppercase hex digits, 32 characters in all. The cast through
  // unsigned char keeps a byte above 0x7F from being sign-extended.
  for (int i = 0; i < 16; ++i) {
    std::snprintf(byte, sizeof(byte), "%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(id[i])));
    text += byte;
  }
  return text;
}

std::string cardinality(int32 value) {
  // Only kManyInstances gets a name; any other value prints as a number.
  if (value == PClassInfo::kManyInstances) return "many instances";
  return std::to_string(value);
}

std::string factoryFlags(int32 flags) {
  std::string text;
  auto add = [&](int32 bit, const char* name) {
    // Names are joined with ", " in the order of the add calls, and unnamed bits are ignored. For
    // example, kUnicode together with kClassesDiscardable gives "classes discardable, unicode".
    if (flags & bit) text += text.empty() ? name : std::string(", ") + name;
  };
  add(PFactoryInfo::kClassesDiscardable, "classes discardable");
  add(PFactoryInfo::kLicenseCheck, "license check");
  add(PFactoryInfo::kComponentNonDiscardable, "component non-discardable");
  add(PFactoryInfo::kUnicode, "unicode");
  return text.empty() ? "none" : text;
}

std::string parameterFlags(int32 flags) {
  std::string text;
  auto add = [&](int32 bit, const char* name) {
    // Names are joined with a bare comma to keep the table column narrow; no flags shows as "-".
    if (flags & bit) text += text.empty() ? name : std::string(",") + name;
  };
  add(ParameterInfo::kCanAutomate, "automate");
  add(ParameterInfo::kIsReadOnly, "read-only");
  add(ParameterInfo::kIsWrapAround, "wrap");
  add(ParameterInfo::kIsList, "list");
  add(ParameterInfo::kIsHidden, "hidden");
  add(ParameterInfo::kIsProgramChange, "program");
  add(ParameterInfo::kIsBypass, "bypass");
  return text.empty() ? "-" : text;
}

std::string arrangementName(SpeakerArrangement arrangement) {
  // Only mono and stereo are named; any other arrangement prints as its bit mask in hex.
  if (arrangement == SpeakerArr::kMono) return "mono";
  if (arrangement == SpeakerArr::kStereo) return "stereo";
  // Thirty-two bytes hold "0x" and up to 16 hex digits.
  char text[32];
  std::snprintf(text, sizeof(text), "0x%llX",
                static_cast<unsigned long long>(arrangement));
  return text;
}

std::string valueText(IEditController* controller, ParamID id,
                      ParamValue value) {
  String128 text{};
  const tresult result = controller->getParamStringByValue(id, value, text);
  // A refusal shows as the result name in parentheses, for example "(kResultFalse)".
  if (result != kResultOk) {
    std::string refused = resultName(result);
    return refused.insert(0, 1, '(').append(1, ')');
  }
  return narrow(text, 128);
}

}  // namespace

std::string narrow(const char16* text, std::size_t capacity) {
  std::string out;
  // Reading stops at a zero or at capacity, whichever comes first.
  for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
    const char32_t c = text[i];
    // ASCII takes one byte, up to 0x7FF two bytes, and the rest three. For example, U+00E9 becomes
    // C3 A9 and U+20AC becomes E2 82 AC.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Surrogate pairs are shown unpaired; the host only displays them.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void printFactory(IPluginFactory* factory) {
  // Each pointer stays null when the factory refuses that interface; both are released at the end.
  IPluginFactory2* factory2 = nullptr;
  IPluginFactory3* factory3 = nullptr;
  factory->queryInterface(IPluginFactory2::iid,
                          reinterpret_cast<void**>(&factory2));
  factory->queryInterface(IPluginFactory3::iid,
                          reinterpret_cast<void**>(&factory3));
  print("factory: IPluginFactory%s%s\n", factory2 ? ", IPluginFactory2" : "",
        factory3 ? ", IPluginFactory3" : "");

  PFactoryInfo info{};
  const tresult infoResult = factory->getFactoryInfo(&info);
  if (infoResult == kResultOk) {
    print("  vendor \"%s\", url \"%s\", email \"%s\", flags %d (%s)\n",
          field(info.vendor, sizeof(info.vendor)).c_str(),
          field(info.url, sizeof(info.url)).c_str(),
          field(info.email, sizeof(info.email)).c_str(), info.flags,
          factoryFlags(info.flags).c_str());
  } else {
    print("  getFactoryInfo answered %s\n", resultName(infoResult).c_str());
  }

  const int32 classes = factory->countClasses();
  print("classes: %d\n", classes);
  // A class whose getClassInfo fails is reported with its result, and the loop goes on to the
  // next.
  for (int32 i = 0; i < classes; ++i) {
    PClassInfo ci{};
    const tresult result = factory->getClassInfo(i, &ci);
    if (result != kResultOk) {
      print("  class %d: getClassInfo answered %s\n", i,
            resultName(result).c_str());
      continue;
    }
    print("  class %d: \"%s\"\n", i, field(ci.name, sizeof(ci.name)).c_str());
    print("    cid            %s\n", hexId(ci.cid).c_str());
    print("    category       \"%s\"\n",
          field(ci.category, sizeof(ci.category)).c_str());
    print("    cardinality    %s\n", cardinality(ci.cardinality).c_str());
    // The extra class information is printed only when the factory answered IPluginFactory2;
    // likewise below for IPluginFactory3.
    if (factory2 != nullptr) {
      PClassInfo2 ci2;
      const tresult result2 = factory2->getClassInfo2(i, &ci2);
      if (result2 == kResultOk) {
        print(
            "    class info 2   name \"%s\", sub-categories \"%s\", "
            "vendor \"%s\", version \"%s\", SDK version \"%s\", "
            "class flags %u\n",
            field(ci2.name, sizeof(ci2.name)).c_str(),
            field(ci2.subCategories, sizeof(ci2.subCategories)).c_str(),
            field(ci2.vendor, sizeof(ci2.vendor)).c_str(),
            field(ci2.version, sizeof(ci2.version)).c_str(),
            field(ci2.sdkVersion, sizeof(ci2.sdkVersion)).c_str(),
            ci2.classFlags);
      } else {
        print("    getClassInfo2 answered %s\n", resultName(result2).c_str());
      }
    }
    if (factory3 != nullptr) {
      PClassInfoW ciw;
      const tresult resultW = factory3->getClassInfoUnicode(i, &ciw);
      if (resultW == kResultOk) {
        // In PClassInfoW, category and sub-categories are 8-bit fields and go through field, while
        // the other strings are 16-bit and go through narrow.
        print(
            "    unicode info   name \"%s\", category \"%s\", "
            "sub-categories \"%s\", vendor \"%s\", version \"%s\", "
            "SDK version \"%s\", class flags %u\n",
            narrow(ciw.name, PClassInfo::kNameSize).c_str(),
            field(ciw.category, sizeof(ciw.category)).c_str(),
            field(ciw.subCategories, sizeof(ciw.subCategories)).c_str(),
            narrow(ciw.vendor, PClassInfoW::kVendorSize).c_str(),
            narrow(ciw.version, PClassInfoW::kVersionSize).c_str(),
            narrow(ciw.sdkVersion, PClassInfoW::kVersionSize).c_str(),
            ciw.classFlags);
      } else {
        print("    getClassInfoUnicode answered %s\n",
              resultName(resultW).c_str());
      }
    }
  }
  // These release the references the two queryInterface calls added.
  if (factory2) factory2->release();
  if (factory3) factory3->release();
}

void printInstance(const PluginInstance& instance) {
  print("instance: \"%s\" created as IComponent; controller: %s\n",
        instance.className.c_str(),
        instance.singleComponent
            ? "the component itself (single component object)"
            : "a separate object");
}

void printBuses(const PluginInstance& instance) {
  IComponent* component = instance.component;
  IAudioProcessor* processor = instance.processor;
  print("buses:\n");
  struct Kind {
    MediaType type;
    const char* name;
  };
  // This visits four combinations: audio and event, each in both directions.
  for (Kind kind : {Kind{kAudio, "audio"}, Kind{kEvent, "event"}}) {
    for (BusDirection dir : {kInput, kOutput}) {
      const int32 count = component->getBusCount(kind.type, dir);
      const char* direction = dir == kInput ? "in" : "out";
      if (count == 0) {
        print("  %s %s: none\n", kind.name, direction);
        continue;
      }
      for (int32 i = 0; i < count; ++i) {
        BusInfo bus{};
        const tresult result = component->getBusInfo(kind.type, dir, i, bus);
        if (result != kResultOk) {
          print("  %s %s %d: getBusInfo answered %s\n", kind.name, direction, i,
                resultName(result).c_str());
          continue;
        }
        // An arrangement is asked for only on audio buses; event buses and refusals show "-".
        std::string arrangement = "-";
        SpeakerArrangement arr = 0;
        if (kind.type == kAudio &&
            processor->getBusArrangement(dir, i, arr) == kResultOk)
          arrangement = arrangementName(arr);
        // A bus type of kMain prints "main"; any other type prints "aux".
        print("  %s %s %d: \"%s\", %d channels (%s), %s%s\n", kind.name,
              direction, i, narrow(bus.name, 128).c_str(), bus.channelCount,
              arrangement.c_str(), bus.busType == kMain ? "main" : "aux",
              bus.flags & BusInfo::kDefaultActive ? ", default active" : "");
      }
    }
  }
  // Each "yes" means canProcessSampleSize answered kResultOk.
  print(
      "processing: 32-bit samples %s, 64-bit samples %s, latency %u, "
      "tail %u\n",
      processor->canProcessSampleSize(kSample32) == kResultOk ? "yes" : "no",
      processor->canProcessSampleSize(kSample64) == kResultOk ? "yes" : "no",
      processor->getLatencySamples(), processor->getTailSamples());
}

void printParameters(const PluginInstance& instance) {
  IEditController* controller = instance.controller;
  const int32 count = controller->getParameterCount();
  print("parameters: %d\n", count);
  // The header's column widths match the row format below.
  print("  %3s  %-16s %-5s %5s  %-16s %9s %-8s %9s %s\n", "id", "title",
        "units", "steps", "flags", "default", "text", "value", "text");
  for (int32 i = 0; i < count; ++i) {
    ParameterInfo info{};
    const tresult result = controller->getParameterInfo(i, info);
    if (result != kResultOk) {
      print("  index %d: getParameterInfo answered %s\n", i,
            resultName(result).c_str());
      continue;
    }
    // The current value is read from the controller and shown next to the default, each with the
    // controller's text for it.
    const ParamValue value = controller->getParamNormalized(info.id);
    print("  %3u  %-16s %-5s %5d  %-16s %9.6f %-8s %9.6f %-8s\n", info.id,
          narrow(info.title, 128).c_str(), narrow(info.units, 128).c_str(),
          info.stepCount, parameterFlags(info.flags).c_str(),
          info.defaultNormalizedValue,
          valueText(controller, info.id, info.defaultNormalizedValue).c_str(),
          value, valueText(controller, info.id, value).c_str());
  }
}

void printEditorView(const PluginInstance& instance) {
  // The view is only queried and never attached to a window; it is released after the report.
  IPlugView* view = instance.controller->createView("editor");
  if (view == nullptr) {
    print("editor view: none\n");
    return;
  }
  ViewRect size{};
  const tresult sizeResult = view->getSize(&size);
  // The size comes from getSize; when that fails, the result name is printed instead.
  print("editor view: HWND %s, size %s, resizable %s\n",
        view->isPlatformTypeSupported(kPlatformTypeHWND) == kResultOk
            ? "supported"
            : "not supported",
        sizeResult == kResultOk ? (std::to_string(size.getWidth()) + " x " +
                                   std::to_string(size.getHeight()))
                                      .c_str()
                                : resultName(sizeResult).c_str(),
        view->canResize() == kResultOk ? "yes" : "no");
  view->release();
}

}  // namespace tarvi::host
