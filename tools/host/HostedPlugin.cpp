/*
 * Finds plug-ins in a built VST3 or LV2 bundle and creates an instance from one. describe lists
 * descriptions using format objects that it throws away afterwards. load builds a format manager
 * owned by the HostedPlugin, finds exactly one description through the matching format, and
 * creates the instance from that same manager. The bundle's kind is decided by its extension
 * alone: anything not ending in .lv2 is handled as VST3.
 */
#include "HostedPlugin.h"

namespace
{
// Only VST3 and LV2 are registered, so formatFor finds nothing for any other name.
std::unique_ptr<juce::AudioPluginFormatManager> makeFormatManager()
{
    auto formats = std::make_unique<juce::AudioPluginFormatManager>();
    formats->addFormat (new juce::VST3PluginFormat());
    formats->addFormat (new juce::LV2PluginFormat());
    return formats;
}

// Compares each format's reported name exactly and returns null when none matches, which load
// reports as a build that cannot host the bundle.
juce::AudioPluginFormat* formatFor (juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;
    return nullptr;
}

// The plug-ins the bundle's folder adds: the LV2 format always scans the default locations too, so
// those found without the folder are taken away.
juce::StringArray lv2UrisInFolder (const juce::File& folder)
{
    juce::LV2PluginFormat withDefaultsOnly;
    const auto defaults = withDefaultsOnly.searchPathsForPlugins ({}, true, false);

    juce::LV2PluginFormat withFolder;
    auto found = withFolder.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), true, false);
    // URIs are removed by value, so a plug-in in the folder that is also installed in a default
    // location under the same URI is dropped as well.
    for (const auto& uri : defaults)
        found.removeString (uri);
    return found;
}

juce::OwnedArray<juce::PluginDescription> describeVst3 (const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat format;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    return found;
}

juce::OwnedArray<juce::PluginDescription> describeLv2 (const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::LV2PluginFormat format;
    // The folder is scanned on this format object first, and then each URI the folder adds is
    // described through that same object.
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
    for (const auto& uri : lv2UrisInFolder (bundle.getParentDirectory()))
        format.findAllTypesForFile (found, uri);
    return found;
}
} // namespace

HostedPlugin::~HostedPlugin()
{
    plugin.reset(); // before the formats it came from
}

bool HostedPlugin::isLv2Bundle (const juce::File& bundle)
{
    return bundle.getFileExtension().equalsIgnoreCase (".lv2");
}

void HostedPlugin::runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::OwnedArray<juce::PluginDescription> HostedPlugin::describe (const juce::File& bundle, juce::String& error)
{
    // Both bundle kinds are folders. describe returns an empty list with the reason in error, so
    // an empty list with no error means the bundle holds no plug-in.
    if (! bundle.isDirectory())
    {
        error = "no bundle at " + bundle.getFullPathName();
        return {};
    }
    return isLv2Bundle (bundle) ? describeLv2 (bundle) : describeVst3 (bundle);
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, const juce::String& lv2Uri,
                                                  double sampleRate, int blockSize, juce::String& error)
{
    if (! bundle.isDirectory())
    {
        error = "no bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    // The constructor is private, which std::make_unique cannot reach, so a plain new is used
    // here.
    std::unique_ptr<HostedPlugin> hosted (new HostedPlugin());
    hosted->formats = makeFormatManager();
    const bool lv2 = isLv2Bundle (bundle);
    // The format is looked up in the hosted object's own manager rather than a temporary one, so
    // the instance is created through the format it will keep referring to.
    auto* format = formatFor (*hosted->formats, lv2 ? "LV2" : "VST3");
    if (format == nullptr)
    {
        error = "this build cannot host the bundle's format";
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    if (lv2)
    {
        // Only the requested URI is described after the scan, so the count check below decides
        // whether that URI named a plug-in in the folder.
        format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
        format->findAllTypesForFile (found, lv2Uri);
    }
    else
    {
        format->findAllTypesForFile (found, bundle.getFullPathName());
    }

    // Exactly one description is required, so a VST3 bundle with several classes fails here too,
    // for example with the message "2 plug-ins found in /x.vst3".
    if (found.size() != 1)
    {
        error = juce::String (found.size()) + " plug-ins found in " + bundle.getFullPathName()
                + (lv2 ? " under " + lv2Uri : juce::String());
        return nullptr;
    }

    hosted->pluginDescription = *found.getFirst();
    // On failure createPluginInstance fills error, and the partly built object is destroyed when
    // this function returns null.
    hosted->plugin = hosted->formats->createPluginInstance (hosted->pluginDescription, sampleRate, blockSize, error);
    if (hosted->plugin == nullptr)
        return nullptr;
    return hosted;
}
