/*
 * Turns the frame's export options and named problem sets into node-tree texts and back. Each
 * writer has a reader that looks for the same attribute and node names, so a name changed on one
 * side must change on the other. Only LoadExportSettings and SaveExportSettings reach the global
 * table; the other functions work on the strings they are given.
 */
#include "app/shell/ProblemSetText.h"

#include "foundation/tree/serialize_utf8.h"
#include "platform/base/Utf8Codec.h"
#include "services/tablestore/db_global.h"

namespace problemset {

ExportSetData ReadExportSettings(const std::string& storedText) {
    ExportSetData options;
    serialize_utf8 head;
    if (storedText.empty() || !head.load(storedText))
        return options;
    options.m_PageSep = head.get_attr_int("M_PAGESEP");
    options.m_DaanSave = head.get_attr_int("M_DAANSAVE");
    return options;
}

std::string ExportSettingsText(const ExportSetData& options) {
    serialize_utf8 head("HEAD");
    head.set_attr("NAME", kExportSettingsName);
    head.set_attr_int("M_PAGESEP", options.m_PageSep);
    head.set_attr_int("M_DAANSAVE", options.m_DaanSave);
    return head.generate(false);
}

ExportSetData LoadExportSettings() {
    return ReadExportSettings(db_global::ReadGlobalData(kExportSettingsName));
}

bool SaveExportSettings(const ExportSetData& options, plat::WriteFailure* failure) {
    return db_global::SaveGlobalData(kExportSettingsName, ExportSettingsText(options), failure);
}

std::string StoredSetText(const std::string& pageText, const std::wstring& name) {
    serialize_utf8 page;
    if (pageText.empty() || !page.load(pageText))
        return std::string();
    // The name goes on the page node, not on HEAD, because ReadStoredSet looks for it there.
    page.set_attr("SUBJECT_NAME", WideToUtf8(name));
    serialize_utf8 head("HEAD");
    if (!head.add_child_copy(&page))
        return std::string();
    return head.generate(false);
}

// The outputs are written only after both checks pass, so on false the caller's strings are
// unchanged. The returned page text still carries SUBJECT_NAME.
bool ReadStoredSet(const std::string& storedText, std::string* pageText, std::wstring* name) {
    serialize_utf8 head;
    if (storedText.empty() || !head.load(storedText))
        return false;
    serialize_utf8* page = head.find_child("SUBJECT");
    if (!page)
        return false;
    *pageText = page->generate(false);
    *name = Utf8ToWide(page->get_attr("SUBJECT_NAME"));
    return true;
}

}  // namespace problemset
