#pragma once
// The node tree: named nodes, each with ordered name/value pairs and ordered child nodes,
// and its byte text form framed by 0xFE and 0xFF.
//
// The first pair of a node is its own name and value; the other pairs are its attributes.
// Names and values are UTF-8 byte strings; names and values written through this class
// never hold 0xFE or 0xFF. Whatever the writer accepts, the reader gives back: a name never
// begins with white space (tab, line feed, carriage return, blank; the reader skips it after
// an opening byte) and is never the noise name "_@!" (the reader drops it). Lookups are
// linear scans that take the first match.
//
// Text form of a node: 0xFE, then for each pair 0xFE name 0xFF 0xFE value 0xFF, then the
// texts of the children, then 0xFF. A node without pairs whose children write nothing
// writes nothing at all.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/BusPayload.h"

class serialize_utf8 {
public:
    using Pair = std::pair<std::string, std::string>;

    // Nesting deeper than this many levels is refused by load().
    static constexpr int kMaxDepth = 256;
    // Name of the noise pair: never written from data, dropped when text is read.
    static constexpr const char* kNoiseName = "_@!";
    // Name given by the constructor in place of a null or invalid name.
    static constexpr const char* kErrName = "ERR_NAME";

    serialize_utf8() = default;
    // One pair (name, ""); a null name or one is_writable_name refuses gives ("ERR_NAME", "").
    explicit serialize_utf8(const char* name);
    explicit serialize_utf8(const std::string& name);
    ~serialize_utf8();

    serialize_utf8(const serialize_utf8&) = delete;
    serialize_utf8& operator=(const serialize_utf8&) = delete;
    serialize_utf8(serialize_utf8&& other) noexcept;
    serialize_utf8& operator=(serialize_utf8&& other) noexcept;

    // Whether set_attr and set_name accept the text as a name or value: it holds no 0xFE or
    // 0xFF. A loaded value that fails this cannot be written back.
    static bool is_writable(const std::string& text);
    // Whether the text is accepted as a name of a pair or a node: writable, not beginning
    // with white space, not the noise name.
    static bool is_writable_name(const std::string& name);

    // Name and value of the first pair ("" without pairs).
    std::string get_name() const;
    std::string get_value() const;
    // Renames the first pair (appends (name, "") without pairs); false (nothing changes) for
    // a name is_writable_name refuses.
    bool set_name(const std::string& name);

    // Pairs. An invalid name is null or holds 0xFE/0xFF; set_attr also refuses a name that
    // is_writable_name refuses.
    std::string get_attr(const char* name) const;  // "" when invalid or missing
    std::string get_attr(const std::string& name) const;
    std::wstring get_attr_w(const char* name) const;
    std::wstring get_attr_w(const std::string& name) const;
    int get_attr_int(const char* name) const;  // atoi-like; 0 when missing
    int get_attr_int(const std::string& name) const;
    // Sets the first pair of that name or appends one; false for an invalid name or a null
    // value or one holding 0xFE/0xFF.
    bool set_attr(const char* name, const char* value);
    bool set_attr(const std::string& name, const std::string& value);
    bool set_attr_w(const char* name, const std::wstring& value);
    bool set_attr_w(const char* name, const wchar_t* value);
    bool set_attr_w(const std::string& name, const std::wstring& value);
    bool set_attr_int(const char* name, int value);
    bool set_attr_int(const std::string& name, int value);
    // Erases the first pair of that name; false when invalid or missing.
    bool remove_attr(const char* name);
    bool remove_attr(const std::string& name);

    // Children.
    serialize_utf8* find_child(const char* name) const;  // first child of that name or null
    serialize_utf8* find_child(const std::string& name) const;
    serialize_utf8* find_child_w(const wchar_t* name) const;
    serialize_utf8* find_child_w(const std::wstring& name) const;
    // Creates and appends a child; null (nothing appended) for a null name or one that
    // is_writable_name refuses.
    serialize_utf8* add_child(const char* name);
    serialize_utf8* add_child(const std::string& name);
    serialize_utf8* add_child_w(const wchar_t* name);
    serialize_utf8* add_child_w(const std::wstring& name);
    // Appends a node the caller allocated with new; the tree owns it on success. False (the
    // caller keeps it) for null, this node itself, or a name is_writable_name refuses.
    bool attach_child(serialize_utf8* node);
    // Appends a deep copy of the node (through its text without noise); null when the
    // source is null or its name is one is_writable_name refuses.
    serialize_utf8* add_child_copy(const serialize_utf8* node);
    // Takes a child out of the list and hands it back to the caller; null if not a child.
    serialize_utf8* unlink_child(serialize_utf8* node);
    // Deletes every child of that name; returns how many were deleted.
    int remove_children(const char* name);
    int remove_children(const std::string& name);

    // Ordered access for walking the tree. attrs() includes the name pair (first).
    const std::vector<serialize_utf8*>& children() const { return children_; }
    const std::vector<Pair>& attrs() const { return pairs_; }

    // Text form; with noise every node that writes a pair carries a "_@!" pair second.
    std::string generate(bool noise = false) const;
    // Replaces the content with the tree read from a NUL-terminated text. False for a null
    // text, a text without 0xFE, or nesting deeper than kMaxDepth (the node is then empty).
    // Malformed text past the first 0xFE gives a partial tree and true.
    bool load(const char* text);
    bool load(const std::string& text);
    // As load, with at most maxNodes nodes (the root counts): a text that begins one more is
    // refused there (false, the node empty; *tooMany set when given), before that node or
    // anything after it is read. For texts from outside whose nodes a reader bounds.
    bool load(const std::string& text, size_t maxNodes, bool* tooMany = nullptr);

    void clear_children();
    void clear_attrs();  // the name pair included

private:
    struct Reader;
    size_t text_size_bound(bool noise) const;
    void write_text(std::string& out, bool noise) const;
    bool load_text(const char* text, size_t maxNodes, bool* tooMany);
    bool read_node(Reader& in, int depth);

    std::vector<Pair> pairs_;
    std::vector<serialize_utf8*> children_;
};

// A rule shared through the service: its node "RULE", posted by the service messages.
template <>
struct BusPayload<MSG_RULE_RECEIVED> : BusArgs<const serialize_utf8*> {};
