#pragma once
// A textbook of the rule tree: its name, the key under which its tree text is stored (table
// "global") and its type. The textbook list is stored as one text.
//
// Stored text of the textbook list: one line per textbook, in order, each line
//   <type> TAB <key> TAB <name> LF
// with the type a decimal integer (0 to kMaxType), the key 1 to kMaxKeyBytes bytes of
// printable ASCII other than TAB, and the name UTF-8 without TAB or LF (SaveStr writes a blank
// for either). The last line may lack its LF. An empty text is an empty list.
//
// The text is outside input: LoadStr reads the lines in order and stops at the first line that
// does not match, or after kMaxTextbooks textbooks; what was read before stays in the list.
#include <string>
#include <vector>

struct JiaoCaiData {
    static constexpr int kMaxType = 1000;
    static constexpr size_t kMaxKeyBytes = 64;
    static constexpr size_t kMaxTextbooks = 1000;

    std::wstring m_name;
    std::string m_key;
    int m_type = 0;

    // Replaces the list with the textbooks of the text; false when a line did not match or
    // the list was cut at kMaxTextbooks (the list then holds the textbooks read before).
    static bool LoadStr(const std::string& text, std::vector<JiaoCaiData>& list);
    // The stored text of the list; textbooks whose key or type cannot be stored are left out.
    static std::string SaveStr(const std::vector<JiaoCaiData>& list);
    // Whether the key can be stored.
    static bool IsValidKey(const std::string& key);
};

// The type of the built-in textbook, the one that holds the template rules.
constexpr int SHOW_JiaoCaiType = 1;
