// The settings file as an attacker may write it, checked at start before QSettings reads it;
// a text the check takes is then read by QSettings, with Qt's graphical types known to its data
// stream as they are in the program, and saved as the program saves it.
//
// Input: the file's text, up to past the check's bound (fuzz/settings_file.options raises
// libFuzzer's length).
//
// Bounds: what QSettings makes of a text the check took stays within the figures the check
// counted: no more keys than kMaxSettingsKeys, no key path with more parts than
// kMaxSettingsDepth or longer than a group's and a key's longest names; no value went through
// Qt's data stream (each is a text, a list, bytes or one of QSettings' plain forms); and the
// file the program's save writes of it passes the check again.
#include <QRect>
#include <QRegion>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/Scratch.h"
#include "platform/base/RegularFile.h"
#include "platform/base/SettingsFile.h"
#include "platform/settings/ProgramSettings.h"

namespace {

// What QSettings makes of a value without its data stream.
bool Plain(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:  // "@Invalid()"
        case QMetaType::QString:
        case QMetaType::QStringList:
        case QMetaType::QByteArray:
        case QMetaType::QRect:
        case QMetaType::QSize:
        case QMetaType::QPoint:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The data stream knows Qt's graphical types (a region, a polygon, an image) once the
    // library that holds them is loaded: a region keeps it linked.
    const QRegion region(0, 0, 1, 1);
    if (region.isEmpty() || !QMetaType(QMetaType::QRegion).isValid())
        fuzz::Fault("settings_file", "Qt's graphical types are not known");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!plat::SettingsTextFault(text).empty())
        return 0;
    // A name of its own per input: QSettings keeps what it read of a file by its name.
    static unsigned inputs = 0;
    const std::filesystem::path file =
        fuzz::FreshFolder("settings_file") / ("Info-" + std::to_string(++inputs) + ".ini");
    fuzz::WriteFile(file, data, size);
    QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    const QStringList keys = settings.allKeys();
    if (static_cast<size_t>(keys.size()) > plat::kMaxSettingsKeys)
        fuzz::Fault("settings_file", "more keys than the check counted");
    for (const QString& key : keys) {
        if (static_cast<size_t>(key.count(u'/')) + 1 > plat::kMaxSettingsDepth)
            fuzz::Fault("settings_file", "a key path deeper than the check counted");
        if (static_cast<size_t>(key.size()) > 2 * plat::kMaxSettingsNameBytes + 1)
            fuzz::Fault("settings_file", "a key path longer than the check counted");
        const QVariant value = settings.value(key);
        bool plain = Plain(value);
        if (value.typeId() == QMetaType::QVariantList) {
            plain = true;
            for (const QVariant& item : value.toList())
                plain = plain && Plain(item);
        }
        if (!plain)
            fuzz::Fault("settings_file",
                        "a value went through Qt's data stream: " + std::string(value.typeName()));
    }
    // As the program's start writes the file: a malformed line it held is no failure.
    settings.setValue(QStringLiteral("path"), QStringLiteral("/opt/varnel/bin/"));
    if (!plat::SaveSettings(settings))
        fuzz::Fault("settings_file", "the save failed");
    std::string written;
    if (plat::ReadRegularFile(file.string(), plat::kMaxSettingsBytes, written) != 0)
        fuzz::Fault("settings_file", "the program's save of it is not read back whole");
    if (const std::string fault = plat::SettingsTextFault(written); !fault.empty())
        fuzz::Fault("settings_file", "the program's save of it is refused: " + fault);
    return 0;
}
