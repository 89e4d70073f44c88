// The one place that knows every module: which modules are built and how each joins start-up,
// shutdown, the configuration reader, the menus and the error handler.
#pragma once

struct ProgramOptions;

// Sets the step hooks, configuration handlers, menu function tables and handler hooks of every
// module that is built. Called once, before start-up.
void ModulesRegister();
// Hands the options that belong to particular modules (pointer device, menu files, cursor
// shapes, installed fonts, processors) to them.
void ModulesApplyOptions(const ProgramOptions& options);
