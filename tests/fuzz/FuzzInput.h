#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// The fuzzer's bytes, taken apart front to back: a few leading choice bytes,
// then the rest as text. Running out of bytes is no error; a choice then
// reads 0 and the rest is empty.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size)
        : text(reinterpret_cast<const char*>(data), size)
    {
    }

    // One byte as a number 0..count-1.
    size_t Choose(size_t count)
    {
        if (text.empty() || count == 0)
            return 0;
        const auto byte = static_cast<unsigned char>(text.front());
        text.remove_prefix(1);
        return byte % count;
    }
    // Up to `count` bytes.
    std::string_view Take(size_t count)
    {
        const std::string_view taken = text.substr(0, count);
        text.remove_prefix(taken.size());
        return taken;
    }
    std::string_view Rest() const { return text; }

    // A property that must hold for every input. Aborting makes libFuzzer
    // keep the input as a crash and print the reason.
    static void Check(bool holds, const char* what)
    {
        if (holds)
            return;
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }

private:
    std::string_view text;
};
