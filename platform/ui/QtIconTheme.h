#pragma once
// The pictures of standard commands come from the freedesktop icon theme, with Debian's
// breeze-icon-theme (kFallbackIconTheme) as the fallback theme. The folders where the desktop
// keeps icon themes (the XDG data folders' "icons") are added to Qt's search path, which a
// platform without a desktop theme (offscreen, a bare X server) leaves empty; without a theme
// of the desktop the fallback theme is the theme. User-interface thread, after the application
// object exists.
#include <QIcon>

namespace plat {

inline constexpr const char* kFallbackIconTheme = "breeze";

void InstallIconTheme();

// The theme's picture of that name (null when no theme has it).
inline QIcon ThemeIcon(const char* name) {
    return QIcon::fromTheme(QString::fromLatin1(name));
}

}  // namespace plat
