#pragma once
// The textbook list of a first start. Without a textbook the rule tree has no place for a rule,
// so when table "global" holds no row "ALLTEACHINGMATERIALS" at start-up, the list of the
// built-in textbook alone is written (key of twenty zeros, type SHOW_JiaoCaiType; its tree and
// template folder are made by the rule tree when it loads). A row that is there is never
// replaced, even one that cannot be read, and nothing is written while the database cannot be
// read (it may hold the user's list).
#include <string>

namespace builtin_textbook {

// The name the built-in textbook is listed with.
inline constexpr const wchar_t* kName = L"内置教材";

enum class Seed {
    kWritten,     // the row was missing; the built-in list is stored
    kPresent,     // a row is there (readable or not): left as it is
    kUnreadable,  // the database could not be read: nothing written
    kFailed,      // the row was missing and the write failed
};

// The stored text of the built-in textbook list.
std::string ListText();
// Writes the built-in list when the row is missing.
Seed SeedWhenMissing();

}  // namespace builtin_textbook
