#pragma once

#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

// Ends the run when a property does not hold; libFuzzer keeps the input that broke it.
inline void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// A text the fuzzer chooses, read as UTF-8 (bytes that are not become U+FFFD), so that
// mutations reach accents, symbols and control characters alike.
inline QString takeText(FuzzedDataProvider& input, std::size_t maxBytes = 256) {
    return QString::fromStdString(input.ConsumeRandomLengthString(maxBytes));
}
