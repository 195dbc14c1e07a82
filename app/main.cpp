#include "app/entry_point.h"

int main(int argc, char** argv) {
    return EntryPoint::run(argc, argv);
}
