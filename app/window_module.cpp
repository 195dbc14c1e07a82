// The window's module: what the program loads when it needs Qt's widgets (see EntryPoint::run).
#include "app/entry_point.h"

extern "C" __attribute__((visibility("default"))) int glanzer_run_window(int argc, char** argv) {
    return glanzer::EntryPoint::runWindow(argc, argv);
}
