// The fontconfig configuration that libass renders text subtitles with.
#pragma once

#include <string>
#include <vector>

struct ass_library;
typedef struct ass_library ASS_Library;

// Where fonts.conf lives: in the first folder of FONTCONFIG_PATH, else in ./fonts.
std::string fontsConfPath();

// The configuration text for the given font folders and cache folder (escaped for XML).
std::string fontsConfText(const std::vector<std::string>& fontDirs, const std::string& cacheDir);

// 1 when fonts.conf exists or was written and the font cache primed; 0 when it is missing
// and create is false; -1 when it cannot be written; -3 or -2 when libass's library or
// renderer cannot be set up for the cache.
int writeFontsConf(bool create);

// A libass library whose messages go to the engine's log; null when libass fails.
ASS_Library* newAssLibrary();
