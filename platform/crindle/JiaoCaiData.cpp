/*
 * Converts the textbook list to and from its line-based text. LoadStr splits at LF and gives each
 * line to ParseLine, which fills a record only once its fields have passed. SaveStr leaves out
 * records with a bad key or type and blanks the separators in names; both directions rely on
 * IsValidKey.
 */
#include "platform/crindle/JiaoCaiData.h"

#include <charconv>

#include "platform/base/Utf8Codec.h"

namespace {

// One line without its LF into the record; false when it does not match.
bool ParseLine(const std::string& line, JiaoCaiData& out) {
    const size_t tab1 = line.find('\t');
    if (tab1 == std::string::npos)
        return false;
    const size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos)
        return false;
    int type = -1;
    const char* first = line.data();
    const auto [end, error] = std::from_chars(first, first + tab1, type);
    // from_chars takes no leading blank or plus sign and stops at the first non-digit, so end must
    // reach the tab: "1x" is refused, and so is an empty field.
    if (error != std::errc() || end != first + tab1 || type < 0 || type > JiaoCaiData::kMaxType)
        return false;
    std::string key = line.substr(tab1 + 1, tab2 - tab1 - 1);
    if (!JiaoCaiData::IsValidKey(key))
        return false;
    const std::string name = line.substr(tab2 + 1);
    if (name.find('\t') != std::string::npos)
        return false;
    out.m_type = type;
    out.m_key = std::move(key);
    out.m_name = Utf8ToWide(name);
    return true;
}

}  // namespace

bool JiaoCaiData::IsValidKey(const std::string& key) {
    if (key.empty() || key.size() > kMaxKeyBytes)
        return false;
    for (unsigned char c : key) {
        if (c < 0x21 || c > 0x7E)
            return false;
    }
    return true;
}

bool JiaoCaiData::LoadStr(const std::string& text, std::vector<JiaoCaiData>& list) {
    list.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Tested before parsing: exactly 1000 matching lines load with true, one more gives false.
        if (list.size() == kMaxTextbooks)
            return false;
        JiaoCaiData record;
        if (!ParseLine(text.substr(start, end - start), record))
            return false;
        list.push_back(std::move(record));
        // Without a last LF, end is the text's size and start passes it, which ends the loop.
        start = end + 1;
    }
    return true;
}

std::string JiaoCaiData::SaveStr(const std::vector<JiaoCaiData>& list) {
    std::string text;
    for (const JiaoCaiData& record : list) {
        if (!IsValidKey(record.m_key) || record.m_type < 0 || record.m_type > kMaxType)
            continue;
        std::string name = WideToUtf8(record.m_name);
        // Done on the UTF-8 bytes, where TAB and LF never occur inside a multi-byte character.
        for (char& c : name) {
            if (c == '\t' || c == '\n')
                c = ' ';
        }
        text += std::to_string(record.m_type) + '\t' + record.m_key + '\t' + name + '\n';
    }
    return text;
}
