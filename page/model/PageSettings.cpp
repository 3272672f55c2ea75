/*
 * Moves page settings and the print mode between C++ variables and the shell's settings tree, one
 * bus request per value. The free functions each handle one value, and the loader and saver of the
 * whole record are built on them. Both run the same field walk, which forms each key path and
 * hands the field to a reading or writing accessor. Loading and saving therefore use the same keys
 * in the same order.
 */
#include "page/model/PageSettings.h"

#include <cstdint>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/UserDataDir.h"
#include "interfaces/BusIds.h"
#include "interfaces/BusSend.h"
#include "platform/base/Utf8Codec.h"

namespace {

// One synchronous settings request of the shell: the key path and the value.
template <unsigned int Id, class Value>
void Request(const std::string& keyPath, Value* value) {
    // Both pointers are borrowed for the call only. Because the request is synchronous, a key path
    // built as a temporary by the caller outlives it.
    BusDispatch<Id>(GetTivolkPtr(), keyPath.c_str(), value);
}

// Matched by index with the font array in EachField, so both must keep the same order and length.
const char* const kFontPaths[] = {"HeadTitle\\", "HeadContent\\", "SectionTitle\\",
                                  "SectionContent\\"};

}  // namespace

void ReadText(const std::string& keyPath, std::wstring& value) {
    Request<MSG_LOCAL_READ_WSTR>(keyPath, &value);
}

void WriteText(const std::string& keyPath, std::wstring& value) {
    // The request works on a copy, and the caller's string is assigned only once the request has
    // returned.
    std::wstring passed = value;
    Request<MSG_LOCAL_WRITE_WSTR>(keyPath, &passed);
    value = passed;
}

void ReadInt(const std::string& keyPath, int& value) {
    Request<MSG_LOCAL_READ_INT>(keyPath, &value);
}

void WriteInt(const std::string& keyPath, int& value) {
    int passed = value;
    Request<MSG_LOCAL_WRITE_INT>(keyPath, &passed);
    value = passed;
}

void ReadBool(const std::string& keyPath, bool& value) {
    // Starts from the current value, so an unanswered request hands the same flag back.
    bool answer = value;
    Request<MSG_LOCAL_READ_BOOL>(keyPath, &answer);
    value = answer;
}

void WriteBool(const std::string& keyPath, bool& value) {
    // The flag travels as one byte, 0 or 1; on return, any nonzero byte counts as true.
    unsigned char byte = value ? 1 : 0;
    Request<MSG_LOCAL_WRITE_BOOL>(keyPath, &byte);
    value = byte != 0;
}

int ReadPrintMode(const std::string& basePath, const std::string& group) {
    // ReadInt leaves its argument alone when nothing answers, so this start value becomes the
    // result.
    int mode = 0;
    ReadInt(basePath + group + "Mode", mode);
    return mode;
}

void WritePrintMode(const std::string& basePath, const std::string& group, int& mode) {
    WriteInt(basePath + group + "Mode", mode);
}

std::string GetDbConnectString() {
    const std::string dir = UserDataDir();
    // No separator is inserted before the file name, so the folder has to end with one.
    return dir.empty() ? std::string() : "SQLITE:" + dir + "data.db";
}

namespace {

// Every field with its key path, in the fixed order of the settings: the group "Blank" (four
// ints), "Head" (the flag, both titles, each line's flag and text), "Font" (each font's name,
// size and type). Access gives each field to int, flag or text in turn.
template <class Access>
void EachField(PageSettingsData& s, const std::string& basePath, Access access) {
    // A field added to this walk is both loaded and saved; changing a key here loses touch with
    // values stored under the old one.
    const std::string blank = basePath + "Blank\\";
    access.Int(blank + "Top", s.topBlank);
    access.Int(blank + "Bottom", s.bottomBlank);
    access.Int(blank + "Left", s.leftBlank);
    access.Int(blank + "Right", s.rightBlank);

    const std::string head = basePath + "Head\\";
    access.Bool(head + "Enable", s.headShown);
    access.Text(head + "Title", s.title);
    access.Text(head + "TitleDaan", s.titleDaan);
    for (int n = 0; n < PageSettingsData::kHeadLines; ++n) {
        // The line number is zero-based and part of the key: n = 0 gives "Head\0\Enable" below the
        // base path.
        const std::string line = head + std::to_string(n) + "\\";
        access.Bool(line + "Enable", s.headLines[n].enabled);
        access.Text(line + "str", s.headLines[n].text);
    }

    FontSettingsData* fonts[] = {&s.headTitleFont, &s.headContentFont, &s.sectionTitleFont,
                                 &s.sectionContentFont};
    for (int i = 0; i < 4; ++i) {
        const std::string font = basePath + "Font\\" + kFontPaths[i];
        access.Text(font + "Name", fonts[i]->name);
        access.Int(font + "Size", fonts[i]->size);
        access.Int(font + "Type", fonts[i]->type);
    }
}

struct Reading {
    void Int(const std::string& path, int& v) { ReadInt(path, v); }
    void Bool(const std::string& path, bool& v) { ReadBool(path, v); }
    void Text(const std::string& path, std::wstring& v) { ReadText(path, v); }
};

struct Writing {
    void Int(const std::string& path, int& v) { WriteInt(path, v); }
    void Bool(const std::string& path, bool& v) { WriteBool(path, v); }
    void Text(const std::string& path, std::wstring& v) { WriteText(path, v); }
};

}  // namespace

void PageSettingsData::LoadPageSettings(const std::string& basePath) {
    EachField(*this, basePath, Reading{});
}

void PageSettingsData::SavePageSettings(const std::string& basePath) {
    // Needs a non-const record, since each write may change its field.
    EachField(*this, basePath, Writing{});
}
