#include "platform/fontconfiguration.h"

#ifdef VT_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#endif

namespace vt {

#ifdef VT_HAVE_FONTCONFIG

namespace {

bool namesCacheFolder(FcConfig* config)
{
    FcStrList* folders = FcConfigGetCacheDirs(config);
    if (!folders)
        return false;
    const bool any = FcStrListNext(folders) != nullptr;
    FcStrListDone(folders);
    return any;
}

} // namespace

bool loadSystemFontConfiguration()
{
    if (const char* debug = std::getenv("FC_DEBUG"); debug && *debug)
        return false;
    FcConfig* config = FcConfigCreate();
    if (!config)
        return false;
    // The same file the library reads by itself: FONTCONFIG_FILE, or its fonts.conf with
    // everything it includes (the system's rules, the user's own). Without a cache folder the
    // library would scan every font at each start: it adds its own default folders to such a
    // configuration, so that one is left to it.
    const bool loaded = FcConfigParseAndLoad(config, nullptr, FcTrue) && namesCacheFolder(config) &&
                        FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
    FcConfigDestroy(config); // the library holds its own reference to the current configuration
    return loaded;
}

#else

bool loadSystemFontConfiguration()
{
    return false;
}

#endif

} // namespace vt
