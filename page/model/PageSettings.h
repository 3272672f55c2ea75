#pragma once
// The page settings (blanks, the sheet head, the fonts of head and sections) and the print
// mode. The library keeps no settings file: each value lives under a key path in the shell's
// settings tree and is read and written with one synchronous bus request (MSG_LOCAL_READ_* /
// MSG_LOCAL_WRITE_*: wparam the narrow key path, lparam a pointer to the value). Key paths are
// the record's base path, a group and a key, joined as they stand ("PageSettingsData\\" +
// "Blank\\" + "Top"). Without the service a request does nothing and the value stays as it is.
#include <array>
#include <string>

#include "page/paint/FontSettingsData.h"
#include "page/paint/SorvaneApi.h"

// One line of the sheet head: whether it is shown and its text.
struct SORVANE_API HeadLineData {
    bool enabled = false;
    std::wstring text;

    bool operator==(const HeadLineData&) const = default;
};

class SORVANE_API PageSettingsData {
public:
    static constexpr int kHeadLines = 5;

    // Millimetres.
    int topBlank = 20;
    int bottomBlank = 15;
    int leftBlank = 15;
    int rightBlank = 15;
    bool headShown = true;
    std::wstring title;
    std::wstring titleDaan;  // the title of the answer sheet
    std::array<HeadLineData, kHeadLines> headLines;
    FontSettingsData headTitleFont;
    FontSettingsData headContentFont;
    FontSettingsData sectionTitleFont;
    FontSettingsData sectionContentFont;

    bool operator==(const PageSettingsData&) const = default;

    // Reads every field under the base path ("PageSettingsData\\"): "Blank\\" (four ints),
    // "Head\\" (the flag, both titles, then each line's flag and text), "Font\\" (the four
    // fonts, each "Name", "Size", "Type").
    void LoadPageSettings(const std::string& basePath);
    // Writes every field in the same order (each write takes back what the shell left).
    void SavePageSettings(const std::string& basePath);
};

// One value each; a write passes the current value and takes back what the shell left in it.
SORVANE_API void ReadText(const std::string& keyPath, std::wstring& value);
SORVANE_API void WriteText(const std::string& keyPath, std::wstring& value);
SORVANE_API void ReadInt(const std::string& keyPath, int& value);
SORVANE_API void WriteInt(const std::string& keyPath, int& value);
SORVANE_API void ReadBool(const std::string& keyPath, bool& value);
SORVANE_API void WriteBool(const std::string& keyPath, bool& value);

// The print mode: the int under base path + group + "Mode" (kPrintSettingsPath,
// kPrintModeGroup); 0 when it was never stored. Printing reads it (0 stretches the page picture
// onto the paper, 1 resamples it to the paper's size and stretches that, any other value
// resamples it and copies it 1:1).
inline constexpr const char* kPrintSettingsPath = "PrintSettings\\";
inline constexpr const char* kPrintModeGroup = "PrintM\\";
SORVANE_API int ReadPrintMode(const std::string& basePath, const std::string& group);
// Writes it there, as WriteInt does.
SORVANE_API void WritePrintMode(const std::string& basePath, const std::string& group, int& mode);

// "SQLITE:" + the user's data folder (UserDataDir.h) + "data.db", in UTF-8; "" when that
// folder is unknown.
SORVANE_API std::string GetDbConnectString();
