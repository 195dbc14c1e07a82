#include "app/entry_point.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
    // Before anything opens a file or a socket, which would otherwise take a closed stream's number.
    glanzer::StandardStreams::openClosedOnNull();
    return glanzer::EntryPoint::run(argc, argv);
}
