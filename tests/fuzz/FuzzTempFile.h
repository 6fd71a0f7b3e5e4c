#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

// A temporary file holding the fuzzer's bytes, for the readers
// that take a path. One name per process and purpose, so parallel fuzzing
// jobs do not share files; removed again when the object goes.
class FuzzTempFile
{
public:
    FuzzTempFile(std::string_view purpose, std::string_view content)
        : path(Folder() / ("brisel-fuzz-" + std::to_string(::getpid()) + "-" + std::string(purpose)))
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    ~FuzzTempFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    FuzzTempFile(const FuzzTempFile&) = delete;
    FuzzTempFile& operator=(const FuzzTempFile&) = delete;

    const std::filesystem::path path;

private:
    // A file on disk costs milliseconds a run; memory-backed /dev/shm keeps
    // the fuzzer at full speed where it exists.
    static std::filesystem::path Folder()
    {
        std::error_code ignored;
        if (std::filesystem::is_directory("/dev/shm", ignored))
            return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }
};
