/*
 * Finds or writes the fontconfig file that libass reads its font folders from, and creates libass
 * libraries whose messages go to the log. writeFontsConf ties the helpers together: it takes the
 * path from fontsConfPath, returns early if the file can be opened, else writes the text of
 * fontsConfText and loads the fonts once through a temporary renderer. The paths depend on the
 * environment and the current folder at the time of the call, so changing either between calls can
 * lead to another file.
 */
#include "AssFontConf.h"

#include "MiLog.h"
#include "MiLogTags.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <ass/ass.h>
}

namespace {

const char* kTag = mitag::kFfStream;

// Folder names may contain characters that XML reserves. The text is handled byte by byte, so
// UTF-8 sequences pass unchanged.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string currentFolder() {
    std::string dir(4096, '\0');
    if (!::getcwd(&dir[0], dir.size()))
        return ".";
    // getcwd fills just the front of the buffer; without the cut the rest of the zero bytes would
    // stay in the string and end up inside joined paths.
    dir.resize(dir.find('\0'));
    return dir;
}

// FONTCONFIG_PATH may list several folders; ours is the first. fontconfig looks relative
// names up along its own path, not from the current folder, so it gets absolute ones.
std::string configFolder() {
    const char* env = std::getenv("FONTCONFIG_PATH");
    if (!env || !*env)
        return std::string();
    std::string first(env);
    // With "conf:/etc/fonts" in the current folder /work this gives /work/conf. A value that
    // starts with a colon gives an empty name, which callers treat like an unset variable.
    first = first.substr(0, first.find(':'));
    if (!first.empty() && first[0] != '/')
        first = currentFolder() + "/" + first;
    return first;
}

// The system's fonts and the user's own (the XDG data folder's "fonts").
std::vector<std::string> fontFolders() {
    std::vector<std::string> dirs{"/usr/share/fonts"};
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is ignored and the home folder used instead.
    if (data && *data == '/')
        dirs.push_back(std::string(data) + "/fonts");
    else if (home && *home)
        dirs.push_back(std::string(home) + "/.local/share/fonts");
    return dirs;
}

void assMessage(int level, const char* format, va_list args, void*) {
    char text[2048];
    std::vsnprintf(text, sizeof(text), format, args);
    // The formatted text goes through "%s", so percent signs in it are not read as a format again.
    // Messages beyond 2047 characters are cut.
    miLog(kTag, level >= 1 && level <= 3 ? MI_LOG_ERROR : MI_LOG_INFO, "%s", text);
}

struct LibraryDone {
    void operator()(ASS_Library* lib) const { ass_library_done(lib); }
};
struct RendererDone {
    void operator()(ASS_Renderer* r) const { ass_renderer_done(r); }
};

} // namespace

std::string fontsConfPath() {
    const std::string folder = configFolder();
    if (!folder.empty())
        return folder + "/fonts.conf";
    return currentFolder() + "/fonts/fonts.conf";
}

std::string fontsConfText(const std::vector<std::string>& fontDirs, const std::string& cacheDir) {
    const std::string indent(25, ' ');
    // An XML declaration must stand at the very start of the document, so this line alone has no
    // indent.
    std::string text = "<?xml version=\"1.0\"?>\n";
    text += indent + "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n";
    text += indent + "<fontconfig>\n";
    for (const std::string& dir : fontDirs)
        text += indent + "<dir>" + xmlEscaped(dir) + "</dir>\n";
    // No blank before the closing tag: fontconfig would take it as part of the folder name.
    text += indent + "<cachedir>" + xmlEscaped(cacheDir) + "</cachedir>\n";
    text += indent + "<!-- Enable antialiasing for all fonts -->\n";
    text += indent + "<match target=\"font\">\n";
    text += indent + "<edit mode=\"assign\" name=\"antialias\"><bool>true</bool></edit>\n";
    text += indent + "</match>\n";
    text += indent + "</fontconfig>\n";
    return text;
}

// Null when libass cannot start. The caller owns the library and must end it with
// ass_library_done, after any renderer made from it.
ASS_Library* newAssLibrary() {
    ASS_Library* lib = ass_library_init();
    if (lib)
        ass_set_message_cb(lib, assMessage, nullptr);
    return lib;
}

// Returns 1 when the file exists or was written and loaded, 0 when it is missing and create is
// false, and -1 when writing failed. -3 and -2 mean that the library or the renderer could not be
// made; the file is already in place then, so the next call returns 1.
int writeFontsConf(bool create) {
    const std::string path = fontsConfPath();
    if (FILE* existing = std::fopen(path.c_str(), "r")) {
        std::fclose(existing);
        return 1;
    }
    if (!create)
        return 0;
    // The cache goes beside the configuration. Without a configured folder, the file belongs in
    // "fonts" under the current folder, which has to exist before mkstemp can create anything
    // there.
    std::string cacheDir = configFolder();
    if (cacheDir.empty()) {
        cacheDir = currentFolder();
        ::mkdir((cacheDir + "/fonts").c_str(), 0755); // an existing folder is fine
    }
    const std::string text = fontsConfText(fontFolders(), cacheDir);
    // Written beside and renamed into place, so that another process never reads half of it.
    std::string temp = path + ".XXXXXX";
    // mkstemp writes the final name into temp, which the rename and the cleanup rely on.
    const int fd = ::mkstemp(&temp[0]);
    if (fd < 0)
        return -1;
    FILE* file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        ::unlink(temp.c_str());
        return -1;
    }
    // mkstemp makes the file private to its user, so its mode is widened for other readers while
    // fd is still open. fclose is checked too, as buffered data may fail to reach the disk only
    // then; on any failure the temporary file is removed.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ::fchmod(fd, 0644);
    if (std::fclose(file) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return -1;
    }
    std::unique_ptr<ASS_Library, LibraryDone> lib(newAssLibrary());
    if (!lib)
        return -3;
    // Declared after the library so that it is destroyed before it.
    std::unique_ptr<ASS_Renderer, RendererDone> renderer(ass_renderer_init(lib.get()));
    if (!renderer)
        return -2;
    // The last argument asks libass to update the fontconfig cache now, so that this cost falls
    // here and not on the first subtitle.
    ass_set_fonts(renderer.get(), nullptr, "Arial", ASS_FONTPROVIDER_FONTCONFIG, path.c_str(), 1);
    return 1;
}
