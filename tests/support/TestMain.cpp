// Runs every test process in a throw-away home folder, so no test can read or write the user's files.
// The variables are set before any test code (and before JUCE computes a path) runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
std::string makeTemporaryHome()
{
    const auto base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "hld720-test-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

void pointHomeAt (const std::string& home)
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
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makeTemporaryHome();
    pointHomeAt (home);
    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
