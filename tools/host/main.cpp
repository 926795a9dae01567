// tarvi-host: the project's command-line VST 3 host. It loads a plug-in
// module (or uses the plug-in compiled into it), creates one instance and
// runs one command on it; see --help.
#include <cstdio>
#include <string>

#include "tools/host/commands.h"
#include "tools/host/host_path.h"
#include "tools/host/options.h"
#include "tools/host/output.h"
#include "tools/host/plugin_instance.h"
#include "tools/host/plugin_module.h"
#include "tools/host/report.h"

namespace {

using namespace tarvi::host;

// Loads the module, creates one instance, applies --param and --load-state before the command and
// --save-state after it. status ORs the 0 or 1 results, so any failing step makes the exit status
// 1 while later steps still run.
int run(const Options& options) {
  PluginModule module;
  std::string error;
  if (options.builtin) {
    module.useBuiltin();
  } else if (!module.load(options.plugin, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  print("module: %s\n", module.description().c_str());
  if (options.command == Command::info) printFactory(module.factory());

  int status = 0;
  {
    // The inner scope ends the instance's life before the module's.
    PluginInstance instance;
    if (!instance.create(module.factory(), error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    printInstance(instance);
    if (options.command == Command::info) {
      printBuses(instance);
      printEditorView(instance);
    }
    if (!options.params.empty()) status |= applyParameters(instance, options);
    if (options.command == Command::info || !options.params.empty())
      printParameters(instance);
    if (!options.loadState.empty()) {
      status |= loadState(instance, options.loadState);
      printParameters(instance);
    }

    switch (options.command) {
      case Command::info:
        break;
      case Command::process:
        status |= runProcess(instance, options);
        break;
      case Command::editor:
        status |= runEditor(instance, options);
        break;
    }

    if (!options.saveState.empty())
      status |= saveState(instance, options.saveState);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  setUpOutput();
  Options options;
  std::string error;
  // A parse failure exits with 2, apart from the 1 that failed commands give.
  if (!parseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tarvi-host: %s\nSee tarvi-host --help.\n",
                 error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(usage, stdout);
    return 0;
  }
  // The file path options are rewritten to narrow Windows form once, before any command opens
  // them; options.plugin is not in this list.
  for (std::string* path : {&options.loadState, &options.saveState,
                            &options.input, &options.output})
    if (!path->empty()) *path = narrowHostPath(*path);
  return run(options);
}
