/*
 * Carries page margins, header texts and font choices between a PageSettingsData and a key-value
 * store behind the bus. Typed helpers turn a key path and a variable into one dispatched message;
 * the load and save methods walk the same keys, so a load with the same base path finds what a
 * save stored. Path parts are joined as they stand, so a base path has to bring its own trailing
 * backslash. Without a bus nothing is dispatched and the variables keep their values.
 */
#include "page/PageSettings.h"

#include <cstdint>

#include "foundation/TivolkBinding.h"
#include "interfaces/BusIds.h"
#include "platform/base/Utf8Codec.h"

namespace {

// The cast drops the type of value, so it must point to what the message id implies: here a
// std::wstring, an int or a one-byte flag. The dispatch result is not passed on to callers.
void Request(unsigned int id, const std::string& keyPath, void* value) {
    if (iTivolkProxy* bus = GetTivolkPtr()) {
        bus->Dispatch(id, reinterpret_cast<uintptr_t>(keyPath.c_str()),
                      reinterpret_cast<intptr_t>(value));
    }
}

// Indexed together with the fonts arrays in LoadPageSettings and SavePageSettings; changing the
// order here alone would mix up the fonts.
const char* const kFontPaths[] = {"HeadTitle\\", "HeadContent\\", "SectionTitle\\",
                                  "SectionContent\\"};

}  // namespace

void ReadText(const std::string& keyPath, std::wstring& value) {
    Request(MSG_LOCAL_READ_WSTR, keyPath, &value);
}

void WriteText(const std::string& keyPath, std::wstring& value) {
    // The bus gets a mutable pointer, so it works on a copy, and whatever the copy holds
    // afterwards goes back to the caller.
    std::wstring passed = value;
    Request(MSG_LOCAL_WRITE_WSTR, keyPath, &passed);
    value = passed;
}

void ReadInt(const std::string& keyPath, int& value) {
    Request(MSG_LOCAL_READ_INT, keyPath, &value);
}

void WriteInt(const std::string& keyPath, int& value) {
    int passed = value;
    Request(MSG_LOCAL_WRITE_INT, keyPath, &passed);
    value = passed;
}

void ReadBool(const std::string& keyPath, bool& value) {
    // Seeded with the current value, so an unanswered read changes nothing; a returned byte of 2
    // still becomes plain true.
    unsigned char byte = value ? 1 : 0;
    Request(MSG_LOCAL_READ_BOOL, keyPath, &byte);
    value = byte != 0;
}

void WriteBool(const std::string& keyPath, bool& value) {
    unsigned char byte = value ? 1 : 0;
    Request(MSG_LOCAL_WRITE_BOOL, keyPath, &byte);
    value = byte != 0;
}

int ReadPrintMode(const std::string& basePath, const std::string& group) {
    // Remains 0 when the read supplies nothing.
    int mode = 0;
    ReadInt(basePath + group + "Mode", mode);
    return mode;
}

std::string GetDbConnectString() {
    return "SQLITE:" + WideToUtf8(GetModuleDir() + L"data.db");
}

void PageSettingsData::LoadPageSettings(const std::string& basePath) {
    const std::string blank = basePath + "Blank\\";
    ReadInt(blank + "Top", topBlank);
    ReadInt(blank + "Bottom", bottomBlank);
    ReadInt(blank + "Left", leftBlank);
    ReadInt(blank + "Right", rightBlank);

    const std::string head = basePath + "Head\\";
    ReadBool(head + "Enable", headShown);
    ReadText(head + "Title", title);
    ReadText(head + "TitleDaan", titleDaan);
    for (int n = 0; n < kHeadLines; ++n) {
        const std::string line = head + std::to_string(n) + "\\";
        ReadBool(line + "Enable", headLines[n].enabled);
        ReadText(line + "str", headLines[n].text);
    }

    FontSettingsData* fonts[] = {&headTitleFont, &headContentFont, &sectionTitleFont,
                                 &sectionContentFont};
    for (int i = 0; i < 4; ++i) {
        const std::string font = basePath + "Font\\" + kFontPaths[i];
        ReadText(font + "Name", fonts[i]->name);
        ReadInt(font + "Size", fonts[i]->size);
        ReadInt(font + "Type", fonts[i]->type);
    }
}

void PageSettingsData::SavePageSettings(const std::string& basePath) {
    const std::string blank = basePath + "Blank\\";
    WriteInt(blank + "Top", topBlank);
    WriteInt(blank + "Bottom", bottomBlank);
    WriteInt(blank + "Left", leftBlank);
    WriteInt(blank + "Right", rightBlank);

    const std::string head = basePath + "Head\\";
    WriteBool(head + "Enable", headShown);
    WriteText(head + "Title", title);
    WriteText(head + "TitleDaan", titleDaan);
    for (int n = 0; n < kHeadLines; ++n) {
        const std::string line = head + std::to_string(n) + "\\";
        WriteBool(line + "Enable", headLines[n].enabled);
        WriteText(line + "str", headLines[n].text);
    }

    FontSettingsData* fonts[] = {&headTitleFont, &headContentFont, &sectionTitleFont,
                                 &sectionContentFont};
    for (int i = 0; i < 4; ++i) {
        const std::string font = basePath + "Font\\" + kFontPaths[i];
        WriteText(font + "Name", fonts[i]->name);
        WriteInt(font + "Size", fonts[i]->size);
        WriteInt(font + "Type", fonts[i]->type);
    }
}
