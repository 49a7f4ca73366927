#pragma once

namespace vt {

// Reads the system's font configuration before the first text, the way the font library
// (fontconfig) reads it by itself at the first text, with one step left out: since 2.13 it also
// parses the configuration templates installed but not in use, for their descriptions, which
// only the tool that lists the templates shows (on Debian 12 that costs three quarters as much
// as reading the configuration).
//
// Call it first, before anything draws text or lists fonts: the configuration it makes replaces
// the one in use. Returns false, and changes nothing, where Qt does not use fontconfig (Windows,
// macOS), when fontconfig's debugging output is asked for (FC_DEBUG: fontconfig sets that up in
// its own first read), and when the configuration cannot be read or names no cache folder.
// Fontconfig then reads it by itself at the first text, with its own fallbacks and warnings; the
// errors of a configuration that cannot be read are printed twice, once from here.
bool loadSystemFontConfiguration();

} // namespace vt
