#pragma once
// The texts of the problem-set frame without its widgets: the stored export options, the
// stored form of a problem set, and the title of a stored set.
//
// Export options: the settings entry "SUBEXPORTSETDATA" (table global) holds a node "HEAD"
// with "NAME" = "SUBEXPORTSETDATA", "M_PAGESEP" and "M_DAANSAVE" ("%d"). A text that does not
// parse (or no entry) leaves the options at their defaults; a missing item reads 0.
//
// Stored problem set (what the problem-set list keeps): a node "HEAD" whose one child is the
// page tree ("SUBJECT", CPageCtrl::Generate_str) with the item "SUBJECT_NAME" = the set's
// name (UTF-8) added.
#include <string>

#include "platform/base/WriteFailure.h"
#include "platform/crindle/ExportSetData.h"

namespace problemset {

constexpr const char* kExportSettingsName = "SUBEXPORTSETDATA";
constexpr const char* kPrintSettingsName = "MYLISTPRINTSET";

// The options with the stored text laid over the defaults.
ExportSetData ReadExportSettings(const std::string& storedText);
std::string ExportSettingsText(const ExportSetData& options);
// The stored entries through db_global (the program's data.db).
ExportSetData LoadExportSettings();
// False when data.db did not take them, with why in *failure (when given).
bool SaveExportSettings(const ExportSetData& options, plat::WriteFailure* failure = nullptr);

// The stored text of a page text under a name; "" when the page text does not parse.
std::string StoredSetText(const std::string& pageText, const std::wstring& name);
// The page text ("SUBJECT") and name of a stored text; false when it does not parse or has
// no "SUBJECT".
bool ReadStoredSet(const std::string& storedText, std::string* pageText, std::wstring* name);

}  // namespace problemset
