#pragma once

// A throw-away home for the programs that run our code outside a user's session (the test programs,
// the benchmarks, the fuzz targets, the thread stress tool): HOME, the XDG folders and the editor's
// settings folder point into a fresh folder below the temporary folder, so nothing the plug-in writes
// (models and presets in ~/Documents, the window settings) reaches the real home or /var. Call it
// before JUCE computes any path. tests/support/throwaway_home.sh does the same for the test scripts.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace throwaway
{
// A new folder below the temporary folder, its name starting with prefix; the program ends when none
// can be made.
inline std::string makeFolder (const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

inline void removeFolder (const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}

// Documents is made up front: a process that is killed leaves what it staged in here, not elsewhere.
inline void pointHomeAt (const std::string& home)
{
    namespace fs = std::filesystem;
    const fs::path root (home);
    const std::pair<const char*, fs::path> folders[] = {
        { "XDG_CONFIG_HOME", root / ".config" },
        { "XDG_DATA_HOME", root / ".local/share" },
        { "XDG_CACHE_HOME", root / ".cache" },
        { "XDG_STATE_HOME", root / ".local/state" },
    };
    setenv ("HOME", home.c_str(), 1);
    for (const auto& [name, path] : folders)
    {
        fs::create_directories (path);
        setenv (name, path.c_str(), 1);
    }
    setenv ("XDG_RUNTIME_DIR", home.c_str(), 1);
    // The editor's settings file would otherwise go to JUCE's all-users folder (/var, writable as root).
    setenv ("HLD720_SETTINGS_FOLDER", (root / "settings").c_str(), 1);
    fs::create_directories (root / "Documents");
}

// For a program that ends through exit() (a fuzz target): a folder made once per program and removed
// at exit.
inline const std::string& folderRemovedAtExit (const std::string& prefix)
{
    static std::string folder;
    folder = makeFolder (prefix);
    std::atexit ([] { removeFolder (folder); });
    return folder;
}
} // namespace throwaway
