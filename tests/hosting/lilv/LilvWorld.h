// What the lilv test hosts share: the plug-in's URI, a URID map the plug-in may call from any of
// its threads, and the world with the built bundle loaded.
#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <mutex>
#include <string>
#include <vector>

namespace tonvik::lilvhost
{
constexpr const char* pluginUri = "https://zelmora.example/plugins/tonvik";

/** The plug-in maps URIs from its own threads too. */
struct UridMap
{
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID urid)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    std::mutex lock;
    std::vector<std::string> uris;
};

/** A lilv world holding the bundle; `plugin` is null when the bundle has no Tonvik. */
struct LilvBundle
{
    explicit LilvBundle (const char* bundleDir)
    {
        world = lilv_world_new();
        auto* bundleUri = lilv_new_file_uri (world, nullptr, (std::string (bundleDir) + "/").c_str());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);

        auto* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);

        mapFeatureData = { &urids, [] (LV2_URID_Map_Handle h, const char* u) { return static_cast<UridMap*> (h)->map (u); } };
        unmapFeatureData = { &urids, [] (LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<UridMap*> (h)->unmap (u); } };
    }

    ~LilvBundle() { lilv_world_free (world); }
    LilvBundle (const LilvBundle&) = delete;
    LilvBundle& operator= (const LilvBundle&) = delete;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
    LV2_URID_Map mapFeatureData {};
    LV2_URID_Unmap unmapFeatureData {};
};
} // namespace tonvik::lilvhost
