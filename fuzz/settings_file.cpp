// The settings file as an attacker may write it, checked at start before QSettings reads it;
// a text the check takes is then read by QSettings.
//
// Input: the file's text.
//
// Bounds: what QSettings makes of a text the check took stays within the figures the check
// counted: no more keys than kMaxSettingsKeys, no key path with more parts than
// kMaxSettingsDepth or longer than a group's and a key's longest names.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/Scratch.h"
#include "platform/base/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!plat::SettingsTextFault(text).empty())
        return 0;
    // A name of its own per input: QSettings keeps what it read of a file by its name.
    static unsigned inputs = 0;
    const std::filesystem::path file =
        fuzz::FreshFolder("settings_file") / ("Info-" + std::to_string(++inputs) + ".ini");
    fuzz::WriteFile(file, data, size);
    const QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    const QStringList keys = settings.allKeys();
    if (static_cast<size_t>(keys.size()) > plat::kMaxSettingsKeys)
        fuzz::Fault("settings_file", "more keys than the check counted");
    for (const QString& key : keys) {
        if (static_cast<size_t>(key.count(u'/')) + 1 > plat::kMaxSettingsDepth)
            fuzz::Fault("settings_file", "a key path deeper than the check counted");
        if (static_cast<size_t>(key.size()) > 2 * plat::kMaxSettingsNameBytes + 1)
            fuzz::Fault("settings_file", "a key path longer than the check counted");
    }
    return 0;
}
