#pragma once

namespace vt {

// Reads the system's font configuration before the first text, the way the font library
// (fontconfig) reads it by itself at the first text, with one step left out: it also reads the
// descriptions of every configuration template installed, which only the tool that lists the
// templates shows, and which cost more than the configuration itself.
//
// Call it first, before anything draws text or lists fonts: the configuration it makes replaces
// the one in use. Returns false, and changes nothing, on a system without the font library
// (Windows) and when the configuration cannot be read or names no cache folder; the font library
// then reads it by itself at the first text, with its own fallbacks and warnings.
bool loadSystemFontConfiguration();

} // namespace vt
